// The animation chunk of .anm files: round trips, the exact layout, a
// hand-written file, the version and chunk search rules, and every
// truncation and corruption refused without a leak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "animtest.h"

namespace {

using AnimStreamTest = AnimTest;
using AnimFileReadTest = AnimFileTest;

// Offsets in the bytes of a written chunk.
const size_t numFramesAt = 20, durationAt = 28, framesAt = 32, keySize = 36;

// Returns null both when no animation chunk is found and when the read fails.
GtAnimAnimation *ReadChunk(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    if (!GeStreamFindChunk(reader.stream(), gtID_ANIMANIMATION, nullptr, nullptr))
        return nullptr;
    return GtAnimAnimationStreamRead(reader.stream());
}

// Reads four bytes little-endian: the byte at offset+3 becomes the high byte, so bytes 1B 00 00 00
// give 27.
GeUInt32 U32At(const Bytes &bytes, size_t offset)
{
    GeUInt32 value = 0;
    for (int i = 3; i >= 0; i--)
        value = (value << 8) | bytes[offset + i];
    return value;
}

// Copies the float's bits so they can be compared and poked exactly, NaN and infinity included.
GeUInt32 RealBits(GeReal value)
{
    GeUInt32 bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Compares rotations and positions bitwise, so a sign flip or a negative zero counts as a change.
// Predecessors are compared as indices because the two arrays sit at different addresses, with -1
// standing for none.
void ExpectSameAnimation(const GtAnimAnimation *read, const GtAnimAnimation *written)
{
    ASSERT_EQ(read->numFrames, written->numFrames);
    EXPECT_EQ(read->flags, written->flags);
    EXPECT_EQ(read->duration, written->duration);
    for (int i = 0; i < written->numFrames; i++)
    {
        const GpHAnimKeyFrame *a = KeyFrame(read, i), *b = KeyFrame(written, i);
        EXPECT_EQ(a->time, b->time);
        EXPECT_EQ(memcmp(&a->q, &b->q, sizeof(a->q)), 0);
        EXPECT_EQ(memcmp(&a->t, &b->t, sizeof(a->t)), 0);
        EXPECT_EQ(a->prevFrame ? a->prevFrame - KeyFrame(read, 0) : -1,
                  b->prevFrame ? b->prevFrame - KeyFrame(written, 0) : -1)
            << "keyframe " << i;
    }
}

// Uses 30 keyframes per node with sign flips, and flags 0x55 to check that flags survive. Writing
// the read animation back must give the same bytes.
TEST_F(AnimStreamTest, RoundTripsGiveTheSameAnimationAndBytes)
{
    for (int numNodes : {3, 30})
    {
        GtAnimAnimation *animation =
            BuildAnimation(SampleKeys(numNodes, 30, 2.0f, true), 2.0f);
        ASSERT_NE(animation, nullptr);
        animation->flags = 0x55;
        const Bytes bytes = WriteAnimation(animation);
        GtAnimAnimation *read = ReadChunk(bytes);
        ASSERT_NE(read, nullptr);
        ExpectSameAnimation(read, animation);
        EXPECT_EQ(GtAnimAnimationGetNumNodes(read), numNodes);
        EXPECT_EQ(WriteAnimation(read), bytes);
        GtAnimAnimationDestroy(read);
        GtAnimAnimationDestroy(animation);
    }
}

// 5 nodes of 2 keyframes make 10 keyframes. The body is 20 + 10 × 36 = 380 bytes, and the 12-byte
// chunk header brings it to 392.
TEST_F(AnimStreamTest, TenKeyFramesMakeA392ByteChunk)
{
    GtAnimAnimation *animation = BuildAnimation(SampleKeys(5, 2, 1.5f, false), 1.5f);
    ASSERT_EQ(animation->numFrames, 10);
    EXPECT_EQ(GtAnimAnimationStreamGetSize(animation), 380);
    const Bytes bytes = WriteAnimation(animation);
    ASSERT_EQ(bytes.size(), 392u);
    // The header words are chunk id, body length and stamp; the body opens with version 0x100 and
    // type id 1, the standard scheme.
    EXPECT_EQ(U32At(bytes, 0), 27u);
    EXPECT_EQ(U32At(bytes, 4), 380u);
    EXPECT_EQ(U32At(bytes, 8), currentStamp);
    EXPECT_EQ(U32At(bytes, 12), 0x100u);
    EXPECT_EQ(U32At(bytes, 16), 1u);
    EXPECT_EQ(U32At(bytes, numFramesAt), 10u);
    EXPECT_EQ(U32At(bytes, durationAt), RealBits(1.5f));
    // First keyframes have no predecessor; keyframe 5 follows keyframe 0.
    EXPECT_EQ(U32At(bytes, framesAt + 32), 0xFFFFFFFFu);
    // BuildAnimation puts the five first keyframes at 0-4 and the second ones at 5-9, so keyframe
    // 5 points to offset 0 and keyframe 9 points to 4 × 36 = 144.
    EXPECT_EQ(U32At(bytes, framesAt + 5 * keySize + 32), 0u);
    EXPECT_EQ(U32At(bytes, framesAt + 9 * keySize + 32), 4 * keySize);
    GtAnimAnimationDestroy(animation);
}

// One node, keyframes at 0, 1 and 2 turning about z, the last one naming its
// predecessor by an offset inside it (40 reads as 36).
Bytes HandWrittenChunk()
{
    Bytes bytes;
    // The body is 20 + 3 × 36 = 128 bytes.
    PutHeader(&bytes, 27, 20 + 3 * 36);
    // In order: version, type id 1, 3 keyframes, flags 9; the duration follows.
    for (GeUInt32 word : {0x100u, 1u, 3u, 9u})
        PutU32(&bytes, word);
    PutU32(&bytes, RealBits(2.0f));
    const GeReal r2 = 0.70710678f;
    // Each row holds time, the rotation's x, y, z and real part, then the position's x, y, z. Key
    // 1 is a 90-degree turn about z.
    const GeReal keys[3][8] = {{0, 0, 0, 0, 1, 1, 2, 3},
                               {1, 0, 0, r2, r2, 4, 5, 6},
                               {2, 0, 0, 1, 0, 7, 8, 9}};
    const GeUInt32 offsets[3] = {0xFFFFFFFFu, 0, 40};
    for (int k = 0; k < 3; k++)
    {
        for (GeReal value : keys[k])
            PutU32(&bytes, RealBits(value));
        PutU32(&bytes, offsets[k]);
    }
    return bytes;
}

TEST_F(AnimStreamTest, HandWrittenChunkReads)
{
    GtAnimAnimation *animation = ReadChunk(HandWrittenChunk());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->numFrames, 3);
    EXPECT_EQ(animation->flags, 9);
    EXPECT_EQ(animation->duration, 2.0f);
    EXPECT_EQ(KeyFrame(animation, 0)->prevFrame, nullptr);
    EXPECT_EQ(KeyFrame(animation, 1)->prevFrame, KeyFrame(animation, 0));
    EXPECT_EQ(KeyFrame(animation, 2)->prevFrame, KeyFrame(animation, 1));
    EXPECT_EQ(KeyFrame(animation, 1)->time, 1.0f);
    ExpectQuatNear(KeyFrame(animation, 1)->q, {{0, 0, 0.70710678f}, 0.70710678f}, 0);
    EXPECT_EQ(KeyFrame(animation, 2)->t.z, 9.0f);
    EXPECT_EQ(GtAnimAnimationGetNumNodes(animation), 1);
    GtAnimAnimationDestroy(animation);
}

TEST_F(AnimStreamTest, OtherVersionReadsAsNothingWithoutError)
{
    Bytes bytes = HandWrittenChunk();
    // Offset 12 holds the version word. Any version other than 0x100 is skipped without an error
    // code or an error report.
    PokeU32(&bytes, 12, 0x101);
    EXPECT_EQ(ReadChunk(bytes), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_NOERROR);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEERROR).empty());
}

