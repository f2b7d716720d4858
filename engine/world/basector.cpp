// basector.cpp - what callers ask of a world and its sectors: accessors,
// the iterators over clumps, materials, lights and sectors, sector
// rendering with its default callback, and the world and sector plugin
// registries.
#include "world/baworld.h"

#include "pipe/p2/gepipeline.h"
#include "world/bamodules.h"
#include "world/basectorwalk.h"
#include "world/baworobj.h"
#include "world/pipe/p2/bapipew.h"

// The sector plugin registry starts from the size of GpWorldSector. GpWorldSectorRegisterPlugin
// adds to it, and its assert only lets that happen while no sector exists.
GePluginRegistry sectorTKList = GEPLUGINREGISTRYINIT(sizeof(GpWorldSector));

// The type test is written as !(world) || ..., so a null world that has already failed the
// previous assert is not dereferenced when asserts go on after a failure.
#define WORLDASSERTS(world)                                                  \
    do {                                                                     \
        GEASSERT(worldModule.numInstances);                                  \
        GEASSERT(world);                                                     \
        GEASSERT(!(world) || (world)->object.type == geOBJECTTYPEWORLD);     \
    } while (0)

// Unlike WORLDASSERTS, this checks only that the sector module is open and the pointer is set;
// nothing here tests the sector's type.
#define SECTORASSERTS(sector)                                                \
    do {                                                                     \
        GEASSERT(sectorModule.numInstances);                                 \
        GEASSERT(sector);                                                    \
    } while (0)

// WorldHoldsSector and WorldFindSector let GpWorldSectorGetWorld find a sector's world by
// searching the trees of the registered worlds.
static BOOL WorldHoldsSector(GpWorld *world, const GpWorldSector *sector);
static GpWorldSector *WorldFindSector(GpWorldSector *sector, void *data);

// ---------------------------------------------------------------------------
// World accessors

const GeBBox *GpWorldGetBBox(const GpWorld *world)
{
    WORLDASSERTS(world);
    return &world->boundingBox;
}

const GeV3d *_gpWorldGetOrigin(const GpWorld *world)
{
    WORLDASSERTS(world);
    return &world->worldOrigin;
}

GeInt32 GpWorldGetNumMaterials(const GpWorld *world)
{
    WORLDASSERTS(world);
    GEASSERT(world->matList.numMaterials >= 0);
    return world->matList.numMaterials;
}

GpMaterial *GpWorldGetMaterial(const GpWorld *world, GeInt32 matNum)
{
    WORLDASSERTS(world);
    // Returns NULL when the world has no material array, and also when matNum is outside
    // 0..numMaterials-1; for example, with 3 materials, index 3 gives NULL.
    GECHECK(world->matList.materials, NULL);
    GECHECK(matNum >= 0 && matNum < world->matList.numMaterials, NULL);
    return world->matList.materials[matNum];
}

GeInt32 GpWorldGetNumClumps(const GpWorld *world)
{
    WORLDASSERTS(world);
    return world->numClumpsInWorld;
}

GpWorld *GpWorldSetRenderOrder(GpWorld *world, GeInt32 renderOrder)
{
    WORLDASSERTS(world);
    world->renderOrder = renderOrder;
    return world;
}

GeInt32 GpWorldGetRenderOrder(const GpWorld *world)
{
    WORLDASSERTS(world);
    return world->renderOrder;
}

GpWorld *GpWorldSetFlags(GpWorld *world, GeUInt32 flags)
{
    WORLDASSERTS(world);
    world->flags = flags;
    return world;
}

GeUInt32 GpWorldGetFlags(const GpWorld *world)
{
    WORLDASSERTS(world);
    return world->flags;
}

GpWorld *GpWorldSetSectorRenderCallBack(GpWorld *world, GpWorldSectorCallBackRender callback)
{
    WORLDASSERTS(world);
    // A NULL callback puts the default back, so renderCallBack is never NULL after this call.
    // GpWorldSectorRender relies on that when it calls through the pointer without a check.
    world->renderCallBack = callback ? callback : _gpSectorDefaultRenderCallBack;
    return world;
}

GpWorldSectorCallBackRender GpWorldGetSectorRenderCallBack(const GpWorld *world)
{
    WORLDASSERTS(world);
    return world->renderCallBack;
}

// ---------------------------------------------------------------------------
// Sector accessors

const GeBBox *GpWorldSectorGetBBox(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    return &sector->boundingBox;
}

const GeBBox *GpWorldSectorGetTightBBox(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    return &sector->tightBoundingBox;
}

GeInt32 GpWorldSectorGetNumTriangles(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    return sector->numTriangles;
}

GeInt32 GpWorldSectorGetNumVertices(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    return sector->numVertices;
}

GeV3d *GpWorldSectorGetVertices(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    return sector->vertices;
}

GpTriangle *GpWorldSectorGetTriangles(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    return sector->triangles;
}

GpWorld *GpWorldSectorGetWorld(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    // A sector does not point back to its world, so each registered world's tree is walked until
    // one holds this sector. The cost therefore grows with the number of worlds and sectors.
    return _gpWorldFindRegisteredWorld(sector, WorldHoldsSector);
}

