// d3d9imageget.cpp - an image from a raster's level 0 (standard slot 6, see
// d3d9pixel.h): 8-bit images take the indices and the palette of palettised
// rasters, 32-bit images a colour per pixel from any raster the driver can
// convert. Locks the caller did not hold are taken and given back here.
#include "driver/d3d9/d3d9pixel.h"

#include "driver/d3d9/d3d9raster.h"
#include "geimage.h"
#include "geraster.h"

#include <cstring>

namespace
{
BOOL Image8GetFromRaster(GeImage *image, const GeRaster *raster);
BOOL Image32GetFromRaster(GeImage *image, const GeRaster *raster);
BOOL Image32GetFromD3D9Raster(GeImage *image, const GeRaster *raster);
GeInt32 Rows(const GeImage *image, const GeRaster *raster);
GeInt32 Columns(const GeImage *image, const GeRaster *raster);
} // namespace

// imageOut is a GeImage and rasterIn a GeRaster; the third argument is ignored. It returns TRUE
// only when the converter chosen by the image's depth succeeds.
BOOL _geD3D9ImageGetFromRaster(void *imageOut, void *rasterIn, GeInt32 /*in*/)
{
    GeImage *image = (GeImage *)imageOut;
    GeRaster *raster = (GeRaster *)rasterIn;
    // Compression belongs to the parent raster, so a sub-raster of a compressed raster is refused
    // as well.
    if (GED3D9RASTEREXT(GeRasterGetParent(raster))->compressed)
    {
        GEERROR(E_GE_DEVICEERROR, "Conversion from compressed rasters is not supported.");
        return FALSE;
    }
    // The pixels are locked only when the caller holds no read lock, and only a lock taken here is
    // given back below.
    const BOOL lockPixels = !(raster->privateFlags & geRASTERPIXELLOCKEDREAD);
    if (lockPixels && GeRasterLock(raster, 0, geRASTERLOCKREAD) == NULL)
    {
        return FALSE;
    }
    // cFormat keeps the format shifted right by 8. Shifting it back lets it be tested against the
    // geRASTERFORMAT masks.
    const BOOL palettised = (((GeUInt32)raster->cFormat << 8) & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4)) != 0;
    // The palette counts as locked here only if it is palettised, not already read-locked, and the
    // lock returns non-NULL. A failed palette lock does not stop the conversion.
    const BOOL lockPalette = palettised && !(raster->privateFlags & geRASTERPALETTELOCKEDREAD) &&
                             GeRasterLockPalette(raster, geRASTERLOCKREAD) != NULL;

    BOOL converted = FALSE;
    // Depths other than 32 and 8 are reported. The result stays FALSE, and the locks are still
    // given back.
    switch (image->depth)
    {
    case 32:
        converted = Image32GetFromRaster(image, raster);
        break;
    case 8:
        converted = Image8GetFromRaster(image, raster);
        break;
    default:
        GEERROR(E_GE_DEVICEERROR, "Conversion from rasters to 4bit images is not supported");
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
    return converted;
}

