// d3d9vidmem.cpp - the video-memory raster list: the rasters whose storage (or
// device palette) does not survive a device reset, newest first, and the two
// walks that release it before a reset and make it again afterwards. Both walks
// skip sub-rasters.
#include "driver/d3d9/d3d9vidmem.h"

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"

#include "platform/win32.h"

// Module state.
GeD3D9VideoMemoryRaster *_geD3D9VideoMemoryRasters = NULL;
// Count of nodes in the list: Add and Remove keep it in step, and close expects it to be zero.
GeInt32 NumVideoMemoryRasters = 0;

namespace
{
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;

// Nodes of the list come from this free list and go back to it; it is made at open and destroyed
// at close.
GeFreeList *VideoMemoryNodeFreeList;

BOOL RestoreCameraTexture(GeRaster *raster, GeD3D9RasterExt *ext);
BOOL RestoreSwapChain(GeD3D9RasterExt *ext);
void RestoreMainWindowCamera(GeRaster *raster, GeD3D9RasterExt *ext);
void TakeBackBufferFormat(GeRaster *raster, GeD3D9RasterExt *ext);
} // namespace

// Makes the node free list and starts with an empty list. Nodes left from an earlier open are not
// freed here, so close has to come first.
void D3D9VideoMemoryRasterListOpen(void)
{
    VideoMemoryNodeFreeList = GeFreeListCreate(sizeof(GeD3D9VideoMemoryRaster), 127, 4, MEMHINTDRIVER);
    _geD3D9VideoMemoryRasters = NULL;
    NumVideoMemoryRasters = 0;
}

void D3D9VideoMemoryRasterListClose(void)
{
    // Every raster added should have been removed by now; any node still left is freed anyway.
    GEASSERT(NumVideoMemoryRasters == 0);
    while (_geD3D9VideoMemoryRasters != NULL)
    {
        GeD3D9VideoMemoryRaster *node = _geD3D9VideoMemoryRasters;
        _geD3D9VideoMemoryRasters = node->next;
        GeFreeListFree(VideoMemoryNodeFreeList, node);
    }
    if (VideoMemoryNodeFreeList != NULL)
    {
        GeFreeListDestroy(VideoMemoryNodeFreeList);
        VideoMemoryNodeFreeList = NULL;
    }
    NumVideoMemoryRasters = 0;
}

// Pushes the raster at the head, so walks visit the newest first. When no node can be had, the
// raster is not tracked, and neither walk touches it.
void gxD3D9VideoMemoryRasterListAdd(GeRaster *raster)
{
    GeD3D9VideoMemoryRaster *node =
        (GeD3D9VideoMemoryRaster *)GeFreeListAlloc(VideoMemoryNodeFreeList, MEMHINTDRIVER);
    if (node == NULL)
    {
        return;
    }
    node->raster = raster;
    node->next = _geD3D9VideoMemoryRasters;
    _geD3D9VideoMemoryRasters = node;
    NumVideoMemoryRasters++;
}

// Walks by link pointer, so the head needs no special case. Only the first node for the raster is
// removed, and a raster not in the list changes nothing.
void gxD3D9VideoMemoryRasterListRemove(GeRaster *raster)
{
    GeD3D9VideoMemoryRaster **link = &_geD3D9VideoMemoryRasters;
    while (*link != NULL)
    {
        GeD3D9VideoMemoryRaster *node = *link;
        if (node->raster == raster)
        {
            *link = node->next;
            GeFreeListFree(VideoMemoryNodeFreeList, node);
            NumVideoMemoryRasters--;
            return;
        }
        link = &node->next;
    }
}

// Sets each released pointer to NULL, since NULL is what the restore walk tests to know what to
// make again.
void _gxD3D9VideoMemoryRasterListRelease(void)
{
    for (GeD3D9VideoMemoryRaster *node = _geD3D9VideoMemoryRasters; node != NULL; node = node->next)
    {
        GeRaster *raster = node->raster;
        if (raster->parent != raster)
        {
            continue;
        }
        GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
        switch (raster->cType)
        {
        case geRASTERTYPENORMAL:
        case geRASTERTYPETEXTURE:
            // Of these two types, only depth-format textures are released; other textures keep
            // their storage across the reset.
            if (D3D9IsDepthFormat(ext->d3dFormat) && ext->texture != NULL)
            {
                ((IDirect3DBaseTexture9 *)ext->texture)->Release();
                ext->texture = NULL;
            }
            break;
        case geRASTERTYPECAMERATEXTURE:
            // Camera textures are made again as default-pool render targets, so they are always
            // released.
            if (ext->texture != NULL)
            {
                ((IDirect3DBaseTexture9 *)ext->texture)->Release();
                ext->texture = NULL;
            }
            break;
        case geRASTERTYPEZBUFFER:
            // A Z buffer sharing the device's surface keeps the pointer: that is
            // how the restore recognises it.
            if (ext->texture != NULL && ext->texture != _geD3D9Driver.depthStencil)
            {
                ((IDirect3DSurface9 *)ext->texture)->Release();
                ext->texture = NULL;
            }
            break;
        case geRASTERTYPECAMERA:
            // Only the swap chain is released. The back buffer held in texture belonged to it, and
            // the restore sets texture again.
            if (ext->swapChain != NULL)
            {
                ext->swapChain->Release();
                ext->swapChain = NULL;
            }
            break;
        default:
            break;
        }
    }
}

