// bawortie.cpp - atomics in worlds: their world extension, the sync hook
// that ties an atomic again to the sectors its bounding sphere overlaps
// whenever its frame moves, adding and removing atomics, and the iterators
// over their ties. Lights in worlds are in bawortielight.cpp.
#include "world/baworobj.h"

#include "plcore/geresource.h"
#include "world/baworldplugin.h"
#include "world/baworlderr.h"
#include "world/baworobjimpl.h"

static void AtomicDestroyTies(GpAtomic *atomic);
// TieAtomic is the GpWorldTieFunc that WorldAtomicSync hands to _gpWorldTieBox: it returns TRUE to
// go on to the next sector and FALSE, when no tie can be taken, to stop the walk.
static BOOL TieAtomic(GpWorldSector *sector, void *atomic);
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
    // The previous sync callback is saved before it is replaced, and WorldAtomicSync calls it
    // first; saving after the swap would store WorldAtomicSync itself, so it would call itself
    // without end.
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
    // The ties are dropped even when the world is no longer registered, so no sector list still
    // points at the atomic being torn down; GpWorldRemoveAtomic then finds an empty list.
    AtomicDestroyTies(atomic);
    if (ext->world)
    {
        GEMESSAGE("Atomic destroyed whilst still in a world");
        // A world destroyed before its atomics has already untied them.
        if (_gpWorldIsRegistered(ext->world))
            GpWorldRemoveAtomic(ext->world, atomic);
        ext->world = NULL;
    }
    // Puts back the callback saved at init, so the atomic's sync chain is as it was before the
    // extension hooked it.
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
    // The chained sync runs first; when it fails, its NULL is passed up and the old ties stay as
    // they were.
    if (!ext->savedSync(object))
        return NULL;
    // An atomic outside any world keeps no ties, so there is nothing to rebuild.
    if (!ext->world)
        return object;
    // Ties are rebuilt from nothing at each sync; dropping the old ones first keeps an atomic from
    // being tied twice to one sector.
    AtomicDestroyTies(atomic);
    const GeSphere *sphere = GpAtomicGetWorldBoundingSphere(atomic);
    GECHECK(sphere, object);
    // The box is the cube round the sphere: centre (10, 0, -4) with radius 2 gives inf (8, -2, -6)
    // and sup (12, 2, -2). A sector that the cube's corners reach but the sphere does not still
    // gets a tie.
    GeBBox box;
    box.inf = {sphere->center.x - sphere->radius, sphere->center.y - sphere->radius,
               sphere->center.z - sphere->radius};
    box.sup = {sphere->center.x + sphere->radius, sphere->center.y + sphere->radius,
               sphere->center.z + sphere->radius};
    // When TieAtomic fails to take a tie, the walk stops, and the atomic keeps only the ties taken
    // before that.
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
    // An atomic is in at most one world, so adding it again while it is in one trips this assert.
    GEASSERT(!ext->world);
    // Adding takes no ties here; they come from WorldAtomicSync, which ties only once ext->world
    // is set.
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
    // Ties go before the world is cleared, so no sector can reach an atomic that is out of its
    // world.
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
        // next is read before the callback, so the walk survives the callback destroying the
        // current tie. A NULL return ends the walk, and the atomic is returned either way.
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
// Internal helpers

static void AtomicDestroyTies(GpAtomic *atomic)
{
    GeLinkList *list = &atomic->llWorldSectorsInAtomic;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GeLink *next = link->next;
        // next is read before _gpTieDestroy is given the tie that holds the current link.
        _gpTieDestroy(GELLLINKGETDATA(link, GpTie, atomicLink));
        link = next;
    }
}


static BOOL TieAtomic(GpWorldSector *sector, void *object)
{
    GpAtomic *atomic = (GpAtomic *)object;
    // With no tie free list, no tie can be taken, and the tie walk stops.
    GECHECK(GPWORLDOBJGLOBAL(tieFreeList), FALSE);
    GpTie *tie = (GpTie *)GeFreeListAlloc(GPWORLDOBJGLOBAL(tieFreeList), gpTIEHINT);
    if (!tie)
        return FALSE;
    tie->atomic = atomic;
    tie->sector = sector;
    // The tie goes in both lists, so it can be found from the sector and from the atomic.
    GeLinkListAddLLLink(&sector->collAtomicsInWorldSector, &tie->sectorLink);
    GeLinkListAddLLLink(&atomic->llWorldSectorsInAtomic, &tie->atomicLink);
    return TRUE;
}

// The sector's tied atomics, surviving the callback's removal of its atomic
// through a placeholder tie spliced in after the current one.
static GpWorldSector *SectorForAllTiedAtomics(GpWorldSector *sector, GpAtomicCallBack callback,
                                              void *data)
{
    // The placeholder's atomic is NULL, so any other walk of this list that meets it skips it.
    GpTie placeholder = {{NULL, NULL}, NULL, {NULL, NULL}, NULL};
    GeLinkList *list = &sector->collAtomicsInWorldSector;
    for (GeLink *link = GeLinkListGetFirstLLLink(list); link != GeLinkListGetTerminator(list);)
    {
        GpTie *tie = GELLLINKGETDATA(link, GpTie, sectorLink);
        // Skips ties with no atomic: the placeholders of walks of this same list that are still
        // running, such as one started inside a callback.
        if (!tie->atomic)
        {
            link = link->next;
            continue;
        }
        // The placeholder goes in after the current tie before the callback runs. Its next is then
        // the right place to go on from, even if the callback destroyed the current tie.
        _gpWorldSplicePlaceholder(&placeholder.sectorLink, link);
        GpAtomic *result = callback(tie->atomic, data);
        link = placeholder.sectorLink.next;
        // The placeholder lives on the stack, so it must leave the list before the next step or
        // return, whatever the callback returned.
        GeLLLinkRemove(&placeholder.sectorLink);
        if (!result)
            break;
    }
    return sector;
}
