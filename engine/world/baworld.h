// baworld.h - worlds: the static level as a tree of split planes (plane
// sectors) whose leaves (world sectors) hold the level's vertices and
// triangles, with the level's material list and the lists of the clumps and
// lights placed in it. The world module (0x507) keeps the list of registered
// worlds, through which a sector finds its world; the sector module (0x50A)
// only counts its instances.
//
//   GeBBox box = {{100, 100, 100}, {-100, -100, -100}};
//   GpWorld *world = GpWorldCreate(&box);        // one empty sector
//   GpWorldForAllWorldSectors(world, callback, data);
//   GpWorldDestroy(world);
#ifndef BAWORLD_H
#define BAWORLD_H

#include "geengine.h"
#include "geobject.h"
#include "plcore/gebbox.h"
#include "plcore/gecolor.h"
#include "plcore/geresource.h"
#include "world/bageomet.h"
#include "world/bamatlst.h"
#include "world/bamesh.h"

struct GxPipeline;
struct GpClump;
struct GpLight;

// World flags besides gpWORLDTEXTURED and gpWORLDTEXTURED2 (bageomet.h),
// which share their values with the geometry format flags.
enum GpWorldFlag : GeUInt32
{
    gpWORLDTRISTRIP = 0x00000001,
    gpWORLDPRELIT = 0x00000008,
    gpWORLDNORMALS = 0x00000010,
    gpWORLDLIGHT = 0x00000020,
    gpWORLDMODULATEMATERIALCOLOR = 0x00000040,
    gpWORLDTEXCOORDSETSMASK = 0x00FF0000,
    gpWORLDNATIVE = 0x01000000,
    gpWORLDNATIVEINSTANCE = 0x02000000,
    gpWORLDSECTORSOVERLAP = 0x40000000
};

// The world's private flag: the world and its sectors are one memory block.
#define gpWORLDPRIVATESINGLEBLOCK 0x01

// Render orders of a camera's frustum list.
enum GpWorldRenderOrder
{
    gpWORLDRENDERFRONT2BACK = 1,
    gpWORLDRENDERBACK2FRONT = 2
};

// The sector type of a world sector; plane sectors hold their axis (0, 4, 8).
#define gpWORLDSECTORTYPE (-1)

// Sector-tree walks stack their pending subtrees: no root-to-leaf path holds
// more plane sectors than this.
#define gpWORLDMAXTREEDEPTH 63

// A packed normal: x, y and z as value / 128.
struct GpVertexNormal
{
    GeInt8 x;
    GeInt8 y;
    GeInt8 z;
    GeUInt8 pad;
};

// What a world sector and a plane sector begin with.
struct GpSector
{
    GeInt32 type;
};

struct GpWorldSector
{
    GeInt32 type; // gpWORLDSECTORTYPE
    GpTriangle *triangles;
    GeV3d *vertices;
    GpVertexNormal *normals;
    GpTexCoords *texCoords[geMAXTEXTURECOORDS];
    GeRGBA *preLitLum;
    GeResEntry *repEntry;
    GeLinkList collAtomicsInWorldSector; // GpTie sector links
    GeLinkList lightsInWorldSector;      // GpLightTie sector links
    GeBBox boundingBox;      // the region of space from the split planes
    GeBBox tightBoundingBox; // the box of the sector's own geometry
    GpMeshHeader *mesh;      // NULL while locked
    GxPipeline *pipeline;    // NULL: the world's, then the default
    GeUInt16 matListWindowBase;
    GeUInt16 numVertices;
    GeUInt16 numTriangles;
};

struct GpPlaneSector
{
    GeInt32 type; // the split axis as the byte offset in a GeV3d
    GeReal value;
    GpSector *leftSubTree;
    GpSector *rightSubTree;
    GeReal leftValue;  // the largest coordinate reached on the left
    GeReal rightValue; // the smallest coordinate reached on the right
};

struct GpWideLightNode;

