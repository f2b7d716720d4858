// gechunkgroup.cpp - the engine module of chunk groups.
#include "plcore/gechunkgroup.h"

GeModuleInfo chunkGroupModule;

void *_geChunkGroupOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    chunkGroupModule.globalsOffset = offset;
    chunkGroupModule.numInstances++;
    return instance;
}

void *_geChunkGroupClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    chunkGroupModule.numInstances--;
    return instance;
}
