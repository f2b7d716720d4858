// Clumps in worlds: adding and removing a clump with its atomics, lights and
// cameras, removal during iteration, copies, and a clump destroyed while in
// a world.
#include <vector>

#include "worldtest.h"
#include "worldtree.h"
#include "world/baworlderr.h"
#include "world/baworobj.h"

// Each test gets a freshly built known tree, and TearDown destroys its world before the base
// teardown, so every test here removes or destroys the clumps it added before it ends.
class ClumpWorldTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        tree = MakeKnownTree();
    }

    void TearDown() override
    {
        // The world goes before the base teardown, the reverse of the order SetUp built them in.
        GpWorldDestroy(tree.world);
        WorldTest::TearDown();
    }

    // Two atomics, a point light and a camera on one frame at (50, 0, 0).
    GpClump *FullClump()
    {
        // All members share the one frame, so the single translate to (50, 0, 0) places the
        // atomics, the light and the camera together.
        GpClump *clump = GpClumpCreate();
        GeFrame *frame = GeFrameCreate();
        GeV3d position = {50, 0, 0};
        GeFrameTranslate(frame, &position, geCOMBINEREPLACE);
        GpClumpSetFrame(clump, frame);
        for (int i = 0; i < 2; i++)
        {
            GpAtomic *atomic = GpAtomicCreate();
            GpAtomicSetFrame(atomic, frame);
            // The unit sphere gives each atomic an extent, so after a frame sync it is tied to the
            // world sectors around x = 50; the tests check sector c of the tree.
            atomic->boundingSphere = {{0, 0, 0}, 1};
            GpClumpAddAtomic(clump, atomic);
        }
        GpLight *light = GpLightCreate(gpLIGHTPOINT);
        GpLightSetFrame(light, frame);
        GpClumpAddLight(clump, light);
        GeCamera *camera = GeCameraCreate();
        GeCameraSetFrame(camera, frame);
        GpClumpAddCamera(clump, camera);
        return clump;
    }

    KnownTree tree;
};

// The callback stores the atomic it is handed and returns NULL; the result is an atomic of the
// clump, or NULL when the clump has none.
static GpAtomic *FirstAtomic(GpClump *clump)
{
    GpAtomic *first = NULL;
    GpClumpForAllAtomics(
        clump,
        [](GpAtomic *atomic, void *data) -> GpAtomic * {
            *(GpAtomic **)data = atomic;
            return NULL;
        },
        &first);
    return first;
}

TEST_F(ClumpWorldTest, AClumpEntersAndLeavesWithItsMembers)
{
    GpClump *other = GpClumpCreate();
    GpWorldAddClump(tree.world, other);
    GpClump *clump = FullClump();
    GpAtomic *atomic = FirstAtomic(clump);
    ASSERT_EQ(GpWorldAddClump(tree.world, clump), tree.world);
    EXPECT_EQ(GpWorldGetNumClumps(tree.world), 2);
    // GELLLINKGETDATA turns the embedded inWorldLink back into its clump, so this checks which
    // clump sits first after the list head.
    EXPECT_EQ(GELLLINKGETDATA(tree.world->clumpList.link.next, GpClump, inWorldLink), clump);
    EXPECT_EQ(GpClumpGetWorld(clump), tree.world);
    EXPECT_EQ(GpAtomicGetWorld(atomic), tree.world);
    EXPECT_FALSE(GeLinkListEmpty(&tree.world->lightList));
    EXPECT_TRUE(GeLinkListEmpty(&atomic->llWorldSectorsInAtomic)) << "tied before its sync";

    // The sync is what ties the atomic and the light to sectors; adding the clump alone only
    // recorded the world.
    _geFrameSyncDirty();
    EXPECT_FALSE(GeLinkListEmpty(&atomic->llWorldSectorsInAtomic));
    EXPECT_FALSE(GeLinkListEmpty(&tree.c->lightsInWorldSector));

    // Removal has to undo both stages: the world pointers and the sector lists filled by the sync.
    ASSERT_EQ(GpWorldRemoveClump(tree.world, clump), tree.world);
    EXPECT_EQ(GpClumpGetWorld(clump), nullptr);
    EXPECT_EQ(GpAtomicGetWorld(atomic), nullptr);
    EXPECT_TRUE(GeLinkListEmpty(&atomic->llWorldSectorsInAtomic));
    EXPECT_TRUE(GeLinkListEmpty(&tree.c->lightsInWorldSector));
    EXPECT_TRUE(GeLinkListEmpty(&tree.world->lightList));
    EXPECT_EQ(GpWorldGetNumClumps(tree.world), 1);
    GpClumpDestroy(clump);
    // The other clump is removed before it is destroyed, so no destroy-in-world message is given
    // and the report list stays empty.
    GpWorldRemoveClump(tree.world, other);
    GpClumpDestroy(other);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(ClumpWorldTest, RemovingAClumpInNoWorldIsRefused)
{
    GpClump *clump = GpClumpCreate();
    // The clump was never added, so the call returns null and raises E_GP_WORLD_CLUMPNOTINWORLD
    // with its text as an error report.
    EXPECT_EQ(GpWorldRemoveClump(tree.world, clump), nullptr);
    GeError error = TakeError();
    EXPECT_EQ(error.pluginID, gpWORLDPLUGINID);
    EXPECT_EQ(error.errorCode, E_GP_WORLD_CLUMPNOTINWORLD);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR),
              (std::vector<std::string>{
                  "E_GP_WORLD_CLUMPNOTINWORLD : Clump is not currently in a World"}));
    GpClumpDestroy(clump);
}

