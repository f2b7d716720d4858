// native.h - native Direct3D 9 data: an object's instanced resource entry
// (draw header, per-mesh records, vertex declaration, index and vertex bytes)
// stored as one struct chunk in a fixed little-endian 32-bit layout, handles
// as 1/0 markers and materials as indices into the owner's material list,
// and read back straight into new device buffers. The chunk code knows
// nothing of the owner's kind: geometries and world sectors each hand it
// their entry, their material list and the kind of vertex buffer to make.
//
//   size = _gpD3D9NativeDataSize(geometry->repEntry);
//   _gpD3D9NativeDataWrite(stream, geometry->repEntry, &geometry->matList);
//   GpD3D9NativeOwner owner = {geometry, &geometry->repEntry, &geometry->matList, morphing};
//   _gpD3D9NativeDataRead(stream, length, &owner);
#ifndef NATIVE_H
#define NATIVE_H

#include "plcore/geresource.h"
#include "plcore/gestream.h"

struct GpMaterialList;

// What a read entry belongs to.
struct GpD3D9NativeOwner
{
    void *object;                    // the entry's owner, named in the entry
    GeResEntry **entryRef;           // where the entry hangs; replaced
    const GpMaterialList *materials; // the list the meshes' material indices name
    BOOL dynamicBuffers;             // dynamic buffers of their own, not managed slices
};

// The sub-chunk body's bytes (struct chunk header included) for an entry.
GeInt32 _gpD3D9NativeDataSize(GeResEntry *entry);
// NULL at the first failed write or lock, or for a material missing from
// the list.
GeStream *_gpD3D9NativeDataWrite(GeStream *stream, GeResEntry *entry, const GpMaterialList *materials);
// Reads exactly `length` bytes; on any refusal the owner keeps no entry and
// every device resource made is given back.
GeStream *_gpD3D9NativeDataRead(GeStream *stream, GeInt32 length, const GpD3D9NativeOwner *owner);

#endif