TEST_F(AnimStreamTest, EveryTruncationIsRefused)
{
    const Bytes bytes = HandWrittenChunk();
    // Cuts the chunk at every length up to one byte short, covering a cut chunk header, a cut
    // animation header and a cut keyframe.
    for (size_t length = 0; length < bytes.size(); length++)
    {
        const Bytes prefix(bytes.begin(), bytes.begin() + length);
        EXPECT_EQ(ReadChunk(prefix), nullptr) << length;
    }
}

TEST_F(AnimFileReadTest, FileReadSkipsEarlierChunks)
{
    Bytes bytes;
    // Writes an earlier chunk of id 2 with a 4-byte body, "abc" and its terminator, so the file
    // read must step past it.
    PutHeader(&bytes, 2, 4);
    PutBytes(&bytes, "abc");
    bytes.push_back(0);
    const Bytes chunk = HandWrittenChunk();
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    WriteFile("walk.anm", std::string(bytes.begin(), bytes.end()));
    GtAnimAnimation *animation = GtAnimAnimationRead(Path("walk.anm").c_str());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->numFrames, 3);
    GtAnimAnimationDestroy(animation);

    // Writes only the first 16 bytes, the earlier chunk alone, so no animation chunk is found.
    WriteFile("none.anm", std::string(bytes.begin(), bytes.begin() + 16));
    EXPECT_EQ(GtAnimAnimationRead(Path("none.anm").c_str()), nullptr);
    EXPECT_EQ(GtAnimAnimationRead(Path("missing.anm").c_str()), nullptr);
}

