// bageomet.cpp - the geometry module: creation in one block with its arrays,
// reference counts, triangles and their materials, traversal, the geometry
// plugin registry, and the module's open and close.
#include "world/bageomet.h"

#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// Module state.
GeModuleInfo geometryModule;
// The registry's objectSize starts at sizeof(GpGeometry) and is the offset where create lays out a
// geometry's own arrays. GpGeometryRegisterPlugin asserts the module is not open, so this size is
// settled before any geometry uses it.
GePluginRegistry geometryTKList = GEPLUGINREGISTRYINIT(sizeof(GpGeometry));

#define gpGEOMETRYHINT (geMEMHINTOBJECT | gpID_GEOMETRY)
// Create refuses this many vertices or more, so every vertex index fits the 16-bit vertIndex
// fields: at most 65535 vertices, with indices 0 to 65534.
#define gpMAXGEOMETRYVERTICES 65536
// Reaches the module's GpGeometryGlobals block. It is only meaningful between _gpGeometryOpen,
// which records the offset, and _gpGeometryClose.
#define GPGEOMETRYGLOBAL(var) (GEMODULEGLOBALS(GpGeometryGlobals, geometryModule)->var)

#define REPORTERROR(text) \
    _geDebugReport(geDEBUGMESSAGETYPEERROR, __FILE__, __LINE__, __func__, (text))

// ---------------------------------------------------------------------------
// Life cycle and flags

GpGeometry *GpGeometryCreate(GeInt32 numVerts, GeInt32 numTriangles, GeUInt32 format)
{
    GEASSERT(geometryModule.numInstances);
    // Every bad count is reported before the single NULL return. For example, numVerts -1 with
    // numTriangles -2 gives two messages, and numVerts 65536 gives E_GP_WORLD_TOOMANYVERTICES.
    if (numVerts < 0 || numVerts >= gpMAXGEOMETRYVERTICES || numTriangles < 0)
    {
        if (numVerts < 0)
            REPORTERROR("You cannot construct an GpGeometry with a negative number of vertices.");
        else if (numVerts >= gpMAXGEOMETRYVERTICES)
            GPWORLDERROR(E_GP_WORLD_TOOMANYVERTICES);
        if (numTriangles < 0)
            REPORTERROR("You cannot construct an GpGeometry with a negative number of triangles.");
        return NULL;
    }
    // The count comes from bits 16 to 23 of format, or else from the two texture flags.
    GeInt32 numTexCoordSets = _gpGeometryTexCoordSetsOfFormat(format);
    // More sets than the array holds would be written past it.
    GECHECK(numTexCoordSets <= geMAXTEXTURECOORDS, NULL);

    // The texture flag is derived from the count: 1 set gives gpWORLDTEXTURED (0x4), 2 or more
    // give gpWORLDTEXTURED2 (0x80), and 0 gives neither.
    GeUInt32 textureFlag =
        numTexCoordSets == 1 ? (GeUInt32)gpWORLDTEXTURED
                            : (numTexCoordSets > 1 ? (GeUInt32)gpWORLDTEXTURED2 : 0u);
    // The mask 0x7B drops 0x4 and 0x80, so the texture bits always agree with numTexCoordSets. For
    // example, the header's format 0x10018 has 1 set and keeps 0x18, giving flags 0x1C.
    GeUInt32 flags = (format & 0x0F000000u) | (format & 0x7Bu) | textureFlag;
    BOOL native = (flags & gpGEOMETRYNATIVEDATA) != 0;

    // One block holds the object and then its arrays: prelit colours, each texture-coordinate set,
    // then the triangles. A native geometry gets only the object.
    size_t bytes = (size_t)geometryTKList.objectSize;
    if (!native)
    {
        if (flags & gpGEOMETRYPRELITCOLOURS)
            bytes += sizeof(GeRGBA) * (size_t)numVerts;
        bytes += sizeof(GpTexCoords) * (size_t)numVerts * (size_t)numTexCoordSets;
        bytes += sizeof(GpTriangle) * (size_t)numTriangles;
    }
    GpGeometry *geometry = (GpGeometry *)GeMalloc(bytes, gpGEOMETRYHINT);
    if (!geometry)
        return NULL;
    // The material list is the first part that can fail after the allocation, so only the block
    // needs freeing here.
    if (!_gpMaterialListInitialize(&geometry->matList))
    {
        GeFree(geometry);
        return NULL;
    }

    // The caller owns the single reference. meshHeader starts NULL, so the geometry counts as
    // locked until the first GpGeometryUnlock.
    geObjectInitialize(geometry, geOBJECTTYPEGEOMETRY, 0);
    geometry->flags = flags;
    geometry->lockedSinceLastInst = 0;
    geometry->refCount = 1;
    geometry->numTriangles = numTriangles;
    geometry->numVertices = numVerts;
    geometry->numMorphTargets = 0;
    geometry->numTexCoordSets = numTexCoordSets;
    geometry->triangles = NULL;
    geometry->preLitColours = NULL;
    // All eight set pointers are cleared, so a set past numTexCoordSets reads as NULL through
    // GpGeometryGetVertexTexCoords.
    for (GpTexCoords *&set : geometry->texCoords)
        set = NULL;
    geometry->meshHeader = NULL;
    geometry->repEntry = NULL;
    geometry->morphTargets = NULL;

    if (!native)
    {
        // The cursor walks the block in the same order the byte count was summed, so each array
        // lands in the bytes reserved for it.
        GeUInt8 *cursor = (GeUInt8 *)geometry + geometryTKList.objectSize;
        // Without vertices the colour and coordinate pointers stay NULL, even when the flags ask
        // for them.
        if (numVerts > 0)
        {
            if (flags & gpGEOMETRYPRELITCOLOURS)
            {
                geometry->preLitColours = (GeRGBA *)cursor;
                cursor += sizeof(GeRGBA) * (size_t)numVerts;
            }
            for (GeInt32 set = 0; set < numTexCoordSets; set++)
            {
                geometry->texCoords[set] = (GpTexCoords *)cursor;
                cursor += sizeof(GpTexCoords) * (size_t)numVerts;
            }
        }
        if (numTriangles > 0)
        {
            geometry->triangles = (GpTriangle *)cursor;
            // Each triangle starts without a material. Unlock refuses the geometry until every
            // triangle has one set.
            for (GeInt32 t = 0; t < numTriangles; t++)
                geometry->triangles[t].matIndex = gpNOMATERIAL;
        }
    }

    // Create always adds exactly one morph target. On failure the material list and then the block
    // are released, in reverse order of setup.
    if (GpGeometryAddMorphTargets(geometry, 1) < 0)
    {
        _gpMaterialListDeinitialize(&geometry->matList);
        GeFree(geometry);
        return NULL;
    }
    // The live count rises only once creation can no longer fail, which keeps it balanced with
    // GpGeometryDestroy.
    GPGEOMETRYGLOBAL(numGeometries)++;
    _gePluginRegistryInitObject(&geometryTKList, geometry);
    return geometry;
}

