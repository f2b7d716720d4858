// World chunks (levels): a world read from the bytes is written back, read
// again and written again, and the two writes must agree; it is then
// instanced, as drawing does first. Memory and file streams must agree. On
// the Direct3D 9 driver, so that native levels read their sectors' instance
// data into device buffers and others build them.
#include <cstdio>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "geengine.h"
#include "levelbuilder/levelbuilder.h"
#include "world/babinwor.h"

bool FuzzTargetNeedsD3D9(void)
{
    return true;
}

static GpWorld *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_WORLD, nullptr, nullptr))
        return nullptr;
    return GpWorldStreamRead(stream);
}

static FuzzBytes WriteWorld(const GpWorld *world)
{
    GeStream *writer = FuzzOpenWriter();
    if (!GpWorldStreamWrite(world, writer))
        abort();
    return FuzzTakeWritten(writer);
}

// Builds every sector's device data, as the first drawing does: TRUE when
// every sector has it. A sector may fail (a device limit), but no check may
// fire.
static BOOL Instance(GpWorld *world)
{
    // Sectors are instanced through the current world's render callback.
    GESRCGLOBAL(currentWorld) = world;
    const BOOL native = GpWorldInstance(world);
    GESRCGLOBAL(currentWorld) = NULL;
    return native;
}

static std::string ReadWorld(GeStream *stream)
{
    GpWorld *world = ReadChunk(stream);
    if (!world)
        return "refused";
    FuzzBytes first = WriteWorld(world);
    Instance(world);
    GpWorldDestroy(world);
    GeStream *reader = FuzzOpenReader(first.data(), first.size());
    GpWorld *copy = ReadChunk(reader);
    FuzzCloseStream(reader);
    if (!copy || WriteWorld(copy) != first)
    {
        fprintf(stderr, "a written world %s\n", copy ? "writes back differently" : "is refused");
        abort();
    }
    GpWorldDestroy(copy);
    return std::string(first.begin(), first.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadWorld);
    return 0;
}

// A level made native by instancing its sectors, as written.
static FuzzBytes NativeLevel(void)
{
    LevelLayout layout;
    layout.columns = 3;
    layout.flags = 0x3C;
    const std::vector<GeUInt8> plain = BuildLevel(layout);
    GeStream *reader = FuzzOpenReader(plain.data(), plain.size());
    GpWorld *world = ReadChunk(reader);
    FuzzCloseStream(reader);
    if (!world || !Instance(world))
        abort();
    FuzzBytes bytes = WriteWorld(world);
    GpWorldDestroy(world);
    return bytes;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    FuzzEngineStart();
    seeds->push_back(NativeLevel());
    LevelLayout small;
    small.quadsPerSector = 1;
    seeds->push_back(BuildLevel(small));
    LevelLayout full;
    full.columns = 3;
    full.flags = 0xB8;
    full.texCoordSets = 2;
    full.sectorVersion = 0x36001;
    seeds->push_back(BuildLevel(full));
    LevelLayout native;
    native.flags = 0x0100002C;
    seeds->push_back(BuildLevel(native));
    LevelLayout one;
    one.columns = 1;
    one.rows = 1;
    seeds->push_back(BuildLevel(one));
}
