// Materials: a material chunk read into a new material, which is written
// back and read again (the two must agree); then the struct alone through
// the chunk-info reader. Memory and file streams must agree.
#include <cstdio>
#include <cstring>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "world/bamatstream.h"
#include "world/baworldplugin.h"

static std::string DescribeMaterial(GpMaterial *material)
{
    const GeRGBA *c = GpMaterialGetColor(material);
    const GpSurfaceProperties *p = GpMaterialGetSurfaceProperties(material);
    GeUInt32 props[3];
    // The surface properties are copied as three raw 32-bit words, so the two reads are compared
    // by bit pattern rather than by float equality.
    memcpy(props, p, sizeof(props));
    char text[96];
    snprintf(text, sizeof(text), "material %02x%02x%02x%02x %08x %08x %08x %s", c->red, c->green,
             c->blue, c->alpha, props[0], props[1], props[2],
             GpMaterialGetTexture(material) ? "textured" : "plain");
    std::string description = text;
    const FuzzWords *words = FuzzMaterialWords(material);
    // The extra words held with the material are appended one by one, so a change in their count
    // or values shows in the comparison.
    for (GeInt32 i = 0; i < words->count; i++)
    {
        snprintf(text, sizeof(text), " %08x", (GeUInt32)words->words[i]);
        description += text;
    }
    return description;
}

static void CheckRoundTrip(GpMaterial *material, const std::string &description)
{
    GeStream *stream = FuzzOpenWriter();
    if (!GpMaterialStreamWrite(material, stream))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    // The written bytes must be 12 more than the reported size, so writer and size function agree.
    if (bytes.size() != 12 + GpMaterialStreamGetSize(material))
        abort();
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    GpMaterial *copy = nullptr;
    // If the chunk is not found, copy stays null and the check below reports "refused".
    if (GeStreamFindChunk(stream, gpID_MATERIAL, nullptr, nullptr))
        copy = GpMaterialStreamRead(stream);
    FuzzCloseStream(stream);
    if (!copy || DescribeMaterial(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeMaterial(copy).c_str() : "refused");
        abort();
    }
    GpMaterialDestroy(copy);
}

static std::string ReadMaterial(GeStream *stream)
{
    // "no chunk" and "refused" are kept apart, so a missing chunk and a failed read give different
    // descriptions.
    if (!GeStreamFindChunk(stream, gpID_MATERIAL, nullptr, nullptr))
        return "no chunk";
    GpMaterial *material = GpMaterialStreamRead(stream);
    if (!material)
        return "refused";
    std::string description = DescribeMaterial(material);
    CheckRoundTrip(material, description);
    GpMaterialDestroy(material);
    return description;
}

static std::string ReadChunkInfo(GeStream *stream)
{
    GpMaterialChunkInfo info;
    GeInt32 bytesRead = 0;
    // This runs on the raw input with no chunk search, and reports only how many bytes the struct
    // reader used.
    if (!_gpMaterialChunkInfoRead(stream, &info, &bytesRead))
        return "refused";
    return "info " + std::to_string(bytesRead);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadMaterial);
    FuzzReadBothStreams(data, size, ReadChunkInfo);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // The first seed is a default material, with no texture or extra words.
    GpMaterial *material = GpMaterialCreate();
    GeStream *stream = FuzzOpenWriter();
    GpMaterialStreamWrite(material, stream);
    seeds->push_back(FuzzTakeWritten(stream));

    const GeRGBA color = {10, 20, 30, 128};
    const GpSurfaceProperties props = {0.5f, 0.25f, 0.75f};
    GpMaterialSetColor(material, &color);
    GpMaterialSetSurfaceProperties(material, &props);
    FuzzMaterialWords(material)->count = 2;
    FuzzMaterialWords(material)->words[0] = 0x01020304;
    // Stored as a signed value, so it prints as fffffffb through the unsigned cast in
    // DescribeMaterial.
    FuzzMaterialWords(material)->words[1] = -5;
    GeTexture *texture = GeTextureCreate(nullptr);
    GeTextureSetName(texture, "fuzzbark");
    GpMaterialSetTexture(material, texture);
    GeTextureDestroy(texture);
    stream = FuzzOpenWriter();
    GpMaterialStreamWrite(material, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    GpMaterialDestroy(material);
}
