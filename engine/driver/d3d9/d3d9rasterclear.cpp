// d3d9rasterclear.cpp - clearing a rectangle of the raster context (see
// d3d9rasterops.h): render targets and default-pool textures through the
// device, managed textures by filling their locked pixels, Z buffers to the
// far plane. Rectangles are clipped to the context first.
#include "driver/d3d9/d3d9rasterops.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"

namespace
{
// The helpers are declared ahead so that the two exported entry points, defined before them, can
// call them.
BOOL ClearGeneric(GeRect rect, GeUInt32 pixelValue);
D3DCOLOR ContextColor(const GeRaster *context, GeUInt32 pixelValue);
BOOL ColorFill(const GeRaster *top, const RECT *rect, D3DCOLOR color);
BOOL FillLocked(GeRaster *context, const GeRect *rect, GeUInt32 pixelValue);
GeUInt8 NearestPaletteIndex(const PALETTEENTRY *entries, GeUInt32 pixelValue);
} // namespace

// The rect argument is read as a GeRect in context coordinates and copied by value, so the
// clipping in ClearGeneric never changes the caller's rectangle; the signed pixel value is passed
// on as its unsigned bits.
BOOL _geD3D9RasterClearRect(void * /*out*/, void *rect, GeInt32 pixelValue)
{
    return ClearGeneric(*(const GeRect *)rect, (GeUInt32)pixelValue);
}

BOOL _geD3D9RasterClear(void * /*out*/, void * /*inOut*/, GeInt32 pixelValue)
{
    const GeRaster *context = D3D9CurrentRasterContext();
    // With no context the rectangle is empty and ClearGeneric records the error; otherwise it
    // covers the whole context, e.g. 0, 0, 640, 480.
    const GeRect all = {0, 0, context != NULL ? context->width : 0, context != NULL ? context->height : 0};
    return ClearGeneric(all, (GeUInt32)pixelValue);
}

