// Worlds and their sector trees: creation, region boxes, locking, the
// iterators, finding a sector's world, unlocking triangles without a
// material, and pre-instancing that fails.
#include <vector>

#include "worldtest.h"
#include "worldtree.h"
#include "world/baworlderr.h"
#include "world/baworobj.h"
#include "support/worldsectors.h"

// The fixture adds no members of its own and takes everything from WorldTest.
class WorldCreateTest : public WorldTest
{
};

TEST_F(WorldCreateTest, ADegenerateBoxMakesOneEmptyUnlockedSector)
{
    // The box's sup and inf are the same point. The world still gets one sector whose region and
    // tight box equal the box, with no triangles, and no report is raised.
    GeBBox box = {{1, 2, 3}, {1, 2, 3}};
    GpWorld *world = GpWorldCreate(&box);
    ASSERT_NE(world, nullptr);
    std::vector<GpWorldSector *> sectors = WorldSectors(world);
    ASSERT_EQ(sectors.size(), 1u);
    GpWorldSector *sector = sectors[0];
    EXPECT_EQ(memcmp(GpWorldSectorGetBBox(sector), &box, sizeof(box)), 0);
    EXPECT_EQ(memcmp(GpWorldSectorGetTightBBox(sector), &box, sizeof(box)), 0);
    EXPECT_EQ(GpWorldSectorGetNumTriangles(sector), 0);
    // An empty sector points at the shared gpMeshEmptyHeader instead of a mesh of its own.
    EXPECT_EQ(sector->mesh, &gpMeshEmptyHeader);
    EXPECT_EQ(GpWorldGetRenderOrder(world), gpWORLDRENDERBACK2FRONT);
    EXPECT_EQ(GpWorldSectorGetWorld(sector), world);
    EXPECT_TRUE(GpWorldDestroy(world));
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(WorldCreateTest, ANullRenderCallBackRestoresTheDefault)
{
    GeBBox box = {{1, 1, 1}, {0, 0, 0}};
    GpWorld *world = GpWorldCreate(&box);
    GpWorldSetSectorRenderCallBack(world, [](GpWorldSector *s) { return s; });
    // Passing NULL puts back _gpSectorDefaultRenderCallBack rather than storing a null callback.
    GpWorldSetSectorRenderCallBack(world, NULL);
    EXPECT_EQ(GpWorldGetSectorRenderCallBack(world), _gpSectorDefaultRenderCallBack);
    GpWorldDestroy(world);
}

TEST_F(WorldCreateTest, SplitPlanesGiveTheSectorsTheirRegions)
{
    // The three sectors come out in the order a, b, c. The split planes overlap: a and c share x
    // from -10 to 10, and a and b are kept apart by a gap in z from -5 to 5.
    KnownTree tree = MakeKnownTree();
    EXPECT_EQ(WorldSectors(tree.world), (std::vector<GpWorldSector *>{tree.a, tree.b, tree.c}));
    struct Case
    {
        GpWorldSector *sector;
        GeBBox region;
    } cases[] = {
        {tree.a, {{10, 100, -5}, {-100, -100, -100}}},
        {tree.b, {{10, 100, 100}, {-100, -100, 5}}},
        {tree.c, {{100, 100, 100}, {-10, -100, -100}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(memcmp(GpWorldSectorGetBBox(c.sector), &c.region, sizeof(GeBBox)), 0);
    GpWorldDestroy(tree.world);
}

TEST_F(WorldCreateTest, LockingTwiceAndUnlockingOnceRebuildsEverySector)
{
    KnownTree tree = MakeKnownTree();
    // After two locks b has no mesh, yet a single unlock rebuilds a mesh for every sector.
    GpWorldLock(tree.world);
    GpWorldLock(tree.world);
    EXPECT_EQ(tree.b->mesh, nullptr);
    GpWorldUnlock(tree.world);
    for (GpWorldSector *sector : WorldSectors(tree.world))
        EXPECT_NE(sector->mesh, nullptr);
    GpWorldDestroy(tree.world);
}

TEST_F(WorldCreateTest, ASectorOfNoRegisteredWorldHasNoWorld)
{
    KnownTree tree = MakeKnownTree();
    EXPECT_EQ(GpWorldSectorGetWorld(tree.c), tree.world);
    // A sector made outside any world reports no world and is destroyed directly, since no world
    // owns it.
    GpWorldSector *loose = NewTreeSector();
    EXPECT_EQ(GpWorldSectorGetWorld(loose), nullptr);
    _gpWorldSectorDestroyRecurse((GpSector *)loose);
    GpWorldDestroy(tree.world);
}

TEST_F(WorldCreateTest, GlobalLightsComeFirstAndAStopSkipsTheLocalOnes)
{
    GeBBox box = {{1, 1, 1}, {0, 0, 0}};
    GpWorld *world = GpWorldCreate(&box);
    GpLight *point = GpLightCreate(gpLIGHTPOINT);
    GpLight *directional = GpLightCreate(gpLIGHTDIRECTIONAL);
    GpLight *ambient = GpLightCreate(gpLIGHTAMBIENT);
    for (GpLight *light : {point, directional, ambient})
        GpWorldAddLight(world, light);

    std::vector<GpLight *> seen;
    auto collect = [](GpLight *light, void *data) {
        ((std::vector<GpLight *> *)data)->push_back(light);
        return light;
    };
    // The lights were added point, directional, ambient, and the walk gives ambient, directional,
    // point.
    GpWorldForAllLights(world, collect, &seen);
    EXPECT_EQ(seen, (std::vector<GpLight *>{ambient, directional, point}));

    seen.clear();
    auto stopAtOnce = [](GpLight *light, void *data) -> GpLight * {
        ((std::vector<GpLight *> *)data)->push_back(light);
        return NULL;
    };
    // A callback that returns NULL ends the walk after the first global light, so the point light
    // is never reached.
    GpWorldForAllLights(world, stopAtOnce, &seen);
    EXPECT_EQ(seen, (std::vector<GpLight *>{ambient}));

    // A world destroyed with its lights takes them out first.
    GpWorldDestroy(world);
    // Destroying a world that still holds lights reports one message and clears each light's
    // world, so the lights can then be destroyed on their own.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{"Lights still exist in the world when world was destroyed"}));
    for (GpLight *light : {point, directional, ambient})
    {
        EXPECT_EQ(GpLightGetWorld(light), nullptr);
        GpLightDestroy(light);
    }
}

TEST_F(WorldCreateTest, ATriangleWithoutAMaterialIsLeftOutOfTheMesh)
{
    KnownTree tree = MakeKnownTree();
    GpMaterial *material = MakeMaterial(255, 0, 0);
    // The sector's first triangle refers to material index 0, which this append supplies.
    _gpMaterialListAppendMaterial(&tree.world->matList, material);
    GpMaterialDestroy(material);
    GpWorldLock(tree.world);
    GpWorldSector *sector = tree.c;
    // The sector is filled by hand while locked: two triangles over the same three vertices, the
    // second with gpNOMATERIAL.
    sector->vertices = (GeV3d *)GeMalloc(3 * sizeof(GeV3d), 0);
    sector->triangles = (GpTriangle *)GeMalloc(2 * sizeof(GpTriangle), 0);
    sector->vertices[0] = {0, 0, 0};
    sector->vertices[1] = {1, 0, 0};
    sector->vertices[2] = {0, 1, 0};
    sector->triangles[0] = {{0, 1, 2}, 0};
    sector->triangles[1] = {{2, 1, 0}, gpNOMATERIAL};
    sector->numVertices = 3;
    sector->numTriangles = 2;

    // Unlock still succeeds and reports the material message once. The mesh holds 3 indices, from
    // the one triangle that has a material.
    ASSERT_EQ(GpWorldUnlock(tree.world), tree.world);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{
                  "All triangles in a world must have materials assigned to unlock the world"}));
    ASSERT_NE(sector->mesh, nullptr);
    EXPECT_EQ(sector->mesh->totalIndices, 3u);
    GpWorldDestroy(tree.world);
}

TEST_F(WorldCreateTest, InstancingThatFailsLeavesTheWorldNotNative)
{
    KnownTree tree = MakeKnownTree();
    // Every sector fails to draw.
    GpWorldSetSectorRenderCallBack(tree.world, [](GpWorldSector *) -> GpWorldSector * {
        return NULL;
    });
    // The world is made current for instancing and cleared again before it is destroyed.
    GESRCGLOBAL(currentWorld) = tree.world;
    // With a render callback that fails for every sector, instancing returns FALSE and sets
    // neither native flag.
    EXPECT_FALSE(GpWorldInstance(tree.world));
    EXPECT_EQ(GpWorldGetFlags(tree.world) & (gpWORLDNATIVE | gpWORLDNATIVEINSTANCE), 0u);

    GpWorldSetSectorRenderCallBack(tree.world, [](GpWorldSector *sector) { return sector; });
    // With a callback that succeeds, instancing returns TRUE, and the flags are exactly
    // gpWORLDNATIVE.
    EXPECT_TRUE(GpWorldInstance(tree.world));
    EXPECT_EQ(GpWorldGetFlags(tree.world), (GeUInt32)gpWORLDNATIVE);
    GESRCGLOBAL(currentWorld) = NULL;
    GpWorldDestroy(tree.world);
}

TEST_F(WorldCreateTest, WorldErrorCodesFormatWithTheirNames)
{
    // A formatted message is the code's name, " : ", then its text.
    EXPECT_STREQ(_gpWorldErrorFormatMessage(E_GP_WORLD_CLUMPNOTINWORLD),
                 "E_GP_WORLD_CLUMPNOTINWORLD : Clump is not currently in a World");
}
