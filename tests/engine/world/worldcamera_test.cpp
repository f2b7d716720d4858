// Cameras in worlds: the frustum sector list of a known tree in both render
// orders, the front-to-back hint, growth of the list, the begin- and
// end-update hooks, and drawing each tied atomic once per update.
#include <vector>

#include "worldtest.h"
#include "worldtree.h"
#include "geraster.h"
#include "support/null_driver_raster.h"
#include "world/baworobj.h"

namespace
{
// hints collects every frontToBack value RecordHint receives; SetUp and each case clear it.
std::vector<GeInt32> hints;

// RecordHint is installed as the front-to-back hint function; it ignores its two pointers and
// returns FALSE.
BOOL RecordHint(void *, void *, GeInt32 frontToBack)
{
    hints.push_back(frontToBack);
    return FALSE;
}

// atomicDraws counts calls to CountDraw and is reset in SetUp.
int atomicDraws;

GpAtomic *CountDraw(GpAtomic *atomic)
{
    atomicDraws++;
    return atomic;
}
} // namespace

class WorldCameraTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The null driver's raster functions are installed before the camera raster is created
        // below.
        NullDriverInstallRasterFunctions();
        tree = MakeKnownTree();
        // A render callback that returns its sector lets every sector draw.
        GpWorldSetSectorRenderCallBack(tree.world, [](GpWorldSector *s) { return s; });
        camera = GeCameraCreate();
        frame = GeFrameCreate();
        // The camera has a 64 x 48 raster. Its far plane at 500 reaches the whole tree from
        // anywhere used here, such as z = -90.
        raster = GeRasterCreate(64, 48, 0, geRASTERTYPECAMERA);
        GeCameraSetRaster(camera, raster);
        GeCameraSetFrame(camera, frame);
        GeCameraSetFarClipPlane(camera, 500.0f);
        hints.clear();
        atomicDraws = 0;
    }

    void TearDown() override
    {
        // Some tests remove the camera themselves, so it is taken out of a world only if it is
        // still in one.
        if (GeCameraGetWorld(camera))
            GpWorldRemoveCamera(GeCameraGetWorld(camera), camera);
        GeCameraDestroy(camera);
        GeFrameDestroy(frame);
        GeRasterDestroy(raster);
        GpWorldDestroy(tree.world);
        WorldTest::TearDown();
    }

    // Looks along +z from the position, with a view window of half extent w.
    void PlaceCamera(GeV3d position, GeReal window = 1.0f)
    {
        // The frame's translation is replaced rather than added to.
        GeFrameTranslate(frame, &position, geCOMBINEREPLACE);
        GeV2d viewWindow = {window, window};
        GeCameraSetViewWindow(camera, &viewWindow);
    }

    std::vector<GpWorldSector *> FrustumList()
    {
        std::vector<GpWorldSector *> sectors;
        GeCameraForAllSectorsInFrustum(
            camera,
            [](GpWorldSector *sector, void *data) {
                ((std::vector<GpWorldSector *> *)data)->push_back(sector);
                return sector;
            },
            &sectors);
        return sectors;
    }

    KnownTree tree;
    GeCamera *camera;
    GeFrame *frame;
    GeRaster *raster;
};

