// geplugin.cpp - plugin registries: registration of private areas behind an
// object type's fixed part, the guard words around them, and the
// constructor, destructor and copy callbacks run over each object.
#include "plcore/geplugin.h"

#include <cstring>

#include "geengine.h"

// Module state: the entries of every registry come from one free list; while
// free lists are off, each entry is its own heap block, and the registries
// that hold such entries are listed so that they can be emptied at close.
static GeFreeList toolkitRegEntriesSpace;
// The free list that every registry entry comes from. It is NULL before _gePluginRegistryOpen and
// after _gePluginRegistryClose, and _gePluginRegistryAddPlugin refuses to register while it is
// NULL.
static GeFreeList *toolkitRegEntries = NULL;
// Only _gePluginRegistryOpen reads these creation parameters, so
// GePluginRegistrySetFreeListCreateParams takes effect only when called before it.
static GeInt32 regEntriesPerBlock = 64;
static GeInt32 regEntryBlocksToPreallocate = 1;
// RememberNonFreeListRegistry grows this by one slot per registry, and no registry appears in it
// twice. toolkitNonFLRegCount is its length.
static GePluginRegistry **toolkitNonFLRegList = NULL;
static GeInt32 toolkitNonFLRegCount = 0;

static GePluginRegEntry *FindEntry(const GePluginRegistry *reg, GeUInt32 pluginID);
static BOOL RememberNonFreeListRegistry(GePluginRegistry *reg);
static void ResetRegistry(GePluginRegistry *reg);
static void ReturnRegEntry(void *entry, void *data);
static void WriteGuard(GeUInt8 *at);
static BOOL GuardIntact(const GeUInt8 *at);
static GeInt32 TrailingGuardOffset(const GePluginRegEntry *entry);

// Must run before any registration. It asserts that a previous close has emptied the list of
// recorded registries.
BOOL _gePluginRegistryOpen(void)
{
    GEASSERT(NULL == toolkitNonFLRegList);
    toolkitNonFLRegCount = 0;
    // Entries hold pointers: aligned for them.
    toolkitRegEntries = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GePluginRegEntry), regEntriesPerBlock,
        (GeInt32)alignof(GePluginRegEntry), regEntryBlocksToPreallocate,
        &toolkitRegEntriesSpace, geMEMHINTENGINE);
    return toolkitRegEntries ? TRUE : FALSE;
}

BOOL _gePluginRegistryClose(void)
{
    // Closing without a successful open does nothing and still reports success.
    if (!toolkitRegEntries)
        return TRUE;

    // Every entry the free list holds as in use goes back through ReturnRegEntry, which also
    // returns each owning registry to its base size.
    GeFreeListForAllUsed(toolkitRegEntries, ReturnRegEntry, NULL);

    // Registries recorded while free lists were off are walked through their own chains. A
    // registry already reset above has a NULL first entry, so its loop does nothing.
    for (GeInt32 i = 0; i < toolkitNonFLRegCount; i++)
    {
        GePluginRegistry *reg = toolkitNonFLRegList[i];
        GePluginRegEntry *entry = reg->firstRegEntry;
        while (entry)
        {
            GePluginRegEntry *next = entry->nextRegEntry;
            GeFreeListFree(toolkitRegEntries, entry);
            entry = next;
        }
        // The registry returns to its base size with no entries, so its type can register again
        // after a new open.
        ResetRegistry(reg);
    }
    if (toolkitNonFLRegList)
        GeFree(toolkitNonFLRegList);
    toolkitNonFLRegList = NULL;
    toolkitNonFLRegCount = 0;

    // The free list is destroyed last, after every entry has been handed back.
    GeFreeListDestroy(toolkitRegEntries);
    toolkitRegEntries = NULL;
    return TRUE;
}

BOOL GePluginRegistrySetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    regEntriesPerBlock = blockSize;
    regEntryBlocksToPreallocate = numBlocksToPreallocate;
    return TRUE;
}

