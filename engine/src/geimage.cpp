// geimage.cpp - the engine module of images and image file formats.
#include "geimage.h"

GeModuleInfo imageModule;

void *_geImageOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    imageModule.globalsOffset = offset;
    imageModule.numInstances++;
    return instance;
}

void *_geImageClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    imageModule.numInstances--;
    return instance;
}
