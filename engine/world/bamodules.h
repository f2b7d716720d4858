// bamodules.h - the module records of the world layer's engine modules that
// only count their instances and keep their block offset: geometry, clumps
// and atomics, lights, world sectors, worlds, binary worlds, world objects
// and the Direct3D 9 usage flags. Their blocks are reserved at the sizes
// their contents need, so that the block offsets stay put as the modules
// gain their objects.
#ifndef BAMODULES_H
#define BAMODULES_H

#include "geengine.h"

struct GpClumpGlobals
{
    GeFreeList *atomicFreeList;
    GeFreeList *clumpFreeList;
};

struct GpLightGlobals
{
    GeFreeList *lightFreeList;
};

// The registered-world list: its free list and its head.
struct GpWorldGlobals
{
    GeFreeList *worldListFreeList;
    GeLinkList worldList;
};

struct GpWorldObjGlobals
{
    GeFreeList *tieFreeList;
    GeFreeList *lightTieFreeList;
    GeUInt32 frustumQueryCounter;
};

// The geometry module's block holds one word.
#define gpGEOMETRYGLOBALSSIZE 4

extern GeModuleInfo geometryModule;
extern GeModuleInfo clumpModule;
extern GeModuleInfo lightModule;
extern GeModuleInfo sectorModule;
extern GeModuleInfo worldModule;
extern GeModuleInfo binWorldModule;
extern GeModuleInfo worldObjModule;
extern GeModuleInfo usageFlagModule;

void *_gpGeometryOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpGeometryClose(void *instance, GeInt32 offset, GeInt32 size);
void *_gpClumpOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpClumpClose(void *instance, GeInt32 offset, GeInt32 size);
void *_gpLightOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpLightClose(void *instance, GeInt32 offset, GeInt32 size);
void *_gpSectorOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpSectorClose(void *instance, GeInt32 offset, GeInt32 size);
void *WorldOpen(void *instance, GeInt32 offset, GeInt32 size);
void *WorldClose(void *instance, GeInt32 offset, GeInt32 size);
void *_gpBinaryWorldOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpBinaryWorldClose(void *instance, GeInt32 offset, GeInt32 size);
void *WorldObjectOpen(void *instance, GeInt32 offset, GeInt32 size);
void *WorldObjectClose(void *instance, GeInt32 offset, GeInt32 size);
void *_gpD3D9UsageFlagOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpD3D9UsageFlagClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
