// clumpstream_test.cpp - clump and atomic chunks: builder models written and
// read back, hand-built files read to what they describe, and damaged or
// truncated files refused with nothing left behind.
#include <gtest/gtest.h>

#include <array>

#include "handmodels.h"
#include "pipe/p2/gepipeline.h"
#include "support/modelbuilder.h"
#include "support/modelreshape.h"
#include "worldtest.h"
#include "world/baclumpstream.h"
#include "world/bageostream.h"
#include "world/bamodules.h"
#include "world/baworldplugin.h"

namespace {

// ID of the zero-size atomic plugin that receives the render rights. RecordRights stores its call
// count and extra data in the two globals below.
const GeUInt32 rightsPluginID = 0xF0F4;
int rightsCalls = 0;
GeUInt32 rightsExtraData = 0;

GeInt32 RecordRights(void *, GeInt32, GeInt32, GeUInt32 extraData)
{
    rightsCalls++;
    rightsExtraData = extraData;
    return 1;
}

void CountEntry(void *, void *data)
{
    (*(int *)data)++;
}

// Counts a free list's entries that are in use by visiting each one.
int UsedEntries(GeFreeList *freeList)
{
    int count = 0;
    GeFreeListForAllUsed(freeList, CountEntry, &count);
    return count;
}

class ClumpStreamTest : public WorldTest
{
protected:
    void RegisterWorldPlugins() override
    {
        ASSERT_GE(GpAtomicRegisterPlugin(0, rightsPluginID, nullptr, nullptr, nullptr), 0);
        ASSERT_GE(GpAtomicSetStreamRightsCallBack(rightsPluginID, RecordRights), 0);
        // The counter is reset here so each test starts with no recorded calls.
        rightsCalls = 0;
    }

    Bytes Write(const GpClump *clump)
    {
        GeStream *stream = OpenWriter();
        EXPECT_EQ(GpClumpStreamWrite(clump, stream), clump);
        Bytes bytes = TakeWritten(stream);
        // The written total is the 12-byte chunk header plus the body size that
        // GpClumpStreamGetSize reports.
        EXPECT_EQ(bytes.size(), 12 + GpClumpStreamGetSize(clump));
        return bytes;
    }

    GpClump *Read(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        // Without a clump chunk header, Read returns NULL without calling the clump reader;
        // truncated inputs can stop here.
        if (!GeStreamFindChunk(reader.stream(), gpID_CLUMP, nullptr, nullptr))
            return nullptr;
        GpClump *clump = GpClumpStreamRead(reader.stream());
        if (clump)
        {
            // A successful read must consume every byte of the input.
            EXPECT_EQ(reader.Remaining(), 0u);
        }
        return clump;
    }

