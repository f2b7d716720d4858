// bameshop.cpp - the mesh optimiser's dispatch and method selection, the
// material order, the triangle-list generator (its vertex-sharing reorder is
// in bameshoplist.cpp) and the trivial strip method.
#include "world/bameshop.h"

#include <algorithm>
#include <cstring>

#include "world/batristrip.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// The current strip method: engine-library state that outlives restarts.
static GpTriStripMeshCallBack triStripMethod = GpBuildMeshGenerateDefaultTriStrip;
// Passed to triStripMethod on each strip run; it is NULL whenever the default method is in place.
static void *triStripMethodData = NULL;

GeUInt64 _gpMeshOpSteps = 0;

#define gpMESHOPHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)
// Triangle counts whose 3 x n indices fit 32 bits.
#define gpMESHOPMAXTRIANGLES 0x55555555u

static BOOL TriangleIsTranslucent(const GpBuildMeshTriangle *triangle);

BOOL GpMeshSetTriStripMethod(GpTriStripMeshCallBack callback, void *data)
{
    // A NULL callback restores the default and drops the data, so the old data never reaches the
    // default method.
    triStripMethod = callback ? callback : GpBuildMeshGenerateDefaultTriStrip;
    triStripMethodData = callback ? data : NULL;
    return TRUE;
}

BOOL GpMeshGetTriStripMethod(GpTriStripMeshCallBack *callback, void **data)
{
    // Either out-pointer may be NULL to skip that value.
    if (callback)
        *callback = triStripMethod;
    if (data)
        *data = triStripMethodData;
    return TRUE;
}

GpMeshHeader *_gpMeshOptimise(GpBuildMesh *buildMesh, GeUInt32 flags)
{
    GECHECK(buildMesh, NULL);
    // An empty build mesh is consumed here and the shared empty header comes back, taking no
    // serial number.
    if (buildMesh->numTriangles == 0)
    {
        _gpBuildMeshDestroy(buildMesh);
        return &gpMeshEmptyHeader;
    }
    GpTriStripMeshCallBack method = _gpTriListMeshGenerate;
    void *data = NULL;
    if (flags & gpMESHOPTIMISESTRIPS)
    {
        method = triStripMethod;
        data = triStripMethodData;
    }
    GECHECK(method, NULL);
    // The build mesh is freed only when a header is made; on failure the caller still owns it.
    GpMeshHeader *header = method(buildMesh, data);
    if (header)
        _gpBuildMeshDestroy(buildMesh);
    return header;
}

GpMeshHeader *_gpTriListMeshGenerate(GpBuildMesh *buildMesh, void *data)
{
    (void)data;
    GECHECK(buildMesh, NULL);
    // 3 × 0x55555555 is 0xFFFFFFFF, so the index count below fits 32 bits.
    GECHECK(buildMesh->numTriangles <= gpMESHOPMAXTRIANGLES, NULL);
    GeUInt32 count;
    // Degenerate triangles are kept, so count equals numTriangles.
    GpBuildMeshTriangle **sorted = _gpBuildMeshSortTriangles(buildMesh, FALSE, &count);
    if (!sorted)
        return NULL;
    GeUInt32 meshCount = 0;
    // Counts the runs of equal material in sorted order. For materials A, A, B this gives runs of
    // 2 and 1, so meshCount is 2.
    for (GeUInt32 start = 0; start < count; start += _gpSortedRunLength(sorted, count, start))
        meshCount++;
    // A mesh per material: more than 16 bits of meshes cannot be counted.
    if (meshCount > 0xFFFF)
    {
        // The assert stops debug builds; other builds return NULL after freeing the array.
        GEASSERT(meshCount <= 0xFFFF);
        GeFree(sorted);
        return NULL;
    }
    GpMeshHeader *header = _gpMeshHeaderCreateLaidOut(gpMESHHEADERTRILIST, meshCount, 3 * count,
                                           _gpMeshGetNextSerialNumber());
    if (!header)
    {
        GeFree(sorted);
        return NULL;
    }
    // Starts one record before the first, so the i == 0 case steps onto it without reading an
    // unset record.
    GpMesh *mesh = GpMeshHeaderGetMeshes(header) - 1;
    GeUInt16 *next = (GeUInt16 *)(GpMeshHeaderGetMeshes(header) + meshCount);
    for (GeUInt32 i = 0; i < count; i++)
    {
        // This uses the same material test as `_gpSortedRunLength`, so exactly meshCount records
        // are filled.
        if (i == 0 || sorted[i]->material != mesh->material)
        {
            mesh++;
            mesh->indices = next;
            mesh->numIndices = 0;
            mesh->material = sorted[i]->material;
        }
        memcpy(next, sorted[i]->vertIndex, sizeof(sorted[i]->vertIndex));
        next += 3;
        mesh->numIndices += 3;
    }
    // Each mesh is then reordered in place by SortPolygonsInTriListMesh; its result does not
    // affect what is returned.
    _gpMeshHeaderForAllMeshes(header, SortPolygonsInTriListMesh, NULL);
    GeFree(sorted);
    return header;
}

