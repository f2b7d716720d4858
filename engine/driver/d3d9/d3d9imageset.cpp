// d3d9imageset.cpp - a raster's level 0 from an image (standard slot 7, see
// d3d9pixel.h). The image is resampled to the raster's size first when they
// differ; palettised rasters take indices (true-colour images are palettised
// first), the others a converted pixel per image pixel, palettised images
// through a table of their converted palette entries.
#include "driver/d3d9/d3d9pixel.h"

#include "driver/d3d9/d3d9raster.h"
#include "geimage.h"
#include "gepalquant.h"
#include "geraster.h"
#include "plcore/gememory.h"

#include <cstring>

namespace
{
// This hint is passed with the quantiser's allocation.
constexpr GeUInt32 MEMHINTQUANTISER = 0x10411;

BOOL SetFromImage(GeRaster *raster, const GeImage *image);
BOOL RasterPalletizedSetFromImage(GeRaster *raster, const GeImage *image);
GeImage *PalettizeImage(GeRaster *raster, const GeImage *image);
BOOL Raster16LinearSetFromImage(GeRaster *raster, const GeImage *image);
BOOL Raster24_32LinearSetFromImage(GeRaster *raster, const GeImage *image);
void CopyIndices(GeRaster *raster, const GeImage *image);
void MarkAlpha(GeRaster *raster, BOOL alpha);
GeUInt32 PixelFormat(const GeRaster *raster);
D3DFORMAT RasterD3DFormat(const GeRaster *raster);
const GeRGBA *ImagePixel(const GeImage *image, GeInt32 x, GeInt32 y);
} // namespace

// The third argument is ignored. FALSE is returned for a compressed parent, a failed resample or a
// failed conversion.
BOOL _geD3D9RasterSetFromImage(void *rasterOut, void *imageIn, GeInt32 /*in*/)
{
    GeRaster *raster = (GeRaster *)rasterOut;
    const GeImage *image = (const GeImage *)imageIn;
    if (GED3D9RASTEREXT(GeRasterGetParent(raster))->compressed)
    {
        GEERROR(E_GE_DEVICEERROR, "Conversion to compressed rasters is not supported.");
        return FALSE;
    }
    const GeUInt32 pixelFormat = PixelFormat(raster);
    // The bare depth-only formats must not reach this point, because the converters below choose
    // by a specific format.
    GEASSERT(geRASTERFORMAT16 != pixelFormat);
    GEASSERT(geRASTERFORMAT24 != pixelFormat);
    GEASSERT(geRASTERFORMAT32 != pixelFormat);

    // The alpha flag follows what the raster will hold.
    BOOL alpha;
    // The alpha flag is settled before any pixel is written. Normal rasters take it from the
    // image's own content format. P8 storage takes it from whether the engine format is 8888.
    // Everything else takes it from the Direct3D format table, after a bounds check against
    // MAX_PIXEL_FORMATS.
    const D3DFORMAT d3dFormat = RasterD3DFormat(raster);
    if (raster->cType == geRASTERTYPENORMAL)
    {
        const GeD3D9EngineFormatInfo *info =
            D3D9EngineFormat(_geD3D9ImageFindFormat(image) & geRASTERFORMATPIXELFORMATMASK);
        alpha = info != NULL && info->alpha;
    }
    else if (d3dFormat == D3DFMT_P8)
    {
        alpha = pixelFormat == geRASTERFORMAT8888;
    }
    else
    {
        alpha = (GeUInt32)d3dFormat < MAX_PIXEL_FORMATS && _geD3D9FormatTable[d3dFormat].alpha;
    }
    MarkAlpha(raster, alpha);

    GeImage *resampled = NULL;
    // The image is resampled to the raster's exact size, so the converters can walk the raster's
    // width and height and read the image at the same coordinates. The temporary image is
    // destroyed whatever the result.
    if (image->width != raster->width || image->height != raster->height)
    {
        resampled = GeImageCreateResample(image, raster->width, raster->height);
        if (resampled == NULL)
        {
            return FALSE;
        }
        image = resampled;
    }
    BOOL done = SetFromImage(raster, image);
    if (resampled != NULL)
    {
        GeImageDestroy(resampled);
    }
    return done;
}

