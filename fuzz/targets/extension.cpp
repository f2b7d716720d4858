// Extension chunks: plugin data read into a frame (a plugin that is
// registered, one that is not) and the same chunk skipped; memory and file
// streams must agree.
#include <cstdio>

#include "geframe.h"
#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"
#include "support/fuzztarget.h"

static std::string ReadExtension(GeStream *stream)
{
    GeFrame *frame = GeFrameCreate();
    if (!frame)
        abort();
    std::string outcome = "refused";
    if (_gePluginRegistryReadDataChunks(&frameTKList, stream, frame))
    {
        const FuzzWords *words = FuzzFrameWords(frame);
        outcome = "read";
        char text[16];
        for (GeInt32 i = 0; i < words->count; i++)
        {
            snprintf(text, sizeof(text), " %08x", (GeUInt32)words->words[i]);
            outcome += text;
        }
    }
    GeFrameDestroy(frame);
    // The rest of the stream as a second extension, skipped.
    outcome += _gePluginRegistrySkipDataChunks(&frameTKList, stream) ? "; skipped" : "; not skipped";
    return outcome;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadExtension);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    GeFrame *frame = GeFrameCreate();
    FuzzWords *words = FuzzFrameWords(frame);
    GeStream *stream = FuzzOpenWriter();
    _gePluginRegistryWriteDataChunks(&frameTKList, stream, frame); // empty
    words->count = 3;
    words->words[0] = 11;
    words->words[1] = -22;
    words->words[2] = 0x33333333;
    _gePluginRegistryWriteDataChunks(&frameTKList, stream, frame);
    seeds->push_back(FuzzTakeWritten(stream));

    // A sub-chunk of a plugin that is not registered before the known one.
    stream = FuzzOpenWriter();
    GeStreamWriteChunkHeader(stream, geID_EXTENSION, 12 + 4 + 12 + 8);
    const GeInt32 other = 0x5A5A5A5A;
    GeStreamWriteChunkHeader(stream, 0x0120, sizeof(other));
    GeStreamWriteInt32(stream, &other, sizeof(other));
    GeStreamWriteChunkHeader(stream, fuzzWordsPluginID, 8);
    GeStreamWriteInt32(stream, words->words, 8);
    _gePluginRegistryWriteDataChunks(&frameTKList, stream, frame);
    seeds->push_back(FuzzTakeWritten(stream));
    GeFrameDestroy(frame);
}