    // Live frames, cameras, clumps, atomics, lights, geometries and materials.
    std::array<int, 7> Live()
    {
        // The geometry count comes from the module's counter; every other entry counts used
        // free-list entries. The order matches the comment above.
        return {UsedEntries(GEMODULEGLOBALS(GeFrameGlobals, frameModule)->frameFreeList),
                UsedEntries(GEMODULEGLOBALS(GeCameraGlobals, cameraModule)->cameraFreeList),
                UsedEntries(GEMODULEGLOBALS(GpClumpGlobals, clumpModule)->clumpFreeList),
                UsedEntries(GEMODULEGLOBALS(GpClumpGlobals, clumpModule)->atomicFreeList),
                UsedEntries(GEMODULEGLOBALS(GpLightGlobals, lightModule)->lightFreeList),
                GEMODULEGLOBALS(GpGeometryGlobals, geometryModule)->numGeometries,
                UsedEntries(GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->materialFreeList)};
    }
};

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

TEST_F(ClumpStreamTest, TheSceneReadsBackEqualWithOneSharedGeometry)
{
    GpClump *scene = BuildSceneClump();
    Bytes bytes = Write(scene);
    GpClump *copy = Read(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DescribeClump(copy), DescribeClump(scene));
    std::vector<GpAtomic *> atomics = Atomics(copy);
    ASSERT_EQ(atomics.size(), 3u);
    // The scene's shared geometry is read once, and atomics 0 and 2 point at the same instance.
    EXPECT_EQ(atomics[0]->geometry, atomics[2]->geometry);
    EXPECT_EQ(atomics[0]->geometry->refCount, 3); // the list's reference is gone
    EXPECT_TRUE(reports.All().empty());

    // Reading reverses the atomics; a second round trip restores them.
    std::vector<GeUInt32> flagsBefore, flagsAfter;
    for (GpAtomic *atomic : Atomics(scene))
        flagsBefore.push_back(GpAtomicGetFlags(atomic));
    GpClump *again = Read(Write(copy));
    ASSERT_NE(again, nullptr);
    for (GpAtomic *atomic : Atomics(again))
        flagsAfter.push_back(GpAtomicGetFlags(atomic));
    EXPECT_EQ(flagsAfter, flagsBefore);
    // The first and last flags differ, so a wrong atomic order would fail the comparison above.
    EXPECT_NE(flagsBefore.front(), flagsBefore.back());
    GpClumpDestroy(again);
    GpClumpDestroy(copy);
    GpClumpDestroy(scene);
}

TEST_F(ClumpStreamTest, AClumpWithoutLightsOrCamerasWritesNoIndexChunks)
{
    GpClump *clump = GpClumpCreate();
    GpClumpSetFrame(clump, GeFrameCreate());
    GpAtomic *atomic = GpAtomicCreate();
    GpGeometry *cube = BuildCube();
    GpAtomicSetGeometry(atomic, cube, 0);
    GpGeometryDestroy(cube);
    GpAtomicSetFrame(atomic, GpClumpGetFrame(clump));
    GpClumpAddAtomic(clump, atomic);
    // struct, frame list of one frame, geometry list, one atomic, extension.
    GeUInt32 expected = 24 + (12 + 12 + 4 + 56 + 12) + (12 + 16 + 12 + GpGeometryStreamGetSize(cube)) +
                        (12 + 40) + 12;
    // Equality with this sum also shows that no light or camera index chunks are counted when
    // there are none.
    EXPECT_EQ(GpClumpStreamGetSize(clump), expected);
    GpClump *copy = Read(Write(clump));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DescribeClump(copy), DescribeClump(clump));
    GpClumpDestroy(copy);
    GpClumpDestroy(clump);
}

TEST_F(ClumpStreamTest, TheHandBuiltClumpReadsAndWritesBackToTheSameBytes)
{
    HandClump hand = HandBuiltClump(0, 0, false);
    GpClump *clump = Read(hand.bytes);
    ASSERT_NE(clump, nullptr);
    std::vector<GpAtomic *> atomics = Atomics(clump);
    ASSERT_EQ(atomics.size(), 1u);
    // The hand-built file's atomic flags and quad fields come back exactly as written.
    EXPECT_EQ(GpAtomicGetFlags(atomics[0]), 5u);
    EXPECT_EQ(GpAtomicGetFrame(atomics[0]), GpClumpGetFrame(clump));
    const GpGeometry *quad = atomics[0]->geometry;
    EXPECT_EQ(quad->flags, 0x1Cu);
    EXPECT_EQ(quad->preLitColours[3].red, 0xC0);
    EXPECT_EQ(quad->triangles[1].vertIndex[1], 3);
    EXPECT_EQ(quad->morphTargets[0].boundingSphere.radius, 1.5f);
    EXPECT_EQ(quad->meshHeader->totalIndices, 6u);
    EXPECT_EQ(GpMaterialGetColor(quad->matList.materials[0])->blue, 255);
    EXPECT_EQ(GeFrameGetMatrix(GpClumpGetFrame(clump))->flags & 3, 3u);
    // Writing the clump that was read reproduces the input byte for byte.
    EXPECT_EQ(Write(clump), hand.bytes);
    GpClumpDestroy(clump);
}

