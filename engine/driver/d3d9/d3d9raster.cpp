// d3d9raster.cpp - rasters on the Direct3D 9 device (see d3d9raster.h): the
// driver's extension, device storage by raster type, destruction, and rasters
// of an explicit Direct3D format or with cube-map storage.
#include "driver/d3d9/d3d9raster.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9pixel.h"
#include "geraster.h"

#include "platform/win32.h"

#include <cstring>

// Module state.
GeInt32 _geD3D9RasterExtOffset = -1;
// Live-raster counts by type. They are zeroed by _geD3D9RasterOpen and checked by
// _geD3D9RasterClose, and they are raised only once storage exists, or for camera rasters.
GeD3D9RasterCounts _geD3D9RasterCounts;

namespace
{
// Used as the bounds of a closed range in GeD3D9RasterCreate to tell compressed formats apart.
constexpr GeUInt32 FOURCCDXT1 = 0x31545844;
constexpr GeUInt32 FOURCCDXT5 = 0x35545844;

void *geD3D9RasterCtor(void *object, GeInt32 offset, GeInt32 size);
void *geD3D9RasterDtor(void *object, GeInt32 offset, GeInt32 size);
BOOL geD3D9CreateTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
BOOL geD3D9CreateCameraTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
BOOL geD3D9CreateZBufferRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
BOOL geD3D9CreateCameraRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
void CountRaster(GeUInt8 type, GeInt32 change);
} // namespace

// Registers the per-raster extension with its constructor and destructor; a negative offset means
// registration failed. The format table is filled only after that succeeds, and both
// GeD3D9RasterCreate and the camera-texture fallback read it.
BOOL _geD3D9RasterPluginAttach(void)
{
    _geD3D9RasterExtOffset = GeRasterRegisterPlugin(sizeof(GeD3D9RasterExt), geID_D3D9RASTEREXT,
                                                    geD3D9RasterCtor, geD3D9RasterDtor, NULL);
    if (_geD3D9RasterExtOffset < 0)
    {
        return FALSE;
    }
    D3D9FillFormatTable();
    return TRUE;
}

// Must run before any raster is created, since it zeroes the counts that creation raises.
void _geD3D9RasterOpen(void)
{
    D3D9VideoMemoryRasterListOpen();
    std::memset(&_geD3D9RasterCounts, 0, sizeof(_geD3D9RasterCounts));
}

// The video-memory list and palettes are closed first. Then each nonzero count raises assertion
// text, meaning rasters of that type were never destroyed.
void _geD3D9RasterClose(void)
{
    D3D9VideoMemoryRasterListClose();
    D3D9PaletteClose();
    const GeD3D9RasterCounts *c = &_geD3D9RasterCounts;
    if (!(c->NumNormalRasters == 0))
    {
        GED3D9ASSERTTEXT("NumNormalRasters == 0");
    }
    if (!(c->NumTextureRasters == 0))
    {
        GED3D9ASSERTTEXT("NumTextureRasters == 0");
    }
    if (!(c->NumCameraTextureRasters == 0))
    {
        GED3D9ASSERTTEXT("NumCameraTextureRasters == 0");
    }
    if (!(c->NumCameraRasters == 0))
    {
        GED3D9ASSERTTEXT("NumCameraRasters == 0");
    }
    if (!(c->NumZBufferRasters == 0))
    {
        GED3D9ASSERTTEXT("NumZBufferRasters == 0");
    }
}

