// Streams over memory blocks, caller callbacks, named files and open engine
// files: reading, writing, appending, skipping, closing, and the errors each
// kind records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plcore/gestringchunk.h"
#include "support/streamtest.h"
#include "tool/fsyst/gefile.h"

namespace {

class StreamTest : public EngineTest
{
};

// The memory stream's size field follows the block rather than the bytes written: 3 bytes leave it
// at 512, and 600 more take it to 1112 (512 + 600), while TakeWritten still returns exactly the
// 603 bytes, in order.
TEST_F(StreamTest, MemoryWriteGrowsInSteps)
{
    GeStream *stream = OpenWriter();
    ASSERT_NE(stream, nullptr);
    const std::string first = "abc";
    const std::string second(600, 'x');

    ASSERT_EQ(GeStreamWrite(stream, first.data(), 3), stream);
    EXPECT_EQ(stream->Type.memory.size, 512u);
    ASSERT_EQ(GeStreamWrite(stream, second.data(), 600), stream);
    EXPECT_EQ(stream->Type.memory.size, 1112u);

    Bytes written = TakeWritten(stream);
    EXPECT_EQ(written.size(), 603u);
    EXPECT_EQ(std::string(written.begin(), written.end()), first + second);
}

TEST_F(StreamTest, MemoryReadPastTheEndReturnsWhatIsLeft)
{
    MemoryReader reader({1, 2, 3, 4});
    GeUInt8 buffer[10] = {};

    // A short read still copies what is there (4 of the 10 bytes asked for) and records
    // end-of-stream; once at the end, a further read returns 0.
    EXPECT_EQ(GeStreamRead(reader.stream(), buffer, sizeof(buffer)), 4u);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
    EXPECT_EQ(GeStreamRead(reader.stream(), buffer, 1), 0u);
}

TEST_F(StreamTest, MemorySkipNeverPassesTheEnd)
{
    struct Case
    {
        GeUInt32 readFirst;
        GeUInt32 offset;
        bool succeeds;
    };
    // Offsets near 2^32 must not wrap the position round to the start.
    const Case cases[] = {{0, 8, true},          {0, 9, false},          {3, 5, true},
                          {3, 6, false},         {3, 0xFFFFFFFFu, false}, {3, 0xFFFFFFFDu, false},
                          {8, 0, true},          {8, 1, false}};
    // Each case starts from a fresh 8-byte reader. A skip that fits leaves 8 - read - offset
    // bytes. One that does not fit fails, records end-of-stream and leaves the stream at its end
    // (0 remaining) rather than where it stood. After reading 3, an offset of 0xFFFFFFFD sums to
    // 2^32, which is 0 in 32 bits.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "read " << c.readFirst << ", skip " << c.offset);
        MemoryReader reader({0, 1, 2, 3, 4, 5, 6, 7});
        GeUInt8 buffer[8];
        // A readFirst of 0 reads nothing, so those cases skip from the very start.
        if (c.readFirst)
        {
            ASSERT_EQ(GeStreamRead(reader.stream(), buffer, c.readFirst), c.readFirst);
        }
        GeStream *result = GeStreamSkip(reader.stream(), c.offset);
        if (c.succeeds)
        {
            EXPECT_EQ(result, reader.stream());
            EXPECT_EQ(reader.Remaining(), 8u - c.readFirst - c.offset);
        }
        else
        {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(reader.Remaining(), 0u);
            EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
        }
    }
}

TEST_F(StreamTest, AppendContinuesTheCallersBlock)
{
    GeUInt8 *block = (GeUInt8 *)GeMalloc(3, 0);
    memcpy(block, "abc", 3);
    GeMemory memory = {block, 3};
    // With geSTREAMAPPEND the descriptor's 3 bytes count as already written, so the 4 new bytes
    // follow them and the result reads "abcdefg". The block comes from GeMalloc, and the test
    // never frees it itself.
    GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMAPPEND, &memory);
    ASSERT_NE(stream, nullptr);

    ASSERT_EQ(GeStreamWrite(stream, "defg", 4), stream);

    Bytes written = TakeWritten(stream);
    EXPECT_EQ(std::string(written.begin(), written.end()), "abcdefg");
}

