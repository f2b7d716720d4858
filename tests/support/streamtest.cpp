// streamtest.cpp - helpers for the stream and chunk tests.
#include "support/streamtest.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tool/fsyst/gtwinfs.h"

// Writes the value least significant byte first: 0x11223344 appends 44 33 22 11.
void PutU32(Bytes *bytes, GeUInt32 value)
{
    for (int i = 0; i < 4; i++)
        bytes->push_back((GeUInt8)(value >> (8 * i)));
}

void PutBytes(Bytes *bytes, const std::string &text)
{
    bytes->insert(bytes->end(), text.begin(), text.end());
}

void PutZeros(Bytes *bytes, size_t count)
{
    bytes->insert(bytes->end(), count, 0);
}

// Appends the three header words in order: type, body length, stamp.
void PutHeader(Bytes *bytes, GeUInt32 type, GeUInt32 length, GeUInt32 stamp)
{
    PutU32(bytes, type);
    PutU32(bytes, length);
    PutU32(bytes, stamp);
}

// Overwrites bytes already present and never grows the buffer, so offset + 3 must already lie
// inside it.
void PokeU32(Bytes *bytes, size_t offset, GeUInt32 value)
{
    for (int i = 0; i < 4; i++)
        (*bytes)[offset + i] = (GeUInt8)(value >> (8 * i));
}

// This is the inverse of PutU32: bytes 44 33 22 11 read back as 0x11223344.
GeUInt32 PeekU32(const Bytes &bytes, size_t offset)
{
    GeUInt32 value = 0;
    for (int i = 0; i < 4; i++)
        value |= (GeUInt32)bytes[offset + i] << (8 * i);
    return value;
}

// around holds the length-word offsets of the enclosing chunks. Each chunk found pushes a copy of
// around, with its own offset appended, onto lengths.
static void CollectChunkLengths(const Bytes &file, size_t at, size_t end, std::vector<size_t> *around,
                                std::vector<std::vector<size_t>> *lengths)
{
    // Scanning stops once fewer bytes than a header remain, so a trailing fragment is ignored.
    while (end - at >= geCHUNKHEADERSIZE)
    {
        GeChunkHeaderInfo info = {PeekU32(file, at), PeekU32(file, at + 4), 0, 0, FALSE};
        // The loop condition keeps this subtraction from wrapping. A length that runs past the
        // enclosing body ends the scan at this level, and that chunk is not recorded.
        if (info.length > end - at - geCHUNKHEADERSIZE)
            return;
        // at + 4 is the chunk's second word, its length.
        around->push_back(at + 4);
        lengths->push_back(*around);
        const size_t body = at + geCHUNKHEADERSIZE;
        if (ChunkIsComplex(&info) || info.type == geID_EXTENSION)
            CollectChunkLengths(file, body, body + info.length, around, lengths);
        // Popping the chunk here means its siblings and later chunks see only their own enclosing
        // chunks.
        around->pop_back();
        at = body + info.length;
    }
}

std::vector<std::vector<size_t>> NestedChunkLengths(const Bytes &file)
{
    std::vector<size_t> around;
    std::vector<std::vector<size_t>> lengths;
    CollectChunkLengths(file, 0, file.size(), &around, &lengths);
    return lengths;
}

MemoryReader::MemoryReader(const Bytes &bytes)
{
    // malloc(0) may give NULL: keep one byte so that the block is real.
    block = (GeUInt8 *)malloc(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty())
        memcpy(block, bytes.data(), bytes.size());
    // The stream is given the true size, 0 for an empty input, rather than the one-byte
    // allocation, so it has nothing to read.
    GeMemory memory = {block, (GeUInt32)bytes.size()};
    readStream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
}

MemoryReader::~MemoryReader()
{
    // The stream is closed before the block is freed because it reads from that block. A failed
    // GeStreamOpen leaves the pointer null and nothing to close.
    if (readStream)
        GeStreamClose(readStream, nullptr);
    free(block);
}

GeUInt32 MemoryReader::Remaining() const
{
    // Reads the memory stream's size and position fields directly, so the reader must have opened
    // successfully.
    return readStream->Type.memory.size - readStream->Type.memory.position;
}

GeStream *OpenWriter()
{
    return GeStreamOpen(geSTREAMMEMORY, geSTREAMWRITE, nullptr);
}

Bytes TakeWritten(GeStream *stream)
{
    GeMemory memory = {nullptr, 0};
    // Closing with a GeMemory hands back the stream's buffer. The bytes are copied into the
    // vector, and the buffer is then released with GeFree. A null start gives an empty vector.
    GeStreamClose(stream, &memory);
    Bytes bytes(memory.start, memory.start + memory.length);
    if (memory.start)
        GeFree(memory.start);
    return bytes;
}

std::pair<GeInt32, GeInt32> TakeErrorPair()
{
    GeError error = TakeError();
    return {error.pluginID, error.errorCode};
}

std::pair<GeInt32, GeInt32> CoreError(GeInt32 code)
{
    return {geCOREPLUGINID, code};
}

std::pair<GeInt32, GeInt32> CommonError(GeInt32 code)
{
    // Common codes carry plugin id 0, whereas core codes carry geCOREPLUGINID.
    return {0, code};
}

void FileSystemTest::SetUp()
{
    EngineTest::SetUp();
    // A failed ASSERT returns from SetUp early and can leave folder empty. TearDown checks for
    // that before removing anything.
    ASSERT_TRUE(GtFSManagerOpen(-1));
    fs = GtWinFSystemInit(20, "", "unc");
    ASSERT_NE(fs, nullptr);
    ASSERT_TRUE(GtFSManagerRegister(fs));
    GtFSManagerSetDefaultFileSystem(fs);
    // mkdtemp replaces the XXXXXX in the array itself, so afterwards pattern holds the created
    // folder's path.
    char pattern[] = "/tmp/gelvane-streams-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
}

void FileSystemTest::TearDown()
{
    // The manager is closed before the folder is removed.
    GtFSManagerClose();
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    EngineTest::TearDown();
}

void FileSystemTest::WriteFile(const std::string &name, const std::string &content) const
{
    // Creates any subfolders in the name first: "a/b.txt" creates folder/a.
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    // Binary mode keeps the bytes unchanged, and an existing file is truncated.
    std::ofstream out(Path(name), std::ios::binary);
    out << content;
}

std::string FileSystemTest::ReadFile(const std::string &name) const
{
    // A file that is missing or cannot be opened yields an empty string.
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
