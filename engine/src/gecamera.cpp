// gecamera.cpp - the camera module: cameras from a free list, their frame,
// rasters and projection settings, begin and end of an update through the
// driver's standard functions, clearing and showing, the camera plugin
// registry and the module's open and close. The view matrix, frustum and
// screen-Z mapping are built in gecamerafrustum.cpp.
#include "gecameraimpl.h"

// Module state.
GeModuleInfo cameraModule;
// The registry starts at sizeof(GeCamera) and grows by each registered plugin's area.
// _geCameraOpen takes its objectSize as the free-list entry size, so plugins must be registered
// before the module opens.
GePluginRegistry cameraTKList = GEPLUGINREGISTRYINIT(sizeof(GeCamera));
// The defaults are four cameras per block and one block allocated up front.
// GeCameraSetFreeListCreateParams changes them, and only the next _geCameraOpen uses the new
// values.
static GeInt32 cameraFreeListBlockSize = 4;
static GeInt32 cameraFreeListPreallocBlocks = 1;
// Set by a successful GeCameraBeginUpdate, cleared by GeCameraEndUpdate.
static BOOL inCameraBeginEndUpdate = FALSE;
// The orthonormal-but-unflagged message is reported once per process.
static BOOL orthonormalMessageReported = FALSE;

// This reaches the module's block in the engine instance through cameraModule.globalsOffset, so it
// is valid only after _geCameraOpen has stored that offset.
#define GECAMERAGLOBAL(var) (GEMODULEGLOBALS(GeCameraGlobals, cameraModule)->var)
#define geCAMERAHINT (geMEMHINTOBJECT | 0x05)

// These checks require an open module, a non-null camera and object type 4, the type the struct's
// comment gives cameras.
#define CAMERAASSERTS(camera)                                                \
    do {                                                                     \
        GEASSERT(cameraModule.numInstances);                                 \
        GEASSERT(camera);                                                    \
        GEASSERT((((const GeObject *)(camera))->type)==(4));                 \
    } while (0)

static void CameraMarkFrame(GeCamera *camera);

// ---------------------------------------------------------------------------
// Creation and destruction

GeCamera *GeCameraCreate(void)
{
    GEASSERT(cameraModule.numInstances);
    GeCamera *camera =
        (GeCamera *)GeFreeListAlloc(GECAMERAGLOBAL(cameraFreeList), geCAMERAHINT);
    if (!camera)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(camera, GECAMERAGLOBAL(cameraFreeList)));

    // The frame link points at itself, so the new camera starts in no frame's list until
    // GeCameraSetFrame links it.
    geObjectInitialize(camera, geOBJECTTYPECAMERA, 0);
    camera->object.frameLink.next = &camera->object.frameLink;
    camera->object.frameLink.prev = &camera->object.frameLink;
    // CameraSync rebuilds the view matrix and frustum whenever the frame hierarchy is
    // synchronised. Clones keep this default because GeCameraClone does not copy it.
    camera->object.syncCallback = CameraSync;
    camera->projection = geCAMERAPROJPERSPECTIVE;
    camera->beginUpdate = CameraBeginUpdate;
    camera->endUpdate = CameraEndUpdate;
    camera->viewMatrix.flags = 0;
    camera->frameBuffer = NULL;
    camera->zBuffer = NULL;
    // A view window of 1 by 1 has reciprocals of 1 by 1. Both pairs must stay in step.
    camera->viewWindow.x = camera->viewWindow.y = 1.0f;
    camera->viewWindowReciprocal.x = camera->viewWindowReciprocal.y = 1.0f;
    camera->viewOffset.x = camera->viewOffset.y = 0.0f;
    camera->nearPlane = 0.05f;
    camera->farPlane = 10.0f;
    camera->fogPlane = 5.0f;
    // The Z mapping depends on near, far and projection, so it is computed only after all three
    // have been set.
    _geCameraUpdateZShiftScale(camera);

    // Plugin construction runs last, on a fully set camera. On failure the camera goes straight
    // back to the free list, and no plugin destructors run.
    if (!_gePluginRegistryInitObject(&cameraTKList, camera))
    {
        GeFreeListFree(GECAMERAGLOBAL(cameraFreeList), camera);
        return NULL;
    }
    return camera;
}

