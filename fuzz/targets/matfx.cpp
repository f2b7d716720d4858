// Material effects: a material chunk whose extension carries effect data,
// read on the Direct3D 9 driver with a current dictionary of textures that
// the texture blocks may name (so bumped textures are built from them); the
// material is written back and read again and both must carry the same
// effects. The same bytes also go to the atomic flag reader. Memory and file
// streams must agree.
#include <cstdio>

#include "plcore/gechunk.h"
#include "plugin/matfx/gpmatfx.h"
#include "support/fuzztarget.h"
#include "support/matfxdescribe.h"
#include "world/bamatstream.h"
#include "world/baworldplugin.h"

bool FuzzTargetNeedsD3D9(void)
{
    return true;
}

// The textures that inputs may name, in a current dictionary made for one
// input (none may outlive the engine): a base, a smaller bump map and an
// environment map, all 32-bit.
static GeTexDictionary *MakeTextures(void)
{
    GeTexDictionary *dictionary = GeTexDictionaryCreate();
    GeTexDictionarySetCurrent(dictionary);
    const struct
    {
        const char *name;
        GeInt32 size;
        GeUInt32 texel;
    } textures[] = {{"base", 16, 0xFF336699u}, {"bump", 8, 0xFF00C000u}, {"env", 8, 0x80FFFFFFu}};
    for (const auto &t : textures)
    {
        GeRaster *raster =
            GeRasterCreate(t.size, t.size, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
        GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKWRITE);
        for (GeInt32 y = 0; y < t.size; y++)
            for (GeInt32 x = 0; x < t.size; x++)
                ((GeUInt32 *)(pixels + y * GeRasterGetStride(raster)))[x] = t.texel;
        GeRasterUnlock(raster);
        GeTexture *texture = GeTextureCreate(raster);
        GeTextureSetName(texture, t.name);
        GeTexDictionaryAddTexture(dictionary, texture);
    }
    return dictionary;
}

static GpMaterial *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_MATERIAL, nullptr, nullptr))
        return nullptr;
    return GpMaterialStreamRead(stream);
}

static std::string ReadMaterial(GeStream *stream)
{
    GpMaterial *material = ReadChunk(stream);
    if (!material)
        return "refused";
    const std::string description = DescribeEffects(material);
    GeStream *writer = FuzzOpenWriter();
    if (!GpMaterialStreamWrite(material, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    GpMaterial *copy = ReadChunk(reader);
    FuzzCloseStream(reader);
    if (!copy || DescribeEffects(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeEffects(copy).c_str() : "refused");
        abort();
    }
    GpMaterialDestroy(copy);
    GpMaterialDestroy(material);
    return description;
}

// The whole input is the flag's sub-chunk.
static GeInt32 inputLength = 0;

static std::string ReadAtomicFlag(GeStream *stream)
{
    GpAtomic *atomic = GpAtomicCreate();
    const BOOL read = MatFXAtomicStreamRead(stream, inputLength, atomic, 0, 0) != nullptr;
    const std::string description =
        read ? "flag " + std::to_string(GpMatFXAtomicQueryEffects(atomic)) : "refused";
    GpAtomicDestroy(atomic);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    GeTexDictionary *dictionary = MakeTextures();
    FuzzReadBothStreams(data, size, ReadMaterial);
    inputLength = size > 0x7FFFFFFF ? 0x7FFFFFFF : (GeInt32)size;
    FuzzReadBothStreams(data, size, ReadAtomicFlag);
    GeTexDictionaryDestroy(dictionary);
    FuzzEndInput();
    return 0;
}

// One material of each kind, on the base texture where it has one.
void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    GeTexDictionary *dictionary = MakeTextures();
    GeTexture *base = GeTexDictionaryFindNamedTexture(dictionary, "base");
    GeTexture *bump = GeTexDictionaryFindNamedTexture(dictionary, "bump");
    GeTexture *env = GeTexDictionaryFindNamedTexture(dictionary, "env");
    for (GeInt32 kind = gpMATFXEFFECTBUMPMAP; kind < gpMATFXEFFECTMAX; kind++)
    {
        GpMaterial *material = GpMaterialCreate();
        GpMaterialSetTexture(material, base);
        GpMatFXMaterialSetEffects(material, kind);
        if (kind == gpMATFXEFFECTBUMPMAP || kind == gpMATFXEFFECTBUMPENVMAP)
            GpMatFXMaterialSetupBumpMap(material, bump, nullptr, 0.5f);
        if (kind == gpMATFXEFFECTENVMAP || kind == gpMATFXEFFECTBUMPENVMAP)
            GpMatFXMaterialSetupEnvMap(material, env, nullptr, TRUE, 0.25f);
        if (kind == gpMATFXEFFECTDUAL || kind == gpMATFXEFFECTDUALUVTRANSFORM)
            GpMatFXMaterialSetupDualTexture(material, env, 9, 1);
        GeStream *stream = FuzzOpenWriter();
        GpMaterialStreamWrite(material, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GpMaterialDestroy(material);
    }
    const GeUInt8 flag[] = {1, 0, 0, 0};
    seeds->push_back(FuzzBytes(flag, flag + sizeof(flag)));
    GeTexDictionaryDestroy(dictionary);
}
