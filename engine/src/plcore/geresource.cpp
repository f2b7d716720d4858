// geresource.cpp - the resource arena module: entries allocated from a
// resident heap, kept in a list of entries used this frame and a list of
// older ones, and evicted least recently used first.
#include "plcore/geresource.h"

#include "plcore/geresheap.h"

// The engine hint is used for the arena made at open; the object hint below is used for one remade
// by GeResourcesSetArenaSize.
#define RESOURCESHINTENGINE (geMEMHINTENGINE | geID_RESOURCESMODULE)
#define RESOURCESHINTOBJECT (geMEMHINTOBJECT | geID_RESOURCESMODULE)

GeModuleInfo resourcesModule;

#define GERESOURCESGLOBAL(var) (GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule)->var)

static BOOL MakeArena(GeResourcesGlobals *globals, GeUInt32 size, GeUInt32 hint);
static void CloseArena(GeResourcesGlobals *globals);
static GeResEntry *LastEntry(GeLinkList *list);
static void FreeAllEntries(GeLinkList *list);

void *_geResourcesOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    GEASSERT(instance);
    if (!instance)
        return NULL;
    // Must be set before GEMODULEGLOBALS, which finds the module's block through it.
    resourcesModule.globalsOffset = offset;
    GeResourcesGlobals *globals = GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule);
    GeUInt32 arenaSize = GESRCGLOBAL(arenaSize);
    GEMESSAGE("%d bytes allocated for resources arena.", (GeInt32)arenaSize);

    globals->heap = NULL;
    // A size of 0 opens with no heap, so every allocation fails. On failure nothing else is set up
    // and numInstances stays unchanged, so the module still reads as closed.
    if (arenaSize && !MakeArena(globals, arenaSize, RESOURCESHINTENGINE))
        return NULL;
    GeLinkListInitialize(&globals->entryList[0]);
    GeLinkListInitialize(&globals->entryList[1]);
    // The two lists trade roles at every purge; these pointers record which one is which.
    globals->freshEntries = &globals->entryList[0];
    globals->usedEntries = &globals->entryList[1];
    globals->maxSize = (GeInt32)arenaSize;
    globals->currentSize = 0;
    globals->thrashSize = 0;
    resourcesModule.numInstances++;
    return instance;
}

void *_geResourcesClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(instance);
    // Entries live inside the heap, so they are destroyed (callbacks run, owner references
    // cleared) before the heap's memory is freed.
    GeResourcesEmptyArena();
    CloseArena(GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule));
    resourcesModule.numInstances--;
    return instance;
}

GeResEntry *GeResourcesAllocateResEntry(void *owner, GeResEntry **ownerRef, GeInt32 size,
                                        GeResEntryDestroyNotify destroyNotify)
{
    GEASSERT(resourcesModule.numInstances);
    GEASSERT(owner);
    GEASSERT(size >= 0);
    if (!resourcesModule.numInstances || size < 0)
        return NULL;

    GeResourcesGlobals *globals = GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule);
    // The header is allocated in front of the data, and the heap rounds the total up to a multiple
    // of 32.
    GeUInt32 total = (GeUInt32)sizeof(GeResEntry) + (GeUInt32)size;
    // Each pass either succeeds, or evicts one entry and retries, or fails once both lists are
    // empty. A size larger than the arena therefore empties the whole arena before failing.
    for (;;)
    {
        GeResEntry *entry =
            globals->heap ? (GeResEntry *)_geResHeapAlloc(globals->heap, total) : NULL;
        if (entry)
        {
            GeLinkListAddLLLink(globals->freshEntries, &entry->link);
            entry->owner = owner;
            entry->size = size;
            entry->ownerRef = ownerRef;
            entry->destroyNotify = destroyNotify;
            globals->currentSize += size;
            if (ownerRef)
                *ownerRef = entry;
            return entry;
        }
        if (!GeLinkListEmpty(globals->usedEntries))
        {
            // The used list's tail is its oldest entry, given the order _geResourcesPurge builds.
            GeResourcesFreeResEntry(LastEntry(globals->usedEntries));
            continue;
        }
        if (!GeLinkListEmpty(globals->freshEntries))
        {
            // This frame's entries are evicted only when no older entry remains. Their sizes go
            // into thrashSize, which GeResourcesGetArenaUsage counts.
            GeResEntry *victim = LastEntry(globals->freshEntries);
            globals->thrashSize += victim->size;
            GeResourcesFreeResEntry(victim);
            GEMESSAGE("Resource Arena memory thrashing.");
            continue;
        }
        GEMESSAGE("Resource Arena memory exhausion.");
        // A failed allocation clears the owner's reference as well.
        if (ownerRef)
            *ownerRef = NULL;
        GEERROR(E_GE_INSUFFICIENTRESOURCES, size);
        return NULL;
    }
}

// Moving the entry to the current frame's list means it is evicted only after every older entry.
GeResEntry *GeResourcesUseResEntry(GeResEntry *entry)
{
    GEASSERT(resourcesModule.numInstances);
    GEASSERT(entry);
    if (!entry || !resourcesModule.numInstances)
        return entry;
    // An entry made outside the arena belongs to no list.
    if (entry->link.next)
    {
        GeLLLinkRemove(&entry->link);
        GeLinkListAddLLLink(GERESOURCESGLOBAL(freshEntries), &entry->link);
    }
    return entry;
}

