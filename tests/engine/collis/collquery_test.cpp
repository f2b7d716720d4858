// Intersection queries on models and worlds: seeded random lines, spheres
// and boxes report exactly the triangles that testing every one reports; the
// callbacks' rules; the game's sphere on a moved, scaled atomic; morph
// targets; the kinds a query refuses.
#include <map>
#include <random>
#include <set>

#include "collistest.h"
#include "support/colltreebuilder.h"
#include "support/modelbuilder.h"
#include "tool/intsec/gtintsec.h"

namespace
{

// What a query reported: triangle (or sector and triangle) -> distance.
using Hits = std::map<std::pair<const void *, GeInt32>, GeReal>;

// Uses a fixed seed, so every run replays the same queries. Boxes are written sup first, then inf,
// as in the {c + h, c - h} box below.
struct RandomPrimitives
{
    std::mt19937 random{20261214};
    GeBBox range;

    GeReal Between(GeReal lo, GeReal hi)
    {
        // A fresh distribution is made on each call, but it draws from the shared engine, so the
        // sequence still depends only on the seed and the call order.
        return std::uniform_real_distribution<GeReal>(lo, hi)(random);
    }
    GeV3d Point()
    {
        return {Between(range.inf.x, range.sup.x), Between(range.inf.y, range.sup.y),
                Between(range.inf.z, range.sup.z)};
    }
    // Kind 0 is a line from c to c + d, with each component of d in [-size, size]. Kind 1 is a
    // sphere with a radius in [0.05, size]. Any other kind is a box centred on c, with
    // half-extents in [0, size].
    GpIntersection Next(int kind, GeReal size)
    {
        GpIntersection query;
        const GeV3d c = Point();
        if (kind == 0)
        {
            query.type = gpINTSECLINE;
            const GeV3d d = {Between(-size, size), Between(-size, size), Between(-size, size)};
            query.t.line = {c, {c.x + d.x, c.y + d.y, c.z + d.z}};
        }
        else if (kind == 1)
        {
            query.type = gpINTSECSPHERE;
            query.t.sphere = {c, Between(0.05f, size)};
        }
        else
        {
            query.type = gpINTSECBOX;
            const GeV3d h = {Between(0, size), Between(0, size), Between(0, size)};
            query.t.box = {{c.x + h.x, c.y + h.y, c.z + h.z}, {c.x - h.x, c.y - h.y, c.z - h.z}};
        }
        return query;
    }
};

// Testing every triangle of one set, as the primitive tests see them.
void BruteForce(const void *owner, const GeV3d *vertices, const GpTriangle *triangles,
                GeInt32 numTriangles, const GpIntersection &query, Hits *hits)
{
    // Each triangle is tested on its own, with no tree, which makes this the reference the tree
    // query must match.
    for (GeInt32 i = 0; i < numTriangles; i++)
    {
        const GeV3d *a = &vertices[triangles[i].vertIndex[0]];
        const GeV3d *b = &vertices[triangles[i].vertIndex[1]];
        const GeV3d *c = &vertices[triangles[i].vertIndex[2]];
        GeReal distance = 0.0f;
        GeV3d normal;
        bool hit;
        if (query.type == gpINTSECLINE)
        {
            // The line test takes the start point and the line's delta rather than its end point.
            const GeV3d delta = {query.t.line.end.x - query.t.line.start.x,
                                 query.t.line.end.y - query.t.line.start.y,
                                 query.t.line.end.z - query.t.line.start.z};
            hit = GtIntersectionLineTriangle(&query.t.line.start, &delta, a, b, c, &distance);
        }
        else if (query.type == gpINTSECSPHERE)
        {
            hit = GtIntersectionSphereTriangle(&query.t.sphere, a, b, c, &normal, &distance);
            // Dividing by the radius puts the distance on the scale the query reports. The morph
            // test below expects 0.5 / 0.6 for a sphere of radius 0.6.
            distance /= query.t.sphere.radius;
        }
        else
        {
            hit = GtIntersectionBBoxTriangle(&query.t.box, a, b, c);
        }
        if (hit)
            (*hits)[{owner, i}] = distance;
    }
}

// Both maps are sorted by key, so walking them together compares matching entries. The size check
// comes first, so the walk never runs past expected. A failed ASSERT returns from this helper
// only.
void ExpectSameHits(const Hits &found, const Hits &expected, const char *kind, int n)
{
    ASSERT_EQ(found.size(), expected.size()) << kind << " " << n;
    for (auto f = found.begin(), e = expected.begin(); f != found.end(); ++f, ++e)
    {
        ASSERT_EQ(f->first, e->first) << kind << " " << n;
        EXPECT_NEAR(f->second, e->second, 1e-4f) << kind << " " << n;
    }
}

// The owner is always nullptr here. If an index is reported again, emplace keeps the first
// distance. Returning the triangle lets the query go on.
GpCollisionTriangle *CollectTriangle(GpIntersection *, GpCollisionTriangle *triangle,
                                     GeReal distance, void *data)
{
    Hits *hits = (Hits *)data;
    hits->emplace(std::make_pair((const void *)nullptr, triangle->index), distance);
    return triangle;
}

GpCollisionTriangle *CollectWorldTriangle(GpIntersection *, GpWorldSector *sector,
                                          GpCollisionTriangle *triangle, GeReal distance,
                                          void *data)
{
    Hits *hits = (Hits *)data;
    // Each sector-and-index pair may be reported only once.
    EXPECT_TRUE(hits->emplace(std::make_pair((const void *)sector, triangle->index), distance)
                    .second)
        << "reported twice";
    // The reported first vertex must point into the sector's own vertex array, at the triangle's
    // first index.
    EXPECT_EQ(triangle->vertices[0], &sector->vertices[sector->triangles[triangle->index].vertIndex[0]]);
    return triangle;
}

using QueryTest = CollisionTest;

// The size-12 sheet spans x and z from -12 to 12 with y within ±1.5, and the query centres range a
// little wider, so some queries miss. n % 3 cycles through line, sphere and box, 200 of each.
TEST_F(QueryTest, RandomPrimitivesOnAModelFindWhatTestingEveryTriangleFinds)
{
    GpGeometry *sheet = BuildBumpyGeometry(12);
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet, 4));
    RandomPrimitives primitives;
    primitives.range = {{13, 3, 13}, {-13, -3, -13}};
    int reported = 0;
    for (int n = 0; n < 600; n++)
    {
        const int kind = n % 3;
        GpIntersection query = primitives.Next(kind, kind == 0 ? 8.0f : 3.0f);
        Hits found, expected;
        GpCollisionGeometryForAllIntersections(sheet, &query, CollectTriangle, &found);
        BruteForce(nullptr, sheet->morphTargets[0].verts, sheet->triangles, sheet->numTriangles,
                   query, &expected);
        ExpectSameHits(found, expected, kind == 0 ? "line" : kind == 1 ? "sphere" : "box", n);
        reported += (int)found.size();
    }
    // More than 600 hits over 600 queries means more than one hit per query on average.
    EXPECT_GT(reported, 600) << "the queries touch the sheet";
    // The queries must not have raised any debug report.
    EXPECT_TRUE(reports.All().empty());
    GpGeometryDestroy(sheet);
}

