// d3d9vertexdeclaration.h - sizes of Direct3D 9 declaration types, the
// writers that store engine arrays (vectors, packed normals, morphed vectors,
// texture coordinates, prelit colours, skin weights and bone indices,
// generated tangents) into locked vertex memory in any declaration type, the
// readers that turn one stored element back into a vector, and the choosers
// of a compact type for a range of values. Integer types take the value
// times the type's scale, rounded to nearest with halves to even, and keep
// its low bits without clamping.
//
//   offset += _gpD3D9VertexDeclarationInstV3d(D3DDECLTYPE_DEC3N, vertices + offset,
//                                             normals, numVertices, stride);
#ifndef D3D9VERTEXDECLARATION_H
#define D3D9VERTEXDECLARATION_H

#include "driver/d3d9/d3d9device.h"
#include "plcore/gecolor.h"
#include "plcore/gevector.h"

struct GpVertexNormal;
struct GxD3D9ResEntryHeader;

GeUInt32 _gpD3D9VertexDeclarationGetSize(GeUInt32 type);
// Sum of the element sizes up to the end marker, every stream included.
GeUInt32 _gpD3D9VertexDeclarationGetStride(const D3DVERTEXELEMENT9 *vertexDeclaration);

// Each returns the size of the type written, whether or not anything was.
GeUInt32 _gpD3D9VertexDeclarationInstV3d(GeUInt32 type, GeUInt8 *mem, const GeV3d *src, GeInt32 count,
                                         GeInt32 stride);
// Packed normals: signed bytes read as value / 128.
GeUInt32 _gpD3D9VertexDeclarationInstV3dComp(GeUInt32 type, GeUInt8 *mem, const GpVertexNormal *src,
                                             GeInt32 count, GeInt32 stride);
// 0 gives src1, 1 gives src2.
GeUInt32 _gpD3D9VertexDeclarationInstV3dMorph(GeUInt32 type, GeUInt8 *mem, const GeV3d *src1,
                                              const GeV3d *src2, GeReal scale, GeInt32 count,
                                              GeInt32 stride);
GeUInt32 _gpD3D9VertexDeclarationInstV2d(GeUInt32 type, GeUInt8 *mem, const GeV2d *src, GeInt32 count,
                                         GeInt32 stride);
// Always D3DCOLOR; TRUE when some colour's alpha is not 255.
BOOL _gpD3D9VertexDeclarationInstColor(GeUInt8 *mem, const GeRGBA *srcColor, GeInt32 count, GeInt32 stride);

// Four weights per vertex; the normalised integer types store values that sum
// exactly to the type's maximum.
GeUInt32 _gpD3D9VertexDeclarationInstWeights(GeUInt32 type, GeUInt8 *mem, const GeReal *src, GeInt32 count,
                                             GeInt32 stride);
// Four index bytes per vertex, passed through `remap` in the second form;
// only D3DCOLOR, UBYTE4, SHORT2 and SHORT4 are written.
GeUInt32 _gpD3D9VertexDeclarationInstIndices(GeUInt32 type, GeUInt8 *mem, const GeUInt8 *indices,
                                             GeInt32 count, GeInt32 stride);
GeUInt32 _gpD3D9VertexDeclarationInstIndices(GeUInt32 type, GeUInt8 *mem, const GeUInt8 *indices,
                                             const GeUInt8 *remap, GeInt32 count, GeInt32 stride);
// One unit tangent per vertex of `meshHeader` from the positions, texture
// coordinates and the indices already in its index buffer; coincident
// vertices with matching normals and tangents share one.
GeUInt32 _gpD3D9VertexDeclarationInstTangent(GeUInt32 type, GeUInt8 *mem, const GeV3d *pos,
                                             const GeV3d *normal, const GpVertexNormal *packedNormal,
                                             const GeV2d *texCoord, const GxD3D9ResEntryHeader *meshHeader,
                                             GeInt32 stride);

// Read one stored element back; the half-float types read as zeros.
void _gpD3D9VertexDeclarationUnInstV3d(GeUInt32 type, GeV3d *dst, const GeUInt8 *src);
void _gpD3D9VertexDeclarationUnInstV2d(GeUInt32 type, GeV2d *dst, const GeUInt8 *src);

// Per-axis range of an array, and the smallest declaration type the device
// reads that holds it (floats when the values leave the unit range).
void _gpD3D9GetMinMaxValuesV3d(const GeV3d *src, GeInt32 numElements, GeV3d *min, GeV3d *max);
void _gpD3D9GetMinMaxValuesV2d(const GeV2d *src, GeInt32 numElements, GeV2d *min, GeV2d *max);
GeUInt32 _gpD3D9FindFormatV3d(const GeV3d *src, GeInt32 numElements);
GeUInt32 _gpD3D9FindFormatV2d(const GeV2d *src, GeInt32 numElements);

#endif
