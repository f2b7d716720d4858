// baworld.cpp - the world module (0x507) and the life of a world: creation
// from a box, destruction, locking and unlocking (rebuilding the sectors'
// meshes), pre-instancing, the sectors' region boxes, and the list of
// registered worlds through which a sector finds its world.
#include "world/baworld.h"

#include "getexture.h"
#include "world/bameshop.h"
#include "world/bamodules.h"
#include "world/basectorwalk.h"
#include "world/baworldplugin.h"
#include "world/pipe/p2/bapipew.h"
#include "world/baworlderr.h"
#include "world/baworobj.h"

// Module state.
GeModuleInfo worldModule;
// GpWorldCreate allocates objectSize bytes from this registry, not sizeof(GpWorld). The same size
// is recorded in the world's list entry, where _gpWorldFindRegisteredWorld uses it to bound a
// single-block world's memory.
GePluginRegistry worldTKList = GEPLUGINREGISTRYINIT(sizeof(GpWorld));

#define gpWORLDHINT (geMEMHINTOBJECT | 0x000Bu)
#define gpWORLDLISTHINT (geMEMHINTENGINE | gpID_WORLDMODULE)
#define gpWORLDUNLOCKTEXTURESHINT (geMEMHINTTEMPORARY | 0x0006u)
#define gpWORLDUNLOCKSCRATCHHINT (geMEMHINTTEMPORARY | gpID_WORLDMODULE)
// worldList and worldListFreeList are reached through this macro. WorldOpen sets both up, so the
// registration and lookup functions below depend on the module having been opened.
#define GPWORLDGLOBAL(var) (GEMODULEGLOBALS(GpWorldGlobals, worldModule)->var)

// The type test is written as !(world) || ... so that it never reads through a null world. The
// assert just above it already reports that case.
#define WORLDASSERTS(world)                                                  \
    do {                                                                     \
        GEASSERT(worldModule.numInstances);                                  \
        GEASSERT(world);                                                     \
        GEASSERT(!(world) || (world)->object.type == geOBJECTTYPEWORLD);     \
    } while (0)

static BOOL WorldBuildMeshAtomicSector(GpWorld *world, GpWorldSector *sector);
static BOOL WorldFillSectorBuildMesh(GpWorld *world, GpWorldSector *sector,
                                     GpBuildMesh *buildMesh);
static void SectorReleaseTiesAndData(GpWorldSector *sector);
static GpLight *WorldRemoveLight(GpLight *light, void *world);
static GpClump *WorldRemoveClump(GpClump *clump, void *world);

// ---------------------------------------------------------------------------
// The module

void *WorldOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    worldModule.globalsOffset = offset;
    // When the pipeline fails to open, nothing has been created yet and numInstances is unchanged,
    // so returning NULL leaves the module closed.
    if (!_gpWorldPipelineOpen())
        return NULL;
    // Entries of the registered-world list come from this free list. _gpWorldRegisterWorld takes
    // entries from it and _gpWorldUnregisterWorld gives them back.
    GeFreeList *freeList =
        GeFreeListCreateAndPreallocateSpace((GeInt32)sizeof(GpWorldListEntry), 8,
                                            (GeInt32)sizeof(void *), 1, NULL,
                                            gpWORLDLISTHINT);
    if (!freeList)
    {
        // The pipeline opened above is closed again, so a failed open leaves nothing behind.
        _gpWorldPipelineClose();
        return NULL;
    }
    GPWORLDGLOBAL(worldListFreeList) = freeList;
    GeLinkListInitialize(&GPWORLDGLOBAL(worldList));
    // The instance count goes up only once every step has succeeded. WORLDASSERTS and
    // GpWorldCreate assert on it.
    worldModule.numInstances++;
    return instance;
}

void *WorldClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // The free list is destroyed only if it exists, and the pointer is then cleared. The pipeline
    // close and the decrement that follow run in every case.
    if (GPWORLDGLOBAL(worldListFreeList))
    {
        GeFreeListDestroy(GPWORLDGLOBAL(worldListFreeList));
        GPWORLDGLOBAL(worldListFreeList) = NULL;
    }
    _gpWorldPipelineClose();
    worldModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Creation and destruction

