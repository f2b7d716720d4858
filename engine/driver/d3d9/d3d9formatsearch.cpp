// d3d9formatsearch.cpp - which raster format the device can give: the format
// that suits an image (its alpha, its palette), the search from a wished-for
// format down a fixed ladder of formats the device is asked about, the raster
// record it fills for an image (standard slot 9), and the conversion of a
// palettised raster into a true-colour one in place.
#include "driver/d3d9/d3d9formatsearch.h"

#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "geimage.h"
#include "geraster.h"

namespace
{
// Helpers, defined at the end.
GeUInt32 FindTextureFormat(GeUInt32 flags);
GeUInt32 FindCameraTextureFormat(GeUInt32 flags);
GeUInt32 WithPixelFormat(GeUInt32 flags, GeUInt32 pixelFormat);
GeUInt32 DisplayDepth(void);
BOOL Supported(D3DFORMAT format);
BOOL RenderTargetSupported(D3DFORMAT format);
BOOL AlphaPalettes(void);
} // namespace

// Picks a raster format from the image's pixels. In 32-bit images, any alpha from 16 to 254 makes
// the image translucent, and alpha 15 or below makes it cut out. Example: with only alphas 0 and
// 255, a 32-bit display and A8R8G8B8 supported, the result is 8888; the same image on a 16-bit
// display gets 1555.
GeUInt32 _geD3D9ImageFindFormat(const GeImage *image)
{
    const GeUInt32 displayDepth = DisplayDepth();
    if (image->depth == 32)
    {
        BOOL cutOut = FALSE;
        BOOL translucent = FALSE;
        // The scan stops at the first translucent pixel, since nothing after it can change the
        // result.
        for (GeInt32 y = 0; y < image->height && !translucent; y++)
        {
            const GeRGBA *row = (const GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
            for (GeInt32 x = 0; x < image->width; x++)
            {
                const GeUInt8 alpha = row[x].alpha;
                if (alpha >= 16 && alpha < 255)
                {
                    translucent = TRUE;
                    break;
                }
                cutOut = cutOut || alpha <= 15;
            }
        }
        if (translucent)
        {
            // 8888 needs a display deeper than 16 bits; 4444 and 1555 do not.
            return displayDepth > 16 && Supported(D3DFMT_A8R8G8B8) ? geRASTERFORMAT8888
                   : Supported(D3DFMT_A4R4G4B4)                    ? geRASTERFORMAT4444
                                                                   : geRASTERFORMAT1555;
        }
        if (cutOut)
        {
            return displayDepth > 16 && Supported(D3DFMT_A8R8G8B8) ? geRASTERFORMAT8888 : geRASTERFORMAT1555;
        }
        // Opaque, so no alpha format is needed.
        return displayDepth > 16 && Supported(D3DFMT_X8R8G8B8) ? geRASTERFORMAT888 : geRASTERFORMAT565;
    }

    // Any depth other than 32 is treated as a palette: depth 4 gives PAL4, and every other depth
    // gives PAL8.
    const GeUInt32 palette = image->depth == 4 ? geRASTERFORMATPAL4 : geRASTERFORMATPAL8;
    // Example: depth 8 gives 256 palette entries to check.
    const GeInt32 entries = 1 << image->depth;
    BOOL anyTranslucent = FALSE;
    for (GeInt32 index = 0; index < entries; index++)
    {
        anyTranslucent = anyTranslucent || image->palette[index].alpha != 255;
    }
    // The pixel scan runs only when some entry is translucent, and a translucent entry that no
    // pixel uses leaves the palette at 888.
    if (anyTranslucent)
    {
        // Only entries in use count; 4-bit indices are read as such.
        for (GeInt32 y = 0; y < image->height; y++)
        {
            const GeUInt8 *row = image->cpPixels + (size_t)y * image->stride;
            for (GeInt32 x = 0; x < image->width; x++)
            {
                const GeUInt8 index = image->depth == 4 ? row[x] & 0x0F : row[x];
                if (image->palette[index].alpha != 255)
                {
                    return palette | geRASTERFORMAT8888;
                }
            }
        }
    }
    return palette | geRASTERFORMAT888;
}

// Fills the raster record for an image through the standard-function signature: the size comes
// from the image, the depth stays 0 until the format is checked, and the format is chosen by
// raster type.
BOOL _geD3D9ImageFindRasterFormat(void *rasterOut, void *imageIn, GeInt32 flagsIn)
{
    GeRaster *raster = (GeRaster *)rasterOut;
    const GeImage *image = (const GeImage *)imageIn;
    const GeUInt32 flags = (GeUInt32)flagsIn;
    raster->width = image->width;
    raster->height = image->height;
    raster->depth = 0;
    GeUInt32 chosen;
    switch (flags & geRASTERTYPEMASK)
    {
    case geRASTERTYPENORMAL:
        // The size may be changed here before the format is chosen.
        _geD3D9CheckRasterSize(&raster->width, &raster->height, flags);
        GEASSERT(!((geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP) & flags));
        // Normal rasters take no mipmaps, so those bits are stripped; the other flags are kept
        // along with the image's format.
        chosen = (flags & ~(GeUInt32)(geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP)) | _geD3D9ImageFindFormat(image);
        break;
    case geRASTERTYPEZBUFFER:
    case geRASTERTYPECAMERA:
        // Z-buffer and camera rasters keep the caller's flags; their format comes from the device
        // settings in the check.
        chosen = flags;
        break;
    case geRASTERTYPETEXTURE:
    case geRASTERTYPECAMERATEXTURE:
        _geD3D9CheckRasterSize(&raster->width, &raster->height, flags);
        // Only the type, the image's format and the mipmap bits go on; other flag bits are
        // dropped.
        chosen = (flags & geRASTERTYPEMASK) | _geD3D9ImageFindFormat(image) |
                 (flags & (geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP));
        break;
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    return _geD3D9CheckRasterFormat(raster, chosen);
}

// The format the device can give for a raster type and the wished flags. Camera and z-buffer
// rasters are handled only without a pixel format; any other case reports an invalid format and
// returns the wish unchanged.
GeUInt32 _geD3D9FindCorrectRasterFormat(GeUInt32 type, GeUInt32 flags)
{
    const GeUInt32 wished = flags & geRASTERFORMATMASK;
    const GeUInt32 pixelFormat = wished & geRASTERFORMATPIXELFORMATMASK;
    switch (type)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
        return FindTextureFormat(wished);
    case geRASTERTYPECAMERATEXTURE:
        return FindCameraTextureFormat(wished);
    case geRASTERTYPECAMERA:
        if (pixelFormat == 0)
        {
            const D3DFORMAT backBuffer = _geD3D9Driver.present.BackBufferFormat;
            // The back-buffer format is looked up only when it is within the table's size;
            // otherwise the result is no format.
            return (GeUInt32)backBuffer < MAX_PIXEL_FORMATS ? geD3D9FindGeFormat(backBuffer) : 0;
        }
        break;
    case geRASTERTYPEZBUFFER:
        if (pixelFormat == 0)
        {
            // The device's z depth decides; any other depth leaves the wish.
            return _geD3D9Driver.zDepth == 16   ? (GeUInt32)geRASTERFORMAT16
                   : _geD3D9Driver.zDepth == 32 ? (GeUInt32)geRASTERFORMAT32
                                                : wished;
        }
        break;
    default:
        break;
    }
    GEERROR(E_GE_INVRASTERFORMAT);
    return wished;
}

// Stores the type, the flag bits under 0xF8 of the low byte and bits 8 to 15 of the found format,
// with the depth from the engine format table (0 for an unknown format). It always returns TRUE.
BOOL _geD3D9CheckRasterFormat(GeRaster *raster, GeUInt32 flags)
{
    const GeUInt32 format = _geD3D9FindCorrectRasterFormat(flags & geRASTERTYPEMASK, flags);
    raster->cType = (GeUInt8)(flags & geRASTERTYPEMASK);
    raster->cFlags = (GeUInt8)(flags & 0xF8);
    raster->cFormat = (GeUInt8)(format >> 8);
    const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(format & geRASTERFORMATPIXELFORMATMASK);
    raster->depth = info != NULL ? info->depth : 0;
    return TRUE;
}

// Remakes a palettised raster's top-level raster in a true-colour format and keeps its pixels.
// They are copied into a 32-bit image first because the raster is destroyed, created again with
// mipmaps, and then filled from the image.
BOOL _geD3D9RasterConvertToNonPalettized(GeRaster *raster)
{
    if (raster == NULL)
    {
        GED3D9ASSERTTEXT("raster != NULL");
        return FALSE;
    }
    GeRaster *top = GeRasterGetParent(raster);
    const GeD3D9RasterExt *ext = GED3D9RASTEREXT(top);
    GeImage *image = GeImageCreate(raster->width, raster->height, 32);
    if (image == NULL || GeImageAllocatePixels(image) == NULL)
    {
        if (image != NULL)
        {
            GeImageDestroy(image);
        }
        return FALSE;
    }
    _geD3D9ImageGetFromRaster(image, top, 0);

    // Only formats the raster's kind of storage accepts.
    auto accepted = [top, ext](D3DFORMAT format) -> BOOL {
        // Camera and z-buffer rasters accept nothing, which leaves the last format of each ladder.
        switch (top->cType)
        {
        case geRASTERTYPENORMAL:
        case geRASTERTYPETEXTURE:
            return ext->cube ? _geD3D9CheckValidCubeTextureFormat(format) : _geD3D9CheckValidTextureFormat(format);
        case geRASTERTYPECAMERATEXTURE:
            return ext->cube ? _geD3D9CheckValidCameraCubeTextureFormat(format)
                             : _geD3D9CheckValidCameraTextureFormat(format);
        default:
            return FALSE;
        }
    };
    const GeUInt32 displayDepth = DisplayDepth();
    GeUInt32 chosen;
    // Rasters with alpha go down 8888, 4444, 1555 and others 888, 565; the last step is taken
    // unchecked.
    if (ext->alpha)
    {
        chosen = displayDepth > 16 && accepted(D3DFMT_A8R8G8B8) ? geRASTERFORMAT8888
                 : accepted(D3DFMT_A4R4G4B4)                    ? geRASTERFORMAT4444
                                                                : geRASTERFORMAT1555;
    }
    else
    {
        chosen = displayDepth > 16 && accepted(D3DFMT_X8R8G8B8) ? geRASTERFORMAT888 : geRASTERFORMAT565;
    }

    // The format is chosen before the raster is destroyed.
    _geD3D9RasterDestroy(NULL, top, 0);
    const BOOL remade = _geD3D9RasterCreate(
        NULL, top, (GeInt32)(top->cType | chosen | geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP));
    if (remade)
    {
        _geD3D9RasterSetFromImage(top, image, 0);
    }
    else
    {
        GEERROR(E_GE_DEVICEERROR, "Failed to convert a palettised raster.");
    }
    // The image is freed whether or not the raster was remade.
    GeImageDestroy(image);
    return remade;
}

namespace
{
// Normal and texture rasters.
GeUInt32 FindTextureFormat(GeUInt32 flags)
{
    // Without a pixel format, PAL8 is kept when the device takes P8 textures; otherwise the ladder
    // 8888, 4444, 1555 is walked with no display-depth test.
    const GeUInt32 pixelFormat = flags & geRASTERFORMATPIXELFORMATMASK;
    if (pixelFormat == 0)
    {
        if ((flags & geRASTERFORMATPAL8) && Supported(D3DFMT_P8))
        {
            return flags | (AlphaPalettes() ? geRASTERFORMAT8888 : geRASTERFORMAT888);
        }
        flags &= ~(GeUInt32)geRASTERFORMATPAL8;
        return WithPixelFormat(flags, Supported(D3DFMT_A8R8G8B8)   ? geRASTERFORMAT8888
                                      : Supported(D3DFMT_A4R4G4B4) ? geRASTERFORMAT4444
                                                                   : geRASTERFORMAT1555);
    }
    // A 4-bit palette is asked for as an 8-bit one, so PAL4 with 888 becomes PAL8 with 888.
    if (flags & geRASTERFORMATPAL4)
    {
        flags = (flags & ~(GeUInt32)geRASTERFORMATPAL4) | geRASTERFORMATPAL8;
    }
    const GeUInt32 displayDepth = DisplayDepth();
    if (flags & geRASTERFORMATPAL8)
    {
        // Palettes come with 888 or 8888 entries only: any other pixel format
        // drops the palette and goes down its own ladder below.
        const BOOL paletteFormat = pixelFormat == geRASTERFORMAT888 || pixelFormat == geRASTERFORMAT8888;
        // An 8888 palette also needs the device's alpha-palette capability; without it the palette
        // is dropped.
        if (paletteFormat && Supported(D3DFMT_P8) && !(pixelFormat == geRASTERFORMAT8888 && !AlphaPalettes()))
        {
            return flags;
        }
        flags &= ~(GeUInt32)geRASTERFORMATPAL8;
        // Once the palette is dropped, the true-colour fallback also weighs the display depth.
        if (pixelFormat == geRASTERFORMAT888)
        {
            return WithPixelFormat(flags, displayDepth > 16 && Supported(D3DFMT_X8R8G8B8) ? geRASTERFORMAT888
                                                                                          : geRASTERFORMAT565);
        }
        if (pixelFormat == geRASTERFORMAT8888)
        {
            return WithPixelFormat(flags, displayDepth > 16 && Supported(D3DFMT_A8R8G8B8) ? geRASTERFORMAT8888
                                          : Supported(D3DFMT_A4R4G4B4)                    ? geRASTERFORMAT4444
                                                                                          : geRASTERFORMAT1555);
        }
    }
    // Without a palette only device support counts. Example: if 888 is wished and X8R8G8B8 is not
    // supported, the result is 565. Formats not listed here, such as 565 and 1555, come back
    // unchecked.
    switch (pixelFormat)
    {
    case geRASTERFORMAT8888:
        return WithPixelFormat(flags, Supported(D3DFMT_A8R8G8B8)   ? geRASTERFORMAT8888
                                      : Supported(D3DFMT_A4R4G4B4) ? geRASTERFORMAT4444
                                                                   : geRASTERFORMAT1555);
    case geRASTERFORMAT888:
        return WithPixelFormat(flags, Supported(D3DFMT_X8R8G8B8) ? geRASTERFORMAT888 : geRASTERFORMAT565);
    case geRASTERFORMAT4444:
        return WithPixelFormat(flags, Supported(D3DFMT_A4R4G4B4) ? geRASTERFORMAT4444 : geRASTERFORMAT1555);
    // Luminance falls back to colour when L8 textures are not supported.
    case geRASTERFORMATLUM8:
        return WithPixelFormat(flags, Supported(D3DFMT_L8)         ? geRASTERFORMATLUM8
                                      : Supported(D3DFMT_X8R8G8B8) ? geRASTERFORMAT888
                                                                   : geRASTERFORMAT565);
    default:
        return flags;
    }
}

// Camera textures follow the z buffer's depth: a 16-bit z buffer pulls the colour format to 16
// bits and any other depth pulls it to 32 bits. Each step down is then taken when the device
// cannot render to the format.
GeUInt32 FindCameraTextureFormat(GeUInt32 flags)
{
    const GeUInt32 zDepth = _geD3D9Driver.zDepth;
    const GeUInt32 pixelFormat = flags & geRASTERFORMATPIXELFORMATMASK;
    if (pixelFormat == 0)
    {
        return WithPixelFormat(flags, zDepth != 16 && RenderTargetSupported(D3DFMT_X8R8G8B8) ? geRASTERFORMAT888
                                                                                             : geRASTERFORMAT565);
    }
    // A format unknown to the engine table has depth 0 and is not remapped.
    const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(pixelFormat);
    const GeUInt32 depth = info != NULL ? info->depth : 0;
    if (zDepth == 16 && depth == 32)
    {
        // Alpha stays alpha: 8888 becomes 4444, and 888 becomes 565.
        flags = pixelFormat == geRASTERFORMAT8888  ? WithPixelFormat(flags, geRASTERFORMAT4444)
                : pixelFormat == geRASTERFORMAT888 ? WithPixelFormat(flags, geRASTERFORMAT565)
                                                   : (GeUInt32)geRASTERFORMAT565;
    }
    else if (zDepth != 16 && depth == 16)
    {
        // 4444 and 1555 become 8888, and 565 becomes 888.
        flags = pixelFormat == geRASTERFORMAT4444 || pixelFormat == geRASTERFORMAT1555
                    ? WithPixelFormat(flags, geRASTERFORMAT8888)
                : pixelFormat == geRASTERFORMAT565 ? WithPixelFormat(flags, geRASTERFORMAT888)
                                                   : (GeUInt32)geRASTERFORMAT888;
    }
    const GeUInt32 now = flags & geRASTERFORMATPIXELFORMATMASK;
    // Example: 8888 with a 16-bit z buffer becomes 4444, then 1555 if A4R4G4B4 cannot be rendered
    // to, then 565 if A1R5G5B5 cannot be either. 565 and 888 come back unchecked.
    if (zDepth == 16)
    {
        if (now == geRASTERFORMAT4444 && !RenderTargetSupported(D3DFMT_A4R4G4B4))
        {
            flags = WithPixelFormat(flags, geRASTERFORMAT1555);
        }
        if ((flags & geRASTERFORMATPIXELFORMATMASK) == geRASTERFORMAT1555 && !RenderTargetSupported(D3DFMT_A1R5G5B5))
        {
            flags = WithPixelFormat(flags, geRASTERFORMAT565);
        }
    }
    else if (now == geRASTERFORMAT8888 && !RenderTargetSupported(D3DFMT_A8R8G8B8))
    {
        flags = WithPixelFormat(flags, geRASTERFORMAT888);
    }
    return flags;
}

// Replaces only the pixel-format bits and keeps the type, palette and mipmap bits.
GeUInt32 WithPixelFormat(GeUInt32 flags, GeUInt32 pixelFormat)
{
    return (flags & ~(GeUInt32)geRASTERFORMATPIXELFORMATMASK) | pixelFormat;
}

// The current mode's colour depth; 0 counts as not above 16 wherever it is tested.
GeUInt32 DisplayDepth(void)
{
    return _geD3D9Driver.currentMode.depth;
}

// Whether the device takes the format as a texture.
BOOL Supported(D3DFORMAT format)
{
    return _geD3D9CheckValidTextureFormat(format);
}

// Whether the device takes the format as a camera texture.
BOOL RenderTargetSupported(D3DFORMAT format)
{
    return _geD3D9CheckValidCameraTextureFormat(format);
}

// Whether the device's palettes may carry alpha.
BOOL AlphaPalettes(void)
{
    return (_GeD3D9DeviceCaps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
}
} // namespace