TEST_F(StreamTest, WrittenBlockIsFreedWhenTheCallerDoesNotTakeIt)
{
    // The leak checker sees the block if closing leaves it behind.
    GeStream *stream = OpenWriter();
    ASSERT_EQ(GeStreamWrite(stream, "data", 4), stream);
    // Passing nullptr as the second argument closes without handing the written block back, so
    // releasing it is left to the close.
    EXPECT_TRUE(GeStreamClose(stream, nullptr));
}

TEST_F(StreamTest, ManyStreamsOpenAtOnce)
{
    std::vector<GeStream *> streams;
    // Forty writers stay open together and each writes its own index. Reading them back in order
    // shows that no two share a block or a position.
    for (int i = 0; i < 40; i++)
    {
        GeStream *stream = OpenWriter();
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(GeStreamWrite(stream, &i, sizeof(i)), stream);
        streams.push_back(stream);
    }
    for (int i = 0; i < 40; i++)
    {
        Bytes written = TakeWritten(streams[i]);
        ASSERT_EQ(written.size(), sizeof(int));
        int value;
        memcpy(&value, written.data(), sizeof(value));
        EXPECT_EQ(value, i);
    }
}

// With free lists switched off every stream is a heap block of its own.
class PlainAllocationStreamTest : public EngineTest
{
protected:
    // Overriding InitFlags changes the flags the engine starts with for this fixture only; here
    // they hold geENGINEINITNOFREELISTS.
    GeUInt32 InitFlags() const override { return geENGINEINITNOFREELISTS; }
};

TEST_F(PlainAllocationStreamTest, StreamsWorkWithoutFreeLists)
{
    GeStream *writer = OpenWriter();
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(GeStreamWrite(writer, "plain", 5), writer);
    Bytes bytes = TakeWritten(writer);
    // The written bytes become the source of a read stream, so one test covers both directions
    // without free lists.
    MemoryReader reader(bytes);
    char text[6] = {};
    EXPECT_EQ(GeStreamRead(reader.stream(), text, 5), 5u);
    EXPECT_STREQ(text, "plain");
}

TEST_F(StreamTest, InvalidTypesAndAccessTypesAreRefused)
{
    struct Case
    {
        GeStreamType type;
        GeInt32 accessType;
        GeInt32 error;
    };
    GeUInt8 byte = 0;
    GeMemory memory = {&byte, 1};
    // Memory cases get a valid one-byte descriptor, so only the type or the access value is wrong.
    // Access values 0 and 4 are refused, and type 7 is refused as a type.
    const Case cases[] = {{geSTREAMMEMORY, 4, E_GE_INVSTREAMACCESSTYPE},
                          {geSTREAMMEMORY, 0, E_GE_INVSTREAMACCESSTYPE},
                          {geSTREAMFILENAME, 4, E_GE_INVSTREAMACCESSTYPE},
                          {(GeStreamType)7, geSTREAMREAD, E_GE_INVSTREAMTYPE}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", access " << c.accessType);
        // A file-name stream takes a path instead of a descriptor; no case expects this name to be
        // opened.
        const void *data = (c.type == geSTREAMFILENAME) ? (const void *)"never-opened.bin"
                                                         : (const void *)&memory;
        // Clearing the reports first makes the count of exactly one error message below apply to
        // this open alone.
        reports.Clear();
        EXPECT_EQ(GeStreamOpen(c.type, (GeStreamAccessType)c.accessType, data), nullptr);
        EXPECT_EQ(TakeErrorPair(), CoreError(c.error));
        // A file-name stream with a bad access type fails at once, before
        // any attempt to open the file.
        EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEERROR).size() == 1u);
    }
}

TEST_F(StreamTest, ReadingAWriteStreamIsRefused)
{
    GeStream *stream = OpenWriter();
    GeUInt8 buffer[4];
    // Reading a write stream returns 0 with an assert report naming the required access type;
    // skipping it returns nullptr too. TakeWritten then releases the writer's block.
    EXPECT_EQ(GeStreamRead(stream, buffer, sizeof(buffer)), 0u);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeStreamRead",
                            "stream->accessType == geSTREAMREAD"));
    EXPECT_EQ(GeStreamSkip(stream, 1), nullptr);
    TakeWritten(stream);
}