namespace
{
// Locks what the caller did not hold, converts by the raster's depth and
// gives the locks back.
BOOL SetFromImage(GeRaster *raster, const GeImage *image)
{
    const GeInt32 mode = geRASTERLOCKWRITE | geRASTERLOCKNOFETCH;
    // Write locks are taken only where the caller holds none. If the palette lock fails, the pixel
    // lock taken here is given back before returning.
    const BOOL lockPixels = !(raster->privateFlags & geRASTERPIXELLOCKEDWRITE);
    if (lockPixels && GeRasterLock(raster, 0, mode) == NULL)
    {
        return FALSE;
    }
    const BOOL palettised = (((GeUInt32)raster->cFormat << 8) & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4)) != 0;
    const BOOL lockPalette = palettised && !(raster->privateFlags & geRASTERPALETTELOCKEDWRITE);
    if (lockPalette && GeRasterLockPalette(raster, mode) == NULL)
    {
        if (lockPixels)
        {
            GeRasterUnlock(raster);
        }
        return FALSE;
    }

    BOOL done = FALSE;
    // Depths 4 and 8 share the palettised path. Wide formats are reported and the call returns
    // FALSE.
    switch (raster->depth)
    {
    case 4:
    case 8:
        done = RasterPalletizedSetFromImage(raster, image);
        break;
    case 16:
        done = Raster16LinearSetFromImage(raster, image);
        break;
    case 24:
    case 32:
        done = Raster24_32LinearSetFromImage(raster, image);
        break;
    case 64:
    case 128:
        GED3D9MESSAGE("_geD3D9RasterSetFromImage", "Conversion to wide pixel formats is not supported.");
        break;
    default:
        GEERROR(E_GE_INVRASTERDEPTH);
        break;
    }

    // The locks are released in the reverse order they were taken.
    if (lockPalette)
    {
        GeRasterUnlockPalette(raster);
    }
    if (lockPixels)
    {
        GeRasterUnlock(raster);
    }
    return done;
}

BOOL RasterPalletizedSetFromImage(GeRaster *raster, const GeImage *image)
{
    // For LUM8 rasters each byte holds a value computed from the colour, not a palette index.
    if (PixelFormat(raster) == geRASTERFORMATLUM8)
    {
        // One byte per pixel by the storage's format; palettised images go
        // through a table of their entries, indexed by any byte.
        const D3DFORMAT d3dFormat = RasterD3DFormat(raster);
        // R3G3B2 packs the top 3 red bits, the top 3 green bits and the top 2 blue bits, so white
        // becomes 0xE0|0x1C|0x03 = 0xFF. A4L4 puts the alpha's high nibble above the luminance's
        // high nibble. The default scales luminance by alpha, so luminance 200 with alpha 128
        // gives 200*128/255 = 100.
        auto toByte = [d3dFormat](const GeRGBA *c) -> GeUInt8 {
            switch (d3dFormat)
            {
            case D3DFMT_R3G3B2:
                return (GeUInt8)((c->red & 0xE0) | ((c->green & 0xE0) >> 3) | (c->blue >> 6));
            case D3DFMT_A4L4:
                return (GeUInt8)((D3D9Luminance(c) >> 4) | (c->alpha & 0xF0));
            case D3DFMT_A8:
                return c->alpha;
            default:
                return (GeUInt8)(D3D9Luminance(c) * c->alpha / 255);
            }
        };
        // For palettised images each of the 1 << depth entries is converted once, 16 or 256 of
        // them, and the remaining entries stay zero. The pixel loop then only looks up the index
        // byte.
        GeUInt8 table[256] = {};
        if (image->depth != 32)
        {
            for (GeInt32 index = 0; index < (1 << image->depth); index++)
            {
                table[index] = toByte(&image->palette[index]);
            }
        }
        for (GeInt32 y = 0; y < raster->height; y++)
        {
            GeUInt8 *row = raster->cpPixels + (size_t)y * raster->stride;
            for (GeInt32 x = 0; x < raster->width; x++)
            {
                row[x] = image->depth == 32 ? toByte(ImagePixel(image, x, y))
                                            : table[image->cpPixels[(size_t)y * image->stride + x]];
            }
        }
        return TRUE;
    }

    // A true-colour image is quantised first. The recursive call then gets a 4- or 8-bit image and
    // takes the index-copy path below.
    if (image->depth == 32)
    {
        GeImage *palettised = PalettizeImage(raster, image);
        if (palettised == NULL)
        {
            return FALSE;
        }
        const BOOL done = RasterPalletizedSetFromImage(raster, palettised);
        GeImageDestroy(palettised);
        return done;
    }
    CopyIndices(raster, image);
    // The palette is written only for mip level 0 and only when the raster has one. For example,
    // an 8-bit image going into a 4-bit raster copies just 16 entries.
    if (GED3D9RASTEREXT(raster)->lockedMipLevel == 0 && raster->palette != NULL)
    {
        // No more entries than the raster's indices reach.
        const GeInt32 imageEntries = 1 << image->depth;
        const GeInt32 rasterEntries = 1 << raster->depth;
        const GeInt32 entries = imageEntries < rasterEntries ? imageEntries : rasterEntries;
        std::memcpy(raster->palette, image->palette, (size_t)entries * sizeof(GeRGBA));
    }
    return TRUE;
}

