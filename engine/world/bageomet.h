// bageomet.h - geometries: the vertices of a model in one or more morph
// targets (its key shapes), its triangles naming materials of its own list,
// optional prelit colours and up to eight texture-coordinate sets, and the
// mesh header that unlock builds from the triangles. Geometries are
// reference counted; atomics hold them. The geometry module is 0x503.
//
// Building one in code:
//
//   GpGeometry *quad = GpGeometryCreate(4, 2, 0x10018);  // prelit, normals, 1 set
//   GpMorphTarget *target = GpGeometryGetMorphTarget(quad, 0);
//   ... fill GpMorphTargetGetVertices(target), the triangles, the colours ...
//   GpGeometryTriangleSetMaterial(quad, GpGeometryGetTriangles(quad), material);
//   GpGeometryUnlock(quad);                                // builds the meshes
//   GpGeometryLock(quad, gpGEOMETRYLOCKPRELITCOLOURS);     // recolour later:
//   ... write the colours ...                              // the meshes stay
//   GpGeometryUnlock(quad);
#ifndef BAGEOMET_H
#define BAGEOMET_H

#include "geengine.h"
#include "geobject.h"
#include "plcore/gecolor.h"
#include "plcore/gematrix.h"
#include "plcore/geplugin.h"
#include "plcore/geresource.h"
#include "plcore/geshape.h"
#include "world/bamatlst.h"
#include "world/bamesh.h"

#define geMAXTEXTURECOORDS 8

enum GpGeometryFlag : GeUInt32
{
    gpGEOMETRYSTRIPMESHES = 0x00000001,
    gpWORLDTEXTURED = 0x00000004,
    gpGEOMETRYPRELITCOLOURS = 0x00000008,
    gpGEOMETRYVERTEXNORMALS = 0x00000010,
    gpGEOMETRYLIT = 0x00000020,
    gpGEOMETRYMATERIALTINT = 0x00000040,
    gpWORLDTEXTURED2 = 0x00000080,
    gpGEOMETRYNATIVEDATA = 0x01000000,
    gpGEOMETRYINSTANCEONLY = 0x02000000
};

enum GpGeometryLockMode : GeUInt32
{
    gpGEOMETRYLOCKTRIANGLES = 0x001,
    gpGEOMETRYLOCKPOSITIONS = 0x002,
    gpGEOMETRYLOCKVERTEXNORMALS = 0x004,
    gpGEOMETRYLOCKPRELITCOLOURS = 0x008,
    gpGEOMETRYLOCKUVSET1 = 0x010,
    gpGEOMETRYLOCKALLUVSETS = 0xFF0,
    gpGEOMETRYLOCKALL = 0xFFF
};

// The triangle's material index when it has none.
#define gpNOMATERIAL 0xFFFF

struct GpTexCoords
{
    GeReal u;
    GeReal v;
};

struct GpTriangle
{
    GeUInt16 vertIndex[3];
    GeUInt16 matIndex;
};

struct GpGeometry;

struct GpMorphTarget
{
    GpGeometry *parentGeometry;
    GeSphere boundingSphere;
    GeV3d *verts;   // NULL for a native geometry or without vertices
    GeV3d *normals; // NULL without gpGEOMETRYVERTEXNORMALS
};

struct GpGeometry
{
    GeObject object;
    GeUInt32 flags;
    GeUInt16 lockedSinceLastInst; // lock flags since the renderer last instanced
    GeInt16 refCount;
    GeInt32 numTriangles;
    GeInt32 numVertices;
    GeInt32 numMorphTargets;
    GeInt32 numTexCoordSets;
    GpMaterialList matList;
    GpTriangle *triangles;
    GeRGBA *preLitColours;
    GpTexCoords *texCoords[geMAXTEXTURECOORDS];
    GpMeshHeader *meshHeader; // NULL while the triangles are locked
    GeResEntry *repEntry;     // the renderer's instanced data
    GpMorphTarget *morphTargets;
};

// The most references a geometry's 16-bit count holds; GpGeometryAddRef
// refuses one more (E_GE_RANGE).
#define gpGEOMETRYMAXREFCOUNT 0x7FFF

// The geometry module's block: how many geometries are alive, so that close
// can report those never destroyed.
struct GpGeometryGlobals
{
    GeInt32 numGeometries;
};

extern GeModuleInfo geometryModule;
extern GePluginRegistry geometryTKList;

GpGeometry *GpGeometryCreate(GeInt32 numVerts, GeInt32 numTriangles, GeUInt32 format);
GpGeometry *GpGeometryCreateSpace(GeReal radius);
GpGeometry *GpGeometryAddRef(GpGeometry *geometry);
BOOL GpGeometryDestroy(GpGeometry *geometry);
GeUInt32 GpGeometryGetFlags(const GpGeometry *geometry);
GpGeometry *GpGeometrySetFlags(GpGeometry *geometry, GeUInt32 flags);

