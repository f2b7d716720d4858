// geresource.cpp - the engine module of the resource arena.
#include "plcore/geresource.h"

GeModuleInfo resourcesModule;

void *_geResourcesOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    resourcesModule.globalsOffset = offset;
    resourcesModule.numInstances++;
    return instance;
}

void *_geResourcesClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    resourcesModule.numInstances--;
    return instance;
}