TEST_F(ClumpStreamTest, HandBuiltLightsCamerasAndEmbeddedGeometries)
{
    HandClump hand = HandBuiltClump(2, 1, true);
    GpClump *clump = Read(hand.bytes);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(GpClumpGetNumLights(clump), 2);
    EXPECT_EQ(GpClumpGetNumCameras(clump), 1);
    std::vector<GeInt32> kinds;
    GpClumpForAllLights(
        clump,
        [](GpLight *light, void *data) {
            ((std::vector<GeInt32> *)data)->push_back(GpLightGetType(light));
            EXPECT_EQ(GpLightGetRadius(light), 10.0f);
            return light;
        },
        &kinds);
    // The two lights come back in reverse order of their types.
    EXPECT_EQ(kinds, (std::vector<GeInt32>{129, 128}));
    GpClumpForAllCameras(
        clump,
        [](GeCamera *camera, void *) {
            EXPECT_EQ(GeCameraGetFarClipPlane(camera), 100.0f);
            EXPECT_EQ(GeCameraGetFrame(camera), GeFrameGetRoot(GeCameraGetFrame(camera)));
            return camera;
        },
        nullptr);
    std::vector<GpAtomic *> atomics = Atomics(clump);
    ASSERT_EQ(atomics.size(), 1u);
    EXPECT_EQ(atomics[0]->geometry->numVertices, 4);
    // An embedded geometry belongs to its atomic alone, so its count is 1.
    EXPECT_EQ(atomics[0]->geometry->refCount, 1);
    GpClumpDestroy(clump);

    // A clump without members still has its frame.
    HandClump empty = HandBuiltClump(0, 0, false);
    // Zeroing the atomic count leaves a clump that reads with its frame and no members.
    PokeU32(&empty.bytes, empty.countsAt, 0);
    clump = Read(empty.bytes);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(GpClumpGetNumAtomics(clump), 0);
    EXPECT_NE(GpClumpGetFrame(clump), nullptr);
    GpClumpDestroy(clump);
}

TEST_F(ClumpStreamTest, StandaloneAtomicsCarryTheirGeometry)
{
    GpAtomic *atomic = GpAtomicCreate();
    GpGeometry *quad = BuildQuad({3, 4, 5, 6});
    GpAtomicSetGeometry(atomic, quad, 0);
    GpAtomicSetFlags(atomic, gpATOMICRENDER);
    GpAtomicSetFrame(atomic, GeFrameCreate());
    GeStream *stream = OpenWriter();
    ASSERT_EQ(GpAtomicStreamWrite(atomic, stream), atomic);
    Bytes bytes = TakeWritten(stream);
    EXPECT_EQ(bytes.size(), 12 + GpAtomicStreamGetSize(atomic));
    // The atomic struct body starts after two 12-byte headers. Its first two words are the frame
    // and geometry indices (both 0), and the third holds the flags, 4.
    Bytes record(bytes.begin() + 24, bytes.begin() + 40);
    EXPECT_EQ(record, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));

    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_ATOMIC, nullptr, nullptr));
    GpAtomic *copy = GpAtomicStreamRead(reader.stream());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GpAtomicGetFlags(copy), (GeUInt32)gpATOMICRENDER);
    // A standalone atomic is read back without a frame.
    EXPECT_EQ(GpAtomicGetFrame(copy), nullptr);
    EXPECT_EQ(DescribeGeometry(copy->geometry), DescribeGeometry(quad));
    EXPECT_EQ(copy->geometry->refCount, 1);
    GpAtomicDestroy(copy);

    // A hand-built one, and one whose struct stops after the flags.
    Bytes hand = HandAtomic();
    Bytes shortStruct = hand;
    // The atomic chunk shrinks by 4, the struct size at offset 16 becomes 12, and its last word is
    // removed; a 12-byte struct must still read.
    PokeU32(&shortStruct, 4, (GeUInt32)hand.size() - 12 - 4);
    PokeU32(&shortStruct, 16, 12);
    shortStruct.erase(shortStruct.begin() + 36, shortStruct.begin() + 40);
    for (const Bytes &input : {hand, shortStruct})
    {
        MemoryReader handReader(input);
        ASSERT_TRUE(GeStreamFindChunk(handReader.stream(), gpID_ATOMIC, nullptr, nullptr));
        GpAtomic *read = GpAtomicStreamRead(handReader.stream());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(GpAtomicGetFlags(read), 5u);
        EXPECT_EQ(read->geometry->meshHeader->totalIndices, 6u);
        GpAtomicDestroy(read);
    }
    // The frame is fetched first because the test destroys it separately after the atomic.
    GeFrame *frame = GpAtomicGetFrame(atomic);
    GpAtomicDestroy(atomic);
    GeFrameDestroy(frame);
    GpGeometryDestroy(quad);
}

