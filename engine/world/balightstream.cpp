// balightstream.cpp - the light chunk: a 24-byte struct (radius, colour,
// minus the cone's cosine, flags and kind) and the light's plugin data.
#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"
#include "world/bachunk.h"
#include "world/balight.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// The read and the write move this struct as one block of six 32-bit words, converting its byte
// order in place, so the struct must have no padding.
static_assert(sizeof(GpLightChunkInfo) == 24, "the light struct holds 24 bytes");

// Two chunk headers and the 24-byte struct; GpLightStreamGetSize adds the registry's plugin data
// size to this.
#define gpLIGHTCHUNKFIXEDSIZE (geCHUNKHEADERSIZE + sizeof(GpLightChunkInfo) + geCHUNKHEADERSIZE)

static BOOL LightReadStruct(GeStream *stream, GpLightChunkInfo *info, GeUInt32 *length);

GpLight *GpLightStreamRead(GeStream *stream)
{
    GECHECK(stream, NULL);
    GeStreamChunkScope scope(stream);
    GpLightChunkInfo info;
    GeUInt32 length;
    if (!LightReadStruct(stream, &info, &length))
        return NULL;
    GpLight *light = GpLightCreate((GeInt32)((info.typeAndFlags >> 16) & 0xFF));
    if (!light)
        return NULL;
    // The radius and the cone value are copied as stored, without passing through
    // GpLightSetConeAngle's range check.
    light->radius = info.radius;
    // The alpha is not stored: a read light keeps a new light's 1.0.
    GeRGBAReal color = {info.red, info.green, info.blue, 1.0f};
    GpLightSetColor(light, &color);
    light->minusCosAngle = info.minusCosAngle;
    GpLightSetFlags(light, info.typeAndFlags & 0xFF);
    // The plugin chunks follow the struct; if any fails, the new light is destroyed, so no
    // half-read light is returned.
    if (!_gePluginRegistryReadDataChunks(&lightTKList, stream, light))
    {
        GpLightDestroy(light);
        return NULL;
    }
    return light;
}

const GpLight *GpLightStreamWrite(const GpLight *light, GeStream *stream)
{
    GECHECK(light, NULL);
    GECHECK(stream, NULL);
    // Packs the word as the read unpacks it: a point light (128) with flags 0x01 becomes
    // 0x00800001.
    GpLightChunkInfo info = {light->radius,
                             light->color.red,
                             light->color.green,
                             light->color.blue,
                             light->minusCosAngle,
                             (GeUInt32)geObjectGetFlags(light) |
                                 (GeUInt32)geObjectGetSubType(light) << 16};
    // From here info holds little-endian bytes, so it is only written, never read as numbers.
    GeMemLittleEndian32(&info, sizeof(info));
    // The order is the light chunk's header, the struct's header, the struct, then the plugin
    // chunks; a failure part way through returns NULL with the bytes already written left in the
    // stream.
    if (!GeStreamWriteChunkHeader(stream, gpID_LIGHT, GpLightStreamGetSize(light)) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(info)) ||
        !GeStreamWrite(stream, &info, sizeof(info)) ||
        !_gePluginRegistryWriteDataChunks(&lightTKList, stream, light))
        return NULL;
    return light;
}

GeUInt32 GpLightStreamGetSize(const GpLight *light)
{
    GECHECK(light, 0);
    return (GeUInt32)gpLIGHTCHUNKFIXEDSIZE +
           (GeUInt32)_gePluginRegistryGetSize(&lightTKList, light);
}

// Reads only the struct, not the plugin chunks; bytesRead counts the struct's payload plus one
// chunk header, so a 24-byte struct gives 24 plus the header size.
GpLightChunkInfo *_gpLightChunkInfoRead(GeStream *stream, GpLightChunkInfo *info,
                                        GeInt32 *bytesRead)
{
    GECHECK(stream, NULL);
    GECHECK(info, NULL);
    GECHECK(bytesRead, NULL);
    GeUInt32 length;
    if (!LightReadStruct(stream, info, &length))
        return NULL;
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    return info;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Finds the struct chunk and reads its 24 bytes; a shorter struct is
// refused, bytes beyond the record are skipped.
static BOOL LightReadStruct(GeStream *stream, GpLightChunkInfo *info, GeUInt32 *length)
{
    // length receives the payload size of the struct chunk that was found.
    if (!_gpStreamFindChunk(stream, geID_STRUCT, length))
        return FALSE;
    memset(info, 0, sizeof(*info));
    // A 28-byte struct is read as 24 bytes, and the other 4 are skipped; a 20-byte struct is
    // refused with a range error, and a short read or a failed skip gives a read error.
    if (*length < sizeof(*info) || GeStreamRead(stream, info, sizeof(*info)) != sizeof(*info) ||
        (*length > sizeof(*info) && !GeStreamSkip(stream, *length - (GeUInt32)sizeof(*info))))
    {
        GPWORLDERROR(*length < sizeof(*info) ? E_GE_RANGE : E_GE_READ);
        return FALSE;
    }
    // Undoes the little-endian conversion that the write applies.
    GeMemNative32(info, sizeof(*info));
    return TRUE;
}