// Reserves size bytes for pluginID in every object of reg's type. It returns the byte offset of
// that area from the object's start, or -1 on failure.
GeInt32 _gePluginRegistryAddPlugin(GePluginRegistry *reg, GeInt32 size, GeUInt32 pluginID,
                                   GePluginObjectConstructor constructCB,
                                   GePluginObjectDestructor destructCB,
                                   GePluginObjectCopy copyCB)
{
    GEASSERT(reg);
    GEASSERT(toolkitRegEntries);
    // A negative size would shrink the object under the areas before it.
    GEASSERT(size >= 0);
    if (!reg || !toolkitRegEntries || size < 0)
        return -1;

    // Objects created before this call would be smaller than the new layout, so registration is
    // refused once any engine instance exists.
    if (_geGetNumEngineInstances() != 0)
    {
        GEASSERT(_geGetNumEngineInstances() == 0);
        GEERROR(E_GE_PLUGININIT);
        return -1;
    }

    // When the allocator is not the real free list, each entry is a separate heap block. The
    // registry is recorded so that close can walk its chain, and a failure to record it aborts the
    // registration.
    if (GESRCGLOBAL(freeListAlloc) != _geFreeListAllocReal && !RememberNonFreeListRegistry(reg))
        return -1;

    // Registering the same ID again allocates nothing. The caller gets the first area's offset if
    // its size fits inside that area, else -1, and the error is raised either way.
    GePluginRegEntry *existing = FindEntry(reg, pluginID);
    if (existing)
    {
        GEMESSAGE("Plugin ,Vendor ID = 0x%02x, Object ID = 0x%02x, already registered.\n",
                  pluginID >> 8, pluginID & 0xFF);
        GEERROR(E_GE_PLUGININIT);
        // A larger area would overrun the one reserved for the first registrant.
        if (size > existing->sizeInObject)
            return -1;
        return existing->offsetInObject;
    }

    // Leading guard, the area rounded up to 4 bytes, trailing guard. Areas
    // hold pointers, so each begins on a multiple of 8 (padding before the
    // leading guard when the size so far is a multiple of 8).
    GeInt64 offset = ((GeInt64)reg->objectSize + 4 + (gePLUGINAREAALIGNMENT - 1)) &
                     ~(GeInt64)(gePLUGINAREAALIGNMENT - 1);
    // Worked case: objectSize 20 gives offset (20+4+7)&~7 = 24, with the leading guard at 20 and
    // the area at 24. A size of 10 rounds to 12, putting the trailing guard at 36 and newSize at
    // 40. Starting from objectSize 24, the offset is 32 and bytes 24 to 27 are padding.
    GeInt64 newSize = offset + (((GeInt64)size + 3) & ~(GeInt64)3) + 4;
    // The size is computed in 64 bits so this limit test cannot itself overflow. Every early
    // return here leaves the registry untouched.
    if (newSize > INT32_MAX)
        return -1;
    // A limit set by _gePluginRegistrySetStaticPluginsSize caps the whole object, areas and guards
    // included.
    if (reg->maxObjectSize != 0 && newSize > reg->maxObjectSize)
        return -1;

    GePluginRegEntry *entry =
        (GePluginRegEntry *)GeFreeListAlloc(toolkitRegEntries, geMEMHINTENGINE);
    if (!entry)
        return -1;
    GEASSERT(GEFREELISTALIGNED(entry, toolkitRegEntries));

    entry->offsetInObject = (GeInt32)offset;
    entry->sizeInObject = size;
    entry->pluginID = pluginID;
    entry->readCB = NULL;
    entry->writeCB = NULL;
    entry->getSizeCB = NULL;
    entry->alwaysCB = NULL;
    entry->rightsCB = NULL;
    // NULL callbacks become the do-nothing defaults, so the object loops can call every entry's
    // constructor, destructor and copy without a check. Stream callbacks start NULL and are
    // attached later by ID.
    entry->constructCB = constructCB ? constructCB : PluginDefaultConstructor;
    entry->destructCB = destructCB ? destructCB : PluginDefaultDestructor;
    entry->copyCB = copyCB ? copyCB : PluginDefaultCopy;
    entry->parentRegistry = reg;
    entry->nextRegEntry = NULL;
    // Entries are appended at the tail, so construction and copying follow registration order and
    // destruction runs newest first.
    entry->prevRegEntry = reg->lastRegEntry;
    if (reg->lastRegEntry)
        reg->lastRegEntry->nextRegEntry = entry;
    else
        reg->firstRegEntry = entry;
    reg->lastRegEntry = entry;
    // The next registration starts after this area's trailing guard.
    reg->objectSize = (GeInt32)newSize;

    return entry->offsetInObject;
}

