// d3d9reset.cpp - keeping the Direct3D 9 device alive: everything that lives in
// video memory is released before each reset and restored after it, a lost
// device is reset when it is ready again, and scenes open only on a device that
// can render. Also the cached render-target setters and small device queries.
#include "driver/d3d9/d3d9frame.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9im2d.h"
#include "driver/d3d9/d3d9im3d.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "driver/d3d9/d3d9vidmem.h"
#include "geraster.h"

// Drops everything tied to video memory before a device reset. Caches are cleared but lights kept,
// targets and depth go back to the device's own surfaces through the cached setters, the
// immediate-mode renderers and dynamic buffers are closed, and the release callback runs last.
// Always returns TRUE.
BOOL D3D9DeviceReleaseVideoMemory(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    GEMESSAGE("Releasing video memory");
    D3D9ClearCacheKeepLights();
    D3D9UnbindDeviceResources();

    _geD3D9SetRenderTarget(0, drv->backBuffer);
    for (GeUInt32 index = 1; index < MAX_RENDERTARGETS; index++)
    {
        // Only bound slots get a NULL call; slot 0 is pointed back at the back buffer instead,
        // since Direct3D 9 does not accept NULL for it.
        if (drv->renderTargets[index] != NULL)
        {
            _geD3D9SetRenderTarget(index, NULL);
        }
    }
    _geD3D9SetDepthStencilSurface(drv->depthStencil);

    _geD3D9Im2DRenderClose();
    _geD3D9Im3DRenderClose();
    _geD3D9DynamicVertexBufferRelease();
    _gxD3D9VideoMemoryRasterListRelease();
    GeFreeListPurgeAllFreeLists();
    if (drv->releaseCallback != NULL)
    {
        drv->releaseCallback();
    }
    return TRUE;
}

BOOL D3D9DeviceRestoreVideoMemory(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    GEMESSAGE("Restoring video memory");

    IDirect3DSurface9 *surface = NULL;
    // The getter adds a reference, which is released at once, so the driver keeps these pointers
    // without a reference of its own while the device holds the surfaces.
    if (SUCCEEDED(GED3D9CHECK(_GeD3DDevice->GetRenderTarget(0, &surface),
                              "IDirect3DDevice9_GetRenderTarget(_GeD3DDevice, 0, &_GeD3D9BackBuffer)")))
    {
        surface->Release();
        drv->backBuffer = surface;
    }
    surface = NULL;
    if (SUCCEEDED(GED3D9CHECK(_GeD3DDevice->GetDepthStencilSurface(&surface),
                              "IDirect3DDevice9_GetDepthStencilSurface(_GeD3DDevice, &_GeD3D9DepthStencilSurface)")))
    {
        surface->Release();
        drv->depthStencil = surface;
    }
    // The reset gave the device new targets: the caches must not skip them.
    for (IDirect3DSurface9 *&target : drv->renderTargets)
    {
        target = NULL;
    }
    drv->depthStencilCache = NULL;

    // The && chain stops at the first failure: dynamic buffers are restored only after the
    // rasters, and render states and lights only after both.
    BOOL restored = _gxD3D9VideoMemoryRasterListRestore() && _geD3D9DynamicVertexBufferRestore();
    if (restored)
    {
        _geD3D9RenderStateReset();
        restored = D3D9RestoreCacheLights();
    }
    // Immediate mode 3D's buffers exist only while its pipelines do.
    if (restored)
    {
        restored = _geD3D9Im2DRenderOpen() && (!_geD3D9Im3D.pipelinesMade || _geD3D9Im3DRenderOpen());
    }
    // The restore callback runs whether or not the restore succeeded.
    if (drv->restoreCallback != NULL)
    {
        drv->restoreCallback();
    }
    return restored;
}

// Any cooperative-level result other than DEVICENOTRESET is returned as is: D3D_OK gives TRUE, and
// a device that is still lost gives FALSE until it can be reset. A resettable device is released,
// reset and restored here.
BOOL _geD3D9TestState(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    HRESULT hr = _GeD3DDevice->TestCooperativeLevel();
    if (hr != D3DERR_DEVICENOTRESET)
    {
        return SUCCEEDED(hr);
    }
    GED3D9MESSAGE("_geD3D9TestState", "DEVICE LOST");
    D3D9DeviceReleaseVideoMemory();
    hr = GED3D9CHECK(_GeD3DDevice->Reset(&drv->present), "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)");
    // Only a windowed device retries, after taking the desktop's current format for the back
    // buffer and the recorded mode.
    if (hr == D3DERR_INVALIDCALL && drv->present.Windowed)
    {
        // The desktop changed format while the device was lost.
        D3DDISPLAYMODE mode = {};
        // The mode starts zeroed, so the retry uses format 0 if this query writes nothing.
        drv->d3d->GetAdapterDisplayMode(drv->adapter, &mode);
        drv->currentMode.format = mode.Format;
        drv->currentMode.depth = D3D9FindDepth(mode.Format);
        drv->present.BackBufferFormat = mode.Format;
        hr = GED3D9CHECK(_GeD3DDevice->Reset(&drv->present), "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)");
    }
    if (FAILED(hr))
    {
        return FALSE;
    }
    // The restore's result is not used; TRUE means the reset itself succeeded.
    D3D9DeviceRestoreVideoMemory();
    return TRUE;
}

