// Clump chunks (model files): a clump read from the bytes is written back
// and read again (the two must describe the same model) unless one of its
// geometries has overlapping material ranges, which the writer refuses.
// Its atomics' world bounding spheres are taken, as drawing does first.
// Nothing may stay alive once it is destroyed. Memory and file streams must
// agree.
#include <cstdio>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "support/modelbuilder.h"
#include "world/baclumpstream.h"
#include "world/bageosort.h"
#include "world/baworldplugin.h"

static GpClump *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_CLUMP, nullptr, nullptr))
        return nullptr;
    return GpClumpStreamRead(stream);
}

static GpAtomic *CheckSorted(GpAtomic *atomic, void *data)
{
    BOOL sorted = TRUE;
    GpGeometry *geometry = atomic->geometry;
    if (geometry->matList.numMaterials > 1 &&
        (!GpGeometryIsCorrectlySorted(geometry, &sorted) || !sorted))
    {
        *(bool *)data = false;
        return nullptr;
    }
    return atomic;
}

static void CheckRoundTrip(GpClump *clump, const std::string &description)
{
    bool writable = true;
    GpClumpForAllAtomics(clump, CheckSorted, &writable);
    if (!writable)
        return;
    GeStream *writer = FuzzOpenWriter();
    if (!GpClumpStreamWrite(clump, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    if (bytes.size() != 12 + GpClumpStreamGetSize(clump))
        abort();
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    GpClump *copy = ReadChunk(reader);
    FuzzCloseStream(reader);
    if (!copy || DescribeClump(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeClump(copy).c_str() : "refused");
        abort();
    }
    GpClumpDestroy(copy);
}

static GpAtomic *TakeWorldSphere(GpAtomic *atomic, void *)
{
    if (GpAtomicGetFrame(atomic))
        GpAtomicGetWorldBoundingSphere(atomic);
    return atomic;
}

static std::string ReadClump(GeStream *stream)
{
    GpClump *clump = ReadChunk(stream);
    if (!clump)
        return "refused";
    GpClumpForAllAtomics(clump, TakeWorldSphere, nullptr);
    std::string description = DescribeClump(clump);
    CheckRoundTrip(clump, description);
    GpClumpDestroy(clump);
    if (GEMODULEGLOBALS(GpGeometryGlobals, geometryModule)->numGeometries != 0)
        abort();
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadClump);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    GpClump *scene = BuildSceneClump();
    GeStream *stream = FuzzOpenWriter();
    GpClumpStreamWrite(scene, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    GpClumpDestroy(scene);

    const GeV3d origin = {0.0f, 0.0f, 0.0f};
    GpClump *space = GpClumpCreateSpace(&origin, 2.0f);
    stream = FuzzOpenWriter();
    GpClumpStreamWrite(space, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    GpClumpDestroy(space);
}
