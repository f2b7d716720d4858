// getexmipmap.cpp - mip levels of textures: the default rule naming the file
// of each level (a suffix m1 ... mf), the default builder that makes each
// level from the one above by resampling (also run by the driver when level
// 0 of an automatically mipmapped raster has been written), and palettising
// one image or a set of levels that share one palette.
#include "getextureimpl.h"

#include <cstring>

#include "gepalquant.h"

static void DestroyLevels(GeImage **images, GeInt32 count, const GeImage *keep);

BOOL TextureDefaultMipmapName(GeChar *name, GeChar *maskName, GeUInt8 mipLevel,
                              GeInt32 /*format*/)
{
    // Level 0 and levels above 15 keep the names unchanged and still succeed; the format is not
    // used.
    if (mipLevel < 1 || mipLevel > 15)
        return TRUE;
    // Level n adds 'm' and its hexadecimal digit: level 10 turns "brick" into "brickma".
    GeChar suffix[3] = {'m', "0123456789abcdef"[mipLevel], '\0'};
    // The buffers hold geTEXTURENAMEBUFFERSIZE characters: a name that has no
    // room for its suffix names no file.
    size_t nameLength = strlen(name);
    size_t maskLength = maskName ? strlen(maskName) : 0;
    // The two suffix characters and the terminator must fit: with buffer size N, the longest name
    // that fits has N - 3 characters.
    if (nameLength + 2 >= geTEXTURENAMEBUFFERSIZE ||
        (maskLength && maskLength + 2 >= geTEXTURENAMEBUFFERSIZE))
        return FALSE;
    memcpy(name + nameLength, suffix, sizeof(suffix));
    // An empty mask name stays empty.
    if (maskLength)
        memcpy(maskName + maskLength, suffix, sizeof(suffix));
    return TRUE;
}

GeRaster *TextureRasterDefaultBuildMipmaps(GeRaster *raster, GeImage *image)
{
    GECHECK(raster, NULL);
    // cFormat holds bits 8-15 of the format word, so the flag is compared shifted down by 8.
    GECHECK(raster->cFormat & (geRASTERFORMATMIPMAP >> 8), NULL);
    GeInt32 count = GeRasterGetNumLevels(raster);
    // The level count also bounds the fixed images array.
    if (count < 1 || count > geTEXTUREMAXMIPLEVELS)
        return NULL;

    GeImage *images[geTEXTUREMAXMIPLEVELS] = {};
    if (!image)
    {
        // With no image given, level 0 comes from the raster's current contents at 32 bits per
        // pixel; a given image of another depth is copied to 32 bits, and a 32-bit one is used as
        // is.
        images[0] = GeImageCreate(raster->width, raster->height, 32);
        if (!images[0] || !GeImageAllocatePixels(images[0]) ||
            !GeImageSetFromRaster(images[0], raster))
        {
            DestroyLevels(images, 1, NULL);
            return NULL;
        }
    }
    else if (image->depth == 32)
        images[0] = image;
    else
    {
        images[0] = GeImageCreate(image->width, image->height, 32);
        if (!images[0] || !GeImageAllocatePixels(images[0]) || !GeImageCopy(images[0], image))
        {
            DestroyLevels(images, 1, NULL);
            return NULL;
        }
    }
    // The caller's image: DestroyLevels and PalettizeMipmaps never destroy it.
    const GeImage *keep = image;

    // The builder's own unlocks must not start another build.
    GeUInt8 autoMipmap = raster->cFormat & (geRASTERFORMATAUTOMIPMAP >> 8);
    // autoMipmap holds the bit or 0, and is put back after the last step whatever the result.
    raster->cFormat &= (GeUInt8)~autoMipmap;
    GeRaster *result = raster;
    for (GeInt32 level = 1; level < count && result; level++)
    {
        // Locking a level sets width and height to that level's size, which is all the lock is
        // needed for; each level is resampled from the one above it.
        if (!GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKREAD))
        {
            result = NULL;
            break;
        }
        images[level] = GeImageCreateResample(images[level - 1], raster->width, raster->height);
        GeRasterUnlock(raster);
        if (!images[level])
            result = NULL;
    }

    // Zero means the raster is not palettised.
    GeInt32 paletteDepth = TEXTUREPALETTEDEPTH(GeRasterGetFormat(raster));
    GeRGBA palette[256];
    if (result && !paletteDepth)
    {
        for (GeInt32 level = 0; level < count; level++)
            GeImageGammaCorrect(images[level]);
    }
    else if (result)
    {
        if (PalettizeMipmaps(palette, keep, images, count, paletteDepth))
            GeImageGammaCorrect(images[0]);
        else
            result = NULL;
    }

    for (GeInt32 level = 0; level < count && result; level++)
    {
        // No fetch: every level is overwritten whole.
        if (!GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKWRITE | geRASTERLOCKNOFETCH))
        {
            result = NULL;
            break;
        }
        if (!GeRasterSetFromImage(raster, images[level]))
            result = NULL;
        GeRasterUnlock(raster);
    }
    // Levels that were never made are NULL and skipped.
    DestroyLevels(images, count, keep);
    raster->cFormat |= autoMipmap;
    return result;
}

