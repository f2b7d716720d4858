// d3d9usage.cpp - the usage-flags word on geometries and sectors, the dynamic-geometry
// list and the world's device-restore callback. Default-pool buffers come back
// empty after a reset, so every geometry with a dynamic stream is marked as
// wholly changed and its next draw rewrites it.
#include "world/pipe/p2/d3d9/d3d9usage.h"

#include "driver/d3d9/d3d9cache.h"
#include "plcore/gedebug.h"
#include "plcore/gememory.h"
#include "world/bageomet.h"
#include "world/bamodules.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"

// Module state.
namespace
{
// These are the memory hint given to the dynamic list's free list and the object type byte a
// geometry must carry to be listed or unlisted.
constexpr GeUInt32 MEMHINTDYNAMICLIST = 0x3050D;
constexpr GeUInt8 OBJECTGEOMETRY = 8;

// One record of the dynamic-geometry list, a singly linked list with the newest record at its
// head.
struct DynamicGeometry
{
    GpGeometry *geometry;
    DynamicGeometry *next;
};

// Byte offsets of the usage word inside geometries and sectors; each stays -1 until its
// registration succeeds. The free list is created on the first add.
GeInt32 geometryFlagsOffset = -1;
GeInt32 sectorFlagsOffset = -1;
GeFreeList *dynamicFreeList = NULL;
DynamicGeometry *dynamicList = NULL;
// The restore callback found at attach time; D3D9WorldRestoreCallback runs it before doing its own
// work.
GeD3D9DeviceCallback previousRestoreCallback = NULL;

GeUInt32 *UsageFlags(const void *object, GeInt32 offset);
} // namespace

// All three registrations are tried even when an earlier one fails, and the result is TRUE only
// when all three succeeded. Both extensions are one 32-bit word with the same constructor,
// destructor and copy.
BOOL _gpD3D9UsageFlagPluginAttach(void)
{
    BOOL ok = GeEngineRegisterPlugin(0, gpID_D3D9USAGEFLAGMODULE, _gpD3D9UsageFlagOpen,
                                     _gpD3D9UsageFlagClose) >= 0;
    geometryFlagsOffset = GpGeometryRegisterPlugin(sizeof(GeUInt32), gpID_D3D9USAGEFLAGMODULE,
                                                   _gpD3D9UsageFlagConst, _gpD3D9UsageFlagDest,
                                                   _gpD3D9UsageFlagCopy);
    sectorFlagsOffset = GpWorldSectorRegisterPlugin(sizeof(GeUInt32), gpID_D3D9USAGEFLAGMODULE,
                                                    _gpD3D9UsageFlagConst, _gpD3D9UsageFlagDest,
                                                   _gpD3D9UsageFlagCopy);
    return ok && geometryFlagsOffset >= 0 && sectorFlagsOffset >= 0;
}

// Replaces the whole word; to add one flag, read the word with the getter and OR the flag in. A
// NULL geometry returns NULL.
GpGeometry *GpD3D9GeometrySetUsageFlags(GpGeometry *geometry, GeUInt32 flags)
{
    GEASSERT(usageFlagModule.numInstances > 0);
    GECHECK(NULL != geometry, NULL);
    *UsageFlags(geometry, geometryFlagsOffset) = flags;
    return geometry;
}

GeUInt32 GpD3D9GeometryGetUsageFlags(const GpGeometry *geometry)
{
    GEASSERT(usageFlagModule.numInstances > 0);
    GECHECK(NULL != geometry, 0);
    return *UsageFlags(geometry, geometryFlagsOffset);
}

GpWorldSector *GpD3D9WorldSectorSetUsageFlags(GpWorldSector *sector, GeUInt32 flags)
{
    GEASSERT(usageFlagModule.numInstances > 0);
    GECHECK(NULL != sector, NULL);
    *UsageFlags(sector, sectorFlagsOffset) = flags;
    return sector;
}

GeUInt32 GpD3D9WorldSectorGetUsageFlags(const GpWorldSector *sector)
{
    GEASSERT(usageFlagModule.numInstances > 0);
    GECHECK(NULL != sector, 0);
    return *UsageFlags(sector, sectorFlagsOffset);
}

