// clump_test.cpp - clumps: member lists and their order, iteration,
// rendering through the atomics' callbacks, cloning, space clumps, and
// clumps left alive when the engine stops.
#include <gtest/gtest.h>

#include <vector>

#include "support/modelbuilder.h"
#include "support/streamtest.h"
#include "worldtest.h"
#include "world/baclump.h"
#include "world/baclumpstream.h"
#include "world/baworlderr.h"

namespace {

using ClumpTest = WorldTest;

// Collects the atomics passed to RecordRender and FailRender, in the order they are drawn.
std::vector<GpAtomic *> drawn;

GpAtomic *RecordRender(GpAtomic *atomic)
{
    drawn.push_back(atomic);
    return atomic;
}

// Returning NULL reports a failed draw; the clump render then returns NULL.
GpAtomic *FailRender(GpAtomic *atomic)
{
    drawn.push_back(atomic);
    return nullptr;
}

// Gathers the atomics in the clump's list order.
std::vector<GpAtomic *> Atomics(GpClump *clump)
{
    std::vector<GpAtomic *> atomics;
    GpClumpForAllAtomics(
        clump,
        [](GpAtomic *atomic, void *data) {
            ((std::vector<GpAtomic *> *)data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    return atomics;
}

TEST_F(ClumpTest, ListsRunFromTheMemberAddedLast)
{
    GpClump *clump = GpClumpCreate();
    EXPECT_EQ(GpClumpGetCallBack(clump), nullptr);
    GpAtomic *a = GpAtomicCreate(), *b = GpAtomicCreate(), *c = GpAtomicCreate();
    for (GpAtomic *atomic : {a, b, c})
        GpClumpAddAtomic(clump, atomic);
    // The list runs newest first: atomics added in the order a, b, c come back as c, b, a.
    EXPECT_EQ(Atomics(clump), (std::vector<GpAtomic *>{c, b, a}));
    EXPECT_EQ(GpAtomicGetClump(b), clump);

    // A callback returning NULL at b stops before a.
    std::vector<GpAtomic *> seen;
    // The stop target is static because a captureless lambda, needed to convert to the callback
    // type, cannot capture it.
    static GpAtomic *stopAt;
    stopAt = b;
    GpClumpForAllAtomics(
        clump,
        [](GpAtomic *atomic, void *data) -> GpAtomic * {
            ((std::vector<GpAtomic *> *)data)->push_back(atomic);
            return atomic == stopAt ? nullptr : atomic;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<GpAtomic *>{c, b}));

    GpLight *l1 = GpLightCreate(gpLIGHTPOINT), *l2 = GpLightCreate(gpLIGHTSPOT);
    GpClumpAddLight(clump, l1);
    GpClumpAddLight(clump, l2);
    GeCamera *camera = GeCameraCreate();
    GpClumpAddCamera(clump, camera);
    EXPECT_EQ(GpClumpGetNumAtomics(clump), 3);
    EXPECT_EQ(GpClumpGetNumLights(clump), 2);
    EXPECT_EQ(GpClumpGetNumCameras(clump), 1);
    EXPECT_EQ(GpLightGetClump(l2), clump);
    EXPECT_EQ(GeCameraGetClump(camera), clump);

    GpClumpRemoveLight(clump, l1);
    EXPECT_EQ(GpLightGetClump(l1), nullptr);
    GpLightDestroy(l1); // silent once removed
    GpClumpRemoveAtomic(clump, b);
    EXPECT_EQ(Atomics(clump), (std::vector<GpAtomic *>{c, a}));
    GpAtomicDestroy(b);
    EXPECT_TRUE(reports.All().empty());
    GpClumpDestroy(clump); // destroys c, a, l2 and the camera
}

TEST_F(ClumpTest, ACallbackMayDestroyTheAtomicItIsGiven)
{
    GpClump *clump = BuildSceneClump();
    GpClumpForAllAtomics(
        clump,
        [](GpAtomic *atomic, void *) {
            // The callback removes and destroys the atomic it was handed. The final count of 0
            // shows iteration reached every atomic despite that.
            GpClumpRemoveAtomic(GpAtomicGetClump(atomic), atomic);
            GpAtomicDestroy(atomic);
            return atomic;
        },
        nullptr);
    EXPECT_EQ(GpClumpGetNumAtomics(clump), 0);
    GpClumpDestroy(clump);
}

TEST_F(ClumpTest, RenderCallsEachDrawnAtomicAndReportsFailures)
{
    GpClump *clump = GpClumpCreate();
    drawn.clear();
    // An empty clump renders successfully without calling anything.
    EXPECT_EQ(GpClumpRender(clump), clump);
    EXPECT_TRUE(drawn.empty());

    GpAtomic *atomics[4];
    for (GpAtomic *&atomic : atomics)
    {
        atomic = GpAtomicCreate();
        GpAtomicSetRenderCallBack(atomic, RecordRender);
        GpClumpAddAtomic(clump, atomic);
    }
    GpAtomicSetRenderCallBack(atomics[1], FailRender);
    // Replacing the flags drops gpATOMICRENDER. Atomic 3 is skipped, and atomic 1's failure does
    // not stop atomic 0 from being drawn.
    GpAtomicSetFlags(atomics[3], gpATOMICCOLLISIONTEST); // not drawn
    EXPECT_EQ(GpClumpRender(clump), nullptr);
    EXPECT_EQ(drawn, (std::vector<GpAtomic *>{atomics[2], atomics[1], atomics[0]}));
    GpClumpDestroy(clump);
}

TEST_F(ClumpTest, AClonesAtomicsShareGeometriesOnCopiedFrames)
{
    GpClump *source = BuildSceneClump();
    // A callback is set only so the clone can be checked to copy it.
    GpClumpSetCallBack(source, [](GpClump *clump, void *) { return clump; });
    GpClump *clone = GpClumpClone(source);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(GpClumpGetNumAtomics(clone), 3);
    EXPECT_EQ(GpClumpGetNumLights(clone), 0);
    EXPECT_EQ(GpClumpGetNumCameras(clone), 0);
    EXPECT_EQ(GpClumpGetCallBack(clone), GpClumpGetCallBack(source));
    std::vector<GpAtomic *> from = Atomics(source), to = Atomics(clone);
    ASSERT_EQ(to.size(), 3u);
    for (size_t i = 0; i < 3; i++)
    {
        // The clone's list runs the other way.
        GpAtomic *original = from[2 - i];
        EXPECT_EQ(to[i]->geometry, original->geometry);
        EXPECT_NE(GpAtomicGetFrame(to[i]), GpAtomicGetFrame(original));
        EXPECT_EQ(GeFrameGetRoot(GpAtomicGetFrame(to[i])), GpClumpGetFrame(clone));
        EXPECT_EQ(GpAtomicGetFlags(to[i]), GpAtomicGetFlags(original));
    }
    // The source's atomics hold three references to this geometry. The clone adds three more,
    // giving 6, and destroying the clone brings it back to 3.
    EXPECT_EQ(from[0]->geometry->refCount, 6);
    // The source's frames point at themselves again.
    EXPECT_EQ(GpClumpGetFrame(source)->root, GpClumpGetFrame(source));
    GpClumpDestroy(clone);
    EXPECT_EQ(from[0]->geometry->refCount, 3);
    GpClumpDestroy(source);
}

// A clone's atomics share the source's geometries: when a geometry's count
// is full the clone is not made, and a clump whose geometry cannot take the
// writer's reference is not written.
TEST_F(ClumpTest, AGeometryWhoseCountIsFullIsNeitherClonedNorWritten)
{
    GpClump *source = BuildSceneClump();
    GpGeometry *shared = Atomics(source)[0]->geometry;
    const GeInt16 count = shared->refCount;
    // With room for one more reference, the clone's first atomic takes it and the second is
    // refused. The partial clone is discarded and gives that reference back.
    shared->refCount = gpGEOMETRYMAXREFCOUNT - 1; // room for one atomic of three
    EXPECT_EQ(GpClumpClone(source), nullptr);
    EXPECT_EQ(shared->refCount, gpGEOMETRYMAXREFCOUNT - 1) << "the clone's first atomic let go";
    // With the count full, the writer cannot take its reference, so not a byte is written.
    shared->refCount = gpGEOMETRYMAXREFCOUNT;
    GeStream *stream = OpenWriter();
    EXPECT_EQ(GpClumpStreamWrite(source, stream), nullptr);
    EXPECT_TRUE(TakeWritten(stream).empty());
    // The real count is restored before the destroy below.
    shared->refCount = count;
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpClumpDestroy(source);
}

TEST_F(ClumpTest, CloningNeedsFrames)
{
    GpClump *frameless = GpClumpCreate();
    EXPECT_EQ(GpClumpClone(frameless), nullptr);
    GpClumpDestroy(frameless);

    GpClump *clump = GpClumpCreate();
    GpClumpSetFrame(clump, GeFrameCreate());
    GpClumpAddAtomic(clump, GpAtomicCreate()); // on no frame
    // An atomic on no frame fails the clone with E_GP_WORLD_ATOMICNOFRAME under plugin ID 2 and
    // one error report.
    EXPECT_EQ(GpClumpClone(clump), nullptr);
    EXPECT_EQ(TakeErrorPair(), std::make_pair(2, (GeInt32)E_GP_WORLD_ATOMICNOFRAME));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR),
              std::vector<std::string>{
                  "E_GP_WORLD_ATOMICNOFRAME : The atomic does not have a frame attached"});
    GpClumpDestroy(clump);
}

TEST_F(ClumpTest, ASpaceClumpHoldsOneUndrawnAtomicAtThePosition)
{
    const GeV3d position = {1.0f, 2.0f, 3.0f};
    GpClump *clump = GpClumpCreateSpace(&position, 4.0f);
    ASSERT_NE(clump, nullptr);
    std::vector<GpAtomic *> atomics = Atomics(clump);
    ASSERT_EQ(atomics.size(), 1u);
    EXPECT_EQ(GpAtomicGetFlags(atomics[0]) & gpATOMICRENDER, 0u);
    // The atomic holds the only reference to its geometry. The radius is the one given, and the
    // position reaches the clump frame's LTM.
    EXPECT_EQ(atomics[0]->geometry->refCount, 1);
    EXPECT_EQ(GpAtomicGetBoundingSphere(atomics[0])->radius, 4.0f);
    EXPECT_EQ(GpAtomicGetFrame(atomics[0]), GpClumpGetFrame(clump));
    EXPECT_EQ(GeFrameGetLTM(GpClumpGetFrame(clump))->pos.z, 3.0f);
    GpClumpDestroy(clump);
}

TEST_F(ClumpTest, DestroyingAMemberStillInAClumpIsReported)
{
    GpClump *clump = GpClumpCreate();
    GpLight *light = GpLightCreate(gpLIGHTPOINT);
    GeCamera *camera = GeCameraCreate();
    GpClumpAddLight(clump, light);
    GpClumpAddCamera(clump, camera);
    GpLightDestroy(light);
    GeCameraDestroy(camera);
    // Destroying the light and the camera while the clump still lists them produces four assert
    // reports in all.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 4u);
    // The clump still lists them; only its own memory is left to free.
    GeLinkListInitialize(&clump->lightList);
    GeLinkListInitialize(&clump->cameraList);
    GpClumpDestroy(clump);
}

// Clumps with their atomics, lights and cameras, a free atomic and a light
// in no clump are left to the engine's stop, which frees each once.
TEST_F(ClumpTest, StopFreesWhatIsStillAlive)
{
    // The clumps are deliberately not kept: the engine's stop at teardown must free them.
    BuildSceneClump();
    BuildSceneClump();
    GpAtomic *loose = GpAtomicCreate();
    GpGeometry *cube = BuildCube();
    GpAtomicSetGeometry(loose, cube, 0);
    // The test's reference is dropped, so the loose atomic holds the only one.
    GpGeometryDestroy(cube);
    GpLightCreate(gpLIGHTAMBIENT);
}

} // namespace
