// Camera and frame-list chunks: the frame order that indices refer to, the
// byte layout written, round trips with plugin data, the matrix flags read
// back, and the refusal of malformed chunks without leaking frames or
// cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <vector>

#include "gecamerastream.h"
#include "geframelist.h"
#include "plcore/gechunk.h"
#include "support/enginefixture.h"

namespace {

// Builds chunk bytes by hand for malformed inputs.
struct Bytes
{
    // Raw little-endian bytes as a stream would read them.
    std::vector<GeUInt8> data;

    Bytes &U32(GeUInt32 v)
    {
        // Lowest byte first.
        for (int i = 0; i < 4; i++)
            data.push_back((GeUInt8)(v >> (8 * i)));
        return *this;
    }
    Bytes &Real(GeReal r)
    {
        GeUInt32 v;
        // Copies the float's bit pattern unchanged, so NaN and infinity go through as they are.
        memcpy(&v, &r, 4);
        return U32(v);
    }
    Bytes &Header(GeUInt32 type, GeUInt32 length, GeUInt32 version = 0x37002)
    {
        // A chunk header is three words: type, length and a library stamp built from version. All
        // the reads here accept 0x37002; a newer version is used below to be refused.
        return U32(type).U32(length).U32(_geChunkLibraryStamp(version, 45));
    }
    // A frame record: identity scaled by s, translated by (t, 0, 0).
    Bytes &Frame(GeInt32 parent, GeReal s = 1, GeReal t = 0)
    {
        // The nine rotation reals come first, then the three of the position, the parent index and
        // a flags word: 14 words, the 56 bytes of each record.
        Real(s).Real(0).Real(0).Real(0).Real(s).Real(0).Real(0).Real(0).Real(s);
        Real(t).Real(0).Real(0);
        return U32((GeUInt32)parent).U32(0);
    }
    Bytes &EmptyExtension() { return Header(geID_EXTENSION, 0); }
    // Sets the length of the first chunk to the bytes that follow its header.
    Bytes &CloseFirstChunk()
    {
        // The first header occupies bytes 0 to 11, so its length is everything after them, written
        // into bytes 4 to 7.
        GeUInt32 length = (GeUInt32)data.size() - 12;
        for (int i = 0; i < 4; i++)
            data[4 + i] = (GeUInt8)(length >> (8 * i));
        return *this;
    }
};

GeUInt32 ReadU32(const GeUInt8 *p)
{
    return (GeUInt32)p[0] | (GeUInt32)p[1] << 8 | (GeUInt32)p[2] << 16 | (GeUInt32)p[3] << 24;
}

int UsedEntries(GeFreeList *list)
{
    // Counts the entries still in use, which the refusal tests use to show that no frame or camera
    // was left behind.
    int count = 0;
    GeFreeListForAllUsed(
        list, [](void *, void *data) { ++*(int *)data; }, &count);
    return count;
}

// --- plugin data that rides in the extension chunks ----------------------

GeInt32 framePluginOffset = -1;
// -1 until RegisterPlugins stores the offset the engine assigns; PluginWord is only valid after
// that.
GeInt32 cameraPluginOffset = -1;

GeInt32 &PluginWord(void *object, GeInt32 offset)
{
    return *(GeInt32 *)((GeUInt8 *)object + offset);
}

void *ZeroWord(void *object, GeInt32 offset, GeInt32)
{
    PluginWord(object, offset) = 0;
    return object;
}

GeStream *WriteWord(GeStream *stream, GeInt32, const void *object, GeInt32 offset, GeInt32)
{
    return GeStreamWriteInt32(stream, &PluginWord((void *)object, offset), 4);
}

GeStream *ReadWord(GeStream *stream, GeInt32, void *object, GeInt32 offset, GeInt32)
{
    return GeStreamReadInt32(stream, &PluginWord(object, offset), 4);
}

GeInt32 WordSize(const void *object, GeInt32 offset, GeInt32)
{
    // A zero word writes no plugin data, so a frame or camera without the word keeps an empty
    // extension.
    return PluginWord((void *)object, offset) ? 4 : 0; // written only when set
}

class ChunkTest : public EngineTest
{
protected:
    void RegisterPlugins() override
    {
        // The stream callbacks are registered under the same ids as the plugins, 0xFF10 for frames
        // and 0xFF11 for cameras.
        framePluginOffset = GeFrameRegisterPlugin(4, 0xFF10, ZeroWord, nullptr, nullptr);
        GeFrameRegisterPluginStream(0xFF10, ReadWord, WriteWord, WordSize);
        cameraPluginOffset = GeCameraRegisterPlugin(4, 0xFF11, ZeroWord, nullptr, nullptr);
        GeCameraRegisterPluginStream(0xFF11, ReadWord, WriteWord, WordSize);
    }

