// d3d9window.cpp - a camera on another window of a windowed device (see
// d3d9window.h): the camera raster has no storage of its own, the swap chain's
// back buffer is its storage, and showing it presents that swap chain.
#include "driver/d3d9/d3d9window.h"

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9raster.h"
#include "gecamera.h"
#include "geraster.h"

#include "platform/win32.h"

BOOL GeD3D9CameraAttachWindow(GeCamera *camera, HWND window)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    GEASSERT(camera);
    // Only a windowed device can hold extra swap chains, so a fullscreen device, like a NULL
    // camera, is refused before any raster is touched.
    if (camera == NULL || !drv->present.Windowed)
    {
        return FALSE;
    }
    if (window == drv->window)
    {
        GEMESSAGE("This function should not be called for the main window!.");
        return FALSE;
    }
    // The whole window rectangle, borders included, is used only to see whether the window has any
    // width or height.
    RECT outer = {};
    GetWindowRect(window, &outer);

    // Each raster is detached from the camera before it is destroyed, so the camera never points
    // at freed storage.
    GeRaster *old = camera->frameBuffer;
    if (old != NULL)
    {
        GeCameraSetRaster(camera, NULL);
        GeRasterDestroy(old);
    }
    old = camera->zBuffer;
    if (old != NULL)
    {
        GeCameraSetZRaster(camera, NULL);
        GeRasterDestroy(old);
    }

    // The copy keeps the main window's format and swap settings and changes only size, target
    // window and depth handling.
    D3DPRESENT_PARAMETERS present = drv->present;
    // A zero size lets Direct3D take it from the window's client area; a window with no width or
    // height gets 1 instead.
    present.BackBufferWidth = (outer.right - outer.left) > 0 ? 0 : 1;
    present.BackBufferHeight = (outer.bottom - outer.top) > 0 ? 0 : 1;
    present.hDeviceWindow = window;
    // Depth comes from the separate Z raster made below, not from the swap chain.
    present.EnableAutoDepthStencil = FALSE;
    IDirect3DSwapChain9 *swapChain = NULL;
    if (GED3D9CHECK(_GeD3DDevice->CreateAdditionalSwapChain(&present, &swapChain),
                    "IDirect3DDevice9_CreateAdditionalSwapChain(_GeD3DDevice, &present, &swapChain)") != D3D_OK)
    {
        return FALSE;
    }
    IDirect3DSurface9 *backBuffer = NULL;
    if (FAILED(swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
    {
        swapChain->Release();
        return FALSE;
    }
    D3DSURFACE_DESC desc = {};
    backBuffer->GetDesc(&desc);

    // The raster is asked not to allocate storage, because the back buffer fetched above becomes
    // its storage.
    GeRaster *raster = GeRasterCreate((GeInt32)desc.Width, (GeInt32)desc.Height, 0,
                                      geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    if (raster != NULL)
    {
        GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
        raster->width = (GeInt32)desc.Width;
        raster->height = (GeInt32)desc.Height;
        // The format table is indexed by the Direct3D format only when that value is inside the
        // table; otherwise depth, cFormat and alpha keep what GeRasterCreate set.
        if ((GeUInt32)desc.Format < MAX_PIXEL_FORMATS)
        {
            raster->depth = _geD3D9FormatTable[desc.Format].depth;
            raster->cFormat = (GeUInt8)(_geD3D9FormatTable[desc.Format].rasterFormat >> 8);
            ext->alpha = _geD3D9FormatTable[desc.Format].alpha;
        }
        ext->texture = backBuffer;
        ext->d3dFormat = desc.Format;
        ext->swapChain = swapChain;
        ext->window = window;
        GeCameraSetRaster(camera, raster);
    }
    else
    {
        swapChain->Release();
    }

    GeRaster *zRaster = GeRasterCreate((GeInt32)desc.Width, (GeInt32)desc.Height, 0, geRASTERTYPEZBUFFER);
    if (zRaster != NULL)
    {
        GeCameraSetZRaster(camera, zRaster);
    }
    backBuffer->Release();
    return TRUE;
}
