// Queries on a world's sectors and atomics: which sectors a point, sphere or
// line reaches across an overlapping split, and atomics reported once each,
// never when they opt out, with the distances of each kind.
#include <cmath>
#include <vector>

#include "collistest.h"
#include "levelbuilder/levelbuilder.h"
#include "support/modelbuilder.h"
#include "world/baworobj.h"

namespace
{

// One record per callback from GpWorldForAllAtomicIntersections, kept in callback order, so the
// tests can check which atomic came first, the sector it was reported with and the distance the
// walk passed.
struct AtomicReport
{
    GpAtomic *atomic;
    GpWorldSector *sector;
    GeReal distance;
};

class WorldQueryTest : public CollisionTest
{
protected:
    // Two sectors split on x at 0 (the left reaching 5, the right from -5),
    // z from -50 to 50; unit cubes at x = 0 (in both sectors), 1.5, 30
    // (not taking part in collisions) and -30.
    void SetUp() override
    {
        CollisionTest::SetUp();
        LevelLayout layout;
        layout.rows = 1;
        world = ReadWorld(BuildLevel(layout));
        ASSERT_NE(world, nullptr);
        // at() throws if the level yields fewer than two sectors, so a level built differently
        // fails here instead of reading past the vector; the tests take index 0 as the left sector
        // and 1 as the right.
        std::vector<GpWorldSector *> sectors = WorldSectors(world);
        left = sectors.at(0);
        right = sectors.at(1);
        cube = BuildCube();
        clump = GpClumpCreate();
        // The atomics' frames hang under this root frame, which stays at the origin, so each
        // translation below is also the cube's world position.
        GpClumpSetFrame(clump, GeFrameCreate());
        for (GeReal x : {0.0f, 1.5f, 30.0f, -30.0f})
        {
            GeFrame *frame = GeFrameCreate();
            const GeV3d at = {x, 0, 0};
            // geCOMBINEREPLACE sets the translation outright, putting each cube centre at (x, 0,
            // 0).
            GeFrameTranslate(frame, &at, geCOMBINEREPLACE);
            GeFrameAddChild(GpClumpGetFrame(clump), frame);
            GpAtomic *atomic = GpAtomicCreate();
            GpAtomicSetGeometry(atomic, cube, 0);
            GpAtomicSetFrame(atomic, frame);
            GpClumpAddAtomic(clump, atomic);
            atomics.push_back(atomic);
        }
        // Only the render flag is left on the cube at x = 30, so it is the one that opts out of
        // the queries.
        GpAtomicSetFlags(atomics[2], gpATOMICRENDER);
        // The clump joins the world only after all four atomics are attached, so every cube is
        // placed in the sectors it reaches.
        GpWorldAddClump(world, clump);
    }
    void TearDown() override
    {
        // The clump leaves the world before it is destroyed, and the shared cube geometry is
        // destroyed only after the atomics that use it.
        GpWorldRemoveClump(world, clump);
        GpClumpDestroy(clump);
        GpGeometryDestroy(cube);
        GpWorldDestroy(world);
        CollisionTest::TearDown();
    }

    // The query is taken by value and the walk gets the address of this copy; the lambda captures
    // nothing, so it converts to a plain callback and reaches the vector through data. Returning
    // the sector keeps the walk going, since a null return stops it.
    std::vector<GpWorldSector *> Sectors(GpIntersection query)
    {
        std::vector<GpWorldSector *> found;
        GpWorldForAllWorldSectorIntersections(
            world, &query,
            [](GpIntersection *, GpWorldSector *sector, void *data) -> GpWorldSector * {
                ((std::vector<GpWorldSector *> *)data)->push_back(sector);
                return sector;
            },
            &found);
        return found;
    }

    // Same pattern as Sectors: each hit is appended with its sector and distance, and returning
    // the atomic lets the walk continue.
    std::vector<AtomicReport> Atomics(GpIntersection query)
    {
        std::vector<AtomicReport> found;
        GpWorldForAllAtomicIntersections(
            world, &query,
            [](GpIntersection *, GpWorldSector *sector, GpAtomic *atomic, GeReal distance,
               void *data) -> GpAtomic * {
                ((std::vector<AtomicReport> *)data)->push_back({atomic, sector, distance});
                return atomic;
            },
            &found);
        return found;
    }

    // Only the union member that matches type is filled; the other query kinds are built the same
    // way.
    static GpIntersection Point(GeV3d p)
    {
        GpIntersection query;
        query.type = gpINTSECPOINT;
        query.t.point = p;
        return query;
    }
    static GpIntersection Sphere(GeV3d c, GeReal r)
    {
        GpIntersection query;
        query.type = gpINTSECSPHERE;
        query.t.sphere = {c, r};
        return query;
    }
    static GpIntersection Line(GeV3d a, GeV3d b)
    {
        GpIntersection query;
        query.type = gpINTSECLINE;
        query.t.line = {a, b};
        return query;
    }

