// bamatstream.cpp - the material chunk: the struct record, the texture chunk
// of a textured material, the plugin data; and the material's render rights.
#include "world/bamatstream.h"

#include <cstring>

#include "getexturestream.h"
#include "plcore/gechunk.h"
#include "world/bachunk.h"
#include "world/barights.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

static_assert(sizeof(GpMaterialChunkInfo) == 28, "the material struct holds 28 bytes");

// Structs shorter than flags, colour, unused and textured are refused.
#define gpMATERIALSTRUCTMINSIZE 16
// The chunk body without texture and plugin data: struct header and record,
// extension header.
#define gpMATERIALCHUNKFIXEDSIZE \
    (geCHUNKHEADERSIZE + sizeof(GpMaterialChunkInfo) + geCHUNKHEADERSIZE)

// Rights read from the material being read.
static GpPluginRights materialRights;

static BOOL MaterialReadStruct(GeStream *stream, GpMaterialChunkInfo *info, GeUInt32 *length);
static BOOL MaterialReadTexture(GeStream *stream, GpMaterial *material);

GpMaterial *GpMaterialStreamRead(GeStream *stream)
{
    GEASSERT(stream);
    GeStreamChunkScope scope(stream);
    GpMaterialChunkInfo info;
    GeUInt32 length;
    if (!MaterialReadStruct(stream, &info, &length))
        return NULL;

    GpMaterial *material = GpMaterialCreate();
    if (!material)
        return NULL;
    material->color = info.color;
    // A struct without them gives 0, 0, 0 (it was read into a cleared record).
    material->surfaceProps = info.surfaceProps;

    if (info.textured && !MaterialReadTexture(stream, material))
    {
        GpMaterialDestroy(material);
        return NULL;
    }

    materialRights.pluginID = 0;
    materialRights.extraData = 0;
    if (!_gePluginRegistryReadDataChunks(&materialTKList, stream, material))
    {
        GpMaterialDestroy(material);
        return NULL;
    }
    _gpRightsInvoke(&materialTKList, &materialRights, material);
    return material;
}

const GpMaterial *GpMaterialStreamWrite(const GpMaterial *material, GeStream *stream)
{
    GEASSERT(material);
    GEASSERT(stream);
    GpMaterialChunkInfo info;
    info.flags = 0;
    info.color = material->color;
    info.unused = 0;
    info.textured = material->texture ? 1 : 0;
    info.surfaceProps = material->surfaceProps;
    // Everything but the colour bytes is a little-endian word.
    GeMemLittleEndian32(&info.flags, sizeof(info.flags));
    GeMemLittleEndian32(&info.unused, sizeof(GeInt32) * 2 + sizeof(info.surfaceProps));

    if (!GeStreamWriteChunkHeader(stream, gpID_MATERIAL, GpMaterialStreamGetSize(material)))
        return NULL;
    if (!GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(info)))
        return NULL;
    if (!GeStreamWrite(stream, &info, sizeof(info)))
        return NULL;
    if (material->texture && !GeTextureStreamWrite(material->texture, stream))
        return NULL;
    if (!_gePluginRegistryWriteDataChunks(&materialTKList, stream, material))
        return NULL;
    return material;
}

GeUInt32 GpMaterialStreamGetSize(const GpMaterial *material)
{
    GEASSERT(material);
    GeUInt32 size = (GeUInt32)gpMATERIALCHUNKFIXEDSIZE +
                    (GeUInt32)_gePluginRegistryGetSize(&materialTKList, material);
    if (material->texture)
        size += geCHUNKHEADERSIZE + GeTextureStreamGetSize(material->texture);
    return size;
}

GeError *GpMaterialStreamTakeTextureDamage(GeError *damage)
{
    GEASSERT(damage);
    GeError *kept = &GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->textureDamage;
    *damage = *kept;
    *kept = {0, E_GE_NOERROR};
    return damage;
}

GpMaterialChunkInfo *_gpMaterialChunkInfoRead(GeStream *stream, GpMaterialChunkInfo *info,
                                              GeInt32 *bytesRead)
{
    GEASSERT(stream);
    GEASSERT(info);
    GEASSERT(bytesRead);
    GeUInt32 length;
    if (!MaterialReadStruct(stream, info, &length))
        return NULL;
    if (length <= gpMATERIALSTRUCTMINSIZE)
        info->surfaceProps = {1.0f, 1.0f, 1.0f};
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    return info;
}

GeStream *_gpReadMaterialRights(GeStream *stream, GeInt32 length, void *object,
                                GeInt32 offset, GeInt32 size)
{
    (void)object;
    (void)offset;
    (void)size;
    return _gpRightsStreamRead(stream, length, &materialRights);
}

GeStream *_gpWriteMaterialRights(GeStream *stream, GeInt32 length, const void *object,
                                 GeInt32 offset, GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    return _gpRightsStreamWrite(stream, ((const GpMaterial *)object)->pipeline);
}

GeInt32 _gpSizeMaterialRights(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    return _gpRightsStreamGetSize(((const GpMaterial *)object)->pipeline);
}

// ---------------------------------------------------------------------------
// Internal helpers

// Finds the struct chunk and reads it into a cleared record: fields beyond a
// struct of 16 to 28 bytes stay 0, a shorter struct is refused, bytes beyond
// 28 are skipped.
static BOOL MaterialReadStruct(GeStream *stream, GpMaterialChunkInfo *info, GeUInt32 *length)
{
    if (!_gpStreamFindChunk(stream, geID_STRUCT, length))
        return FALSE;
    if (*length < gpMATERIALSTRUCTMINSIZE)
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    memset(info, 0, sizeof(*info));
    GeUInt32 recordBytes = *length < sizeof(*info) ? *length : (GeUInt32)sizeof(*info);
    if (GeStreamRead(stream, info, recordBytes) != recordBytes)
    {
        GPWORLDERROR(E_GE_READ);
        return FALSE;
    }
    if (*length > recordBytes && !_gpStreamDiscard(stream, *length - recordBytes))
        return FALSE;
    GeMemNative32(&info->flags, sizeof(info->flags));
    GeMemNative32(&info->unused, sizeof(GeInt32) * 2 + sizeof(info->surfaceProps));
    return TRUE;
}

// Reads the texture chunk that follows a textured struct. Names that find
// no texture, or a chunk damaged within its length, leave the material
// untextured; the first damage is kept to be taken. The texture read's error
// does not stay pending (one pending from before does), so that a later
// failure of the material's reader is told as its own. Whatever the texture
// reader left of the chunk is skipped, so the plugin data is read from its
// start.
static BOOL MaterialReadTexture(GeStream *stream, GpMaterial *material)
{
    GeUInt32 length;
    if (!_gpStreamFindChunk(stream, geID_TEXTURE, &length))
        return FALSE;
    GeUInt64 start = _geStreamGetOffset(stream);
    GeError before, during;
    GeErrorGet(&before);
    BOOL whole = _geTextureStreamReadChunk(stream, &material->texture);
    GeErrorGet(&during);
    GeError *kept = &GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->textureDamage;
    if (!whole && kept->pluginID == 0 && kept->errorCode == E_GE_NOERROR)
        *kept = during;
    GeErrorSet(&before);
    GeUInt64 consumed = _geStreamGetOffset(stream) - start;
    if (consumed > length)
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    return _gpStreamDiscard(stream, (GeUInt32)(length - consumed));
}
