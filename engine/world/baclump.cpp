// baclump.cpp - clumps: creation from the clump module's free list with
// their member lists, the clump links on cameras and lights, iteration,
// rendering, cloning and space clumps.
#include "world/baclump.h"

#include "world/bamodules.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// Module state (the atomics' free list lives here too).
GeModuleInfo clumpModule;
// The clump plugin registry, starting at sizeof(GpClump); its objectSize is the free-list entry
// size at module open, which is why GpClumpRegisterPlugin asserts that no clump module is open.
GePluginRegistry clumpTKList = GEPLUGINREGISTRYINIT(sizeof(GpClump));
// Byte offset of the GpClumpLink inside every camera. It is -1 until _gpClumpRegisterExtensions
// succeeds, and CAMERALINK and CameraOfLink are only meaningful after that.
static GeInt32 cameraLinkOffset = -1;
static GeInt32 lightLinkOffset = -1;

#define gpCLUMPHINT (geMEMHINTOBJECT | gpID_CLUMP)
// CAMERALINK adds the offset to the object's address; CameraOfLink and LightOfLink subtract it
// again to get from a list link back to its owner.
#define CAMERALINK(camera) ((GpClumpLink *)((GeUInt8 *)(camera) + cameraLinkOffset))
#define LIGHTLINK(light) ((GpClumpLink *)((GeUInt8 *)(light) + lightLinkOffset))

// Carries the clone target and a success flag through GpClumpForAllAtomics, whose return value
// cannot report a failed callback.
struct CloneRecord
{
    GpClump *source;
    GpClump *clone;
    BOOL success;
};

static GpLight *LightOfLink(GeLink *link);
static GeCamera *CameraOfLink(GeLink *link);
static void *ClumpInitLinkExt(void *object, GeInt32 offset, GeInt32 size);
static void *ClumpDeInitLinkExt(void *object, GeInt32 offset, GeInt32 size);
static GpAtomic *ClumpAtomicCloneAndAttach(GpAtomic *atomic, void *data);
static GpAtomic *CountAtomic(GpAtomic *atomic, void *data);
static GpLight *CountLight(GpLight *light, void *data);
static GeCamera *CountCamera(GeCamera *camera, void *data);

// ---------------------------------------------------------------------------
// Clumps

GpClump *GpClumpCreate(void)
{
    GEASSERT(clumpModule.numInstances);
    // Comes from the clump free list held in the module globals, so the module must be open, as
    // the assert above requires.
    GpClump *clump = (GpClump *)GeFreeListAlloc(GPCLUMPGLOBAL(clumpFreeList), gpCLUMPHINT);
    if (!clump)
        return NULL;
    geObjectInitialize(clump, geOBJECTTYPECLUMP, 0);
    GeLinkListInitialize(&clump->atomicList);
    GeLinkListInitialize(&clump->lightList);
    GeLinkListInitialize(&clump->cameraList);
    // The world link starts detached, with next and prev both NULL.
    clump->inWorldLink.next = clump->inWorldLink.prev = NULL;
    // The default callback is stored rather than NULL, so the field is always callable;
    // GpClumpGetCallBack reports this default as NULL.
    clump->callback = ClumpCallBack;
    _gePluginRegistryInitObject(&clumpTKList, clump);
    return clump;
}