namespace
{
// Only the part both share is converted, so a caller's smaller image is
// never written past.
GeInt32 Rows(const GeImage *image, const GeRaster *raster)
{
    // For example, a 64-row image read from a 100-row raster gets 64 rows, and its remaining rows
    // are left as they were.
    return image->height < raster->height ? image->height : raster->height;
}

GeInt32 Columns(const GeImage *image, const GeRaster *raster)
{
    return image->width < raster->width ? image->width : raster->width;
}

BOOL Image8GetFromRaster(GeImage *image, const GeRaster *raster)
{
    // Rasters that are not 8 bits deep, or whose pixel-format bits are zero, are refused.
    if (raster->depth != 8 || (((GeUInt32)raster->cFormat << 8) & geRASTERFORMATPIXELFORMATMASK) == 0)
    {
        GEERROR(E_GE_DEVICEERROR, "Conversion from non palettised rasters to 8bit images is not supported");
        return FALSE;
    }
    const GeInt32 rows = Rows(image, raster);
    const GeInt32 columns = Columns(image, raster);
    // A single block copy is used only when both strides match, the raster rows are packed and the
    // full width is wanted. Otherwise each row copies `columns` bytes.
    if (image->stride == raster->stride && raster->width == raster->stride && columns == raster->width)
    {
        std::memcpy(image->cpPixels, raster->cpPixels, (size_t)rows * (size_t)raster->stride);
    }
    else
    {
        for (GeInt32 y = 0; y < rows; y++)
        {
            std::memcpy(image->cpPixels + (size_t)y * image->stride, raster->cpPixels + (size_t)y * raster->stride,
                        (size_t)columns);
        }
    }
    // All 256 image entries are filled, either 4 bytes each from the raster's palette or, without
    // one, a grey ramp. For example, entry 7 becomes {7, 7, 7, 255}.
    for (GeUInt32 index = 0; index < 256; index++)
    {
        if (raster->palette != NULL)
        {
            std::memcpy(&image->palette[index], raster->palette + index * 4, 4);
        }
        else
        {
            image->palette[index] = {(GeUInt8)index, (GeUInt8)index, (GeUInt8)index, 255};
        }
    }
    return TRUE;
}

BOOL Image32GetFromRaster(GeImage *image, const GeRaster *raster)
{
    // A zero pixel format means the engine format is unknown, so the Direct3D format alone drives
    // the conversion.
    const GeUInt32 pixelFormat = ((GeUInt32)raster->cFormat << 8) & geRASTERFORMATPIXELFORMATMASK;
    if (pixelFormat == 0)
    {
        return Image32GetFromD3D9Raster(image, raster);
    }
    const D3DFORMAT d3dFormat = GED3D9RASTEREXT(GeRasterGetParent(const_cast<GeRaster *>(raster)))->d3dFormat;
    const GeInt32 depth = raster->depth;
    // 24- and 32-bit rasters stored in any Direct3D format other than these three are unpacked by
    // the Direct3D-format path.
    if ((depth == 24 || depth == 32) && d3dFormat != D3DFMT_X8R8G8B8 && d3dFormat != D3DFMT_A8R8G8B8 &&
        d3dFormat != D3DFMT_A2R10G10B10)
    {
        return Image32GetFromD3D9Raster(image, raster);
    }
    if (!(depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32))
    {
        GEERROR(E_GE_INVRASTERDEPTH);
        return FALSE;
    }
    // The unpacker is picked once, outside the loops. It stays NULL for 16 bits and below, and for
    // A2R10G10B10, which is unpacked inline.
    const GeD3D9UnconvertFn unconvert32 =
        depth >= 24 && d3dFormat != D3DFMT_A2R10G10B10 ? D3D9SelectUnconvertFn(d3dFormat) : NULL;
    const GeInt32 rows = Rows(image, raster);
    const GeInt32 columns = Columns(image, raster);
    for (GeInt32 y = 0; y < rows; y++)
    {
        const GeUInt8 *source = raster->cpPixels + (size_t)y * raster->stride;
        GeRGBA *target = (GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
        for (GeInt32 x = 0; x < columns; x++)
        {
            if (depth == 4 || depth == 8)
            {
                // For 4-bit rasters only the low nibble of each byte is used as the index.
                const GeUInt8 index = depth == 4 ? source[x] & 0x0F : source[x];
                if (raster->palette != NULL)
                {
                    std::memcpy(&target[x], raster->palette + index * 4, 4);
                }
                else
                {
                    target[x] = {index, index, index, 255};
                }
            }
            else if (depth == 16)
            {
                // Only four 16-bit formats are converted; in any other format the target pixel is
                // not written.
                GeUInt32 pixel = ((const GeUInt16 *)source)[x];
                if (pixelFormat == geRASTERFORMAT4444 || pixelFormat == geRASTERFORMAT1555 ||
                    pixelFormat == geRASTERFORMAT565 || pixelFormat == geRASTERFORMAT555)
                {
                    _geD3D9PixelToRGB(&target[x], &pixel, (GeInt32)pixelFormat);
                }
            }
            else
            {
                const GeUInt32 p = ((const GeUInt32 *)source)[x];
                if (d3dFormat == D3DFMT_A2R10G10B10)
                {
                    // Each 10-bit channel keeps its top 8 bits. The 2-bit alpha, 0 to 3, is scaled
                    // by 85, so 1 becomes 85 and 3 becomes 255.
                    target[x] = {(GeUInt8)(p >> 22), (GeUInt8)(p >> 12), (GeUInt8)(p >> 2), (GeUInt8)((p >> 30) * 85)};
                }
                else
                {
                    unconvert32(&target[x], p);
                }
            }
        }
    }
    return TRUE;
}

BOOL Image32GetFromD3D9Raster(GeImage *image, const GeRaster *raster)
{
    // Every pixel goes through the unpacker for the parent's Direct3D format, and the call fails
    // when there is none.
    const GeD3D9UnconvertFn unconvert =
        D3D9SelectUnconvertFn(GED3D9RASTEREXT(GeRasterGetParent(const_cast<GeRaster *>(raster)))->d3dFormat);
    if (unconvert == NULL)
    {
        GED3D9ASSERTTEXT("unconvFn != NULL");
        return FALSE;
    }
    const GeInt32 depth = raster->depth;
    // Pixels are read as 8-, 16- or 32-bit values, so depth 24 is refused here. A 4-bit raster is
    // read one whole byte per pixel.
    if (!(depth == 4 || depth == 8 || depth == 16 || depth == 32))
    {
        GEERROR(E_GE_INVRASTERDEPTH);
        return FALSE;
    }
    const GeInt32 rows = Rows(image, raster);
    const GeInt32 columns = Columns(image, raster);
    for (GeInt32 y = 0; y < rows; y++)
    {
        const GeUInt8 *source = raster->cpPixels + (size_t)y * raster->stride;
        GeRGBA *target = (GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
        for (GeInt32 x = 0; x < columns; x++)
        {
            // Each value is widened to 32 bits, so one unpacker signature serves every depth.
            const GeUInt32 pixel = depth == 32   ? ((const GeUInt32 *)source)[x]
                                   : depth == 16 ? ((const GeUInt16 *)source)[x]
                                                 : source[x];
            unconvert(&target[x], pixel);
        }
    }
    return TRUE;
}
} // namespace
