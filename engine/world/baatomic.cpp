// baatomic.cpp - atomics: creation from the clump module's free list, their
// geometry, frame, flags and render callback, the interpolated and world
// bounding spheres, pre-instancing, the morph interpolator, and the atomic
// plugin registry.
#include "world/baatomic.h"

#include <cfloat>
#include <limits>

#include "world/pipe/p2/bapipew.h"

#include "pipe/p2/gepipeline.h"
#include "world/baclump.h"
#include "world/bamodules.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"

// Module state (the clump module owns the free list).
GePluginRegistry atomicTKList = GEPLUGINREGISTRYINIT(sizeof(GpAtomic));
// Defaults of 128 entries per block and one preallocated block; _gpAtomicGetFreeListCreateParams
// reads them for the clump module's open.
static GeInt32 atomicFreeListBlockSize = 128;
static GeInt32 atomicFreeListPreallocBlocks = 1;

#define gpATOMICHINT (geMEMHINTOBJECT | gpID_ATOMIC)

// The type check tests the pointer first, so a null atomic trips only the second assert and is not
// dereferenced there.
#define ATOMICASSERTS(atomic)                                                \
    do {                                                                     \
        GEASSERT(clumpModule.numInstances);                                  \
        GEASSERT(atomic);                                                    \
        GEASSERT(!(atomic) || (atomic)->object.object.type == geOBJECTTYPEATOMIC); \
    } while (0)

static void AtomicUpdateInterpolatedSphere(GpAtomic *atomic);
static GpInterpolator *InterpolatorChanged(GpInterpolator *interpolator, GpAtomic *atomic);

// ---------------------------------------------------------------------------
// Atomics

GpAtomic *GpAtomicCreate(void)
{
    GEASSERT(clumpModule.numInstances);
    // Requires the clump module to be open, since the clump module owns this free list.
    GpAtomic *atomic = (GpAtomic *)GeFreeListAlloc(GPCLUMPGLOBAL(atomicFreeList), gpATOMICHINT);
    if (!atomic)
        return NULL;
    geObjectInitialize(atomic, geOBJECTTYPEATOMIC, 0);
    atomic->object.syncCallback = AtomicSync;
    geObjectSetFlags(atomic, gpATOMICCOLLISIONTEST | gpATOMICRENDER);
    // Starts with the world bound dirty, so the first GpAtomicGetWorldBoundingSphere computes the
    // world sphere instead of returning the zeroed one.
    geObjectSetPrivateFlags(atomic, gpATOMICPRIVATEWORLDBOUNDDIRTY);
    atomic->object.frameLink.next = atomic->object.frameLink.prev = NULL;

    atomic->repEntry = NULL;
    atomic->geometry = NULL;
    atomic->boundingSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
    atomic->worldBoundingSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
    atomic->clump = NULL;
    atomic->inClumpLink.next = atomic->inClumpLink.prev = NULL;
    atomic->renderCallBack = AtomicDefaultRenderCallBack;
    // Starts with both dirty bits set, targets 0 and 0, scale and recipScale 1 and value 0. The
    // first sphere query therefore copies morph target 0's sphere.
    atomic->interpolator = {gpINTERPOLATORDIRTYINSTANCE | gpINTERPOLATORDIRTYSPHERE, 0, 0,
                            1.0f, 1.0f, 0.0f};
    atomic->renderFrame = 0;
    GeLinkListInitialize(&atomic->llWorldSectorsInAtomic);
    atomic->pipeline = NULL;
    // A failing constructor does not fail the atomic.
    _gePluginRegistryInitObject(&atomicTKList, atomic);
    return atomic;
}

BOOL GpAtomicDestroy(GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    // Plugin data is released first, while the geometry and frame are still attached.
    _gePluginRegistryDeInitObject(&atomicTKList, atomic);
    if (atomic->repEntry)
        GeResourcesFreeResEntry(atomic->repEntry);
    // Drops the geometry reference through GpGeometryDestroy. This runs before the frame is
    // released, so an atomic in a world still passes its frame to GeFrameUpdateObjects.
    GpAtomicSetGeometry(atomic, NULL, 0);
    _geObjectHasFrameReleaseFrame(atomic);
    GeFreeListFree(GPCLUMPGLOBAL(atomicFreeList), atomic);
    return TRUE;
}