GeInt32 GpGeometryAddMorphTargets(GpGeometry *geometry, GeInt32 mtcount);
GeInt32 GpGeometryAddMorphTarget(GpGeometry *geometry);
GpGeometry *GpGeometryRemoveMorphTarget(GpGeometry *geometry, GeInt32 morphTargetIndex);
GeInt32 GpGeometryGetNumMorphTargets(const GpGeometry *geometry);
GpMorphTarget *GpGeometryGetMorphTarget(const GpGeometry *geometry, GeInt32 morphTargetIndex);
GeV3d *GpMorphTargetGetVertices(const GpMorphTarget *morphTarget);
GeV3d *GpMorphTargetGetVertexNormals(const GpMorphTarget *morphTarget);
GpMorphTarget *GpMorphTargetSetBoundingSphere(GpMorphTarget *morphTarget,
                                              const GeSphere *boundingSphere);
GeSphere *GpMorphTargetGetBoundingSphere(GpMorphTarget *morphTarget);
// Computes the sphere around the vertices (a zero sphere without any).
const GpMorphTarget *GpMorphTargetCalcBoundingSphere(const GpMorphTarget *morphTarget,
                                                     GeSphere *boundingSphere);

GeInt32 GpGeometryGetNumVertices(const GpGeometry *geometry);
GeInt32 GpGeometryGetNumTriangles(const GpGeometry *geometry);
GpTriangle *GpGeometryGetTriangles(const GpGeometry *geometry);
GeRGBA *GpGeometryGetPreLightColors(const GpGeometry *geometry);
GeInt32 GpGeometryGetNumTexCoordSets(const GpGeometry *geometry);
// uvIndex counts from 1.
GpTexCoords *GpGeometryGetVertexTexCoords(const GpGeometry *geometry, GeInt32 uvIndex);
GeInt32 GpGeometryGetNumMaterials(const GpGeometry *geometry);
GpMaterial *GpGeometryGetMaterial(const GpGeometry *geometry, GeInt32 matNum);

GpGeometry *GpGeometryTriangleSetVertexIndices(GpGeometry *geometry, GpTriangle *triangle,
                                               GeUInt16 vert1, GeUInt16 vert2, GeUInt16 vert3);
GpGeometry *GpGeometryTriangleGetVertexIndices(GpGeometry *geometry, const GpTriangle *triangle,
                                               GeUInt16 *vert1, GeUInt16 *vert2,
                                               GeUInt16 *vert3);
GpGeometry *GpGeometryTriangleSetMaterial(GpGeometry *geometry, GpTriangle *triangle,
                                          GpMaterial *material);
GpMaterial *GpGeometryTriangleGetMaterial(const GpGeometry *geometry,
                                          const GpTriangle *triangle);

GpGeometry *GpGeometryLock(GpGeometry *geometry, GeUInt32 lockMode);
GpGeometry *GpGeometryUnlock(GpGeometry *geometry);
GpGeometry *GpGeometryTransform(GpGeometry *geometry, const GeMatrix *matrix);

typedef GpMaterial *(*GpMaterialCallBack)(GpMaterial *material, void *data);
GpGeometry *GpGeometryForAllMaterials(GpGeometry *geometry, GpMaterialCallBack fpCallBack,
                                      void *data);
GpGeometry *GpGeometryForAllMeshes(GpGeometry *geometry, GpMeshCallBack fpCallBack, void *data);

GeInt32 GpGeometryRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                 GePluginObjectConstructor constructCB,
                                 GePluginObjectDestructor destructCB,
                                 GePluginObjectCopy copyCB);
GeInt32 GpGeometryRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                       GePluginDataChunkWriteCallBack writeCB,
                                       GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GpGeometrySetStreamAlwaysCallBack(GeUInt32 pluginID,
                                          GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GpGeometryGetPluginOffset(GeUInt32 pluginID);
BOOL GpGeometryValidatePlugins(const GpGeometry *geometry);
GePluginRegEntry *_gpGeometryGetTKListFirstRegEntry(void);

// The texture-coordinate sets a format names: bits 16 to 23, or else 2 for
// gpWORLDTEXTURED2 and 1 for gpWORLDTEXTURED.
GeInt32 _gpGeometryTexCoordSetsOfFormat(GeUInt32 format);

void *_gpGeometryOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpGeometryClose(void *instance, GeInt32 offset, GeInt32 size);

// Internal: the asserts every geometry operation makes.
#define GEOMETRYASSERTS(geometry)                                            \
    do {                                                                     \
        GEASSERT(geometryModule.numInstances);                               \
        GEASSERT(geometry);                                                  \
        GEASSERT(!(geometry) || ((geometry)->object.type == geOBJECTTYPEGEOMETRY && \
                                 (geometry)->refCount > 0));                 \
    } while (0)

#endif