GeImage *PalettizeImage(GeRaster *raster, const GeImage *image)
{
    // The image is made at the raster's depth, so the quantiser resolves exactly 1 << depth
    // colours.
    GeImage *palettised = GeImageCreate(image->width, image->height, raster->depth);
    GePalQuant *quantiser = (GePalQuant *)GeMalloc(sizeof(GePalQuant), MEMHINTQUANTISER);
    // Any failure frees whatever was already made and returns NULL.
    if (palettised == NULL || GeImageAllocatePixels(palettised) == NULL || quantiser == NULL ||
        !GePalQuantInit(quantiser))
    {
        GED3D9ASSERTTEXT("palImage");
        if (quantiser != NULL)
        {
            GeFree(quantiser);
        }
        if (palettised != NULL)
        {
            GeImageDestroy(palettised);
        }
        return NULL;
    }
    // The steps run in a fixed order: collect the colours, resolve the palette, map each pixel to
    // an index, then end the quantiser.
    GePalQuantAddImage(quantiser, image, 1.0f);
    GePalQuantResolvePalette(palettised->palette, 1 << raster->depth, quantiser);
    GePalQuantMatchImage(palettised->cpPixels, palettised->stride, palettised->depth, FALSE, quantiser, image);
    GePalQuantTerm(quantiser);
    GeFree(quantiser);

    // An opaque result needs no alpha in the palette.
    if (GED3D9RASTEREXT(raster)->alpha &&
        (_geD3D9ImageFindFormat(palettised) & geRASTERFORMATPIXELFORMATMASK) == geRASTERFORMAT888)
    {
        raster->cFormat = (GeUInt8)((raster->cFormat & 0xF0) | (geRASTERFORMAT888 >> 8));
        GED3D9RASTEREXT(raster)->alpha = 0;
    }
    return palettised;
}

BOOL Raster16LinearSetFromImage(GeRaster *raster, const GeImage *image)
{
    const D3DFORMAT d3dFormat = RasterD3DFormat(raster);
    GeD3D9ConvertFn convert = NULL;
    // Four common formats are packed inline; all others use the driver's converter. For example,
    // in R5G6B5 the colour (255, 128, 64) gives 0xF800|0x0400|0x0008 = 0xFC08. A1R5G5B5 keeps only
    // the top bit of alpha.
    switch (d3dFormat)
    {
    case D3DFMT_R5G6B5:
        convert = [](const GeRGBA *c) {
            return ((GeUInt32)(c->red & 0xF8) << 8) | ((GeUInt32)(c->green & 0xFC) << 3) | (GeUInt32)(c->blue >> 3);
        };
        break;
    case D3DFMT_X1R5G5B5:
        convert = [](const GeRGBA *c) {
            return ((GeUInt32)(c->red & 0xF8) << 7) | ((GeUInt32)(c->green & 0xF8) << 2) | (GeUInt32)(c->blue >> 3);
        };
        break;
    case D3DFMT_A1R5G5B5:
        convert = [](const GeRGBA *c) {
            return ((GeUInt32)(c->alpha & 0x80) << 8) | ((GeUInt32)(c->red & 0xF8) << 7) |
                   ((GeUInt32)(c->green & 0xF8) << 2) | (GeUInt32)(c->blue >> 3);
        };
        break;
    case D3DFMT_A4R4G4B4:
        convert = [](const GeRGBA *c) {
            return ((GeUInt32)(c->alpha & 0xF0) << 8) | ((GeUInt32)(c->red & 0xF0) << 4) | (GeUInt32)(c->green & 0xF0) |
                   (GeUInt32)(c->blue >> 4);
        };
        break;
    default:
        convert = D3D9SelectConvertFn(d3dFormat);
        break;
    }
    if (convert == NULL)
    {
        GED3D9ASSERTTEXT("NULL != convFn");
        return FALSE;
    }
    // This is the same table as the LUM8 path, with each converted entry truncated to 16 bits.
    GeUInt16 table[256] = {};
    if (image->depth != 32)
    {
        for (GeInt32 index = 0; index < (1 << image->depth); index++)
        {
            table[index] = (GeUInt16)convert(&image->palette[index]);
        }
    }
    for (GeInt32 y = 0; y < raster->height; y++)
    {
        GeUInt16 *row = (GeUInt16 *)(raster->cpPixels + (size_t)y * raster->stride);
        for (GeInt32 x = 0; x < raster->width; x++)
        {
            row[x] = image->depth == 32 ? (GeUInt16)convert(ImagePixel(image, x, y))
                                        : table[image->cpPixels[(size_t)y * image->stride + x]];
        }
    }
    return TRUE;
}