namespace
{
BOOL ClearGeneric(GeRect rect, GeUInt32 pixelValue)
{
    GeRaster *context = D3D9CurrentRasterContext();
    if (context == NULL)
    {
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    // Only the part inside the context is cleared.
    GeInt64 left = rect.x > 0 ? rect.x : 0;
    GeInt64 top = rect.y > 0 ? rect.y : 0;
    // The sums are taken in 64 bits so that x + w cannot overflow; e.g. x = -10, w = 50 on a
    // context 32 wide gives left 0 and right min(40, 32) = 32.
    GeInt64 right = (GeInt64)rect.x + rect.w < context->width ? (GeInt64)rect.x + rect.w : context->width;
    GeInt64 bottom = (GeInt64)rect.y + rect.h < context->height ? (GeInt64)rect.y + rect.h : context->height;
    // A rectangle wholly outside the context, or one with zero or negative size, clears nothing
    // but still succeeds.
    if (right <= left || bottom <= top)
    {
        return TRUE;
    }
    rect = {(GeInt32)left, (GeInt32)top, (GeInt32)(right - left), (GeInt32)(bottom - top)};
    // Device rectangles are in the top raster's space: the clipped rectangle is shifted by the
    // context's offsets, so offset 100, 50 turns 0, 0, 32, 16 into left 100, top 50, right 132,
    // bottom 66.
    const RECT device = {context->nOffsetX + rect.x, context->nOffsetY + rect.y, context->nOffsetX + rect.x + rect.w,
                         context->nOffsetY + rect.y + rect.h};
    const D3DRECT clearRect = {device.left, device.top, device.right, device.bottom};
    GeRaster *topRaster = GeRasterGetParent(context);
    GeD3D9DriverState *drv = &_geD3D9Driver;
    switch (context->cType)
    {
    case geRASTERTYPECAMERA:
        // The camera clear works on whatever is bound, so the back buffer and the driver's
        // depth-stencil are bound first; only D3DCLEAR_TARGET is set, so the Z and stencil
        // arguments have no effect.
        _geD3D9SetRenderTarget(0, drv->backBuffer);
        _geD3D9SetDepthStencilSurface(drv->depthStencil);
        GED3D9CHECK(_GeD3DDevice->Clear(1, &clearRect, D3DCLEAR_TARGET, ContextColor(context, pixelValue), 1.0f, 0),
                    "IDirect3DDevice9_Clear(_GeD3DDevice, 1, &rectClear, D3DCLEAR_TARGET, packedColor8888, "
                    "MAXZBUFFERVALUE, 0)");
        return TRUE;
    case geRASTERTYPECAMERATEXTURE:
        // Camera textures are filled through their level-0 surface with ColorFill rather than
        // Clear, so the bound render target stays as it is.
        ColorFill(topRaster, &device, ContextColor(context, pixelValue));
        return TRUE;
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE: {
        IDirect3DTexture9 *texture = (IDirect3DTexture9 *)GED3D9RASTEREXT(topRaster)->texture;
        if (texture == NULL)
        {
            GED3D9ASSERTTEXT("rasterExt->texture != NULL");
            return FALSE;
        }
        D3DSURFACE_DESC desc = {};
        // Only non-cube textures in the default pool are filled by the device; managed or
        // system-memory textures, cube rasters and a failed level query all fall back to locking.
        if (!GED3D9RASTEREXT(topRaster)->cube && SUCCEEDED(texture->GetLevelDesc(0, &desc)) &&
            desc.Pool == D3DPOOL_DEFAULT)
        {
            ColorFill(topRaster, &device, ContextColor(context, pixelValue));
            return TRUE;
        }
        return FillLocked(context, &rect, pixelValue);
    }
    case geRASTERTYPEZBUFFER:
        // The Z buffer is bound only for the clear, which sets it to 1.0, the far plane; the
        // driver's own depth-stencil surface is then put back.
        _geD3D9SetDepthStencilSurface((IDirect3DSurface9 *)GED3D9RASTEREXT(topRaster)->texture);
        GED3D9CHECK(_GeD3DDevice->Clear(1, &clearRect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
                    "IDirect3DDevice9_Clear(_GeD3DDevice, 1, &rectClear, D3DCLEAR_ZBUFFER, 0, MAXZBUFFERVALUE, 0)");
        _geD3D9SetDepthStencilSurface(drv->depthStencil);
        return TRUE;
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
}

// A pixel value of the context's format as an 8888 colour.
D3DCOLOR ContextColor(const GeRaster *context, GeUInt32 pixelValue)
{
    // A value for a 32-bit context is taken as already 8888.
    if (context->depth == 32)
    {
        return pixelValue;
    }
    GeRGBA color = {0, 0, 0, 0};
    GeUInt32 packed = 0;
    // The context's format byte is shifted back into bits 8-15 of an engine format word; if the
    // conversion fails, the colour stays 0.
    if (_geD3D9PixelToRGB(&color, &pixelValue, (GeInt32)context->cFormat << 8))
    {
        _geD3D9RGBToPixel(&packed, &color, geRASTERFORMAT8888);
    }
    return packed;
}

BOOL ColorFill(const GeRaster *top, const RECT *rect, D3DCOLOR color)
{
    // The surface reference returned here is released after the fill, whatever the fill's result.
    IDirect3DSurface9 *surface = D3D9RasterSurface(top, 0);
    if (surface == NULL)
    {
        return FALSE;
    }
    const HRESULT hr = _GeD3DDevice->ColorFill(surface, rect, color);
    surface->Release();
    return SUCCEEDED(hr);
}

// Managed textures cannot be filled by the device: their level 0 is locked
// and written pixel by pixel.
BOOL FillLocked(GeRaster *context, const GeRect *rect, GeUInt32 pixelValue)
{
    GeUInt8 *pixels = NULL;
    // rect is in context coordinates as clipped by ClearGeneric, and rows step by the context's
    // stride.
    if (!_geD3D9RasterLock(&pixels, context, geRASTERLOCKWRITE))
    {
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    const GeD3D9Palette *palette = GED3D9RASTEREXT(GeRasterGetParent(context))->palette;
    const GeInt32 depth = context->depth;
    // Only 32-bit, 16-bit and palettized 8-bit layouts are written; any other layout is unlocked
    // before the error, so the lock is not left held.
    if (!(depth == 32 || depth == 16 || (depth == 8 && palette != NULL)))
    {
        _geD3D9RasterUnlock(NULL, context, 0);
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    // For 8 bits the nearest palette index is found once, not per pixel; at 16 bits only the low
    // 16 bits of the value are written.
    const GeUInt8 index = depth == 8 ? NearestPaletteIndex(palette->entries, pixelValue) : 0;
    for (GeInt32 y = rect->y; y < rect->y + rect->h; y++)
    {
        GeUInt8 *row = pixels + (size_t)y * (size_t)context->stride;
        for (GeInt32 x = rect->x; x < rect->x + rect->w; x++)
        {
            if (depth == 32)
            {
                ((GeUInt32 *)row)[x] = pixelValue;
            }
            else if (depth == 16)
            {
                ((GeUInt16 *)row)[x] = (GeUInt16)pixelValue;
            }
            else
            {
                row[x] = index;
            }
        }
    }
    _geD3D9RasterUnlock(NULL, context, 0);
    return TRUE;
}

// The entry nearest to the value read as red, green, blue, alpha (lowest byte
// first); the first on a tie.
GeUInt8 NearestPaletteIndex(const PALETTEENTRY *entries, GeUInt32 pixelValue)
{
    const GeInt32 wanted[4] = {(GeInt32)(pixelValue & 0xFF), (GeInt32)((pixelValue >> 8) & 0xFF),
                               (GeInt32)((pixelValue >> 16) & 0xFF), (GeInt32)(pixelValue >> 24)};
    GeUInt32 bestDistance = 0xFFFFFFFFu;
    GeUInt8 best = 0;
    // Distance is the sum of squared channel differences, at most 4 x 255 x 255 = 260100, so it
    // fits easily; an exact match ends the search early.
    for (GeUInt32 index = 0; index < 256; index++)
    {
        const PALETTEENTRY *entry = &entries[index];
        // peFlags serves as the alpha channel in the comparison.
        const GeInt32 have[4] = {entry->peRed, entry->peGreen, entry->peBlue, entry->peFlags};
        GeUInt32 distance = 0;
        for (int channel = 0; channel < 4; channel++)
        {
            const GeInt32 difference = have[channel] - wanted[channel];
            distance += (GeUInt32)(difference * difference);
        }
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = (GeUInt8)index;
            if (distance == 0)
            {
                break;
            }
        }
    }
    return best;
}
} // namespace