BOOL GpClumpDestroy(GpClump *clump)
{
    CLUMPASSERTS(clump);
    // Plugin data is torn down first, while the members and frames still exist.
    _gePluginRegistryDeInitObject(&clumpTKList, clump);
    GeLink *end = GeLinkListGetTerminator(&clump->atomicList);
    // The next link is read before each member is destroyed, because destroying it frees the
    // memory that holds its link.
    for (GeLink *link = GeLinkListGetFirstLLLink(&clump->atomicList); link != end;)
    {
        GeLink *next = link->next;
        GpAtomicDestroy(GELLLINKGETDATA(link, GpAtomic, inClumpLink));
        link = next;
    }
    end = GeLinkListGetTerminator(&clump->lightList);
    for (GeLink *link = GeLinkListGetFirstLLLink(&clump->lightList); link != end;)
    {
        GeLink *next = link->next;
        GpLight *light = LightOfLink(link);
        // The light is removed before it is destroyed because ClumpDeInitLinkExt asserts that its
        // link is detached; destroying it first would trip that assert.
        GpClumpRemoveLight(clump, light);
        GpLightDestroy(light);
        link = next;
    }
    end = GeLinkListGetTerminator(&clump->cameraList);
    for (GeLink *link = GeLinkListGetFirstLLLink(&clump->cameraList); link != end;)
    {
        GeLink *next = link->next;
        GeCamera *camera = CameraOfLink(link);
        // As for lights: the camera's link must be cleared before GeCameraDestroy runs its
        // de-init.
        GpClumpRemoveCamera(clump, camera);
        GeCameraDestroy(camera);
        link = next;
    }
    // Frames go last, after the members that hang on them; a clump with no root frame skips this
    // step.
    if (GpClumpGetFrame(clump))
        GeFrameDestroyHierarchy(GpClumpGetFrame(clump));
    // The memory goes back to the free list it came from in GpClumpCreate.
    GeFreeListFree(GPCLUMPGLOBAL(clumpFreeList), clump);
    return TRUE;
}

GpClump *GpClumpClone(GpClump *clump)
{
    CLUMPASSERTS(clump);
    GpClump *clone = GpClumpCreate();
    if (!clone)
        return NULL;
    GeFrame *root = GpClumpGetFrame(clump);
    // A clump without a root frame cannot be cloned. The copy of the hierarchy is linked to the
    // source so that each frame's root names its copy, which ClumpAtomicCloneAndAttach relies on.
    GeFrame *rootCopy = root ? _geFrameCloneAndLinkClones(root) : NULL;
    if (!rootCopy)
    {
        GpClumpDestroy(clone);
        return NULL;
    }
    GpClumpSetFrame(clone, rootCopy);
    CloneRecord record = {clump, clone, TRUE};
    // Each source atomic is cloned and attached to the copy of its frame. A failure clears
    // record.success and stops the walk.
    GpClumpForAllAtomics(clump, ClumpAtomicCloneAndAttach, &record);
    // The link between the source and its copy is purged after the walk, on both success and
    // failure, so the source hierarchy is left as it was.
    _geFramePurgeClone(root);
    if (!record.success)
    {
        // Destroying the clone also frees any atomics already attached to it and the copied frame
        // hierarchy.
        GpClumpDestroy(clone);
        return NULL;
    }
    clone->callback = clump->callback;
    // The callback and plugin data are copied only once every member has cloned, so a failed clone
    // never runs plugin copy callbacks.
    _gePluginRegistryCopyObject(&clumpTKList, clone, clump);
    return clone;
}

GpClump *GpClumpCreateSpace(const GeV3d *position, GeReal radius)
{
    GEASSERT(clumpModule.numInstances);
    GECHECK(position, NULL);
    GEASSERT(radius >= 0.0f);
    // Each piece is created only if the one before it succeeded; on failure, whatever was made is
    // destroyed in reverse order.
    GpGeometry *geometry = GpGeometryCreateSpace(radius);
    GeFrame *frame = geometry ? GeFrameCreate() : NULL;
    GpAtomic *atomic = frame ? GpAtomicCreate() : NULL;
    GpClump *clump = atomic ? GpClumpCreate() : NULL;
    if (!clump)
    {
        if (atomic)
            GpAtomicDestroy(atomic);
        if (frame)
            GeFrameDestroy(frame);
        if (geometry)
            GpGeometryDestroy(geometry);
        return NULL;
    }
    // The position goes into the frame's matrix, and GeFrameUpdateObjects is then called on the
    // frame.
    GeFrameGetMatrix(frame)->pos = *position;
    GeFrameUpdateObjects(frame);
    GpAtomicSetFrame(atomic, frame);
    GpAtomicSetGeometry(atomic, geometry, 0);
    // Clearing gpATOMICRENDER makes GpClumpRender skip this atomic.
    GpAtomicSetFlags(atomic, GpAtomicGetFlags(atomic) & ~(GeUInt32)gpATOMICRENDER);
    // This releases the creator's reference; the atomic keeps its own from GpAtomicSetGeometry, so
    // the geometry lives on.
    GpGeometryDestroy(geometry);
    GpClumpAddAtomic(clump, atomic);
    GpClumpSetFrame(clump, frame);
    return clump;
}

