// geresource.h - the resource arena: one block, reserved when the engine
// starts, from which the renderer takes per-object data it can rebuild at any
// time (instanced vertex data, skinning data). Each entry has an owner and a
// pointer to the owner's reference to it; when space runs out the least
// recently used entries are destroyed (the reference cleared, the destroy
// callback run) and the owner rebuilds at its next use. Entries used in the
// current frame are evicted after older ones; the frame ends at the camera
// raster's show, which calls _geResourcesPurge.
//
//   GeResEntry *entry = GeResourcesAllocateResEntry(owner, &owner->repEntry,
//                                                   size, InstanceDataDestroy);
//   void *data = entry + 1;                 // the data follows the header
//   ...
//   if (owner->repEntry) GeResourcesUseResEntry(owner->repEntry);  // each draw
//   else ... rebuild ...
#ifndef GERESOURCE_H
#define GERESOURCE_H

#include "plcore/getypes.h"
#include "plcore/gelinklist.h"
#include "geengine.h"

struct GeResEntry;

typedef void (*GeResEntryDestroyNotify)(GeResEntry *resEntry);

// The header in front of every entry's data. An entry made outside the arena
// (from the plain memory functions) has both links NULL.
struct GeResEntry
{
    GeLink link;
    GeInt32 size;                    // data bytes, header not included
    void *owner;
    GeResEntry **ownerRef;           // may be NULL
    GeResEntryDestroyNotify destroyNotify;
};

// The module's block in the engine instance.
struct GeResourcesGlobals
{
    GeInt32 maxSize;
    GeInt32 currentSize;             // data bytes of all live entries
    GeInt32 thrashSize;              // bytes of current-frame entries evicted since the purge
    void *heap;                      // the arena block, a resident heap; NULL for size 0
    GeLinkList entryList[2];
    GeLinkList *usedEntries;         // last used before the current frame
    GeLinkList *freshEntries;        // used during the current frame
};

extern GeModuleInfo resourcesModule;

void *_geResourcesOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geResourcesClose(void *instance, GeInt32 offset, GeInt32 size);

GeResEntry *GeResourcesAllocateResEntry(void *owner, GeResEntry **ownerRef, GeInt32 size,
                                        GeResEntryDestroyNotify destroyNotify);
GeResEntry *GeResourcesUseResEntry(GeResEntry *entry);
BOOL GeResourcesFreeResEntry(GeResEntry *entry);
void _geResourcesPurge(void);
BOOL GeResourcesSetArenaSize(GeUInt32 size);
GeInt32 GeResourcesGetArenaSize(void);
GeInt32 GeResourcesGetArenaUsage(void);
BOOL GeResourcesEmptyArena(void);

#endif
