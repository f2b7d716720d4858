// geim3d.cpp - the engine module of immediate-mode 3D drawing.
#include "pipe/p2/geim3d.h"

GeModuleInfo im3DModule;

void *_geIm3DOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    im3DModule.globalsOffset = offset;
    im3DModule.numInstances++;
    return instance;
}

void *_geIm3DClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    im3DModule.numInstances--;
    return instance;
}
