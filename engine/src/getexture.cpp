// getexture.cpp - the engine module of textures and texture dictionaries.
#include "getexture.h"

GeModuleInfo textureModule;

void *_geTextureOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    textureModule.globalsOffset = offset;
    textureModule.numInstances++;
    return instance;
}

void *_geTextureClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    textureModule.numInstances--;
    return instance;
}
