// geimage.h - the engine module of images and image file formats: its block in the engine
// instance and its open and close at engine start and stop.
#ifndef GEIMAGE_H
#define GEIMAGE_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeImageGlobals
{
};

extern GeModuleInfo imageModule;

void *_geImageOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geImageClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