TEST_F(QueryTest, RandomPrimitivesOnAWorldFindWhatTestingEveryTriangleFinds)
{
    GpWorld *world = BuildBumpyLevel(4, 4, 20);
    ASSERT_NE(world, nullptr);
    // A 4 × 4 level has 16 sectors, and each must get a tree.
    ASSERT_EQ(BuildWorldCollisionTrees(world, 4), 16);
    RandomPrimitives primitives;
    primitives.range = {{210, 1.5f, 210}, {-210, -1.5f, -210}};
    int reported = 0;
    for (int n = 0; n < 450; n++)
    {
        const int kind = n % 3;
        GpIntersection query = primitives.Next(kind, kind == 0 ? 30.0f : 12.0f);
        Hits found, expected;
        GpCollisionWorldForAllIntersections(world, &query, CollectWorldTriangle, &found);
        for (GpWorldSector *sector : WorldSectors(world))
            BruteForce(sector, sector->vertices, sector->triangles, sector->numTriangles, query,
                       &expected);
        ExpectSameHits(found, expected, kind == 0 ? "line" : kind == 1 ? "sphere" : "box", n);
        reported += (int)found.size();
    }
    EXPECT_GT(reported, 450);
    EXPECT_TRUE(reports.All().empty());

    // Sectors without trees contribute nothing.
    GpCollisionWorldDestroyData(world);
    GpIntersection everything;
    everything.type = gpINTSECBOX;
    everything.t.box = {{500, 5, 500}, {-500, -5, -500}};
    Hits none;
    GpCollisionWorldForAllIntersections(world, &everything, CollectWorldTriangle, &none);
    EXPECT_TRUE(none.empty());
    GpWorldDestroy(world);
}

