// geimageconvert.cpp - images turned into masks, masks applied as alpha, and
// copies between images of equal size with palette expansion.
#include "geimageimpl.h"

#include <cstring>

static GeImage *ImageStraightCopy(GeImage *destImage, const GeImage *sourceImage);
static GeImage *ImageConvertDepth(GeImage *destImage, const GeImage *sourceImage);
static GeImage *ImageExpandTo32(GeImage *image);
static GeUInt8 MaskAlpha(const GeImage *mask, GeInt32 x, GeInt32 y);

// Each colour's alpha is set to the largest of its red, green and blue; for example, (200, 50,
// 120) gets alpha 200. Palettised images change their 16 or 256 palette entries, not the index
// bytes, and any other image comes back untouched.
GeImage *GeImageMakeMask(GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    GeInt32 depth = image->depth;
    if ((depth == 4 || depth == 8) && image->palette)
    {
        for (GeInt32 i = 0; i < (1 << depth); i++)
        {
            GeRGBA *c = &image->palette[i];
            GeUInt8 m = c->red > c->green ? c->red : c->green;
            c->alpha = m > c->blue ? m : c->blue;
        }
    }
    else if (depth == 32 && image->cpPixels)
    {
        for (GeInt32 y = 0; y < image->height; y++)
        {
            GeRGBA *c = (GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
            for (GeInt32 x = 0; x < image->width; x++, c++)
            {
                GeUInt8 m = c->red > c->green ? c->red : c->green;
                c->alpha = m > c->blue ? m : c->blue;
            }
        }
    }
    return image;
}

// The sizes must match. A palettised image is first expanded to 32 bits because alpha is stored
// per pixel; each pixel then takes its alpha from the mask pixel at the same position.
GeImage *GeImageApplyMask(GeImage *image, const GeImage *mask)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    GEASSERT(mask);
    GEASSERT(image->width == mask->width);
    GEASSERT(image->height == mask->height);
    if (image->width != mask->width || image->height != mask->height)
    {
        GEERROR(E_GE_INVIMAGEMASK);
        return NULL;
    }
    // A mask of another depth is not read, so only its size matters.
    BOOL maskRead = mask->depth == 4 || mask->depth == 8 || mask->depth == 32;
    if (!IMAGEHASCOLOURS(image) || (maskRead && !IMAGEHASCOLOURS(mask)))
    {
        GEERROR(E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    // The expansion happens even when the mask's depth means it is not read, so the image still
    // comes back at 32 bits.
    if (image->depth == 4 || image->depth == 8)
    {
        if (!ImageExpandTo32(image))
            return NULL;
    }
    else if (image->depth != 32)
    {
        GEERROR(E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    if (!maskRead)
        return image;

    for (GeInt32 y = 0; y < image->height; y++)
    {
        GeRGBA *pixel = (GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
        for (GeInt32 x = 0; x < image->width; x++)
            pixel[x].alpha = MaskAlpha(mask, x, y);
    }
    return image;
}

// Both images must be the same size and both must have pixels. Only the gamma-corrected flag is
// taken from the source; every other destination flag is kept.
GeImage *GeImageCopy(GeImage *destImage, const GeImage *sourceImage)
{
    IMAGEMODULEASSERT();
    GEASSERT(destImage);
    GEASSERT(sourceImage);
    GEASSERT(destImage->width == sourceImage->width);
    GEASSERT(destImage->height == sourceImage->height);
    if (destImage->width != sourceImage->width || destImage->height != sourceImage->height)
    {
        GEERROR(E_GE_INVIMAGESIZE);
        return NULL;
    }
    if (!destImage->cpPixels || !sourceImage->cpPixels)
    {
        GEERROR(E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    // Equal depths copy the bytes and palette as they are. Different depths go through
    // ImageConvertDepth, which handles only 4 to 8 and 4 or 8 to 32.
    GeImage *result = destImage->depth == sourceImage->depth
                          ? ImageStraightCopy(destImage, sourceImage)
                          : ImageConvertDepth(destImage, sourceImage);
    if (!result)
        return NULL;
    destImage->flags = (destImage->flags & ~geIMAGEGAMMACORRECTED) |
                       (sourceImage->flags & geIMAGEGAMMACORRECTED);
    return destImage;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeImage *ImageStraightCopy(GeImage *destImage, const GeImage *sourceImage)
{
    GeInt32 depth = sourceImage->depth;
    // depth <= 8 covers depths 4 and 8, so 16 or 256 palette entries are copied.
    if (depth <= 8 && destImage->palette && sourceImage->palette)
        memcpy(destImage->palette, sourceImage->palette, sizeof(GeRGBA) << depth);
    // Only width times the bytes per pixel is copied per row, so row padding, which differs with
    // the strides, is not touched.
    size_t rowBytes = (size_t)IMAGEBYTESPERPIXEL(depth) * sourceImage->width;
    for (GeInt32 y = 0; y < sourceImage->height; y++)
        memcpy(destImage->cpPixels + (size_t)y * destImage->stride,
               sourceImage->cpPixels + (size_t)y * sourceImage->stride, rowBytes);
    return destImage;
}

static GeImage *ImageConvertDepth(GeImage *destImage, const GeImage *sourceImage)
{
    GeInt32 from = sourceImage->depth, to = destImage->depth;
    // Index bytes copy as they are, because a 4-bit pixel already takes one whole byte.
    if (from == 4 && to == 8)
    {
        // Indices are kept; the destination palette is left as it was.
        for (GeInt32 y = 0; y < sourceImage->height; y++)
            memcpy(destImage->cpPixels + (size_t)y * destImage->stride,
                   sourceImage->cpPixels + (size_t)y * sourceImage->stride,
                   (size_t)sourceImage->width);
        return destImage;
    }
    // Without a source palette, or for any other pair such as 32 to 8, control falls through to
    // the format error below.
    if ((from == 4 || from == 8) && to == 32 && sourceImage->palette)
    {
        // A 4-bit index byte selects among 16 entries whatever its high bits.
        GeUInt8 indexMask = (GeUInt8)((1 << from) - 1);
        // For example, at depth 4 the mask is 0x0F, so an index byte of 0x1A reads entry 10.
        for (GeInt32 y = 0; y < sourceImage->height; y++)
        {
            const GeUInt8 *index = sourceImage->cpPixels + (size_t)y * sourceImage->stride;
            GeRGBA *pixel = (GeRGBA *)(destImage->cpPixels + (size_t)y * destImage->stride);
            for (GeInt32 x = 0; x < sourceImage->width; x++)
                pixel[x] = sourceImage->palette[index[x] & indexMask];
        }
        return destImage;
    }
    GEERROR(E_GE_INVIMAGEFORMAT);
    return NULL;
}

// Replaces a palettised image's pixels by their 32-bit colours; the new block
// is made before the old one goes, so a failure leaves the image as it was.
static GeImage *ImageExpandTo32(GeImage *image)
{
    // The copy goes through GeImageCopy, so the 4-or-8-to-32 path of ImageConvertDepth does the
    // palette lookups.
    GeImage *expanded = GeImageCreate(image->width, image->height, 32);
    if (!expanded)
        return NULL;
    if (!GeImageAllocatePixels(expanded) || !GeImageCopy(expanded, image))
    {
        GeImageDestroy(expanded);
        return NULL;
    }
    // Borrowed pixels are not freed, only replaced, and the palette pointer is dropped along with
    // them.
    if (image->flags & geIMAGEALLOCATED)
        GeImageFreePixels(image);
    image->depth = 32;
    image->stride = expanded->stride;
    image->cpPixels = expanded->cpPixels;
    image->palette = NULL;
    image->flags |= geIMAGEALLOCATED;
    // The block now belongs to the image.
    expanded->cpPixels = NULL;
    // Clearing the flag as well as the pointer stops GeImageDestroy from freeing the block the
    // image now owns.
    expanded->flags &= ~geIMAGEALLOCATED;
    GeImageDestroy(expanded);
    return image;
}

// x and y come from GeImageApplyMask's loop over an image of the mask's size. A 4- or 8-bit mask
// gives the alpha of the palette entry its index selects, which GeImageMakeMask fills in from that
// entry's colour.
static GeUInt8 MaskAlpha(const GeImage *mask, GeInt32 x, GeInt32 y)
{
    const GeUInt8 *row = mask->cpPixels + (size_t)y * mask->stride;
    if (mask->depth == 32)
        return ((const GeRGBA *)row)[x].alpha;
    // The index is masked the same way as in ImageConvertDepth, so a 4-bit mask reads only its 16
    // entries whatever the high bits of the byte are.
    return mask->palette[row[x] & ((1 << mask->depth) - 1)].alpha;
}
