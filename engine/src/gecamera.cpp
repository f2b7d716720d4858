// gecamera.cpp - the engine module of cameras.
#include "gecamera.h"

GeModuleInfo cameraModule;

void *_geCameraOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    cameraModule.globalsOffset = offset;
    cameraModule.numInstances++;
    return instance;
}

void *_geCameraClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    cameraModule.numInstances--;
    return instance;
}
