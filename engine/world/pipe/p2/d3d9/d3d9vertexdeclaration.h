// d3d9vertexdeclaration.h - sizes of Direct3D 9 declaration types and the
// writers that store engine arrays (vectors, morphed vectors, texture
// coordinates, prelit colours) into locked vertex memory in any declaration
// type. Integer types take the value times the type's scale, rounded to
// nearest with halves to even, and keep its low bits without clamping.
//
//   offset += _gpD3D9VertexDeclarationInstV3d(D3DDECLTYPE_DEC3N, vertices + offset,
//                                             normals, numVertices, stride);
#ifndef D3D9VERTEXDECLARATION_H
#define D3D9VERTEXDECLARATION_H

#include "driver/d3d9/d3d9device.h"
#include "plcore/gecolor.h"
#include "plcore/gevector.h"

GeUInt32 _gpD3D9VertexDeclarationGetSize(GeUInt32 type);
// Sum of the element sizes up to the end marker, every stream included.
GeUInt32 _gpD3D9VertexDeclarationGetStride(const D3DVERTEXELEMENT9 *vertexDeclaration);

// Each returns the size of the type written, whether or not anything was.
GeUInt32 _gpD3D9VertexDeclarationInstV3d(GeUInt32 type, GeUInt8 *mem, const GeV3d *src, GeInt32 count,
                                         GeInt32 stride);
GeUInt32 _gpD3D9VertexDeclarationInstV3dMorph(GeUInt32 type, GeUInt8 *mem, const GeV3d *src1,
                                              const GeV3d *src2, GeReal scale, GeInt32 count,
                                              GeInt32 stride);
GeUInt32 _gpD3D9VertexDeclarationInstV2d(GeUInt32 type, GeUInt8 *mem, const GeV2d *src, GeInt32 count,
                                         GeInt32 stride);
// Always D3DCOLOR; TRUE when some colour's alpha is not 255.
BOOL _gpD3D9VertexDeclarationInstColor(GeUInt8 *mem, const GeRGBA *srcColor, GeInt32 count, GeInt32 stride);

#endif
