// String chunks: the search for the next 8-bit or 16-bit string chunk and
// its read, into a new block and into a small caller buffer; memory and file
// streams must agree.
#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/gestringchunk.h"
#include "support/fuzztarget.h"

static std::string ReadStrings(GeStream *stream)
{
    std::string outcome;
    GeChar *text = _geStringStreamFindAndRead(nullptr, 0, stream);
    if (!text)
        return "none";
    // The reader promises a terminated string.
    outcome = std::string("new '") + text + "'";
    _geStringDestroy(text);

    GeChar small[12];
    if (_geStringStreamFindAndRead(small, sizeof(small), stream))
    {
        if (!memchr(small, 0, sizeof(small)))
            abort();
        outcome += std::string(" small '") + small + "'";
    }
    return outcome;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadStrings);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    const char *names[] = {"", "abc", "a texture name", "wide"};
    GeStream *stream = FuzzOpenWriter();
    for (const char *name : names)
        _geStringStreamWrite(name, stream);
    seeds->push_back(FuzzTakeWritten(stream));

    // A 16-bit string after a chunk that the search skips.
    stream = FuzzOpenWriter();
    const GeInt32 skipped = 7;
    GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(skipped));
    GeStreamWriteInt32(stream, &skipped, sizeof(skipped));
    const GeInt16 wide[] = {'m', 'a', 's', 'k', 0, 0};
    GeStreamWriteChunkHeader(stream, geID_UNICODESTRING, sizeof(wide));
    GeStreamWriteInt16(stream, wide, sizeof(wide));
    _geStringStreamWrite("after", stream);
    seeds->push_back(FuzzTakeWritten(stream));
}