// The tree nodes that hold wide lights' ties, in a hash by node; no buckets
// while no node holds one.
struct GpWideLightIndex
{
    GpWideLightNode **buckets;
    GeUInt32 numBuckets; // a power of two
    GeUInt32 numNodes;
};

typedef GpWorldSector *(*GpWorldSectorCallBackRender)(GpWorldSector *sector);
typedef GpWorldSector *(*GpWorldSectorCallBack)(GpWorldSector *sector, void *data);
typedef GpMaterial *(*GpMaterialCallBack)(GpMaterial *material, void *data);

struct GpWorld
{
    GeObject object; // type 7
    GeUInt32 flags;
    GeInt32 renderOrder;
    GpMaterialList matList;
    GpSector *rootSector;
    GeInt32 numTexCoordSets;
    GeInt32 numClumpsInWorld;
    GeLink *currentClumpLink;
    GeLinkList clumpList;            // GpClump inWorldLink
    GeLinkList lightList;            // local lights' inWorld links
    GeLinkList directionalLightList; // global lights' inWorld links
    // The ties of the local lights that reach more than gpLIGHTMOSTTIES
    // sectors, by the tree node they are on (bawidelight.h).
    GpWideLightIndex wideLights;
    GeV3d worldOrigin;
    GeBBox boundingBox;
    GpWorldSectorCallBackRender renderCallBack;
    GxPipeline *pipeline;
};

// An entry of the registered-world list.
struct GpWorldListEntry
{
    GpWorld *world;
    size_t size; // bytes the world occupies (the whole block when read)
    GeLink link;
};

extern GePluginRegistry worldTKList;
extern GePluginRegistry sectorTKList;

inline BOOL GpSectorIsWorldSector(const GpSector *sector)
{
    return sector->type < 0;
}

// The coordinate of v on a plane sector's axis (its type: 0, 4 or 8).
inline GeReal *GpSectorAxisRef(GeV3d *v, GeInt32 planeType)
{
    return &v->x + planeType / 4;
}

inline GeReal GpSectorAxis(const GeV3d *v, GeInt32 planeType)
{
    return (&v->x)[planeType / 4];
}

GpWorld *GpWorldCreate(const GeBBox *boundingBox);
BOOL GpWorldDestroy(GpWorld *world);
GpWorld *GpWorldLock(GpWorld *world);
GpWorld *GpWorldUnlock(GpWorld *world);
// FALSE, the world left as it was, when a sector fails to instance.
BOOL GpWorldInstance(GpWorld *world);

const GeBBox *GpWorldGetBBox(const GpWorld *world);
const GeV3d *_gpWorldGetOrigin(const GpWorld *world);
GeInt32 GpWorldGetNumMaterials(const GpWorld *world);
GpMaterial *GpWorldGetMaterial(const GpWorld *world, GeInt32 matNum);
GeInt32 GpWorldGetNumClumps(const GpWorld *world);
GpWorld *GpWorldSetRenderOrder(GpWorld *world, GeInt32 renderOrder);
GeInt32 GpWorldGetRenderOrder(const GpWorld *world);
GpWorld *GpWorldSetFlags(GpWorld *world, GeUInt32 flags);
GeUInt32 GpWorldGetFlags(const GpWorld *world);
// NULL installs the default callback.
GpWorld *GpWorldSetSectorRenderCallBack(GpWorld *world, GpWorldSectorCallBackRender callback);
GpWorldSectorCallBackRender GpWorldGetSectorRenderCallBack(const GpWorld *world);

const GeBBox *GpWorldSectorGetBBox(const GpWorldSector *sector);
const GeBBox *GpWorldSectorGetTightBBox(const GpWorldSector *sector);
GeInt32 GpWorldSectorGetNumTriangles(const GpWorldSector *sector);
GeInt32 GpWorldSectorGetNumVertices(const GpWorldSector *sector);
GeV3d *GpWorldSectorGetVertices(const GpWorldSector *sector);
GpTriangle *GpWorldSectorGetTriangles(const GpWorldSector *sector);
GpWorld *GpWorldSectorGetWorld(const GpWorldSector *sector);

