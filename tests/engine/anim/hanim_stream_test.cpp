// The skeleton's frame extension in model files: sizes and bytes, a round
// trip through the frame-list chunk, and every truncation and corruption of
// the node table refused without a leak.
#include <gtest/gtest.h>

#include <vector>

#include "animtest.h"
#include "geframelist.h"

namespace {

using HAnimStreamTest = AnimTest;

GeInt32 ExtensionOffset()
{
    return GeFrameGetPluginOffset(gpHANIMPLUGINID);
}

Bytes WriteExtension(GeFrame *frame)
{
    GeStream *stream = OpenWriter();
    EXPECT_NE(HAnimWrite(stream, HAnimSize(frame, ExtensionOffset(), 0), frame,
                         ExtensionOffset(), 0),
              nullptr);
    return TakeWritten(stream);
}

// Reads bytes as the extension of a new frame, the length given as theirs
// unless stated; the frame (and any hierarchy it got) is destroyed.
bool ReadExtension(const Bytes &bytes, GeInt32 *id = nullptr, GeInt32 length = -1)
{
    GeFrame *frame = GeFrameCreate();
    MemoryReader reader(bytes);
    const bool ok = HAnimRead(reader.stream(), length < 0 ? (GeInt32)bytes.size() : length,
                              frame, ExtensionOffset(), 0) != nullptr;
    if (id)
        *id = GpHAnimFrameGetID(frame);
    GeFrameDestroy(frame);
    return ok;
}

// A valid extension: n nodes, all leaves under one root.
Bytes Extension(GeInt32 n, GeInt32 keyFrameSize = 36)
{
    Bytes bytes;
    for (GeUInt32 word : {0x100u, 5u, (GeUInt32)n, 0x3000u, (GeUInt32)keyFrameSize})
        PutU32(&bytes, word);
    for (GeInt32 i = 0; i < n; i++)
    {
        PutU32(&bytes, 1000 + i);
        PutU32(&bytes, i);
        PutU32(&bytes, i == 0 ? (n == 1 ? 1 : 0) : (i == n - 1 ? 1 : 3));
    }
    return bytes;
}

// A root, then pushes nodes that each have a child and a later sibling,
// then the innermost leaf and the siblings that close the tree.
Bytes Nested(GeInt32 pushes)
{
    const GeInt32 n = 2 * pushes + 2;
    Bytes bytes = Extension(n);
    for (GeInt32 i = 0; i < n; i++)
        PokeU32(&bytes, 20 + 12 * i + 8, i == 0 ? 0 : (i <= pushes ? 2 : 1));
    return bytes;
}

TEST_F(HAnimStreamTest, SizesAndBytes)
{
    GeFrame *frame = GeFrameCreate();
    EXPECT_EQ(HAnimSize(frame, ExtensionOffset(), 0), 0);
    GpHAnimFrameSetID(frame, 5);
    EXPECT_EQ(HAnimSize(frame, ExtensionOffset(), 0), 12);
    Bytes expected;
    for (GeUInt32 word : {0x100u, 5u, 0u})
        PutU32(&expected, word);
    EXPECT_EQ(WriteExtension(frame), expected);

    std::vector<GeInt32> flags(20, 3);
    flags[0] = 0;
    flags[19] = 1;
    GpHAnimHierarchy *h = GpHAnimHierarchyCreate(20, flags.data(), nullptr, 0, 36);
    GpHAnimFrameSetHierarchy(frame, h);
    EXPECT_EQ(HAnimSize(frame, ExtensionOffset(), 0), 260);
    // A sub-hierarchy is not written.
    GeFrame *other = GeFrameCreate();
    GpHAnimHierarchy *sub = GpHAnimHierarchyCreateSubHierarchy(h, 19, 0, -1);
    ASSERT_NE(sub, nullptr);
    GpHAnimFrameSetHierarchy(other, sub);
    EXPECT_EQ(HAnimSize(other, ExtensionOffset(), 0), 12);
    GpHAnimHierarchyDestroy(sub);
    EXPECT_EQ(GpHAnimFrameGetHierarchy(other), nullptr);
    GeFrameDestroy(other);
    GeFrameDestroy(frame); // takes the hierarchy along
}

TEST_F(HAnimStreamTest, RoundTripThroughTheFrameList)
{
    GeFrame *root = GeFrameCreate();
    GeFrame *child = GeFrameCreate();
    GeFrameAddChild(root, child);
    GpHAnimFrameSetID(child, 77);
    std::vector<GeInt32> flags(20, 3), ids(20);
    flags[0] = 0;
    flags[19] = 1;
    for (int i = 0; i < 20; i++)
        ids[i] = 300 + i;
    GpHAnimHierarchy *h = GpHAnimHierarchyCreate(20, flags.data(), ids.data(), 0x3000, 36);
    GpHAnimFrameSetHierarchy(root, h);
    GpHAnimHierarchyAttach(h);

    GeFrameList list;
    ASSERT_NE(_geFrameListInitialize(&list, root), nullptr);
    GeStream *stream = OpenWriter();
    ASSERT_NE(_geFrameListStreamWrite(&list, stream), nullptr);
    _geFrameListDeinitialize(&list);
    const Bytes bytes = TakeWritten(stream);
    GeFrameDestroyHierarchy(root);

    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_FRAMELIST, nullptr, nullptr));
    GeFrameList read;
    ASSERT_NE(_geFrameListStreamRead(reader.stream(), &read), nullptr);
    GpHAnimHierarchy *back = GpHAnimFrameGetHierarchy(read.frames[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->flags, 0x3000);
    EXPECT_EQ(back->numNodes, 20);
    EXPECT_EQ(back->parentFrame, read.frames[0]);
    EXPECT_EQ(back->currentAnim->maxInterpKeyFrameSize, 36);
    for (int i = 0; i < 20; i++)
    {
        EXPECT_EQ(back->pNodeInfo[i].nodeID, 300 + i);
        EXPECT_EQ(back->pNodeInfo[i].nodeIndex, i);
        EXPECT_EQ(back->pNodeInfo[i].flags, flags[i]);
        EXPECT_EQ(back->pNodeInfo[i].pFrame, nullptr);
    }
    EXPECT_EQ(GpHAnimFrameGetID(read.frames[1]), 77);
    EXPECT_EQ(GpHAnimFrameGetID(read.frames[0]), -1);
    GeFrameDestroyHierarchy(read.frames[0]);
    _geFrameListDeinitialize(&read);
}

