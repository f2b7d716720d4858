// nativegeometry.h - the native-data extension (0x510) of geometries: the
// size, write and read operations and the stream hooks the world-object
// module registers for them.
#ifndef NATIVEGEOMETRY_H
#define NATIVEGEOMETRY_H

#include "plcore/gestream.h"

struct GpGeometry;

// Writes nothing for a geometry that is not native.
GeStream *_gpGeometryNativeWrite(GeStream *stream, const GpGeometry *geometry);
GeStream *_gpGeometryNativeRead(GeStream *stream, GeInt32 length, GpGeometry *geometry);
// 0 for a geometry that is not native.
GeInt32 _gpGeometryNativeSize(const GpGeometry *geometry);

GeStream *writeGeometryNative(GeStream *stream, GeInt32 length, const void *object, GeInt32 offset, GeInt32 size);
GeStream *readGeometryNative(GeStream *stream, GeInt32 length, void *object, GeInt32 offset, GeInt32 size);
GeInt32 sizeGeometryNative(const void *object, GeInt32 offset, GeInt32 size);

#endif