TEST_F(WorldCameraTest, TheListIsOrderedByTheWorldsRenderOrder)
{
    // The standard function table is global, so the hint entry is saved here and put back at the
    // end.
    GeStandardFunc saved = GESRCGLOBAL(standardFunctions)[geSTANDARDHINTRENDERF2B];
    GESRCGLOBAL(standardFunctions)[geSTANDARDHINTRENDERF2B] = RecordHint;
    // Order 1 sends hint TRUE and orders 2 and 3 send FALSE. Moving the camera to x = +50 changes
    // order 2's list from c b a to b a c.
    struct Case
    {
        GeV3d position;
        GeInt32 renderOrder;
        std::vector<GpWorldSector *> list;
        GeInt32 hint;
    } cases[] = {
        {{-50, 0, -90}, 2, {tree.c, tree.b, tree.a}, FALSE},
        {{-50, 0, -90}, 1, {tree.a, tree.b, tree.c}, TRUE},
        {{-50, 0, -90}, 3, {tree.a, tree.b, tree.c}, FALSE},
        {{50, 0, -90}, 2, {tree.b, tree.a, tree.c}, FALSE},
        // On the x plane counts as its left side.
        {{0, 0, -90}, 1, {tree.a, tree.b, tree.c}, TRUE},
        {{0, 0, -90}, 2, {tree.c, tree.b, tree.a}, FALSE},
    };
    GpWorldAddCamera(tree.world, camera);
    // Until its frame syncs, the added camera lists nothing.
    EXPECT_TRUE(FrustumList().empty()) << "listed before its frame syncs";
    for (const Case &c : cases)
    {
        GpWorldSetRenderOrder(tree.world, c.renderOrder);
        PlaceCamera(c.position);
        hints.clear();
        _geFrameSyncDirty();
        EXPECT_EQ(FrustumList(), c.list) << c.position.x << " order " << c.renderOrder;
        // Each sync must send exactly one hint.
        EXPECT_EQ(hints, std::vector<GeInt32>{c.hint});
    }
    GESRCGLOBAL(standardFunctions)[geSTANDARDHINTRENDERF2B] = saved;
    GpWorldRemoveCamera(tree.world, camera);
    EXPECT_TRUE(FrustumList().empty());
}

TEST_F(WorldCameraTest, ANarrowFrustumListsOnlyTheSectorsItReaches)
{
    struct Case
    {
        GeV3d position;
        std::vector<GpWorldSector *> list;
    } cases[] = {
        {{-50, 0, 50}, {tree.b}},
        {{50, 0, -50}, {tree.c}},
        // Inside the z plane's gap, looking into it: b lies beyond the far plane.
        {{-50, 0, -4}, {}},
    };
    GpWorldAddCamera(tree.world, camera);
    // The far plane is at 6 with a window of 0.1. From z = -4 the camera sits past a's region,
    // which ends at -5, and b begins at z 5, 9 units ahead, so nothing is listed.
    GeCameraSetFarClipPlane(camera, 6.0f);
    for (const Case &c : cases)
    {
        PlaceCamera(c.position, 0.1f);
        _geFrameSyncDirty();
        EXPECT_EQ(FrustumList(), c.list) << c.position.x << " " << c.position.z;
    }
}

TEST_F(WorldCameraTest, TheFiftyFirstSectorGrowsTheListToAHundred)
{
    // A chain of 60 sectors along x, every one in view.
    std::vector<GpWorldSector *> chain;
    // Plane i sits at x = -90 + 3i, from -90 up to 84. Its left subtree is a sector and its right
    // the next plane; the last plane's right subtree is the 60th sector.
    void *root = NULL;
    GpPlaneSector *last = NULL;
    for (int i = 0; i < 59; i++)
    {
        chain.push_back(NewTreeSector());
        GeReal value = -90.0f + 3.0f * (GeReal)i;
        GpPlaneSector *plane = NewTreePlane(0, value, value, value, chain.back(), NULL);
        if (last)
            last->rightSubTree = (GpSector *)plane;
        else
            root = plane;
        last = plane;
    }
    chain.push_back(NewTreeSector());
    last->rightSubTree = (GpSector *)chain.back();
    SetWorldTree(tree.world, root);
    GpWorldSetRenderOrder(tree.world, gpWORLDRENDERFRONT2BACK);

    GpWorldAddCamera(tree.world, camera);
    PlaceCamera({0, 0, -150});
    _geFrameSyncDirty();
    EXPECT_EQ(FrustumList().size(), 60u);
    // With all 60 sectors listed, the camera's list has room for 100.
    EXPECT_EQ(WORLDCAMERAEXT(camera)->space, 100);
}

