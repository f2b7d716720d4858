// streamtest.h - helpers for the stream and chunk tests: byte buffers built
// field by field, read streams over a heap copy of exactly those bytes (so
// that a read past the end is caught), and the bytes of a written stream.
#ifndef TESTS_SUPPORT_STREAMTEST_H
#define TESTS_SUPPORT_STREAMTEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "plcore/gechunk.h"
#include "plcore/gestream.h"
#include "tool/fsyst/gtfsmgr.h"
#include "support/enginefixture.h"

using Bytes = std::vector<GeUInt8>;

// The stamp this engine writes: version 0x37002, build 45.
constexpr GeUInt32 currentStamp = 0x1C02002Du;

void PutU32(Bytes *bytes, GeUInt32 value);
void PutBytes(Bytes *bytes, const std::string &text);
void PutZeros(Bytes *bytes, size_t count);
void PutHeader(Bytes *bytes, GeUInt32 type, GeUInt32 length, GeUInt32 stamp = currentStamp);
void PokeU32(Bytes *bytes, size_t offset, GeUInt32 value);
GeUInt32 PeekU32(const Bytes &bytes, size_t offset);

// Where the length word of each chunk header of a file lies, after those of
// the chunks around it (outermost first, the chunk's own last), in file
// order. Chunks are looked for in the bodies of containers (the types
// ChunkIsComplex names, and extensions), not in other bodies.
std::vector<std::vector<size_t>> NestedChunkLengths(const Bytes &file);

// A read stream over a heap block holding exactly the given bytes; the block
// lives until the reader goes out of scope, the stream is closed with it.
class MemoryReader
{
public:
    explicit MemoryReader(const Bytes &bytes);
    ~MemoryReader();
    MemoryReader(const MemoryReader &) = delete;
    MemoryReader &operator=(const MemoryReader &) = delete;

    GeStream *stream() const { return readStream; }
    // Bytes not yet read.
    GeUInt32 Remaining() const;

private:
    GeUInt8 *block;
    GeStream *readStream;
};

// A stream that writes to memory; Take closes it and returns what it holds.
GeStream *OpenWriter();
Bytes TakeWritten(GeStream *stream);

// The engine with the game's file set-up: the file-system manager open, a
// Win32 file system "unc" of 20 file objects registered as the default, and
// a fresh temporary folder (an absolute path) removed afterwards.
class FileSystemTest : public EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string &name) const { return folder + "/" + name; }
    void WriteFile(const std::string &name, const std::string &content) const;
    std::string ReadFile(const std::string &name) const;

    GtFileSystem *fs = nullptr;
    std::string folder;
};

// The pending error as {plugin id, code}, cleared.
std::pair<GeInt32, GeInt32> TakeErrorPair();
// A core code as GeErrorGet reports it, and a common code.
std::pair<GeInt32, GeInt32> CoreError(GeInt32 code);
std::pair<GeInt32, GeInt32> CommonError(GeInt32 code);

#endif
