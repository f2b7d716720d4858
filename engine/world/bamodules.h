// bamodules.h - the module records of the world layer's engine modules that
// only count their instances and keep their block offset: world sectors,
// worlds, binary worlds, world objects and the Direct3D 9 usage flags; and
// the blocks of the world's modules. Their blocks are reserved at the sizes
// their contents need, so that the block offsets stay put as the modules
// gain their objects.
#ifndef BAMODULES_H
#define BAMODULES_H

#include "geengine.h"

// The blocks of the clump module (atomics and clumps) and the light module.
struct GpClumpGlobals
{
    GeFreeList *atomicFreeList;
    GeFreeList *clumpFreeList;
};

// A field of the clump module's block (clumpModule, in baclump.h).
#define GPCLUMPGLOBAL(var) (GEMODULEGLOBALS(GpClumpGlobals, clumpModule)->var)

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
    GeFreeList *wideLightNodeFreeList;
    GeUInt32 frustumQueryCounter;
};

extern GeModuleInfo sectorModule;
extern GeModuleInfo worldModule;
extern GeModuleInfo binWorldModule;
extern GeModuleInfo worldObjModule;
extern GeModuleInfo usageFlagModule;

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