GeInt32 _gpGeometryTexCoordSetsOfFormat(GeUInt32 format)
{
    // A count in bits 16 to 23 wins over the flags. For example, 0x10018 gives 1, 0x84 gives 2
    // (from 0x80), 0x4 gives 1, and 0 gives 0.
    GeInt32 count = (GeInt32)((format >> 16) & 0xFF);
    if (count)
        return count;
    if (format & gpWORLDTEXTURED2)
        return 2;
    return (format & gpWORLDTEXTURED) ? 1 : 0;
}

GpGeometry *GpGeometryCreateSpace(GeReal radius)
{
    GEASSERT(radius >= 0.0f);
    // No vertices, triangles or sets. The single morph target carries only the bounding sphere set
    // below.
    GpGeometry *geometry = GpGeometryCreate(0, 0, 0);
    if (!geometry)
        return NULL;
    GeSphere sphere = {{0.0f, 0.0f, 0.0f}, radius};
    GpMorphTargetSetBoundingSphere(geometry->morphTargets, &sphere);
    // With no materials the mesh fill adds nothing and succeeds. This call builds an empty mesh
    // header, so the result starts unlocked.
    if (!GpGeometryUnlock(geometry))
    {
        GpGeometryDestroy(geometry);
        return NULL;
    }
    return geometry;
}

