// geraster.cpp - the engine module of rasters.
#include "geraster.h"

GeModuleInfo rasterModule;

void *_geRasterOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    rasterModule.globalsOffset = offset;
    rasterModule.numInstances++;
    return instance;
}

void *_geRasterClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    rasterModule.numInstances--;
    return instance;
}
