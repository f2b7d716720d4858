// bagemorph.cpp - a geometry's morph targets: one block holding every
// GpMorphTarget record first and then each target's positions and normals,
// regrown as a whole when targets are added or removed; and their bounding
// spheres.
#include "world/bageomet.h"

#include <cstring>

#include "plcore/gebbox.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

#define gpMORPHTARGETHINT (geMEMHINTOBJECT | gpID_GEOMETRY)
// Spheres are widened a little so that rounding never leaves a vertex out.
#define gpSPHERESCALE 1.001f

static size_t MorphTargetArraysSize(const GpGeometry *geometry);
static void MorphTargetsSetArrays(GpGeometry *geometry);

GeInt32 GpGeometryAddMorphTargets(GpGeometry *geometry, GeInt32 mtcount)
{
    GEASSERT(geometryModule.numInstances);
    GECHECK(geometry, -1);
    GECHECK(mtcount > 0, -1);
    GeInt32 oldCount = geometry->numMorphTargets;
    GeInt32 newCount = oldCount + mtcount;
    // These are the per-target bytes of positions and normals. The block holds newCount records
    // followed by newCount such runs.
    size_t arrays = MorphTargetArraysSize(geometry);
    size_t bytes = (sizeof(GpMorphTarget) + arrays) * (size_t)newCount;

    // Example: growing 2 targets to 3, with R the record size and A the arrays of one target.
    // Reallocation leaves the old arrays at 2R..2R+2A, and they must move to 3R..3R+2A. That frees
    // 3R+2A..3R+3A for the new target, and because the ranges overlap, memmove is needed.
    GeUInt8 *block = (GeUInt8 *)(geometry->morphTargets
                                     ? GeRealloc(geometry->morphTargets, bytes, gpMORPHTARGETHINT)
                                     : GeMalloc(bytes, gpMORPHTARGETHINT));
    if (!block)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return -1;
    }
    // The old targets' arrays move up behind the grown run of records.
    memmove(block + sizeof(GpMorphTarget) * (size_t)newCount,
            block + sizeof(GpMorphTarget) * (size_t)oldCount, arrays * (size_t)oldCount);
    geometry->morphTargets = (GpMorphTarget *)block;
    geometry->numMorphTargets = newCount;
    // New records get their parent and a zero sphere. Their positions and normals are left
    // uncleared.
    for (GeInt32 i = oldCount; i < newCount; i++)
    {
        geometry->morphTargets[i].parentGeometry = geometry;
        geometry->morphTargets[i].boundingSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
    }
    // Every record's verts and normals pointers are recomputed, because the block may have moved.
    MorphTargetsSetArrays(geometry);
    // The return value is the index of the first added target.
    return oldCount;
}

GeInt32 GpGeometryAddMorphTarget(GpGeometry *geometry)
{
    return GpGeometryAddMorphTargets(geometry, 1);
}

GpGeometry *GpGeometryRemoveMorphTarget(GpGeometry *geometry, GeInt32 morphTargetIndex)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(0 <= morphTargetIndex && morphTargetIndex < geometry->numMorphTargets, NULL);
    GeInt32 newCount = geometry->numMorphTargets - 1;
    size_t arrays = MorphTargetArraysSize(geometry);
    GeUInt8 *block = NULL;
    // Removing the last target frees the block and leaves morphTargets NULL with a count of 0.
    if (newCount > 0)
    {
        size_t bytes = (sizeof(GpMorphTarget) + arrays) * (size_t)newCount;
        // A fresh block is built instead of compacting in place, so the geometry is unchanged if
        // allocation fails.
        block = (GeUInt8 *)GeMalloc(bytes, gpMORPHTARGETHINT);
        if (!block)
        {
            GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
            return NULL;
        }
        GpMorphTarget *records = (GpMorphTarget *)block;
        GeUInt8 *data = block + sizeof(GpMorphTarget) * (size_t)newCount;
        const GeUInt8 *oldData =
            (const GeUInt8 *)(geometry->morphTargets + geometry->numMorphTargets);
        GeInt32 to = 0;
        // Example: removing index 1 of three targets copies the record and arrays of target 0 to
        // slot 0, and those of target 2 to slot 1.
        for (GeInt32 from = 0; from < geometry->numMorphTargets; from++)
        {
            if (from == morphTargetIndex)
                continue;
            // The copied records still point into the old block. MorphTargetsSetArrays below
            // repoints them.
            records[to] = geometry->morphTargets[from];
            memcpy(data + arrays * (size_t)to, oldData + arrays * (size_t)from, arrays);
            to++;
        }
    }
    GeFree(geometry->morphTargets);
    geometry->morphTargets = (GpMorphTarget *)block;
    geometry->numMorphTargets = newCount;
    MorphTargetsSetArrays(geometry);
    return geometry;
}

