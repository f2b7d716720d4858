// bawortie.cpp - atomics and lights in worlds: their world extensions, the
// sync hooks that tie them again to the sectors they overlap whenever their
// frame moves, adding and removing them, and the iterators over ties.
#include "world/baworobj.h"

#include "plcore/geresource.h"
#include "world/baworldplugin.h"
#include "world/baworlderr.h"
#include "world/baworobjimpl.h"

#define gpTIEHINT (geMEMHINTOBJECT | gpID_WORLDMODULE)

#define WORLDOBJASSERTS(world)                                               \
    do {                                                                     \
        GEASSERT(worldObjModule.numInstances);                               \
        GEASSERT(world);                                                     \
        GEASSERT(!(world) || (world)->object.type == geOBJECTTYPEWORLD);     \
    } while (0)

static void AtomicDestroyTies(GpAtomic *atomic);
static void LightDestroyTies(GpLight *light);
static BOOL TieAtomic(GpWorldSector *sector, void *atomic);
static BOOL TieLight(GpWorldSector *sector, void *light);
static GpWorldSector *SectorForAllTiedAtomics(GpWorldSector *sector, GpAtomicCallBack callback,
                                              void *data);

// ---------------------------------------------------------------------------
// Atomic extension

void *WorldInitAtomicExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GpAtomic *atomic = (GpAtomic *)object;
    GpAtomicWorldExt *ext = WORLDATOMICEXT(atomic);
    ext->world = NULL;
    // Not taken as drawn in the current frame.
    atomic->renderFrame = (GeUInt16)(GESRCGLOBAL(frameCounter) - 1);
    ext->savedSync = atomic->object.syncCallback;
    atomic->object.syncCallback = WorldAtomicSync;
    return object;
}

void *WorldDeInitAtomicExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GpAtomic *atomic = (GpAtomic *)object;
    GpAtomicWorldExt *ext = WORLDATOMICEXT(atomic);
    AtomicDestroyTies(atomic);
    if (ext->world)
    {
        GEMESSAGE("Atomic destroyed whilst still in a world");
        // A world destroyed before its atomics has already untied them.
        if (_gpWorldIsRegistered(ext->world))
            GpWorldRemoveAtomic(ext->world, atomic);
        ext->world = NULL;
    }
    atomic->object.syncCallback = ext->savedSync;
    return object;
}

void *WorldCopyAtomicExt(void *dst, const void *src, GeInt32 offset, GeInt32 size)
{
    // The copy starts in no world.
    (void)src;
    (void)offset;
    (void)size;
    return dst;
}

GeObjectHasFrame *WorldAtomicSync(GeObjectHasFrame *object)
{
    GpAtomic *atomic = (GpAtomic *)object;
    GpAtomicWorldExt *ext = WORLDATOMICEXT(atomic);
    if (!ext->savedSync(object))
        return NULL;
    if (!ext->world)
        return object;
    AtomicDestroyTies(atomic);
    const GeSphere *sphere = GpAtomicGetWorldBoundingSphere(atomic);
    GECHECK(sphere, object);
    GeBBox box;
    box.inf = {sphere->center.x - sphere->radius, sphere->center.y - sphere->radius,
               sphere->center.z - sphere->radius};
    box.sup = {sphere->center.x + sphere->radius, sphere->center.y + sphere->radius,
               sphere->center.z + sphere->radius};
    _gpWorldTieBox(ext->world, &box, TieAtomic, atomic);
    return object;
}

// ---------------------------------------------------------------------------
// Atomics in worlds

GpWorld *GpWorldAddAtomic(GpWorld *world, GpAtomic *atomic)
{
    WORLDOBJASSERTS(world);
    GECHECK(atomic, NULL);
    GpAtomicWorldExt *ext = WORLDATOMICEXT(atomic);
    GEASSERT(!ext->world);
    if (GpAtomicGetFrame(atomic))
        GeFrameUpdateObjects(GpAtomicGetFrame(atomic));
    ext->world = world;
    return world;
}

GpWorld *GpWorldRemoveAtomic(GpWorld *world, GpAtomic *atomic)
{
    WORLDOBJASSERTS(world);
    GECHECK(atomic, NULL);
    GpAtomicWorldExt *ext = WORLDATOMICEXT(atomic);
    GEASSERT(ext->world == world);
    if (atomic->repEntry)
        GeResourcesFreeResEntry(atomic->repEntry);
    AtomicDestroyTies(atomic);
    ext->world = NULL;
    return world;
}

GpWorld *GpAtomicGetWorld(const GpAtomic *atomic)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(atomic, NULL);
    return WORLDATOMICEXT(atomic)->world;
}

