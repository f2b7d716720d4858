// baworobj.h - objects placed in worlds: the world-object module (0x509)
// with its tie free lists and frustum-query counter; ties, which join an
// atomic or a local light to each world sector its bounds overlap and are
// rebuilt at every sync of the object's frame; the world extensions of
// atomics, lights, clumps and cameras; and the world's add, remove and
// iterate operations for them.
//
//   GpWorldAddClump(world, clump);    // its atomics, lights and cameras too
//   GeCameraBeginUpdate(camera);      // syncs: ties and the frustum list
//   GeCameraForAllSectorsInFrustum(camera, DrawSector, NULL);
//   GeCameraEndUpdate(camera);
//   GpWorldRemoveClump(world, clump);
#ifndef BAWOROBJ_H
#define BAWOROBJ_H

#include "gecamera.h"
#include "world/baclump.h"
#include "world/baworld.h"

// Joins an atomic and a world sector: linked in both of their lists.
struct GpTie
{
    GeLink sectorLink; // in the sector's collAtomicsInWorldSector
    GpAtomic *atomic;
    GeLink atomicLink; // in the atomic's llWorldSectorsInAtomic
    GpWorldSector *sector;
};

struct GpLightTie
{
    GeLink sectorLink; // in the sector's lightsInWorldSector (a node's list
                       // of wide lights when sector is NULL)
    GpLight *light;
    GeLink lightLink; // in the light's WorldSectorsInLight
    GpWorldSector *sector;
};

// A local light whose box reaches more world sectors than this is a wide
// light: instead of a tie per sector it keeps at most gpWIDELIGHTMOSTNODES,
// on nodes of the sector tree that hold the sectors it reaches, and those
// sectors take it by its box. Placing a light then costs at most this many
// ties and steps of the tree however many sectors a level holds, and sectors
// find the light all the same.
#define gpLIGHTMOSTTIES 64
// The most nodes a wide light is tied to. More nodes fit the sectors a box
// reaches more closely (a tree that splits one axis all the way down before
// the next needs a node per slice the box crosses), so that fewer draws look
// at a light that does not reach them.
#define gpWIDELIGHTMOSTNODES 32

struct GpAtomicWorldExt
{
    GpWorld *world;
    GeObjectHasFrameSyncFunction savedSync;
};

struct GpLightWorldExt
{
    GpWorld *world;
    GeObjectHasFrameSyncFunction savedSync;
};

struct GpClumpWorldExt
{
    GpWorld *world;
    GeUInt32 queryValue; // the frustum query that last reported the clump
};

struct GpCameraWorldExt
{
    GpWorldSector **frustumSectors; // in render order; NULL until needed
    GeInt32 space;
    GeInt32 numSectors;
    GpWorld *world;
    GeCameraBeginUpdateFunc savedBeginUpdate;
    GeCameraEndUpdateFunc savedEndUpdate;
    GeObjectHasFrameSyncFunction savedSync;
};

// Offsets of the world extensions, set by _gpWorldObjRegisterExtensions.
extern GeInt32 worldAtomicExtOffset;
extern GeInt32 worldLightExtOffset;
extern GeInt32 worldClumpExtOffset;
extern GeInt32 worldCameraExtOffset;

#define WORLDATOMICEXT(atomic) \
    ((GpAtomicWorldExt *)(((GeUInt8 *)(atomic)) + worldAtomicExtOffset))
#define WORLDLIGHTEXT(light) ((GpLightWorldExt *)(((GeUInt8 *)(light)) + worldLightExtOffset))
#define WORLDCLUMPEXT(clump) ((GpClumpWorldExt *)(((GeUInt8 *)(clump)) + worldClumpExtOffset))
#define WORLDCAMERAEXT(camera) \
    ((GpCameraWorldExt *)(((GeUInt8 *)(camera)) + worldCameraExtOffset))

// Module: registration (called by the world attach), open and close.
BOOL _gpWorldObjRegisterExtensions(void);
void *WorldObjectOpen(void *instance, GeInt32 offset, GeInt32 size);
void *WorldObjectClose(void *instance, GeInt32 offset, GeInt32 size);
GeInt32 GpTieSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);
GeInt32 GpLightTieSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);
// Raises the frustum-query counter and returns its new value.
GeUInt32 _gpWorldObjNextFrustumQuery(void);
GeUInt32 _gpWorldObjFrustumQuery(void);

// Ties.
BOOL _gpTieDestroy(GpTie *tie);
BOOL _gpLightTieDestroy(GpLightTie *tie);