GpGeometry *GpGeometryAddRef(GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    // The count is 16 bits: a reference past its range is refused, never
    // wrapped into a count that would free the geometry under its atomics.
    if (geometry->refCount >= gpGEOMETRYMAXREFCOUNT)
    {
        // The caller's existing references are untouched; only the new one is refused.
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    geometry->refCount++;
    return geometry;
}

BOOL GpGeometryDestroy(GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    // Only the last reference tears the geometry down. Earlier calls just decrement and report
    // success.
    if (geometry->refCount > 1)
    {
        geometry->refCount--;
        return TRUE;
    }
    if (geometry->repEntry)
        GeResourcesFreeResEntry(geometry->repEntry);
    // Locking everything drops the mesh header through the triangle lock, before the plugin areas,
    // morph targets, material list and block are released.
    GpGeometryLock(geometry, gpGEOMETRYLOCKALL);
    _gePluginRegistryDeInitObject(&geometryTKList, geometry);
    if (geometry->morphTargets)
        GeFree(geometry->morphTargets);
    _gpMaterialListDeinitialize(&geometry->matList);
    geometry->refCount = 0;
    // Balances the increment in GpGeometryCreate, so close reports only geometries never
    // destroyed.
    GPGEOMETRYGLOBAL(numGeometries)--;
    GeFree(geometry);
    return TRUE;
}

GeUInt32 GpGeometryGetFlags(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->flags;
}

GpGeometry *GpGeometrySetFlags(GpGeometry *geometry, GeUInt32 flags)
{
    GEOMETRYASSERTS(geometry);
    // Replaces the whole flag word as given. The arrays laid out by create from the earlier flags
    // stay in place.
    geometry->flags = flags;
    return geometry;
}

// ---------------------------------------------------------------------------
// Arrays and counts

GeInt32 GpGeometryGetNumVertices(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->numVertices;
}

GeInt32 GpGeometryGetNumTriangles(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->numTriangles;
}

GpTriangle *GpGeometryGetTriangles(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->triangles;
}

GeRGBA *GpGeometryGetPreLightColors(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->preLitColours;
}

GeInt32 GpGeometryGetNumTexCoordSets(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->numTexCoordSets;
}

GpTexCoords *GpGeometryGetVertexTexCoords(const GpGeometry *geometry, GeInt32 uvIndex)
{
    GEOMETRYASSERTS(geometry);
    // uvIndex counts from 1, so 1 to 8 map to texCoords[0] to texCoords[7]. For example, 2 reads
    // texCoords[1].
    GECHECK(0 < uvIndex, NULL);
    GECHECK(uvIndex - 1 < geMAXTEXTURECOORDS, NULL);
    return geometry->texCoords[uvIndex - 1];
}

GeInt32 GpGeometryGetNumMaterials(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return geometry->matList.numMaterials;
}

GpMaterial *GpGeometryGetMaterial(const GpGeometry *geometry, GeInt32 matNum)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(0 <= matNum && matNum < geometry->matList.numMaterials, NULL);
    return _gpMaterialListGetMaterial(&geometry->matList, matNum);
}

// ---------------------------------------------------------------------------
// Triangles

GpGeometry *GpGeometryTriangleSetVertexIndices(GpGeometry *geometry, GpTriangle *triangle,
                                               GeUInt16 vert1, GeUInt16 vert2, GeUInt16 vert3)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(triangle, NULL);
    // The indices are checked against numVertices only through asserts.
    GEASSERT(vert1 < geometry->numVertices);
    GEASSERT(vert2 < geometry->numVertices);
    GEASSERT(vert3 < geometry->numVertices);
    triangle->vertIndex[0] = vert1;
    triangle->vertIndex[1] = vert2;
    triangle->vertIndex[2] = vert3;
    return geometry;
}

GpGeometry *GpGeometryTriangleGetVertexIndices(GpGeometry *geometry, const GpTriangle *triangle,
                                               GeUInt16 *vert1, GeUInt16 *vert2,
                                               GeUInt16 *vert3)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(triangle, NULL);
    // Each output pointer is optional; a NULL one is skipped.
    if (vert1)
        *vert1 = triangle->vertIndex[0];
    if (vert2)
        *vert2 = triangle->vertIndex[1];
    if (vert3)
        *vert3 = triangle->vertIndex[2];
    return geometry;
}