// A custom stream over a string, recording what the stream asked of it.
struct CustomTarget
{
    // Text that a custom stream reads from or appends to; position is the next byte that
    // CustomRead or CustomSkip will use.
    std::string data;
    size_t position = 0;
    // Set by CustomClose, so a test can see whether closing the stream reached the callback.
    bool closed = false;
    GeUInt32 extraClaimed = 0; // the read callback claims this many more bytes
};

// Copies at most what remains after position, advances by that count, and returns the count plus
// extraClaimed. Position never passes data.size(), so the subtraction cannot wrap.
GeUInt32 CustomRead(void *data, void *buffer, GeUInt32 length)
{
    CustomTarget *target = (CustomTarget *)data;
    size_t count = std::min<size_t>(length, target->data.size() - target->position);
    memcpy(buffer, target->data.data() + target->position, count);
    target->position += count;
    return (GeUInt32)count + target->extraClaimed;
}

// Appends every byte it is given and never reports failure.
BOOL CustomWrite(void *data, const void *buffer, GeUInt32 length)
{
    ((CustomTarget *)data)->data.append((const char *)buffer, length);
    return TRUE;
}

// Refuses any offset beyond what remains, without moving. An offset equal to the rest moves
// position to the end and succeeds.
BOOL CustomSkip(void *data, GeUInt32 offset)
{
    CustomTarget *target = (CustomTarget *)data;
    if (offset > target->data.size() - target->position)
        return FALSE;
    target->position += offset;
    return TRUE;
}

BOOL CustomClose(void *data)
{
    ((CustomTarget *)data)->closed = true;
    return TRUE;
}

TEST_F(StreamTest, CustomStreamCallsTheCallbacks)
{
    CustomTarget target;
    // The initializer follows GeStreamCustom's order: close, read, write and skip callbacks, then
    // the pointer each callback gets as its first argument.
    GeStreamCustom custom = {CustomClose, CustomRead, CustomWrite, CustomSkip, &target};

    GeStream *writer = GeStreamOpen(geSTREAMCUSTOM, geSTREAMWRITE, &custom);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(GeStreamWrite(writer, "hello world", 11), writer);
    EXPECT_TRUE(GeStreamClose(writer, nullptr));
    EXPECT_TRUE(target.closed);
    EXPECT_EQ(target.data, "hello world");

    // The same descriptor serves both streams, so closed is reset to tell the reader's close apart
    // from the writer's.
    target.closed = false;
    GeStream *reader = GeStreamOpen(geSTREAMCUSTOM, geSTREAMREAD, &custom);
    ASSERT_NE(reader, nullptr);
    char buffer[6] = {};
    // Skipping 6 passes "hello ", so the read lands on "world". At the end CustomSkip refuses one
    // more byte, and the stream returns nullptr.
    EXPECT_EQ(GeStreamSkip(reader, 6), reader);
    EXPECT_EQ(GeStreamRead(reader, buffer, 5), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(GeStreamSkip(reader, 1), nullptr);
    EXPECT_TRUE(GeStreamClose(reader, nullptr));
    EXPECT_TRUE(target.closed);
}

TEST_F(StreamTest, CustomReadCannotClaimMoreThanAsked)
{
    CustomTarget target;
    target.data = "abcd";
    target.extraClaimed = 100;
    // Only a read callback is given; the stream still opens, reads and closes without the others.
    GeStreamCustom custom = {nullptr, CustomRead, nullptr, nullptr, &target};
    GeStream *reader = GeStreamOpen(geSTREAMCUSTOM, geSTREAMREAD, &custom);
    ASSERT_NE(reader, nullptr);
    char buffer[2];
    // The callback claims 102 bytes for a 2-byte request. The stream still reports 2 and its
    // offset moves by 2, so the excess claim changes neither.
    EXPECT_EQ(GeStreamRead(reader, buffer, sizeof(buffer)), 2u);
    EXPECT_EQ(_geStreamGetOffset(reader), 2u);
    GeStreamClose(reader, nullptr);
}

class FileStreamTest : public FileSystemTest
{
};

TEST_F(FileStreamTest, NamedFileWriteAppendAndRead)
{
    const std::string name = Path("data.bin");
    GeStream *writer = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, name.c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(GeStreamWrite(writer, "0123456789", 10), writer);
    EXPECT_TRUE(GeStreamClose(writer, nullptr));

    // Appending to the name just written leaves the file at 12 bytes: the 10 first written and
    // then "ab".
    GeStream *appender = GeStreamOpen(geSTREAMFILENAME, geSTREAMAPPEND, name.c_str());
    ASSERT_NE(appender, nullptr);
    EXPECT_EQ(GeStreamWrite(appender, "ab", 2), appender);
    EXPECT_TRUE(GeStreamClose(appender, nullptr));
    EXPECT_EQ(ReadFile("data.bin"), "0123456789ab");

    GeStream *reader = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, name.c_str());
    ASSERT_NE(reader, nullptr);
    char buffer[8] = {};
    // Skipping 8 of the 12 bytes leaves "89ab"; the zeroed buffer ends those 4 bytes for the
    // string comparison.
    EXPECT_EQ(GeStreamSkip(reader, 8), reader);
    EXPECT_EQ(GeStreamRead(reader, buffer, 4), 4u);
    EXPECT_STREQ(buffer, "89ab");
    // At the end a read returns 0 and records end-of-stream.
    EXPECT_EQ(GeStreamRead(reader, buffer, 4), 0u);
    EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
    EXPECT_TRUE(GeStreamClose(reader, nullptr));
}

