// gpmatfxbump.cpp - the bumped texture of a bump-mapped material: the base
// texture's colours (opaque white without one) with the bump map's brightest
// channel as alpha, named by interleaving the two textures' names so that
// materials with the same pair find it in the texture dictionary.
#include <cstring>

#include "geimage.h"
#include "geraster.h"
#include "plugin/matfx/gpmatfx.h"

// Longest bumped-texture name, without the terminating 0.
#define MATFXBUMPEDNAMECHARS 30

// Both helpers return a 32-bit image the caller must destroy, or NULL when creating or filling it
// fails.
static GeImage *MatFXImageFromTexture(GeTexture *texture);
static GeImage *MatFXWhiteImage(GeInt32 width, GeInt32 height);

// Takes one character from each name in turn until both run out or the length limit is reached.
// Without a base texture, the mask's name is paired with itself. For example, base "ab" and mask
// "xyz" give "axbyz", and mask "xyz" alone gives "xxyyzz".
void GenBumpedTextureName(GeChar *bumpedTexName, GeTexture *baseTexture, GeTexture *maskTexture)
{
    GECHECK(bumpedTexName, );
    GECHECK(maskTexture, );
    const GeChar *a = GeTextureGetName(baseTexture ? baseTexture : maskTexture);
    const GeChar *b = GeTextureGetName(maskTexture);
    GeInt32 length = 0;
    while (*a || *b)
    {
        if (*a)
            bumpedTexName[length++] = *a++;
        if (*b)
            bumpedTexName[length++] = *b++;
        // The limit is tested only after both characters are added, so length can reach 31: at 29,
        // two more are added. The terminator then goes to index 31, which is why buffers hold
        // MATFXBUMPEDNAMECHARS + 2.
        if (length >= MATFXBUMPEDNAMECHARS)
            break;
    }
    bumpedTexName[length] = '\0';
}

// Builds both images, matches their sizes, masks the base and converts it into a new texture. Each
// image made here is destroyed on every path, and NULL is returned on any failure.
GeTexture *_gpMatFXTextureMaskCreate(GeTexture *baseTexture, GeTexture *maskTexture)
{
    GECHECK(maskTexture, NULL);
    GeRaster *maskRaster = GeTextureGetRaster(maskTexture);
    GECHECK(maskRaster, NULL);
    GeImage *maskImage = MatFXImageFromTexture(maskTexture);
    GECHECK(maskImage, NULL);

    GeImage *baseImage;
    if (baseTexture)
    {
        GeRaster *baseRaster = GeTextureGetRaster(baseTexture);
        GEASSERT(baseRaster);
        baseImage = baseRaster ? MatFXImageFromTexture(baseTexture) : NULL;
    }
    else
        baseImage = MatFXWhiteImage(GeImageGetWidth(maskImage), GeImageGetHeight(maskImage));
    if (!baseImage)
    {
        GEASSERT(baseImage);
        GeImageDestroy(maskImage);
        return NULL;
    }

    GeInt32 width = GeImageGetWidth(baseImage);
    GeInt32 height = GeImageGetHeight(baseImage);
    // The mask is resampled to the base's size, not the other way round, so the result keeps the
    // base texture's resolution.
    if (width != GeImageGetWidth(maskImage) || height != GeImageGetHeight(maskImage))
    {
        GeImage *resampleImage = GeImageCreateResample(maskImage, width, height);
        GeImageDestroy(maskImage);
        maskImage = resampleImage;
        if (!maskImage)
        {
            GEASSERT(resampleImage);
            GeImageDestroy(baseImage);
            return NULL;
        }
    }
    GeImageMakeMask(maskImage);
    GeImageApplyMask(baseImage, maskImage);
    GeImageDestroy(maskImage);

    GeTexture *source = baseTexture ? baseTexture : maskTexture;
    GeInt32 depth = 0;
    GeInt32 format = 0;
    GeTexture *result = NULL;
    // Width, height, depth and format are passed by address, so the new raster gets whatever
    // values the format search leaves in them.
    if (GeImageFindRasterFormat(baseImage, geRASTERTYPETEXTURE, &width, &height, &depth, &format))
    {
        // Mipmapping follows the texture the result stands for: the base, or the mask when there
        // is no base.
        if (GeRasterGetFormat(GeTextureGetRaster(source)) & geRASTERFORMATMIPMAP)
            format |= geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP;
        GeRaster *newRaster = GeRasterCreate(width, height, depth, format | geRASTERTYPETEXTURE);
        GEASSERT(newRaster);
        if (newRaster && GeRasterSetFromImage(newRaster, baseImage))
            result = GeTextureCreate(newRaster);
        else if (newRaster)
            GeRasterDestroy(newRaster);
    }
    GeImageDestroy(baseImage);
    GEASSERT(result);
    if (!result)
        return NULL;
    GeTextureSetAddressing(result, GeTextureGetAddressing(source));
    GeTextureSetFilterMode(result, GeTextureGetFilterMode(source));
    GeChar name[MATFXBUMPEDNAMECHARS + 2];
    memset(name, 0, sizeof(name));
    GenBumpedTextureName(name, baseTexture, maskTexture);
    GeTextureSetName(result, name);
    return result;
}

// ---------------------------------------------------------------------------
// Internal helpers

// A 32-bit image of the texture's raster.
static GeImage *MatFXImageFromTexture(GeTexture *texture)
{
    // The raster is not checked here; both callers test it before calling.
    GeRaster *raster = GeTextureGetRaster(texture);
    GeImage *image = GeImageCreate(GeRasterGetWidth(raster), GeRasterGetHeight(raster), 32);
    if (!image)
        return NULL;
    if (!GeImageAllocatePixels(image) || !GeImageSetFromRaster(image, raster))
    {
        GeImageDestroy(image);
        return NULL;
    }
    return image;
}

static GeImage *MatFXWhiteImage(GeInt32 width, GeInt32 height)
{
    GeImage *image = GeImageCreate(width, height, 32);
    if (!image)
        return NULL;
    if (!GeImageAllocatePixels(image))
    {
        GeImageDestroy(image);
        return NULL;
    }
    // Rows are filled one at a time at the image's stride, setting width*4 bytes per row to 0xFF,
    // so every channel, alpha included, is at its maximum.
    for (GeInt32 y = 0; y < height; y++)
        memset(GeImageGetPixels(image) + (size_t)y * (size_t)GeImageGetStride(image), 0xFF,
               (size_t)width * 4);
    return image;
}