// The ±20 box encloses the whole size-6 sheet (x and z within ±6, y within ±1.5), so many
// triangles qualify. A single call shows that the walk ends on the first null.
TEST_F(QueryTest, ACallbackReturningNullStopsAtOnce)
{
    GpGeometry *sheet = BuildBumpyGeometry(6);
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet));
    GpIntersection box;
    box.type = gpINTSECBOX;
    box.t.box = {{20, 20, 20}, {-20, -20, -20}};
    int calls = 0;
    GpCollisionGeometryForAllIntersections(
        sheet, &box,
        [](GpIntersection *, GpCollisionTriangle *, GeReal, void *data) -> GpCollisionTriangle * {
            ++*(int *)data;
            return nullptr;
        },
        &calls);
    EXPECT_EQ(calls, 1);
    GpGeometryDestroy(sheet);
}

// The only test that queries geometries without trees, so the one-time
// messages are still pending when it runs.
TEST_F(QueryTest, GeometriesWithoutTreesAreTestedWholeAndSaySoOncePerKind)
{
    // The expected text must match the report exactly.
    const std::string message =
        "Geometry has no collision tree, so every triangle will be tested. "
        "GpCollisionGeometryBuildData can be used to improve performance. This message will not "
        "be repeated.";
    GpGeometry *sheet = BuildBumpyGeometry(3);
    GpGeometry *other = BuildBumpyGeometry(2);
    GpIntersection line, sphere, box;
    line.type = gpINTSECLINE;
    line.t.line = {{0.3f, 5, 0.2f}, {0.3f, -5, 0.2f}};
    sphere.type = gpINTSECSPHERE;
    sphere.t.sphere = {{0, 0, 0}, 1};
    box.type = gpINTSECBOX;
    box.t.box = {{1, 2, 1}, {-1, -2, -1}};
    Hits hits;
    // This makes nine queries, sheet twice and other once for each kind, yet only three messages
    // are expected. That is one per kind, however many geometries or repeats there are.
    for (GpGeometry *geometry : {sheet, other, sheet})
        for (GpIntersection *query : {&line, &sphere, &box})
            GpCollisionGeometryForAllIntersections(geometry, query, CollectTriangle, &hits);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{message, message, message}));
    EXPECT_FALSE(hits.empty());
    GpGeometryDestroy(sheet);
    GpGeometryDestroy(other);
}

// The size-2 sheet's triangles face +y. A line going down through (0.5, 0.25) hits exactly one of
// them, and the same line going up hits none.
TEST_F(QueryTest, LinesHitFrontFacesOnly)
{
    GpGeometry *sheet = BuildBumpyGeometry(2);
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet, 1));
    GpIntersection down;
    down.type = gpINTSECLINE;
    down.t.line = {{0.5f, 4, 0.25f}, {0.5f, -4, 0.25f}};
    Hits fromAbove, fromBelow;
    GpCollisionGeometryForAllIntersections(sheet, &down, CollectTriangle, &fromAbove);
    std::swap(down.t.line.start, down.t.line.end);
    GpCollisionGeometryForAllIntersections(sheet, &down, CollectTriangle, &fromBelow);
    ASSERT_EQ(fromAbove.size(), 1u);
    EXPECT_TRUE(fromBelow.empty());
    GpGeometryDestroy(sheet);
}