TEST_F(AnimFileReadTest, WriteThenReadAFile)
{
    GtAnimAnimation *animation = BuildAnimation(SampleKeys(4, 5, 1.0f, true), 1.0f);
    ASSERT_TRUE(GtAnimAnimationWrite(animation, Path("out.anm").c_str()));
    GtAnimAnimation *read = GtAnimAnimationRead(Path("out.anm").c_str());
    ASSERT_NE(read, nullptr);
    ExpectSameAnimation(read, animation);
    GtAnimAnimationDestroy(read);
    GtAnimAnimationDestroy(animation);
}

TEST_F(AnimFileReadTest, CorruptHeadersAndPredecessorsAreRefused)
{
    const GeReal nan = std::numeric_limits<GeReal>::quiet_NaN();
    const GeReal inf = std::numeric_limits<GeReal>::infinity();
    struct Case
    {
        const char *what;
        size_t offset;
        GeUInt32 value;
    };
    // Each case overwrites one word of the hand-written chunk. Key 2's time at 1.5 ends the only
    // node before the duration of 2.0. A predecessor of 0 in key 2 gives key 0 two followers.
    // Setting key 0's real part to 0 leaves the zero quaternion. Setting key 1's real part to 1.5
    // gives a length of about 1.66.
    const Case cases[] = {
        {"no keyframes", numFramesAt, 0},
        {"one keyframe", numFramesAt, 1},
        {"huge count", numFramesAt, 0x7FFFFFFF},
        {"negative count", numFramesAt, 0x80000000u},
        {"count beyond the length", numFramesAt, 4},
        {"length beyond the count", 4, 20 + 4 * 36},
        {"duration 0", durationAt, RealBits(0.0f)},
        {"duration negative", durationAt, RealBits(-1.0f)},
        {"duration NaN", durationAt, RealBits(nan)},
        {"duration infinite", durationAt, RealBits(inf)},
        {"predecessor forward", framesAt + 2 * keySize + 32, 2 * 36},
        {"predecessor past the end", framesAt + 2 * keySize + 32, 100 * 36},
        {"predecessor negative", framesAt + 2 * keySize + 32, 0xFFFFFFDCu},
        // Keyframes that cannot be played.
        {"a time going back", framesAt + 2 * keySize, RealBits(0.5f)},
        {"a time repeated", framesAt + 2 * keySize, RealBits(1.0f)},
        {"a node that starts after 0", framesAt, RealBits(0.5f)},
        {"a node that ends before the duration", framesAt + 2 * keySize, RealBits(1.5f)},
        {"no keyframe follows the first", framesAt + keySize + 32, 0xFFFFFFFFu},
        {"a keyframe followed twice", framesAt + 2 * keySize + 32, 0},
        {"a rotation far from unit length", framesAt + keySize + 16, RealBits(1.5f)},
        {"a rotation of length 0", framesAt + 16, 0},
        {"a position NaN", framesAt + 2 * keySize + 20, RealBits(nan)},
        {"a time infinite", framesAt + 2 * keySize, RealBits(inf)},
    };
    for (const Case &c : cases)
    {
        // A keyframe's room after the chunk: a length beyond the count still
        // lies within the file.
        Bytes bytes = HandWrittenChunk();
        PutZeros(&bytes, keySize);
        PokeU32(&bytes, c.offset, c.value);
        WriteFile("bad.anm", std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(GtAnimAnimationRead(Path("bad.anm").c_str()), nullptr) << c.what;
        // Every case must fail with the range error.
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE) << c.what;
    }
}

} // namespace