// Every extension field is reset before any failure can return, so _geD3D9RasterDestroy always
// sees NULL storage rather than leftover pointers.
BOOL _geD3D9RasterCreate(void * /*out*/, void *rasterIn, GeInt32 flags)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    raster->cType = (GeUInt8)(flags & geRASTERTYPEMASK);
    raster->cFlags = (GeUInt8)(flags & 0xF8);
    raster->cpPixels = NULL;
    raster->palette = NULL;
    rasExt->texture = NULL;
    rasExt->palette = NULL;
    rasExt->lockedSurface = NULL;
    rasExt->alpha = 0;
    rasExt->cube = 0;
    rasExt->face = 0;
    rasExt->automipmapgen = 0;
    rasExt->compressed = 0;
    rasExt->d3dFormat = D3DFMT_UNKNOWN;
    rasExt->lockedMipLevel = 0xFF;
    rasExt->window = NULL;

    if (!geD3D9SetRasterFormat(raster, (GeUInt32)flags))
    {
        return FALSE;
    }

    if (raster->width == 0 || raster->height == 0)
    {
        // Placeholder and sub-raster records: no storage.
        raster->cFlags = geRASTERDONTALLOCATE;
        raster->stride = 0;
        if (raster->depth == 0)
        {
            raster->depth = 16;
        }
        // Zero-size camera rasters are still counted and listed, just as full camera rasters are.
        if (raster->cType == geRASTERTYPECAMERA)
        {
            CountRaster(raster->cType, 1);
            gxD3D9VideoMemoryRasterListAdd(raster);
        }
        return TRUE;
    }

    switch (raster->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
        // A raster flagged not to allocate gets no storage and is not counted;
        // _geD3D9RasterDestroy checks the same flag before counting down, so the counts stay
        // paired.
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        if (!geD3D9CreateTextureRaster(raster, rasExt))
        {
            return FALSE;
        }
        // Counted only after its storage was created successfully.
        CountRaster(raster->cType, 1);
        return TRUE;
    case geRASTERTYPECAMERATEXTURE:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        if (!geD3D9CreateCameraTextureRaster(raster, rasExt))
        {
            return FALSE;
        }
        CountRaster(raster->cType, 1);
        gxD3D9VideoMemoryRasterListAdd(raster);
        return TRUE;
    case geRASTERTYPEZBUFFER:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        if (!geD3D9CreateZBufferRaster(raster, rasExt))
        {
            return FALSE;
        }
        CountRaster(raster->cType, 1);
        gxD3D9VideoMemoryRasterListAdd(raster);
        return TRUE;
    case geRASTERTYPECAMERA:
        // geD3D9CreateCameraRaster does its own counting and listing.
        return geD3D9CreateCameraRaster(raster, rasExt);
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
}

BOOL _geD3D9RasterDestroy(void * /*out*/, void *rasterIn, GeInt32 /*in*/)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);

    // The raster is unbound from all eight texture stages first, so the render state keeps no
    // pointer to it once it is gone.
    for (GeUInt32 stage = 0; stage < 8; stage++)
    {
        if (_geD3D9GEGetRasterStage(stage) == raster)
        {
            _geD3D9GESetRasterStage(NULL, stage);
        }
    }

    // A sub-raster shares its parent's storage and releases nothing; only the camera type was
    // counted and listed for it.
    if (raster->parent != raster)
    {
        if (raster->cType == geRASTERTYPECAMERA)
        {
            CountRaster(raster->cType, -1);
            gxD3D9VideoMemoryRasterListRemove(raster);
        }
        return TRUE;
    }

    switch (raster->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        CountRaster(raster->cType, -1);
        // Palette rasters and depth-format textures are the ones geD3D9CreateTextureRaster put on
        // the video-memory list, so they are taken off it here.
        if (rasExt->palette != NULL)
        {
            gxD3D9VideoMemoryRasterListRemove(raster);
            D3D9PaletteDestroy(rasExt->palette);
            rasExt->palette = NULL;
        }
        else if (D3D9IsDepthFormat(rasExt->d3dFormat))
        {
            gxD3D9VideoMemoryRasterListRemove(raster);
        }
        if (rasExt->texture != NULL)
        {
            ((IDirect3DBaseTexture9 *)rasExt->texture)->Release();
            rasExt->texture = NULL;
        }
        return TRUE;
    case geRASTERTYPECAMERATEXTURE:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        CountRaster(raster->cType, -1);
        gxD3D9VideoMemoryRasterListRemove(raster);
        if (rasExt->texture != NULL)
        {
            ((IDirect3DBaseTexture9 *)rasExt->texture)->Release();
            rasExt->texture = NULL;
        }
        return TRUE;
    case geRASTERTYPEZBUFFER:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        CountRaster(raster->cType, -1);
        gxD3D9VideoMemoryRasterListRemove(raster);
        // The device's own depth-stencil surface may be borrowed by a raster of window size, so it
        // is never released here.
        if (rasExt->texture != NULL && rasExt->texture != _geD3D9Driver.depthStencil)
        {
            ((IDirect3DSurface9 *)rasExt->texture)->Release();
        }
        rasExt->texture = NULL;
        return TRUE;
    case geRASTERTYPECAMERA:
        // There is no allocation-flag check for cameras, since geD3D9CreateCameraRaster always
        // sets that flag and yet counts the raster.
        CountRaster(raster->cType, -1);
        gxD3D9VideoMemoryRasterListRemove(raster);
        return TRUE;
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
}