GpAtomic *GpAtomicForAllWorldSectors(GpAtomic *atomic, GpWorldSectorCallBack callback,
                                     void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(atomic, NULL);
    GECHECK(callback, NULL);
    GeLinkList *list = &atomic->llWorldSectorsInAtomic;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GeLink *next = link->next;
        if (!callback(GELLLINKGETDATA(link, GpTie, atomicLink)->sector, data))
            break;
        link = next;
    }
    return atomic;
}

GpWorldSector *GpWorldSectorForAllAtomics(GpWorldSector *sector, GpAtomicCallBack callback,
                                          void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(sector, NULL);
    GECHECK(callback, NULL);
    return SectorForAllTiedAtomics(sector, callback, data);
}

GpWorldSector *GpWorldSectorForAllCollisionAtomics(GpWorldSector *sector,
                                                   GpAtomicCallBack callback, void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(sector, NULL);
    GECHECK(callback, NULL);
    return SectorForAllTiedAtomics(sector, callback, data);
}

// ---------------------------------------------------------------------------
// Light extension

void *WorldInitLightExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GpLight *light = (GpLight *)object;
    GpLightWorldExt *ext = WORLDLIGHTEXT(light);
    ext->world = NULL;
    ext->savedSync = light->object.syncCallback;
    light->object.syncCallback = WorldLightSync;
    return object;
}

void *WorldDeInitLightExt(void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GpLight *light = (GpLight *)object;
    GpLightWorldExt *ext = WORLDLIGHTEXT(light);
    if (ext->world)
    {
        GEMESSAGE("Light destroyed whilst still in a world");
        GpWorldRemoveLight(ext->world, light);
    }
    LightDestroyTies(light);
    return object;
}

void *WorldCopyLightExt(void *dst, const void *src, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GpWorld *world = WORLDLIGHTEXT(src)->world;
    if (world)
        GpWorldAddLight(world, (GpLight *)dst);
    return dst;
}

GeObjectHasFrame *WorldLightSync(GeObjectHasFrame *object)
{
    GpLight *light = (GpLight *)object;
    GpLightWorldExt *ext = WORLDLIGHTEXT(light);
    if (!ext->savedSync(object))
    {
        GPWORLDERROR(E_GE_NULLP);
        return object;
    }
    GeFrame *frame = GpLightGetFrame(light);
    if (GpLightGetType(light) < gpLIGHTPOINT || !ext->world || !frame)
        return object;
    LightDestroyTies(light);
    const GeV3d *position = &GeFrameGetLTM(frame)->pos;
    GeReal radius = light->radius;
    GeBBox box;
    box.inf = {position->x - radius, position->y - radius, position->z - radius};
    box.sup = {position->x + radius, position->y + radius, position->z + radius};
    _gpWorldTieBox(ext->world, &box, TieLight, light);
    return object;
}

// ---------------------------------------------------------------------------
// Lights in worlds

GpWorld *GpWorldAddLight(GpWorld *world, GpLight *light)
{
    GECHECK(world, NULL);
    WORLDOBJASSERTS(world);
    GECHECK(light, NULL);
    GpLightWorldExt *ext = WORLDLIGHTEXT(light);
    GEASSERT(!ext->world);
    ext->world = world;
    if (GpLightGetType(light) < gpLIGHTPOINT)
    {
        GeLinkListAddLLLink(&world->directionalLightList, &light->inWorld);
        return world;
    }
    if (GpLightGetFrame(light))
        GeFrameUpdateObjects(GpLightGetFrame(light));
    GeLinkListAddLLLink(&world->lightList, &light->inWorld);
    return world;
}

GpWorld *GpWorldRemoveLight(GpWorld *world, GpLight *light)
{
    GECHECK(world, NULL);
    WORLDOBJASSERTS(world);
    GECHECK(light, NULL);
    GpLightWorldExt *ext = WORLDLIGHTEXT(light);
    GEASSERT(ext->world == world);
    GECHECK(ext->world, NULL);
    ext->world = NULL;
    LightDestroyTies(light);
    GeLLLinkRemove(&light->inWorld);
    light->inWorld.next = light->inWorld.prev = NULL;
    return world;
}

GpWorld *GpLightGetWorld(const GpLight *light)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(light, NULL);
    return WORLDLIGHTEXT(light)->world;
}

