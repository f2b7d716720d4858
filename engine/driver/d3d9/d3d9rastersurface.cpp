// d3d9rastersurface.cpp - the surfaces behind a raster's storage (see
// d3d9rasterops.h) and the filter of surface-to-surface copies.
#include "driver/d3d9/d3d9rasterops.h"

#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"

IDirect3DSurface9 *D3D9RasterSurface(const GeRaster *top, UINT level)
{
    const GeD3D9RasterExt *ext = GED3D9RASTEREXT(top);
    // A camera raster has a single surface, so the level is ignored. A swap-chain camera keeps
    // that surface in ext->texture; otherwise the driver's back buffer is used.
    if (top->cType == geRASTERTYPECAMERA)
    {
        IDirect3DSurface9 *surface =
            ext->swapChain != NULL ? (IDirect3DSurface9 *)ext->texture : _geD3D9Driver.backBuffer;
        if (surface != NULL)
        {
            // The reference is added here so callers release every surface from this function
            // alike.
            surface->AddRef();
        }
        return surface;
    }
    return D3D9TextureLevelSurface(ext, level);
}

IDirect3DSurface9 *D3D9TextureLevelSurface(const GeD3D9RasterExt *ext, UINT level)
{
    IDirect3DSurface9 *surface = NULL;
    if (ext->texture == NULL)
    {
        return NULL;
    }
    if (ext->cube)
    {
        ((IDirect3DCubeTexture9 *)ext->texture)->GetCubeMapSurface((D3DCUBEMAP_FACES)ext->face, level, &surface);
    }
    else
    {
        ((IDirect3DTexture9 *)ext->texture)->GetSurfaceLevel(level, &surface);
    }
    return surface;
}

UINT D3D9TextureLevelHeight(const GeD3D9RasterExt *ext, UINT level)
{
    D3DSURFACE_DESC desc = {};
    if (ext->texture == NULL)
    {
        return 0;
    }
    const HRESULT hr = ext->cube ? ((IDirect3DCubeTexture9 *)ext->texture)->GetLevelDesc(level, &desc)
                                 : ((IDirect3DTexture9 *)ext->texture)->GetLevelDesc(level, &desc);
    // A failed description query also gives 0.
    return SUCCEEDED(hr) ? desc.Height : 0;
}

RECT D3D9RasterRect(const GeRaster *raster)
{
    // Right and bottom are exclusive. For an offset of 16 and a width of 32, the rectangle runs
    // from 16 to 48.
    RECT rect = {raster->nOffsetX, raster->nOffsetY, raster->nOffsetX + raster->width,
                 raster->nOffsetY + raster->height};
    return rect;
}

D3DTEXTUREFILTERTYPE D3D9StretchRectFilter(BOOL scaled)
{
    const DWORD caps = _GeD3D9DeviceCaps.StretchRectFilterCaps;
    if (scaled)
    {
        // Linear filtering is chosen only if the device reports linear minification or
        // magnification for StretchRect; otherwise no filter is used.
        return (caps & (D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR)) ? D3DTEXF_LINEAR : D3DTEXF_NONE;
    }
    return (caps & (D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT)) ? D3DTEXF_POINT : D3DTEXF_NONE;
}