// Records the intersection pointer and vertex pointer from the last callback, and every reported
// triangle index.
struct AtomicHit
{
    GpIntersection *intersection = nullptr;
    std::set<GeInt32> triangles;
    const GeV3d *vertices = nullptr;
};

// The frame scales by 2 and then moves by (30, 5, -10). In model space the sphere's centre becomes
// ((33-30)/2, (5-5)/2, (-8+10)/2) = (1.5, 0, 1), well inside the sheet, whose x and z run from -10
// to 10.
TEST_F(QueryTest, TheGamesSphereOnAMovedScaledAtomicFindsTheTrianglesItTouches)
{
    GpGeometry *sheet = BuildBumpyGeometry(10);
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet));
    GeFrame *frame = GeFrameCreate();
    const GeV3d scale = {2, 2, 2}, position = {30, 5, -10};
    GeFrameScale(frame, &scale, geCOMBINEREPLACE);
    GeFrameTranslate(frame, &position, geCOMBINEPOSTCONCAT);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, sheet, 0);
    GpAtomicSetFrame(atomic, frame);

    GpIntersection sphere;
    sphere.type = gpINTSECSPHERE;
    sphere.t.sphere = {{33, 5, -8}, 3.5f};
    AtomicHit hit;
    GpAtomicForAllIntersections(
        atomic, &sphere,
        [](GpIntersection *intersection, GpCollisionTriangle *triangle, GeReal,
           void *data) -> GpCollisionTriangle * {
            AtomicHit *h = (AtomicHit *)data;
            h->intersection = intersection;
            h->triangles.insert(triangle->index);
            h->vertices = triangle->vertices[0];
            return triangle;
        },
        &hit);
    // The callback receives the caller's own intersection, and the sphere's centre is left as
    // given.
    EXPECT_EQ(hit.intersection, &sphere);
    EXPECT_EQ(sphere.t.sphere.center.x, 33.0f);
    // The triangles touched in the world, found by placing each one there.
    std::set<GeInt32> expected;
    // Each triangle is moved into the world by the frame's LTM and then tested against the
    // unchanged world sphere.
    const GeMatrix *ltm = GeFrameGetLTM(frame);
    for (GeInt32 i = 0; i < sheet->numTriangles; i++)
    {
        GeV3d v[3];
        for (int k = 0; k < 3; k++)
            GeV3dTransformPoint(&v[k], &sheet->morphTargets[0].verts[sheet->triangles[i].vertIndex[k]],
                                ltm);
        GeV3d normal;
        GeReal distance;
        if (GtIntersectionSphereTriangle(&sphere.t.sphere, &v[0], &v[1], &v[2], &normal, &distance))
            expected.insert(i);
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(hit.triangles, expected);
    // Model-space vertices, straight from the geometry.
    EXPECT_GE(hit.vertices, sheet->morphTargets[0].verts);
    EXPECT_LT(hit.vertices, sheet->morphTargets[0].verts + sheet->numVertices);

    GpAtomicDestroy(atomic);
    GeFrameDestroy(frame);
    GpGeometryDestroy(sheet);
}

TEST_F(QueryTest, AnAtomicWhoseFramesMultiplyIntoNoNumberIsMissedBySpheres)
{
    GpGeometry *sheet = BuildBumpyGeometry(2);
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet));
    // Finite matrices whose product adds infinities of both signs.
    const GeReal huge = 1.0e30f;
    GeMatrix parentMatrix = {}, childMatrix = {};
    parentMatrix.right = {huge, 0, 0};
    parentMatrix.up = {huge, 0, 0};
    parentMatrix.at = {0, 0, 1};
    childMatrix.right = {huge, -huge, 0};
    childMatrix.up = {0, 1, 0};
    childMatrix.at = {0, 0, 1};
    GeFrame *parent = GeFrameCreate(), *child = GeFrameCreate();
    GeFrameTransform(parent, &parentMatrix, geCOMBINEREPLACE);
    GeFrameTransform(child, &childMatrix, geCOMBINEREPLACE);
    GeFrameAddChild(parent, child);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, sheet, 0);
    GpAtomicSetFrame(atomic, child);
    GpIntersection sphere;
    sphere.type = gpINTSECSPHERE;
    sphere.t.sphere = {{0, 0, 0}, 3};
    Hits hits;
    GpAtomicForAllIntersections(atomic, &sphere, CollectTriangle, &hits);
    // A transform that multiplies out to no number must yield no hits and raise no assertion.
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpAtomicDestroy(atomic);
    GeFrameDestroyHierarchy(parent);
    GpGeometryDestroy(sheet);
}

