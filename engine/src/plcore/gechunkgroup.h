// gechunkgroup.h - the engine module of chunk groups: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GECHUNKGROUP_H
#define GECHUNKGROUP_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeChunkGroupGlobals
{
};

extern GeModuleInfo chunkGroupModule;

void *_geChunkGroupOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geChunkGroupClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