GpAtomic *GpAtomicClone(GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    // The clone gets no frame, clump, world sectors or resource entry; only type, flags, geometry,
    // sphere, callback, pipeline, interpolator and plugin data are copied.
    GpAtomic *clone = GpAtomicCreate();
    if (!clone)
        return NULL;
    clone->object.object.type = atomic->object.object.type;
    clone->object.object.subType = atomic->object.object.subType;
    geObjectSetFlags(clone, geObjectGetFlags(atomic));
    geObjectSetPrivateFlags(clone,
                            geObjectGetPrivateFlags(atomic) | gpATOMICPRIVATEWORLDBOUNDDIRTY);
    // Fails when the geometry's reference count is full; the half-built clone is destroyed.
    if (!GpAtomicSetGeometry(clone, atomic->geometry, 0))
    {
        GpAtomicDestroy(clone);
        return NULL;
    }
    // Copied after GpAtomicSetGeometry, which resets the sphere to target 0, so the source's
    // interpolated sphere survives.
    clone->boundingSphere = atomic->boundingSphere;
    clone->renderCallBack = atomic->renderCallBack;
    clone->pipeline = atomic->pipeline;
    clone->interpolator = atomic->interpolator;
    _gePluginRegistryCopyObject(&atomicTKList, clone, atomic);
    return clone;
}

GpAtomic *GpAtomicSetGeometry(GpAtomic *atomic, GpGeometry *geometry, GeUInt32 flags)
{
    ATOMICASSERTS(atomic);
    // Setting the same geometry again takes no reference and leaves the sphere alone, even without
    // flag 0x01.
    if (geometry == atomic->geometry)
        return atomic;
    // The new reference first: a geometry whose count is full is refused
    // and the atomic keeps the one it has.
    if (geometry && !GpGeometryAddRef(geometry))
        return NULL;
    if (atomic->geometry)
        GpGeometryDestroy(atomic->geometry);
    atomic->geometry = geometry;
    if (flags & 0x01)
        return atomic;
    if (geometry)
        atomic->boundingSphere = geometry->morphTargets[0].boundingSphere;
    // A new sphere places the atomic in its world's sectors again.
    if (GpAtomicGetFrame(atomic) && GpAtomicGetWorld(atomic))
        GeFrameUpdateObjects(GpAtomicGetFrame(atomic));
    return atomic;
}

GpGeometry *GpAtomicGetGeometry(const GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return atomic->geometry;
}

GpAtomic *GpAtomicSetFrame(GpAtomic *atomic, GeFrame *frame)
{
    ATOMICASSERTS(atomic);
    _geObjectHasFrameSetFrame(atomic, frame);
    // A new frame means a new world matrix, so the cached world sphere must be recomputed.
    geObjectSetPrivateFlags(atomic,
                            geObjectGetPrivateFlags(atomic) | gpATOMICPRIVATEWORLDBOUNDDIRTY);
    return atomic;
}

GeFrame *GpAtomicGetFrame(const GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return (GeFrame *)geObjectGetParent(atomic);
}

GpAtomic *GpAtomicSetFlags(GpAtomic *atomic, GeUInt32 flags)
{
    ATOMICASSERTS(atomic);
    geObjectSetFlags(atomic, flags);
    return atomic;
}

GeUInt32 GpAtomicGetFlags(const GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return geObjectGetFlags(atomic);
}

GpAtomic *GpAtomicSetPipeline(GpAtomic *atomic, GxPipeline *pipeline)
{
    ATOMICASSERTS(atomic);
    atomic->pipeline = pipeline;
    return atomic;
}

GpAtomic *GpAtomicGetPipeline(GpAtomic *atomic, GxPipeline **pipeline)
{
    ATOMICASSERTS(atomic);
    // A null output pointer returns NULL and leaves the pipeline unread.
    GECHECK(pipeline, NULL);
    *pipeline = atomic->pipeline;
    return atomic;
}