// A failure sets the result to FALSE, but the walk goes on, so every other raster is still
// restored.
BOOL _gxD3D9VideoMemoryRasterListRestore(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (_geD3D9VideoMemoryRasters != NULL)
    {
        GEMESSAGE("Num Rasters Recreated: %d", NumVideoMemoryRasters);
    }
    BOOL result = TRUE;
    for (GeD3D9VideoMemoryRaster *node = _geD3D9VideoMemoryRasters; node != NULL; node = node->next)
    {
        GeRaster *raster = node->raster;
        if (raster->parent != raster)
        {
            continue;
        }
        GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
        switch (raster->cType)
        {
        case geRASTERTYPENORMAL:
        case geRASTERTYPETEXTURE:
            // A palettised raster gets its entries sent to the device palette again at its global
            // index; it is not checked as a depth texture.
            if (ext->palette != NULL)
            {
                if (FAILED(GED3D9CHECK(_GeD3DDevice->SetPaletteEntries(ext->palette->globalindex,
                                                                       ext->palette->entries),
                                       "IDirect3DDevice9_SetPaletteEntries(_GeD3DDevice, "
                                       "rasExt->palette->globalindex, (PALETTEENTRY *)(rasExt->palette->entries))")))
                {
                    result = FALSE;
                }
            }
            else if (D3D9IsDepthFormat(ext->d3dFormat) && ext->texture == NULL)
            {
                // A depth texture is made again as one level with depth-stencil usage in the
                // default pool.
                IDirect3DTexture9 *texture = NULL;
                if (FAILED(GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, 1,
                                                                   D3DUSAGE_DEPTHSTENCIL, ext->d3dFormat,
                                                                   D3DPOOL_DEFAULT, &texture, NULL),
                                       "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, "
                                       "1, D3DUSAGE_DEPTHSTENCIL, rasExt->d3dFormat, D3DPOOL_DEFAULT, "
                                       "&(rasExt->texture), NULL)")))
                {
                    result = FALSE;
                }
                ext->texture = texture;
            }
            break;
        case geRASTERTYPECAMERATEXTURE:
            if (ext->texture == NULL && !RestoreCameraTexture(raster, ext))
            {
                result = FALSE;
            }
            break;
        case geRASTERTYPEZBUFFER:
            // A NULL texture means the Z buffer had a surface of its own. A new one is made in the
            // format chosen now, at least 1 by 1, with the present parameters' multisample type
            // and quality so it matches the back buffer.
            if (ext->texture == NULL)
            {
                ext->d3dFormat = D3D9ChooseZBufferFormat();
                IDirect3DSurface9 *surface = NULL;
                if (FAILED(GED3D9CHECK(
                        _GeD3DDevice->CreateDepthStencilSurface(
                            raster->width > 1 ? (UINT)raster->width : 1, raster->height > 1 ? (UINT)raster->height : 1,
                            ext->d3dFormat, drv->present.MultiSampleType, drv->present.MultiSampleQuality, FALSE,
                            &surface, NULL),
                        "IDirect3DDevice9_CreateDepthStencilSurface(_GeD3DDevice, max(1, raster->width), max(1, "
                        "raster->height), rasExt->d3dFormat, Present.MultiSampleType, Present.MultiSampleQuality, "
                        "FALSE, (LPSURFACE *)&(rasExt->texture), NULL)")))
                {
                    result = FALSE;
                }
                ext->texture = surface;
            }
            else
            {
                // It shared the device's surface: it follows the window.
                RECT client = {};
                // The device's depth surface is sized to the window's client area, so the raster
                // takes that size and the automatic depth format.
                GetClientRect(drv->window, &client);
                raster->width = client.right;
                raster->height = client.bottom;
                ext->texture = drv->depthStencil;
                ext->d3dFormat = drv->present.AutoDepthStencilFormat;
            }
            break;
        case geRASTERTYPECAMERA:
            // A camera on a window of its own needs a new additional swap chain; one on the main
            // window follows the new back buffer.
            if (ext->window != NULL)
            {
                if (!RestoreSwapChain(ext))
                {
                    result = FALSE;
                }
            }
            else
            {
                RestoreMainWindowCamera(raster, ext);
            }
            break;
        default:
            break;
        }
    }
    return result;
}

