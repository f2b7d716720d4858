// geimage.h - the engine module of images: its block in the engine instance,
// its open and close at engine start and stop, and the engine's gamma tables.
#ifndef GEIMAGE_H
#define GEIMAGE_H

#include "plcore/getypes.h"
#include "geengine.h"

// The module's block in the engine instance.
struct GeImageGlobals
{
    GeUInt8 gammaTable[256];
    GeUInt8 invGammaTable[256];
    GeReal gammaVal;
};

extern GeModuleInfo imageModule;

void *_geImageOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geImageClose(void *instance, GeInt32 offset, GeInt32 size);

// Stores the gamma and rebuilds the gamma and inverse gamma tables.
BOOL GeImageSetGamma(GeReal gammaValue);
GeReal GeImageGetGamma(void);

#define GEIMAGEGLOBAL(var) (GEMODULEGLOBALS(GeImageGlobals, imageModule)->var)

#endif
