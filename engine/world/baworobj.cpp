// baworobj.cpp - the world-object module (0x509): the registration of the
// world extensions on cameras, atomics, clumps and lights with the stream
// hooks the world layer keeps on other types, the tie free lists and the
// frustum-query counter, and the tie walk that places a box in the sectors
// it overlaps.
#include "world/baworobj.h"

#include "world/babinwor.h"
#include "world/baclumpstream.h"
#include "world/bageostream.h"
#include "world/bamatstream.h"
#include "world/bamodules.h"
#include "world/basectorwalk.h"
#include "world/bawidelight.h"
#include "world/baworldplugin.h"
#include "world/baworobjimpl.h"
#include "world/pipe/p2/d3d9/nativegeometry.h"
#include "world/pipe/p2/d3d9/nativesector.h"

// Module state.
GeModuleInfo worldObjModule;
// Each offset is where the world extension lies in that type's plugin area. Each stays -1 until
// _gpWorldObjRegisterExtensions stores the registration's result, which is negative on failure.
GeInt32 worldAtomicExtOffset = -1;
GeInt32 worldLightExtOffset = -1;
GeInt32 worldClumpExtOffset = -1;
GeInt32 worldCameraExtOffset = -1;
// WorldObjectOpen reads these when it builds the tie free lists. A change through
// GpTieSetFreeListCreateParams or GpLightTieSetFreeListCreateParams therefore shapes only lists
// that a later open creates.
static GeInt32 tieFreeListBlockSize = 256;
static GeInt32 tieFreeListPreallocBlocks = 1;
static GeInt32 lightTieFreeListBlockSize = 32;
static GeInt32 lightTieFreeListPreallocBlocks = 1;
// Unlike the tie lists, the wide-light node list has a fixed block size and preallocates no
// blocks.
static const GeInt32 wideLightNodeFreeListBlockSize = 64;

#define gpTIELISTHINT (geMEMHINTENGINE | gpID_WORLDMODULE)

static void WorldObjectDestroyFreeLists(GpWorldObjGlobals *globals);

// ---------------------------------------------------------------------------
// Module