GeRaster *GeD3D9RasterCreate(GeUInt32 width, GeUInt32 height, GeUInt32 d3dFormat, GeUInt32 flags)
{
    GEASSERT(width != 0);
    GEASSERT(height != 0);
    GEASSERT(d3dFormat != 0);
    GEASSERT(flags != 0);
    const GeUInt32 type = flags & geRASTERTYPEMASK;
    // Normal and z-buffer rasters never get mip levels.
    if (type == geRASTERTYPENORMAL || type == geRASTERTYPEZBUFFER)
    {
        flags &= ~(GeUInt32)(geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP);
    }
    // The engine raster is made with the no-allocate flag so the generic path creates no storage
    // and a destroy on failure does nothing to the counts; this function then makes the texture
    // and clears the flag.
    GeRaster *raster = GeRasterCreate((GeInt32)width, (GeInt32)height, 0, (GeInt32)(flags | geRASTERDONTALLOCATE));
    if (raster == NULL)
    {
        return NULL;
    }
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    const D3DFORMAT format = (D3DFORMAT)d3dFormat;
    const BOOL mipmap = (flags & geRASTERFORMATMIPMAP) != 0;
    // Automatic mip generation needs a mip request, the auto flag, the device capability and
    // format support; otherwise automipmapgen keeps the 0 set at creation.
    if (mipmap && (flags & geRASTERFORMATAUTOMIPMAP) && (_GeD3D9DeviceCaps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP))
    {
        rasExt->automipmapgen = _geD3D9Driver.d3d->CheckDeviceFormat(
                                    _geD3D9Driver.adapter, _geD3D9Driver.deviceType, _geD3D9Driver.currentMode.format,
                                    D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, format) == D3D_OK
                                    ? 1
                                    : 0;
    }
    DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    D3DPOOL pool;
    BOOL supported;
    // With both bits of 5 set, the texture is a render target in the default pool and must pair
    // with the automatic depth-stencil format.
    if ((flags & 5) == 5)
    {
        supported = D3D9CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format) &&
                    D3D9CheckDepthMatch(format, _geD3D9Driver.present.AutoDepthStencilFormat);
        usage |= D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    }
    else if (D3D9IsDepthFormat(format))
    {
        // Depth formats are checked against the current display-mode format and used as
        // depth-stencil textures in the default pool.
        supported = D3D9CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, format) &&
                    D3D9CheckDepthMatch(_geD3D9Driver.currentMode.format, format);
        usage |= D3DUSAGE_DEPTHSTENCIL;
        pool = D3DPOOL_DEFAULT;
    }
    else
    {
        // Everything else becomes a plain managed texture.
        supported = D3D9CheckFormat(0, D3DRTYPE_TEXTURE, format);
        pool = D3DPOOL_MANAGED;
    }
    if (!supported)
    {
        // The no-allocate flag is still set at this point, so this destroy skips counting down.
        GeRasterDestroy(raster);
        GEMESSAGE("Pixel format not supported for this raster type.");
        return NULL;
    }
    IDirect3DTexture9 *texture = NULL;
    // Zero levels asks Direct3D for the full mip chain.
    if (FAILED(_GeD3DDevice->CreateTexture(width, height, mipmap ? 0 : 1, usage, format, pool, &texture, NULL)))
    {
        GeRasterDestroy(raster);
        GEMESSAGE("Pixel format not supported.");
        return NULL;
    }
    rasExt->texture = texture;
    // Only default-pool storage goes on the video-memory list.
    if (pool == D3DPOOL_DEFAULT)
    {
        gxD3D9VideoMemoryRasterListAdd(raster);
    }
    CountRaster(raster->cType, 1);
    // The flag is cleared after counting, so a later destroy counts the raster down.
    raster->cFlags &= (GeUInt8)~geRASTERDONTALLOCATE;
    // Keeps the top four bits of cFormat and clears the pixel-format bits, which are ORed back in
    // below.
    raster->cFormat &= 0xF0;
    rasExt->d3dFormat = format;

    // Every value within the closed range of the two constants counts as compressed with depth 16;
    // only FOURCCDXT1 is marked without alpha and described as 565, and the rest as 4444.
    if (d3dFormat >= FOURCCDXT1 && d3dFormat <= FOURCCDXT5)
    {
        rasExt->compressed = 1;
        raster->depth = 16;
        if (d3dFormat == FOURCCDXT1)
        {
            rasExt->alpha = 0;
            raster->cFormat |= (GeUInt8)(geRASTERFORMAT565 >> 8);
        }
        else
        {
            rasExt->alpha = 1;
            raster->cFormat |= (GeUInt8)(geRASTERFORMAT4444 >> 8);
        }
    }
    else
    {
        rasExt->compressed = 0;
        // The table is read only below MAX_PIXEL_FORMATS; past that, alpha stays 0 and depth keeps
        // the value GeRasterCreate gave it.
        if (d3dFormat < MAX_PIXEL_FORMATS)
        {
            const GeD3D9FormatInfo *info = &_geD3D9FormatTable[d3dFormat];
            rasExt->alpha = info->alpha;
            raster->depth = info->depth;
            raster->cFormat |= (GeUInt8)((info->rasterFormat & geRASTERFORMATPIXELFORMATMASK) >> 8);
            if (format == D3DFMT_P8)
            {
                rasExt->palette = D3D9PaletteCreate();
            }
        }
    }
    return raster;
}

