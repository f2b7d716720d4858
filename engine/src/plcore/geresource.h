// geresource.h - the engine module of the resource arena: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GERESOURCE_H
#define GERESOURCE_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeResourcesGlobals
{
};

extern GeModuleInfo resourcesModule;

void *_geResourcesOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geResourcesClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