// ---------------------------------------------------------------------------
// Iterators

GpWorld *GpWorldForAllClumps(GpWorld *world, GpWorldClumpCallBack callback, void *data)
{
    WORLDASSERTS(world);
    GECHECK(callback, NULL);
    GeLinkList *list = &world->clumpList;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        // The next link is read before the callback runs, so the callback may unlink the clump it
        // is handed without breaking the walk.
        GeLink *next = link->next;
        if (!callback(GELLLINKGETDATA(link, GpClump, inWorldLink), data))
            break;
        link = next;
    }
    return world;
}

GpWorld *GpWorldForAllMaterials(GpWorld *world, GpMaterialCallBack callback, void *data)
{
    WORLDASSERTS(world);
    GECHECK(callback, NULL);
    for (GeInt32 i = 0; i < world->matList.numMaterials; i++)
    {
        // Goes through the checked accessor, so each index is bounded by numMaterials at the time
        // of the call.
        if (!callback(GpWorldGetMaterial(world, i), data))
            break;
    }
    return world;
}

// The first light at or after the link of the list.
static GpLight *WorldLightFrom(GeLinkList *list, GeLink *link)
{
    // The lists can hold entries that are not lights; any entry whose object type is not
    // geOBJECTTYPELIGHT is passed over.
    for (; link != GeLinkListGetTerminator(list); link = link->next)
    {
        GpLight *light = GELLLINKGETDATA(link, GpLight, inWorld);
        if (light->object.object.type == geOBJECTTYPELIGHT)
            return light;
    }
    return NULL;
}

GpLight *_gpWorldFirstLight(GeLinkList *list)
{
    return WorldLightFrom(list, GeLinkListGetFirstLLLink(list));
}

GpLight *_gpWorldNextLight(GeLinkList *list, GpLight *light)
{
    // Continues from the link after the given light, so that light must still be linked in the
    // list.
    return WorldLightFrom(list, light->inWorld.next);
}

// Calls back each light of the list; FALSE when a callback said stop.
static BOOL WorldForAllLightsIn(GeLinkList *list, GpWorldLightCallBack callback, void *data)
{
    for (GpLight *light = _gpWorldFirstLight(list); light;)
    {
        // The next light is found before the callback runs, so the callback may remove the current
        // light from the list.
        GpLight *next = _gpWorldNextLight(list, light);
        if (!callback(light, data))
            return FALSE;
        light = next;
    }
    return TRUE;
}

GpWorld *GpWorldForAllLights(GpWorld *world, GpWorldLightCallBack callback, void *data)
{
    WORLDASSERTS(world);
    GECHECK(callback, NULL);
    // Directional lights come first; if a callback stops among them, lightList is never visited.
    if (WorldForAllLightsIn(&world->directionalLightList, callback, data))
        WorldForAllLightsIn(&world->lightList, callback, data);
    return world;
}

GpWorld *GpWorldForAllWorldSectors(GpWorld *world, GpWorldSectorCallBack callback, void *data)
{
    WORLDASSERTS(world);
    GECHECK(callback, NULL);
    GpSectorWalk walk;
    // The walk's stack is reset before use. A walk that stops because its stack is full ends this
    // loop the same way as reaching the end of the tree.
    GpSectorWalkInit(&walk);
    for (GpWorldSector *worldSector = GpSectorWalkNextLeaf(&walk, world->rootSector); worldSector;
         worldSector = GpSectorWalkNextLeaf(&walk, NULL))
    {
        if (!callback(worldSector, data))
            break;
    }
    return world;
}

BOOL _gpWorldForAllGlobalLights(GpWorldLightCallBack callback, void *data)
{
    // Uses the current world rather than one passed in. It returns FALSE only when there is no
    // current world, and TRUE even when a callback stopped the walk.
    GpWorld *world = GESRCGLOBAL(currentWorld);
    GECHECK(world, FALSE);
    WorldForAllLightsIn(&world->directionalLightList, callback, data);
    return TRUE;
}

GpWorldSector *_gpWorldSectorForAllLocalLights(GpWorldSector *sector,
                                               GpWorldLightCallBack callback, void *data)
{
    SECTORASSERTS(sector);
    GeLinkList *list = &sector->lightsInWorldSector;
    // Walks the light ties linked into this sector and saves next before each callback. Ties whose
    // light is NULL are skipped.
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GeLink *next = link->next;
        GpLightTie *tie = GELLLINKGETDATA(link, GpLightTie, sectorLink);
        if (tie->light && !callback(tie->light, data))
            return sector;
        link = next;
    }
    GpWorld *world = GESRCGLOBAL(currentWorld);
    // The wide lights of the current world are offered after the sector's own lights, and only
    // when a current world is set.
    if (world)
        _gpWorldForAllWideLights(world, sector, callback, data);
    return sector;
}