// Gives an existing raster cube storage, using width as the edge length; height is not used.
BOOL _geD3D9CubeRasterCreate(GeRaster *raster, GeUInt32 d3dFormat, GeInt32 levels)
{
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    rasExt->d3dFormat = (D3DFORMAT)d3dFormat;
    rasExt->cube = 1;
    // Without mip filtering for cube textures, a request for more than one level drops to a single
    // level, with a message.
    if ((_GeD3D9DeviceCaps.CubeTextureFilterCaps & (D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR)) == 0 &&
        levels > 1)
    {
        GEMESSAGE("Cube texture mip-mapping not supported");
        levels = 1;
    }
    const DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    IDirect3DCubeTexture9 *cube = NULL;
    HRESULT hr;
    // Camera textures become default-pool render targets and go on the video-memory list; all
    // others use the managed pool.
    if (raster->cType == geRASTERTYPECAMERATEXTURE)
    {
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, (UINT)levels,
                                                         usage | D3DUSAGE_RENDERTARGET, rasExt->d3dFormat,
                                                         D3DPOOL_DEFAULT, &cube, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, levels, "
                         "(rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0) | D3DUSAGE_RENDERTARGET, "
                         "rasExt->d3dFormat, D3DPOOL_DEFAULT, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), NULL)");
        if (SUCCEEDED(hr))
        {
            gxD3D9VideoMemoryRasterListAdd(raster);
        }
    }
    else
    {
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, (UINT)levels, usage,
                                                         rasExt->d3dFormat, D3DPOOL_MANAGED, &cube, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, levels, "
                         "(rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), rasExt->d3dFormat, "
                         "D3DPOOL_MANAGED, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), NULL)");
    }
    // On failure nothing is counted, texture is left as it was, and the no-allocate flag stays
    // set.
    if (FAILED(hr))
    {
        return FALSE;
    }
    rasExt->texture = cube;
    raster->cFlags &= (GeUInt8)~geRASTERDONTALLOCATE;
    // Counted as storage made at creation is, since destroying it uncounts it.
    CountRaster(raster->cType, 1);
    return TRUE;
}

