// nativegeometry.cpp - the native-data extension of geometries: a geometry
// flagged native writes the instance data its atomics built (instancing it
// as instance-only leaves that data outside the resources arena) and reads
// it back into device buffers of its own; morphing geometries get dynamic
// buffers, the others slices of the shared managed ones.
#include "world/pipe/p2/d3d9/nativegeometry.h"

#include "plcore/gedebug.h"
#include "world/bageomet.h"
#include "world/pipe/p2/d3d9/native.h"

GeStream *_gpGeometryNativeWrite(GeStream *stream, const GpGeometry *geometry)
{
    // A file may flag a geometry native without carrying its data: there is
    // nothing to write back for it (drawing skips it with a report).
    if (!(geometry->flags & gpGEOMETRYNATIVEDATA) || !geometry->repEntry)
        return stream;
    return _gpD3D9NativeDataWrite(stream, geometry->repEntry, &geometry->matList);
}

GeStream *_gpGeometryNativeRead(GeStream *stream, GeInt32 length, GpGeometry *geometry)
{
    const GpD3D9NativeOwner owner = {geometry, &geometry->repEntry, &geometry->matList,
                                     geometry->numMorphTargets >= 2};
    return _gpD3D9NativeDataRead(stream, length, &owner);
}

GeInt32 _gpGeometryNativeSize(const GpGeometry *geometry)
{
    if (!(geometry->flags & gpGEOMETRYNATIVEDATA) || !geometry->repEntry)
        return 0;
    return _gpD3D9NativeDataSize(geometry->repEntry);
}

GeStream *writeGeometryNative(GeStream *stream, GeInt32 length, const void *object, GeInt32 offset, GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    GECHECK(NULL != object && NULL != stream, NULL);
    return _gpGeometryNativeWrite(stream, (const GpGeometry *)object);
}

GeStream *readGeometryNative(GeStream *stream, GeInt32 length, void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GECHECK(NULL != object && NULL != stream, NULL);
    return _gpGeometryNativeRead(stream, length, (GpGeometry *)object);
}

GeInt32 sizeGeometryNative(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    GECHECK(NULL != object, 0);
    return _gpGeometryNativeSize((const GpGeometry *)object);
}