BOOL GeCameraDestroy(GeCamera *camera)
{
    CAMERAASSERTS(camera);
    // Plugin data is torn down first, then the frame link is released, then the current-camera
    // pointer is cleared, all before the memory returns to the free list.
    _gePluginRegistryDeInitObject(&cameraTKList, camera);
    _geObjectHasFrameReleaseFrame(camera);
    if (GESRCGLOBAL(curCamera) == camera)
        GESRCGLOBAL(curCamera) = NULL; // never leave a freed camera current
    GeFreeListFree(GECAMERAGLOBAL(cameraFreeList), camera);
    return TRUE;
}

GeCamera *GeCameraClone(GeCamera *camera)
{
    CAMERAASSERTS(camera);
    // The clone starts from GeCameraCreate's defaults, and the settings are then copied over them.
    // The view matrix and frustum are not copied; the clone's frame sync rebuilds them.
    GeCamera *clone = GeCameraCreate();
    if (!clone)
        return NULL;
    // The frame is shared, not duplicated, and a NULL frame is passed on as is.
    GeCameraSetFrame(clone, GeCameraGetFrame(camera));
    clone->beginUpdate = camera->beginUpdate;
    clone->endUpdate = camera->endUpdate;
    clone->viewWindow = camera->viewWindow;
    clone->viewWindowReciprocal = camera->viewWindowReciprocal;
    clone->viewOffset = camera->viewOffset;
    clone->nearPlane = camera->nearPlane;
    clone->farPlane = camera->farPlane;
    clone->fogPlane = camera->fogPlane;
    // The rasters are shared by pointer, so the clone and the original render into the same
    // buffers.
    clone->frameBuffer = camera->frameBuffer;
    clone->zBuffer = camera->zBuffer;
    clone->projection = camera->projection;
    // Near, far and projection were assigned directly, bypassing the setters, so the Z mapping is
    // recomputed here.
    _geCameraUpdateZShiftScale(clone);
    // Plugin data is copied after the core fields, and the copy's result is not checked.
    _gePluginRegistryCopyObject(&cameraTKList, clone, camera);
    return clone;
}

// ---------------------------------------------------------------------------
// Frame and rasters

GeCamera *GeCameraSetFrame(GeCamera *camera, GeFrame *frame)
{
    CAMERAASSERTS(camera);
    _geObjectHasFrameSetFrame(camera, frame);
    return camera;
}

GeFrame *GeCameraGetFrame(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return (GeFrame *)geObjectGetParent(camera);
}

GeCamera *GeCameraSetRaster(GeCamera *camera, GeRaster *raster)
{
    CAMERAASSERTS(camera);
    if (raster)
        GEASSERT((raster->cType == geRASTERTYPECAMERA) ||
                 (raster->cType == geRASTERTYPECAMERATEXTURE));
    camera->frameBuffer = raster;
    return camera;
}

GeRaster *GeCameraGetRaster(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return camera->frameBuffer;
}

GeCamera *GeCameraSetZRaster(GeCamera *camera, GeRaster *zRaster)
{
    CAMERAASSERTS(camera);
    if (zRaster)
        GEASSERT(zRaster->cType == geRASTERTYPEZBUFFER);
    camera->zBuffer = zRaster;
    return camera;
}

GeRaster *GeCameraGetZRaster(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return camera->zBuffer;
}

// ---------------------------------------------------------------------------
// Projection settings