void _geD3D9CubeRasterSelectFace(GeRaster *raster, GeUInt32 face)
{
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    GEASSERT(rasExt->cube);
    GEASSERT(face < 6);
    // Repeats the asserted conditions so that an invalid face or a non-cube raster is ignored when
    // asserts do not stop execution; faces run 0 to 5.
    if (rasExt->cube && face < 6)
    {
        rasExt->face = (GeUInt8)face;
    }
}

BOOL _geD3D9RasterIsCubeRaster(const GeRaster *raster)
{
    return GED3D9RASTEREXT(raster)->cube;
}

// Fallback storage for camera textures, in the back-buffer format and the default pool; the
// caller's usage carries no render-target flag. storage is cleared first so a failure leaves it
// NULL.
HRESULT D3D9CreateBackBufferFormatTexture(const GeRaster *raster, const GeD3D9RasterExt *rasExt, UINT levels,
                                          DWORD usage, void **storage)
{
    const D3DFORMAT backBuffer = _geD3D9Driver.present.BackBufferFormat;
    *storage = NULL;
    if (rasExt->cube)
    {
        return GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, levels, usage, backBuffer,
                                                           D3DPOOL_DEFAULT, (IDirect3DCubeTexture9 **)storage, NULL),
                           "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, (rasFormat & "
                           "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                           "Present.BackBufferFormat, D3DPOOL_DEFAULT, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), "
                           "NULL)");
    }
    return GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, levels, usage,
                                                   backBuffer, D3DPOOL_DEFAULT, (IDirect3DTexture9 **)storage, NULL),
                       "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, (rasFormat & "
                       "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                       "Present.BackBufferFormat, D3DPOOL_DEFAULT, &(rasExt->texture), NULL)");
}

namespace
{
// Only swapChain is set here; the other extension fields are reset by _geD3D9RasterCreate.
void *geD3D9RasterCtor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(object);
    if (object != NULL)
    {
        GED3D9RASTEREXT(object)->swapChain = NULL;
    }
    return object;
}

// Releases the swap chain if one was attached; texture storage is released in
// _geD3D9RasterDestroy, not here.
void *geD3D9RasterDtor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(object);
    if (object != NULL)
    {
        GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(object);
        if (rasExt->swapChain != NULL)
        {
            rasExt->swapChain->Release();
            rasExt->swapChain = NULL;
        }
    }
    return object;
}

BOOL geD3D9CreateTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    // Shifting cFormat up by 8 rebuilds the format flag word that the creation code stored shifted
    // down.
    const GeUInt32 format = (GeUInt32)raster->cFormat << 8;
    const GeUInt32 pixel = format & geRASTERFORMATPIXELFORMATMASK;
    const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(pixel);
    if (info == NULL)
    {
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    // Palettized rasters must be 888 or 8888 in pixel format and are stored as P8 together with a
    // palette.
    if (format & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4))
    {
        if (pixel != geRASTERFORMAT888 && pixel != geRASTERFORMAT8888)
        {
            GEERROR(E_GE_DEVICEERROR, "Palletized texture can only be geRASTERFORMAT888 or geRASTERFORMAT8888.");
            return FALSE;
        }
        rasExt->palette = D3D9PaletteCreate();
        rasExt->d3dFormat = D3DFMT_P8;
    }
    else
    {
        rasExt->d3dFormat = info->d3dFormat;
    }
    rasExt->alpha = info->alpha;
    // May shrink raster->width and height in place before the texture is created; cType | format
    // lets the check see both the type bits and the mip flag.
    _geD3D9CheckRasterSize(&raster->width, &raster->height, raster->cType | format);

    const UINT levels = (format & geRASTERFORMATMIPMAP) ? 0 : 1;
    const DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    HRESULT hr;
    if (rasExt->cube)
    {
        IDirect3DCubeTexture9 *cube = NULL;
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, levels, usage, rasExt->d3dFormat,
                                                         D3DPOOL_MANAGED, &cube, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, (rasFormat & "
                         "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                         "rasExt->d3dFormat, D3DPOOL_MANAGED, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), NULL)");
        rasExt->texture = cube;
    }
    else if (D3D9IsDepthFormat(rasExt->d3dFormat))
    {
        IDirect3DTexture9 *texture = NULL;
        hr = GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, 1,
                                                     D3DUSAGE_DEPTHSTENCIL, rasExt->d3dFormat, D3DPOOL_DEFAULT,
                                                     &texture, NULL),
                         "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, 1, "
                         "D3DUSAGE_DEPTHSTENCIL, rasExt->d3dFormat, D3DPOOL_DEFAULT, &(rasExt->texture), NULL)");
        rasExt->texture = texture;
        if (SUCCEEDED(hr))
        {
            gxD3D9VideoMemoryRasterListAdd(raster);
        }
    }
    else
    {
        IDirect3DTexture9 *texture = NULL;
        hr = GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, levels, usage,
                                                     rasExt->d3dFormat, D3DPOOL_MANAGED, &texture, NULL),
                         "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, (rasFormat & "
                         "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                         "rasExt->d3dFormat, D3DPOOL_MANAGED, &(rasExt->texture), NULL)");
        rasExt->texture = texture;
    }
    // On failure the texture pointer is cleared and any palette freed, so destroy finds nothing to
    // release.
    if (FAILED(hr))
    {
        rasExt->texture = NULL;
        if (rasExt->palette != NULL)
        {
            D3D9PaletteDestroy(rasExt->palette);
            rasExt->palette = NULL;
        }
        GEERROR(E_GE_DEVICEERROR, "Failed to create texture.");
        return FALSE;
    }
    // Palette rasters are listed so that _geD3D9RasterDestroy can take them off the list.
    if (rasExt->palette != NULL)
    {
        gxD3D9VideoMemoryRasterListAdd(raster);
    }
    return TRUE;
}

