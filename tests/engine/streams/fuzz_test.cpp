// Truncated and damaged chunk streams fed to the chunk, string, extension
// and chunk-group readers: every prefix of a valid stream, and every length
// field set to large values. Each stream lies in a heap block of exactly its
// size, so that the sanitizers catch any read past it; nothing may leak. The
// same bytes read from a file must give the same results as from memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "plcore/gechunkgroup.h"
#include "plcore/gepluginstream.h"
#include "plcore/gestringchunk.h"
#include "pluginstreamtest.h"
#include "support/streamtest.h"

namespace {

// A read stream over bytes, from a heap block or from the file given.
class SourceReader
{
public:
    SourceReader(const Bytes &bytes, const std::string &file)
    {
        if (file.empty())
        {
            memory = std::make_unique<MemoryReader>(bytes);
            readStream = memory->stream();
        }
        else
            readStream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, file.c_str());
    }
    ~SourceReader()
    {
        if (!memory && readStream)
            GeStreamClose(readStream, nullptr);
    }
    GeStream *stream() const { return readStream; }

private:
    std::unique_ptr<MemoryReader> memory;
    GeStream *readStream;
};

class ChunkFuzzTest : public FileSystemTest
{
protected:
    void RegisterPlugins() override { RegisterTestObjectPlugins(); }

    // A stream with every kind of chunk the readers meet, and the offsets of
    // its length fields.
    Bytes ValidStream(std::vector<size_t> *lengthOffsets)
    {
        Bytes bytes;
        auto header = [&](GeUInt32 type, GeUInt32 length) {
            lengthOffsets->push_back(bytes.size() + 4);
            PutHeader(&bytes, type, length);
        };
        // A chunk group bracketing the rest.
        header(geID_CHUNKGROUPSTART, 4 + 12 + 8);
        PutU32(&bytes, 1);
        header(geID_STRING, 8);
        PutBytes(&bytes, "group");
        PutZeros(&bytes, 3);
        // An object: a struct, a name, a 16-bit name, its extension.
        header(geID_STRUCT, 8);
        PutU32(&bytes, 1);
        PutU32(&bytes, 2);
        header(geID_STRING, 12);
        PutBytes(&bytes, "texture");
        PutZeros(&bytes, 5);
        header(geID_UNICODESTRING, 8);
        Bytes wide = {'m', 0, 'a', 0, 's', 0, 0, 0};
        bytes.insert(bytes.end(), wide.begin(), wide.end());
        header(geID_EXTENSION, 12 + 3 + 12 + 8);
        header(0x0120, 3);
        PutBytes(&bytes, "abc");
        header(wordsPluginID, 8);
        PutU32(&bytes, 0x11111111);
        PutU32(&bytes, 0x22222222);
        header(geID_CHUNKGROUPEND, 0);
        return bytes;
    }

    // Runs every reader over the bytes from memory and from a file; the two
    // must agree. Returns how many readers succeeded.
    int RunReaders(const Bytes &bytes)
    {
        std::string fromMemory = RunReadersOn(bytes, "");
        WriteFile("stream.bin", std::string(bytes.begin(), bytes.end()));
        std::string fromFile = RunReadersOn(bytes, Path("stream.bin"));
        EXPECT_EQ(fromMemory, fromFile) << "readers that succeeded, from memory and from a file";
        return (int)std::count(fromMemory.begin(), fromMemory.end(), '1');
    }

    // Runs every reader over its own stream of the bytes (from memory when
    // file is empty); one character per reader, '1' when it succeeded.
    std::string RunReadersOn(const Bytes &bytes, const std::string &file)
    {
        std::string succeeded;
        {
            SourceReader reader(bytes, file);
            GeChunkGroup *group = nullptr;
            if (GeStreamFindChunk(reader.stream(), geID_CHUNKGROUPSTART, nullptr, nullptr))
                group = GeChunkGroupBeginStreamRead(reader.stream());
            succeeded += group ? '1' : '0';
            if (group)
                GeChunkGroupDestroy(group);
        }
        {
            SourceReader reader(bytes, file);
            GeUInt32 length;
            GeInt32 words[2];
            succeeded += (GeStreamFindChunk(reader.stream(), geID_STRUCT, &length, nullptr) &&
                          length == 8 && GeStreamReadInt32(reader.stream(), words, sizeof(words)))
                             ? '1'
                             : '0';
        }
        for (int pass = 0; pass < 2; pass++)
        {
            SourceReader reader(bytes, file);
            GeChar small[8];
            GeChar *text = pass ? _geStringStreamFindAndRead(nullptr, 0, reader.stream())
                                : _geStringStreamFindAndRead(small, sizeof(small), reader.stream());
            succeeded += text ? '1' : '0';
            if (text && pass)
                _geStringDestroy(text);
        }
        {
            SourceReader reader(bytes, file);
            TestObject object;
            succeeded += _gePluginRegistryReadDataChunks(&testObjectRegistry, reader.stream(),
                                                         object.data())
                             ? '1'
                             : '0';
        }
        {
            SourceReader reader(bytes, file);
            succeeded +=
                _gePluginRegistrySkipDataChunks(&testObjectRegistry, reader.stream()) ? '1' : '0';
        }
        TakeError();
        return succeeded;
    }
};

TEST_F(ChunkFuzzTest, ValidStreamReadsCompletely)
{
    std::vector<size_t> offsets;
    // All six readers succeed on the whole stream.
    EXPECT_EQ(RunReaders(ValidStream(&offsets)), 6);
}

TEST_F(ChunkFuzzTest, EveryPrefix)
{
    std::vector<size_t> offsets;
    Bytes full = ValidStream(&offsets);
    for (size_t size = 0; size < full.size(); size++)
    {
        SCOPED_TRACE(testing::Message() << "prefix of " << size << " bytes");
        Bytes prefix(full.begin(), full.begin() + size);
        // Only the group's end chunk follows the extension: a prefix that
        // cuts the extension fails at least its readers.
        int succeeded = RunReaders(prefix);
        if (size < full.size() - geCHUNKHEADERSIZE)
        {
            EXPECT_LT(succeeded, 6);
        }
    }
}

TEST_F(ChunkFuzzTest, DamagedLengths)
{
    std::vector<size_t> offsets;
    Bytes full = ValidStream(&offsets);
    const GeUInt32 values[] = {0xFFFFFFFFu, 0xFFFFFFF4u, 0x80000000u, 0x7FFFFFFFu,
                               0x10000u,    1,           0};
    for (size_t offset : offsets)
    {
        for (GeUInt32 value : values)
        {
            SCOPED_TRACE(testing::Message() << "length at " << offset << " set to " << value);
            Bytes damaged = full;
            PokeU32(&damaged, offset, value);
            RunReaders(damaged);
        }
    }
}

TEST_F(ChunkFuzzTest, DamagedBytes)
{
    std::vector<size_t> offsets;
    Bytes full = ValidStream(&offsets);
    // Each byte in turn flipped: types, stamps and bodies as well as lengths.
    for (size_t i = 0; i < full.size(); i++)
    {
        SCOPED_TRACE(testing::Message() << "byte " << i);
        Bytes damaged = full;
        damaged[i] ^= 0xFF;
        RunReaders(damaged);
    }
}

} // namespace