TEST_F(ClumpStreamTest, AnAtomicWithoutGeometryFailsBeforeAnyByte)
{
    GpAtomic *atomic = GpAtomicCreate();
    GeStream *stream = OpenWriter();
    // Without a geometry, writing fails before any byte; the clump write also fails and its size
    // reports 0.
    EXPECT_EQ(GpAtomicStreamWrite(atomic, stream), nullptr);
    EXPECT_TRUE(TakeWritten(stream).empty());

    GpClump *clump = GpClumpCreate();
    GpClumpSetFrame(clump, GeFrameCreate());
    GpAtomicSetFrame(atomic, GpClumpGetFrame(clump));
    GpClumpAddAtomic(clump, atomic);
    stream = OpenWriter();
    EXPECT_EQ(GpClumpStreamWrite(clump, stream), nullptr);
    EXPECT_TRUE(TakeWritten(stream).empty());
    EXPECT_EQ(GpClumpStreamGetSize(clump), 0u);
    EXPECT_FALSE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpClumpDestroy(clump);
}

TEST_F(ClumpStreamTest, RenderRightsReachTheirPluginOnReading)
{
    GxPipeline pipeline = {};
    pipeline.pluginId = rightsPluginID;
    pipeline.pluginExtraData = 42;
    GpClump *scene = BuildSceneClump();
    // Only atomic 1 gets the pipeline, so reading calls the rights callback once with extra data
    // 42.
    GpAtomicSetPipeline(Atomics(scene)[1], &pipeline);
    GpClump *copy = Read(Write(scene));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rightsCalls, 1);
    EXPECT_EQ(rightsExtraData, 42u);
    GpClumpDestroy(copy);
    GpClumpDestroy(scene);
}

