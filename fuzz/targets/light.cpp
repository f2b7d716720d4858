// Light chunks: a light read from the bytes is written back and read again
// (the two must agree). Memory and file streams must agree.
#include <cstdio>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "world/balight.h"
#include "world/baworldplugin.h"

// Finds the light chunk, then reads the light after it. Both the first read and the copy use this,
// so both see the same framing.
static GpLight *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_LIGHT, nullptr, nullptr))
        return nullptr;
    return GpLightStreamRead(stream);
}

static std::string DescribeLight(const GpLight *light)
{
    char text[160];
    // %a prints each float in exact hexadecimal, so any bit change in radius, colour or cone shows
    // in the comparison. The private flags are included as well.
    snprintf(text, sizeof(text), "light %d flags %u private %u radius %a colour %a %a %a %a cos %a",
             GpLightGetType(light), GpLightGetFlags(light), geObjectGetPrivateFlags(light),
             (double)light->radius, (double)light->color.red, (double)light->color.green,
             (double)light->color.blue, (double)light->color.alpha, (double)light->minusCosAngle);
    return text;
}

static std::string ReadLight(GeStream *stream)
{
    GpLight *light = ReadChunk(stream);
    if (!light)
        return "refused";
    std::string description = DescribeLight(light);
    GeStream *writer = FuzzOpenWriter();
    // A light that was read must always be writable again. Failure aborts.
    if (!GpLightStreamWrite(light, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    GpLight *copy = ReadChunk(reader);
    FuzzCloseStream(reader);
    // A copy that is refused or described differently prints both descriptions and aborts.
    if (!copy || DescribeLight(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeLight(copy).c_str() : "refused");
        abort();
    }
    GpLightDestroy(copy);
    GpLightDestroy(light);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadLight);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    const GeRGBAReal warm = {1.0f, 0.5f, 0.25f, 1.0f};
    // One seed per light kind, each with the same colour, radius and cone angle.
    for (GeInt32 kind : {gpLIGHTDIRECTIONAL, gpLIGHTAMBIENT, gpLIGHTPOINT, gpLIGHTSPOT})
    {
        GpLight *light = GpLightCreate(kind);
        GpLightSetColor(light, &warm);
        GpLightSetRadius(light, 25.0f);
        // The cone angle is set even for lights that are not spots, so every seed carries a set
        // value in its cone field.
        GpLightSetConeAngle(light, 0.75f);
        GeStream *stream = FuzzOpenWriter();
        GpLightStreamWrite(light, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GpLightDestroy(light);
    }
}
