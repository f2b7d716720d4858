// Chunk groups: a group's start chunk found and read (its name through the
// string-chunk reader), then its end chunk; memory and file streams must
// agree.
#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/gechunkgroup.h"
#include "plcore/gestringchunk.h"
#include "support/fuzztarget.h"

static std::string ReadGroup(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, geID_CHUNKGROUPSTART, nullptr, nullptr))
        return "no group";
    GeChunkGroup *group = GeChunkGroupBeginStreamRead(stream);
    if (!group)
        return "refused";
    // A group's name always fits its record, terminator included.
    if (!memchr(group->name, 0, sizeof(group->name)))
        abort();
    std::string outcome = std::string("group '") + group->name + "'";
    GeChunkGroupEndStreamRead(group);
    GeChunkGroupDestroy(group);
    GeUInt32 length = 0;
    if (GeStreamFindChunk(stream, geID_CHUNKGROUPEND, &length, nullptr))
        outcome += " end " + std::to_string(length);
    return outcome;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadGroup);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (const char *name : {"", "abc", "a name of 31 characters exactly"})
    {
        GeChunkGroup *group = GeChunkGroupCreate();
        GeChunkGroupSetName(group, name);
        GeStream *stream = FuzzOpenWriter();
        GeChunkGroupBeginStreamWrite(group, stream);
        _geStringStreamWrite("grouped", stream);
        GeChunkGroupEndStreamWrite(group, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GeChunkGroupDestroy(group);
    }
}
