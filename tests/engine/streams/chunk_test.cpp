// Chunk headers and their library stamp, the chunk search with its version
// window and messages, container types, and typed reads and writes.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "support/streamtest.h"

namespace {

class ChunkTest : public EngineTest
{
};

TEST_F(ChunkTest, HeaderBytes)
{
    GeStream *stream = OpenWriter();
    // Version 0x37002 with build 45 packs into the stamp 0x1C02002D. That stamp is written
    // little-endian as 2D 00 02 1C, after the type 1 and the length 8.
    ASSERT_EQ(_geStreamWriteVersionedChunkHeader(stream, geID_STRUCT, 8, 0x37002, 45), stream);
    Bytes expected = {0x01, 0, 0, 0, 0x08, 0, 0, 0, 0x2D, 0x00, 0x02, 0x1C};
    EXPECT_EQ(TakeWritten(stream), expected);
}

TEST_F(ChunkTest, StampPackingAndDecoding)
{
    struct Case
    {
        GeUInt32 stamp;
        GeUInt32 version;
        GeUInt32 buildNum;
    };
    // In new-form stamps the low 16 bits carry the build number, as the rows with builds 1, 45 and
    // 0xFFFF show.
    const Case cases[] = {
        {0x1C02002D, 0x37002, 45},
        {0x00000310, 0x31000, 0},   // old form: version in the low half
        {0x00000350, 0x35000, 0},
        {0x14000000, 0x35000, 0},
        {0x18000001, 0x36000, 1},
        {0x1C03FFFF, 0x37003, 0xFFFF},
        {0xFFFF0000, 0x6FF3F, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "stamp 0x" << c.stamp);
        EXPECT_EQ(_geChunkStampVersion(c.stamp), c.version);
        EXPECT_EQ(_geChunkStampBuildNum(c.stamp), c.buildNum);
        // Only stamps with a non-empty high half are packed again. Old-form stamps such as 0x310
        // are checked for decoding alone.
        if (c.stamp & 0xFFFF0000u)
        {
            EXPECT_EQ(_geChunkLibraryStamp(c.version, c.buildNum), c.stamp);
        }
    }
}

TEST_F(ChunkTest, ReadHeaderInfo)
{
    Bytes bytes;
    // The stamp here is the same one as in HeaderBytes, so the decoded version and build number
    // must match that case.
    PutHeader(&bytes, geID_TEXTURE, 0x1234, 0x1C02002D);
    MemoryReader reader(bytes);
    GeChunkHeaderInfo info;
    ASSERT_EQ(GeStreamReadChunkHeaderInfo(reader.stream(), &info), reader.stream());
    EXPECT_EQ(info.type, (GeUInt32)geID_TEXTURE);
    EXPECT_EQ(info.length, 0x1234u);
    EXPECT_EQ(info.version, 0x37002u);
    EXPECT_EQ(info.buildNum, 45u);
    EXPECT_TRUE(info.isComplex);
}

TEST_F(ChunkTest, ContainerTypes)
{
    for (GeUInt32 type = 0; type < 64; type++)
    {
        GeChunkHeaderInfo info = {type, 0, 0, 0, FALSE};
        // Within types 0 to 63, only this set is expected to count as complex. Every other type in
        // the range must not.
        bool container = type == 5 || type == 6 || (type >= 7 && type <= 11) || type == 14 ||
                         type == 15 || type == 16 || type == 18 || type == 20 || type == 26;
        EXPECT_EQ(ChunkIsComplex(&info) != FALSE, container) << "type " << type;
    }
}

TEST_F(ChunkTest, FindChunkVersionWindow)
{
    struct Case
    {
        GeUInt32 stamp;
        bool accepted;
        const char *message; // the MESSAGE report, or none
    };
    const Case cases[] = {
        {0x00000310, false,
         "Old version 0x31000 < geLIBRARYBASEVERSION 0x35000, and should be converted with "
         "an older library"},
        {0x14000000, true,
         "Old version data (0x35000) encountered, content may be sub-optimal and may require "
         "conversion during streaming. Please see the UpdatingYourGEGAssets whitepaper for "
         "details"},
        {0x18000000, true, nullptr},
        {0x1C02002D, true, nullptr},
        {0x1C03002D, false, "Version 0x37003 is newer than geLIBRARYCURRENTVERSION 0x37002"},
    };
    // Each case is a header with the case's stamp followed by a 4-byte body. That way the
    // remaining count after the search shows whether only the header was read.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "stamp 0x" << c.stamp);
        Bytes bytes;
        PutHeader(&bytes, geID_STRUCT, 4, c.stamp);
        PutU32(&bytes, 0xCAFE);
        MemoryReader reader(bytes);
        // Reports are cleared on each pass so that a message from an earlier stamp cannot satisfy
        // or spoil this case.
        reports.Clear();
        GeUInt32 length = 0, version = 0;

        EXPECT_EQ(GeStreamFindChunk(reader.stream(), geID_STRUCT, &length, &version) != FALSE,
                  c.accepted);
        std::vector<std::string> messages = reports.Messages(geDEBUGMESSAGETYPEMESSAGE);
        if (c.message)
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(messages.empty());
        if (c.accepted)
        {
            EXPECT_EQ(length, 4u);
            // The version handed back is the decoded form of the stamp, not the raw stamp.
            EXPECT_EQ(version, _geChunkStampVersion(c.stamp));
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NOERROR));
        }
        else
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_BADVERSION));
        // The header is consumed either way; the body is next.
        EXPECT_EQ(reader.Remaining(), 4u);
    }
}

