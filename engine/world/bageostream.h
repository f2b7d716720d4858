// bageostream.h - the geometry chunk (type 15): a struct with the counts and
// format, the per-vertex arrays, the triangles and one record per morph
// target with its positions and normals; then the geometry's material list
// and its extension data, which begins with its meshes (plugin id 0x50E).
//
// Callers find the chunk themselves:
//
//   if (GeStreamFindChunk(stream, gpID_GEOMETRY, NULL, NULL))
//       geometry = GpGeometryStreamRead(stream);   // one reference, unlocked
#ifndef BAGEOSTREAM_H
#define BAGEOSTREAM_H

#include "plcore/gestream.h"
#include "world/bageomet.h"

// The first 16 bytes of the struct, in native order after reading.
struct GpGeometryChunkInfo
{
    GeUInt32 format; // flags, with the texture-coordinate set count in bits 16 to 23
    GeInt32 numTriangles;
    GeInt32 numVertices;
    GeInt32 numMorphTargets;
};

// Reads the body of a geometry chunk whose header has been read: a new
// geometry, or NULL. A geometry whose material vertex ranges overlap is
// returned with E_GX_MESHES_RANGES_OVERLAP pending.
GpGeometry *GpGeometryStreamRead(GeStream *stream);
// Writes the whole chunk; refuses a geometry that is not sorted by material.
const GpGeometry *GpGeometryStreamWrite(const GpGeometry *geometry, GeStream *stream);
// The chunk's body length, and its struct's.
GeUInt32 GpGeometryStreamGetSize(const GpGeometry *geometry);
GeUInt32 GeometryStreamGetSizeActual(const GpGeometry *geometry);

// Reads the next struct chunk's chunk info and skips the rest of it;
// bytesRead gets the struct's length + 12.
GpGeometryChunkInfo *_gpGeometryChunkInfoRead(GeStream *stream, GpGeometryChunkInfo *info,
                                              GeInt32 *bytesRead);

// Mesh extension callbacks of the geometry registry (plugin id 0x50E).
GeStream *_gpGeometryMeshRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                              GeInt32 size);
GeStream *_gpGeometryMeshWrite(GeStream *stream, GeInt32 length, const void *object,
                               GeInt32 offset, GeInt32 size);
GeInt32 _gpGeometryMeshSize(const void *object, GeInt32 offset, GeInt32 size);

#endif