BOOL GeResourcesFreeResEntry(GeResEntry *entry)
{
    GEASSERT(entry);
    if (!entry)
        return FALSE;
    // The callback runs first, while the entry's data is still in place.
    if (entry->destroyNotify)
        entry->destroyNotify(entry);
    if (entry->ownerRef)
        *entry->ownerRef = NULL;
    // link.next NULL marks an entry made outside the arena: it goes back through GeFree and
    // touches no list and no size.
    if (!entry->link.next)
    {
        GeFree(entry);
        return TRUE;
    }
    // Closing the module freed every arena entry: a linked one cannot remain.
    GEASSERT(resourcesModule.numInstances);
    if (!resourcesModule.numInstances)
        return FALSE;
    GeLLLinkRemove(&entry->link);
    GERESOURCESGLOBAL(currentSize) -= entry->size;
    // The memory goes back to the heap last; the entry pointer is invalid after this.
    _geResHeapFree(entry);
    return TRUE;
}

// Ends a frame: the current frame's list becomes the used list, and an empty list becomes the new
// frame's list.
void _geResourcesPurge(void)
{
    GEASSERT(resourcesModule.numInstances);
    if (!resourcesModule.numInstances)
        return;
    GeResourcesGlobals *globals = GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule);
    GeLinkList *fresh = globals->freshEntries;
    GeLinkList *used = globals->usedEntries;
    // The older entries go behind this frame's; together they become the
    // used list, most recently used first.
    if (!GeLinkListEmpty(used))
    {
        // Splice, for example: fresh [A,B] and used [C,D] become [A,B,C,D] on fresh's list, whose
        // tail D is evicted first.
        GeLink *first = used->link.next;
        GeLink *last = used->link.prev;
        first->prev = fresh->link.prev;
        fresh->link.prev->next = first;
        last->next = &fresh->link;
        fresh->link.prev = last;
        GeLinkListInitialize(used);
    }
    globals->usedEntries = fresh;
    globals->freshEntries = used;
    // thrashSize counts only evictions within the current frame.
    globals->thrashSize = 0;
}

BOOL GeResourcesSetArenaSize(GeUInt32 size)
{
    // Before open, the size is kept in the engine's globals for _geResourcesOpen; without an
    // engine instance it has nowhere to go.
    if (!resourcesModule.numInstances)
    {
        // Kept for the module's open.
        if (!geEngineInstance)
            return FALSE;
        GESRCGLOBAL(arenaSize) = size;
        return TRUE;
    }
    GeResourcesGlobals *globals = GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule);
    globals->maxSize = (GeInt32)size;
    // Every entry is destroyed, and owners rebuild later, before the old heap is freed and one of
    // the new size is made.
    GeResourcesEmptyArena();
    CloseArena(globals);
    // Size 0 leaves no heap, so later allocations fail.
    if (!size)
        return TRUE;
    if (!MakeArena(globals, size, RESOURCESHINTOBJECT))
    {
        // On failure no heap remains, and the arena reports a size of 0.
        globals->maxSize = 0;
        return FALSE;
    }
    return TRUE;
}

GeInt32 GeResourcesGetArenaSize(void)
{
    GEASSERT(resourcesModule.numInstances);
    return resourcesModule.numInstances ? GERESOURCESGLOBAL(maxSize) : 0;
}

GeInt32 GeResourcesGetArenaUsage(void)
{
    GEASSERT(resourcesModule.numInstances);
    if (!resourcesModule.numInstances)
        return 0;
    GeLinkList *fresh = GERESOURCESGLOBAL(freshEntries);
    // Bytes used this frame: the live entries on the current frame's list plus those evicted from
    // it since the last purge.
    GeInt32 usage = GERESOURCESGLOBAL(thrashSize);
    for (GeLink *link = GeLinkListGetFirstLLLink(fresh); link != GeLinkListGetTerminator(fresh);
         link = link->next)
        usage += GELLLINKGETDATA(link, GeResEntry, link)->size;
    return usage;
}

BOOL GeResourcesEmptyArena(void)
{
    GEASSERT(resourcesModule.numInstances);
    if (!resourcesModule.numInstances)
        return FALSE;
    GeResourcesGlobals *globals = GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule);
    FreeAllEntries(globals->usedEntries);
    FreeAllEntries(globals->freshEntries);
    globals->thrashSize = 0;
    // Every free subtracts its entry's size, so once all entries are freed a nonzero total is
    // reported.
    if (globals->currentSize != 0)
        _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__,
                       "GERESOURCESGLOBAL(res.currentSize) == 0");
    return TRUE;
}

// Allocates the arena block and makes it a resident heap; on failure the
// error is recorded and no heap remains.
static BOOL MakeArena(GeResourcesGlobals *globals, GeUInt32 size, GeUInt32 hint)
{
    void *memory = GeMalloc(size, hint);
    if (!memory)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)size);
        return FALSE;
    }
    if (!_geResHeapInit(memory, size))
    {
        GeFree(memory);
        GEERROR(E_GE_INSUFFICIENTRESOURCES, 0);
        return FALSE;
    }
    globals->heap = memory;
    return TRUE;
}

static void CloseArena(GeResourcesGlobals *globals)
{
    if (!globals->heap)
        return;
    _geResHeapClose(globals->heap);
    GeFree(globals->heap);
    globals->heap = NULL;
}

static GeResEntry *LastEntry(GeLinkList *list)
{
    // Converts the list's tail link back to the entry that holds it.
    return GELLLINKGETDATA(list->link.prev, GeResEntry, link);
}

// Frees entries from the front until the list is empty; a destroy callback
// may free further entries of its own.
static void FreeAllEntries(GeLinkList *list)
{
    // Emptiness is re-tested on each pass, since a destroy callback may free other entries of this
    // list.
    while (!GeLinkListEmpty(list))
        GeResourcesFreeResEntry(GELLLINKGETDATA(GeLinkListGetFirstLLLink(list), GeResEntry, link));
}
