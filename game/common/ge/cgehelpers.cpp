// cgehelpers.cpp - reading a clump or a world from the first chunk of its
// kind in a file, the empty world, a light with its settings, and an
// atomic's texture.
#include "common/ge/cgehelpers.h"

#include "common/ge/cacheerror.h"
#include "common/ge/texturereport.h"
#include "plcore/gechunk.h"
#include "plcore/gestream.h"
#include "world/babinwor.h"
#include "world/baclumpstream.h"
#include "world/bageomet.h"
#include "world/bamateri.h"
#include "world/baworldplugin.h"

namespace
{
const GeReal kEmptyWorldHalfSize = 640.0f;
// Far above any level or model (the game's largest is under 200 KB): a
// larger file is refused unread, so that no file holds the loading screen
// for long. Within it the engine refuses a level of more sectors than any
// level has, so a file of empty sectors is refused after its header; a
// level of full sectors, as lists or made into strips, reads in under a
// second.
const GeUInt64 kFileMaxBytes = 64u << 20;

// The model or level of the stream: a texture name it holds that the engine
// refuses is told with the file's name.
GpClump *ReadClumpHolding(GeStream *stream, const char *name)
{
    CTextureNameHolder holder("model", name);
    return GpClumpStreamRead(stream);
}

GpWorld *ReadWorldHolding(GeStream *stream, const char *name)
{
    CTextureNameHolder holder("level", name);
    return GpWorldStreamRead(stream);
}
} // namespace

GpClump *ReadClumpFile(const char *name)
{
    CacheClearEngineError();
    CacheForgetTextureDamage();
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, name);
    if (stream == nullptr)
    {
        CacheReportUnreadable("model", name);
        return nullptr;
    }
    GpClump *clump = nullptr;
    if (_geStreamGetRemaining(stream) > kFileMaxBytes)
    {
        CacheReportRefused("model", name, "the file is larger than any model (over 64 MB)");
    }
    else if (!GeStreamFindChunk(stream, gpID_CLUMP, NULL, NULL))
    {
        CacheReportSearchFailure(stream, "model", name, "the file holds no model");
    }
    else if ((clump = ReadClumpHolding(stream, name)) == nullptr)
    {
        CacheReportUnreadable("model", name);
    }
    else
    {
        CacheReportTextureDamage("model", name);
    }
    GeStreamClose(stream, NULL);
    return clump;
}

GpWorld *ReadWorldFile(const char *fileName)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, fileName);
    if (stream == nullptr)
    {
        CacheReportRefused("level", fileName, "the file cannot be opened");
        return nullptr;
    }
    GpWorld *world = nullptr;
    CacheClearEngineError();
    CacheForgetTextureDamage();
    if (_geStreamGetRemaining(stream) > kFileMaxBytes)
    {
        CacheReportRefused("level", fileName, "the file is larger than any level (over 64 MB)");
    }
    else if (!GeStreamFindChunk(stream, gpID_WORLD, NULL, NULL))
    {
        CacheReportSearchFailure(stream, "level", fileName, "the file holds no world");
    }
    else if ((world = ReadWorldHolding(stream, fileName)) == nullptr)
    {
        CacheReportUnreadable("level", fileName);
    }
    else
    {
        CacheReportTextureDamage("level", fileName);
    }
    GeStreamClose(stream, NULL);
    return world;
}

GpWorld *CreateEmptyWorld()
{
    const GeBBox box = {{kEmptyWorldHalfSize, kEmptyWorldHalfSize, kEmptyWorldHalfSize},
                        {-kEmptyWorldHalfSize, -kEmptyWorldHalfSize, -kEmptyWorldHalfSize}};
    return GpWorldCreate(&box);
}

GpLight *CreateLightWith(GeInt32 kind, const GeRGBAReal &colour, GeReal radius, GeReal coneAngle, GeUInt32 flags,
                         GeFrame *frame)
{
    GpLight *light = GpLightCreate(kind);
    if (light == nullptr)
    {
        return nullptr;
    }
    GpLightSetColor(light, &colour);
    GpLightSetRadius(light, radius);
    GpLightSetConeAngle(light, coneAngle);
    GpLightSetFlags(light, flags);
    if (frame)
    {
        GpLightSetFrame(light, frame);
    }
    return light;
}

GpAtomic *SetAtomicTextureCallBack(GpAtomic *atomic, void *texture)
{
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    GeInt32 count = geometry ? GpGeometryGetNumMaterials(geometry) : 0;
    if (count > 0)
    {
        GpMaterialSetTexture(GpGeometryGetMaterial(geometry, count - 1), static_cast<GeTexture *>(texture));
    }
    return atomic;
}