TEST_F(FileStreamTest, MissingFileIsReportedByName)
{
    const std::string name = Path("missing.bin");
    EXPECT_EQ(GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, name.c_str()), nullptr);
    // A missing file is reported under the common error set (CommonError, not CoreError), and the
    // message names the full path.
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_BADOPEN));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "StreamFileNameInitialize",
                            "E_GE_BADOPEN : Error opening the file " + name));
}

TEST_F(FileStreamTest, OpenFileStaysWithTheCaller)
{
    WriteFile("open.bin", "xyz");
    GtFile *file = GeFopen(Path("open.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);

    // geSTREAMFILE wraps a file the caller has already opened, instead of a name.
    GeStream *stream = GeStreamOpen(geSTREAMFILE, geSTREAMREAD, file);
    ASSERT_NE(stream, nullptr);
    char c;
    EXPECT_EQ(GeStreamRead(stream, &c, 1), 1u);
    EXPECT_TRUE(GeStreamClose(stream, nullptr));

    // Closing the stream left the file open where the stream stopped.
    EXPECT_EQ(GeFtell(file), 1);
    EXPECT_EQ(GeFread(&c, 1, 1, file), 1u);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(GeFclose(file), 0);
}

TEST_F(FileStreamTest, SkipFarPastTheEndOfAFileEndsTheStream)
{
    WriteFile("short.bin", "abcd");
    const std::string name = Path("short.bin");
    GeStream *reader = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, name.c_str());
    ASSERT_NE(reader, nullptr);
    // A length from a damaged file: larger than any signed seek.
    GeStreamSkip(reader, 0xFFFFFFF0u);
    char c;
    EXPECT_EQ(GeStreamRead(reader, &c, 1), 0u);
    TakeError();
    EXPECT_TRUE(GeStreamClose(reader, nullptr));
}

TEST_F(FileStreamTest, SkipPastTheEndFailsAsInMemory)
{
    const Bytes bytes = {'a', 'b', 'c', 'd'};
    WriteFile("four.bin", "abcd");
    const std::string name = Path("four.bin");
    // Offsets 3 and 4 stay within the 4-byte file, and 5 passes it by one. 0x7FFFFFFF still fits a
    // signed seek; 0xFFFFFFF0 does not.
    for (GeUInt32 offset : {3u, 4u, 5u, 0x7FFFFFFFu, 0xFFFFFFF0u})
    {
        SCOPED_TRACE(offset);
        MemoryReader memory(bytes);
        GeStream *file = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, name.c_str());
        ASSERT_NE(file, nullptr);
        bool fromMemory = GeStreamSkip(memory.stream(), offset) != nullptr;
        std::pair<GeInt32, GeInt32> memoryError = TakeErrorPair();
        bool fromFile = GeStreamSkip(file, offset) != nullptr;
        // Whatever error the memory stream recorded, the file must record the same pair.
        EXPECT_EQ(TakeErrorPair(), memoryError);
        EXPECT_EQ(fromFile, offset <= 4);
        EXPECT_EQ(fromFile, fromMemory);
        // Both stand at the same place.
        char a[8], b[8];
        // Equal read counts show the two streams stand at the same place after the skip, whether
        // it succeeded or not.
        EXPECT_EQ(GeStreamRead(file, a, sizeof(a)), GeStreamRead(memory.stream(), b, sizeof(b)));
        TakeError();
        GeStreamClose(file, nullptr);
    }
}