BOOL _gpWorldObjRegisterExtensions(void)
{
    // Every registration is made; the order is that of the extension chunks.
    BOOL ok = GeEngineRegisterPlugin((GeInt32)sizeof(GpWorldObjGlobals), gpID_WORLDOBJMODULE,
                                     WorldObjectOpen, WorldObjectClose) >= 0;
    worldCameraExtOffset =
        GeCameraRegisterPlugin((GeInt32)sizeof(GpCameraWorldExt), gpID_WORLDOBJMODULE,
                               WorldInitCameraExt, WorldDeInitCameraExt, WorldCopyCameraExt);
    worldAtomicExtOffset =
        GpAtomicRegisterPlugin((GeInt32)sizeof(GpAtomicWorldExt), gpID_WORLDOBJMODULE,
                               WorldInitAtomicExt, WorldDeInitAtomicExt, WorldCopyAtomicExt);
    worldClumpExtOffset =
        GpClumpRegisterPlugin((GeInt32)sizeof(GpClumpWorldExt), gpID_WORLDOBJMODULE,
                              WorldInitClumpExt, WorldDeInitClumpExt, WorldCopyClumpExt);
    worldLightExtOffset =
        GpLightRegisterPlugin((GeInt32)sizeof(GpLightWorldExt), gpID_WORLDOBJMODULE,
                              WorldInitLightExt, WorldDeInitLightExt, WorldCopyLightExt);
    // The four offsets are checked only after all four registrations have been made, so a failed
    // camera registration does not stop the atomic, clump and light ones.
    ok = ok && worldCameraExtOffset >= 0 && worldAtomicExtOffset >= 0 &&
         worldClumpExtOffset >= 0 && worldLightExtOffset >= 0;
    // Each call stands before "&& ok" so that it still runs after an earlier failure. With ok
    // first, short-circuit evaluation would skip every remaining registration.
    ok = GpGeometryRegisterPlugin(0, gpID_MESHPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpGeometryRegisterPluginStream(gpID_MESHPLUGIN, _gpGeometryMeshRead,
                                        _gpGeometryMeshWrite, _gpGeometryMeshSize) >= 0 &&
         ok;
    ok = GpWorldSectorRegisterPlugin(0, gpID_MESHPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpWorldSectorRegisterPluginStream(gpID_MESHPLUGIN, _gpReadSectorMesh,
                                           _gpWriteSectorMesh, _gpSizeSectorMesh) >= 0 &&
         ok;
    ok = GpGeometryRegisterPlugin(0, gpID_NATIVEDATAPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpGeometryRegisterPluginStream(gpID_NATIVEDATAPLUGIN, readGeometryNative,
                                        writeGeometryNative, sizeGeometryNative) >= 0 &&
         ok;
    ok = GpWorldSectorRegisterPlugin(0, gpID_NATIVEDATAPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpWorldSectorRegisterPluginStream(gpID_NATIVEDATAPLUGIN, readWorldSectorNative,
                                           writeWorldSectorNative, sizeWorldSectorNative) >= 0 &&
         ok;
    ok = GpAtomicRegisterPlugin(0, gpID_RIGHTSPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpAtomicRegisterPluginStream(gpID_RIGHTSPLUGIN, _gpReadAtomicRights,
                                      _gpWriteAtomicRights, _gpSizeAtomicRights) >= 0 &&
         ok;
    ok = GpWorldRegisterPlugin(0, gpID_RIGHTSPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpWorldRegisterPluginStream(gpID_RIGHTSPLUGIN, _gpReadWorldRights,
                                     _gpWriteWorldRights, _gpSizeWorldRights) >= 0 &&
         ok;
    ok = GpWorldSectorRegisterPlugin(0, gpID_RIGHTSPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpWorldSectorRegisterPluginStream(gpID_RIGHTSPLUGIN, _gpReadSectRights,
                                           _gpWriteSectRights, _gpSizeSectRights) >= 0 &&
         ok;
    ok = GpMaterialRegisterPlugin(0, gpID_RIGHTSPLUGIN, NULL, NULL, NULL) >= 0 && ok;
    ok = GpMaterialRegisterPluginStream(gpID_RIGHTSPLUGIN, _gpReadMaterialRights,
                                        _gpWriteMaterialRights, _gpSizeMaterialRights) >= 0 &&
         ok;
    return ok;
}

// A NULL return reports failure, and no free list is left behind in that case.
void *WorldObjectOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    // The offset must be stored first, because GEMODULEGLOBALS on the next line finds the globals
    // through it.
    worldObjModule.globalsOffset = offset;
    GpWorldObjGlobals *globals = GEMODULEGLOBALS(GpWorldObjGlobals, worldObjModule);
    globals->tieFreeList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GpTie), tieFreeListBlockSize, (GeInt32)sizeof(void *),
        tieFreeListPreallocBlocks, NULL, gpTIELISTHINT);
    if (!globals->tieFreeList)
        return NULL;
    globals->lightTieFreeList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GpLightTie), lightTieFreeListBlockSize, (GeInt32)sizeof(void *),
        lightTieFreeListPreallocBlocks, NULL, gpTIELISTHINT);
    // Nothing is taken for the wide lights' nodes until a light is wide.
    globals->wideLightNodeFreeList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GpWideLightNode), wideLightNodeFreeListBlockSize, (GeInt32)sizeof(void *), 0,
        NULL, gpTIELISTHINT);
    // WorldObjectDestroyFreeLists also frees the tie list made above and whichever of the other
    // two lists was created.
    if (!globals->lightTieFreeList || !globals->wideLightNodeFreeList)
    {
        WorldObjectDestroyFreeLists(globals);
        return NULL;
    }
    GESRCGLOBAL(frameCounter) = 1;
    // The counter starts at 0, so the first _gpWorldObjNextFrustumQuery after an open returns 1.
    globals->frustumQueryCounter = 0;
    // The count rises only when all three lists exist, so a failed open leaves numInstances
    // unchanged.
    worldObjModule.numInstances++;
    return instance;
}

void *WorldObjectClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // This is the same teardown as a failed open, so all three list pointers are NULL afterwards.
    WorldObjectDestroyFreeLists(GEMODULEGLOBALS(GpWorldObjGlobals, worldObjModule));
    worldObjModule.numInstances--;
    return instance;
}

