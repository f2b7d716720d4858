// gematrix.cpp - the engine's matrix module.
#include "gematrix.h"

void *_geMatrixOpen(void *instance, int32_t /*offset*/, int32_t /*size*/)
{
    return instance;
}

void *_geMatrixClose(void *instance, int32_t /*offset*/, int32_t /*size*/)
{
    return instance;
}
