// d3d9rasterformat.cpp - raster formats on the Direct3D 9 device: the tables
// between Direct3D formats and engine raster formats, the device format checks
// against the current display format, and the format each raster type gets.
#include "driver/d3d9/d3d9raster.h"

#include "driver/d3d9/d3d9ddsfile.h"
#include "geraster.h"

#include <cstring>

// Module state.
GeD3D9FormatInfo _geD3D9FormatTable[MAX_PIXEL_FORMATS];

// Indexed by bits 8-11 of a raster format word (see D3D9EngineFormat); entry 0 is the unset pixel
// format and has no Direct3D format. Depth is in bits per pixel, and alpha is 1 for formats with
// an alpha channel.
const GeD3D9EngineFormatInfo _geD3D9EngineFormatTable[NUMENGINEFORMATS] = {
    {D3DFMT_UNKNOWN, 0, 0},  {D3DFMT_A1R5G5B5, 16, 1}, {D3DFMT_R5G6B5, 16, 0},   {D3DFMT_A4R4G4B4, 16, 1},
    {D3DFMT_L8, 8, 0},       {D3DFMT_A8R8G8B8, 32, 1}, {D3DFMT_X8R8G8B8, 32, 0}, {D3DFMT_D16, 16, 0},
    {D3DFMT_D24X8, 32, 0},   {D3DFMT_D32, 32, 0},      {D3DFMT_X1R5G5B5, 16, 0},
};