// Writes a small object (a chunk around a struct, a name and reals) and
// reads it back.
GeStream *WriteSample(GeStream *stream)
{
    const GeReal reals[3] = {1.5f, -2.25f, 1e-3f};
    // The camera chunk's length, 44, is a 12-byte struct header, the 12 bytes of three reals, and
    // 12 + 8 for the string "sample". The writes short-circuit, so the first one that fails
    // returns nullptr.
    if (!GeStreamWriteChunkHeader(stream, geID_CAMERA, 12 + sizeof(reals) + 12 + 8) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(reals)) ||
        !GeStreamWriteReal(stream, reals, sizeof(reals)) ||
        !_geStringStreamWrite("sample", stream))
        return nullptr;
    return stream;
}

bool ReadSample(GeStream *stream)
{
    GeUInt32 length;
    GeReal reals[3];
    // Room for "sample", its terminator and one spare byte.
    GeChar name[8];
    // Finding the camera chunk and then the struct inside it checks both lengths. The string read
    // then moves past this sample, so a second call reads the next one.
    return GeStreamFindChunk(stream, geID_CAMERA, &length, nullptr) && length == 44 &&
           GeStreamFindChunk(stream, geID_STRUCT, &length, nullptr) && length == 12 &&
           GeStreamReadReal(stream, reals, sizeof(reals)) && reals[1] == -2.25f &&
           _geStringStreamFindAndRead(name, sizeof(name), stream) &&
           std::string(name) == "sample";
}

TEST_F(FileStreamTest, ChunksRoundTripThroughEveryKindOfStream)
{
    // Memory: written, then read from the block it gave.
    GeStream *writer = OpenWriter();
    ASSERT_EQ(WriteSample(writer), writer);
    Bytes bytes = TakeWritten(writer);
    MemoryReader reader(bytes);
    EXPECT_TRUE(ReadSample(reader.stream()));

    // Memory appended to a block that already holds one sample.
    GeUInt8 *block = (GeUInt8 *)GeMalloc(bytes.size(), 0);
    memcpy(block, bytes.data(), bytes.size());
    GeMemory memory = {block, (GeUInt32)bytes.size()};
    GeStream *appender = GeStreamOpen(geSTREAMMEMORY, geSTREAMAPPEND, &memory);
    ASSERT_EQ(WriteSample(appender), appender);
    Bytes twice = TakeWritten(appender);
    MemoryReader twiceReader(twice);
    EXPECT_TRUE(ReadSample(twiceReader.stream()));
    EXPECT_TRUE(ReadSample(twiceReader.stream()));

    // Callbacks.
    CustomTarget target;
    GeStreamCustom custom = {CustomClose, CustomRead, CustomWrite, CustomSkip, &target};
    GeStream *customWriter = GeStreamOpen(geSTREAMCUSTOM, geSTREAMWRITE, &custom);
    ASSERT_EQ(WriteSample(customWriter), customWriter);
    GeStreamClose(customWriter, nullptr);
    // Writing only appends to target.data and leaves position at 0, so the reader starts at the
    // first header.
    GeStream *customReader = GeStreamOpen(geSTREAMCUSTOM, geSTREAMREAD, &custom);
    EXPECT_TRUE(ReadSample(customReader));
    GeStreamClose(customReader, nullptr);

    // A named file, written, appended to and read.
    const std::string name = Path("sample.bin");
    // The first pass writes the file and the second appends to it, so the reader finds two samples
    // in turn.
    for (GeStreamAccessType access : {geSTREAMWRITE, geSTREAMAPPEND})
    {
        GeStream *fileWriter = GeStreamOpen(geSTREAMFILENAME, access, name.c_str());
        ASSERT_EQ(WriteSample(fileWriter), fileWriter);
        EXPECT_TRUE(GeStreamClose(fileWriter, nullptr));
    }
    GeStream *fileReader = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, name.c_str());
    EXPECT_TRUE(ReadSample(fileReader));
    EXPECT_TRUE(ReadSample(fileReader));
    EXPECT_TRUE(GeStreamClose(fileReader, nullptr));

    // An engine file the caller opened and closes.
    GtFile *file = GeFopen(Path("open.bin").c_str(), "wb");
    GeStream *openWriter = GeStreamOpen(geSTREAMFILE, geSTREAMWRITE, file);
    ASSERT_EQ(WriteSample(openWriter), openWriter);
    GeStreamClose(openWriter, nullptr);
    EXPECT_EQ(GeFclose(file), 0);
    file = GeFopen(Path("open.bin").c_str(), "rb");
    GeStream *openReader = GeStreamOpen(geSTREAMFILE, geSTREAMREAD, file);
    EXPECT_TRUE(ReadSample(openReader));
    GeStreamClose(openReader, nullptr);
    EXPECT_EQ(GeFclose(file), 0);
}

