// gecamera.h - the engine module of cameras: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GECAMERA_H
#define GECAMERA_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeCameraGlobals
{
};

extern GeModuleInfo cameraModule;

void *_geCameraOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geCameraClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