namespace
{
// One source row of the driver format table: the Direct3D format it is stored under, and the
// values copied into that slot.
struct FormatTableEntry
{
    D3DFORMAT format;
    GeUInt8 alpha;
    GeUInt8 depth;
    GeUInt16 rasterFormat;
};

// Rows with raster format 0 have no engine equivalent, and several depth formats share
// geRASTERFORMAT16 or geRASTERFORMAT32, so mapping back from the engine format is not one to one.
// Each Direct3D format listed must be below MAX_PIXEL_FORMATS, because D3D9FillFormatTable indexes
// by it without a check.
const FormatTableEntry FormatTableEntries[] = {
    {D3DFMT_R8G8B8, 0, 24, 0},
    {D3DFMT_A8R8G8B8, 1, 32, geRASTERFORMAT8888},
    {D3DFMT_X8R8G8B8, 0, 32, geRASTERFORMAT888},
    {D3DFMT_R5G6B5, 0, 16, geRASTERFORMAT565},
    {D3DFMT_X1R5G5B5, 0, 16, geRASTERFORMAT555},
    {D3DFMT_A1R5G5B5, 1, 16, geRASTERFORMAT1555},
    {D3DFMT_A4R4G4B4, 1, 16, geRASTERFORMAT4444},
    {D3DFMT_R3G3B2, 0, 8, 0},
    {D3DFMT_A8, 1, 8, 0},
    {D3DFMT_A8R3G3B2, 1, 16, 0},
    {D3DFMT_X4R4G4B4, 0, 16, 0},
    {D3DFMT_A2B10G10R10, 1, 32, 0},
    {D3DFMT_A8B8G8R8, 1, 32, 0},
    {D3DFMT_X8B8G8R8, 0, 32, 0},
    {D3DFMT_G16R16, 0, 32, 0},
    {D3DFMT_A2R10G10B10, 1, 32, 0},
    {D3DFMT_A16B16G16R16, 1, 64, 0},
    {D3DFMT_A8P8, 1, 16, 0},
    {D3DFMT_P8, 0, 8, geRASTERFORMATPAL8},
    {D3DFMT_L8, 0, 8, geRASTERFORMATLUM8},
    {D3DFMT_A8L8, 1, 16, 0},
    {D3DFMT_A4L4, 1, 8, 0},
    {D3DFMT_V8U8, 0, 16, 0},
    {D3DFMT_L6V5U5, 0, 16, 0},
    {D3DFMT_X8L8V8U8, 0, 32, 0},
    {D3DFMT_Q8W8V8U8, 0, 32, 0},
    {D3DFMT_V16U16, 0, 32, 0},
    {D3DFMT_A2W10V10U10, 1, 32, 0},
    {D3DFMT_D16_LOCKABLE, 0, 16, geRASTERFORMAT16},
    {D3DFMT_D32, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D15S1, 0, 16, geRASTERFORMAT16},
    {D3DFMT_D24S8, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D24X8, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D24X4S4, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D16, 0, 16, geRASTERFORMAT16},
    {D3DFMT_L16, 0, 16, 0},
    {D3DFMT_D32F_LOCKABLE, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D24FS8, 0, 32, geRASTERFORMAT32},
    {D3DFMT_Q16W16V16U16, 0, 64, 0},
    {D3DFMT_R16F, 0, 16, 0},
    {D3DFMT_G16R16F, 0, 32, 0},
    {D3DFMT_A16B16G16R16F, 1, 64, 0},
    {D3DFMT_R32F, 0, 32, 0},
    {D3DFMT_G32R32F, 0, 64, 0},
    {D3DFMT_A32B32G32R32F, 1, 128, 0},
    {D3DFMT_CxV8U8, 0, 16, 0},
};

BOOL CheckAutoMipmap(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
} // namespace

void D3D9FillFormatTable(void)
{
    // Formats not listed stay all zero (no alpha, depth 0, raster format 0), which
    // geD3D9FindGeFormat and D3D9LevelBytesAtLeast read as unknown.
    std::memset(_geD3D9FormatTable, 0, sizeof(_geD3D9FormatTable));
    for (const FormatTableEntry &entry : FormatTableEntries)
    {
        GeD3D9FormatInfo *info = &_geD3D9FormatTable[entry.format];
        info->alpha = entry.alpha;
        info->depth = entry.depth;
        info->rasterFormat = entry.rasterFormat;
    }
}

GeUInt32 geD3D9FindGeFormat(D3DFORMAT d3dFormat)
{
    // Values of 128 or more, such as the four-character-code formats including DXT, fall outside
    // the table and give 0 after the assertion.
    if (!((GeUInt32)d3dFormat < MAX_PIXEL_FORMATS))
    {
        GED3D9ASSERTTEXT("d3dFormat < MAX_PIXEL_FORMATS");
        return 0;
    }
    return _geD3D9FormatTable[d3dFormat].rasterFormat;
}

GeUInt64 D3D9LevelBytesAtLeast(D3DFORMAT format, GeUInt32 width, GeUInt32 height)
{
    // DXT sizes count whole 4 x 4 blocks: 10 x 6 pixels make 3 x 2 blocks, times the format's
    // block bytes.
    if (D3D9IsDXT(format))
    {
        return (GeUInt64)((width + 3) / 4) * ((height + 3) / 4) * D3D9DXTBlockBytes(format);
    }
    // The table depth is in bits, and the first factor is widened to 64 bits before the multiply;
    // e.g. A8R8G8B8 at 4 x 2 pixels gives 4 x 2 x 4 = 32 bytes. A format with no depth counts one
    // byte per pixel.
    const GeUInt32 depth = (GeUInt32)format < MAX_PIXEL_FORMATS ? _geD3D9FormatTable[format].depth : 0;
    return (GeUInt64)width * height * (depth ? depth / 8 : 1);
}

// Pixel formats 11 to 15 have no entry: unsupported.
const GeD3D9EngineFormatInfo *D3D9EngineFormat(GeUInt32 pixelFormat)
{
    // Pixel bits 0x0500 give index 5, whose entry is A8R8G8B8; indices 11 to 15 give NULL.
    const GeUInt32 index = (pixelFormat & geRASTERFORMATPIXELFORMATMASK) >> 8;
    return index < NUMENGINEFORMATS ? &_geD3D9EngineFormatTable[index] : NULL;
}

BOOL D3D9IsDepthFormat(D3DFORMAT format)
{
    // This relies on the Direct3D numbering, in which D16_LOCKABLE through D16 form one contiguous
    // run; the float depth formats are numbered above D16 and are not counted.
    return format >= D3DFMT_D16_LOCKABLE && format <= D3DFMT_D16;
}

BOOL D3D9CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    // The current display mode's format is passed as the adapter format, on the driver's adapter
    // and device type.
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    return SUCCEEDED(
        drv->d3d->CheckDeviceFormat(drv->adapter, drv->deviceType, drv->currentMode.format, usage, type, format));
}

BOOL D3D9CheckDepthMatch(D3DFORMAT renderTarget, D3DFORMAT depth)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    return SUCCEEDED(drv->d3d->CheckDepthStencilMatch(drv->adapter, drv->deviceType, drv->currentMode.format,
                                                      renderTarget, depth));
}

BOOL _geD3D9CheckValidZBufferFormat(D3DFORMAT format)
{
    // A Z-buffer format must be creatable as a depth-stencil surface and must be usable with a
    // render target in the display format.
    return D3D9CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format) &&
           D3D9CheckDepthMatch(_geD3D9Driver.currentMode.format, format);
}

BOOL _geD3D9CheckValidTextureFormat(D3DFORMAT format)
{
    return D3D9CheckFormat(0, D3DRTYPE_TEXTURE, format);
}

BOOL _geD3D9CheckValidCameraTextureFormat(D3DFORMAT format)
{
    // Camera textures are render targets, so they must also work with the presentation's automatic
    // depth-stencil format.
    return D3D9CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format) &&
           D3D9CheckDepthMatch(format, _geD3D9Driver.present.AutoDepthStencilFormat);
}