TEST_F(QueryTest, MorphingAtomicsAreTestedAgainstTheBlendedTriangle)
{
    GpGeometry *pair = BuildMorphPair(); // size 1, then 2
    GeFrame *frame = GeFrameCreate();
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, pair, 0);
    GpAtomicSetFrame(atomic, frame);
    GpIntersection line;
    line.type = gpINTSECLINE;
    // The line runs along z from 5 to -5 at x = y = 0.7. Morph target 0 alone gives no hit.
    line.t.line = {{0.7f, 0.7f, 5}, {0.7f, 0.7f, -5}};
    Hits hits;
    GpAtomicForAllIntersections(atomic, &line, CollectTriangle, &hits);
    EXPECT_TRUE(hits.empty());
    GpInterpolator *morph = GpAtomicGetInterpolator(atomic);
    GpInterpolatorSetEndMorphTarget(morph, 1, atomic);
    // Setting the value to half the interpolator's scale blends the two targets halfway.
    GpInterpolatorSetValue(morph, 0.5f * GpInterpolatorGetScale(morph), atomic);
    GpAtomicForAllIntersections(atomic, &line, CollectTriangle, &hits);
    ASSERT_EQ(hits.size(), 1u);
    // 0.5 is the middle of the line, where z = 0.
    EXPECT_FLOAT_EQ(hits.begin()->second, 0.5f);
    hits.clear();
    GpIntersection sphere;
    sphere.type = gpINTSECSPHERE;
    sphere.t.sphere = {{1.2f, 0.1f, 0.5f}, 0.6f};
    GpAtomicForAllIntersections(atomic, &sphere, CollectTriangle, &hits);
    ASSERT_EQ(hits.size(), 1u);
    // A raw sphere distance of 0.5 is reported divided by the radius 0.6.
    EXPECT_FLOAT_EQ(hits.begin()->second, 0.5f / 0.6f);
    GpAtomicDestroy(atomic);
    GeFrameDestroy(frame);
    GpGeometryDestroy(pair);
}

// Point queries are refused on both the geometry and the atomic. A box is refused on the atomic
// only, while the geometry query accepts boxes, as the earlier tests show. Each refusal gives one
// message and one assertion.
TEST_F(QueryTest, KindsAQueryDoesNotAcceptAreRefused)
{
    GpGeometry *sheet = BuildBumpyGeometry(2);
    ASSERT_TRUE(BuildGeometryCollisionTree(sheet));
    GeFrame *frame = GeFrameCreate();
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, sheet, 0);
    GpAtomicSetFrame(atomic, frame);
    GpIntersection point, box;
    point.type = gpINTSECPOINT;
    point.t.point = {0, 0, 0};
    box.type = gpINTSECBOX;
    box.t.box = {{5, 5, 5}, {-5, -5, -5}};
    Hits hits;
    GpCollisionGeometryForAllIntersections(sheet, &point, CollectTriangle, &hits);
    GpAtomicForAllIntersections(atomic, &point, CollectTriangle, &hits);
    GpAtomicForAllIntersections(atomic, &box, CollectTriangle, &hits);
    EXPECT_TRUE(hits.empty());
    const std::string unsupported = "Unsupported or invalid intersection type.";
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{unsupported, unsupported, unsupported}));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 3u);
    GpAtomicDestroy(atomic);
    GeFrameDestroy(frame);
    GpGeometryDestroy(sheet);
}

} // namespace