GpClump *GpAtomicGetClump(const GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return atomic->clump;
}

GpAtomic *GpAtomicSetRenderCallBack(GpAtomic *atomic, GpAtomicCallBackRender callback)
{
    ATOMICASSERTS(atomic);
    // A NULL callback is replaced, so renderCallBack is never NULL and GpAtomicRender and
    // GpAtomicInstance call it unchecked.
    atomic->renderCallBack = callback ? callback : AtomicDefaultRenderCallBack;
    return atomic;
}

GpAtomicCallBackRender GpAtomicGetRenderCallBack(const GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return atomic->renderCallBack;
}

GpAtomic *GpAtomicRender(GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return atomic->renderCallBack(atomic) ? atomic : NULL;
}

GpAtomic *AtomicDefaultRenderCallBack(GpAtomic *atomic)
{
    // An atomic without its own pipeline falls back to the default atomic pipeline; with neither,
    // rendering returns NULL.
    GxPipeline *pipeline = atomic->pipeline ? atomic->pipeline : GpAtomicGetDefaultPipeline();
    if (!pipeline)
        return NULL;
    return GxPipelineExecute(pipeline, atomic, TRUE) ? atomic : NULL;
}

const GeSphere *GpAtomicGetBoundingSphere(GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    if (atomic->interpolator.flags & gpINTERPOLATORDIRTYSPHERE)
        AtomicUpdateInterpolatedSphere(atomic);
    return &atomic->boundingSphere;
}

const GeSphere *GpAtomicGetWorldBoundingSphere(GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    GeFrame *frame = GpAtomicGetFrame(atomic);
    // An atomic without a frame has no world sphere and gets NULL.
    GECHECK(frame, NULL);
    if (atomic->interpolator.flags & gpINTERPOLATORDIRTYSPHERE)
        AtomicUpdateInterpolatedSphere(atomic);
    // The cache holds only while the frame is clean and neither a sync, a frame change nor an
    // interpolation update has set the dirty bit.
    if (!GeFrameDirty(frame) &&
        !(geObjectGetPrivateFlags(atomic) & gpATOMICPRIVATEWORLDBOUNDDIRTY))
        return &atomic->worldBoundingSphere;

    const GeMatrix *ltm = GeFrameGetLTM(frame);
    GeV3dTransformPoint(&atomic->worldBoundingSphere.center, &atomic->boundingSphere.center, ltm);
    if ((ltm->flags & geMATRIXORTHONORMAL) == geMATRIXORTHONORMAL)
        atomic->worldBoundingSphere.radius = atomic->boundingSphere.radius;
    else
    {
        // The radius grows by the longest row. Example: rows of squared length 4, 1 and 9 give
        // largest = 9 and radius * 3, which bounds a non-uniform scale.
        GeReal largest = GeV3dDotProduct(&ltm->right, &ltm->right);
        GeReal up = GeV3dDotProduct(&ltm->up, &ltm->up);
        GeReal at = GeV3dDotProduct(&ltm->at, &ltm->at);
        if (up > largest)
            largest = up;
        if (at > largest)
            largest = at;
        // Finite frames can still scale past the float range, or multiply
        // with their parents into infinities that cancel to no number: no
        // finite sphere then holds the model, and an infinite one is never
        // culled or missed.
        atomic->worldBoundingSphere.radius =
            largest <= FLT_MAX ? atomic->boundingSphere.radius * _geSqrt(largest)
                               : std::numeric_limits<GeReal>::infinity();
    }
    geObjectSetPrivateFlags(atomic,
                            geObjectGetPrivateFlags(atomic) & ~gpATOMICPRIVATEWORLDBOUNDDIRTY);
    return &atomic->worldBoundingSphere;
}

