// d3d9im2d.h - immediate-mode 2D on Direct3D 9: pre-transformed vertices are
// copied (moved by the raster's offset inside its parent) into a vertex
// buffer and drawn at once with the few states such a draw needs. Without
// hardware vertex processing the driver keeps its own vertex buffer; else it
// appends to the shared dynamic ring. A 16-bit index buffer serves indexed
// draws whose vertices are shared.
#ifndef D3D9IM2D_H
#define D3D9IM2D_H

#include "driver/d3d9/d3d9types.h"
#include "pipe/p2/geim2d.h"

struct GeRaster;
struct GeRect;

// The own vertex buffer's bytes and the vertices it holds.
#define BUFFER_MAX_VERTEX_SIZE 262144u
#define GED3D9IM2DMAXVERTICES (BUFFER_MAX_VERTEX_SIZE / sizeof(GeIm2DVertex))
// Indices in the index buffer.
#define BUFFER_MAX_INDEX 10000u

struct GeD3D9Im2DState
{
    BOOL ownBuffer; // the driver made its own vertex buffer
    IDirect3DVertexBuffer9 *ownVertexBuffer;
    IDirect3DVertexBuffer9 *CurrentVertexBuffer; // of the last draw
    GeUInt32 CurrentBaseIndex;
    IDirect3DIndexBuffer9 *IndexBuffer2D;
    GeUInt32 IB2DOffset;
    IDirect3DVertexDeclaration9 *declaration;
};
extern GeD3D9Im2DState _geD3D9Im2D;

// Direct3D primitive types by engine type; entry 0 is no type.
extern const D3DPRIMITIVETYPE _GeD3D9PrimConvTable[7];

BOOL _geD3D9Im2DRenderLine(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2);
BOOL _geD3D9Im2DRenderTriangle(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2,
                               GeInt32 vert3);
BOOL _geD3D9Im2DRenderPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices);
BOOL _geD3D9Im2DRenderIndexedPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices,
                                       GeUInt16 *indices, GeInt32 numIndices);
void gxD3D9Im2DRenderFlush(void);

// A raster drawn into a camera or camera-texture context as a textured quad
// at placement {x, y} (stretched over {x, y, w, h} when scaled), blended by
// its alpha when asked.
BOOL D3D9RasterTexturedQuad(GeRaster *source, GeRaster *context, const GeRect *placement, BOOL scaled, BOOL blend);

// At device start and stop, and around a device reset.
BOOL _geD3D9Im2DRenderOpen(void);
void _geD3D9Im2DRenderClose(void);

#endif