GeCamera *GeCameraSetViewWindow(GeCamera *camera, const GeV2d *viewWindow)
{
    CAMERAASSERTS(camera);
    GEASSERT(viewWindow);
    GEASSERT(viewWindow->x > 0.0f);
    GEASSERT(viewWindow->y > 0.0f);
    // A window of 0 (or less, or NaN) has no usable reciprocal.
    if (!(viewWindow->x > 0.0f && viewWindow->y > 0.0f))
    {
        GEERROR(E_GE_BADWINDOW);
        return NULL;
    }
    camera->viewWindow = *viewWindow;
    // The reciprocals are stored alongside the window. Any code that writes viewWindow must update
    // them too.
    camera->viewWindowReciprocal.x = 1.0f / viewWindow->x;
    camera->viewWindowReciprocal.y = 1.0f / viewWindow->y;
    CameraMarkFrame(camera);
    return camera;
}

const GeV2d *GeCameraGetViewWindow(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return &camera->viewWindow;
}

GeCamera *GeCameraSetViewOffset(GeCamera *camera, const GeV2d *offset)
{
    CAMERAASSERTS(camera);
    GEASSERT(offset);
    camera->viewOffset = *offset;
    CameraMarkFrame(camera);
    return camera;
}

const GeV2d *GeCameraGetViewOffset(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return &camera->viewOffset;
}

GeCamera *GeCameraSetNearClipPlane(GeCamera *camera, GeReal nearClip)
{
    CAMERAASSERTS(camera);
    GEASSERT(nearClip > 0.0f);
    // The screen-Z mapping divides by the difference of near and far.
    if (!(nearClip > 0.0f))
    {
        GEERROR(E_GE_NEGCLIPPLANE);
        return NULL;
    }
    // Near must stay below the current far. For example, with the defaults of 0.05 and 10, asking
    // for a near of 50 fails. To move to 50 and 100, set far to 100 first.
    if (!(nearClip < camera->farPlane))
    {
        GEERROR(E_GE_BADPARAM, "Near clip plane must lie before the far clip plane");
        return NULL;
    }
    camera->nearPlane = nearClip;
    _geCameraUpdateZShiftScale(camera);
    CameraMarkFrame(camera);
    return camera;
}

GeReal GeCameraGetNearClipPlane(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return camera->nearPlane;
}

GeCamera *GeCameraSetFarClipPlane(GeCamera *camera, GeReal farClip)
{
    CAMERAASSERTS(camera);
    // The negated test also refuses NaN, since any comparison with NaN is false. With near at
    // 0.05, a far of 0.05 is refused.
    if (!(farClip > camera->nearPlane))
    {
        GEERROR(E_GE_BADPARAM, "Far clip plane must lie beyond the near clip plane");
        return NULL;
    }
    camera->farPlane = farClip;
    _geCameraUpdateZShiftScale(camera);
    CameraMarkFrame(camera);
    return camera;
}

GeReal GeCameraGetFarClipPlane(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return camera->farPlane;
}

GeCamera *GeCameraSetFogDistance(GeCamera *camera, GeReal fogDistance)
{
    CAMERAASSERTS(camera);
    // Fog is not validated and not part of the Z mapping, so neither the mapping nor the frame is
    // refreshed.
    camera->fogPlane = fogDistance;
    return camera;
}

GeReal GeCameraGetFogDistance(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return camera->fogPlane;
}

GeCamera *GeCameraSetProjection(GeCamera *camera, GeCameraProjection projection)
{
    CAMERAASSERTS(camera);
    // geNACAMERAPROJECTION and any word outside the enum are refused, which matters because
    // projection values can come from files.
    if (projection != geCAMERAPROJPERSPECTIVE && projection != geCAMERAPROJPARALLEL)
    {
        GEERROR(E_GE_BADPARAM, "Invalid projection type specified");
        return NULL;
    }
    camera->projection = projection;
    CameraMarkFrame(camera);
    _geCameraUpdateZShiftScale(camera);
    return camera;
}

GeCameraProjection GeCameraGetProjection(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return camera->projection;
}

