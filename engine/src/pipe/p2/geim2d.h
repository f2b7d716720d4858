// geim2d.h - immediate-mode 2D: lines, triangles and primitives given in
// screen pixels of the current camera's raster, checked here and drawn at
// once by the driver's entries in the device block.
//
//   GeIm2DVertex quad[4] = ...;    // x, y pixels; z from near to far screen Z
//   GeIm2DRenderPrimitive(gePRIMTYPETRISTRIP, quad, 4);
#ifndef GEIM2D_H
#define GEIM2D_H

#include "plcore/getypes.h"
#include "gedevice.h"

// A pre-transformed vertex, copied unchanged into the driver's vertex buffer.
struct GeIm2DVertex
{
    GeReal x;
    GeReal y;
    GeReal z;   // screen depth, near screen Z (0.0) to far (1.0)
    GeReal rhw; // reciprocal of the camera-space depth
    GeUInt32 emissiveColor; // 0xAARRGGBB
    GeReal u;
    GeReal v;
};
static_assert(sizeof(GeIm2DVertex) == 28, "Im2D vertices are 28 bytes");

GeReal GeIm2DGetNearScreenZ(void);
GeReal GeIm2DGetFarScreenZ(void);
BOOL GeIm2DRenderLine(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2);
BOOL GeIm2DRenderTriangle(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2,
                          GeInt32 vert3);
BOOL GeIm2DRenderPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices);
BOOL GeIm2DRenderIndexedPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices,
                                  GeUInt16 *indices, GeInt32 numIndices);

#endif