// A failed state test also clears insideScene, since a lost or reset device has no open scene. A
// call while already inside a scene returns TRUE without a second BeginScene.
BOOL _geD3D9BeginScene(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (!_geD3D9TestState())
    {
        drv->insideScene = FALSE;
        return FALSE;
    }
    if (drv->insideScene)
    {
        return TRUE;
    }
    if (FAILED(GED3D9CHECK(_GeD3DDevice->BeginScene(), "IDirect3DDevice9_BeginScene(_GeD3DDevice)")))
    {
        return FALSE;
    }
    drv->insideScene = TRUE;
    return TRUE;
}

// Compares with the cached pointer and skips the device call when they are equal. The cache is
// updated before the call is made.
BOOL _geD3D9SetRenderTarget(GeUInt32 index, IDirect3DSurface9 *surface)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (!(index < MAX_RENDERTARGETS))
    {
        GED3D9ASSERTTEXT("index < MAX_RENDERTARGETS");
        return FALSE;
    }
    if (drv->renderTargets[index] == surface)
    {
        return TRUE;
    }
    drv->renderTargets[index] = surface;
    return SUCCEEDED(GED3D9CHECK(_GeD3DDevice->SetRenderTarget(index, surface),
                                 "IDirect3DDevice9_SetRenderTarget(_GeD3DDevice, index, surface)"));
}

// Same caching as the render-target setter, with no result returned.
void _geD3D9SetDepthStencilSurface(IDirect3DSurface9 *surface)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (drv->depthStencilCache != surface)
    {
        drv->depthStencilCache = surface;
        GED3D9CHECK(_GeD3DDevice->SetDepthStencilSurface(surface),
                    "IDirect3DDevice9_SetDepthStencilSurface(_GeD3DDevice, surface)");
    }
}

// NULL raster unbinds the slot. The level-0 surface of the raster's parent texture is bound, then
// its reference is released, so the cache keeps the pointer while the device holds its own
// reference for as long as it stays bound.
BOOL GeD3D9SetRenderTarget(GeUInt32 index, GeRaster *raster)
{
    IDirect3DSurface9 *surface = NULL;
    if (raster != NULL)
    {
        surface = D3D9TextureLevelSurface(GED3D9RASTEREXT(GeRasterGetParent(raster)), 0);
    }
    BOOL result = _geD3D9SetRenderTarget(index, surface);
    if (surface != NULL)
    {
        surface->Release();
    }
    return result;
}

// Returns the cached pointer, which is NULL after a restore or after GeD3D9GetCurrentD3DDevice
// until the slot is set again.
IDirect3DSurface9 *GeD3D9GetCurrentD3DRenderTarget(GeUInt32 index)
{
    if (!(index < MAX_RENDERTARGETS))
    {
        GED3D9ASSERTTEXT("index < MAX_RENDERTARGETS");
        return NULL;
    }
    return _geD3D9Driver.renderTargets[index];
}

// The caller gets the raw device and can change it directly, so the cached targets are emptied and
// the next setter call always reaches the device.
IDirect3DDevice9 *GeD3D9GetCurrentD3DDevice(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    D3D9ClearCache();
    for (IDirect3DSurface9 *&target : drv->renderTargets)
    {
        target = NULL;
    }
    drv->depthStencilCache = NULL;
    return _GeD3DDevice;
}

// TRUE as soon as any of the five DXT formats is accepted as a texture format under the current
// display format.
BOOL GeD3D9DeviceSupportsDXTTexture(void)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    const D3DFORMAT formats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    for (D3DFORMAT format : formats)
    {
        if (SUCCEEDED(drv->d3d->CheckDeviceFormat(drv->adapter, drv->deviceType, drv->currentMode.format, 0,
                                                  D3DRTYPE_TEXTURE, format)))
        {
            return TRUE;
        }
    }
    return FALSE;
}

// Only stored here, for use by other code.
void GeD3D9SetStencilClear(GeUInt32 value)
{
    _geD3D9Driver.stencilClearValue = value;
}

GeUInt32 GeD3D9GetStencilClear(void)
{
    return _geD3D9Driver.stencilClearValue;
}