GpWorldSector *GpWorldSectorForAllMeshes(GpWorldSector *sector, GpMeshCallBack callback,
                                         void *data)
{
    SECTORASSERTS(sector);
    // A sector without a mesh header gives NULL, the same result as a mesh walk that fails.
    if (!sector->mesh)
        return NULL;
    return _gpMeshHeaderForAllMeshes(sector->mesh, callback, data) ? sector : NULL;
}

// ---------------------------------------------------------------------------
// Rendering

GpWorldSector *GpWorldSectorRender(GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    GpWorld *world = GESRCGLOBAL(currentWorld);
    GECHECK(world, NULL);
    // Dispatches through the current world's callback, not through the callback of whichever world
    // holds the sector.
    return world->renderCallBack(sector);
}

GpWorldSector *_gpSectorDefaultRenderCallBack(GpWorldSector *sector)
{
    // A sector with no triangles counts as rendered, and no pipeline is run for it.
    if (!sector->numTriangles)
        return sector;
    // The pipeline is chosen in this order: the sector's own, then the current world's, then the
    // default sector pipeline.
    GxPipeline *pipeline = sector->pipeline;
    if (!pipeline && GESRCGLOBAL(currentWorld))
        pipeline = GESRCGLOBAL(currentWorld)->pipeline;
    if (!pipeline)
        pipeline = GpWorldGetDefaultSectorPipeline();
    // NULL when the pipeline fails to execute; otherwise the sector is returned.
    return GxPipelineExecute(pipeline, sector, TRUE) ? sector : NULL;
}

// ---------------------------------------------------------------------------
// Plugins

GeInt32 GpWorldRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB)
{
    // The assert requires plugins to be registered before any world exists. A negative size is
    // refused with -1.
    GEASSERT(!worldModule.numInstances);
    GECHECK(size >= 0, -1);
    return _gePluginRegistryAddPlugin(&worldTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GpWorldRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB)
{
    // All three stream callbacks are required; the asserts refuse a missing one.
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&worldTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GpWorldSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkAlwaysCallBack alwaysCB)
{
    return _gePluginRegistryAddPlgnStrmlwysCB(&worldTKList, pluginID, alwaysCB);
}

// The rights callback is what _gpRightsInvoke calls when a world's rights record names this
// plugin.
GeInt32 GpWorldSetStreamRightsCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkRightsCallBack rightsCB)
{
    return _gePluginRegistryAddPlgnStrmRightsCB(&worldTKList, pluginID, rightsCB);
}

// Passes on the registry's answer for the plugin's data offset within a world.
GeInt32 GpWorldGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&worldTKList, pluginID);
}

BOOL GpWorldValidatePlugins(const GpWorld *world)
{
    WORLDASSERTS(world);
    return _gePluginRegistryValidateObject(&worldTKList, world);
}

GeInt32 GpWorldSectorRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                    GePluginObjectConstructor constructCB,
                                    GePluginObjectDestructor destructCB,
                                    GePluginObjectCopy copyCB)
{
    // As for worlds, registration must come before any sector exists, and a negative size gives
    // -1.
    GEASSERT(!sectorModule.numInstances);
    GECHECK(size >= 0, -1);
    return _gePluginRegistryAddPlugin(&sectorTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GpWorldSectorRegisterPluginStream(GeUInt32 pluginID,
                                          GePluginDataChunkReadCallBack readCB,
                                          GePluginDataChunkWriteCallBack writeCB,
                                          GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&sectorTKList, pluginID, readCB, writeCB,
                                            getSizeCB);
}

GeInt32 GpWorldSectorSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                             GePluginDataChunkAlwaysCallBack alwaysCB)
{
    return _gePluginRegistryAddPlgnStrmlwysCB(&sectorTKList, pluginID, alwaysCB);
}

// Rights callbacks for sectors are kept in the sector registry, separate from the world's.
GeInt32 GpWorldSectorSetStreamRightsCallBack(GeUInt32 pluginID,
                                             GePluginDataChunkRightsCallBack rightsCB)
{
    return _gePluginRegistryAddPlgnStrmRightsCB(&sectorTKList, pluginID, rightsCB);
}

GeInt32 GpWorldSectorGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&sectorTKList, pluginID);
}

BOOL GpWorldSectorValidatePlugins(const GpWorldSector *sector)
{
    SECTORASSERTS(sector);
    return _gePluginRegistryValidateObject(&sectorTKList, sector);
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL WorldHoldsSector(GpWorld *world, const GpWorldSector *sector)
{
    // WorldFindSector clears this copy when it meets the sector, so a NULL after the walk means
    // the world holds it.
    const GpWorldSector *search = sector;
    GpWorldForAllWorldSectors(world, WorldFindSector, &search);
    return search == NULL;
}

// Clears the sought sector's pointer when it is met, and stops there.
static GpWorldSector *WorldFindSector(GpWorldSector *sector, void *data)
{
    const GpWorldSector **search = (const GpWorldSector **)data;
    // Returning the sector keeps the walk going; returning NULL stops it at the first match.
    if (sector != *search)
        return sector;
    *search = NULL;
    return NULL;
}