// Atomics and lights in worlds.
GpWorld *GpWorldAddAtomic(GpWorld *world, GpAtomic *atomic);
GpWorld *GpWorldRemoveAtomic(GpWorld *world, GpAtomic *atomic);
GpWorld *GpAtomicGetWorld(const GpAtomic *atomic);
GpAtomic *GpAtomicForAllWorldSectors(GpAtomic *atomic, GpWorldSectorCallBack callback,
                                     void *data);
GpWorldSector *GpWorldSectorForAllAtomics(GpWorldSector *sector, GpAtomicCallBack callback,
                                          void *data);
GpWorldSector *GpWorldSectorForAllCollisionAtomics(GpWorldSector *sector,
                                                   GpAtomicCallBack callback, void *data);
GpWorldSector *GpWorldSectorForAllLights(GpWorldSector *sector, GpLightCallBack callback,
                                         void *data);
GpWorld *GpWorldAddLight(GpWorld *world, GpLight *light);
GpWorld *GpWorldRemoveLight(GpWorld *world, GpLight *light);
GpWorld *GpLightGetWorld(const GpLight *light);
GpLight *GpLightForAllWorldSectors(GpLight *light, GpWorldSectorCallBack callback, void *data);
// The world's wide lights (see gpLIGHTMOSTTIES) whose box reaches the
// sector, each once, from the nodes on the sector's path from the root; the
// callback may remove any light. NULL from the callback ends the walk. NULL
// when a callback ended it, else the world.
GpWorld *_gpWorldForAllWideLights(GpWorld *world, const GpWorldSector *sector,
                                  GpLightCallBack callback, void *data);
// The wide lights tied to the nodes the sphere's box reaches: every one whose
// box meets the sphere's box, a light perhaps more than once and perhaps one
// out of reach, for callers that test the reach and take each light once.
// The callback may remove any light; NULL from it ends the walk.
void _gpWorldForAllWideLightsNear(GpWorld *world, const GeSphere *sphere,
                                  GpLightCallBack callback, void *data);
// The wide lights' ties the walks above have looked at since the start: the
// measure of a draw's work that tests hold to the lights near it.
extern GeUInt64 _gpWideLightTests;

// Extension callbacks of atomics and lights.
void *WorldInitAtomicExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldDeInitAtomicExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldCopyAtomicExt(void *dst, const void *src, GeInt32 offset, GeInt32 size);
GeObjectHasFrame *WorldAtomicSync(GeObjectHasFrame *object);
void *WorldInitLightExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldDeInitLightExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldCopyLightExt(void *dst, const void *src, GeInt32 offset, GeInt32 size);
GeObjectHasFrame *WorldLightSync(GeObjectHasFrame *object);

// Cameras in worlds.
void *WorldInitCameraExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldDeInitCameraExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldCopyCameraExt(void *dst, const void *src, GeInt32 offset, GeInt32 size);
GeCamera *WorldCameraBeginUpdate(GeCamera *camera);
GeCamera *WorldCameraEndUpdate(GeCamera *camera);
GeObjectHasFrame *WorldCameraSync(GeObjectHasFrame *object);
GpWorld *GpWorldAddCamera(GpWorld *world, GeCamera *camera);
GpWorld *GpWorldRemoveCamera(GpWorld *world, GeCamera *camera);
GpWorld *GeCameraGetWorld(const GeCamera *camera);
void _geCameraAssertWorld(const GeCamera *camera, const GpWorld *world);
GeCamera *GeCameraForAllSectorsInFrustum(GeCamera *camera, GpWorldSectorCallBack callback,
                                         void *data);
GeCamera *GeCameraForAllClumpsInFrustum(GeCamera *camera, void *data);
GeCamera *GeCameraForAllAtomicsInFrustum(GeCamera *camera, GpAtomicCallBack callback,
                                         void *data);
GpWorld *GpWorldRender(GpWorld *world);
GpWorldSector *WorldSectorRender(GpWorldSector *sector, void *data);

// Clumps in worlds.
void *WorldInitClumpExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldDeInitClumpExt(void *object, GeInt32 offset, GeInt32 size);
void *WorldCopyClumpExt(void *dst, const void *src, GeInt32 offset, GeInt32 size);
GpWorld *GpWorldAddClump(GpWorld *world, GpClump *clump);
GpWorld *GpWorldRemoveClump(GpWorld *world, GpClump *clump);
GpWorld *GpClumpGetWorld(const GpClump *clump);

#endif
