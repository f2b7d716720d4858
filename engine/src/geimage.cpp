// geimage.cpp - the engine module of images and the engine's gamma tables.
#include "geimage.h"

#include <cmath>

GeModuleInfo imageModule;

void *_geImageOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    imageModule.globalsOffset = offset;
    imageModule.numInstances++;
    GeImageSetGamma(1.0f);
    return instance;
}

void *_geImageClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    imageModule.numInstances--;
    return instance;
}

BOOL GeImageSetGamma(GeReal gammaValue)
{
    GEASSERT(imageModule.numInstances);
    GEASSERT(gammaValue > 0.0f);
    // The tables live in the module block; a zero gamma has no inverse.
    if (!imageModule.numInstances || !(gammaValue > 0.0f))
        return FALSE;

    GEIMAGEGLOBAL(gammaVal) = gammaValue;
    GEIMAGEGLOBAL(gammaTable)[0] = 0;
    GEIMAGEGLOBAL(invGammaTable)[0] = 0;
    const GeReal step = 1.0f / 255.0f;
    for (int i = 1; i < 256; i++)
    {
        GeReal x = (GeReal)i * step;
        GEIMAGEGLOBAL(gammaTable)[i] =
            (GeUInt8)(std::pow((double)x, (double)(1.0f / gammaValue)) * 255.0 + 0.5);
        GEIMAGEGLOBAL(invGammaTable)[i] =
            (GeUInt8)(std::pow((double)x, (double)gammaValue) * 255.0 + 0.5);
    }
    return TRUE;
}

GeReal GeImageGetGamma(void)
{
    GEASSERT(imageModule.numInstances);
    return imageModule.numInstances ? GEIMAGEGLOBAL(gammaVal) : 0.0f;
}