    void TearDown() override
    {
        // The round trip test switches auto-update off, so it is switched back on before the
        // engine is torn down.
        GeFrameListSetAutoUpdate(1);
        EngineTest::TearDown();
    }

    // Runs a writer into memory and returns the bytes.
    template <typename Write>
    std::vector<GeUInt8> Written(Write write)
    {
        GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMWRITE, nullptr);
        EXPECT_TRUE(write(stream));
        GeMemory memory = {nullptr, 0};
        // Closing the memory stream hands its buffer over in memory; it is copied out and then
        // freed with GeFree.
        GeStreamClose(stream, &memory);
        std::vector<GeUInt8> bytes(memory.start, memory.start + memory.length);
        GeFree(memory.start);
        return bytes;
    }

    // Opens a read stream over the bytes, positioned after the first chunk
    // header of the given type.
    GeStream *Open(const std::vector<GeUInt8> &bytes, GeUInt32 type)
    {
        // The stream reads straight from the vector's storage, so bytes must outlive the stream.
        GeMemory memory = {(GeUInt8 *)bytes.data(), (GeUInt32)bytes.size()};
        GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
        EXPECT_TRUE(GeStreamFindChunk(stream, type, nullptr, nullptr));
        return stream;
    }

    GeFrameList ReadFrameList(const std::vector<GeUInt8> &bytes, bool *ok)
    {
        // Starts empty, so a refused read can be checked for frames still being null.
        GeFrameList list = {nullptr, 0};
        GeStream *stream = Open(bytes, geID_FRAMELIST);
        *ok = _geFrameListStreamRead(stream, &list) != nullptr;
        GeStreamClose(stream, nullptr);
        return list;
    }

    GeFreeList *FrameFreeList() { return GEMODULEGLOBALS(GeFrameGlobals, frameModule)->frameFreeList; }
    GeFreeList *CameraFreeList() { return GEMODULEGLOBALS(GeCameraGlobals, cameraModule)->cameraFreeList; }
};

// R with children A then B; A with A1 then A2; B with B1.
struct Tree
{
    GeFrame *R, *A, *B, *A1, *A2, *B1;
    Tree()
    {
        R = GeFrameCreate();
        A = GeFrameCreate();
        B = GeFrameCreate();
        A1 = GeFrameCreate();
        A2 = GeFrameCreate();
        B1 = GeFrameCreate();
        // Children are added B before A and A2 before A1; the list then gives R, A, B, B1, A1, A2,
        // so the child added last comes first.
        GeFrameAddChild(R, B);
        GeFrameAddChild(R, A);
        GeFrameAddChild(A, A2);
        GeFrameAddChild(A, A1);
        GeFrameAddChild(B, B1);
    }
};

