// bameshstream.h - the mesh extension (plugin id 0x50E): a finished mesh
// header stored in its owner's extension data, so that loading needs no
// optimisation. All values are little-endian 32-bit words: flags, mesh count,
// total indices; per mesh its index count and its material's slot in the
// owner's material list, then (unless the owner is native, whose indices
// live in its native data) its indices.
//
// The owner's stream hooks describe the owner and call these:
//
//   GpMeshOwner owner = {isNative, numVertices};
//   header = _gpMeshRead(stream, length, &owner, &matList);
#ifndef BAMESHSTREAM_H
#define BAMESHSTREAM_H

#include "plcore/gestream.h"
#include "world/bamatlst.h"
#include "world/bamesh.h"

// What the extension needs of the geometry or world that owns the header.
struct GpMeshOwner
{
    BOOL native;          // indices are kept in the owner's native data
    GeUInt32 numVertices; // every index read must be below this
};

GeStream *_gpMeshWrite(const GpMeshHeader *meshHeader, const GpMeshOwner *owner,
                       GeStream *stream, const GpMaterialList *matList);
// Reads the length bytes of a mesh extension into a new header with the next
// serial number; NULL (error set, nothing allocated) for data that does not
// fit the length, the owner or the material list.
GpMeshHeader *_gpMeshRead(GeStream *stream, GeInt32 length, const GpMeshOwner *owner,
                          const GpMaterialList *matList);
GeInt32 _gpMeshSize(const GpMeshHeader *meshHeader, const GpMeshOwner *owner);

#endif
