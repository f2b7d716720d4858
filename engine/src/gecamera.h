// gecamera.h - cameras: objects that hang on a frame and render into a
// camera raster with an optional Z buffer. A camera keeps its view window,
// view offset, clip and fog distances and the screen-Z mapping; its view
// matrix, frustum planes, corners and bounding box are rebuilt whenever its
// frame's hierarchy is synchronised. Begin-update, end-update and the sync
// callback are replaceable per camera.
#ifndef GECAMERA_H
#define GECAMERA_H

#include "geengine.h"
#include "geframe.h"
#include "geraster.h"
#include "plcore/gebbox.h"
#include "plcore/gecolor.h"
#include "plcore/gematrix.h"
#include "plcore/geshape.h"

// Read from files: a fixed size, so that any word from a file is a value of the type.
enum GeCameraProjection : GeInt32
{
    geNACAMERAPROJECTION = 0,
    geCAMERAPROJPERSPECTIVE = 1,
    geCAMERAPROJPARALLEL = 2
};

enum GeCameraClearMode
{
    geCAMERACLEARIMAGE = 0x1,
    geCAMERACLEARZ = 0x2,
    geCAMERACLEARSTENCIL = 0x4
};

// Results of the frustum sphere test.
enum GeFrustumTestResult
{
    geSPHEREOUTSIDE = 0,
    geSPHEREBOUNDARY = 1,
    geSPHEREINSIDE = 2
};

// A frustum plane and, per axis, which corner of a box lies farthest along
// its normal: 1 the box's maximum (normal component's sign bit clear), 0 its
// minimum.
struct GeFrustumPlane
{
    GePlane plane;
    GeUInt8 selectX;
    GeUInt8 selectY;
    GeUInt8 selectZ;
};

// Frustum planes in this order: far, near, then the four sides.
#define geCAMERAFRUSTUMPLANES 6
#define geCAMERAFRUSTUMCORNERS 8

struct GeCamera;
typedef GeCamera *(*GeCameraBeginUpdateFunc)(GeCamera *camera);
typedef GeCamera *(*GeCameraEndUpdateFunc)(GeCamera *camera);

struct GeCamera
{
    GeObjectHasFrame object; // type 4; parent = the frame
    GeCameraProjection projection;
    GeCameraBeginUpdateFunc beginUpdate;
    GeCameraEndUpdateFunc endUpdate;
    GeMatrix viewMatrix;
    GeRaster *frameBuffer;
    GeRaster *zBuffer;
    GeV2d viewWindow;           // half extents at distance 1
    GeV2d viewWindowReciprocal;
    GeV2d viewOffset;
    GeReal nearPlane;
    GeReal farPlane;
    GeReal fogPlane;
    GeReal zScale;              // screen Z = zShift + zScale * (1/z or z)
    GeReal zShift;
    GeFrustumPlane frustumPlanes[geCAMERAFRUSTUMPLANES];
    GeBBox frustumBoundBox;
    GeV3d frustumCorners[geCAMERAFRUSTUMCORNERS]; // world space
};

// The module's block in the engine instance.
struct GeCameraGlobals
{
    GeFreeList *cameraFreeList;
};

extern GeModuleInfo cameraModule;
extern GePluginRegistry cameraTKList;

GeCamera *GeCameraCreate(void);
BOOL GeCameraDestroy(GeCamera *camera);
GeCamera *GeCameraClone(GeCamera *camera);

GeCamera *GeCameraSetFrame(GeCamera *camera, GeFrame *frame);
GeFrame *GeCameraGetFrame(const GeCamera *camera);
GeCamera *GeCameraSetRaster(GeCamera *camera, GeRaster *raster);
GeRaster *GeCameraGetRaster(const GeCamera *camera);
GeCamera *GeCameraSetZRaster(GeCamera *camera, GeRaster *zRaster);
GeRaster *GeCameraGetZRaster(const GeCamera *camera);

GeCamera *GeCameraSetViewWindow(GeCamera *camera, const GeV2d *viewWindow);
const GeV2d *GeCameraGetViewWindow(const GeCamera *camera);
GeCamera *GeCameraSetViewOffset(GeCamera *camera, const GeV2d *offset);
const GeV2d *GeCameraGetViewOffset(const GeCamera *camera);
GeCamera *GeCameraSetNearClipPlane(GeCamera *camera, GeReal nearClip);
GeReal GeCameraGetNearClipPlane(const GeCamera *camera);
GeCamera *GeCameraSetFarClipPlane(GeCamera *camera, GeReal farClip);
GeReal GeCameraGetFarClipPlane(const GeCamera *camera);
GeCamera *GeCameraSetFogDistance(GeCamera *camera, GeReal fogDistance);
GeReal GeCameraGetFogDistance(const GeCamera *camera);
GeCamera *GeCameraSetProjection(GeCamera *camera, GeCameraProjection projection);
GeCameraProjection GeCameraGetProjection(const GeCamera *camera);
GeMatrix *GeCameraGetViewMatrix(GeCamera *camera);

GeFrustumTestResult GeCameraFrustumTestSphere(const GeCamera *camera, const GeSphere *sphere);

GeCamera *GeCameraBeginUpdate(GeCamera *camera);
GeCamera *GeCameraEndUpdate(GeCamera *camera);
GeCamera *GeCameraGetCurrentCamera(void);
GeCamera *GeCameraClear(GeCamera *camera, GeRGBA *color, GeInt32 clearMode);
GeCamera *GeCameraShowRaster(GeCamera *camera, void *dev, GeUInt32 flags);

// The defaults installed in every new camera; replacements call them.
GeCamera *CameraBeginUpdate(GeCamera *camera);
GeCamera *CameraEndUpdate(GeCamera *camera);
GeObjectHasFrame *CameraSync(GeObjectHasFrame *object);

GeInt32 GeCameraRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                               GePluginObjectConstructor constructCB,
                               GePluginObjectDestructor destructCB,
                               GePluginObjectCopy copyCB);
GeInt32 GeCameraGetPluginOffset(GeUInt32 pluginID);
BOOL GeCameraValidatePlugins(const GeCamera *camera);
BOOL GeCameraSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);

void *_geCameraOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geCameraClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