TEST_F(ChunkTest, FrameListOrderPutsLaterSiblingsBeforeChildren)
{
    Tree t;
    GeFrameList list;
    ASSERT_NE(_geFrameListInitialize(&list, t.R), nullptr);
    std::vector<GeFrame *> order(list.frames, list.frames + list.numFrames);
    EXPECT_EQ(order, (std::vector<GeFrame *>{t.R, t.A, t.B, t.B1, t.A1, t.A2}));
    GeInt32 index = -1;
    EXPECT_TRUE(_geFrameListFindFrame(&list, t.B1, &index));
    EXPECT_EQ(index, 3);
    GeFrame *stranger = GeFrameCreate();
    EXPECT_FALSE(_geFrameListFindFrame(&list, stranger, &index));

    std::vector<GeUInt8> bytes =
        Written([&](GeStream *s) { return _geFrameListStreamWrite(&list, s) != nullptr; });
    ASSERT_EQ(bytes.size(), 12 + _geFrameListStreamGetSize(&list));
    // Offsets: 0 holds the frame list header, 12 the struct header, 16 the struct length (4 + 56*6
    // = 340), 24 the frame count, and from 28 come the records, each with its parent word at +48.
    EXPECT_EQ(ReadU32(&bytes[0]), (GeUInt32)geID_FRAMELIST);
    EXPECT_EQ(ReadU32(&bytes[12]), (GeUInt32)geID_STRUCT);
    EXPECT_EQ(ReadU32(&bytes[16]), 4u + 56u * 6u);
    EXPECT_EQ(ReadU32(&bytes[24]), 6u);
    // A and B point to R (0), B1 to B (2), and A1 and A2 to A (1); every parent comes earlier in
    // the list.
    const GeInt32 parents[] = {-1, 0, 0, 2, 1, 1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ((GeInt32)ReadU32(&bytes[28 + 56 * i + 48]), parents[i]) << i;
    _geFrameListDeinitialize(&list);
    GeFrameDestroy(stranger);
    GeFrameDestroyHierarchy(t.R);
}

TEST_F(ChunkTest, SingleFrameListLayout)
{
    GeFrame *root = GeFrameCreate();
    GeFrameList list;
    _geFrameListInitialize(&list, root);
    std::vector<GeUInt8> bytes =
        Written([&](GeStream *s) { return _geFrameListStreamWrite(&list, s) != nullptr; });
    // 12 for the struct header plus 4 for the count make 16, then 56 for the one record and 12 for
    // one empty extension, since a plugin word of zero writes nothing.
    EXPECT_EQ(_geFrameListStreamGetSize(&list), 16u + 56u + 12u);
    ASSERT_EQ(bytes.size(), 12u + 16u + 56u + 12u);
    EXPECT_EQ(ReadU32(&bytes[4]), 16u + 56u + 12u);
    EXPECT_EQ((GeInt32)ReadU32(&bytes[28 + 48]), -1);
    EXPECT_EQ(ReadU32(&bytes[28 + 52]), 0x20003u); // the flags as they were
    // The extension header follows the single record at 28 + 56 = 84.
    EXPECT_EQ(ReadU32(&bytes[84]), (GeUInt32)geID_EXTENSION);
    _geFrameListDeinitialize(&list);
    GeFrameDestroy(root);
}

TEST_F(ChunkTest, FrameListRoundTripRebuildsTheHierarchy)
{
    Tree t;
    GeV3d move = {1, 2, 3};
    GeFrameTranslate(t.B1, &move, geCOMBINEREPLACE);
    PluginWord(t.A2, framePluginOffset) = 77;
    GeFrameList list;
    _geFrameListInitialize(&list, t.R);
    std::vector<GeUInt8> bytes =
        Written([&](GeStream *s) { return _geFrameListStreamWrite(&list, s) != nullptr; });
    _geFrameListDeinitialize(&list);
    GeFrameDestroyHierarchy(t.R);
    // The sync runs after the originals are destroyed, so pending updates for them are done before
    // the read.
    _geFrameSyncDirty();

    for (GeInt32 autoUpdate : {1, 0})
    {
        GeFrameListSetAutoUpdate(autoUpdate);
        bool ok;
        GeFrameList read = ReadFrameList(bytes, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(read.numFrames, 6);
        GeFrame **f = read.frames; // R, A, B, B1, A1, A2
        EXPECT_EQ(GeFrameGetParent(f[1]), f[0]);
        EXPECT_EQ(GeFrameGetParent(f[3]), f[2]);
        EXPECT_EQ(GeFrameGetParent(f[5]), f[1]);
        // Children come back in the reverse of their record order.
        EXPECT_EQ(f[0]->child, f[2]);
        EXPECT_EQ(f[2]->next, f[1]);
        EXPECT_EQ(f[1]->child, f[5]);
        EXPECT_EQ(GeFrameGetMatrix(f[3])->pos.z, 3.0f);
        EXPECT_EQ(PluginWord(f[5], framePluginOffset), 77);
        EXPECT_EQ(PluginWord(f[4], framePluginOffset), 0);
        // With auto-update on, the frames read back wait dirty for the next sync; with it off they
        // are left clean.
        if (autoUpdate)
            EXPECT_NE(GeFrameDirty(f[0]), 0u);
        else
            EXPECT_EQ(GeFrameDirty(f[0]), 0u);
        GeFrameDestroyHierarchy(f[0]);
        _geFrameListDeinitialize(&read);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// Runs body on a thread with a 128 KB stack: any walk over the frames of
// the deepest chain a list may hold whose depth followed the hierarchy's
// would run out of it.
void RunOnSmallStack(const std::function<void()> &body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 128 KB is set as 128 << 10.
    pthread_attr_setstacksize(&attributes, 128u << 10);
    pthread_t thread;
    auto run = [](void *data) -> void * {
        (*(const std::function<void()> *)data)();
        return nullptr;
    };
    // body is passed by address; the join below keeps it alive until the thread is done.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, (void *)&body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Each frame the child of the one before, one unit along x from it.
Bytes FrameChain(GeInt32 count)
{
    Bytes chain;
    chain.Header(geID_FRAMELIST, 0).Header(geID_STRUCT, 4 + 56 * (GeUInt32)count).U32((GeUInt32)count);
    for (GeInt32 i = 0; i < count; i++)
        chain.Frame(i - 1, 1, 1);
    for (GeInt32 i = 0; i < count; i++)
        chain.EmptyExtension();
    return chain.CloseFirstChunk();
}

TEST_F(ChunkTest, DeepChainOfFramesReadsSynchronisesClonesAndDestroys)
{
    // The deepest a list may hold.
    const GeInt32 count = geFRAMELISTMAXFRAMES;
    const Bytes chain = FrameChain(count);

    RunOnSmallStack([&] {
        bool ok;
        GeFrameList list = ReadFrameList(chain.data, &ok);
        ASSERT_TRUE(ok);
        GeFrame *root = list.frames[0];
        GeFrame *last = list.frames[count - 1];
        EXPECT_EQ(GeFrameGetRoot(last), root);
        EXPECT_EQ(GeFrameCount(root), count);
        // Each of the count frames adds 1 along x, so the last frame's world x equals count.
        EXPECT_EQ(GeFrameGetLTM(last)->pos.x, (GeReal)count);
        _geFrameSyncDirty();
        EXPECT_EQ(GeFrameDirty(root), 0u);

        GeFrame *clone = GeFrameCloneHierarchy(root);
        ASSERT_NE(clone, nullptr);
        GeFrameList cloned;
        ASSERT_NE(_geFrameListInitialize(&cloned, clone), nullptr);
        EXPECT_EQ(cloned.numFrames, count);
        EXPECT_EQ(GeFrameGetParent(cloned.frames[count - 1]), cloned.frames[count - 2]);
        _geFrameListDeinitialize(&cloned);
        _geFrameSyncDirty();

        GeFrameDestroyHierarchy(clone);
        GeFrameDestroyHierarchy(root);
        _geFrameListDeinitialize(&list);
    });
    EXPECT_EQ(UsedEntries(FrameFreeList()), 0);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// A model's hierarchy is bounded far above any real one, as a level's
// sectors are: a list of one frame more is refused before a frame is made.
TEST_F(ChunkTest, AListOfMoreFramesThanAModelMayHoldIsRefused)
{
    bool ok = true;
    // The 1 + maximum records are laid out in full, so the refusal comes from the count itself and
    // not from missing data.
    GeFrameList read = ReadFrameList(FrameChain(geFRAMELISTMAXFRAMES + 1).data, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read.frames, nullptr);
    EXPECT_EQ(UsedEntries(FrameFreeList()), 0);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(ChunkTest, MatrixFlagsComeFromTheRecordContent)
{
    const GeReal c = std::cos(0.5f), s = std::sin(0.5f);
    Bytes b;
    b.Header(geID_FRAMELIST, 0).Header(geID_STRUCT, 4 + 56 * 3).U32(3);
    // Frame writes a flags word of 0. Record 1 below stores 0x20003 and record 2 stores 0, yet all
    // three read back with flags worked out from their matrices.
    b.Frame(-1, 2.0f);                                    // scaled: flags 0
    b.Real(c).Real(s).Real(0).Real(-s).Real(c).Real(0);    // rotated: flags 3
    // Record 1 has parent -1, so it is a second root and is destroyed separately below.
    b.Real(0).Real(0).Real(1).Real(5).Real(0).Real(0).U32((GeUInt32)-1).U32(0x20003);
    b.Frame(0, 1.0f, 4.0f); // translated: orthonormal, not identity
    b.EmptyExtension().EmptyExtension().EmptyExtension().CloseFirstChunk();
    bool ok;
    GeFrameList read = ReadFrameList(b.data, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(GeFrameGetMatrix(read.frames[0])->flags, 0u);
    EXPECT_EQ(GeFrameGetMatrix(read.frames[1])->flags, 3u);
    EXPECT_EQ(GeFrameGetMatrix(read.frames[2])->flags, 3u);
    EXPECT_EQ(GeFrameGetRoot(read.frames[2]), read.frames[0]);
    GeFrameDestroyHierarchy(read.frames[0]);
    GeFrameDestroy(read.frames[1]);
    _geFrameListDeinitialize(&read);
}

// The refusals run with free lists on and off: with them off every object
// is its own heap block, so anything left behind shows as a leak.
class ChunkRefusalTest : public ChunkTest, public ::testing::WithParamInterface<GeUInt32>
{
protected:
    // The engine is started with each parameter: 0 for the default, or with free lists off.
    GeUInt32 InitFlags() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(FreeLists, ChunkRefusalTest,
                         ::testing::Values(0u, (GeUInt32)geENGINEINITNOFREELISTS));

TEST_P(ChunkRefusalTest, MalformedFrameListsAreRefusedWithoutLeftovers)
{
    auto list = [](GeUInt32 count, GeUInt32 structLength) {
        Bytes b;
        b.Header(geID_FRAMELIST, 0).Header(geID_STRUCT, structLength).U32(count);
        return b;
    };
    std::vector<Bytes> cases;
    cases.push_back(list(0, 4));                                  // no frames
    // The count of -1 makes the length 4 - 56 wrap around as an unsigned value.
    cases.push_back(list((GeUInt32)-1, 4 - 56));                  // negative count
    cases.push_back(list(2, 4 + 56).Frame(-1).Frame(0));          // length disagrees
    // 4 + 56*50000000 = 2800000004 still fits in 32 bits, so the length agrees with the count
    // while the data holds a single record.
    cases.push_back(list(50000000, 4 + 56u * 50000000u).Frame(-1)); // count beyond the data
    cases.push_back(list(2, 4 + 112).Frame(-1).Frame(1));         // parent is itself
    cases.push_back(list(3, 4 + 168).Frame(-1).Frame(2).Frame(0)); // parent comes later
    cases.push_back(list(2, 4 + 112).Frame(-1).Frame(7));         // parent out of range
    cases.push_back(list(2, 4 + 112).Frame(-1).Frame(0).EmptyExtension()); // extension missing
    cases.push_back(list(2, 4 + 112).Frame(-1).Frame(0).EmptyExtension().Header(
        geID_EXTENSION, 100)); // extension longer than the data
    // Three records with a second root and a single extension for the three frames.
    cases.push_back(list(3, 4 + 168).Frame(-1).Frame(-1).Frame(1).EmptyExtension());
    {
        Bytes newer;
        // The struct carries the newer version stamp 0x38000.
        newer.Header(geID_FRAMELIST, 0).Header(geID_STRUCT, 4 + 56, 0x38000).U32(1).Frame(-1);
        cases.push_back(newer.EmptyExtension());
    }
    // Each frame list holds what follows its header, but in the cases below.
    for (Bytes &b : cases)
        b.CloseFirstChunk();
    {
        Bytes b = list(2, 4 + 112).Frame(-1).Frame(0).EmptyExtension().EmptyExtension();
        // Dropping 34 bytes removes both 12-byte extensions and the last 10 bytes of the second
        // record.
        b.data.resize(b.data.size() - 34); // record cut short, the frame list with it
        b.CloseFirstChunk();
        cases.push_back(b);
    }
    // The frame's extension only after the frame list's end.
    cases.push_back(list(1, 4 + 56).Frame(-1).CloseFirstChunk().EmptyExtension());

    int index = 0;
    for (Bytes &b : cases)
    {
        bool ok = true;
        GeFrameList read = ReadFrameList(b.data, &ok);
        EXPECT_FALSE(ok) << "case " << index;
        EXPECT_EQ(read.frames, nullptr) << "case " << index;
        EXPECT_EQ(UsedEntries(FrameFreeList()), 0) << "case " << index;
        // The error is taken so that it does not leak into the next case; each case is checked
        // only for refusal and leftovers.
        TakeError();
        index++;
    }
    _geFrameSyncDirty();
}

TEST_P(ChunkRefusalTest, FramesWhoseMatrixIsNotANumberAreRefused)
{
    const GeReal nan = std::nanf(""), infinity = INFINITY;
    const struct
    {
        const char *what;
        int frame;     // the record changed, after a sound root
        int component; // of right, up, at, pos in turn
        GeReal value;
    } cases[] = {
        {"NaN in the root's right.y", 0, 1, nan},
        {"infinity in the root's at.z", 0, 8, -infinity},
        {"NaN in a child's position", 1, 9, nan},
        {"infinity in a child's up.x", 1, 3, infinity},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes b;
        b.Header(geID_FRAMELIST, 0).Header(geID_STRUCT, 4 + 112).U32(2).Frame(-1).Frame(0, 1.0f, 3.0f);
        b.EmptyExtension().EmptyExtension().CloseFirstChunk();
        // Component index k is at byte 28 + 56*frame + 4*k: 0 to 2 are right, 3 to 5 up, 6 to 8
        // at, 9 to 11 pos.
        memcpy(&b.data[28 + 56 * c.frame + 4 * c.component], &c.value, 4);
        bool ok = true;
        GeFrameList read = ReadFrameList(b.data, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(read.frames, nullptr);
        EXPECT_EQ(UsedEntries(FrameFreeList()), 0);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    }

    // Finite values of any size are read.
    Bytes b;
    // 3e38 scale and translation are finite, so the read accepts them even though products of them
    // overflow.
    b.Header(geID_FRAMELIST, 0).Header(geID_STRUCT, 4 + 56).U32(1).Frame(-1, 3.0e38f, -3.0e38f);
    b.EmptyExtension().CloseFirstChunk();
    bool ok = false;
    GeFrameList read = ReadFrameList(b.data, &ok);
    ASSERT_TRUE(ok);
    GeFrameDestroyHierarchy(read.frames[0]);
    _geFrameListDeinitialize(&read);
    _geFrameSyncDirty();
}

TEST_F(ChunkTest, CameraRoundTripKeepsEverySetting)
{
    GeCamera *camera = GeCameraCreate();
    GeV2d window = {0.75f, 0.5f}, offset = {0.125f, -0.25f};
    GeCameraSetViewWindow(camera, &window);
    GeCameraSetViewOffset(camera, &offset);
    // The far clip is set first: setting near 20 while far is still the default 10 would be
    // refused.
    GeCameraSetFarClipPlane(camera, 4500.0f);
    GeCameraSetNearClipPlane(camera, 20.0f);
    GeCameraSetFogDistance(camera, 100.0f);
    GeCameraSetProjection(camera, geCAMERAPROJPARALLEL);
    PluginWord(camera, cameraPluginOffset) = 1234;
    GeFrame *frame = GeFrameCreate();
    GeCameraSetFrame(camera, frame);

    std::vector<GeUInt8> bytes =
        Written([&](GeStream *s) { return GeCameraStreamWrite(camera, s) != nullptr; });
    // The 32-byte struct plus 12 for its header and 12 for the extension header make 56; the
    // plugin word adds a 12-byte header and 4 bytes.
    EXPECT_EQ(GeCameraStreamGetSize(camera), 56u + 12u + 4u);
    ASSERT_EQ(bytes.size(), 12u + GeCameraStreamGetSize(camera));
    EXPECT_EQ(ReadU32(&bytes[0]), (GeUInt32)geID_CAMERA);
    EXPECT_EQ(ReadU32(&bytes[16]), 32u);
    // The struct data starts at 24, and the projection is its eighth word, at 24 + 28.
    EXPECT_EQ(ReadU32(&bytes[52]), 2u); // projection

    GeStream *stream = Open(bytes, geID_CAMERA);
    GeCamera *read = GeCameraStreamRead(stream);
    GeStreamClose(stream, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GeCameraGetViewWindow(read)->x, 0.75f);
    EXPECT_EQ(GeCameraGetViewWindow(read)->y, 0.5f);
    EXPECT_EQ(GeCameraGetViewOffset(read)->x, 0.125f);
    EXPECT_EQ(GeCameraGetViewOffset(read)->y, -0.25f);
    EXPECT_EQ(GeCameraGetNearClipPlane(read), 20.0f);
    EXPECT_EQ(GeCameraGetFarClipPlane(read), 4500.0f);
    EXPECT_EQ(GeCameraGetFogDistance(read), 100.0f);
    EXPECT_EQ(GeCameraGetProjection(read), geCAMERAPROJPARALLEL);
    // The frame is not part of the camera chunk, so the camera read back has none.
    EXPECT_EQ(GeCameraGetFrame(read), nullptr);
    EXPECT_EQ(PluginWord(read, cameraPluginOffset), 1234);
    GeCameraDestroy(read);
    GeCameraDestroy(camera);
    GeFrameDestroy(frame);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEERROR).empty());
}

Bytes CameraChunk(GeReal windowX, GeReal nearPlane, GeReal farPlane, GeUInt32 projection)
{
    Bytes b;
    // The camera length 56 covers the 12-byte struct header, the 32-byte struct and the 12-byte
    // empty extension. The fields are window x and y, offset x and y, near, far, fog and
    // projection.
    b.Header(geID_CAMERA, 56).Header(geID_STRUCT, 32);
    b.Real(windowX).Real(1).Real(0).Real(0).Real(nearPlane).Real(farPlane).Real(5).U32(projection);
    b.EmptyExtension();
    return b;
}

TEST_F(ChunkTest, CameraStructLengthsShorterAndLongerThanTheRecord)
{
    // Shorter: the info reader leaves the missing trailing fields 0.
    Bytes shortStruct;
    shortStruct.Header(geID_CAMERA, 0).Header(geID_STRUCT, 20);
    shortStruct.Real(2).Real(3).Real(0.5f).Real(0.25f).Real(1);
    GeStream *stream = Open(shortStruct.data, geID_CAMERA);
    GeCameraChunkInfo info;
    GeInt32 bytesRead = 0;
    ASSERT_NE(GeCameraChunkInfoRead(stream, &info, &bytesRead), nullptr);
    GeStreamClose(stream, nullptr);
    // 32 is the full record size even though the struct held only 20 bytes.
    EXPECT_EQ(bytesRead, 32);
    EXPECT_EQ(info.viewWindow.x, 2.0f);
    EXPECT_EQ(info.nearPlane, 1.0f);
    EXPECT_EQ(info.farPlane, 0.0f);
    EXPECT_EQ(info.projection, 0);

    // Longer: the record is read, the rest skipped, the extension follows.
    Bytes longStruct;
    longStruct.Header(geID_CAMERA, 0).Header(geID_STRUCT, 40);
    longStruct.Real(1).Real(1).Real(0).Real(0).Real(1).Real(50).Real(5).U32(1);
    // The 8 bytes past the 32-byte record are skipped, so the extension is found where the chunk
    // says it is.
    longStruct.U32(0xDEADBEEF).U32(0xDEADBEEF).EmptyExtension().CloseFirstChunk();
    stream = Open(longStruct.data, geID_CAMERA);
    GeCamera *camera = GeCameraStreamRead(stream);
    GeStreamClose(stream, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(GeCameraGetFarClipPlane(camera), 50.0f);
    GeCameraDestroy(camera);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(ChunkTest, CameraValuesFromAFileAreCheckedWithoutAssertions)
{
    Bytes emptyStruct;
    emptyStruct.Header(geID_CAMERA, 0).Header(geID_STRUCT, 0).EmptyExtension().CloseFirstChunk();
    struct Case
    {
        const char *what;
        Bytes bytes;
        GeInt32 error;
    };
    const Case cases[] = {
        {"projection 32", CameraChunk(1, 1, 10, 32), E_GE_BADPARAM},
        {"projection -1", CameraChunk(1, 1, 10, 0xFFFFFFFFu), E_GE_BADPARAM},
        {"empty view window", CameraChunk(0, 1, 10, 1), E_GE_BADWINDOW},
        {"negative view window", CameraChunk(-1, 1, 10, 1), E_GE_BADWINDOW},
        {"near at the eye", CameraChunk(1, 0, 10, 1), E_GE_NEGCLIPPLANE},
        {"near behind the eye", CameraChunk(1, -2, 10, 1), E_GE_NEGCLIPPLANE},
        {"empty struct", emptyStruct, E_GE_BADWINDOW},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        reports.Clear();
        GeStream *stream = Open(c.bytes.data, geID_CAMERA);
        EXPECT_EQ(GeCameraStreamRead(stream), nullptr);
        GeStreamClose(stream, nullptr);
        EXPECT_EQ(TakeError().errorCode, c.error);
        EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
        // A refused camera must also be returned to its free list.
        EXPECT_EQ(UsedEntries(CameraFreeList()), 0);
    }
}

TEST_P(ChunkRefusalTest, UnusableCamerasAreRefusedAndNotLeaked)
{
    std::vector<Bytes> cases = {
        CameraChunk(0, 1, 10, 1),    // empty view window
        CameraChunk(1, 0, 10, 1),    // near at the eye
        CameraChunk(1, 10, 10, 1),   // near = far
        CameraChunk(1, 20, 10, 1),   // near beyond far
        CameraChunk(1, 1, 10, 0),    // no projection
        CameraChunk(1, 1, 10, 3),    // unknown projection
        CameraChunk(std::nanf(""), 1, 10, 1),
    };
    {
        Bytes cut = CameraChunk(1, 1, 10, 1);
        // 30 bytes keep the two 12-byte headers and only 6 bytes of the struct.
        cut.data.resize(30); // struct cut short, the camera with it
        cases.push_back(cut.CloseFirstChunk());
        Bytes noExtension = CameraChunk(1, 1, 10, 1);
        // Drops the trailing 12-byte extension header.
        noExtension.data.resize(noExtension.data.size() - 12);
        cases.push_back(noExtension.CloseFirstChunk());
        Bytes newer;
        newer.Header(geID_CAMERA, 56).Header(geID_STRUCT, 32, 0x38000);
        newer.Real(1).Real(1).Real(0).Real(0).Real(1).Real(50).Real(5).U32(1).EmptyExtension();
        cases.push_back(newer);
        Bytes hugeStruct;
        // The struct length claims far more bytes than the stream holds.
        hugeStruct.Header(geID_CAMERA, 0).Header(geID_STRUCT, 0xFFFFFFF0u);
        hugeStruct.Real(1).Real(1).Real(0).Real(0).Real(1).Real(50).Real(5).U32(1);
        cases.push_back(hugeStruct);
    }
    int index = 0;
    for (Bytes &b : cases)
    {
        GeStream *stream = Open(b.data, geID_CAMERA);
        EXPECT_EQ(GeCameraStreamRead(stream), nullptr) << "case " << index;
        GeStreamClose(stream, nullptr);
        EXPECT_EQ(UsedEntries(CameraFreeList()), 0) << "case " << index;
        TakeError();
        index++;
    }

    Bytes valid = CameraChunk(1, 10, 100, 2);
    GeStream *stream = Open(valid.data, geID_CAMERA);
    // This succeeds only if the file's near and far are checked as a pair, not near against the
    // default far of 10.
    GeCamera *camera = GeCameraStreamRead(stream); // near beyond the default far
    GeStreamClose(stream, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(GeCameraGetNearClipPlane(camera), 10.0f);
    GeCameraDestroy(camera);
}

} // namespace
