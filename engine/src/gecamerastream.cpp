// gecamerastream.cpp - the camera chunk: writing a camera's settings and
// plugin data, and reading them into a new camera through the setters, so
// that values the setters refuse (an empty view window, clip planes out of
// order, an unknown projection) refuse the whole camera.
#include "gecamerastream.h"

#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"

#include <cstring>

static_assert(sizeof(GeCameraChunkInfo) == 32, "the camera struct chunk holds 32 bytes");

// The camera chunk's body: struct header and record, extension header.
#define geCAMERACHUNKFIXEDSIZE (geCHUNKHEADERSIZE + sizeof(GeCameraChunkInfo) + geCHUNKHEADERSIZE)

static BOOL CameraReadStruct(GeStream *stream, GeCameraChunkInfo *info, GeInt32 *bytesRead);
static BOOL CameraApplyInfo(GeCamera *camera, const GeCameraChunkInfo *info);

GeUInt32 GeCameraStreamGetSize(const GeCamera *camera)
{
    GEASSERT(camera);
    return geCAMERACHUNKFIXEDSIZE + (GeUInt32)_gePluginRegistryGetSize(&cameraTKList, camera);
}

const GeCamera *GeCameraStreamWrite(const GeCamera *camera, GeStream *stream)
{
    GEASSERT(camera);
    GEASSERT(stream);
    GeCameraChunkInfo info;
    info.viewWindow = *GeCameraGetViewWindow(camera);
    info.viewOffset = *GeCameraGetViewOffset(camera);
    info.nearPlane = GeCameraGetNearClipPlane(camera);
    info.farPlane = GeCameraGetFarClipPlane(camera);
    info.fogPlane = GeCameraGetFogDistance(camera);
    info.projection = GeCameraGetProjection(camera);
    GeMemLittleEndian32(&info, sizeof(info));

    if (!GeStreamWriteChunkHeader(stream, geID_CAMERA, GeCameraStreamGetSize(camera)))
        return NULL;
    if (!GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(info)))
        return NULL;
    if (!GeStreamWrite(stream, &info, sizeof(info)))
        return NULL;
    if (!_gePluginRegistryWriteDataChunks(&cameraTKList, stream, camera))
        return NULL;
    return camera;
}

GeCamera *GeCameraStreamRead(GeStream *stream)
{
    GEASSERT(stream);
    GeCameraChunkInfo cam;
    GeInt32 bytesRead;
    if (!CameraReadStruct(stream, &cam, &bytesRead))
        return NULL;
    GeUInt32 size = (GeUInt32)bytesRead - geCHUNKHEADERSIZE;
    GEASSERT(size <= sizeof(cam));

    GeCamera *camera = GeCameraCreate();
    if (!camera)
        return NULL;
    if (!_gePluginRegistryReadDataChunks(&cameraTKList, stream, camera) ||
        !CameraApplyInfo(camera, &cam))
    {
        GeCameraDestroy(camera);
        return NULL;
    }
    return camera;
}

GeCameraChunkInfo *GeCameraChunkInfoRead(GeStream *stream, GeCameraChunkInfo *cameraChunkInfo,
                                         GeInt32 *bytesRead)
{
    GEASSERT(stream);
    GEASSERT(cameraChunkInfo);
    GEASSERT(bytesRead);
    if (!CameraReadStruct(stream, cameraChunkInfo, bytesRead))
        return NULL;
    return cameraChunkInfo;
}

GeInt32 GeCameraRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                     GePluginDataChunkWriteCallBack writeCB,
                                     GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&cameraTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GeCameraSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                        GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&cameraTKList, pluginID, alwaysCB);
}

// ---------------------------------------------------------------------------
// Internal helpers

// Reads the struct chunk into a zeroed record: a shorter struct leaves the
// missing trailing fields 0; a longer one is read up to the record and the
// rest skipped (the skip fails when the stream does not hold it).
static BOOL CameraReadStruct(GeStream *stream, GeCameraChunkInfo *info, GeInt32 *bytesRead)
{
    GeUInt32 length, version;
    if (!GeStreamFindChunk(stream, geID_STRUCT, &length, &version))
        return FALSE;
    memset(info, 0, sizeof(*info));
    GeUInt32 recordBytes = length < sizeof(*info) ? length : (GeUInt32)sizeof(*info);
    if (GeStreamRead(stream, info, recordBytes) != recordBytes)
    {
        GEERROR(E_GE_READ);
        return FALSE;
    }
    if (length > recordBytes && !GeStreamSkip(stream, length - recordBytes))
    {
        GEERROR(E_GE_READ);
        return FALSE;
    }
    GeMemNative32(info, sizeof(*info));
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    return TRUE;
}

// The setters refuse what a camera cannot use; the clip planes are applied
// in the order that keeps near before far at every step.
static BOOL CameraApplyInfo(GeCamera *camera, const GeCameraChunkInfo *info)
{
    if (!GeCameraSetViewWindow(camera, &info->viewWindow) ||
        !GeCameraSetViewOffset(camera, &info->viewOffset))
        return FALSE;
    if (info->nearPlane < GeCameraGetFarClipPlane(camera))
    {
        if (!GeCameraSetNearClipPlane(camera, info->nearPlane) ||
            !GeCameraSetFarClipPlane(camera, info->farPlane))
            return FALSE;
    }
    else if (!GeCameraSetFarClipPlane(camera, info->farPlane) ||
             !GeCameraSetNearClipPlane(camera, info->nearPlane))
        return FALSE;
    GeCameraSetFogDistance(camera, info->fogPlane);
    return GeCameraSetProjection(camera, (GeCameraProjection)info->projection) != NULL;
}