GpClump *GpClumpSetFrame(GpClump *clump, GeFrame *frame)
{
    CLUMPASSERTS(clump);
    // The root frame is stored as the object's parent, which GpClumpGetFrame reads back.
    geObjectSetParent(clump, frame);
    return clump;
}

GeFrame *GpClumpGetFrame(const GpClump *clump)
{
    CLUMPASSERTS(clump);
    return (GeFrame *)geObjectGetParent(clump);
}

// ---------------------------------------------------------------------------
// Members

GpClump *GpClumpAddAtomic(GpClump *clump, GpAtomic *atomic)
{
    CLUMPASSERTS(clump);
    GECHECK(atomic, NULL);
    // The atomic is added at the head of the list, so the most recently added atomic is iterated
    // first.
    GeLinkListAddLLLink(&clump->atomicList, &atomic->inClumpLink);
    atomic->clump = clump;
    return clump;
}

GpClump *GpClumpRemoveAtomic(GpClump *clump, GpAtomic *atomic)
{
    CLUMPASSERTS(clump);
    // Refuses an atomic that belongs to a different clump or to no clump.
    GECHECK(atomic && atomic->clump == clump, NULL);
    GeLLLinkRemove(&atomic->inClumpLink);
    atomic->clump = NULL;
    return clump;
}

GpClump *GpClumpAddLight(GpClump *clump, GpLight *light)
{
    CLUMPASSERTS(clump);
    GECHECK(light, NULL);
    // The link lives in the light's plugin data, which exists only after
    // _gpClumpRegisterExtensions.
    GpClumpLink *link = LIGHTLINK(light);
    GeLinkListAddLLLink(&clump->lightList, &link->inClumpLink);
    link->clump = clump;
    return clump;
}

GpClump *GpClumpRemoveLight(GpClump *clump, GpLight *light)
{
    CLUMPASSERTS(clump);
    GECHECK(light && LIGHTLINK(light)->clump == clump, NULL);
    GpClumpLink *link = LIGHTLINK(light);
    GeLLLinkRemove(&link->inClumpLink);
    link->clump = NULL;
    // next and prev are cleared as well as the clump, so ClumpDeInitLinkExt's asserts pass when
    // the light is later destroyed.
    link->inClumpLink.next = link->inClumpLink.prev = NULL;
    return clump;
}

GpClump *GpClumpAddCamera(GpClump *clump, GeCamera *camera)
{
    CLUMPASSERTS(clump);
    GECHECK(camera, NULL);
    GpClumpLink *link = CAMERALINK(camera);
    GeLinkListAddLLLink(&clump->cameraList, &link->inClumpLink);
    link->clump = clump;
    return clump;
}

GpClump *GpClumpRemoveCamera(GpClump *clump, GeCamera *camera)
{
    CLUMPASSERTS(clump);
    GECHECK(camera && CAMERALINK(camera)->clump == clump, NULL);
    GpClumpLink *link = CAMERALINK(camera);
    GeLLLinkRemove(&link->inClumpLink);
    link->clump = NULL;
    link->inClumpLink.next = link->inClumpLink.prev = NULL;
    return clump;
}

GpClump *GpLightGetClump(const GpLight *light)
{
    GECHECK(light, NULL);
    // NULL for a light in no clump, because init and removal both clear the field.
    return LIGHTLINK(light)->clump;
}

