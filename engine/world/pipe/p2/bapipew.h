// bapipew.h - the world's pipeline slots: the default pipelines of atomics,
// world sectors and materials, the platform pipelines made when the world
// module opens (one Direct3D 9 all-in-one node each), and the setters of
// individual objects' pipelines.
//
//   GpAtomicSetDefaultPipeline(myPipeline);   // atomics without their own
//   ...
//   GpAtomicSetDefaultPipeline(NULL);         // back to the platform's
#ifndef BAPIPEW_H
#define BAPIPEW_H

#include "pipe/p2/gepipeline.h"

struct GpMaterial;
struct GpWorld;
struct GpWorldSector;

GxPipeline *GpAtomicSetDefaultPipeline(GxPipeline *pipeline);
GxPipeline *GpAtomicGetDefaultPipeline(void);
GxPipeline *GpWorldSetDefaultSectorPipeline(GxPipeline *pipeline);
GxPipeline *GpWorldGetDefaultSectorPipeline(void);
GxPipeline *GpMaterialSetDefaultPipeline(GxPipeline *pipeline);
GxPipeline *GpMaterialGetDefaultPipeline(void);

// A sector's own pipeline, and the one a world uses for its sectors; NULL
// means the next in line (the sector's, then the world's, then the default).
GpWorldSector *GpWorldSectorSetPipeline(GpWorldSector *sector, GxPipeline *pipeline);
GpWorldSector *GpWorldSectorGetPipeline(GpWorldSector *sector, GxPipeline **pipeline);
GpWorld *GpWorldSetSectorPipeline(GpWorld *world, GxPipeline *pipeline);
GpWorld *GpWorldGetSectorPipeline(GpWorld *world, GxPipeline **pipeline);

BOOL _gpWorldPipelineOpen(void);
void _gpWorldPipelineClose(void);
BOOL _gpWorldPipeAttach(void);

BOOL _gpCreatePlatformAtomicPipelines(void);
BOOL _gpCreatePlatformWorldSectorPipelines(void);
BOOL _gpCreatePlatformMaterialPipelines(void);
void _gpDestroyPlatformAtomicPipelines(void);
void _gpDestroyPlatformWorldSectorPipelines(void);
void _gpDestroyPlatformMaterialPipelines(void);

#endif