TEST_F(ChunkTest, FindChunkSkipsOtherChunks)
{
    Bytes bytes;
    PutHeader(&bytes, geID_STRUCT, 4);
    PutU32(&bytes, 0x11111111);
    PutHeader(&bytes, geID_EXTENSION, 8, 0x00000310); // skipped chunks' versions don't matter
    PutU32(&bytes, 0x22222222);
    PutU32(&bytes, 0x33333333);
    PutHeader(&bytes, geID_EXTENSION, 4);
    PutU32(&bytes, 0x44444444);
    // The first extension is too old: searching for it fails. Searching for
    // the struct's type from the start skips nothing.
    MemoryReader reader(bytes);
    GeUInt32 length = 0;
    // The struct chunk is first in the stream, so this search returns before reaching the
    // old-version extension.
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_STRUCT, &length, nullptr));
    EXPECT_EQ(length, 4u);

    MemoryReader second(bytes);
    // Searching for the extension skips the 16-byte struct chunk and then refuses the first
    // extension, whose stamp 0x310 is below the base version.
    ASSERT_FALSE(GeStreamFindChunk(second.stream(), geID_EXTENSION, &length, nullptr));
    TakeError();
    // The refused chunk's body was left for the caller to skip.
    ASSERT_EQ(GeStreamSkip(second.stream(), 8), second.stream());
    ASSERT_TRUE(GeStreamFindChunk(second.stream(), geID_EXTENSION, &length, nullptr));
    EXPECT_EQ(length, 4u);
    GeInt32 value;
    ASSERT_EQ(GeStreamReadInt32(second.stream(), &value, 4), second.stream());
    EXPECT_EQ(value, 0x44444444);
}

TEST_F(ChunkTest, FindChunkThatNeverOccurs)
{
    Bytes bytes;
    PutHeader(&bytes, geID_STRUCT, 4);
    PutU32(&bytes, 1);
    MemoryReader reader(bytes);
    // The only chunk is skipped, and the next header read meets the end of the stream.
    EXPECT_FALSE(GeStreamFindChunk(reader.stream(), geID_IMAGE, nullptr, nullptr));
    // The end of the stream is the first error; the short header's follows.
    EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
    // No header claimed more than the stream held.
    EXPECT_FALSE(_geStreamChunkClaimedPastEnd(reader.stream()));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_geStreamReadChunkHeader",
                            "E_GE_READ : Read error on stream"));
}

