// geframe.h - the engine module of frames and the hierarchy of transforms: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GEFRAME_H
#define GEFRAME_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeFrameGlobals
{
};

extern GeModuleInfo frameModule;

void *_geFrameOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geFrameClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