GpLight *GpLightForAllWorldSectors(GpLight *light, GpWorldSectorCallBack callback, void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(light, NULL);
    GECHECK(callback, NULL);
    if (GpLightGetType(light) < gpLIGHTPOINT)
    {
        GpWorld *world = WORLDLIGHTEXT(light)->world;
        if (world && !GpWorldForAllWorldSectors(world, callback, data))
            return NULL;
        return light;
    }
    GeLinkList *list = &light->WorldSectorsInLight;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GeLink *next = link->next;
        if (!callback(GELLLINKGETDATA(link, GpLightTie, lightLink)->sector, data))
            break;
        link = next;
    }
    return light;
}

GpWorldSector *GpWorldSectorForAllLights(GpWorldSector *sector, GpLightCallBack callback,
                                         void *data)
{
    GEASSERT(worldObjModule.numInstances);
    GECHECK(sector, NULL);
    GECHECK(callback, NULL);
    // A placeholder after the current tie keeps the walk valid when the
    // callback removes its light.
    GpLightTie placeholder = {{NULL, NULL}, NULL, {NULL, NULL}, NULL};
    GeLinkList *list = &sector->lightsInWorldSector;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GpLightTie *tie = GELLLINKGETDATA(link, GpLightTie, sectorLink);
        if (!tie->light)
        {
            link = link->next;
            continue;
        }
        _gpWorldSplicePlaceholder(&placeholder.sectorLink, link);
        GpLight *result = callback(tie->light, data);
        link = placeholder.sectorLink.next;
        GeLLLinkRemove(&placeholder.sectorLink);
        if (!result)
            return sector;
    }
    GpWorld *world = GpWorldSectorGetWorld(sector);
    if (!world)
        return sector;
    GeLinkList *globals = &world->directionalLightList;
    for (GeLink *link = GeLinkListGetFirstLLLink(globals);
         link != GeLinkListGetTerminator(globals);)
    {
        GeLink *next = link->next;
        if (!callback(GELLLINKGETDATA(link, GpLight, inWorld), data))
            break;
        link = next;
    }
    return sector;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void AtomicDestroyTies(GpAtomic *atomic)
{
    GeLinkList *list = &atomic->llWorldSectorsInAtomic;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GeLink *next = link->next;
        _gpTieDestroy(GELLLINKGETDATA(link, GpTie, atomicLink));
        link = next;
    }
}

static void LightDestroyTies(GpLight *light)
{
    GeLinkList *list = &light->WorldSectorsInLight;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GeLink *next = link->next;
        _gpLightTieDestroy(GELLLINKGETDATA(link, GpLightTie, lightLink));
        link = next;
    }
}

static BOOL TieAtomic(GpWorldSector *sector, void *object)
{
    GpAtomic *atomic = (GpAtomic *)object;
    GECHECK(GPWORLDOBJGLOBAL(tieFreeList), FALSE);
    GpTie *tie = (GpTie *)GeFreeListAlloc(GPWORLDOBJGLOBAL(tieFreeList), gpTIEHINT);
    if (!tie)
        return FALSE;
    tie->atomic = atomic;
    tie->sector = sector;
    GeLinkListAddLLLink(&sector->collAtomicsInWorldSector, &tie->sectorLink);
    GeLinkListAddLLLink(&atomic->llWorldSectorsInAtomic, &tie->atomicLink);
    return TRUE;
}

static BOOL TieLight(GpWorldSector *sector, void *object)
{
    GpLight *light = (GpLight *)object;
    GECHECK(GPWORLDOBJGLOBAL(lightTieFreeList), FALSE);
    GpLightTie *tie =
        (GpLightTie *)GeFreeListAlloc(GPWORLDOBJGLOBAL(lightTieFreeList), gpTIEHINT);
    if (!tie)
        return FALSE;
    tie->light = light;
    tie->sector = sector;
    GeLinkListAddLLLink(&sector->lightsInWorldSector, &tie->sectorLink);
    GeLinkListAddLLLink(&light->WorldSectorsInLight, &tie->lightLink);
    return TRUE;
}

// The sector's tied atomics, surviving the callback's removal of its atomic
// through a placeholder tie spliced in after the current one.
static GpWorldSector *SectorForAllTiedAtomics(GpWorldSector *sector, GpAtomicCallBack callback,
                                              void *data)
{
    GpTie placeholder = {{NULL, NULL}, NULL, {NULL, NULL}, NULL};
    GeLinkList *list = &sector->collAtomicsInWorldSector;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GpTie *tie = GELLLINKGETDATA(link, GpTie, sectorLink);
        if (!tie->atomic)
        {
            link = link->next;
            continue;
        }
        _gpWorldSplicePlaceholder(&placeholder.sectorLink, link);
        GpAtomic *result = callback(tie->atomic, data);
        link = placeholder.sectorLink.next;
        GeLLLinkRemove(&placeholder.sectorLink);
        if (!result)
            break;
    }
    return sector;
}
