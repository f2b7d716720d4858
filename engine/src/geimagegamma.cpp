// geimagegamma.cpp - the engine's gamma tables (built from the gamma value
// that engine start takes from the driver) and gamma correction of colours,
// colour arrays and images.
#include "geimageimpl.h"

#include <cmath>

static void ImageMapColours(const GeUInt8 *table, GeRGBA *rgbaOut, const GeRGBA *rgbaIn,
                            GeInt32 numEls);

BOOL GeImageSetGamma(GeReal gammaValue)
{
    IMAGEMODULEASSERT();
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
    IMAGEMODULEASSERT();
    return imageModule.numInstances ? GEIMAGEGLOBAL(gammaVal) : 0.0f;
}

GeRGBA *GeRGBAGammaCorrect(GeRGBA *rgb)
{
    IMAGEMODULEASSERT();
    GEASSERT(rgb);
    _geImageGammaCorrectArrayOfRGBA(rgb, rgb, 1);
    return rgb;
}

void _geImageGammaCorrectArrayOfRGBA(GeRGBA *rgbaOut, const GeRGBA *rgbaIn, GeInt32 numEls)
{
    ImageMapColours(GEIMAGEGLOBAL(gammaTable), rgbaOut, rgbaIn, numEls);
}

void _geImageGammaUnCorrectArrayOfRGBA(GeRGBA *rgbaOut, const GeRGBA *rgbaIn, GeInt32 numEls)
{
    ImageMapColours(GEIMAGEGLOBAL(invGammaTable), rgbaOut, rgbaIn, numEls);
}

GeImage *GeImageGammaCorrect(GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    switch (image->depth)
    {
    case 4:
    case 8:
        if (!image->palette)
        {
            GEERROR(E_GE_NULLP);
            return NULL;
        }
        _geImageGammaCorrectArrayOfRGBA(image->palette, image->palette, 1 << image->depth);
        break;
    case 32:
        if (!image->cpPixels)
        {
            GEERROR(E_GE_NULLP);
            return NULL;
        }
        // A gamma of 1.0 makes the table the identity: the pixels stay as they are.
        if (GEIMAGEGLOBAL(gammaVal) == 1.0f)
            break;
        for (GeInt32 y = 0; y < image->height; y++)
        {
            GeRGBA *row = (GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
            _geImageGammaCorrectArrayOfRGBA(row, row, image->width);
        }
        break;
    default:
        GEERROR(E_GE_INVIMAGEDEPTH);
        return NULL;
    }
    image->flags |= geIMAGEGAMMACORRECTED;
    return image;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Red, green and blue through the table; alpha as it is.
static void ImageMapColours(const GeUInt8 *table, GeRGBA *rgbaOut, const GeRGBA *rgbaIn,
                            GeInt32 numEls)
{
    for (GeInt32 i = 0; i < numEls; i++)
    {
        rgbaOut[i].red = table[rgbaIn[i].red];
        rgbaOut[i].green = table[rgbaIn[i].green];
        rgbaOut[i].blue = table[rgbaIn[i].blue];
        rgbaOut[i].alpha = rgbaIn[i].alpha;
    }
}