BOOL GpAtomicInstance(GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    GpGeometry *geometry = atomic->geometry;
    GECHECK(geometry, FALSE);
    // Morphing geometry is not pre-instanced. Geometry already held natively reports TRUE without
    // calling the callback.
    if (geometry->numMorphTargets != 1)
        return FALSE;
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
        return TRUE;
    // Freeing the old resource entry makes the callback instance the geometry anew.
    if (geometry->repEntry)
        GeResourcesFreeResEntry(geometry->repEntry);
    geometry->flags |= gpGEOMETRYINSTANCEONLY;
    // INSTANCEONLY is set only for this call; afterwards it is swapped for NATIVEDATA whatever the
    // callback returns.
    atomic->renderCallBack(atomic);
    geometry->flags = (geometry->flags & ~(GeUInt32)gpGEOMETRYINSTANCEONLY) |
                      gpGEOMETRYNATIVEDATA;
    return TRUE;
}

GeObjectHasFrame *AtomicSync(GeObjectHasFrame *object)
{
    GpAtomic *atomic = (GpAtomic *)object;
    // Installed as the sync callback by GpAtomicCreate. It always marks the world bound dirty, so
    // the next world-sphere query recomputes from the frame.
    if (atomic->interpolator.flags & gpINTERPOLATORDIRTYSPHERE)
        AtomicUpdateInterpolatedSphere(atomic);
    geObjectSetPrivateFlags(atomic,
                            geObjectGetPrivateFlags(atomic) | gpATOMICPRIVATEWORLDBOUNDDIRTY);
    return object;
}

// ---------------------------------------------------------------------------
// The interpolator

GpInterpolator *GpAtomicGetInterpolator(GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return &atomic->interpolator;
}

GeInt32 GpInterpolatorGetStartMorphTarget(const GpInterpolator *interpolator)
{
    // A null interpolator reads as 0 in each getter.
    GECHECK(interpolator, 0);
    return interpolator->startMorphTarget;
}

GeInt32 GpInterpolatorGetEndMorphTarget(const GpInterpolator *interpolator)
{
    GECHECK(interpolator, 0);
    return interpolator->endMorphTarget;
}

GeReal GpInterpolatorGetValue(const GpInterpolator *interpolator)
{
    GECHECK(interpolator, 0.0f);
    return interpolator->value;
}

GeReal GpInterpolatorGetScale(const GpInterpolator *interpolator)
{
    GECHECK(interpolator, 0.0f);
    return interpolator->scale;
}

GpInterpolator *GpInterpolatorSetStartMorphTarget(GpInterpolator *interpolator, GeInt32 target,
                                                  GpAtomic *atomic)
{
    GECHECK(interpolator, NULL);
    // A negative target would index before the morph targets.
    GECHECK(target >= 0 && target <= INT16_MAX, NULL);
    interpolator->startMorphTarget = (GeInt16)target;
    return InterpolatorChanged(interpolator, atomic);
}

GpInterpolator *GpInterpolatorSetEndMorphTarget(GpInterpolator *interpolator, GeInt32 target,
                                                GpAtomic *atomic)
{
    GECHECK(interpolator, NULL);
    GECHECK(target >= 0 && target <= INT16_MAX, NULL);
    interpolator->endMorphTarget = (GeInt16)target;
    return InterpolatorChanged(interpolator, atomic);
}

GpInterpolator *GpInterpolatorSetValue(GpInterpolator *interpolator, GeReal value,
                                       GpAtomic *atomic)
{
    GECHECK(interpolator, NULL);
    // The value is not clamped. With scale 1, a value of 1.5 gives a blend of 1.5, and the sphere
    // extrapolates past the end target.
    interpolator->value = value;
    return InterpolatorChanged(interpolator, atomic);
}

GpInterpolator *GpInterpolatorSetScale(GpInterpolator *interpolator, GeReal scale,
                                       GpAtomic *atomic)
{
    GECHECK(interpolator, NULL);
    // Its reciprocal would be infinite and every sphere NaN.
    GECHECK(scale != 0.0f, NULL);
    interpolator->scale = scale;
    // The reciprocal is cached so the sphere update multiplies instead of dividing.
    interpolator->recipScale = 1.0f / scale;
    return InterpolatorChanged(interpolator, atomic);
}

// ---------------------------------------------------------------------------
// Plugins and free-list parameters