GeMatrix *GeCameraGetViewMatrix(GeCamera *camera)
{
    CAMERAASSERTS(camera);
    // The pointer is into the camera, and CameraSync overwrites the matrix at the next
    // synchronisation.
    return &camera->viewMatrix;
}

// ---------------------------------------------------------------------------
// Update, clear, show

GeCamera *GeCameraBeginUpdate(GeCamera *camera)
{
    CAMERAASSERTS(camera);
    // The flag is module-wide, not per camera. It is set only when begin-update succeeds, and
    // GeCameraClear asserts that it is clear.
    GeCamera *result = camera->beginUpdate(camera);
    if (result)
        inCameraBeginEndUpdate = TRUE;
    return result;
}

GeCamera *GeCameraEndUpdate(GeCamera *camera)
{
    CAMERAASSERTS(camera);
    GeCamera *result = camera->endUpdate(camera);
    // The flag is cleared even if the driver's end-update fails.
    inCameraBeginEndUpdate = FALSE;
    return result;
}

GeCamera *GeCameraGetCurrentCamera(void)
{
    GEASSERT(cameraModule.numInstances);
    // Only CameraBeginUpdate, CameraEndUpdate and GeCameraDestroy change the current camera.
    return GESRCGLOBAL(curCamera);
}

GeCamera *GeCameraClear(GeCamera *camera, GeRGBA *color, GeInt32 clearMode)
{
    CAMERAASSERTS(camera);
    // A colour is required only when the image is cleared. For example, a clearMode of
    // geCAMERACLEARZ (0x2) gives ~0x2 & 0x1 = 1, so color may be NULL.
    GEASSERT(color || ((~clearMode) & geCAMERACLEARIMAGE));
    GEASSERT(camera->frameBuffer);
    GEASSERT((geCAMERACLEARIMAGE | geCAMERACLEARZ | geCAMERACLEARSTENCIL) & clearMode);
    GEASSERT(camera->nearPlane < camera->farPlane);
    GEASSERT(!inCameraBeginEndUpdate);
    GeStandardFunc CameraClearFunc = GESRCGLOBAL(standardFunctions)[geSTANDARDCAMERACLEAR];
    GEASSERT(NULL != CameraClearFunc);
    // Only a positive result from the driver function counts as success.
    if (CameraClearFunc(camera, color, clearMode) > 0)
        return camera;
    return NULL;
}

GeCamera *GeCameraShowRaster(GeCamera *camera, void *dev, GeUInt32 flags)
{
    CAMERAASSERTS(camera);
    GEASSERT(camera->frameBuffer);
    if (GeRasterShowRaster(camera->frameBuffer, dev, flags))
        return camera;
    return NULL;
}

GeCamera *CameraBeginUpdate(GeCamera *camera)
{
    GEASSERT(camera->frameBuffer);
    GEASSERT(camera->nearPlane > 0.0f);
    GEASSERT(camera->nearPlane < camera->farPlane);
    if (camera->frameBuffer && camera->zBuffer)
    {
        GEASSERT(camera->frameBuffer->parent->width == camera->zBuffer->parent->width);
        GEASSERT(camera->frameBuffer->parent->height == camera->zBuffer->parent->height);
    }

    // The camera becomes current before dirty frames are synchronised. The sync then brings its
    // frame's LTM up to date before the LTM is read below.
    GESRCGLOBAL(curCamera) = camera;
    _geFrameSyncDirty();

    GeFrame *frame = GeCameraGetFrame(camera);
    BOOL CameraFrameIsOrthonormal = FALSE;
    if (frame)
    {
        GeMatrixTolerance tolerance;
        GeEngineGetMatrixTolerances(&tolerance);
        const GeMatrix *ltm = GeFrameGetLTM(frame);
        // Orthonormal means the LTM's normal and orthogonal errors both lie within the engine's
        // matrix tolerances.
        CameraFrameIsOrthonormal = _geMatrixNormalError(ltm) <= tolerance.Normal &&
                                   _geMatrixOrthogonalError(ltm) <= tolerance.Orthogonal;
        if (CameraFrameIsOrthonormal && !(ltm->flags & geMATRIXORTHONORMAL) &&
            !orthonormalMessageReported)
        {
            orthonormalMessageReported = TRUE;
            GEMESSAGE("The current camera frame is orthonormal but the matching matrix "
                      "flags are not set. This could result in performance loss as "
                      "orthonormal matrix operation optimization won't be used");
        }
    }
    // This holds only when the camera has a frame, so beginning an update on a frameless camera
    // fails the assertion.
    GEASSERT(TRUE == CameraFrameIsOrthonormal);

    GeStandardFunc CameraBeginUpdateFunc =
        GESRCGLOBAL(standardFunctions)[geSTANDARDCAMERABEGINUPDATE];
    GEASSERT(NULL != CameraBeginUpdateFunc);
    // The driver function receives NULL first, the camera second and 0 third. A zero result fails
    // the update.
    if (!CameraBeginUpdateFunc(NULL, camera, 0))
        return NULL;
    return camera;
}