GeInt32 GpGeometryGetNumMorphTargets(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->numMorphTargets;
}

GpMorphTarget *GpGeometryGetMorphTarget(const GpGeometry *geometry, GeInt32 morphTargetIndex)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(0 <= morphTargetIndex && morphTargetIndex < geometry->numMorphTargets, NULL);
    return &geometry->morphTargets[morphTargetIndex];
}

GeV3d *GpMorphTargetGetVertices(const GpMorphTarget *morphTarget)
{
    GECHECK(morphTarget, NULL);
    return morphTarget->verts;
}

GeV3d *GpMorphTargetGetVertexNormals(const GpMorphTarget *morphTarget)
{
    GECHECK(morphTarget, NULL);
    return morphTarget->normals;
}

GpMorphTarget *GpMorphTargetSetBoundingSphere(GpMorphTarget *morphTarget,
                                              const GeSphere *boundingSphere)
{
    GECHECK(morphTarget, NULL);
    GECHECK(boundingSphere, NULL);
    GEASSERT(boundingSphere->radius >= 0.0f);
    morphTarget->boundingSphere = *boundingSphere;
    return morphTarget;
}

GeSphere *GpMorphTargetGetBoundingSphere(GpMorphTarget *morphTarget)
{
    GECHECK(morphTarget, NULL);
    return &morphTarget->boundingSphere;
}

const GpMorphTarget *GpMorphTargetCalcBoundingSphere(const GpMorphTarget *morphTarget,
                                                     GeSphere *boundingSphere)
{
    GECHECK(morphTarget, NULL);
    GECHECK(boundingSphere, NULL);
    const GpGeometry *geometry = morphTarget->parentGeometry;
    const GeV3d *verts = morphTarget->verts;
    // The vertex count comes from the parent geometry, since a target has no count of its own.
    GeInt32 numVertices = geometry->numVertices;
    // The box of no points does not exist: a target without vertices (a
    // space geometry's) gets a zero sphere.
    if (!verts || numVertices <= 0)
    {
        *boundingSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
        return morphTarget;
    }
    GeBBox box;
    GeBBoxCalculate(&box, verts, numVertices);
    GeV3d center;
    // The center is the middle of the vertices' axis-aligned box, not the center of the smallest
    // enclosing sphere. The radius is the distance to the vertex farthest from that center.
    GeV3dAdd(&center, &box.sup, &box.inf);
    GeV3dScale(&center, &center, 0.5f);
    GeReal largest = 0.0f;
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        GeV3d offset;
        GeV3dSub(&offset, &verts[v], &center);
        GeReal squared = GeV3dDotProduct(&offset, &offset);
        if (squared > largest)
            largest = squared;
    }
    boundingSphere->center = center;
    // Example: vertices (0,0,0) and (2,0,0) give center (1,0,0) and a largest squared distance of
    // 1, so the radius is 1.001. The square root is skipped when every vertex lies on the center.
    boundingSphere->radius = (largest > 0.0f ? _geSqrt(largest) : 0.0f) * gpSPHERESCALE;
    return morphTarget;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Bytes of one target's arrays: none for a native geometry (its data lives
// in the instanced form) or without vertices.
static size_t MorphTargetArraysSize(const GpGeometry *geometry)
{
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
        return 0;
    size_t positions = sizeof(GeV3d) * (size_t)geometry->numVertices;
    // Example: 100 vertices with normals take 200 GeV3d per target, and without normals 100.
    return (geometry->flags & gpGEOMETRYVERTEXNORMALS) ? positions * 2 : positions;
}

// Points every record at its arrays: each target's positions, then its
// normals, in target order behind the records.
static void MorphTargetsSetArrays(GpGeometry *geometry)
{
    // These conditions match MorphTargetArraysSize, so the pointers handed out cover exactly the
    // bytes allocated for each target.
    BOOL hasArrays = !(geometry->flags & gpGEOMETRYNATIVEDATA) && geometry->numVertices > 0;
    BOOL normals = hasArrays && (geometry->flags & gpGEOMETRYVERTEXNORMALS);
    // The arrays start directly after the last record.
    GeV3d *cursor = (GeV3d *)(geometry->morphTargets + geometry->numMorphTargets);
    for (GeInt32 i = 0; i < geometry->numMorphTargets; i++)
    {
        GpMorphTarget *target = &geometry->morphTargets[i];
        target->verts = hasArrays ? cursor : NULL;
        if (hasArrays)
            cursor += geometry->numVertices;
        target->normals = normals ? cursor : NULL;
        if (normals)
            cursor += geometry->numVertices;
    }
}