GeInt32 GpAtomicRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                               GePluginObjectConstructor constructCB,
                               GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB)
{
    // Plugins may be registered only while no clump module instance exists, that is, before any
    // atomic is allocated.
    GEASSERT(!clumpModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&atomicTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GpAtomicRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                     GePluginDataChunkWriteCallBack writeCB,
                                     GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&atomicTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GpAtomicSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                        GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&atomicTKList, pluginID, alwaysCB);
}

GeInt32 GpAtomicSetStreamRightsCallBack(GeUInt32 pluginID,
                                        GePluginDataChunkRightsCallBack rightsCB)
{
    GEASSERT(rightsCB);
    return _gePluginRegistryAddPlgnStrmRightsCB(&atomicTKList, pluginID, rightsCB);
}

GeInt32 GpAtomicGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&atomicTKList, pluginID);
}

BOOL GpAtomicValidatePlugins(const GpAtomic *atomic)
{
    ATOMICASSERTS(atomic);
    return _gePluginRegistryValidateObject(&atomicTKList, atomic);
}

GeInt32 GpAtomicSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    // Neither value is checked; they take effect only when the clump module's open reads them.
    atomicFreeListBlockSize = blockSize;
    atomicFreeListPreallocBlocks = numBlocksToPreallocate;
    return blockSize;
}

void _gpAtomicGetFreeListCreateParams(GeInt32 *blockSize, GeInt32 *numBlocksToPreallocate)
{
    *blockSize = atomicFreeListBlockSize;
    *numBlocksToPreallocate = atomicFreeListPreallocBlocks;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The sphere between the start and end targets' spheres at the blend factor;
// a target the geometry lacks falls back to target 0.
static void AtomicUpdateInterpolatedSphere(GpAtomic *atomic)
{
    const GpGeometry *geometry = atomic->geometry;
    // Without geometry the dirty bit stays set, so the sphere is recomputed once a geometry is
    // attached.
    if (!geometry)
        return;
    GpInterpolator *interpolator = &atomic->interpolator;
    GeInt32 count = geometry->numMorphTargets;
    GeInt32 start = interpolator->startMorphTarget;
    GeInt32 end = interpolator->endMorphTarget;
    const GpMorphTarget *targets = geometry->morphTargets;
    if (start < count && end < count && start >= 0 && end >= 0)
    {
        if (start != end)
        {
            // Example: targets 0 and 1, value 0.5 and scale 1 give t = 0.5. Radii 2 and 4 blend to
            // 3, and centres (0, 0, 0) and (2, 0, 0) blend to (1, 0, 0).
            GeReal t = interpolator->value * interpolator->recipScale;
            const GeSphere *s = &targets[start].boundingSphere;
            const GeSphere *e = &targets[end].boundingSphere;
            atomic->boundingSphere.radius = (e->radius - s->radius) * t + s->radius;
            GeV3d delta;
            GeV3dSub(&delta, &e->center, &s->center);
            GeV3dScale(&delta, &delta, t);
            GeV3dAdd(&atomic->boundingSphere.center, &delta, &s->center);
        }
        else
            atomic->boundingSphere = targets[start].boundingSphere;
    }
    else if (count > 0)
        atomic->boundingSphere = targets[0].boundingSphere;
    interpolator->flags &= ~gpINTERPOLATORDIRTYSPHERE;
    // The object-space sphere may have changed, so the cached world sphere must be rebuilt.
    geObjectSetPrivateFlags(atomic,
                            geObjectGetPrivateFlags(atomic) | gpATOMICPRIVATEWORLDBOUNDDIRTY);
}

// Marks the interpolation changed and, unless told not to, the frame.
static GpInterpolator *InterpolatorChanged(GpInterpolator *interpolator, GpAtomic *atomic)
{
    // Read before the dirty bits are set. A null atomic, or one without a frame, gets only the
    // flag update.
    BOOL frameMarks = !(interpolator->flags & gpINTERPOLATORNOFRAMEDIRTY);
    interpolator->flags |= gpINTERPOLATORDIRTYINSTANCE | gpINTERPOLATORDIRTYSPHERE;
    if (frameMarks && atomic && GpAtomicGetFrame(atomic))
        GeFrameUpdateObjects(GpAtomicGetFrame(atomic));
    return interpolator;
}
