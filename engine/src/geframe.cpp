// geframe.cpp - the engine module of frames and the hierarchy of transforms.
#include "geframe.h"

GeModuleInfo frameModule;

void *_geFrameOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    frameModule.globalsOffset = offset;
    frameModule.numInstances++;
    return instance;
}

void *_geFrameClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    frameModule.numInstances--;
    return instance;
}
