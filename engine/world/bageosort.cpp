// bageosort.cpp - the sorted-ness test of geometries and the sort by
// material: triangle corners sorted by (material, vertex) become the new
// vertices, equal corners merging into one.
#include "world/bageosort.h"

#include <algorithm>
#include <cstring>

#include "world/baworlderr.h"

#define gpSORTHINT (geMEMHINTTEMPORARY | 0x050Du)

struct VertexRange
{
    GeUInt16 min;
    GeUInt16 max;
};

// One triangle corner: corner number in bits 30 and 31 and triangle index in
// bits 0 to 29, the triangle's material and the corner's vertex.
struct CornerRecord
{
    // The triangle index takes 30 bits, so triangle indices must stay below 2^30 to decode
    // correctly.
    GeUInt32 cornerAndTriangle;
    // Signed, so the 0xFFFF of gpNOMATERIAL reads as -1 and CornerBefore orders such corners
    // before material 0.
    GeInt16 matIndex;
    GeUInt16 vertIndex;
};

static bool CornerBefore(const CornerRecord &a, const CornerRecord &b);
static bool CornersEqual(const CornerRecord &a, const CornerRecord &b);
static void SortCopyVertices(const GpGeometry *source, GpGeometry *sorted,
                             const GeUInt16 *remap, GeInt32 numVertices);

// Sorted means each material's vertices fill one contiguous range. For example, with 8 vertices,
// ranges 0–3 and 4–7 sum to 8 (sorted), while 0–5 and 2–7 sum to 12 (not sorted).
GpGeometry *GpGeometryIsCorrectlySorted(GpGeometry *geometry, BOOL *result)
{
    GECHECK(geometry, NULL);
    GECHECK(result, NULL);
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
    {
        *result = TRUE;
        return geometry;
    }
    GeInt32 numMaterials = geometry->matList.numMaterials;
    // A triangle without a listed material cannot be judged (its range would
    // lie outside the array).
    for (GeInt32 t = 0; t < geometry->numTriangles; t++)
    {
        // This returns NULL without writing *result, which also covers gpNOMATERIAL.
        if (geometry->triangles[t].matIndex >= numMaterials)
            return NULL;
    }
    // With no materials the loop above leaves no triangles, so the sum is 0 and the result is
    // TRUE.
    VertexRange *ranges = NULL;
    if (numMaterials > 0)
    {
        ranges = (VertexRange *)GeMalloc(sizeof(VertexRange) * (size_t)numMaterials, gpSORTHINT);
        if (!ranges)
            return NULL;
    }
    for (GeInt32 m = 0; m < numMaterials; m++)
        ranges[m] = {0xFFFF, 0};
    for (GeInt32 t = 0; t < geometry->numTriangles; t++)
    {
        const GpTriangle *triangle = &geometry->triangles[t];
        VertexRange *range = &ranges[triangle->matIndex];
        for (GeUInt16 vertex : triangle->vertIndex)
        {
            range->min = std::min(range->min, vertex);
            range->max = std::max(range->max, vertex);
        }
    }
    GeInt32 sum = 0;
    for (GeInt32 m = 0; m < numMaterials; m++)
    {
        // A material that no triangle uses still has its starting range.
        if (ranges[m].min <= ranges[m].max)
            sum += (GeInt32)ranges[m].max - (GeInt32)ranges[m].min + 1;
    }
    if (ranges)
        GeFree(ranges);
    *result = sum <= geometry->numVertices;
    return geometry;
}

