// bawortielight.cpp - lights in worlds: their world extension, the sync
// hook that ties a local light again to the sectors its position and radius
// reach whenever its frame moves (or, past gpLIGHTMOSTTIES sectors, to the
// tree nodes of a wide light, bawidelight.cpp), adding and removing lights,
// and the iterators over their ties.
#include "world/baworobj.h"

#include "world/bawidelight.h"
#include "world/baworldplugin.h"
#include "world/baworlderr.h"
#include "world/baworobjimpl.h"

static void LightDestroyTies(GpWorld *world, GpLight *light);
static BOOL CountSector(GpWorldSector *sector, void *count);
static BOOL TieLight(GpWorldSector *sector, void *light);
static BOOL VisitSector(GpWorldSector *sector, void *visit);

// A caller's sector callback and its data, for a walk of the tree.
struct SectorVisit
{
    GpWorldSectorCallBack callback;
    void *data;
};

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
    LightDestroyTies(ext->world, light);
    GeBBox box;
    _gpLightGetBox(light, &box);
    // The sectors are counted before any is tied, so that a wide light
    // takes no ties it would give back.
    GeInt32 reached = 0;
    _gpWorldTieBox(ext->world, &box, CountSector, &reached);
    if (reached > gpLIGHTMOSTTIES)
        _gpWideLightTie(ext->world, light, &box);
    else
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
    LightDestroyTies(world, light);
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
        GpWorldSector *sector = GELLLINKGETDATA(link, GpLightTie, lightLink)->sector;
        // A wide light's sectors are those its box reaches.
        if (!sector)
        {
            GeBBox box;
            SectorVisit visit = {callback, data};
            if (_gpLightGetBox(light, &box))
                _gpWorldTieBox(WORLDLIGHTEXT(light)->world, &box, VisitSector, &visit);
            break;
        }
        if (!callback(sector, data))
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
    if (!world || !_gpWorldForAllWideLights(world, sector, callback, data))
        return sector;
    // The global lights likewise, through a placeholder in the world's list:
    // the callback may remove any of them.
    GpLight globalPlaceholder = {};
    GeLinkList *globals = &world->directionalLightList;
    for (GpLight *light = _gpWorldFirstLight(globals); light;)
    {
        _gpWorldSplicePlaceholder(&globalPlaceholder.inWorld, &light->inWorld);
        GpLight *result = callback(light, data);
        light = _gpWorldNextLight(globals, &globalPlaceholder);
        GeLLLinkRemove(&globalPlaceholder.inWorld);
        if (!result)
            break;
    }
    return sector;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void LightDestroyTies(GpWorld *world, GpLight *light)
{
    GeLinkList *list = &light->WorldSectorsInLight;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GeLink *next = link->next;
        GpLightTie *tie = GELLLINKGETDATA(link, GpLightTie, lightLink);
        if (tie->sector)
            _gpLightTieDestroy(tie);
        else
            _gpWideLightUntie(world, tie);
        link = next;
    }
}


// Counts the sectors of a walk, which stops one past gpLIGHTMOSTTIES.
static BOOL CountSector(GpWorldSector *sector, void *count)
{
    (void)sector;
    return ++*(GeInt32 *)count <= gpLIGHTMOSTTIES;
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

// The sector given to a caller's sector callback; FALSE (the walk stops)
// when it returns NULL.
static BOOL VisitSector(GpWorldSector *sector, void *visit)
{
    SectorVisit *state = (SectorVisit *)visit;
    return state->callback(sector, state->data) != NULL;
}
