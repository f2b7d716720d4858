// Chunk headers, the chunk search and the typed reads: the first struct
// chunk is searched for and read as 32-bit, 16-bit or real values, then the
// remaining headers are walked; memory and file streams must agree.
#include <cstdio>
#include <cstring>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"

// Reads a chunk stream for the fuzzer. It finds the first struct chunk and reads up to 256 bytes
// of it as 32-bit, 16-bit or real values, chosen by its length modulo 3. It then skips the rest of
// that chunk and walks up to 64 following chunk headers. The outcome string records each step, so
// FuzzReadBothStreams can compare the memory and file streams. FuzzTargetSeeds writes three
// inputs, each a container header around a struct, a four-byte string leaf and an extension header
// with another stamp.
static std::string ReadChunks(GeStream *stream)
{
    std::string outcome;
    char text[64];
    GeUInt32 length = 0, version = 0;
    if (!GeStreamFindChunk(stream, geID_STRUCT, &length, &version))
        return "no struct";
    snprintf(text, sizeof(text), "struct %u v%x;", length, version);
    outcome += text;

    GeInt32 values[64];
    // The read size is capped at sizeof(values), 256 bytes, and rounded down to a multiple of 4: a
    // length of 10 gives 8, and a length of 300 gives 256.
    GeUInt32 bytes = (length < sizeof(values) ? length : (GeUInt32)sizeof(values)) & ~3u;
    GeStream *read = nullptr;
    // The seeds give 16 bytes of words (16 % 3 = 1, a 16-bit read), 12 bytes of shorts (0, a
    // 32-bit read) and 20 bytes of reals (2, a real read).
    switch (length % 3)
    {
    case 0:
        read = GeStreamReadInt32(stream, values, bytes);
        break;
    case 1:
        read = GeStreamReadInt16(stream, (GeInt16 *)values, bytes);
        break;
    default:
        read = GeStreamReadReal(stream, (GeReal *)values, bytes);
        break;
    }
    // When bytes is zero, the read's result is not looked at.
    if (bytes && !read)
        return outcome + " short";
    // Each 4-byte slot is printed as one word whatever type filled it, so a 16-bit read shows two
    // values per word.
    for (GeUInt32 i = 0; i < bytes / 4; i++)
    {
        snprintf(text, sizeof(text), " %08x", (GeUInt32)values[i]);
        outcome += text;
    }
    // Skipping the unread tail puts the stream at the next header, where the walk starts.
    if (length > bytes && !GeStreamSkip(stream, length - bytes))
        return outcome + " skip failed";

    for (int chunks = 0; chunks < 64; chunks++)
    {
        GeChunkHeaderInfo info;
        if (!GeStreamReadChunkHeaderInfo(stream, &info))
            return outcome + " end";
        snprintf(text, sizeof(text), "; %u:%u v%x b%u %d", info.type, info.length, info.version,
                 info.buildNum, info.isComplex);
        outcome += text;
        // A complex chunk's body is not skipped, so its children are walked next as headers.
        if (!info.isComplex && !GeStreamSkip(stream, info.length))
            return outcome + " skip failed";
    }
    return outcome;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadChunks);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    const GeInt32 words[] = {1, -2, 0x7FFFFFFF, 0x12345678};
    const GeInt16 shorts[] = {1, -2, 300, 0x7FFF, 5, 6};
    const GeReal reals[] = {1.0f, -0.5f, 1e30f, 0.0f, 3.25f};
    for (int kind = 0; kind < 3; kind++)
    {
        GeStream *stream = FuzzOpenWriter();
        // A container around a struct, a leaf and an old-stamped chunk.
        _geStreamWriteVersionedChunkHeader(stream, geID_CAMERA, 0, 0x35000, 0);
        switch (kind)
        {
        case 0:
            GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(words));
            GeStreamWriteInt32(stream, words, sizeof(words));
            break;
        case 1:
            GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(shorts));
            GeStreamWriteInt16(stream, shorts, sizeof(shorts));
            break;
        default:
            GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(reals));
            GeStreamWriteReal(stream, reals, sizeof(reals));
            break;
        }
        GeStreamWriteChunkHeader(stream, geID_STRING, 4);
        // Only the first word goes out, matching the string chunk's length of 4.
        GeStreamWriteInt32(stream, words, 4);
        _geStreamWriteVersionedChunkHeader(stream, geID_EXTENSION, 0, 0x36000, 7);
        seeds->push_back(FuzzTakeWritten(stream));
    }
}