GpGeometry *GpGeometryTriangleSetMaterial(GpGeometry *geometry, GpTriangle *triangle,
                                          GpMaterial *material)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(triangle, NULL);
    // A NULL material marks the triangle as having none, which unlock will refuse.
    if (!material)
    {
        triangle->matIndex = gpNOMATERIAL;
        return geometry;
    }
    // An existing entry is reused, so a material appears in the list once, however many triangles
    // name it. On append failure the triangle keeps its old index.
    GeInt32 index = _gpMaterialListFindMaterialIndex(&geometry->matList, material);
    if (index < 0)
    {
        index = _gpMaterialListAppendMaterial(&geometry->matList, material);
        if (index < 0)
            return NULL;
    }
    triangle->matIndex = (GeUInt16)index;
    return geometry;
}

GpMaterial *GpGeometryTriangleGetMaterial(const GpGeometry *geometry,
                                          const GpTriangle *triangle)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(triangle, NULL);
    // A triangle without a material gives NULL; an index past the list also gives NULL, through
    // the check.
    if (triangle->matIndex == gpNOMATERIAL)
        return NULL;
    GECHECK(triangle->matIndex < geometry->matList.numMaterials, NULL);
    return _gpMaterialListGetMaterial(&geometry->matList, triangle->matIndex);
}

// ---------------------------------------------------------------------------
// Traversal

GpGeometry *GpGeometryForAllMaterials(GpGeometry *geometry, GpMaterialCallBack fpCallBack,
                                      void *data)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(fpCallBack, NULL);
    for (GeInt32 i = 0; i < geometry->matList.numMaterials; i++)
    {
        // Iteration stops at the first callback that returns NULL.
        if (!fpCallBack(geometry->matList.materials[i], data))
            break;
    }
    return geometry;
}

GpGeometry *GpGeometryForAllMeshes(GpGeometry *geometry, GpMeshCallBack fpCallBack, void *data)
{
    GEOMETRYASSERTS(geometry);
    GECHECK(fpCallBack, NULL);
    // While the triangles are locked there is no mesh header, and the call returns NULL without
    // calling back.
    if (!geometry->meshHeader)
        return NULL;
    _gpMeshHeaderForAllMeshes(geometry->meshHeader, fpCallBack, data);
    return geometry;
}

// ---------------------------------------------------------------------------
// Plugins

GeInt32 GpGeometryRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                 GePluginObjectConstructor constructCB,
                                 GePluginObjectDestructor destructCB,
                                 GePluginObjectCopy copyCB)
{
    // Plugins must register while no module instance is open, because their areas extend
    // objectSize for every geometry.
    GEASSERT(!geometryModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&geometryTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GpGeometryRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                       GePluginDataChunkWriteCallBack writeCB,
                                       GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&geometryTKList, pluginID, readCB, writeCB,
                                            getSizeCB);
}

GeInt32 GpGeometrySetStreamAlwaysCallBack(GeUInt32 pluginID,
                                          GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&geometryTKList, pluginID, alwaysCB);
}

GeInt32 GpGeometryGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&geometryTKList, pluginID);
}

BOOL GpGeometryValidatePlugins(const GpGeometry *geometry)
{
    GEOMETRYASSERTS(geometry);
    return _gePluginRegistryValidateObject(&geometryTKList, geometry);
}

GePluginRegEntry *_gpGeometryGetTKListFirstRegEntry(void)
{
    // GpGeometrySortByMaterial walks these entries to copy each plugin's area into the sorted
    // geometry.
    return geometryTKList.firstRegEntry;
}

// ---------------------------------------------------------------------------
// Module open and close

void *_gpGeometryOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    // The offset is recorded first because GPGEOMETRYGLOBAL reaches the globals through the module
    // info.
    geometryModule.globalsOffset = offset;
    GPGEOMETRYGLOBAL(numGeometries) = 0;
    geometryModule.numInstances++;
    return instance;
}

void *_gpGeometryClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // Geometries have no free list to tidy: those still referenced are lost
    // with the engine's memory, so the owner is told.
    if (GPGEOMETRYGLOBAL(numGeometries) > 0)
        GEMESSAGE("%d geometries were still alive at close",
                  (int)GPGEOMETRYGLOBAL(numGeometries));
    // Decremented after the report, so the report still sees the module open.
    geometryModule.numInstances--;
    return instance;
}
