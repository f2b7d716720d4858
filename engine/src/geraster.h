// geraster.h - the engine module of rasters: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GERASTER_H
#define GERASTER_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeRasterGlobals
{
};

extern GeModuleInfo rasterModule;

void *_geRasterOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geRasterClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