GpWorld *GpWorldCreate(const GeBBox *boundingBox)
{
    GEASSERT(worldModule.numInstances);
    GECHECK(boundingBox, NULL);
    // An equal inf and sup on an axis (a flat box) passes. An inverted box is only asserted
    // against; it is not rejected by a check.
    GEASSERT(boundingBox->sup.x >= boundingBox->inf.x);
    GEASSERT(boundingBox->sup.y >= boundingBox->inf.y);
    GEASSERT(boundingBox->sup.z >= boundingBox->inf.z);

    size_t worldSize = (size_t)worldTKList.objectSize;
    GpWorld *world = (GpWorld *)GeMalloc(worldSize, gpWORLDHINT);
    if (!world)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)worldSize);
        return NULL;
    }
    size_t sectorSize = (size_t)sectorTKList.objectSize;
    // The root sector is sized by sectorTKList's objectSize. If it cannot be allocated, the world
    // block is freed before anything in it was initialised, so there is nothing else to undo.
    GpWorldSector *sector = (GpWorldSector *)GeMalloc(sectorSize, gpWORLDHINT);
    if (!sector)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)sectorSize);
        GeFree(world);
        return NULL;
    }
    geObjectInitialize(world, geOBJECTTYPEWORLD, 0);
    _gpMaterialListInitialize(&world->matList);
    world->renderOrder = gpWORLDRENDERBACK2FRONT;
    world->flags = 0;

    // A new world's tree is a single world sector. Both its region box and its tight box are the
    // whole given box.
    _gpWorldSectorInitialize(sector);
    sector->boundingBox = *boundingBox;
    sector->tightBoundingBox = *boundingBox;

    world->rootSector = (GpSector *)sector;
    world->numTexCoordSets = 0;
    world->worldOrigin = {0.0f, 0.0f, 0.0f};
    world->boundingBox = *boundingBox;
    _gpWorldInitializeLists(world);
    world->renderCallBack = _gpSectorDefaultRenderCallBack;
    world->pipeline = NULL;

    // Registration comes before the plugin initialisation, and a failed entry allocation is
    // silently ignored. In that case the world is simply absent from the list that
    // _gpWorldFindRegisteredWorld searches.
    _gpWorldRegisterWorld(world, worldSize);
    _gePluginRegistryInitObject(&worldTKList, world);
    _gePluginRegistryInitObject(&sectorTKList, sector);
    // Unlocking builds the mesh header of every sector that lacks one. On failure GpWorldDestroy
    // undoes the registration, the plugin data and the tree.
    if (!GpWorldUnlock(world))
    {
        GpWorldDestroy(world);
        return NULL;
    }
    return world;
}

BOOL GpWorldDestroy(GpWorld *world)
{
    WORLDASSERTS(world);
    GECHECK(world, FALSE);
    // Removing lights and clumps while the tree still exists lets their removal undo their ties to
    // the sectors. Only after that is the tree torn down.
    if (_gpWorldFirstLight(&world->lightList) || _gpWorldFirstLight(&world->directionalLightList))
    {
        GEMESSAGE("Lights still exist in the world when world was destroyed");
        GpWorldForAllLights(world, WorldRemoveLight, world);
    }
    if (!GeLinkListEmpty(&world->clumpList))
    {
        GEMESSAGE("Clumps still exist in the world when world was destroyed");
        GpWorldForAllClumps(world, WorldRemoveClump, world);
    }
    _gpWorldUnregisterWorld(world);
    // Locking destroys each sector's mesh header and clears the pointer. Any later release of the
    // sectors therefore skips the mesh.
    GpWorldLock(world);
    _gpMaterialListDeinitialize(&world->matList);
    // A world whose read failed may have no tree yet.
    if (geObjectGetPrivateFlags(world) & gpWORLDPRIVATESINGLEBLOCK)
    {
        if (world->rootSector)
            _gpWorldSectorDeinstanceAll(world->rootSector);
    }
    else if (world->rootSector)
        _gpWorldSectorDestroyRecurse(world->rootSector);
    // The root is cleared before the plugins are deinitialised, so a plugin sees a world without a
    // tree.
    world->rootSector = NULL;
    _gePluginRegistryDeInitObject(&worldTKList, world);
    GeFree(world);
    return TRUE;
}