GpGeometry *GpGeometrySortByMaterial(GpGeometry *geometry,
                                     GpGeometrySortByMaterialCallBack callback)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(geometry && !(geometry->flags & gpGEOMETRYNATIVEDATA), NULL);
    GeInt32 numCorners = geometry->numTriangles * 3;
    CornerRecord *corners = NULL;
    if (numCorners > 0)
    {
        corners = (CornerRecord *)GeMalloc(sizeof(CornerRecord) * (size_t)numCorners, gpSORTHINT);
        if (!corners)
            return NULL;
    }
    for (GeInt32 t = 0; t < geometry->numTriangles; t++)
    {
        for (GeUInt32 c = 0; c < 3; c++)
        {
            CornerRecord *corner = &corners[3 * t + (GeInt32)c];
            // Corner 2 of triangle 5 packs to 0x80000005.
            corner->cornerAndTriangle = c << 30 | (GeUInt32)t;
            corner->matIndex = (GeInt16)geometry->triangles[t].matIndex;
            corner->vertIndex = geometry->triangles[t].vertIndex[c];
        }
    }
    // Sorting by (material, vertex) puts equal corners side by side, so one pass counts and merges
    // them.
    std::sort(corners, corners + numCorners, CornerBefore);
    GeInt32 numVertices = 0;
    // A vertex used by two materials becomes two vertices. For example, triangles (0,1,2) with
    // material 0 and (2,1,3) with material 1 give 6 new vertices; sharing one material they give
    // 4.
    for (GeInt32 i = 0; i < numCorners; i++)
    {
        if (i == 0 || !CornersEqual(corners[i], corners[i - 1]))
            numVertices++;
    }

    // remap[new] holds the source vertex each new vertex copies.
    GeUInt16 *remap = numVertices
                          ? (GeUInt16 *)GeMalloc(sizeof(GeUInt16) * (size_t)numVertices, gpSORTHINT)
                          : NULL;
    GpGeometry *sorted = NULL;
    if (numVertices == 0 || remap)
        sorted = GpGeometryCreate(numVertices, geometry->numTriangles,
                                  geometry->flags | (GeUInt32)geometry->numTexCoordSets << 16);
    // Each failure path frees whatever was obtained; the source geometry is left unchanged.
    if (!sorted || (numVertices && !remap))
    {
        if (corners)
            GeFree(corners);
        if (remap)
            GeFree(remap);
        if (sorted)
            GpGeometryDestroy(sorted);
        return NULL;
    }
    GpGeometryLock(sorted, gpGEOMETRYLOCKALL);

    // Starts at -1 so the first corner becomes vertex 0; current then rises by one at each new
    // (material, vertex) pair.
    GeInt32 current = -1;
    for (GeInt32 i = 0; i < numCorners; i++)
    {
        if (i == 0 || !CornersEqual(corners[i], corners[i - 1]))
            current++;
        GeUInt32 c = corners[i].cornerAndTriangle >> 30;
        GeUInt32 t = corners[i].cornerAndTriangle & 0x3FFFFFFFu;
        sorted->triangles[t].vertIndex[c] = (GeUInt16)current;
        // Each of the triangle's three corners writes the same material index.
        sorted->triangles[t].matIndex = geometry->triangles[t].matIndex;
        remap[current] = corners[i].vertIndex;
    }
    if (corners)
        GeFree(corners);

    // Create gave the sorted geometry one target, so only the rest are added.
    BOOL ok = geometry->numMorphTargets <= 1 ||
              GpGeometryAddMorphTargets(sorted, geometry->numMorphTargets - 1) >= 0;
    ok = ok && sorted->numMorphTargets == geometry->numMorphTargets;
    if (ok)
    {
        SortCopyVertices(geometry, sorted, remap, numVertices);
        ok = _gpMaterialListCopy(&sorted->matList, &geometry->matList) != NULL;
    }
    if (ok)
    {
        // Plugin areas are copied as they are.
        for (GePluginRegEntry *entry = _gpGeometryGetTKListFirstRegEntry(); entry;
             entry = entry->nextRegEntry)
        {
            if (entry->sizeInObject > 0)
                memcpy((GeUInt8 *)sorted + entry->offsetInObject,
                       (const GeUInt8 *)geometry + entry->offsetInObject,
                       (size_t)entry->sizeInObject);
        }
        if (callback)
            callback(geometry, sorted, remap, (GeUInt16)numVertices);
        // Unlock closes the bracket opened by the lock above and builds the sorted meshes; its
        // failure destroys the copy.
        ok = GpGeometryUnlock(sorted) != NULL;
    }
    if (remap)
        GeFree(remap);
    if (!ok)
    {
        GpGeometryDestroy(sorted);
        return NULL;
    }
    return sorted;
}

// ---------------------------------------------------------------------------
// Internal helpers

// By material (signed), then by vertex.
static bool CornerBefore(const CornerRecord &a, const CornerRecord &b)
{
    // Material first, vertex second. This gives std::sort a strict weak ordering over the two
    // keys.
    if (a.matIndex != b.matIndex)
        return a.matIndex < b.matIndex;
    return a.vertIndex < b.vertIndex;
}

static bool CornersEqual(const CornerRecord &a, const CornerRecord &b)
{
    // The corner and triangle bits are ignored, so every use of one vertex within one material
    // merges.
    return a.matIndex == b.matIndex && a.vertIndex == b.vertIndex;
}

// Every new vertex copies its source vertex: colour, coordinates, and each
// target's position and normal; then each target's sphere is recomputed.
static void SortCopyVertices(const GpGeometry *source, GpGeometry *sorted,
                             const GeUInt16 *remap, GeInt32 numVertices)
{
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        GeUInt16 s = remap[v];
        // Colours are copied only when both geometries have them.
        if (source->preLitColours && sorted->preLitColours)
            sorted->preLitColours[v] = source->preLitColours[s];
        for (GeInt32 set = 0; set < source->numTexCoordSets; set++)
        {
            GEASSERT(source->texCoords[set] && sorted->texCoords[set]);
            if (source->texCoords[set] && sorted->texCoords[set])
                sorted->texCoords[set][v] = source->texCoords[set][s];
        }
        for (GeInt32 m = 0; m < source->numMorphTargets; m++)
        {
            const GpMorphTarget *from = &source->morphTargets[m];
            GpMorphTarget *to = &sorted->morphTargets[m];
            // Positions are copied for every target, and normals only where both sides hold them.
            to->verts[v] = from->verts[s];
            if (from->normals && to->normals)
                to->normals[v] = from->normals[s];
        }
    }
    // Spheres are recomputed from the new vertices, after all copying is done.
    for (GeInt32 m = 0; m < sorted->numMorphTargets; m++)
        GpMorphTargetCalcBoundingSphere(&sorted->morphTargets[m],
                                        &sorted->morphTargets[m].boundingSphere);
}