BOOL _geD3D9CheckValidZBufferTextureFormat(D3DFORMAT format)
{
    return D3D9CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, format) &&
           D3D9CheckDepthMatch(_geD3D9Driver.currentMode.format, format);
}

BOOL _geD3D9CheckValidCubeTextureFormat(D3DFORMAT format)
{
    return D3D9CheckFormat(0, D3DRTYPE_CUBETEXTURE, format);
}

BOOL _geD3D9CheckValidCameraCubeTextureFormat(D3DFORMAT format)
{
    return D3D9CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, format) &&
           D3D9CheckDepthMatch(format, _geD3D9Driver.present.AutoDepthStencilFormat);
}

BOOL _geD3D9CheckAutoMipmapGenTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, format);
}

BOOL _geD3D9CheckAutoMipmapGenCameraTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
}

BOOL _geD3D9CheckAutoMipmapGenCubeTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_CUBETEXTURE, format);
}

BOOL _geD3D9CheckAutoMipmapGenCameraCubeTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, format);
}

D3DFORMAT D3D9ChooseZBufferFormat(void)
{
    // At 16-bit Z, D15S1, which has a stencil bit, is preferred over D16, which is returned
    // unchecked. Otherwise the candidates are tried in order, and D24X8 is returned unchecked when
    // none of them passes.
    if (_geD3D9Driver.zDepth == 16)
    {
        return _geD3D9CheckValidZBufferFormat(D3DFMT_D15S1) ? D3DFMT_D15S1 : D3DFMT_D16;
    }
    const D3DFORMAT candidates[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
    for (D3DFORMAT candidate : candidates)
    {
        if (_geD3D9CheckValidZBufferFormat(candidate))
        {
            return candidate;
        }
    }
    return D3DFMT_D24X8;
}

// Chooses the raster's format word and depth by type; FALSE refuses, after
// recording E_GE_INVRASTERFORMAT where the request itself is wrong.
BOOL geD3D9SetRasterFormat(GeRaster *raster, GeUInt32 flags)
{
    // Only bits 8-15 of the flags carry the format word; its pixel part is 0 when the caller
    // leaves the choice to the driver.
    GeUInt32 format = flags & 0xFF00;
    const GeUInt32 pixel = format & geRASTERFORMATPIXELFORMATMASK;
    const GeUInt32 displayDepth = _geD3D9Driver.currentMode.depth;
    GeInt32 depth = 0;

    switch (raster->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
    {
        D3DFORMAT d3dFormat = D3DFMT_UNKNOWN;
        // A palette request with no pixel format gets 8888 palette entries where the device
        // supports alpha palettes, and 888 otherwise; the raster itself is 8 bits deep.
        if (pixel == 0 && (format & geRASTERFORMATPAL8))
        {
            if (!_geD3D9CheckValidTextureFormat(D3DFMT_P8))
            {
                return FALSE;
            }
            format |= (_GeD3D9DeviceCaps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) ? geRASTERFORMAT8888
                                                                                      : geRASTERFORMAT888;
            depth = 8;
        }
        else if (pixel == 0)
        {
            // A default texture prefers A8R8G8B8 on displays deeper than 16 bits, then A4R4G4B4,
            // then 1555, which is not checked against the device.
            if (displayDepth > 16 && _geD3D9CheckValidTextureFormat(D3DFMT_A8R8G8B8))
            {
                format |= geRASTERFORMAT8888;
                depth = 32;
            }
            else if (_geD3D9CheckValidTextureFormat(D3DFMT_A4R4G4B4))
            {
                format |= geRASTERFORMAT4444;
                depth = 16;
            }
            else
            {
                format |= geRASTERFORMAT1555;
                depth = 16;
            }
        }
        else if (format & geRASTERFORMATPAL4)
        {
            // 4-bit palettes are always refused.
            GEERROR(E_GE_INVRASTERFORMAT);
            return FALSE;
        }
        else if (format & geRASTERFORMATPAL8)
        {
            const BOOL alphaPalette = (_GeD3D9DeviceCaps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
            // With an explicit pixel format, P8 must be supported and the pixel part names the
            // palette entry format: 888 always, 8888 only with alpha palettes.
            if (!_geD3D9CheckValidTextureFormat(D3DFMT_P8) ||
                !(pixel == geRASTERFORMAT888 || (pixel == geRASTERFORMAT8888 && alphaPalette)))
            {
                return FALSE;
            }
            depth = 8;
        }
        else
        {
            const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(pixel);
            if (info == NULL)
            {
                GEERROR(E_GE_INVRASTERFORMAT);
                return FALSE;
            }
            d3dFormat = info->d3dFormat;
            // Depth formats requested as textures are checked as depth-stencil textures, the
            // others as plain textures. A failed device check returns FALSE without recording an
            // error, unlike an unknown pixel format.
            const BOOL ok = D3D9IsDepthFormat(d3dFormat) ? _geD3D9CheckValidZBufferTextureFormat(d3dFormat)
                                                     : _geD3D9CheckValidTextureFormat(d3dFormat);
            if (!ok)
            {
                return FALSE;
            }
            depth = info->depth;
        }
        // Automatic mipmaps need both the mipmap and the auto-mipmap flag, and are not set for
        // palettized rasters. The check uses the final format, including one chosen above. A
        // format the device cannot auto-generate leaves automipmapgen clear rather than failing.
        if (!(format & geRASTERFORMATPAL8) && (format & geRASTERFORMATMIPMAP) &&
            (format & geRASTERFORMATAUTOMIPMAP))
        {
            const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(format & geRASTERFORMATPIXELFORMATMASK);
            if (info != NULL && _geD3D9CheckAutoMipmapGenTextureFormat(info->d3dFormat))
            {
                GED3D9RASTEREXT(raster)->automipmapgen = 1;
            }
        }
        break;
    }
    case geRASTERTYPECAMERATEXTURE:
        if (pixel == 0)
        {
            // A 16-bit display takes 565 without a check; otherwise X8R8G8B8 is used if it can be
            // a render target, and 565 if not.
            if (displayDepth == 16)
            {
                format |= geRASTERFORMAT565;
                depth = 16;
            }
            else if (_geD3D9CheckValidCameraTextureFormat(D3DFMT_X8R8G8B8))
            {
                format |= geRASTERFORMAT888;
                depth = 32;
            }
            else
            {
                format |= geRASTERFORMAT565;
                depth = 16;
            }
        }
        else
        {
            const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(pixel);
            // Unlike the plain texture path, a camera-texture format the device refuses records
            // E_GE_INVRASTERFORMAT.
            if (info == NULL || !_geD3D9CheckValidCameraTextureFormat(info->d3dFormat))
            {
                GEERROR(E_GE_INVRASTERFORMAT);
                return FALSE;
            }
            depth = info->depth;
        }
        if ((format & geRASTERFORMATMIPMAP) && (format & geRASTERFORMATAUTOMIPMAP))
        {
            const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(format & geRASTERFORMATPIXELFORMATMASK);
            if (info != NULL && _geD3D9CheckAutoMipmapGenCameraTextureFormat(info->d3dFormat))
            {
                GED3D9RASTEREXT(raster)->automipmapgen = 1;
            }
        }
        break;
    case geRASTERTYPECAMERA:
    {
        const D3DFORMAT backBuffer = _geD3D9Driver.present.BackBufferFormat;
        // The whole format word, flag bits included, must equal the back buffer's engine format. A
        // back buffer without one gives 0, so a default request then gets format 0 and any
        // explicit request is refused. Depth comes from the display, not from the back buffer.
        const GeUInt32 backBufferFormat =
            ((GeUInt32)backBuffer < MAX_PIXEL_FORMATS) ? geD3D9FindGeFormat(backBuffer) : 0;
        if (pixel == 0)
        {
            format = backBufferFormat;
        }
        else if (format != backBufferFormat)
        {
            GEERROR(E_GE_INVRASTERFORMAT);
            return FALSE;
        }
        depth = (GeInt32)displayDepth;
        break;
    }
    case geRASTERTYPEZBUFFER:
        // A default request replaces the whole word with 16 or 32 from the driver's Z depth,
        // dropping any other flag bits; an explicit 16 or 32 must match that depth and keeps its
        // word.
        if (pixel == 0)
        {
            if (_geD3D9Driver.zDepth == 16)
            {
                format = geRASTERFORMAT16;
                depth = 16;
            }
            else
            {
                format = geRASTERFORMAT32;
                depth = 32;
            }
        }
        else if (pixel == geRASTERFORMAT16 && _geD3D9Driver.zDepth == 16)
        {
            depth = 16;
        }
        else if (pixel == geRASTERFORMAT32 && _geD3D9Driver.zDepth == 32)
        {
            depth = 32;
        }
        else
        {
            GEERROR(E_GE_INVRASTERFORMAT);
            return FALSE;
        }
        break;
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    // cFormat stores bits 8-15 of the word, and ContextColor shifts them back by 8.
    raster->depth = depth;
    raster->cFormat = (GeUInt8)(format >> 8);
    return TRUE;
}

namespace
{
// The auto-mipmap checks need the capability and exactly D3D_OK (D3DOK_NOAUTOGEN
// succeeds but generates nothing).
BOOL CheckAutoMipmap(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    // Without the device capability, no format can auto-generate mipmaps.
    if ((_GeD3D9DeviceCaps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) == 0)
    {
        return FALSE;
    }
    return _geD3D9Driver.d3d->CheckDeviceFormat(_geD3D9Driver.adapter, _geD3D9Driver.deviceType,
                                                _geD3D9Driver.currentMode.format, usage, type, format) == D3D_OK;
}
} // namespace