GpWorld *GpWorldLock(GpWorld *world)
{
    WORLDASSERTS(world);
    GECHECK(world, NULL);
    // With no tree there are no meshes to drop, and locking reports failure.
    if (!world->rootSector)
        return NULL;
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    // Passing the root starts the leaf walk and passing NULL continues it. The triangles stay, so
    // a later GpWorldUnlock can rebuild the meshes from them.
    for (GpWorldSector *worldSector = GpSectorWalkNextLeaf(&walk, world->rootSector); worldSector;
         worldSector = GpSectorWalkNextLeaf(&walk, NULL))
    {
        if (worldSector->mesh)
        {
            _gpMeshDestroy(worldSector->mesh);
            worldSector->mesh = NULL;
        }
    }
    return world;
}

GpWorld *GpWorldUnlock(GpWorld *world)
{
    WORLDASSERTS(world);
    GECHECK(world, NULL);
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    for (GpWorldSector *worldSector = GpSectorWalkNextLeaf(&walk, world->rootSector); worldSector;
         worldSector = GpSectorWalkNextLeaf(&walk, NULL))
    {
        // Only sectors without a mesh are built, so unlocking an unlocked world builds nothing. If
        // one sector fails, the sectors before it keep the meshes they just received.
        if (!worldSector->mesh && !WorldBuildMeshAtomicSector(world, worldSector))
            return NULL;
    }
    // An overflowed walk ran out of stack and skipped part of the tree. The unlock then fails even
    // though every visited sector succeeded.
    return walk.overflowed ? NULL : world;
}

BOOL GpWorldInstance(GpWorld *world)
{
    WORLDASSERTS(world);
    GECHECK(world, FALSE);
    if (world->flags & gpWORLDNATIVE)
        return TRUE;
    // Drawing with the instance-only flag builds each sector's platform data
    // without drawing it; the world is native only when every sector has it.
    world->flags |= gpWORLDNATIVEINSTANCE;
    BOOL ok = TRUE;
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    for (GpWorldSector *worldSector = GpSectorWalkNextLeaf(&walk, world->rootSector); worldSector;
         worldSector = GpSectorWalkNextLeaf(&walk, NULL))
    {
        // The existing instance data is freed first so that the render builds it afresh.
        if (worldSector->repEntry)
            GeResourcesFreeResEntry(worldSector->repEntry);
        if (!GpWorldSectorRender(worldSector))
            ok = FALSE;
    }
    if (walk.overflowed)
        ok = FALSE;
    // The instance-only flag is cleared whatever the outcome. gpWORLDNATIVE is set only if every
    // sector rendered and the walk reached every leaf.
    world->flags &= ~(GeUInt32)gpWORLDNATIVEINSTANCE;
    if (ok)
        world->flags |= gpWORLDNATIVE;
    return ok;
}

// ---------------------------------------------------------------------------
// Internal operations of the world chunk and the ties

void _gpWorldSectorInitialize(GpWorldSector *sector)
{
    sector->type = gpWORLDSECTORTYPE;
    sector->triangles = NULL;
    sector->vertices = NULL;
    sector->normals = NULL;
    for (GpTexCoords *&set : sector->texCoords)
        set = NULL;
    sector->preLitLum = NULL;
    sector->repEntry = NULL;
    GeLinkListInitialize(&sector->collAtomicsInWorldSector);
    GeLinkListInitialize(&sector->lightsInWorldSector);
    sector->mesh = NULL;
    sector->pipeline = NULL;
    sector->matListWindowBase = 0;
    sector->numVertices = 0;
    sector->numTriangles = 0;
}

void _gpWorldInitializeLists(GpWorld *world)
{
    world->numClumpsInWorld = 0;
    GeLinkListInitialize(&world->clumpList);
    // The terminator as the current link stands for "no clump in progress".
    world->currentClumpLink = GeLinkListGetTerminator(&world->clumpList);
    GeLinkListInitialize(&world->lightList);
    GeLinkListInitialize(&world->directionalLightList);
    // This is an empty wide-light hash: no bucket array and zero counts. FindNode and
    // _gpWorldForAllWideLights treat it as a world with no wide lights.
    world->wideLights = {NULL, 0, 0};
}