GpClump *GeCameraGetClump(const GeCamera *camera)
{
    GECHECK(camera, NULL);
    return CAMERALINK(camera)->clump;
}

// ---------------------------------------------------------------------------
// Iteration and rendering

GpClump *GpClumpForAllAtomics(GpClump *clump, GpAtomicCallBack callback, void *data)
{
    CLUMPASSERTS(clump);
    GECHECK(callback, NULL);
    GeLink *end = GeLinkListGetTerminator(&clump->atomicList);
    for (GeLink *link = GeLinkListGetFirstLLLink(&clump->atomicList); link != end;)
    {
        // The callback may remove or destroy the member it is given.
        GeLink *next = link->next;
        // A callback that returns NULL stops the walk, but the clump is still returned, so the
        // caller cannot tell that it stopped early.
        if (!callback(GELLLINKGETDATA(link, GpAtomic, inClumpLink), data))
            break;
        link = next;
    }
    return clump;
}

GpClump *GpClumpForAllLights(GpClump *clump, GpLightCallBack callback, void *data)
{
    CLUMPASSERTS(clump);
    GECHECK(callback, NULL);
    GeLink *end = GeLinkListGetTerminator(&clump->lightList);
    for (GeLink *link = GeLinkListGetFirstLLLink(&clump->lightList); link != end;)
    {
        GeLink *next = link->next;
        GpLight *light = LightOfLink(link);
        if (!callback(light, data))
            break;
        link = next;
    }
    return clump;
}

GpClump *GpClumpForAllCameras(GpClump *clump, GeCameraCallBack callback, void *data)
{
    CLUMPASSERTS(clump);
    GECHECK(callback, NULL);
    GeLink *end = GeLinkListGetTerminator(&clump->cameraList);
    for (GeLink *link = GeLinkListGetFirstLLLink(&clump->cameraList); link != end;)
    {
        GeLink *next = link->next;
        GeCamera *camera = CameraOfLink(link);
        if (!callback(camera, data))
            break;
        link = next;
    }
    return clump;
}

GeInt32 GpClumpGetNumAtomics(GpClump *clump)
{
    GeInt32 count = 0;
    // CountAtomic never returns NULL, so every member is visited; for example, three atomics give
    // a count of 3.
    GpClumpForAllAtomics(clump, CountAtomic, &count);
    return count;
}

GeInt32 GpClumpGetNumLights(GpClump *clump)
{
    GeInt32 count = 0;
    GpClumpForAllLights(clump, CountLight, &count);
    return count;
}

GeInt32 GpClumpGetNumCameras(GpClump *clump)
{
    GeInt32 count = 0;
    GpClumpForAllCameras(clump, CountCamera, &count);
    return count;
}

GpClump *GpClumpRender(GpClump *clump)
{
    CLUMPASSERTS(clump);
    GpClump *result = clump;
    GeLink *end = GeLinkListGetTerminator(&clump->atomicList);
    // The next link is taken after the callback here, so a render callback must not remove or
    // destroy its own atomic.
    for (GeLink *link = GeLinkListGetFirstLLLink(&clump->atomicList); link != end;
         link = link->next)
    {
        GpAtomic *atomic = GELLLINKGETDATA(link, GpAtomic, inClumpLink);
        // Atomics without gpATOMICRENDER are skipped, such as the one made by GpClumpCreateSpace.
        if (!(geObjectGetFlags(atomic) & gpATOMICRENDER))
            continue;
        // The frame's LTM is fetched before the callback runs, and its result is not used here.
        if (GpAtomicGetFrame(atomic))
            GeFrameGetLTM(GpAtomicGetFrame(atomic));
        if (!atomic->renderCallBack(atomic))
            result = NULL;
    }
    return result;
}

GpClump *GpClumpSetCallBack(GpClump *clump, GpClumpCallBack callback)
{
    CLUMPASSERTS(clump);
    // Passing NULL restores the default callback.
    clump->callback = callback ? callback : ClumpCallBack;
    return clump;
}

