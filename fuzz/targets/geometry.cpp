// Geometry chunks: a geometry read from the bytes is written back and read
// again (the two must describe the same geometry) unless its materials'
// vertex ranges overlap, which the writer refuses. Nothing may stay alive
// once it is destroyed. Memory and file streams must agree.
#include <cstdio>

#include "plcore/gechunk.h"
#include "support/fuzzgeometry.h"
#include "support/fuzztarget.h"
#include "support/modelbuilder.h"
#include "world/bageosort.h"
#include "world/bageostream.h"
#include "world/baworldplugin.h"

static void CheckRoundTrip(const GpGeometry *geometry, const std::string &description)
{
    BOOL sorted = TRUE;
    if (geometry->matList.numMaterials > 1 &&
        (!GpGeometryIsCorrectlySorted((GpGeometry *)geometry, &sorted) || !sorted))
        return;
    GeStream *stream = FuzzOpenWriter();
    if (!GpGeometryStreamWrite(geometry, stream))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    if (bytes.size() != 12 + GpGeometryStreamGetSize(geometry))
        abort();
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    GpGeometry *copy = FuzzReadGeometryChunk(stream);
    FuzzCloseStream(stream);
    if (!copy || DescribeGeometry(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeGeometry(copy).c_str() : "refused");
        abort();
    }
    GpGeometryDestroy(copy);
}

static std::string ReadGeometry(GeStream *stream)
{
    GpGeometry *geometry = FuzzReadGeometryChunk(stream);
    if (!geometry)
        return "refused";
    std::string description = DescribeGeometry(geometry);
    CheckRoundTrip(geometry, description);
    GpGeometryDestroy(geometry);
    if (GEMODULEGLOBALS(GpGeometryGlobals, geometryModule)->numGeometries != 0)
        abort();
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadGeometry);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    GpGeometry *geometries[] = {BuildCube(), BuildQuad({10, 20, 30, 40}), BuildMorphPair(),
                                GpGeometryCreateSpace(3.0f)};
    for (GpGeometry *geometry : geometries)
    {
        GeStream *stream = FuzzOpenWriter();
        GpGeometryStreamWrite(geometry, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GpGeometryDestroy(geometry);
    }
}