GeCamera *CameraEndUpdate(GeCamera *camera)
{
    // End-update must follow a begin-update on the same camera.
    GEASSERT(camera == GESRCGLOBAL(curCamera));
    GeStandardFunc CameraEndUpdateFunc = GESRCGLOBAL(standardFunctions)[geSTANDARDCAMERAENDUPDATE];
    GEASSERT(NULL != CameraEndUpdateFunc);
    if (!CameraEndUpdateFunc(NULL, camera, 0))
        return NULL;
    // The current camera is cleared only after the driver reports success.
    GESRCGLOBAL(curCamera) = NULL;
    return camera;
}

// ---------------------------------------------------------------------------
// Plugins and module lifecycle

GeInt32 GeCameraRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                               GePluginObjectConstructor constructCB,
                               GePluginObjectDestructor destructCB,
                               GePluginObjectCopy copyCB)
{
    // Registration is allowed only while the module is closed, because each plugin's size enlarges
    // the free-list entries created at open.
    GEASSERT(!cameraModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&cameraTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GeCameraGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&cameraTKList, pluginID);
}

BOOL GeCameraValidatePlugins(const GeCamera *camera)
{
    CAMERAASSERTS(camera);
    return _gePluginRegistryValidateObject(&cameraTKList, camera);
}

BOOL GeCameraSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    // The values are not validated.
    cameraFreeListBlockSize = blockSize;
    cameraFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

void *_geCameraOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // The offset must be stored before GECAMERAGLOBAL is used on the next line.
    cameraModule.globalsOffset = offset;
    // Entries hold pointers: aligned as the record, not to 4 bytes.
    GECAMERAGLOBAL(cameraFreeList) = GeFreeListCreateAndPreallocateSpace(
        cameraTKList.objectSize, cameraFreeListBlockSize, (GeInt32)alignof(GeCamera),
        cameraFreeListPreallocBlocks, NULL, geMEMHINTENGINE | 0x05);
    if (!GECAMERAGLOBAL(cameraFreeList))
        return NULL;
    // The begin/end flag is reset on each open, so state from an earlier instance does not carry
    // over.
    inCameraBeginEndUpdate = FALSE;
    cameraModule.numInstances++;
    return instance;
}

void *_geCameraClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (GECAMERAGLOBAL(cameraFreeList))
    {
        GeFreeListDestroy(GECAMERAGLOBAL(cameraFreeList));
        // Nulling the pointer keeps a repeated close from destroying the free list twice.
        GECAMERAGLOBAL(cameraFreeList) = NULL;
    }
    cameraModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The view matrix and frustum follow at the next synchronisation pass.
static void CameraMarkFrame(GeCamera *camera)
{
    GeFrame *frame = GeCameraGetFrame(camera);
    // A camera without a frame has nothing to mark.
    if (frame)
        GeFrameUpdateObjects(frame);
}