TEST_F(ClumpStreamTest, EveryProperPrefixIsRefusedLeavingNothing)
{
    GpClump *scene = BuildSceneClump();
    Bytes bytes = Write(scene);
    std::array<int, 7> before = Live();
    // Every length from 0 up to one byte short is tried. Each read must fail, set an error, and
    // leave every live count as before.
    for (size_t size = 0; size < bytes.size(); size++)
    {
        EXPECT_EQ(Read(Bytes(bytes.begin(), bytes.begin() + (long)size)), nullptr) << size;
        EXPECT_NE(TakeError().errorCode, E_GE_NOERROR) << size;
        ASSERT_EQ(Live(), before) << size;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpClumpDestroy(scene);
}

// Each atomic holds a reference to its geometry, counted in 16 bits, and
// while the clump is read its geometry list holds one more: one geometry is
// shared by at most 32,766 atomics of a model, and one atomic more is refused
// with nothing left behind rather than wrapping the count.
TEST_F(ClumpStreamTest, AGeometrySharedByMoreAtomicsThanItsCountHoldsIsRefused)
{
    const std::array<int, 7> before = Live();
    const Bytes hand = HandBuiltClump(0, 0, false).bytes;
    // One below the maximum is accepted, and each atomic then holds one reference. The maximum is
    // refused with E_GE_RANGE.
    for (GeInt32 numAtomics : {gpGEOMETRYMAXREFCOUNT - 1, gpGEOMETRYMAXREFCOUNT})
    {
        SCOPED_TRACE(numAtomics);
        GpClump *clump = Read(ReshapeModel(hand, MODELSHAREDATOMICS, (GeUInt32)numAtomics));
        if (numAtomics < gpGEOMETRYMAXREFCOUNT)
        {
            ASSERT_NE(clump, nullptr);
            EXPECT_EQ(GpClumpGetNumAtomics(clump), numAtomics);
            EXPECT_EQ(Atomics(clump)[0]->geometry->refCount, numAtomics);
            GpClumpDestroy(clump);
            EXPECT_EQ(TakeErrorPair().second, E_GE_NOERROR);
        }
        else
        {
            EXPECT_EQ(clump, nullptr);
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
        }
        EXPECT_EQ(Live(), before);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(ClumpStreamTest, OutOfRangeIndicesAndCountsAreRefused)
{
    const HandClump hand = HandBuiltClump(1, 1, false);
    // Each row overwrites one 32-bit field; 0xFFFFFFFF reads as -1 where the field is signed.
    const struct
    {
        const char *what;
        size_t at;
        GeUInt32 value;
    } table[] = {
        {"negative atomic count", hand.countsAt, 0xFFFFFFFF},
        {"negative light count", hand.countsAt + 4, 0xFFFFFFFF},
        {"more cameras than present", hand.countsAt + 8, 2},
        {"atomic frame -1", hand.atomicFrameAt, 0xFFFFFFFF},
        {"atomic frame past the list", hand.atomicFrameAt, 1},
        {"geometry -1", hand.atomicFrameAt + 4, 0xFFFFFFFF},
        {"geometry past the list", hand.atomicFrameAt + 4, 1},
        {"negative geometry count", hand.numGeomsAt, 0xFFFFFFFF},
        {"geometry count past the chunk", hand.numGeomsAt, 0x10000000},
        {"light frame past the list", hand.memberFramesAt[0], 1},
        {"camera frame -1", hand.memberFramesAt[1], 0xFFFFFFFF},
        {"clump struct of 8 bytes", hand.countsAt - 8, 8},
        {"atomic struct of 8 bytes", hand.atomicFrameAt - 8, 8},
        {"frame-index struct of 0 bytes", hand.memberFramesAt[0] - 8, 0},
    };
    std::array<int, 7> before = Live();
    // The untouched bytes read successfully first, so each later failure comes from its poke.
    GpClump *good = Read(hand.bytes);
    ASSERT_NE(good, nullptr);
    GpClumpDestroy(good);
    for (const auto &row : table)
    {
        Bytes bytes = hand.bytes;
        PokeU32(&bytes, row.at, row.value);
        EXPECT_EQ(Read(bytes), nullptr) << row.what;
        EXPECT_NE(TakeError().errorCode, E_GE_NOERROR) << row.what;
        EXPECT_EQ(Live(), before) << row.what;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

} // namespace

namespace {

TEST_F(ClumpStreamTest, AFrameListWithASecondRootIsRefusedLeavingNothing)
{
    GpClump *scene = BuildSceneClump();
    Bytes bytes = Write(scene);
    // Clump and struct (36 bytes), frame-list and struct headers, the count,
    // then 56-byte frame records whose parent index lies 48 bytes in.
    const size_t secondParentAt = 36 + 24 + 4 + 56 + 48;
    // The high byte of a small little-endian index is 0, so the field does not already hold -1.
    ASSERT_EQ(bytes[secondParentAt + 3], 0); // a parent index, not -1
    // Setting the second frame's parent to -1 makes it a second root.
    PokeU32(&bytes, secondParentAt, 0xFFFFFFFF);
    std::array<int, 7> before = Live();
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    EXPECT_EQ(Live(), before);
    GpClumpDestroy(scene);
}

} // namespace