// A header claiming a body the stream does not hold is refused as the end
// of the stream, whether its chunk is the one searched for or one on the way,
// with the body neither read nor skipped: a memory stream and a file alike,
// since both know their size. A stream of callbacks does not know it: its
// chunk is found and the body left to its reader.
TEST_F(FileStreamTest, AClaimPastTheEndOfTheStreamIsRefusedUnread)
{
    // Each case's bytes are a 12-byte struct header and a 4-byte body. Searching for
    // geID_EXTENSION makes the struct chunk one that the search has to skip on the way.
    const struct
    {
        const char *what;
        GeUInt32 claim; // the body holds 4 bytes
        GeUInt32 search;
        bool found;
    } cases[] = {
        {"exactly the rest, found", 4, geID_STRUCT, true},
        {"one byte past the end, found", 5, geID_STRUCT, false},
        {"1.9 GB past the end, found", 0x70000000, geID_STRUCT, false},
        {"the largest claim, found", 0xFFFFFFFF, geID_STRUCT, false},
        {"one byte past the end, on the way", 5, geID_EXTENSION, false},
        {"1.9 GB past the end, on the way", 0x70000000, geID_EXTENSION, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        PutHeader(&bytes, geID_STRUCT, c.claim);
        PutU32(&bytes, 7);
        // The same bytes back both the memory stream and the file, so the two can be held to the
        // same expectations.
        WriteFile("claim.bin", std::string(bytes.begin(), bytes.end()));
        MemoryReader memory(bytes);
        GeStream *file = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, Path("claim.bin").c_str());
        ASSERT_NE(file, nullptr);
        for (GeStream *stream : {memory.stream(), file})
        {
            // FindChunk returns a BOOL, which is compared with FALSE to give a bool for the
            // comparison.
            EXPECT_EQ(GeStreamFindChunk(stream, c.search, nullptr, nullptr) != FALSE, c.found);
            if (!c.found)
            {
                EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
                // Offset 12 is just past the header, which shows the body was neither read nor
                // skipped. _geStreamChunkClaimedPastEnd reports that the claim caused the stop.
                EXPECT_EQ(_geStreamGetOffset(stream), 12u);
                EXPECT_TRUE(_geStreamChunkClaimedPastEnd(stream));
            }
        }
        GeStreamClose(file, nullptr);

        CustomTarget target;
        target.data.assign(bytes.begin(), bytes.end());
        GeStreamCustom custom = {nullptr, CustomRead, nullptr, CustomSkip, &target};
        GeStream *callbacks = GeStreamOpen(geSTREAMCUSTOM, geSTREAMREAD, &custom);
        ASSERT_NE(callbacks, nullptr);
        // The callback stream finds the struct chunk whatever it claims. A search for the
        // extension fails, because no extension chunk follows and CustomSkip refuses the 5-byte
        // and larger claims. TakeError clears whatever error the search left.
        EXPECT_EQ(GeStreamFindChunk(callbacks, c.search, nullptr, nullptr) != FALSE, c.search == geID_STRUCT);
        TakeError();
        GeStreamClose(callbacks, nullptr);
    }
}

} // namespace