// Quantises the image to 1 << depth colours, builds an indexed image of the same size and replaces
// *image with it, destroying the source. On failure *image and the source are left as they were.
BOOL PalettizeImage(GeImage **image, GeInt32 depth)
{
    GePalQuant pq;
    if (!GePalQuantInit(&pq))
        return FALSE;
    GeImage *source = *image;
    GePalQuantAddImage(&pq, source, 1.0f);
    GeRGBA palette[256];
    GePalQuantResolvePalette(palette, 1 << depth, &pq);
    GeImage *indexed = GeImageCreate(source->width, source->height, depth);
    if (!indexed || !GeImageAllocatePixels(indexed))
    {
        if (indexed)
            GeImageDestroy(indexed);
        GePalQuantTerm(&pq);
        return FALSE;
    }
    GePalQuantMatchImage(indexed->cpPixels, indexed->stride, depth, FALSE, &pq, source);
    // sizeof(GeRGBA) << depth is the palette's size: depth 4 copies 16 entries.
    memcpy(indexed->palette, palette, sizeof(GeRGBA) << depth);
    indexed->flags |= source->flags & geIMAGEGAMMACORRECTED;
    GeImageDestroy(source);
    *image = indexed;
    GePalQuantTerm(&pq);
    return TRUE;
}

BOOL PalettizeMipmaps(GeRGBA *palette, const GeImage *keep, GeImage **images, GeInt32 count,
                      GeInt32 depth)
{
    // Levels that already share level 0's palette are left as they are.
    BOOL shared = images[0]->palette != NULL;
    for (GeInt32 level = 1; level < count && shared; level++)
    {
        // Compared over the entries both palettes have.
        GeInt32 bits = depth;
        if (images[0]->depth < bits)
            bits = images[0]->depth;
        if (images[level]->depth < bits)
            bits = images[level]->depth;
        shared = images[level]->palette &&
                 !memcmp(images[level]->palette, images[0]->palette, sizeof(GeRGBA) << bits);
    }
    if (shared)
    {
        // Level 0's palette, 1 << its depth entries, is handed back unchanged.
        memcpy(palette, images[0]->palette, sizeof(GeRGBA) << images[0]->depth);
        return TRUE;
    }

    GePalQuant pq;
    if (!GePalQuantInit(&pq))
        return FALSE;
    // Every level feeds one quantiser, so a single palette fits all levels.
    for (GeInt32 level = 0; level < count; level++)
        GePalQuantAddImage(&pq, images[level], 1.0f);
    GePalQuantResolvePalette(palette, 1 << depth, &pq);
    BOOL ok = TRUE;
    for (GeInt32 level = 0; level < count && ok; level++)
    {
        GeImage *source = images[level];
        GeImage *indexed = GeImageCreate(source->width, source->height, depth);
        if (!indexed || !GeImageAllocatePixels(indexed))
        {
            if (indexed)
                GeImageDestroy(indexed);
            ok = FALSE;
            break;
        }
        GePalQuantMatchImage(indexed->cpPixels, indexed->stride, depth, FALSE, &pq, source);
        GeImageSetPalette(indexed, palette);
        indexed->flags |= source->flags & geIMAGEGAMMACORRECTED;
        // On a failure part way, images holds indexed levels before that point and originals after
        // it, for the caller to destroy.
        images[level] = indexed;
        // The caller's kept image is replaced in the array but not destroyed.
        if (source != keep)
            GeImageDestroy(source);
    }
    GePalQuantTerm(&pq);
    return ok;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void DestroyLevels(GeImage **images, GeInt32 count, const GeImage *keep)
{
    // NULL entries and the kept image are skipped.
    for (GeInt32 level = 0; level < count; level++)
        if (images[level] && images[level] != keep)
            GeImageDestroy(images[level]);
}