void _gpWorldRegisterWorld(GpWorld *world, size_t size)
{
    GpWorldListEntry *entry = (GpWorldListEntry *)GeFreeListAlloc(
        GPWORLDGLOBAL(worldListFreeList), gpWORLDLISTHINT);
    if (!entry)
        return;
    entry->world = world;
    // The size recorded here is what _gpWorldFindRegisteredWorld uses as the extent of a
    // single-block world.
    entry->size = size;
    GeLinkListAddLLLink(&GPWORLDGLOBAL(worldList), &entry->link);
}

void _gpWorldUnregisterWorld(GpWorld *world)
{
    GeLinkList *list = &GPWORLDGLOBAL(worldList);
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);
         link = link->next)
    {
        GpWorldListEntry *entry = GELLLINKGETDATA(link, GpWorldListEntry, link);
        if (entry->world == world)
        {
            // Only the first matching entry is removed. The function returns at once because the
            // link's memory goes back to the free list. A world that is not listed is left
            // untouched.
            GeLLLinkRemove(link);
            GeFreeListFree(GPWORLDGLOBAL(worldListFreeList), entry);
            return;
        }
    }
}

BOOL _gpWorldIsRegistered(const GpWorld *world)
{
    GeLinkList *list = &GPWORLDGLOBAL(worldList);
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);
         link = link->next)
    {
        if (GELLLINKGETDATA(link, GpWorldListEntry, link)->world == world)
            return TRUE;
    }
    return FALSE;
}

GpWorld *_gpWorldFindRegisteredWorld(const GpWorldSector *sector,
                                     BOOL (*holds)(GpWorld *world, const GpWorldSector *sector))
{
    GeLinkList *list = &GPWORLDGLOBAL(worldList);
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);
         link = link->next)
    {
        GpWorldListEntry *entry = GELLLINKGETDATA(link, GpWorldListEntry, link);
        GpWorld *world = entry->world;
        if (geObjectGetPrivateFlags(world) & gpWORLDPRIVATESINGLEBLOCK)
        {
            const GeUInt8 *start = (const GeUInt8 *)world;
            const GeUInt8 *address = (const GeUInt8 *)sector;
            // A single-block world holds a sector when the sector's address lies in [world, world
            // + size). For example, with size 0x800, a sector at offset 0x100 matches, while one
            // at offset 0x800 does not. The holds callback is never asked about such a world.
            if (address >= start && address < start + entry->size)
                return world;
        }
        else if (holds(world, sector))
            return world;
    }
    return NULL;
}

GpWorld *_gpWorldSetupSectorBoundingBoxes(GpWorld *world)
{
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    // Each world sector's region is cut from the world box. The left side takes sup = leftValue
    // and the right side takes inf = rightValue, so the two regions overlap when rightValue <
    // leftValue. For example, x in 0..10 with left 6 and right 4 gives 0..6 and 4..10.
    GeBBox box = world->boundingBox;
    for (GpSector *sector = world->rootSector; sector;)
    {
        if (!GpSectorIsWorldSector(sector))
        {
            GpPlaneSector *plane = (GpPlaneSector *)sector;
            if (walk.count >= gpWORLDMAXTREEDEPTH)
            {
                // At the depth limit the walk stops, and the sectors not yet reached keep their
                // old regions. The assert reports this in builds that check asserts.
                GEASSERT(walk.count < gpWORLDMAXTREEDEPTH);
                break;
            }
            GeBBox right = box;
            *GpSectorAxisRef(&right.inf, plane->type) = plane->rightValue;
            // The right side's box is stored at the slot its pushed subtree occupies. When a leaf
            // finishes, the top slot is therefore the box of the sector that the pop returns next.
            walk.boxes[walk.count] = right;
            GpSectorWalkPush(&walk, plane->rightSubTree);
            *GpSectorAxisRef(&box.sup, plane->type) = plane->leftValue;
            sector = plane->leftSubTree;
            continue;
        }
        ((GpWorldSector *)sector)->boundingBox = box;
        // With an empty stack the pop returns NULL and the loop ends, so there is no box to
        // restore.
        if (walk.count > 0)
            box = walk.boxes[walk.count - 1];
        sector = GpSectorWalkPop(&walk);
    }
    return world;
}

