// gecolor.cpp - the engine's color module.
#include "gecolor.h"

void *_geColorOpen(void *instance, int32_t /*offset*/, int32_t /*size*/)
{
    return instance;
}

void *_geColorClose(void *instance, int32_t /*offset*/, int32_t /*size*/)
{
    return instance;
}