BOOL Raster24_32LinearSetFromImage(GeRaster *raster, const GeImage *image)
{
    const GeUInt32 pixelFormat = PixelFormat(raster);
    const D3DFORMAT d3dFormat = RasterD3DFormat(raster);
    GeD3D9ConvertFn convert;
    // Both 888 and 8888 pack the channels as A, R, G, B from the high byte down. 888 forces alpha
    // to 0xFF, while 8888 keeps the image's alpha.
    if (pixelFormat == geRASTERFORMAT888)
    {
        convert = [](const GeRGBA *c) {
            return 0xFF000000u | ((GeUInt32)c->red << 16) | ((GeUInt32)c->green << 8) | c->blue;
        };
    }
    else if (pixelFormat == geRASTERFORMAT8888)
    {
        convert = [](const GeRGBA *c) {
            return ((GeUInt32)c->alpha << 24) | ((GeUInt32)c->red << 16) | ((GeUInt32)c->green << 8) | c->blue;
        };
    }
    else
    {
        convert = D3D9SelectConvertFn(d3dFormat);
    }
    if (convert == NULL)
    {
        GED3D9ASSERTTEXT("NULL != convFn");
        return FALSE;
    }
    GeUInt32 table[256] = {};
    if (image->depth != 32)
    {
        for (GeInt32 index = 0; index < (1 << image->depth); index++)
        {
            table[index] = convert(&image->palette[index]);
        }
    }
    for (GeInt32 y = 0; y < raster->height; y++)
    {
        GeUInt32 *row = (GeUInt32 *)(raster->cpPixels + (size_t)y * raster->stride);
        for (GeInt32 x = 0; x < raster->width; x++)
        {
            row[x] = image->depth == 32 ? convert(ImagePixel(image, x, y))
                                        : table[image->cpPixels[(size_t)y * image->stride + x]];
        }
    }
    // After writing, the flag is set again from the raster's format: 888 never has alpha, 8888
    // always does, and any other format follows the table.
    const BOOL alpha = pixelFormat == geRASTERFORMAT888 ? FALSE
                       : pixelFormat == geRASTERFORMAT8888
                           ? TRUE
                           : (GeUInt32)d3dFormat < MAX_PIXEL_FORMATS && _geD3D9FormatTable[d3dFormat].alpha;
    MarkAlpha(raster, alpha);
    return TRUE;
}

void CopyIndices(GeRaster *raster, const GeImage *image)
{
    // A single block copy is used when the strides match and the raster rows are packed. Otherwise
    // each row copies width bytes.
    if (image->stride == raster->stride && raster->width == raster->stride)
    {
        std::memcpy(raster->cpPixels, image->cpPixels, (size_t)raster->height * (size_t)raster->stride);
        return;
    }
    for (GeInt32 y = 0; y < raster->height; y++)
    {
        std::memcpy(raster->cpPixels + (size_t)y * raster->stride, image->cpPixels + (size_t)y * image->stride,
                    (size_t)raster->width);
    }
}

// Sets the raster's alpha flag; a sub-raster with alpha marks its parent too.
void MarkAlpha(GeRaster *raster, BOOL alpha)
{
    // The parent's flag is only ever raised here, never cleared.
    GED3D9RASTEREXT(raster)->alpha = (GeUInt8)alpha;
    GeRaster *parent = GeRasterGetParent(raster);
    if (alpha && parent != raster)
    {
        GED3D9RASTEREXT(parent)->alpha = 1;
    }
}

GeUInt32 PixelFormat(const GeRaster *raster)
{
    return ((GeUInt32)raster->cFormat << 8) & geRASTERFORMATPIXELFORMATMASK;
}

D3DFORMAT RasterD3DFormat(const GeRaster *raster)
{
    // The Direct3D format is kept on the parent, so a sub-raster reports its parent's storage
    // format.
    return GED3D9RASTEREXT(GeRasterGetParent(const_cast<GeRaster *>(raster)))->d3dFormat;
}

const GeRGBA *ImagePixel(const GeImage *image, GeInt32 x, GeInt32 y)
{
    // Image rows are stride bytes apart, each holding 4-byte RGBA pixels.
    return (const GeRGBA *)(image->cpPixels + (size_t)y * image->stride) + x;
}
} // namespace
