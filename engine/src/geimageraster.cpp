// geimageraster.cpp - moving pixels between images and rasters through the
// driver, asking the driver which raster suits an image (with a report when
// the image will not go into it unchanged), and reading image files straight
// into rasters.
#include "geimageimpl.h"

#include "gedevice.h"
#include "geraster.h"

static void ImageReportConversion(const GeImage *image, GeInt32 width, GeInt32 height,
                                  GeInt32 format);

GeImage *GeImageSetFromRaster(GeImage *image, GeRaster *raster)
{
    IMAGEMODULEASSERT();
    GECHECK(image, NULL);
    GECHECK(raster, NULL);
    // The driver writes the raster's pixels into the image's rows.
    GECHECK(image->cpPixels && (image->palette || image->depth == 32), NULL);
    GECHECK(GeImageGetWidth(image) == GeRasterGetWidth(raster), NULL);
    GECHECK(GeImageGetHeight(image) == GeRasterGetHeight(raster), NULL);
    if (!GESRCGLOBAL(standardFunctions)[geSTANDARDIMAGEGETRASTER](image, raster, 0))
        return NULL;
    if (raster->privateFlags & geRASTERGAMMACORRECTED)
        image->flags |= geIMAGEGAMMACORRECTED;
    return image;
}

GeRaster *GeRasterSetFromImage(GeRaster *raster, GeImage *image)
{
    IMAGEMODULEASSERT();
    GECHECK(image, NULL);
    GECHECK(raster, NULL);
    GECHECK(image->cpPixels && (image->palette || image->depth == 32), NULL);
    // The driver fits an image of another size by resampling it.
    GEASSERT(GeImageGetWidth(image) == GeRasterGetWidth(raster));
    GEASSERT(GeImageGetHeight(image) == GeRasterGetHeight(raster));
    if (!GESRCGLOBAL(standardFunctions)[geSTANDARDRASTERSETIMAGE](raster, image, 0))
        return NULL;
    if (image->flags & geIMAGEGAMMACORRECTED)
        raster->privateFlags |= geRASTERGAMMACORRECTED;
    return raster;
}

GeImage *GeImageFindRasterFormat(GeImage *image, GeInt32 rasterType, GeInt32 *width,
                                 GeInt32 *height, GeInt32 *depth, GeInt32 *format)
{
    IMAGEMODULEASSERT();
    GECHECK(image, NULL);
    GECHECK(image->cpPixels && (image->palette || image->depth == 32), NULL);
    GECHECK(width && height && depth && format, NULL);

    // The driver fills a raster record, plugin areas included.
    GeRaster *record = (GeRaster *)GeCalloc(1, (size_t)rasterTKList.objectSize,
                                            geMEMHINTTEMPORARY | geID_IMAGEMODULE);
    if (!record)
    {
        GEERROR(E_GE_NOMEM, rasterTKList.objectSize);
        return NULL;
    }
    record->parent = record;
    BOOL found =
        GESRCGLOBAL(standardFunctions)[geSTANDARDIMAGEFINDRASTERFORMAT](record, image, rasterType);
    if (found)
    {
        *width = record->width;
        *height = record->height;
        *depth = record->depth;
        *format = GeRasterGetFormat(record) | GeRasterGetType(record);
    }
    GeFree(record);
    if (!found)
        return NULL;
    ImageReportConversion(image, *width, *height, *format);
    return image;
}

GeRaster *GeRasterRead(const GeChar *filename)
{
    IMAGEMODULEASSERT();
    GEASSERT(filename);
    GeImage *image = GeImageRead(filename);
    if (!image)
        return NULL;
    GeInt32 width, height, depth, format;
    if (!GeImageFindRasterFormat(image, 0, &width, &height, &depth, &format))
    {
        GeImageDestroy(image);
        return NULL;
    }
    if (image->width != width || image->height != height)
    {
        GeImage *resampled = GeImageCreateResample(image, width, height);
        GeImageDestroy(image);
        if (!resampled)
            return NULL;
        image = resampled;
    }
    GeRaster *raster = GeRasterCreate(width, height, depth, format);
    if (raster && !GeRasterSetFromImage(raster, image))
    {
        GeRasterDestroy(raster);
        raster = NULL;
    }
    GeImageDestroy(image);
    return raster;
}

GeRaster *GeRasterReadMaskedRaster(const GeChar *filename, const GeChar *maskname)
{
    IMAGEMODULEASSERT();
    GEASSERT(filename);
    GeImage *image = GeImageReadMaskedImage(filename, maskname);
    if (!image)
        return NULL;
    // Depth 0 and no type or format: the device chooses a plain raster.
    GeRaster *raster = GeRasterCreate(image->width, image->height, 0, 0);
    if (raster && !GeRasterSetFromImage(raster, image))
    {
        GeRasterDestroy(raster);
        raster = NULL;
    }
    GeImageDestroy(image);
    return raster;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Colour depth of a raster pixel format (bits 8-11).
static GeInt32 RasterColourDepth(GeInt32 format)
{
    switch (format & geRASTERFORMATPIXELFORMATMASK)
    {
    case geRASTERFORMAT1555:
    case geRASTERFORMAT565:
    case geRASTERFORMAT4444:
    case geRASTERFORMAT16:
    case geRASTERFORMAT555:
        return 16;
    case geRASTERFORMATLUM8:
        return 8;
    case geRASTERFORMAT8888:
    case geRASTERFORMAT32:
        return 32;
    case geRASTERFORMAT888:
    case geRASTERFORMAT24:
        return 24;
    default:
        return 0;
    }
}

// Reports (MESSAGE) when the image will not go into the chosen raster as it
// is: another size, colours of another depth, or another palette.
static void ImageReportConversion(const GeImage *image, GeInt32 width, GeInt32 height,
                                  GeInt32 format)
{
    GeInt32 rasterDepth = RasterColourDepth(format);
    GeInt32 rasterPaletteDepth =
        (format & geRASTERFORMATPAL4) ? 4 : ((format & geRASTERFORMATPAL8) ? 8 : 0);
    GeInt32 imagePaletteDepth = (image->depth == 4 || image->depth == 8) ? image->depth : 0;
    BOOL imagePalettised = image->palette != NULL;
    BOOL rasterPalettised = rasterPaletteDepth != 0;
    if (image->width == width && image->height == height && rasterDepth == 32 &&
        imagePaletteDepth == rasterPaletteDepth && imagePalettised == rasterPalettised)
        return;
    GEMESSAGE("Image Conversion:\nImage: width=%d height=%d pixel depth=%d palette depth=%d "
              "palettised=%s\nRaster: width=%d height=%d pixel depth=%d palette depth=%d "
              "palettised=%s format=0x%x",
              image->width, image->height, 32, imagePaletteDepth,
              imagePalettised ? "Yes" : "No", width, height, rasterDepth, rasterPaletteDepth,
              rasterPalettised ? "Yes" : "No", (unsigned)format);
}
