// getexture.h - the engine module of textures and texture dictionaries: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GETEXTURE_H
#define GETEXTURE_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeTextureGlobals
{
};

extern GeModuleInfo textureModule;

void *_geTextureOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geTextureClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
