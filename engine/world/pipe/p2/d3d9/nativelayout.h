// nativelayout.h - the byte layout of native Direct3D 9 data shared by its
// writer and reader: the 64-byte draw header, the 16-byte vertex-stream
// record, the 36-byte mesh record and the 8-byte vertex element, all
// little-endian, pointers replaced by 1/0 markers and material indices.
#ifndef NATIVELAYOUT_H
#define NATIVELAYOUT_H

#include "world/pipe/p2/d3d9/D3D9pipe.h"

#define geID_PCD3D9 9u

constexpr GeUInt32 gpNATIVEHEADERBYTES = 64;
constexpr GeUInt32 gpNATIVEMESHBYTES = 36;
constexpr GeUInt32 gpNATIVESTREAMBYTES = 16;
constexpr GeUInt32 gpNATIVEELEMENTBYTES = 8;
// Element counts, end marker included, stay below this.
constexpr GeUInt32 gpNATIVEMAXELEMENTS = 20;

// Writes advance `p` past the bytes written, reads past the bytes read.
void _gpNativePutStream(GeUInt8 *&p, const GxD3D9VertexStream &stream);
// The stream's fields with no buffer; the marker says whether it had one.
void _gpNativeGetStream(const GeUInt8 *&p, GxD3D9VertexStream *stream, GeUInt32 *marker);
// The header as written: `totalNumIndex` is passed, since indices are only
// stored for an entry that has its index buffer.
void _gpNativePutHeader(GeUInt8 *&p, const GxD3D9ResEntryHeader &header, GeUInt32 totalNumIndex);
void _gpNativeGetHeader(const GeUInt8 *&p, GxD3D9ResEntryHeader *header);
void _gpNativePutMesh(GeUInt8 *&p, const GxD3D9InstanceData &mesh, GeUInt32 materialIndex);
// The record with no material or vertex shader; the material's index apart.
void _gpNativeGetMesh(const GeUInt8 *&p, GxD3D9InstanceData *mesh, GeUInt32 *materialIndex);
void _gpNativePutElement(GeUInt8 *&p, const D3DVERTEXELEMENT9 &element);
void _gpNativeGetElement(const GeUInt8 *&p, D3DVERTEXELEMENT9 *element);

#endif
