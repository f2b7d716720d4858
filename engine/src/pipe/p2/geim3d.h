// geim3d.h - the engine module of immediate-mode 3D drawing: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GEIM3D_H
#define GEIM3D_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeIm3DGlobals
{
};

extern GeModuleInfo im3DModule;

void *_geIm3DOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geIm3DClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
