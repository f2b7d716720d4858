// String chunks: body sizes, the bytes written, reading 8-bit and 16-bit
// strings into a caller's buffer or a new block, and strings that do not fit.
#include <gtest/gtest.h>

#include <cstring>

#include "plcore/gestringchunk.h"
#include "support/streamtest.h"

namespace {

// Sizes are the string length plus its terminator, rounded up to a multiple of 4, and a null
// string counts as empty: "abc" needs 3 + 1 = 4, "abcd" needs 5 and gives 8, "abcdefgh" needs 9
// and gives 12.
class StringChunkTest : public EngineTest
{
};

TEST_F(StringChunkTest, BodySizes)
{
    struct Case
    {
        const char *string;
        GeInt32 size;
    };
    const Case cases[] = {{nullptr, 4}, {"", 4}, {"abc", 4}, {"abcd", 8}, {"abcdefg", 8},
                          {"abcdefgh", 12}};
    for (const Case &c : cases)
        EXPECT_EQ(_geStringStreamGetSize(c.string), c.size) << (c.string ? c.string : "NULL");
}

TEST_F(StringChunkTest, WrittenBytes)
{
    GeStream *writer = OpenWriter();
    // A successful write returns the string it was given. A null string still succeeds and writes
    // a chunk whose body is 4 zero bytes.
    EXPECT_STREQ(_geStringStreamWrite("abcde", writer), "abcde");
    EXPECT_NE(_geStringStreamWrite(nullptr, writer), nullptr);

    Bytes expected;
    // "abcde" and its terminator take 6 bytes, padded with zeros to the body size of 8. The chunk
    // for the null string that follows holds only zeros.
    PutHeader(&expected, geID_STRING, 8);
    PutBytes(&expected, "abcde");
    PutZeros(&expected, 3);
    PutHeader(&expected, geID_STRING, 4);
    PutZeros(&expected, 4);
    EXPECT_EQ(TakeWritten(writer), expected);
}

TEST_F(StringChunkTest, UnicodeStringKeepsLowBytes)
{
    Bytes bytes;
    PutHeader(&bytes, geID_UNICODESTRING, 8);
    // Each 16-bit character is little-endian with a zero high byte, and the reader keeps only the
    // low byte, so "ABC" comes back. The body is 8 bytes: three characters and a 16-bit
    // terminator.
    Bytes characters = {'A', 0, 'B', 0, 'C', 0, 0, 0};
    bytes.insert(bytes.end(), characters.begin(), characters.end());
    MemoryReader reader(bytes);

    // With a null buffer and size 0, the reader returns a new block, which the caller frees with
    // _geStringDestroy.
    GeChar *text = _geStringStreamFindAndRead(nullptr, 0, reader.stream());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ABC");
    _geStringDestroy(text);
}

TEST_F(StringChunkTest, OtherChunksBeforeTheStringAreSkipped)
{
    Bytes bytes;
    // The struct chunk has a 4-byte body. The search has to step over that whole body to reach the
    // string header.
    PutHeader(&bytes, geID_STRUCT, 4);
    PutU32(&bytes, 7);
    PutHeader(&bytes, geID_STRING, 4);
    PutBytes(&bytes, "hi");
    PutZeros(&bytes, 2);
    MemoryReader reader(bytes);

    GeChar name[8];
    // When the caller passes a buffer, the call returns that same buffer.
    EXPECT_EQ(_geStringStreamFindAndRead(name, sizeof(name), reader.stream()), name);
    EXPECT_STREQ(name, "hi");
}

TEST_F(StringChunkTest, BadVersionOnTheWayFails)
{
    Bytes bytes;
    // The struct header ahead of the string carries a version the reader rejects. The search stops
    // there with E_GE_BADVERSION instead of going on to the string.
    PutHeader(&bytes, geID_STRUCT, 4, 0x00000310);
    PutU32(&bytes, 7);
    PutHeader(&bytes, geID_STRING, 4);
    PutBytes(&bytes, "hi");
    PutZeros(&bytes, 2);
    MemoryReader reader(bytes);

    EXPECT_EQ(_geStringStreamFindAndRead(nullptr, 0, reader.stream()), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_BADVERSION));
}

