// gecamerastream.cpp - the camera chunk: writing a camera's settings and
// plugin data, and reading them into a new camera. The reader checks every
// value a camera cannot use (an empty view window, clip planes out of order,
// an unknown projection) itself, with the setters' errors, and refuses the
// whole camera; the setters' assertions are left for programming errors.
#include "gecamerastream.h"

#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"

#include <cstring>

static_assert(sizeof(GeCameraChunkInfo) == 32, "the camera struct chunk holds 32 bytes");

// The camera chunk's body: struct header and record, extension header.
#define geCAMERACHUNKFIXEDSIZE (geCHUNKHEADERSIZE + sizeof(GeCameraChunkInfo) + geCHUNKHEADERSIZE)

static BOOL CameraReadStruct(GeStream *stream, GeCameraChunkInfo *info, GeInt32 *bytesRead);
static BOOL CameraInfoIsValid(const GeCameraChunkInfo *info);
static void CameraApplyInfo(GeCamera *camera, const GeCameraChunkInfo *info);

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
    GeStreamChunkScope scope(stream);
    GeCameraChunkInfo cam;
    GeInt32 bytesRead;
    if (!CameraReadStruct(stream, &cam, &bytesRead) || !CameraInfoIsValid(&cam))
        return NULL;

    GeCamera *camera = GeCameraCreate();
    if (!camera)
        return NULL;
    if (!_gePluginRegistryReadDataChunks(&cameraTKList, stream, camera))
    {
        GeCameraDestroy(camera);
        return NULL;
    }
    CameraApplyInfo(camera, &cam);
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
    if (recordBytes && GeStreamRead(stream, info, recordBytes) != recordBytes)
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

// What the setters would refuse, refused here with their errors. The checks
// are written so that NaN fails each of them.
static BOOL CameraInfoIsValid(const GeCameraChunkInfo *info)
{
    if (!(info->viewWindow.x > 0.0f && info->viewWindow.y > 0.0f))
    {
        GEERROR(E_GE_BADWINDOW);
        return FALSE;
    }
    if (!(info->nearPlane > 0.0f))
    {
        GEERROR(E_GE_NEGCLIPPLANE);
        return FALSE;
    }
    if (!(info->nearPlane < info->farPlane))
    {
        GEERROR(E_GE_BADPARAM, "Near clip plane must lie before the far clip plane");
        return FALSE;
    }
    // The raw word: only then is it a projection.
    if (info->projection != geCAMERAPROJPERSPECTIVE && info->projection != geCAMERAPROJPARALLEL)
    {
        GEERROR(E_GE_BADPARAM, "Invalid projection type specified");
        return FALSE;
    }
    return TRUE;
}

// Applies checked values; the clip planes go in the order that keeps near
// before far at every step.
static void CameraApplyInfo(GeCamera *camera, const GeCameraChunkInfo *info)
{
    GeCameraSetViewWindow(camera, &info->viewWindow);
    GeCameraSetViewOffset(camera, &info->viewOffset);
    if (info->nearPlane < GeCameraGetFarClipPlane(camera))
    {
        GeCameraSetNearClipPlane(camera, info->nearPlane);
        GeCameraSetFarClipPlane(camera, info->farPlane);
    }
    else
    {
        GeCameraSetFarClipPlane(camera, info->farPlane);
        GeCameraSetNearClipPlane(camera, info->nearPlane);
    }
    GeCameraSetFogDistance(camera, info->fogPlane);
    GeCameraSetProjection(camera, (GeCameraProjection)info->projection);
}
