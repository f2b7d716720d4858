// gevector.cpp - the engine's vector module.
#include "gevector.h"

void *_geVectorOpen(void *instance, int32_t /*offset*/, int32_t /*size*/)
{
    return instance;
}

void *_geVectorClose(void *instance, int32_t /*offset*/, int32_t /*size*/)
{
    return instance;
}