TEST_F(HAnimStreamTest, ReadsValidExtensions)
{
    GeInt32 id = 0;
    EXPECT_TRUE(ReadExtension(Extension(1), &id));
    EXPECT_EQ(id, 5);
    EXPECT_TRUE(ReadExtension(Extension(256)));
    // Smaller keyframes are raised to the standard size.
    GeFrame *frame = GeFrameCreate();
    const Bytes small = Extension(3, 8);
    MemoryReader reader(small);
    ASSERT_NE(HAnimRead(reader.stream(), (GeInt32)small.size(), frame, ExtensionOffset(), 0),
              nullptr);
    EXPECT_EQ(GpHAnimFrameGetHierarchy(frame)->currentAnim->maxInterpKeyFrameSize, 36);
    // A second hierarchy for the same frame is refused; the first stays.
    GpHAnimHierarchy *first = GpHAnimFrameGetHierarchy(frame);
    MemoryReader again(small);
    EXPECT_EQ(HAnimRead(again.stream(), (GeInt32)small.size(), frame, ExtensionOffset(), 0),
              nullptr);
    EXPECT_EQ(GpHAnimFrameGetHierarchy(frame), first);
    GeFrameDestroy(frame);
    // Another version leaves the frame without anything, refused as a value
    // out of range.
    Bytes other = Extension(3);
    PokeU32(&other, 0, 0x101);
    TakeError();
    EXPECT_FALSE(ReadExtension(other, &id));
    EXPECT_EQ(id, -1);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
}

TEST_F(HAnimStreamTest, EveryTruncationIsRefused)
{
    const Bytes bytes = Extension(4);
    for (size_t length = 0; length < bytes.size(); length++)
    {
        const Bytes prefix(bytes.begin(), bytes.begin() + length);
        // Short of its own length, and short of the length it claims.
        EXPECT_FALSE(ReadExtension(prefix)) << length;
        EXPECT_FALSE(ReadExtension(prefix, nullptr, (GeInt32)bytes.size())) << length;
    }
}

TEST_F(HAnimStreamTest, CorruptNodeTablesAreRefused)
{
    struct Case
    {
        const char *what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes tooMany = Extension(257);
    cases.push_back({"257 nodes", tooMany});
    Bytes countOff = Extension(4);
    PokeU32(&countOff, 8, 5);
    cases.push_back({"count beyond the length", countOff});
    Bytes hugeKeys = Extension(4, 0x7FFFFFFF);
    cases.push_back({"huge keyframes", hugeKeys});
    Bytes sub = Extension(4);
    PokeU32(&sub, 12, 0x1);
    cases.push_back({"a sub-hierarchy", sub});
    cases.push_back({"32 pushes", Nested(32)});
    Bytes unclosed = Extension(4);
    PokeU32(&unclosed, 20 + 12 * 3 + 8, 3);
    cases.push_back({"unclosed", unclosed});
    Bytes early = Extension(4);
    PokeU32(&early, 20 + 12 * 1 + 8, 1);
    cases.push_back({"closed before the last node", early});
    for (const Case &c : cases)
    {
        EXPECT_FALSE(ReadExtension(c.bytes)) << c.what;
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE) << c.what;
    }
    // 31 pushes still fit.
    EXPECT_TRUE(ReadExtension(Nested(31)));
}

} // namespace