// A geometry already in the list is found by a linear scan and not added twice. If the free list
// or the record cannot be allocated, the geometry stays unlisted.
void _gpD3D9AddDynamicGeometry(GpGeometry *geometry)
{
    GECHECK(geometry && geometry->object.type == OBJECTGEOMETRY, );
    for (DynamicGeometry *record = dynamicList; record; record = record->next)
        if (record->geometry == geometry)
            return;
    if (!dynamicFreeList)
        dynamicFreeList = GeFreeListCreateAndPreallocateSpace(sizeof(DynamicGeometry), 128, 4, 1, NULL,
                                                              MEMHINTDYNAMICLIST);
    GECHECK(NULL != dynamicFreeList, );
    DynamicGeometry *record = (DynamicGeometry *)GeFreeListAlloc(dynamicFreeList, MEMHINTDYNAMICLIST);
    GECHECK(NULL != record, );
    record->geometry = geometry;
    record->next = dynamicList;
    dynamicList = record;
}

void _gpD3D9RemoveDynamicGeometry(GpGeometry *geometry)
{
    GECHECK(geometry && geometry->object.type == OBJECTGEOMETRY, );
    // Walking the link pointers unlinks the head and inner records alike. A geometry that is not
    // in the list makes this a no-op.
    for (DynamicGeometry **link = &dynamicList; *link; link = &(*link)->next)
    {
        if ((*link)->geometry == geometry)
        {
            DynamicGeometry *record = *link;
            *link = record->next;
            record->geometry = NULL;
            GeFreeListFree(dynamicFreeList, record);
            return;
        }
    }
}

// The free list pointer is cleared so that a later add creates a new one.
void _gpD3D9DynamicGeometryListClose(void)
{
    while (dynamicList)
    {
        DynamicGeometry *record = dynamicList;
        dynamicList = record->next;
        record->geometry = NULL;
        GeFreeListFree(dynamicFreeList, record);
    }
    if (dynamicFreeList)
    {
        GeFreeListDestroy(dynamicFreeList);
        dynamicFreeList = NULL;
    }
}

BOOL _gxWorldDevicePluginAttach(void)
{
    // The light extension is attached first; because of the short-circuit, the usage flags are
    // attached only if it succeeded.
    const BOOL ok = _gpD3D9LightPluginAttach() && _gpD3D9UsageFlagPluginAttach();
    // Attaching again for a later engine run must not chain the callback to
    // itself.
    const GeD3D9DeviceCallback previous = _geD3D9DeviceGetRestoreCallback();
    if (previous != D3D9WorldRestoreCallback)
        previousRestoreCallback = previous;
    _geD3D9DeviceSetRestoreCallback(D3D9WorldRestoreCallback);
    return ok;
}

// Runs the earlier restore callback first, then marks every listed geometry as changed in all its
// arrays so its next instancing rewrites everything. updated ends as the list length, so three
// geometries log 3.
void D3D9WorldRestoreCallback(void)
{
    if (previousRestoreCallback)
        previousRestoreCallback();
    int updated = 0;
    for (DynamicGeometry *record = dynamicList; record; record = record->next, updated++)
        record->geometry->lockedSinceLastInst = gpGEOMETRYLOCKALL;
    if (updated)
        GEMESSAGE("Num Geometries Updated: %d", updated);
}

void *_gpD3D9UsageFlagConst(void *object, GeInt32 offset, GeInt32 size)
{
    (void)size;
    *UsageFlags(object, offset) = 0;
    return object;
}

// A destroyed object's word is cleared as a new one's is.
void *_gpD3D9UsageFlagDest(void *object, GeInt32 offset, GeInt32 size)
{
    (void)size;
    *UsageFlags(object, offset) = 0;
    return object;
}

void *_gpD3D9UsageFlagCopy(void *destination, const void *source, GeInt32 offset, GeInt32 size)
{
    (void)size;
    *UsageFlags(destination, offset) = *UsageFlags(source, offset);
    return destination;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// The usage word sits at the registered offset from the object's start. The const is cast away so
// getters and setters share this one helper.
GeUInt32 *UsageFlags(const void *object, GeInt32 offset)
{
    return (GeUInt32 *)((const GeUInt8 *)object + offset);
}
} // namespace
