// bameshoplist.cpp - the vertex-sharing reorder of list meshes. The
// triangles come in passes: each pass takes, in order, the triangles left
// that touch no vertex it has taken. The first passes are found by scanning
// the triangles left with a mark per vertex, which is the quickest way for
// the meshes of levels and models: their vertices lie on a few triangles
// each, so a few passes place them all. A pass that places less than an
// eighth of the triangles it leaves ends the scanning (a vertex lies on many
// of the triangles left, as at the hub of a fan, and scanning pass by pass
// would cost the square of those triangles); the triangles left then take
// their passes from the passes their vertices already have
// (bameshoppass.cpp), which costs the same for every triangle. The
// triangles left after some passes come in the same passes whichever way
// they are found, so the two ways give the same order. Each pass after the
// first scans at most eight triangles for each that the pass before placed,
// so a mesh is scanned at most nine times its triangles on the whole.
#include "world/bameshop.h"

#include <cstring>

#include "world/baworldplugin.h"

#define gpMESHOPLISTHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)
// A pass that places fewer than one in this many of the triangles it
// leaves is the last scanned.
#define gpSCANPLACEDSHARE 8

static BOOL ScanPasses(const GeUInt16 *in, GeUInt32 numTriangles, GeUInt16 *out,
                       GeUInt32 *numPlaced, GeUInt16 *left, GeUInt32 *numLeft);

GpMesh *SortPolygonsInTriListMesh(GpMesh *mesh, GpMeshHeader *meshHeader, void *data)
{
    (void)meshHeader;
    (void)data;
    GECHECK(mesh, NULL);
    GeUInt32 numTriangles = mesh->numIndices / 3;
    if (numTriangles < 2)
        return mesh;
    size_t bytes = sizeof(GeUInt16) * 3 * (size_t)numTriangles;
    GeUInt16 *out = (GeUInt16 *)GeMalloc(bytes, gpMESHOPLISTHINT);
    GeUInt16 *left = (GeUInt16 *)GeMalloc(bytes, gpMESHOPLISTHINT);
    GeUInt32 numPlaced = 0, numLeft = 0;
    BOOL ok = out && left && ScanPasses(mesh->indices, numTriangles, out, &numPlaced, left, &numLeft);
    ok = ok && (!numLeft || _gpTriListReorderByPassWords(left, numLeft, out + 3 * (size_t)numPlaced));
    // When memory runs out the mesh keeps the material order.
    if (ok)
        memcpy(mesh->indices, out, bytes);
    if (left)
        GeFree(left);
    if (out)
        GeFree(out);
    return mesh;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The first passes, scanned: their triangles go to out in order, the
// triangles left to left, in order. A mesh whose indices spread over more
// values than four for each corner is left whole to the pass words, so that
// the marks follow the triangles. FALSE when memory runs out.
static BOOL ScanPasses(const GeUInt16 *in, GeUInt32 numTriangles, GeUInt16 *out,
                       GeUInt32 *numPlaced, GeUInt16 *left, GeUInt32 *numLeft)
{
    GeUInt16 minIndex = 0xFFFF, maxIndex = 0;
    for (GeUInt32 i = 0; i < 3 * numTriangles; i++)
    {
        minIndex = in[i] < minIndex ? in[i] : minIndex;
        maxIndex = in[i] > maxIndex ? in[i] : maxIndex;
    }
    size_t span = (size_t)maxIndex - minIndex + 1;
    *numPlaced = 0;
    *numLeft = numTriangles;
    if (span > 4 * 3 * (size_t)numTriangles)
    {
        memcpy(left, in, sizeof(GeUInt16) * 3 * (size_t)numTriangles);
        return TRUE;
    }
    // Per vertex (at its index less the smallest) 1 + the last pass that
    // took it, so that a pass begins without clearing anything.
    GeUInt32 *taken = (GeUInt32 *)GeCalloc(span, sizeof(GeUInt32), gpMESHOPLISTHINT);
    if (!taken)
        return FALSE;
    // The first pass reads the mesh; each later one the triangles left,
    // moving those it leaves up in place.
    const GeUInt16 *from = in;
    GeUInt32 pass = 1;
    for (GeUInt64 scanned = numTriangles, placed = scanned;
         scanned && placed * gpSCANPLACEDSHARE >= scanned; scanned = *numLeft, from = left, pass++)
    {
        _gpMeshOpSteps += scanned;
        GeUInt32 kept = 0;
        for (GeUInt32 t = 0; t < scanned; t++)
        {
            GeUInt16 a = from[3 * t], b = from[3 * t + 1], c = from[3 * t + 2];
            GeUInt32 *ta = &taken[a - minIndex], *tb = &taken[b - minIndex], *tc = &taken[c - minIndex];
            BOOL shares = *ta == pass || *tb == pass || *tc == pass;
            GeUInt16 *to = shares ? &left[3 * kept++] : &out[3 * (*numPlaced)++];
            if (!shares)
                *ta = *tb = *tc = pass;
            to[0] = a;
            to[1] = b;
            to[2] = c;
        }
        placed = scanned - kept;
        *numLeft = kept;
    }
    GeFree(taken);
    return TRUE;
}