GpMeshHeader *GpBuildMeshGenerateTrivialTriStrip(GpBuildMesh *buildMesh, void *data)
{
    (void)data;
    GECHECK(buildMesh, NULL);
    // One mesh per triangle, and the mesh count has 16 bits.
    GECHECK(buildMesh->numTriangles <= 0xFFFF, NULL);
    GeUInt32 count = buildMesh->numTriangles;
    // Triangle order is kept, with one 3-index strip per triangle. Serial number 0 is used and no
    // number is taken from the counter.
    GpMeshHeader *header = _gpMeshHeaderCreateLaidOut(gpMESHHEADERTRISTRIP, count, 3 * count, 0);
    if (!header)
        return NULL;
    GpMesh *mesh = GpMeshHeaderGetMeshes(header);
    GeUInt16 *next = (GeUInt16 *)(mesh + count);
    for (GeUInt32 i = 0; i < count; i++)
    {
        const GpBuildMeshTriangle *triangle = &buildMesh->meshTriangles[i];
        mesh[i].indices = next;
        mesh[i].numIndices = 3;
        mesh[i].material = triangle->material;
        memcpy(next, triangle->vertIndex, sizeof(triangle->vertIndex));
        next += 3;
    }
    return header;
}

int SortPolygons(const void *pA, const void *pB)
{
    const GpBuildMeshTriangle *a = *(const GpBuildMeshTriangle *const *)pA;
    const GpBuildMeshTriangle *b = *(const GpBuildMeshTriangle *const *)pB;
    // Two triangles of the same material compare equal whatever their keys.
    if (a->material == b->material)
        return 0;
    // Opaque triangles come first (translucent is 1), then by raster, pipeline, texture and
    // material slot. An opaque triangle with rasterIndex 2 goes before a translucent one with
    // rasterIndex 0.
    const GeUInt32 keysA[5] = {(GeUInt32)TriangleIsTranslucent(a), a->rasterIndex,
                               a->pipelineIndex, a->textureIndex, a->matIndex};
    const GeUInt32 keysB[5] = {(GeUInt32)TriangleIsTranslucent(b), b->rasterIndex,
                               b->pipelineIndex, b->textureIndex, b->matIndex};
    for (int k = 0; k < 5; k++)
    {
        if (keysA[k] != keysB[k])
            return keysA[k] < keysB[k] ? -1 : 1;
    }
    return 0;
}

GpBuildMeshTriangle **_gpBuildMeshSortTriangles(const GpBuildMesh *buildMesh,
                                                BOOL dropDegenerate, GeUInt32 *count)
{
    size_t bytes = sizeof(GpBuildMeshTriangle *) * (size_t)buildMesh->numTriangles;
    GpBuildMeshTriangle **sorted =
        (GpBuildMeshTriangle **)GeMalloc(bytes ? bytes : 1, gpMESHOPHINT);
    if (!sorted)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    GeUInt32 n = 0;
    for (GeUInt32 i = 0; i < buildMesh->numTriangles; i++)
    {
        GpBuildMeshTriangle *triangle = &buildMesh->meshTriangles[i];
        const GeUInt16 *v = triangle->vertIndex;
        // A triangle is degenerate when any two of its corners share an index.
        if (dropDegenerate && (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]))
            continue;
        sorted[n++] = triangle;
    }
    // Stable: the comparison is no strict order when one material fills
    // two slots, and a stable merge sort stays inside the array whatever
    // the comparison answers.
    std::stable_sort(sorted, sorted + n,
                     [](const GpBuildMeshTriangle *a, const GpBuildMeshTriangle *b) {
                         return SortPolygons(&a, &b) < 0;
                     });
    *count = n;
    return sorted;
}

GeUInt32 _gpSortedRunLength(GpBuildMeshTriangle *const *triangles, GeUInt32 count,
                            GeUInt32 start)
{
    // A run has at least 1 triangle, so start must be below count.
    GeUInt32 end = start + 1;
    while (end < count && triangles[end]->material == triangles[start]->material)
        end++;
    return end - start;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Translucent: a material whose alpha is not 255, or whose texture's raster
// has a pixel format with alpha (1-5-5-5, 4-4-4-4, 8-8-8-8).
static BOOL TriangleIsTranslucent(const GpBuildMeshTriangle *triangle)
{
    const GpMaterial *material = triangle->material;
    // A triangle with no material sorts as opaque.
    if (!material)
        return FALSE;
    if (material->color.alpha != 255)
        return TRUE;
    if (!material->texture || !material->texture->raster)
        return FALSE;
    // Only the pixel-format bits of the raster format are compared.
    GeInt32 format = GeRasterGetFormat(material->texture->raster) & geRASTERFORMATPIXELFORMATMASK;
    return format == geRASTERFORMAT1555 || format == geRASTERFORMAT4444 ||
           format == geRASTERFORMAT8888;
}