// Returns -1 when reg is NULL or pluginID was never registered.
GeInt32 _gePluginRegistryGetPluginOffset(const GePluginRegistry *reg, GeUInt32 pluginID)
{
    GEASSERT(reg);
    const GePluginRegEntry *entry = reg ? FindEntry(reg, pluginID) : NULL;
    return entry ? entry->offsetInObject : -1;
}

GePluginRegEntry *_gePluginRegistryFindEntry(GePluginRegistry *reg, GeUInt32 pluginID)
{
    GEASSERT(reg);
    return reg ? FindEntry(reg, pluginID) : NULL;
}

// Allowed only before the first registration. Afterwards it returns FALSE and changes nothing.
BOOL _gePluginRegistrySetStaticPluginsSize(GePluginRegistry *reg, GeInt32 size)
{
    GEASSERT(reg);
    if (!reg || reg->firstRegEntry)
        return FALSE;
    // An existing limit is kept when size is at or above it. Otherwise the limit becomes the
    // current size plus size, so all later areas with their guards must fit in size more bytes.
    if (!(reg->maxObjectSize != 0 && size >= reg->maxObjectSize))
        reg->maxObjectSize = reg->objectSize + size;
    reg->staticAlloc = TRUE;
    return TRUE;
}

// Writes the guard word before and after each area. The object must span at least reg->objectSize
// bytes.
const GePluginRegistry *_gePluginRegistryPlaceValidationCodes(const GePluginRegistry *reg,
                                                              void *object)
{
    GeUInt8 *base = (GeUInt8 *)object;
    for (const GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
    {
        WriteGuard(base + entry->offsetInObject - 4);
        WriteGuard(base + TrailingGuardOffset(entry));
    }
    return reg;
}

// Returns FALSE at the first changed guard. An object whose registry has no entries always passes.
BOOL _gePluginRegistryValidateObject(const GePluginRegistry *reg, const void *object)
{
    const GeUInt8 *base = (const GeUInt8 *)object;
    for (const GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
    {
        // Each leading guard sits in the 4 bytes just before its area's offset.
        if (!GuardIntact(base + entry->offsetInObject - 4) ||
            !GuardIntact(base + TrailingGuardOffset(entry)))
            return FALSE;
    }
    return TRUE;
}

// Returns NULL when any constructor returns NULL, and reg otherwise.
const GePluginRegistry *_gePluginRegistryInitObject(const GePluginRegistry *reg, void *object)
{
    // Guards go in before any constructor runs, so the check after the loop catches a constructor
    // that wrote outside its area.
    _gePluginRegistryPlaceValidationCodes(reg, object);

    for (const GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
    {
        // The failing entry's own destructor is not called. Only the entries constructed before it
        // are undone.
        if (!entry->constructCB(object, entry->offsetInObject, entry->sizeInObject))
        {
            // Undo the constructors that ran, newest first.
            for (const GePluginRegEntry *done = entry->prevRegEntry; done;
                 done = done->prevRegEntry)
                done->destructCB(object, done->offsetInObject, done->sizeInObject);
            return NULL;
        }
    }

    // A broken guard is only reported, and construction still succeeds.
    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory has become corrupt during construction");
    return reg;
}

// Corruption is reported, but destruction goes on regardless and always returns reg.
const GePluginRegistry *_gePluginRegistryDeInitObject(const GePluginRegistry *reg, void *object)
{
    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory is corrupt at destruction");

    // Reverse registration order, so an area built after another is torn down before it.
    for (const GePluginRegEntry *entry = reg->lastRegEntry; entry; entry = entry->prevRegEntry)
    {
        GePluginObjectDestructor destructCB = entry->destructCB;
        GeInt32 offsetInObject = entry->offsetInObject;
        GeInt32 sizeInObject = entry->sizeInObject;
        GEASSERT(destructCB);
        GEASSERT(offsetInObject>=0);
        GEASSERT(sizeInObject>=0);
        if (destructCB)
            destructCB(object, offsetInObject, sizeInObject);
    }
    return reg;
}

// Each plugin's copy callback receives both objects and decides what its destination area holds.
// The default leaves that area unchanged. Guards on both objects are checked before and after, and
// problems are only reported.
const GePluginRegistry *_gePluginRegistryCopyObject(const GePluginRegistry *reg,
                                                    void *dstObject, const void *srcObject)
{
    if (!_gePluginRegistryValidateObject(reg, srcObject))
        GEMESSAGE("Source object plugin memory is corrupt at copy");
    if (!_gePluginRegistryValidateObject(reg, dstObject))
        GEMESSAGE("Destination object plugin memory is corrupt at copy");

    for (const GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
        entry->copyCB(dstObject, srcObject, entry->offsetInObject, entry->sizeInObject);

    if (!_gePluginRegistryValidateObject(reg, srcObject))
        GEMESSAGE("Source object plugin memory has become corrupt during copy");
    if (!_gePluginRegistryValidateObject(reg, dstObject))
        GEMESSAGE("Destination object plugin memory has become corrupt during copy");
    return reg;
}

// The defaults return their object, which is the non-NULL result _gePluginRegistryInitObject
// counts as success.
void *PluginDefaultConstructor(void *object, GeInt32 offsetInObject, GeInt32 sizeInObject)
{
    (void)offsetInObject;
    (void)sizeInObject;
    return object;
}

void *PluginDefaultDestructor(void *object, GeInt32 offsetInObject, GeInt32 sizeInObject)
{
    (void)offsetInObject;
    (void)sizeInObject;
    return object;
}

void *PluginDefaultCopy(void *dstObject, const void *srcObject, GeInt32 offsetInObject,
                        GeInt32 sizeInObject)
{
    (void)srcObject;
    (void)offsetInObject;
    (void)sizeInObject;
    return dstObject;
}

// A linear walk in registration order. _gePluginRegistryAddPlugin never links a second entry with
// the same ID, so the first match is the only one.
static GePluginRegEntry *FindEntry(const GePluginRegistry *reg, GeUInt32 pluginID)
{
    for (GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
        if (entry->pluginID == pluginID)
            return entry;
    return NULL;
}

// Returns TRUE at once for a registry already recorded.
static BOOL RememberNonFreeListRegistry(GePluginRegistry *reg)
{
    for (GeInt32 i = 0; i < toolkitNonFLRegCount; i++)
        if (toolkitNonFLRegList[i] == reg)
            return TRUE;

    // The list grows by exactly one slot per new registry and is copied into a fresh block.
    GePluginRegistry **grown = (GePluginRegistry **)GeMalloc(
        sizeof(GePluginRegistry *) * (size_t)(toolkitNonFLRegCount + 1), geMEMHINTENGINE);
    // On allocation failure, the old list and count stay intact.
    if (!grown)
        return FALSE;
    if (toolkitNonFLRegList)
    {
        memcpy(grown, toolkitNonFLRegList, sizeof(GePluginRegistry *) * (size_t)toolkitNonFLRegCount);
        GeFree(toolkitNonFLRegList);
    }
    grown[toolkitNonFLRegCount++] = reg;
    toolkitNonFLRegList = grown;
    return TRUE;
}

// Leaves baseObjectSize, maxObjectSize and staticAlloc as they are, and frees no entries.
static void ResetRegistry(GePluginRegistry *reg)
{
    reg->objectSize = reg->baseObjectSize;
    reg->firstRegEntry = NULL;
    reg->lastRegEntry = NULL;
}

// Close: the first entry met of each registry resets it; every entry goes back.
static void ReturnRegEntry(void *entry, void *data)
{
    (void)data;
    // Every entry points to its registry, so the free-list walk needs no separate registry list.
    GePluginRegistry *reg = ((GePluginRegEntry *)entry)->parentRegistry;
    if (reg->firstRegEntry)
        ResetRegistry(reg);
    GeFreeListFree(toolkitRegEntries, entry);
}

static void WriteGuard(GeUInt8 *at)
{
    GeUInt32 guard = gePLUGINGUARDWORD;
    // memcpy stores the word through byte pointers, without treating the object's bytes as a
    // GeUInt32.
    memcpy(at, &guard, sizeof(guard));
}

static BOOL GuardIntact(const GeUInt8 *at)
{
    GeUInt32 guard;
    memcpy(&guard, at, sizeof(guard));
    return guard == gePLUGINGUARDWORD ? TRUE : FALSE;
}

// The trailing guard follows the area rounded up to 4 bytes.
static GeInt32 TrailingGuardOffset(const GePluginRegEntry *entry)
{
    // With offset 24 and size 10, the trailing guard lands at 24 + 12 = 36. This uses the same
    // rounding as the size step in _gePluginRegistryAddPlugin, which keeps the two in step.
    return entry->offsetInObject + ((entry->sizeInObject + 3) & ~3);
}