TEST_F(WorldCameraTest, AnUpdateMakesTheWorldCurrentAndAdvancesTheFrame)
{
    GpWorldAddCamera(tree.world, camera);
    PlaceCamera({0, 0, -90});
    // frameCounter is 16 bits, so the expected value is cast to wrap past 65535.
    GeUInt16 before = GESRCGLOBAL(frameCounter);
    ASSERT_EQ(GeCameraBeginUpdate(camera), camera);
    EXPECT_EQ(GESRCGLOBAL(currentWorld), tree.world);
    EXPECT_EQ(GESRCGLOBAL(frameCounter), (GeUInt16)(before + 1));
    // No explicit sync is made here, yet after the begin update the list already holds all three
    // sectors.
    EXPECT_EQ(FrustumList().size(), 3u);
    GeCameraEndUpdate(camera);
    // The end update clears the current world again.
    EXPECT_EQ(GESRCGLOBAL(currentWorld), nullptr);
}

TEST_F(WorldCameraTest, AnAtomicInThreeListedSectorsIsDrawnOncePerUpdate)
{
    GpAtomic *atomic = GpAtomicCreate();
    GeFrame *atomicFrame = GeFrameCreate();
    GpAtomicSetFrame(atomic, atomicFrame);
    // Both atomics share one frame, and a radius of 20 at the origin reaches a, b and c.
    atomic->boundingSphere = {{0, 0, 0}, 20};
    GpAtomicSetRenderCallBack(atomic, CountDraw);
    GpAtomic *hidden = GpAtomicCreate();
    GpAtomicSetFrame(hidden, atomicFrame);
    hidden->boundingSphere = {{0, 0, 0}, 20};
    GpAtomicSetRenderCallBack(hidden, CountDraw);
    // With flags 0 the hidden atomic is never drawn; its render frame is saved to show it is never
    // stamped either.
    GpAtomicSetFlags(hidden, 0);
    GeUInt16 hiddenFrame = hidden->renderFrame;
    GpWorldAddAtomic(tree.world, atomic);
    GpWorldAddAtomic(tree.world, hidden);
    GpWorldAddCamera(tree.world, camera);
    PlaceCamera({0, 0, -90});

    for (int update = 1; update <= 2; update++)
    {
        ASSERT_EQ(GeCameraBeginUpdate(camera), camera);
        ASSERT_EQ(FrustumList().size(), 3u);
        GpWorldRender(tree.world);
        GeCameraEndUpdate(camera);
        // The draw count rises by one per update, even though the atomic lies in three listed
        // sectors.
        EXPECT_EQ(atomicDraws, update);
    }
    EXPECT_EQ(hidden->renderFrame, hiddenFrame) << "a hidden atomic is not stamped";

    // The query walk reports it once too, and may take it out of the world.
    struct Walk
    {
        GpWorld *world;
        int calls;
    } walk = {tree.world, 0};
    // The callback removes each atomic from the world during the walk. The count of 2 is one call
    // for each of the two atomics, the hidden one included.
    GeCameraForAllAtomicsInFrustum(
        camera,
        [](GpAtomic *a, void *data) {
            Walk *walk = (Walk *)data;
            walk->calls++;
            GpWorldRemoveAtomic(walk->world, a);
            return a;
        },
        &walk);
    EXPECT_EQ(walk.calls, 2);

    for (GpAtomic *a : {atomic, hidden})
        GpAtomicDestroy(a);
    GeFrameDestroy(atomicFrame);
}

TEST_F(WorldCameraTest, AQueryOverAnEmptyListCallsNothingAndStillCounts)
{
    GpWorldAddCamera(tree.world, camera);
    // The camera's frame never synced, so the list is empty. No callback runs, yet the query
    // counter still rises by one.
    GeUInt32 before = _gpWorldObjFrustumQuery();
    int calls = 0;
    GeCameraForAllAtomicsInFrustum(
        camera,
        [](GpAtomic *a, void *data) {
            (*(int *)data)++;
            return a;
        },
        &calls);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(_gpWorldObjFrustumQuery(), before + 1);
}
