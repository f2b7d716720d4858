// d3d9rasterdraw.cpp - drawing one raster into the raster context (see
// d3d9rasterops.h). Which way depends on the two rasters' types: between
// surfaces the device copies (render targets by stretching, system-memory
// data through the update and read-back calls the platform allows); texture
// sources into a render target are drawn as a textured quad by immediate-mode
// 2D. Combinations the device cannot do are refused.
#include "driver/d3d9/d3d9rasterops.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9im2d.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"

namespace
{
constexpr GeUInt8 UNUSEDRASTERTYPE = 3;

BOOL RenderAt(GeRaster *source, const void *position, BOOL blend);
BOOL RenderGeneric(GeRaster *source, const GeRect *placement, BOOL scaled, BOOL blend);
BOOL CopyQuad(GeRaster *source, GeRaster *context, const GeRect *placement, BOOL scaled);
BOOL IsRenderTarget(const GeRaster *raster);
BOOL Refuse(void);
} // namespace

BOOL _geD3D9RasterRender(void *raster, void *position, GeInt32 /*in*/)
{
    return RenderAt((GeRaster *)raster, position, TRUE);
}

BOOL _geD3D9RasterRenderScaled(void *raster, void *rect, GeInt32 /*in*/)
{
    if (raster == NULL || rect == NULL)
    {
        return FALSE;
    }
    return RenderGeneric((GeRaster *)raster, (const GeRect *)rect, TRUE, TRUE);
}

// Blending is all that tells the fast draw from the other: it matters only to
// the textured quad.
BOOL _geD3D9RasterRenderFast(void *raster, void *position, GeInt32 /*in*/)
{
    return RenderAt((GeRaster *)raster, position, FALSE);
}

namespace
{
BOOL RenderAt(GeRaster *source, const void *position, BOOL blend)
{
    if (source == NULL || position == NULL)
    {
        return FALSE;
    }
    const GeInt32 *xy = (const GeInt32 *)position;
    const GeRect placement = {xy[0], xy[1], 0, 0};
    return RenderGeneric(source, &placement, FALSE, blend);
}

BOOL RenderGeneric(GeRaster *source, const GeRect *placement, BOOL scaled, BOOL blend)
{
    GeRaster *context = D3D9CurrentRasterContext();
    if (context == NULL)
    {
        return Refuse();
    }
    const GeUInt8 sourceType = source->cType;
    if (sourceType == geRASTERTYPEZBUFFER || sourceType > geRASTERTYPECAMERATEXTURE)
    {
        return Refuse();
    }
    switch (context->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
        return sourceType == UNUSEDRASTERTYPE || CopyQuad(source, context, placement, scaled) || Refuse();
    case geRASTERTYPECAMERA:
    case geRASTERTYPECAMERATEXTURE:
        if (sourceType == UNUSEDRASTERTYPE)
        {
            return TRUE;
        }
        if (sourceType == geRASTERTYPECAMERA)
        {
            return CopyQuad(source, context, placement, scaled) || Refuse();
        }
        // A texture drawn into a render target is a textured quad of
        // immediate-mode 2D.
        return D3D9RasterTexturedQuad(source, context, placement, scaled, blend);
    default:
        return Refuse();
    }
}

BOOL CopyQuad(GeRaster *source, GeRaster *context, const GeRect *placement, BOOL scaled)
{
    GeRaster *sourceTop = GeRasterGetParent(source);
    GeRaster *contextTop = GeRasterGetParent(context);
    IDirect3DSurface9 *sourceSurface = D3D9RasterSurface(sourceTop, 0);
    IDirect3DSurface9 *destinationSurface = D3D9RasterSurface(contextTop, 0);
    HRESULT hr = D3DERR_INVALIDCALL;
    if (sourceSurface != NULL && destinationSurface != NULL)
    {
        const RECT sourceRect = D3D9RasterRect(source);
        const LONG left = context->nOffsetX + placement->x;
        const LONG top = context->nOffsetY + placement->y;
        const RECT destinationRect = {left, top, left + (scaled ? placement->w : source->width),
                                      top + (scaled ? placement->h : source->height)};
        const POINT point = {left, top};
        const BOOL sourceIsTarget = IsRenderTarget(sourceTop);
        if (!IsRenderTarget(contextTop) && sourceIsTarget)
        {
            hr = GED3D9CHECK(_GeD3DDevice->GetRenderTargetData(sourceSurface, destinationSurface),
                             "IDirect3DDevice9_GetRenderTargetData(_GeD3DDevice, surfaceSrc, surfaceDest)");
        }
        else if (!sourceIsTarget)
        {
            hr = GED3D9CHECK(_GeD3DDevice->UpdateSurface(sourceSurface, &sourceRect, destinationSurface, &point),
                             "IDirect3DDevice9_UpdateSurface(_GeD3DDevice, surfaceSrc, &rectSrc, surfaceDest, &pt)");
        }
        else
        {
            hr = GED3D9CHECK(_GeD3DDevice->StretchRect(sourceSurface, &sourceRect, destinationSurface, &destinationRect,
                                                       D3D9StretchRectFilter(scaled)),
                             "IDirect3DDevice9_StretchRect(_GeD3DDevice, surfaceSrc, &rectSrc, surfaceDest, "
                             "&rectDest, filter)");
        }
    }
    if (sourceSurface != NULL)
    {
        sourceSurface->Release();
    }
    if (destinationSurface != NULL)
    {
        destinationSurface->Release();
    }
    return SUCCEEDED(hr);
}

BOOL IsRenderTarget(const GeRaster *raster)
{
    return raster->cType == geRASTERTYPECAMERA || raster->cType == geRASTERTYPECAMERATEXTURE;
}

BOOL Refuse(void)
{
    GEERROR(E_GE_DEVICEERROR, "SRC, DST Raster render combination not supported");
    return FALSE;
}
} // namespace