    GpWorld *world = nullptr;
    GpWorldSector *left = nullptr;
    GpWorldSector *right = nullptr;
    GpGeometry *cube = nullptr;
    GpClump *clump = nullptr;
    std::vector<GpAtomic *> atomics;
};

using SectorList = std::vector<GpWorldSector *>;

TEST_F(WorldQueryTest, SectorsAreThoseThePrimitiveReaches)
{
    // x = 2 lies in both sectors because the left reaches 5 and the right starts at -5; listing
    // left before right also fixes the order the walk reports.
    EXPECT_EQ(Sectors(Point({2, 0, 0})), (SectorList{left, right})) << "in the overlap";
    // A point exactly on the left sector's end still counts as inside it, so the bounds are
    // inclusive.
    EXPECT_EQ(Sectors(Point({5, 0, 0})), (SectorList{left, right})) << "on its end";
    EXPECT_EQ(Sectors(Point({10, 0, 0})), (SectorList{right}));
    // The sphere reaches down to 20 - 15.5 = 4.5, which is inside the left sector's end at 5.
    EXPECT_EQ(Sectors(Sphere({20, 0, 0}, 15.5f)), (SectorList{left, right}));
    // The box reaches the left sector, the sphere does not.
    EXPECT_EQ(Sectors(Sphere({20, 0, 60}, 15.5f)), (SectorList{right}));
    EXPECT_EQ(Sectors(Line({-20, 0, 0}, {20, 0, 0})), (SectorList{left, right}));
    // Reversing the line reverses the order, so sectors are reported in the order the line enters
    // them.
    EXPECT_EQ(Sectors(Line({20, 0, 0}, {-20, 0, 0})), (SectorList{right, left}));
    GpIntersection named;
    named.type = gpINTSECATOMIC;
    named.t.object = atomics[3];
    // The named atomic is the cube at x = -30, which lies only in the left sector.
    EXPECT_EQ(Sectors(named), (SectorList{left}));
}

TEST_F(WorldQueryTest, EachAtomicIsReportedOnceWithTheSectorItWasFirstMetIn)
{
    // The sphere reaches x from -2.5 to 3.5, taking in the cubes at 0 and 1.5. The cube at 0 lies
    // in both sectors but is reported once, with the left sector.
    std::vector<AtomicReport> found = Atomics(Sphere({0.5f, 0, 0}, 3));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].atomic, atomics[0]);
    EXPECT_EQ(found[0].sector, left);
    EXPECT_EQ(found[1].atomic, atomics[1]);
    // Again: a new stamp, the same answer.
    EXPECT_EQ(Atomics(Sphere({0.5f, 0, 0}, 3)).size(), 2u);

    GpIntersection box;
    box.type = gpINTSECBOX;
    box.t.box = {{40, 1, 1}, {-40, -1, -1}};
    found = Atomics(box);
    ASSERT_EQ(found.size(), 3u) << "the cube that opts out is never reported";
    for (const AtomicReport &report : found)
    {
        EXPECT_NE(report.atomic, atomics[2]);
        // For a box query every report carries a distance of 0.
        EXPECT_EQ(report.distance, 0.0f);
    }
}

TEST_F(WorldQueryTest, DistancesFollowTheKind)
{
    const GeSphere bound = *GpAtomicGetWorldBoundingSphere(atomics[3]);
    const GeV3d p = {bound.center.x - 0.3f, bound.center.y + 0.2f, bound.center.z};
    std::vector<AtomicReport> found = Atomics(Point(p));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].atomic, atomics[3]);
    // The engine's table square root is good to about 1e-4.
    EXPECT_NEAR(found[0].distance, sqrtf(0.13f) / bound.radius, 1e-4f);

    // A line ending inside the sphere before its point nearest the centre.
    const GeV3d start = {bound.center.x - 5, 0.3f, 0}, end = {bound.center.x - 0.2f, 0.3f, 0};
    found = Atomics(Line(start, end));
    ASSERT_EQ(found.size(), 1u);
    // The point nearest the centre lies 5 units from the start along x, while the line is 4.8
    // long, so the reported parameter is 5 / 4.8, about 1.042, past the end.
    EXPECT_NEAR(found[0].distance, 5.0f / 4.8f, 1e-5f);
    // This line passes at y = 2, outside the bounding sphere, so nothing is reported.
    EXPECT_TRUE(Atomics(Line({bound.center.x - 5, 2, 0}, {bound.center.x + 5, 2, 0})).empty());

    // The atomic kind: spheres that touch, never the named atomic itself.
    GpIntersection named;
    named.type = gpINTSECATOMIC;
    named.t.object = atomics[0];
    found = Atomics(named);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].atomic, atomics[1]);
    const GeReal r = GpAtomicGetWorldBoundingSphere(atomics[0])->radius;
    // The cubes at 0 and 1.5 have equal radii, so the distance is the centre separation over the
    // sum of the radii, 1.5 / (2r); the cubes at ±30 are too far away to touch.
    EXPECT_NEAR(found[0].distance, 1.5f / (2 * r), 1e-4f);
}

TEST_F(WorldQueryTest, AtomicsAreFoundWhereTheirFramesHaveJustMovedThem)
{
    ASSERT_EQ(Atomics(Point({-30, 0, 0})).size(), 1u);
    const GeV3d away = {60, 0, 20};
    // No frame sync is called between the move and the query, so the query itself must see the new
    // world bounds.
    GeFrameTranslate(GpAtomicGetFrame(atomics[3]), &away, geCOMBINEREPLACE);
    EXPECT_TRUE(Atomics(Point({-30, 0, 0})).empty());
    std::vector<AtomicReport> found = Atomics(Point(away));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].atomic, atomics[3]);
    // (60, 0, 20) is past the left sector's end at 5, so only the right sector holds it.
    EXPECT_EQ(found[0].sector, right);
}

TEST_F(WorldQueryTest, ACallbackReturningNullStopsTheWalk)
{
    int calls = 0;
    GpIntersection box;
    box.type = gpINTSECBOX;
    box.t.box = {{40, 1, 1}, {-40, -1, -1}};
    GpWorldForAllAtomicIntersections(
        world, &box,
        [](GpIntersection *, GpWorldSector *, GpAtomic *, GeReal, void *data) -> GpAtomic * {
            ++*(int *)data;
            return nullptr;
        },
        &calls);
    // The box reaches three reportable cubes, yet the null return ends the walk after the first
    // callback.
    EXPECT_EQ(calls, 1);
}

} // namespace