TEST_F(ClumpWorldTest, ClumpsRemovedDuringIterationAreAllVisited)
{
    std::vector<GpClump *> clumps;
    for (int i = 0; i < 3; i++)
    {
        clumps.push_back(GpClumpCreate());
        GpWorldAddClump(tree.world, clumps.back());
    }
    struct Walk
    {
        GpWorld *world;
        int calls;
    } walk = {tree.world, 0};
    GpWorldForAllClumps(
        tree.world,
        [](GpClump *clump, void *data) {
            Walk *walk = (Walk *)data;
            walk->calls++;
            // The clump being visited is unlinked from the very list being walked; three calls
            // show the walk still reaches every clump.
            GpWorldRemoveClump(walk->world, clump);
            // A non-null return lets the walk go on to the next clump.
            return clump;
        },
        &walk);
    EXPECT_EQ(walk.calls, 3);
    EXPECT_EQ(GpWorldGetNumClumps(tree.world), 0);
    // Removal does not free the clumps; each still needs its own destroy.
    for (GpClump *clump : clumps)
        GpClumpDestroy(clump);
}

TEST_F(ClumpWorldTest, ACopyOfAClumpInAWorldJoinsIt)
{
    GpClump *clump = GpClumpCreate();
    GpClumpSetFrame(clump, GeFrameCreate());
    GpWorldAddClump(tree.world, clump);
    GpClump *clone = GpClumpClone(clump);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(GpClumpGetWorld(clone), tree.world);
    // Each clump is removed before it is destroyed, clone first, so neither destroy happens inside
    // the world.
    for (GpClump *c : {clone, clump})
    {
        GpWorldRemoveClump(tree.world, c);
        GpClumpDestroy(c);
    }
}

TEST_F(ClumpWorldTest, AClumpDestroyedInAWorldLeavesItsList)
{
    GpClump *clump = FullClump();
    GpWorldAddClump(tree.world, clump);
    _geFrameSyncDirty();
    // The clump is destroyed without being removed; the destroy itself must clear the world's
    // clump and light lists and give the message checked below.
    GpClumpDestroy(clump);
    EXPECT_EQ(GpWorldGetNumClumps(tree.world), 0);
    EXPECT_TRUE(GeLinkListEmpty(&tree.world->clumpList));
    EXPECT_TRUE(GeLinkListEmpty(&tree.world->lightList));
    EXPECT_TRUE(GeLinkListEmpty(&tree.c->collAtomicsInWorldSector));
    std::vector<std::string> messages = reports.Messages(geDEBUGMESSAGETYPEMESSAGE);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Clump destroyed whilst still in a world");
}