void _gpWorldSectorDeinstanceAll(GpSector *sector)
{
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    for (GpWorldSector *worldSector = GpSectorWalkNextLeaf(&walk, sector); worldSector;
         worldSector = GpSectorWalkNextLeaf(&walk, NULL))
        SectorReleaseTiesAndData(worldSector);
}

void _gpWorldSectorDestroyRecurse(GpSector *sector)
{
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    while (sector)
    {
        if (!GpSectorIsWorldSector(sector))
        {
            GpPlaneSector *plane = (GpPlaneSector *)sector;
            // Both children are read before the plane is freed, because its memory is gone after
            // GeFree.
            GpSector *left = plane->leftSubTree;
            GpSector *right = plane->rightSubTree;
            GeFree(plane);
            if (right && !GpSectorWalkPush(&walk, right))
                return;
            sector = left;
            continue;
        }
        GpWorldSector *worldSector = (GpWorldSector *)sector;
        SectorReleaseTiesAndData(worldSector);
        if (worldSector->vertices)
            GeFree(worldSector->vertices);
        if (worldSector->normals)
            GeFree(worldSector->normals);
        if (worldSector->preLitLum)
            GeFree(worldSector->preLitLum);
        if (worldSector->triangles)
            GeFree(worldSector->triangles);
        // Each texture coordinate set is freed on its own, and null slots are skipped.
        for (GpTexCoords *set : worldSector->texCoords)
        {
            if (set)
                GeFree(set);
        }
        GeFree(worldSector);
        sector = GpSectorWalkPop(&walk);
    }
}

