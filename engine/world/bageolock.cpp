// bageolock.cpp - the edit brackets of geometries: lock says what will
// change (locking the triangles drops the meshes), unlock builds the meshes
// again through the mesh optimiser when they were dropped; and transforms,
// which run inside such a bracket.
#include "world/bageomet.h"

#include "getexture.h"
#include "world/bameshop.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

#define gpUNLOCKTEXTURESHINT (geMEMHINTTEMPORARY | 0x0006u)
#define gpUNLOCKSCRATCHHINT (geMEMHINTTEMPORARY | gpID_GEOMETRYMODULE)

static BOOL UnlockFillBuildMesh(GpGeometry *geometry, GpBuildMesh *buildMesh);

GpGeometry *GpGeometryLock(GpGeometry *geometry, GeUInt32 lockMode)
{
    GEOMETRYASSERTS(geometry);
    GEASSERT(!(lockMode & ~(GeUInt32)gpGEOMETRYLOCKALL));
    geometry->lockedSinceLastInst |= (GeUInt16)lockMode;
    if ((lockMode & gpGEOMETRYLOCKTRIANGLES) && geometry->meshHeader)
    {
        _gpMeshDestroy(geometry->meshHeader);
        geometry->meshHeader = NULL;
    }
    return geometry;
}

GpGeometry *GpGeometryUnlock(GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    if (geometry->meshHeader)
        return geometry;
    GpBuildMesh *buildMesh = _gpBuildMeshCreate((GeUInt32)geometry->numTriangles);
    if (!buildMesh)
        return NULL;
    if (!UnlockFillBuildMesh(geometry, buildMesh))
    {
        _gpBuildMeshDestroy(buildMesh);
        return NULL;
    }
    GpMeshHeader *meshHeader = _gpMeshOptimise(
        buildMesh, (geometry->flags & gpGEOMETRYSTRIPMESHES) ? gpMESHOPTIMISESTRIPS : 0);
    if (!meshHeader)
    {
        _gpBuildMeshDestroy(buildMesh);
        return NULL;
    }
    geometry->meshHeader = meshHeader;
    return geometry;
}

GpGeometry *GpGeometryTransform(GpGeometry *geometry, const GeMatrix *matrix)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(matrix, NULL);
    if (!GpGeometryLock(geometry, gpGEOMETRYLOCKPOSITIONS | gpGEOMETRYLOCKVERTEXNORMALS))
        return NULL;
    for (GeInt32 i = 0; i < geometry->numMorphTargets; i++)
    {
        GpMorphTarget *target = &geometry->morphTargets[i];
        if (target->verts)
            GeV3dTransformPoints(target->verts, target->verts, geometry->numVertices, matrix);
        if (target->normals)
        {
            GeV3dTransformVectors(target->normals, target->normals, geometry->numVertices,
                                  matrix);
            for (GeInt32 v = 0; v < geometry->numVertices; v++)
                GeV3dNormalize(&target->normals[v], &target->normals[v]);
        }
        GpMorphTargetCalcBoundingSphere(target, &target->boundingSphere);
    }
    if (!GpGeometryUnlock(geometry))
    {
        GpGeometryDestroy(geometry);
        return NULL;
    }
    return geometry;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Adds every triangle to the build mesh with its sort keys: the positions of
// its texture, raster and pipeline among those met so far. A triangle whose
// material the list does not hold fails the unlock after the message, as
// does memory running out.
static BOOL UnlockFillBuildMesh(GpGeometry *geometry, GpBuildMesh *buildMesh)
{
    GeInt32 numMaterials = geometry->matList.numMaterials;
    if (numMaterials == 0)
    {
        if (geometry->numTriangles)
        {
            GEASSERT(0 == geometry->numTriangles);
            GEMESSAGE("All triangles in a geometry must have materials assigned to unlock the "
                      "geometry");
        }
        return TRUE;
    }
    size_t bytes = sizeof(void *) * (size_t)numMaterials;
    const void **textures = (const void **)GeMalloc(bytes, gpUNLOCKTEXTURESHINT);
    const void **rasters = (const void **)GeMalloc(bytes, gpUNLOCKSCRATCHHINT);
    const void **pipelines = (const void **)GeMalloc(bytes, gpUNLOCKSCRATCHHINT);
    BOOL ok = textures && rasters && pipelines;
    if (!ok)
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
    GeUInt16 numTextures = 0, numRasters = 0, numPipelines = 0;
    for (GeInt32 t = 0; ok && t < geometry->numTriangles; t++)
    {
        const GpTriangle *triangle = &geometry->triangles[t];
        if (triangle->matIndex == gpNOMATERIAL || triangle->matIndex >= numMaterials)
        {
            GEASSERT(triangle->matIndex != 0xFFFF);
            if (triangle->matIndex != gpNOMATERIAL)
                GEASSERT(triangle->matIndex < numMaterials);
            GEMESSAGE("All triangles in a geometry must have materials assigned to unlock the "
                      "geometry");
            ok = FALSE;
            break;
        }
        GpMaterial *material = geometry->matList.materials[triangle->matIndex];
        GeTexture *texture = material->texture;
        const void *raster = texture ? (const void *)GeTextureGetRaster(texture) : NULL;
        GeUInt16 textureIndex = _gpBuildMeshDistinctIndex(textures, &numTextures, texture);
        GeUInt16 rasterIndex = _gpBuildMeshDistinctIndex(rasters, &numRasters, raster);
        GeUInt16 pipelineIndex = _gpBuildMeshDistinctIndex(pipelines, &numPipelines, material->pipeline);
        if (!_gpBuildMeshAddTriangle(buildMesh, material, triangle->vertIndex[0],
                                     triangle->vertIndex[1], triangle->vertIndex[2],
                                     triangle->matIndex, textureIndex, rasterIndex,
                                     pipelineIndex))
            ok = FALSE;
    }
    if (textures)
        GeFree(textures);
    if (rasters)
        GeFree(rasters);
    if (pipelines)
        GeFree(pipelines);
    return ok;
}

// The position of value among the count values, appended when absent. There
// are never more distinct values than materials or triangles, and the
// caller's array holds at least the fewer of the two.
GeUInt16 _gpBuildMeshDistinctIndex(const void **values, GeUInt16 *count, const void *value)
{
    for (GeUInt16 i = 0; i < *count; i++)
    {
        if (values[i] == value)
            return i;
    }
    values[*count] = value;
    return (*count)++;
}
