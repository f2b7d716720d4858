// balight.cpp - the light module: lights from its free list, their radius,
// colour, cone angle, frame and flags, the light plugin registry, and the
// module's open and close (which tidies lights still alive at stop).
#include "world/balight.h"

#include <cmath>

#include "world/baclump.h"
#include "world/bamodules.h"
#include "world/baworldplugin.h"

// Module state.
GeModuleInfo lightModule;
// Its objectSize, not sizeof(GpLight), sizes each free-list entry at open, so plugins are
// registered while no instance is open, as GpLightRegisterPlugin asserts.
GePluginRegistry lightTKList = GEPLUGINREGISTRYINIT(sizeof(GpLight));
// These two values are read only by _gpLightOpen, so a change through
// GpLightSetFreeListCreateParams takes effect at the next open.
static GeInt32 lightFreeListBlockSize = 32;
static GeInt32 lightFreeListPreallocBlocks = 1;

#define gpLIGHTHINT (geMEMHINTOBJECT | gpID_LIGHT)
// Cone angles above this, just over pi/2, are refused, so a stored minusCosAngle stays between -1
// (angle 0) and about 0 (a right angle).
#define gpMAXCONEANGLE 1.5707964f
#define GPLIGHTGLOBAL(var) (GEMODULEGLOBALS(GpLightGlobals, lightModule)->var)

#define LIGHTASSERTS(light)                                                  \
    do {                                                                     \
        GEASSERT(lightModule.numInstances);                                  \
        GEASSERT(light);                                                     \
        GEASSERT(!(light) || (light)->object.object.type == geOBJECTTYPELIGHT); \
    } while (0)

static void LightSetChroma(GpLight *light);

// ---------------------------------------------------------------------------
// Lights

GpLight *GpLightCreate(GeInt32 type)
{
    GEASSERT(lightModule.numInstances);
    // The free list lives in the module globals, so lights can only be made between _gpLightOpen
    // and _gpLightClose.
    GpLight *light = (GpLight *)GeFreeListAlloc(GPLIGHTGLOBAL(lightFreeList), gpLIGHTHINT);
    if (!light)
        return NULL;
    geObjectInitialize(light, geOBJECTTYPELIGHT, type);
    light->object.syncCallback = LightSync;
    light->object.frameLink.next = light->object.frameLink.prev = NULL;
    // The default colour below is white, whose channels are equal, so it starts with the flag
    // LightSetChroma would give it.
    geObjectSetPrivateFlags(light, gpLIGHTPRIVATENOCHROMA);
    light->radius = 0.0f;
    light->color = {1.0f, 1.0f, 1.0f, 1.0f};
    // A minusCosAngle of 0 reads back through GpLightGetConeAngle as acosf(0), a right angle.
    light->minusCosAngle = 0.0f;
    GeLinkListInitialize(&light->WorldSectorsInLight);
    light->inWorld.next = light->inWorld.prev = NULL;
    light->lightFrame = (GeUInt16)(GESRCGLOBAL(lightCounter) - 1);
    geObjectSetFlags(light, gpLIGHTLIGHTATOMICS | gpLIGHTLIGHTWORLD);
    // Plugin data is initialised last, after every core field has its value.
    _gePluginRegistryInitObject(&lightTKList, light);
    return light;
}

BOOL GpLightDestroy(GpLight *light)
{
    LIGHTASSERTS(light);
    // The order runs opposite to creation: plugin data first, then the frame link, then the
    // memory.
    _gePluginRegistryDeInitObject(&lightTKList, light);
    _geObjectHasFrameReleaseFrame(light);
    GeFreeListFree(GPLIGHTGLOBAL(lightFreeList), light);
    return TRUE;
}

GpLight *GpLightSetRadius(GpLight *light, GeReal radius)
{
    LIGHTASSERTS(light);
    GEASSERT(radius >= 0.0f);
    light->radius = radius;
    // A light with no frame has nothing to update, so only the field changes.
    if (GpLightGetFrame(light))
        GeFrameUpdateObjects(GpLightGetFrame(light));
    return light;
}

GeReal GpLightGetRadius(const GpLight *light)
{
    LIGHTASSERTS(light);
    return light->radius;
}

GpLight *GpLightSetColor(GpLight *light, const GeRGBAReal *color)
{
    LIGHTASSERTS(light);
    GECHECK(color, NULL);
    light->color = *color;
    // The chroma flag is recomputed on every colour change, keeping it in step with the colour.
    LightSetChroma(light);
    return light;
}

const GeRGBAReal *GpLightGetColor(const GpLight *light)
{
    LIGHTASSERTS(light);
    return &light->color;
}

GpLight *GpLightSetConeAngle(GpLight *light, GeReal angle)
{
    LIGHTASSERTS(light);
    // The test is negated so that a NaN angle, which fails both comparisons, is refused too.
    if (!(angle >= 0.0f && angle <= gpMAXCONEANGLE))
    {
        _geDebugReport(geDEBUGMESSAGETYPEERROR, __FILE__, __LINE__, __func__,
                       "Light cone angle invalid (on this platform).");
        return NULL;
    }
    // For example an angle of 0 stores -1, and pi/3 stores -0.5.
    light->minusCosAngle = -cosf(angle);
    return light;
}