BOOL geD3D9CreateCameraTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    const GeUInt32 format = (GeUInt32)raster->cFormat << 8;
    // Camera textures cannot be palettized.
    if (format & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4))
    {
        GEERROR(E_GE_DEVICEERROR, "geRASTERTYPECAMERATEXTURE can not be palletized.");
        return FALSE;
    }
    const GeD3D9EngineFormatInfo *info = D3D9EngineFormat(format & geRASTERFORMATPIXELFORMATMASK);
    if (info == NULL)
    {
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    rasExt->d3dFormat = info->d3dFormat;
    rasExt->alpha = info->alpha;
    _geD3D9CheckRasterSize(&raster->width, &raster->height, raster->cType | format);
    // Managed resources are evicted before the default-pool render target is allocated.
    _GeD3DDevice->EvictManagedResources();

    const UINT levels = (format & geRASTERFORMATMIPMAP) ? 0 : 1;
    const DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    HRESULT hr;
    void *storage = NULL;
    if (rasExt->cube)
    {
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, levels, usage | D3DUSAGE_RENDERTARGET,
                                                         rasExt->d3dFormat, D3DPOOL_DEFAULT,
                                                         (IDirect3DCubeTexture9 **)&storage, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, (rasFormat & "
                         "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0) | "
                         "D3DUSAGE_RENDERTARGET, rasExt->d3dFormat, D3DPOOL_DEFAULT, (LPDIRECT3DCUBETEXTURE9 "
                         "*)&(rasExt->texture), NULL)");
    }
    else
    {
        hr = _GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, levels,
                                         usage | D3DUSAGE_RENDERTARGET, rasExt->d3dFormat, D3DPOOL_DEFAULT,
                                         (IDirect3DTexture9 **)&storage, NULL);
    }
    // Running out of video memory is fatal here; no fallback is tried.
    if (hr == D3DERR_OUTOFVIDEOMEMORY)
    {
        GEERROR(E_GE_DEVICEERROR, "Out of video memory. Failed to create raster.");
        return FALSE;
    }
    // Any other failure falls back to a texture in the back-buffer format. d3dFormat, alpha and
    // cFormat are then taken from the table when it covers that format, and depth comes from the
    // current mode.
    if (FAILED(hr))
    {
        GEMESSAGE("Device doesn't support camera textures, using normal textures. Backbuffer will be used for "
                  "rendering");
        const D3DFORMAT backBuffer = _geD3D9Driver.present.BackBufferFormat;
        hr = D3D9CreateBackBufferFormatTexture(raster, rasExt, levels, usage, &storage);
        if (FAILED(hr))
        {
            GEERROR(E_GE_DEVICEERROR, "Failed to create raster.");
            return FALSE;
        }
        rasExt->d3dFormat = backBuffer;
        if ((GeUInt32)backBuffer < MAX_PIXEL_FORMATS)
        {
            rasExt->alpha = _geD3D9FormatTable[backBuffer].alpha;
            raster->cFormat = (GeUInt8)(_geD3D9FormatTable[backBuffer].rasterFormat >> 8);
        }
        raster->depth = (GeInt32)_geD3D9Driver.currentMode.depth;
    }
    rasExt->texture = storage;
    return TRUE;
}