BOOL _gpWorldFindBBox(GpWorld *world, GeBBox *boundingBox)
{
    BOOL first = TRUE;
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    for (const GpWorldSector *worldSector = GpSectorWalkNextLeaf(&walk, world->rootSector); worldSector;
         worldSector = GpSectorWalkNextLeaf(&walk, NULL))
    {
        const GeBBox *tight = &worldSector->tightBoundingBox;
        // The first sector seeds the box with its inf point, and every sector then adds both
        // corners of its tight box. With no sectors the box is left untouched, yet TRUE is still
        // returned.
        if (first)
            GeBBoxInitialize(boundingBox, &tight->inf);
        first = FALSE;
        GeBBoxAddPoint(boundingBox, &tight->inf);
        GeBBoxAddPoint(boundingBox, &tight->sup);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Builds the sector's mesh header from its triangles.
static BOOL WorldBuildMeshAtomicSector(GpWorld *world, GpWorldSector *sector)
{
    // The build mesh is created with the sector's triangle count. On either failure below it is
    // destroyed before FALSE is returned.
    GpBuildMesh *buildMesh = _gpBuildMeshCreate(sector->numTriangles);
    if (!buildMesh)
        return FALSE;
    if (!WorldFillSectorBuildMesh(world, sector, buildMesh))
    {
        _gpBuildMeshDestroy(buildMesh);
        return FALSE;
    }
    GpMeshHeader *mesh =
        _gpMeshOptimise(buildMesh, (world->flags & gpWORLDTRISTRIP) ? gpMESHOPTIMISESTRIPS : 0);
    if (!mesh)
    {
        _gpBuildMeshDestroy(buildMesh);
        return FALSE;
    }
    sector->mesh = mesh;
    return TRUE;
}

// Adds the sector's triangles with their sort keys. A triangle without a
// material is left out after the message; the others still draw.
static BOOL WorldFillSectorBuildMesh(GpWorld *world, GpWorldSector *sector,
                                     GpBuildMesh *buildMesh)
{
    GeInt32 numMaterials = world->matList.numMaterials;
    // With no materials, a sector that has triangles gets a message. The call still returns TRUE,
    // so unlocking goes on with no triangles added.
    if (numMaterials == 0)
    {
        if (sector->numTriangles)
            GEMESSAGE("Must have materials assigned to triangles to unlock the world");
        return TRUE;
    }
    if (!sector->numTriangles)
        return TRUE;
    // A triangle's matIndex counts from the sector's window base. For example, 10 materials with
    // base 4 give a window of 6, and matIndex 6 or more finds no material.
    GpMaterial **base = world->matList.materials + sector->matListWindowBase;
    GeInt32 windowSize = numMaterials - (GeInt32)sector->matListWindowBase;
    // Distinct textures, rasters and pipelines: no more than the sector's
    // triangles, however long the world's material list.
    GeInt32 most = numMaterials < sector->numTriangles ? numMaterials : sector->numTriangles;
    size_t bytes = sizeof(void *) * (size_t)most;
    const void **textures = (const void **)GeMalloc(bytes, gpWORLDUNLOCKTEXTURESHINT);
    const void **rasters = (const void **)GeMalloc(bytes, gpWORLDUNLOCKSCRATCHHINT);
    const void **pipelines = (const void **)GeMalloc(bytes, gpWORLDUNLOCKSCRATCHHINT);
    // If any of the three allocations fails, the error is reported and the loop does not run.
    // Whichever arrays did allocate are still freed below.
    BOOL ok = textures && rasters && pipelines;
    if (!ok)
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
    GeUInt16 numTextures = 0, numRasters = 0, numPipelines = 0;
    for (GeInt32 t = 0; ok && t < sector->numTriangles; t++)
    {
        const GpTriangle *triangle = &sector->triangles[t];
        GpMaterial *material =
            (GeInt32)triangle->matIndex < windowSize ? base[triangle->matIndex] : NULL;
        if (!material)
        {
            GEMESSAGE("All triangles in a world must have materials assigned to unlock the "
                      "world");
            continue;
        }
        GeTexture *texture = GpMaterialGetTexture(material);
        // A material without a texture gives a null raster as well, and null counts as one more
        // distinct value.
        const void *raster = texture ? (const void *)GeTextureGetRaster(texture) : NULL;
        GxPipeline *pipeline = NULL;
        GpMaterialGetPipeline(material, &pipeline);
        GeUInt16 textureIndex = _gpBuildMeshDistinctIndex(textures, &numTextures, texture);
        GeUInt16 rasterIndex = _gpBuildMeshDistinctIndex(rasters, &numRasters, raster);
        GeUInt16 pipelineIndex = _gpBuildMeshDistinctIndex(pipelines, &numPipelines, pipeline);
        // A failed add clears ok, which ends the loop at its next test.
        if (!_gpBuildMeshAddTriangle(buildMesh, material, triangle->vertIndex[0],
                                     triangle->vertIndex[1], triangle->vertIndex[2],
                                     triangle->matIndex, textureIndex, rasterIndex,
                                     pipelineIndex))
            ok = FALSE;
    }
    if (textures)
        GeFree(textures);
    if (rasters)
        GeFree(rasters);
    if (pipelines)
        GeFree(pipelines);
    return ok;
}

// What a sector holds outside the world's memory: its instance data, its
// ties, its plugins' data and its mesh header.
static void SectorReleaseTiesAndData(GpWorldSector *sector)
{
    if (sector->repEntry)
        GeResourcesFreeResEntry(sector->repEntry);
    GeLinkList *ties = &sector->collAtomicsInWorldSector;
    for (GeLink *link = GeLinkListGetFirstLLLink(ties); link != GeLinkListGetTerminator(ties);)
    {
        // The next link is read first, because destroying the tie takes its link out of this list.
        GeLink *next = link->next;
        _gpTieDestroy(GELLLINKGETDATA(link, GpTie, sectorLink));
        link = next;
    }
    GeLinkList *lightTies = &sector->lightsInWorldSector;
    for (GeLink *link = GeLinkListGetFirstLLLink(lightTies);
         link != GeLinkListGetTerminator(lightTies);)
    {
        GeLink *next = link->next;
        _gpLightTieDestroy(GELLLINKGETDATA(link, GpLightTie, sectorLink));
        link = next;
    }
    // The plugins release their data before the mesh header is destroyed.
    _gePluginRegistryDeInitObject(&sectorTKList, sector);
    if (sector->mesh)
    {
        _gpMeshDestroy(sector->mesh);
        sector->mesh = NULL;
    }
}

static GpLight *WorldRemoveLight(GpLight *light, void *world)
{
    GpWorldRemoveLight((GpWorld *)world, light);
    // Returning the light rather than NULL lets the walk go on and remove every light.
    return light;
}

static GpClump *WorldRemoveClump(GpClump *clump, void *world)
{
    GpWorldRemoveClump((GpWorld *)world, clump);
    // Returning the clump rather than NULL lets the walk go on to the next clump.
    return clump;
}