GeReal GpLightGetConeAngle(const GpLight *light)
{
    LIGHTASSERTS(light);
    GeReal cosine = -light->minusCosAngle;
    // The clamps keep acosf inside its domain; with a value stored by GpLightSetConeAngle,
    // minusCosAngle -0.5 gives cosine 0.5 and an angle of about 1.047.
    if (cosine >= 1.0f)
        return 0.0f;
    if (cosine <= -1.0f)
        return (GeReal)M_PI;
    return acosf(cosine);
}

GpLight *GpLightSetFrame(GpLight *light, GeFrame *frame)
{
    LIGHTASSERTS(light);
    _geObjectHasFrameSetFrame(light, frame);
    return light;
}

GeFrame *GpLightGetFrame(const GpLight *light)
{
    LIGHTASSERTS(light);
    return (GeFrame *)geObjectGetParent(light);
}

GeInt32 GpLightGetType(const GpLight *light)
{
    LIGHTASSERTS(light);
    return geObjectGetSubType(light);
}

GpLight *GpLightSetFlags(GpLight *light, GeUInt32 flags)
{
    LIGHTASSERTS(light);
    geObjectSetFlags(light, flags);
    return light;
}

GeUInt32 GpLightGetFlags(const GpLight *light)
{
    LIGHTASSERTS(light);
    return geObjectGetFlags(light);
}

// It only checks that the object is a light and hands it back unchanged.
GeObjectHasFrame *LightSync(GeObjectHasFrame *object)
{
    GEASSERT(object && object->object.type == geOBJECTTYPELIGHT);
    return object;
}

// ---------------------------------------------------------------------------
// Plugins and free-list parameters

GeInt32 GpLightRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB)
{
    GEASSERT(!lightModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&lightTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GpLightRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&lightTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GpLightSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&lightTKList, pluginID, alwaysCB);
}

GeInt32 GpLightGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&lightTKList, pluginID);
}

BOOL GpLightValidatePlugins(const GpLight *light)
{
    LIGHTASSERTS(light);
    return _gePluginRegistryValidateObject(&lightTKList, light);
}

// Nothing is checked here; the values reach GeFreeListCreateAndPreallocateSpace only at the next
// open.
GeInt32 GpLightSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    lightFreeListBlockSize = blockSize;
    lightFreeListPreallocBlocks = numBlocksToPreallocate;
    return blockSize;
}

// ---------------------------------------------------------------------------
// Module open and close

void *_gpLightOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    // The offset must be stored before GPLIGHTGLOBAL is used, since that macro finds the globals
    // through it.
    lightModule.globalsOffset = offset;
    GPLIGHTGLOBAL(lightFreeList) = GeFreeListCreateAndPreallocateSpace(
        lightTKList.objectSize, lightFreeListBlockSize, (GeInt32)alignof(GpLight),
        lightFreeListPreallocBlocks, NULL, geMEMHINTENGINE | gpID_LIGHT);
    // On failure the instance count is not raised, so LIGHTASSERTS keeps refusing lights.
    if (!GPLIGHTGLOBAL(lightFreeList))
        return NULL;
    lightModule.numInstances++;
    return instance;
}

void *_gpLightClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GeFreeList *freeList = GPLIGHTGLOBAL(lightFreeList);
    // The free list is NULL when the open failed, and closing then frees nothing.
    if (freeList)
    {
        // Every light still allocated is destroyed through LightTidyDestroyLight before the list's
        // memory goes.
        GeFreeListForAllUsed(freeList, LightTidyDestroyLight, NULL);
        GeFreeListDestroy(freeList);
        GPLIGHTGLOBAL(lightFreeList) = NULL;
    }
    lightModule.numInstances--;
    return instance;
}

void LightTidyDestroyLight(void *light, void *data)
{
    (void)data;
    // This module closes before the clump module: a light still in a clump
    // leaves it first, so that the clump's close does not meet it again.
    GpClump *clump = GpLightGetClump((GpLight *)light);
    if (clump)
        GpClumpRemoveLight(clump, (GpLight *)light);
    // Destroying through GpLightDestroy also deinitialises plugin data and releases the frame, as
    // for a light freed by its owner.
    GpLightDestroy((GpLight *)light);
}

// ---------------------------------------------------------------------------
// Internal helpers

static void LightSetChroma(GpLight *light)
{
    // Colours compare exactly as floats and alpha is ignored: (0.5, 0.5, 0.5) is grey, while (0.5,
    // 0.5, 0.50001) clears the flag.
    BOOL grey = light->color.red == light->color.green && light->color.red == light->color.blue;
    geObjectSetPrivateFlags(light, grey ? gpLIGHTPRIVATENOCHROMA : 0);
}