TEST_F(ChunkTest, TypedValuesRoundTrip)
{
    // The reals run from -3.0 upward in steps of 0.25; every one of these steps is exact in a
    // float, so memcmp can compare the round trip bit for bit.
    GeReal reals[100];
    GeInt32 ints[7] = {0, 1, -1, 0x7FFFFFFF, (GeInt32)0x80000000, 123456, -98765};
    GeInt16 shorts[5] = {0, 1, -1, 0x7FFF, -0x8000};
    for (int i = 0; i < 100; i++)
        reals[i] = (GeReal)i * 0.25f - 3.0f;

    GeStream *writer = OpenWriter();
    ASSERT_EQ(GeStreamWriteReal(writer, reals, sizeof(reals)), writer);
    ASSERT_EQ(GeStreamWriteInt32(writer, ints, sizeof(ints)), writer);
    ASSERT_EQ(GeStreamWriteInt16(writer, shorts, sizeof(shorts)), writer);
    Bytes bytes = TakeWritten(writer);
    ASSERT_EQ(bytes.size(), sizeof(reals) + sizeof(ints) + sizeof(shorts));
    // Little-endian on the wire: -1 as ff ff ff ff, 0x7FFFFFFF as ff ff ff 7f.
    EXPECT_EQ(bytes[sizeof(reals) + 12], 0xFF);
    EXPECT_EQ(bytes[sizeof(reals) + 15], 0x7F);

    MemoryReader reader(bytes);
    GeReal realsBack[100];
    GeInt32 intsBack[7];
    GeInt16 shortsBack[5];
    ASSERT_EQ(GeStreamReadReal(reader.stream(), realsBack, sizeof(realsBack)), reader.stream());
    ASSERT_EQ(GeStreamReadInt32(reader.stream(), intsBack, sizeof(intsBack)), reader.stream());
    ASSERT_EQ(GeStreamReadInt16(reader.stream(), shortsBack, sizeof(shortsBack)),
              reader.stream());
    EXPECT_EQ(memcmp(reals, realsBack, sizeof(reals)), 0);
    EXPECT_EQ(memcmp(ints, intsBack, sizeof(ints)), 0);
    EXPECT_EQ(memcmp(shorts, shortsBack, sizeof(shorts)), 0);
}

TEST_F(ChunkTest, TypedReadThatCannotReadEverythingFails)
{
    struct Case
    {
        const char *name;
        GeStream *(*read)(GeStream *, void *, GeUInt32);
    };
    const Case cases[] = {
        {"GeStreamReadReal",
         [](GeStream *s, void *b, GeUInt32 n) { return GeStreamReadReal(s, (GeReal *)b, n); }},
        {"GeStreamReadInt32",
         [](GeStream *s, void *b, GeUInt32 n) { return GeStreamReadInt32(s, (GeInt32 *)b, n); }},
        {"GeStreamReadInt16",
         [](GeStream *s, void *b, GeUInt32 n) { return GeStreamReadInt16(s, (GeInt16 *)b, n); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Six bytes are given against an 8-byte buffer. A typed read must fail rather than return
        // with a partly filled buffer.
        MemoryReader reader({1, 2, 3, 4, 5, 6});
        GeInt32 buffer[2];
        reports.Clear();
        EXPECT_EQ(c.read(reader.stream(), buffer, sizeof(buffer)), nullptr);
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, c.name,
                                "E_GE_READ : Read error on stream"));
        TakeError();
    }
}