typedef GpClump *(*GpWorldClumpCallBack)(GpClump *clump, void *data);
typedef GpLight *(*GpWorldLightCallBack)(GpLight *light, void *data);
GpWorld *GpWorldForAllClumps(GpWorld *world, GpWorldClumpCallBack callback, void *data);
GpWorld *GpWorldForAllMaterials(GpWorld *world, GpMaterialCallBack callback, void *data);
GpWorld *GpWorldForAllLights(GpWorld *world, GpWorldLightCallBack callback, void *data);
GpWorld *GpWorldForAllWorldSectors(GpWorld *world, GpWorldSectorCallBack callback, void *data);
BOOL _gpWorldForAllGlobalLights(GpWorldLightCallBack callback, void *data);
// A world's light lists hold, besides its lights, the placeholder of each
// walk that is calling back from them (GpWorldSectorForAllLights): a GpLight
// record that is no light object, which keeps the walk's place whatever
// lights the callback removes. Whatever reads the lists takes its lights
// through these, which pass over placeholders; NULL past the last light.
GpLight *_gpWorldFirstLight(GeLinkList *list);
// The light after a light or a placeholder of the list.
GpLight *_gpWorldNextLight(GeLinkList *list, GpLight *light);
// The lights tied to the sector, then the current world's wide lights
// whose box reaches it.
GpWorldSector *_gpWorldSectorForAllLocalLights(GpWorldSector *sector,
                                               GpWorldLightCallBack callback, void *data);
GpWorldSector *GpWorldSectorForAllMeshes(GpWorldSector *sector, GpMeshCallBack callback,
                                         void *data);

// Draws the sector through the current world's sector render callback.
GpWorldSector *GpWorldSectorRender(GpWorldSector *sector);
GpWorldSector *_gpSectorDefaultRenderCallBack(GpWorldSector *sector);

// A sector with no arrays, ties, mesh or pipeline; and a world's empty
// clump and light lists.
void _gpWorldSectorInitialize(GpWorldSector *sector);
void _gpWorldInitializeLists(GpWorld *world);
void _gpWorldRegisterWorld(GpWorld *world, size_t size);
// The registered world holding the sector: one-block worlds by address, the
// others through holds.
GpWorld *_gpWorldFindRegisteredWorld(const GpWorldSector *sector,
                                     BOOL (*holds)(GpWorld *world, const GpWorldSector *sector));
void _gpWorldUnregisterWorld(GpWorld *world);
// Whether the world is registered, that is not destroyed: an atomic or camera
// added to a world and never removed outlives it.
BOOL _gpWorldIsRegistered(const GpWorld *world);
GpWorld *_gpWorldSetupSectorBoundingBoxes(GpWorld *world);
void _gpWorldSectorDeinstanceAll(GpSector *sector);
void _gpWorldSectorDestroyRecurse(GpSector *sector);
BOOL _gpWorldFindBBox(GpWorld *world, GeBBox *boundingBox);

GeInt32 GpWorldRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB);
GeInt32 GpWorldRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GpWorldSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GpWorldSetStreamRightsCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkRightsCallBack rightsCB);
GeInt32 GpWorldGetPluginOffset(GeUInt32 pluginID);
BOOL GpWorldValidatePlugins(const GpWorld *world);

GeInt32 GpWorldSectorRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                    GePluginObjectConstructor constructCB,
                                    GePluginObjectDestructor destructCB,
                                    GePluginObjectCopy copyCB);
GeInt32 GpWorldSectorRegisterPluginStream(GeUInt32 pluginID,
                                          GePluginDataChunkReadCallBack readCB,
                                          GePluginDataChunkWriteCallBack writeCB,
                                          GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GpWorldSectorSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                             GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GpWorldSectorSetStreamRightsCallBack(GeUInt32 pluginID,
                                             GePluginDataChunkRightsCallBack rightsCB);
GeInt32 GpWorldSectorGetPluginOffset(GeUInt32 pluginID);
BOOL GpWorldSectorValidatePlugins(const GpWorldSector *sector);

#endif
