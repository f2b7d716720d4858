// Standalone atomic chunks: an atomic read from the bytes (with its own
// geometry) is written back and read again (the two must describe the same
// atomic) unless its geometry's material ranges overlap, which the writer
// refuses. Nothing may stay alive once it is destroyed. Memory and file
// streams must agree.
#include <cstdio>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "support/modelbuilder.h"
#include "world/baclumpstream.h"
#include "world/bageosort.h"
#include "world/baworldplugin.h"

static GpAtomic *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_ATOMIC, nullptr, nullptr))
        return nullptr;
    return GpAtomicStreamRead(stream);
}

static std::string DescribeAtomic(const GpAtomic *atomic)
{
    return "atomic flags " + std::to_string(GpAtomicGetFlags(atomic)) + " " +
           DescribeGeometry(atomic->geometry);
}

static std::string ReadAtomic(GeStream *stream)
{
    GpAtomic *atomic = ReadChunk(stream);
    if (!atomic)
        return "refused";
    std::string description = DescribeAtomic(atomic);
    BOOL sorted = TRUE;
    const GpGeometry *geometry = atomic->geometry;
    if (geometry->matList.numMaterials < 2 ||
        (GpGeometryIsCorrectlySorted((GpGeometry *)geometry, &sorted) && sorted))
    {
        GeStream *writer = FuzzOpenWriter();
        if (!GpAtomicStreamWrite(atomic, writer))
            abort();
        FuzzBytes bytes = FuzzTakeWritten(writer);
        GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
        GpAtomic *copy = ReadChunk(reader);
        FuzzCloseStream(reader);
        if (!copy || DescribeAtomic(copy) != description)
        {
            fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                    copy ? DescribeAtomic(copy).c_str() : "refused");
            abort();
        }
        GpAtomicDestroy(copy);
    }
    GpAtomicDestroy(atomic);
    if (GEMODULEGLOBALS(GpGeometryGlobals, geometryModule)->numGeometries != 0)
        abort();
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadAtomic);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (GpGeometry *geometry : {BuildCube(), BuildQuad({1, 2, 3, 4})})
    {
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpGeometryDestroy(geometry);
        GeStream *stream = FuzzOpenWriter();
        GpAtomicStreamWrite(atomic, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GpAtomicDestroy(atomic);
    }
}
