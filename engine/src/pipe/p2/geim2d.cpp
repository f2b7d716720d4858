// geim2d.cpp - immediate-mode 2D (see geim2d.h): the argument checks, then
// the open device's Im2D entry. A vertex number the caller's array does not
// hold refuses the draw after its report, since the driver would read it.
#include "pipe/p2/geim2d.h"

#include "geengine.h"

// The depth a vertex's z takes to lie on the near plane, read from the open device block; with
// GeIm2DGetFarScreenZ it gives the z range.
GeReal GeIm2DGetNearScreenZ(void)
{
    return GESRCGLOBAL(dOpenDevice).nearScreenZ;
}

GeReal GeIm2DGetFarScreenZ(void)
{
    return GESRCGLOBAL(dOpenDevice).farScreenZ;
}

BOOL GeIm2DRenderLine(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2)
{
    GECHECK(vertices, FALSE);
    GECHECK(numVertices > 0, FALSE);
    // With the sign check below, each vertex number must lie in 0 to numVertices - 1: with
    // numVertices 3, a vert2 of 3 or -1 refuses the line.
    GECHECK(vert1 < numVertices, FALSE);
    GECHECK(vert2 < numVertices, FALSE);
    GECHECK(vert1 >= 0 && vert2 >= 0, FALSE);
    // A missing entry refuses the draw without a report, unlike the argument checks above.
    if (!GESRCGLOBAL(dOpenDevice).fpIm2DRenderLine)
        return FALSE; // a driver without 2D drawing
    return GESRCGLOBAL(dOpenDevice).fpIm2DRenderLine(vertices, numVertices, vert1, vert2);
}

BOOL GeIm2DRenderTriangle(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2,
                          GeInt32 vert3)
{
    GECHECK(vertices, FALSE);
    GECHECK(numVertices > 0, FALSE);
    GECHECK(vert1 < numVertices, FALSE);
    GECHECK(vert2 < numVertices, FALSE);
    GECHECK(vert3 < numVertices, FALSE);
    GECHECK(vert1 >= 0 && vert2 >= 0 && vert3 >= 0, FALSE);
    if (!GESRCGLOBAL(dOpenDevice).fpIm2DRenderTriangle)
        return FALSE; // a driver without 2D drawing
    return GESRCGLOBAL(dOpenDevice).fpIm2DRenderTriangle(vertices, numVertices, vert1, vert2, vert3);
}

BOOL GeIm2DRenderPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices)
{
    GECHECK(vertices, FALSE);
    GECHECK(numVertices, FALSE);
    GECHECK(numVertices > 0, FALSE);
    if (!GESRCGLOBAL(dOpenDevice).fpIm2DRenderPrimitive)
        return FALSE; // a driver without 2D drawing
    return GESRCGLOBAL(dOpenDevice).fpIm2DRenderPrimitive(primType, vertices, numVertices);
}

BOOL GeIm2DRenderIndexedPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices,
                                  GeUInt16 *indices, GeInt32 numIndices)
{
    // Zero counts are allowed, and then the matching array may be NULL. With numIndices 0 the loop
    // below does nothing and the call still goes to the driver.
    GECHECK(0 <= numVertices, FALSE);
    GECHECK((0 == numVertices) || (NULL != vertices), FALSE);
    GECHECK(0 <= numIndices, FALSE);
    GECHECK((0 == numIndices) || (NULL != indices), FALSE);
    BOOL valid = TRUE;
    // Every index is checked even after a bad one, so a debug build asserts on each. With
    // numVertices 4 the index 4 is refused, and any 16-bit index passes when the count is over
    // 65535.
    for (GeInt32 i = 0; i < numIndices; i++)
    {
        const BOOL validIndex = indices[i] < numVertices;
        GEASSERT(validIndex);
        valid = valid && validIndex;
    }
    if (!valid)
        return FALSE;
    // The entry is looked up only after the indices pass, and a missing one is reported here
    // instead of refused quietly.
    GECHECK(NULL != GESRCGLOBAL(dOpenDevice).fpIm2DRenderIndexedPrimitive, FALSE);
    return GESRCGLOBAL(dOpenDevice).fpIm2DRenderIndexedPrimitive(primType, vertices, numVertices, indices,
                                                                  numIndices);
}