GpClumpCallBack GpClumpGetCallBack(const GpClump *clump)
{
    CLUMPASSERTS(clump);
    return clump->callback == ClumpCallBack ? NULL : clump->callback;
}

GpClump *ClumpCallBack(GpClump *clump, void *data)
{
    (void)data;
    return clump;
}

// ---------------------------------------------------------------------------
// Clump links

BOOL _gpClumpRegisterExtensions(void)
{
    // The same GpClumpLink layout is registered on cameras and lights. A negative offset means
    // failure, and the light is not registered if the camera registration fails.
    cameraLinkOffset = GeCameraRegisterPlugin((GeInt32)sizeof(GpClumpLink), gpID_CLUMPLINKPLUGIN,
                                              ClumpInitLinkExt, ClumpDeInitLinkExt, NULL);
    if (cameraLinkOffset < 0)
        return FALSE;
    lightLinkOffset = GpLightRegisterPlugin((GeInt32)sizeof(GpClumpLink), gpID_CLUMPLINKPLUGIN,
                                            ClumpInitLinkExt, ClumpDeInitLinkExt, NULL);
    return lightLinkOffset >= 0;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The light or camera whose clump link holds the list link.
static GpLight *LightOfLink(GeLink *link)
{
    // The inverse of LIGHTLINK: recover the link's container, then step back by lightLinkOffset to
    // the light itself.
    return (GpLight *)((GeUInt8 *)GELLLINKGETDATA(link, GpClumpLink, inClumpLink) -
                       lightLinkOffset);
}

static GeCamera *CameraOfLink(GeLink *link)
{
    return (GeCamera *)((GeUInt8 *)GELLLINKGETDATA(link, GpClumpLink, inClumpLink) -
                        cameraLinkOffset);
}

static void *ClumpInitLinkExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)size;
    // Every new camera or light starts in no clump, with a detached link.
    GpClumpLink *link = (GpClumpLink *)((GeUInt8 *)object + offset);
    link->clump = NULL;
    link->inClumpLink.next = link->inClumpLink.prev = NULL;
    return object;
}

// A camera or light must leave its clump before it is destroyed.
static void *ClumpDeInitLinkExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)size;
    const GpClumpLink *link = (const GpClumpLink *)((GeUInt8 *)object + offset);
    // Fires if a member is destroyed while still listed; GpClumpDestroy removes each light and
    // camera first for this reason.
    GEASSERT(!link->clump);
    GEASSERT(!link->inClumpLink.next);
    return object;
}

static GpAtomic *ClumpAtomicCloneAndAttach(GpAtomic *atomic, void *data)
{
    CloneRecord *record = (CloneRecord *)data;
    GpAtomic *clone = GpAtomicClone(atomic);
    if (!clone)
    {
        record->success = FALSE;
        return NULL;
    }
    GeFrame *frame = GpAtomicGetFrame(atomic);
    // An atomic with no frame has no copy to attach its clone to, so the clone is freed and the
    // whole clone fails.
    if (!frame)
    {
        GpAtomicDestroy(clone);
        GPWORLDERROR(E_GP_WORLD_ATOMICNOFRAME);
        record->success = FALSE;
        return NULL;
    }
    // While the hierarchy is linked to its copy, a frame's root names its copy.
    GpAtomicSetFrame(clone, frame->root);
    // Each clone is added at the head while the source is walked from its head, so the clone's
    // list is reversed: source C, B, A gives clone A', B', C'.
    GpClumpAddAtomic(record->clone, clone);
    // Returning the atomic continues the walk; returning NULL above stops it, and GpClumpClone
    // then frees whatever was attached.
    return atomic;
}

static GpAtomic *CountAtomic(GpAtomic *atomic, void *data)
{
    (*(GeInt32 *)data)++;
    return atomic;
}

static GpLight *CountLight(GpLight *light, void *data)
{
    (*(GeInt32 *)data)++;
    return light;
}

static GeCamera *CountCamera(GeCamera *camera, void *data)
{
    (*(GeInt32 *)data)++;
    return camera;
}
