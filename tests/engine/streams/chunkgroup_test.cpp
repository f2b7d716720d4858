// Chunk groups: the start and end chunks written for a name, reading a
// group back, names that are too long.
#include <gtest/gtest.h>

#include <string>

#include "plcore/gechunkgroup.h"
#include "support/streamtest.h"

namespace {

class ChunkGroupTest : public EngineTest
{
};

TEST_F(ChunkGroupTest, StartAndEndChunkBytes)
{
    GeChunkGroup *group = GeChunkGroupCreate();
    ASSERT_NE(group, nullptr);
    // The start chunk's 20 bytes are the 4-byte word 1, a 12-byte string header and a 4-byte
    // string. "abc" plus its terminator fills exactly four bytes, so naming the group leaves the
    // size unchanged.
    EXPECT_EQ(GeChunkGroupStreamGetSize(group), 20u);
    ASSERT_EQ(GeChunkGroupSetName(group, "abc"), group);
    EXPECT_EQ(GeChunkGroupStreamGetSize(group), 20u);

    GeStream *writer = OpenWriter();
    EXPECT_EQ(GeChunkGroupBeginStreamWrite(group, writer), group);
    EXPECT_EQ(GeChunkGroupEndStreamWrite(group, writer), group);

    Bytes expected;
    PutHeader(&expected, geID_CHUNKGROUPSTART, 20);
    PutU32(&expected, 1);
    PutHeader(&expected, geID_STRING, 4);
    PutBytes(&expected, "abc");
    PutZeros(&expected, 1);
    PutHeader(&expected, geID_CHUNKGROUPEND, 0);
    EXPECT_EQ(TakeWritten(writer), expected);
    EXPECT_TRUE(GeChunkGroupDestroy(group));
    // Destroying a null group is expected to report success.
    EXPECT_TRUE(GeChunkGroupDestroy(nullptr));
}

TEST_F(ChunkGroupTest, NameLengthLimit)
{
    GeChunkGroup *group = GeChunkGroupCreate();
    ASSERT_EQ(GeChunkGroupSetName(group, "kept"), group);

    // A 32-character name is refused with a message, and the earlier name is kept.
    EXPECT_EQ(GeChunkGroupSetName(group, std::string(32, 'x').c_str()), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeChunkGroupSetName",
                            "Name must be less than 32 characters."));
    EXPECT_STREQ(group->name, "kept");

    // Thirty-one characters is the longest name accepted. A null name clears the name to an empty
    // string.
    EXPECT_EQ(GeChunkGroupSetName(group, std::string(31, 'y').c_str()), group);
    EXPECT_EQ(std::string(group->name), std::string(31, 'y'));
    EXPECT_EQ(GeChunkGroupSetName(group, nullptr), group);
    EXPECT_STREQ(group->name, "");
    GeChunkGroupDestroy(group);
}

TEST_F(ChunkGroupTest, GroupReadsBack)
{
    GeChunkGroup *group = GeChunkGroupCreate();
    GeChunkGroupSetName(group, "level one");
    GeStream *writer = OpenWriter();
    GeChunkGroupBeginStreamWrite(group, writer);
    GeStreamWriteChunkHeader(writer, geID_STRUCT, 0);
    GeChunkGroupEndStreamWrite(group, writer);
    GeChunkGroupDestroy(group);
    Bytes bytes = TakeWritten(writer);

    MemoryReader reader(bytes);
    // The start chunk's header must be consumed first. GeChunkGroupBeginStreamRead then reads the
    // group's body from there.
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_CHUNKGROUPSTART, nullptr, nullptr));
    GeChunkGroup *read = GeChunkGroupBeginStreamRead(reader.stream());
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->name, "level one");
    EXPECT_TRUE(GeStreamFindChunk(reader.stream(), geID_STRUCT, nullptr, nullptr));
    EXPECT_TRUE(GeStreamFindChunk(reader.stream(), geID_CHUNKGROUPEND, nullptr, nullptr));
    EXPECT_EQ(GeChunkGroupEndStreamRead(read), read);
    GeChunkGroupDestroy(read);
}

TEST_F(ChunkGroupTest, StoredNameThatDoesNotFitIsRefused)
{
    const std::string name(40, 'z');
    Bytes bytes;
    // The body length is 60: the 4-byte word, a 12-byte string header and 44 string bytes. Those
    // 44 bytes are the 40 characters plus 4 zero bytes.
    PutHeader(&bytes, geID_CHUNKGROUPSTART, 4 + 12 + 44);
    PutU32(&bytes, 1);
    PutHeader(&bytes, geID_STRING, 44);
    PutBytes(&bytes, name);
    PutZeros(&bytes, 4);
    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_CHUNKGROUPSTART, nullptr, nullptr));
    // The stored name of 40 characters is longer than the 31 a group can hold, so the read fails
    // with a string truncation error.
    EXPECT_EQ(GeChunkGroupBeginStreamRead(reader.stream()), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_STRING_TRUNCATION));
}

} // namespace