TEST_F(StringChunkTest, CallersBufferBoundsTheString)
{
    struct Case
    {
        GeUInt32 type;
        Bytes body;
        GeUInt32 bufferSize;
        const char *expected; // what the buffer holds afterwards
        bool fits;
    };
    // bufferSize counts the terminator, so "abcd" needs 5. With 4 the buffer still ends in a
    // terminator after "abc", but the call fails with a truncation error. A body does not need a
    // zero: eight letters fit in 9. Bytes after the first zero are ignored. An odd fifth byte in a
    // 16-bit body does not form a character, so only "AB" is read.
    const Case cases[] = {
        {geID_STRING, {'a', 'b', 'c', 0}, 4, "abc", true},
        {geID_STRING, {'a', 'b', 'c', 'd', 0, 0, 0, 0}, 5, "abcd", true},
        {geID_STRING, {'a', 'b', 'c', 'd', 0, 0, 0, 0}, 4, "abc", false},
        {geID_STRING, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 9, "abcdefgh", true},
        {geID_STRING, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 8, "abcdefg", false},
        {geID_STRING, {'x', 0, 'g', 'a', 'r', 'b', 'a', 'g'}, 2, "x", true},
        {geID_UNICODESTRING, {'A', 0, 'B', 0, 'C', 0, 0, 0}, 4, "ABC", true},
        {geID_UNICODESTRING, {'A', 0, 'B', 0, 'C', 0, 'D', 0}, 4, "ABC", false},
        {geID_UNICODESTRING, {'A', 0, 'B', 0, 'C'}, 8, "AB", true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "expect " << c.expected << " in " << c.bufferSize);
        Bytes bytes;
        PutHeader(&bytes, c.type, (GeUInt32)c.body.size());
        bytes.insert(bytes.end(), c.body.begin(), c.body.end());
        // Only the reader's position can show whether the string body was fully consumed, and this
        // empty struct chunk after the string lets the test check it, even when the string was
        // truncated.
        PutHeader(&bytes, geID_STRUCT, 0);
        MemoryReader reader(bytes);
        // The buffer sits in a larger block filled with a marker, so that a
        // byte written beyond bufferSize shows.
        GeChar block[32];
        memset(block, '#', sizeof(block));

        GeChar *result = _geStringStreamFindAndRead(block, c.bufferSize, reader.stream());
        EXPECT_EQ(result != nullptr, c.fits);
        EXPECT_STREQ(block, c.expected);
        // block[bufferSize] is the first byte outside the caller's buffer, so it must still hold
        // the marker.
        EXPECT_EQ(block[c.bufferSize], '#');
        if (!c.fits)
        {
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_STRING_TRUNCATION));
        }
        // The whole string chunk was consumed: the next chunk follows.
        EXPECT_TRUE(GeStreamFindChunk(reader.stream(), geID_STRUCT, nullptr, nullptr));
    }
}

TEST_F(StringChunkTest, NewStringIsAlwaysTerminated)
{
    Bytes bytes;
    PutHeader(&bytes, geID_STRING, 4);
    // The body is exactly 4 letters. The new block therefore needs a fifth byte for the terminator
    // that the chunk does not hold.
    PutBytes(&bytes, "wxyz"); // no terminator in the body
    MemoryReader reader(bytes);
    GeChar *text = _geStringStreamFindAndRead(nullptr, 0, reader.stream());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "wxyz");
    _geStringDestroy(text);
}

TEST_F(StringChunkTest, LongStringGrowsItsBlock)
{
    // A thousand characters give a body of 1004 bytes (1001 rounded up to 4). This is read back
    // through a new block.
    const std::string name(1000, 'n');
    GeStream *writer = OpenWriter();
    ASSERT_NE(_geStringStreamWrite(name.c_str(), writer), nullptr);
    Bytes bytes = TakeWritten(writer);

    MemoryReader reader(bytes);
    GeChar *text = _geStringStreamFindAndRead(nullptr, 0, reader.stream());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), name);
    _geStringDestroy(text);
}

TEST_F(StringChunkTest, DamagedLengthFailsWithoutLeaking)
{
    // The first three lengths are negative when taken as signed or far larger than the stream, and
    // 9 is one more than the 8 body bytes that are present. Every length must fail for both chunk
    // types, both into a new block and into a 4-byte buffer.
    const GeUInt32 lengths[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 9};
    for (GeUInt32 type : {(GeUInt32)geID_STRING, (GeUInt32)geID_UNICODESTRING})
    {
        for (GeUInt32 length : lengths)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", length " << length);
            Bytes bytes;
            PutHeader(&bytes, type, length);
            PutBytes(&bytes, "abcdefgh");
            MemoryReader reader(bytes);
            EXPECT_EQ(_geStringStreamFindAndRead(nullptr, 0, reader.stream()), nullptr);
            // Taking the error clears it before the next read. Its code is not checked here.
            TakeError();
            MemoryReader again(bytes);
            GeChar buffer[4];
            EXPECT_EQ(_geStringStreamFindAndRead(buffer, sizeof(buffer), again.stream()), nullptr);
            TakeError();
        }
    }
}

} // namespace