// Each list is destroyed only if present, and its pointer is then reset to NULL. A partly built
// set is therefore handled, and a second call finds only NULLs and does nothing.
static void WorldObjectDestroyFreeLists(GpWorldObjGlobals *globals)
{
    GeFreeList **lists[] = {&globals->tieFreeList, &globals->lightTieFreeList,
                            &globals->wideLightNodeFreeList};
    for (GeFreeList **list : lists)
    {
        if (*list)
            GeFreeListDestroy(*list);
        *list = NULL;
    }
}

// The values are stored unchecked and take effect at the next WorldObjectOpen; blockSize is
// returned as given.
GeInt32 GpTieSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    tieFreeListBlockSize = blockSize;
    tieFreeListPreallocBlocks = numBlocksToPreallocate;
    return blockSize;
}

GeInt32 GpLightTieSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    lightTieFreeListBlockSize = blockSize;
    lightTieFreeListPreallocBlocks = numBlocksToPreallocate;
    return blockSize;
}

GeUInt32 _gpWorldObjNextFrustumQuery(void)
{
    // The pre-increment gives each new query a number one above the last, while
    // _gpWorldObjFrustumQuery reads that number without advancing it. The unsigned counter wraps
    // to 0 after 0xFFFFFFFF.
    return ++GPWORLDOBJGLOBAL(frustumQueryCounter);
}

GeUInt32 _gpWorldObjFrustumQuery(void)
{
    return GPWORLDOBJGLOBAL(frustumQueryCounter);
}

// ---------------------------------------------------------------------------
// Ties

BOOL _gpTieDestroy(GpTie *tie)
{
    // A walk's placeholder has neither and is not the free list's.
    if (tie->atomic && tie->sector)
    {
        // The tie is unlinked from both the sector's list and the atomic's list before its memory
        // returns to the free list, so neither list keeps a link into freed memory.
        GeLLLinkRemove(&tie->sectorLink);
        GeLLLinkRemove(&tie->atomicLink);
        GeFreeListFree(GPWORLDOBJGLOBAL(tieFreeList), tie);
    }
    return TRUE;
}

BOOL _gpLightTieDestroy(GpLightTie *tie)
{
    // A walk's placeholder has no light; a wide light's tie has no sector.
    if (tie->light)
    {
        GeLLLinkRemove(&tie->sectorLink);
        GeLLLinkRemove(&tie->lightLink);
        GeFreeListFree(GPWORLDOBJGLOBAL(lightTieFreeList), tie);
    }
    return TRUE;
}

// Ties the object to each world sector whose region the box reaches. The walk descends the tree
// and stacks pending right subtrees; left subtrees are visited first, so sectors are tied left
// before right.
void _gpWorldTieBox(GpWorld *world, const GeBBox *box, GpWorldTieFunc tie, void *object)
{
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    for (GpSector *sector = world->rootSector; sector;)
    {
        if (!GpSectorIsWorldSector(sector))
        {
            GpPlaneSector *plane = (GpPlaneSector *)sector;
            // The box reaches the left side when its low corner is below leftValue, and the right
            // side when its high corner is above rightValue. The tests are strict, so touching
            // does not count. With leftValue 10 and rightValue 5, a box spanning x 7 to 12 goes
            // both ways, and one spanning 11 to 20 goes only right.
            BOOL left = GpSectorAxis(&box->inf, plane->type) < plane->leftValue;
            BOOL right = GpSectorAxis(&box->sup, plane->type) > plane->rightValue;
            if (left && right)
            {
                // A failed push ends the walk early, leaving the object tied only to the sectors
                // reached so far.
                if (!GpSectorWalkPush(&walk, plane->rightSubTree))
                    return;
                sector = plane->leftSubTree;
            }
            else if (left)
                sector = plane->leftSubTree;
            else if (right)
                sector = plane->rightSubTree;
            else
                sector = GpSectorWalkPop(&walk);
            continue;
        }
        // Out of ties: the object stays tied to the sectors found so far.
        if (!tie((GpWorldSector *)sector, object))
            return;
        // After a leaf, the walk continues with the most recently pushed right subtree.
        sector = GpSectorWalkPop(&walk);
    }
}