BOOL geD3D9CreateZBufferRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    rasExt->d3dFormat = D3D9ChooseZBufferFormat();
    rasExt->alpha = 0;

    RECT client = {};
    GetClientRect(drv->window, &client);
    // GetClientRect puts the origin at 0,0, so right and bottom are the client size. An exact
    // match shares the device's depth-stencil surface, which destroy never releases.
    if (client.right == raster->width && client.bottom == raster->height)
    {
        // The window's own size: the device's depth-stencil surface serves.
        rasExt->texture = drv->depthStencil;
        return TRUE;
    }
    _GeD3DDevice->EvictManagedResources();
    IDirect3DSurface9 *surface = NULL;
    // The multisample type and quality are copied from the present parameters so the surface can
    // pair with the back buffer; discard is off.
    HRESULT hr = _GeD3DDevice->CreateDepthStencilSurface((UINT)raster->width, (UINT)raster->height,
                                                         rasExt->d3dFormat, drv->present.MultiSampleType,
                                                         drv->present.MultiSampleQuality, FALSE, &surface, NULL);
    if (hr == D3DERR_OUTOFVIDEOMEMORY)
    {
        GEERROR(E_GE_DEVICEERROR, "Out of video memory. Failed to create raster.");
        return FALSE;
    }
    if (FAILED(hr))
    {
        GEERROR(E_GE_DEVICEERROR, "Failed to create raster.");
        return FALSE;
    }
    rasExt->texture = surface;
    return TRUE;
}

// A camera raster has no storage of its own: the back buffer is its storage.
BOOL geD3D9CreateCameraRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    // The size check applies only when storage was requested; for example, an 800x600 raster in a
    // 640x480 client area fails.
    if ((raster->cFlags & geRASTERDONTALLOCATE) == 0)
    {
        RECT client = {};
        GetClientRect(drv->window, &client);
        if (client.right < raster->width || client.bottom < raster->height)
        {
            GEERROR(E_GE_DEVICEERROR, "Camera raster is too big.");
            return FALSE;
        }
    }
    // Counted whether or not the raster asked for storage, matching the unconditional count-down
    // in _geD3D9RasterDestroy.
    CountRaster(raster->cType, 1);
    raster->depth = (GeInt32)D3D9FindDepth(drv->present.BackBufferFormat);
    raster->stride = 0;
    raster->cpPixels = NULL;
    // The no-allocate flag and a zero stride mark the raster as having no pixel memory of its own.
    raster->cFlags = geRASTERDONTALLOCATE;
    raster->level0Width = raster->width;
    raster->level0Height = raster->height;
    rasExt->d3dFormat = drv->present.BackBufferFormat;
    gxD3D9VideoMemoryRasterListAdd(raster);
    return TRUE;
}

// Types not listed are ignored; change is +1 on creation and -1 on destruction.
void CountRaster(GeUInt8 type, GeInt32 change)
{
    GeD3D9RasterCounts *c = &_geD3D9RasterCounts;
    switch (type)
    {
    case geRASTERTYPENORMAL:
        c->NumNormalRasters += change;
        break;
    case geRASTERTYPETEXTURE:
        c->NumTextureRasters += change;
        break;
    case geRASTERTYPECAMERATEXTURE:
        c->NumCameraTextureRasters += change;
        break;
    case geRASTERTYPECAMERA:
        c->NumCameraRasters += change;
        break;
    case geRASTERTYPEZBUFFER:
        c->NumZBufferRasters += change;
        break;
    default:
        break;
    }
}

} // namespace
