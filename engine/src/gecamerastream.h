// gecamerastream.h - the binary form of cameras: the camera chunk (a struct
// chunk with the view window, offset, clip and fog distances and the
// projection, then the extension chunk with the camera plugins' data), and
// the stream callbacks of camera plugins.
#ifndef GECAMERASTREAM_H
#define GECAMERASTREAM_H

#include "gecamera.h"
#include "plcore/gestream.h"

// The camera's struct chunk body (32 bytes, little-endian in the stream).
struct GeCameraChunkInfo
{
    GeV2d viewWindow;
    GeV2d viewOffset;
    GeReal nearPlane;
    GeReal farPlane;
    GeReal fogPlane;
    GeInt32 projection;
};

GeUInt32 GeCameraStreamGetSize(const GeCamera *camera);
const GeCamera *GeCameraStreamWrite(const GeCamera *camera, GeStream *stream);
// Reads a camera chunk whose header has been read: a new camera without a
// frame, or NULL.
GeCamera *GeCameraStreamRead(GeStream *stream);
// Reads only the struct chunk; bytesRead receives what it consumed.
GeCameraChunkInfo *GeCameraChunkInfoRead(GeStream *stream, GeCameraChunkInfo *cameraChunkInfo,
                                         GeInt32 *bytesRead);

GeInt32 GeCameraRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                     GePluginDataChunkWriteCallBack writeCB,
                                     GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GeCameraSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                        GePluginDataChunkAlwaysCallBack alwaysCB);

#endif