// Bytes of a chunk: its header, then its body.
Bytes Chunk(GeUInt32 type, const Bytes &body)
{
    Bytes bytes;
    PutHeader(&bytes, type, (GeUInt32)body.size());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Concatenates the parts in order, with nothing between them.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes &part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// One little-endian word as four bytes.
Bytes Word(GeUInt32 value)
{
    Bytes bytes;
    PutU32(&bytes, value);
    return bytes;
}

TEST_F(ChunkTest, SearchesStayInsideTheChunkBeingRead)
{
    const Bytes structChunk = Chunk(geID_STRUCT, Word(7));
    const Bytes extension = Chunk(geID_EXTENSION, {});
    // The header claims 100 bytes, but it sits inside a parent that holds only its 16 bytes.
    Bytes claimsTooMuch;
    PutHeader(&claimsTooMuch, geID_STRUCT, 100);
    PutU32(&claimsTooMuch, 7);
    struct Case
    {
        const char *what;
        Bytes bytes;
        std::vector<GeUInt32> enter; // chunks found and entered, outermost first
        GeUInt32 type;               // then searched for inside the innermost
        bool found;
        GeUInt32 length; // of the chunk found
    };
    const Case cases[] = {
        {"found inside", Chunk(geID_TEXTURE, Join({structChunk, extension})), {geID_TEXTURE},
         geID_EXTENSION, true, 0},
        {"only past the parent's end", Join({Chunk(geID_TEXTURE, structChunk), extension}),
         {geID_TEXTURE}, geID_EXTENSION, false, 0},
        {"outside any chunk, to the end of the stream",
         Join({Chunk(geID_TEXTURE, structChunk), extension}), {}, geID_EXTENSION, true, 0},
        {"a child longer than its parent", Join({Chunk(geID_TEXTURE, claimsTooMuch), Bytes(100)}),
         {geID_TEXTURE}, geID_STRUCT, false, 0},
        {"a skipped child longer than its parent",
         Join({Chunk(geID_TEXTURE, claimsTooMuch), extension, Bytes(100)}), {geID_TEXTURE},
         geID_EXTENSION, false, 0},
        {"a header across the parent's end",
         Join({Chunk(geID_TEXTURE, Join({structChunk, Word(0)})), extension}), {geID_TEXTURE},
         geID_EXTENSION, false, 0},
        {"nested: the struct of a frame list in a clump",
         Chunk(16, Join({Chunk(geID_FRAMELIST, structChunk), extension})),
         {16, geID_FRAMELIST}, geID_STRUCT, true, 4},
        {"nested: the clump's extension is not the frame list's",
         Chunk(16, Join({Chunk(geID_FRAMELIST, structChunk), extension})),
         {16, geID_FRAMELIST}, geID_EXTENSION, false, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryReader reader(c.bytes);
        GeStream *stream = reader.stream();
        std::vector<std::unique_ptr<GeStreamChunkScope>> scopes;
        // With no chunk entered, the limit is the whole stream. Each entered chunk narrows it to
        // its offset after the header plus its length.
        GeUInt64 innermostEnd = c.bytes.size();
        for (GeUInt32 type : c.enter)
        {
            GeUInt32 length;
            ASSERT_TRUE(GeStreamFindChunk(stream, type, &length, nullptr));
            innermostEnd = _geStreamGetOffset(stream) + length;
            scopes.emplace_back(new GeStreamChunkScope(stream));
        }
        // Preset to a value no case expects, so a found chunk proves the length was written.
        GeUInt32 length = 0xFFFFFFFF;
        EXPECT_EQ(GeStreamFindChunk(stream, c.type, &length, nullptr) != FALSE, c.found);
        if (c.found)
        {
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NOERROR));
        }
        else
        {
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
            // Nothing past the chunk being read was touched.
            EXPECT_LE(_geStreamGetOffset(stream), innermostEnd);
        }
    }
}

TEST_F(ChunkTest, ALeftChunkGivesItsParentsLimitBack)
{
    // A clump holding a frame list without an extension, then its own.
    Bytes bytes = Chunk(16, Join({Chunk(geID_FRAMELIST, Chunk(geID_STRUCT, Word(7))),
                                  Chunk(geID_EXTENSION, Word(9))}));
    MemoryReader reader(bytes);
    GeStream *stream = reader.stream();
    GeUInt32 length;
    ASSERT_TRUE(GeStreamFindChunk(stream, 16, &length, nullptr));
    GeStreamChunkScope clump(stream);
    ASSERT_TRUE(GeStreamFindChunk(stream, geID_FRAMELIST, &length, nullptr));
    {
        GeStreamChunkScope frameList(stream);
        // Inside the frame list's scope, the limit is its 16-byte body, not the 44 bytes of the
        // clump.
        EXPECT_EQ(_geStreamGetRemaining(stream), 16u);
        ASSERT_TRUE(GeStreamFindChunk(stream, geID_STRUCT, &length, nullptr));
        // Finding the struct consumes its 12-byte header; skipping its 4-byte body uses up the
        // frame list.
        ASSERT_EQ(GeStreamSkip(stream, length), stream);
        EXPECT_EQ(_geStreamGetRemaining(stream), 0u);
    }
    // Once the frame list's scope ends, the limit goes back to the clump. The clump's 16 remaining
    // bytes are its extension chunk.
    EXPECT_EQ(_geStreamGetRemaining(stream), 16u);
    ASSERT_TRUE(GeStreamFindChunk(stream, geID_EXTENSION, &length, nullptr));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NOERROR));
}

} // namespace