namespace
{
// Makes a camera texture again as a render target, cube or 2D. On a failure other than running out
// of video memory, it retries in the back buffer's format.
BOOL RestoreCameraTexture(GeRaster *raster, GeD3D9RasterExt *ext)
{
    // cFormat holds the raster format shifted right by 8, so it is shifted back to test the mipmap
    // flag. Direct3D reads 0 levels as a full chain and 1 as a single level.
    const UINT levels = (((GeUInt32)raster->cFormat << 8) & geRASTERFORMATMIPMAP) ? 0 : 1;
    const DWORD usage = ext->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    void *storage = NULL;
    HRESULT hr;
    if (ext->cube)
    {
        // A cube texture has one edge length, taken from the raster's width.
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, levels, usage | D3DUSAGE_RENDERTARGET,
                                                         ext->d3dFormat, D3DPOOL_DEFAULT,
                                                         (IDirect3DCubeTexture9 **)&storage, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, levels, "
                         "(rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0) | D3DUSAGE_RENDERTARGET, "
                         "rasExt->d3dFormat, D3DPOOL_DEFAULT, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), NULL)");
    }
    else
    {
        hr = GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, levels,
                                                     usage | D3DUSAGE_RENDERTARGET, ext->d3dFormat, D3DPOOL_DEFAULT,
                                                     (IDirect3DTexture9 **)&storage, NULL),
                         "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, levels, "
                         "(rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0) | D3DUSAGE_RENDERTARGET, "
                         "rasExt->d3dFormat, D3DPOOL_DEFAULT, &(rasExt->texture), NULL)");
    }
    // Out of video memory is returned at once, with no fallback; ext->texture stays NULL.
    if (hr == D3DERR_OUTOFVIDEOMEMORY)
    {
        return FALSE;
    }
    if (FAILED(hr))
    {
        hr = D3D9CreateBackBufferFormatTexture(raster, ext, levels, usage, &storage);
        // The raster's format fields follow the back buffer whether or not the retry succeeded.
        TakeBackBufferFormat(raster, ext);
    }
    ext->texture = storage;
    return SUCCEEDED(hr);
}

// Makes an additional swap chain for the camera's own window from the device's present parameters,
// without a depth buffer of its own.
BOOL RestoreSwapChain(GeD3D9RasterExt *ext)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    D3DPRESENT_PARAMETERS present = drv->present;
    RECT client = {};
    GetClientRect(ext->window, &client);
    present.hDeviceWindow = ext->window;
    // In windowed mode Direct3D reads a back-buffer size of 0 as the window's client size; a
    // client of zero size gets 1 instead.
    present.BackBufferWidth = client.right == 0 ? 1 : 0;
    present.BackBufferHeight = client.bottom == 0 ? 1 : 0;
    present.EnableAutoDepthStencil = FALSE;
    ext->swapChain = NULL;
    if (FAILED(GED3D9CHECK(_GeD3DDevice->CreateAdditionalSwapChain(&present, &ext->swapChain),
                           "IDirect3DDevice9_CreateAdditionalSwapChain(_GeD3DDevice, &present, &(rasExt->swapChain))")))
    {
        ext->swapChain = NULL;
        return FALSE;
    }
    IDirect3DSurface9 *backBuffer = NULL;
    if (FAILED(ext->swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
    {
        return FALSE;
    }
    // The swap chain keeps its back buffer alive.
    backBuffer->Release();
    ext->texture = backBuffer;
    ext->d3dFormat = present.BackBufferFormat;
    return TRUE;
}

// On each axis where the raster differs from the back buffer, it is rescaled by back-buffer size
// over mode size. Example: width 640, back buffer 800, mode 1024 gives 640*800/1024 = 500. A mode
// size of 0 skips the axis, so there is no division by zero.
void RestoreMainWindowCamera(GeRaster *raster, GeD3D9RasterExt *ext)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    const GeUInt32 modeWidth = drv->currentMode.width;
    const GeUInt32 modeHeight = drv->currentMode.height;
    if (modeWidth != 0 && (GeUInt32)raster->width != drv->present.BackBufferWidth)
    {
        raster->width = (GeInt32)((GeUInt32)raster->width * drv->present.BackBufferWidth / modeWidth);
    }
    if (modeHeight != 0 && (GeUInt32)raster->height != drv->present.BackBufferHeight)
    {
        raster->height = (GeInt32)((GeUInt32)raster->height * drv->present.BackBufferHeight / modeHeight);
    }
    TakeBackBufferFormat(raster, ext);
}

// The format table is indexed by the format value only below MAX_PIXEL_FORMATS. Otherwise only
// d3dFormat changes, and alpha, depth and raster format keep their old values.
void TakeBackBufferFormat(GeRaster *raster, GeD3D9RasterExt *ext)
{
    const D3DFORMAT backBuffer = _geD3D9Driver.present.BackBufferFormat;
    ext->d3dFormat = backBuffer;
    if ((GeUInt32)backBuffer < MAX_PIXEL_FORMATS)
    {
        const GeD3D9FormatInfo *info = &_geD3D9FormatTable[backBuffer];
        ext->alpha = info->alpha;
        raster->depth = info->depth;
        // Stored shifted right by 8, as RestoreCameraTexture's mipmap test expects.
        raster->cFormat = (GeUInt8)(info->rasterFormat >> 8);
    }
}
} // namespace
