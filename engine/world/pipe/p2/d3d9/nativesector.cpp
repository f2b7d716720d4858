// nativesector.cpp - the native-data extension of world sectors: the sectors
// of a native world write the instance data GpWorldInstance built (outside
// the resources arena) and read it back into slices of the shared managed
// vertex buffers; their meshes name the materials of the sector's world.
#include "world/pipe/p2/d3d9/nativesector.h"

#include "plcore/gedebug.h"
#include "world/baworld.h"
#include "world/pipe/p2/d3d9/native.h"

namespace
{
const GpWorld *NativeWorld(const GpWorldSector *sector);
} // namespace

GeStream *_gpWorldSectorNativeWrite(GeStream *stream, const GpWorldSector *sector)
{
    const GpWorld *world = NativeWorld(sector);
    if (!world)
        return stream;
    return _gpD3D9NativeDataWrite(stream, sector->repEntry, &world->matList);
}

GeStream *_gpWorldSectorNativeRead(GeStream *stream, GeInt32 length, GpWorldSector *sector)
{
    // The world being read is registered with its block, so the sector finds
    // it, and its material list is read before its sectors.
    GpWorld *world = GpWorldSectorGetWorld(sector);
    GECHECK(NULL != world, NULL);
    const GpD3D9NativeOwner owner = {sector, &sector->repEntry, &world->matList, FALSE};
    return _gpD3D9NativeDataRead(stream, length, &owner);
}

GeInt32 _gpWorldSectorNativeSize(const GpWorldSector *sector)
{
    return NativeWorld(sector) ? _gpD3D9NativeDataSize(sector->repEntry) : 0;
}

GeStream *writeWorldSectorNative(GeStream *stream, GeInt32 length, const void *object, GeInt32 offset,
                                 GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    GECHECK(NULL != object && NULL != stream, NULL);
    return _gpWorldSectorNativeWrite(stream, (const GpWorldSector *)object);
}

GeStream *readWorldSectorNative(GeStream *stream, GeInt32 length, void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GECHECK(NULL != object && NULL != stream, NULL);
    return _gpWorldSectorNativeRead(stream, length, (GpWorldSector *)object);
}

GeInt32 sizeWorldSectorNative(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GECHECK(NULL != object, 0);
    return _gpWorldSectorNativeSize((const GpWorldSector *)object);
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// The sector's world when it is native and the sector holds instance data
// to store; NULL otherwise.
const GpWorld *NativeWorld(const GpWorldSector *sector)
{
    if (!sector->repEntry)
        return NULL;
    const GpWorld *world = GpWorldSectorGetWorld(sector);
    return world && (world->flags & gpWORLDNATIVE) ? world : NULL;
}
} // namespace
