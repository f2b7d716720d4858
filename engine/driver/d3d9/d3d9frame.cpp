// d3d9frame.cpp - the Direct3D 9 frame cycle (see d3d9frame.h): camera clear,
// begin update, end update and raster show, each bringing the device in line
// with the window the camera draws into first.
#include "driver/d3d9/d3d9frame.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "driver/d3d9/d3d9window.h"
#include "gecamera.h"
#include "geframe.h"
#include "geraster.h"
#include "plcore/gex87.h"

#include "platform/win32.h"

// Module state.
D3DMATRIX _geD3D9ViewMatrix;
// The projection starts as the identity. Begin update rewrites only _11, _22, _31, _32, _33, _34,
// _41, _42, _43 and _44, so _12, _13, _14, _21, _23 and _24 keep their zero from here.
D3DMATRIX _geD3D9ProjectionMatrix = {{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, 1.0f}}};
// Set back to NULL whenever begin update writes new view and projection matrices, so a cached
// product from the previous camera is never reused.
D3DMATRIX *_geD3D9ViewProjectionCache = NULL;

namespace
{
// The camera's frame raster, its top-level raster and that raster's extension.
struct CameraTarget
{
    // The camera's frame buffer, which may be a sub-raster whose nOffsetX/nOffsetY place it inside
    // its parent.
    GeRaster *raster;
    // The parent from GeRasterGetParent; its cType and level-0 size decide which render path is
    // taken.
    GeRaster *top;
    // The extension of top; a non-NULL swapChain marks a raster presented into its own window, and
    // the clear and begin paths then bind ext->texture directly as the render-target surface.
    GeD3D9RasterExt *ext;
};

BOOL FollowWindow(GeCamera *camera, const GeChar *function, CameraTarget *target);
BOOL FollowSwapChainWindow(GeCamera *camera, CameraTarget *target);
BOOL FollowMainWindow(const GeChar *function);
void ReadTarget(GeCamera *camera, CameraTarget *target);
IDirect3DSurface9 *ZRasterSurface(GeRaster *zRaster);
DWORD DepthClearFlags(DWORD clearFlags, IDirect3DSurface9 *depth);
void SetRasterViewport(const GeRaster *raster);
void CopyBackBufferRect(const GeRaster *raster, IDirect3DSurface9 *destination);
} // namespace

// Picks one of three paths: a swap-chain raster, a camera texture, or the main back buffer. Each
// path binds a target and depth surface, sets the viewport and clears. It is FALSE only when the
// window cannot be followed or a camera texture has no level-0 surface.
BOOL _geD3D9CameraClear(void *cameraIn, void *colorIn, GeInt32 flags)
{
    GeCamera *camera = (GeCamera *)cameraIn;
    GeD3D9DriverState *drv = &_geD3D9Driver;
    CameraTarget target;
    if (!FollowWindow(camera, "_geD3D9CameraClear", &target))
    {
        return FALSE;
    }

    // The colour stays 0 unless an image clear is asked for and a colour is given. Packing is
    // ARGB: RGBA(255,128,0,255) gives 0xFF000000 | 0x00FF0000 | 0x8000 | 0 = 0xFFFF8000.
    D3DCOLOR packedColor = 0;
    if (flags & geCAMERACLEARIMAGE)
    {
        const GeRGBA *color = (const GeRGBA *)colorIn;
        GEASSERT(color != NULL);
        if (color != NULL)
        {
            packedColor = ((D3DCOLOR)color->alpha << 24) | ((D3DCOLOR)color->red << 16) |
                          ((D3DCOLOR)color->green << 8) | (D3DCOLOR)color->blue;
        }
    }
    GeRaster *zRaster = camera->zBuffer;

    // Swap-chain path: the viewport starts at 0,0 with the raster's full width and height rather
    // than its offset. The camera flags are masked straight into D3DCLEAR bits.
    if (target.ext->swapChain != NULL)
    {
        _geD3D9SetRenderTarget(0, (IDirect3DSurface9 *)target.ext->texture);
        IDirect3DSurface9 *depth = ZRasterSurface(zRaster);
        _geD3D9SetDepthStencilSurface(depth);
        D3DVIEWPORT9 viewport = {0, 0, (DWORD)target.raster->width, (DWORD)target.raster->height, 0.0f, 1.0f};
        GED3D9CHECK(_GeD3DDevice->SetViewport(&viewport), "IDirect3DDevice9_SetViewport(_GeD3DDevice, &viewport)");
        const DWORD clearFlags =
            DepthClearFlags((DWORD)flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL), depth);
        // With nothing left to clear after the depth filtering, no Clear call is made.
        if (clearFlags != 0)
        {
            GED3D9CHECK(_GeD3DDevice->Clear(0, NULL, clearFlags, packedColor, 1.0f, drv->stencilClearValue),
                        "IDirect3DDevice9_Clear (_GeD3DDevice, 0, NULL, d3d9ClearFlags, packedColor, "
                        "MAXZBUFFERVALUE, StencilClearValue)");
        }
        return TRUE;
    }

    // Camera-texture path: a texture created as a render target is drawn into at level 0 directly.
    // Otherwise the main back buffer and depth-stencil are used and the raster's rectangle is
    // copied into the texture afterwards.
    if (target.top->cType == geRASTERTYPECAMERATEXTURE)
    {
        IDirect3DSurface9 *surface = D3D9TextureLevelSurface(target.ext, 0);
        if (surface == NULL)
        {
            return FALSE;
        }
        D3DSURFACE_DESC desc = {};
        surface->GetDesc(&desc);
        const BOOL renderTarget = (desc.Usage & D3DUSAGE_RENDERTARGET) != 0;
        IDirect3DSurface9 *depth = renderTarget ? ZRasterSurface(zRaster) : drv->depthStencil;
        _geD3D9SetRenderTarget(0, renderTarget ? surface : drv->backBuffer);
        _geD3D9SetDepthStencilSurface(depth);
        SetRasterViewport(target.raster);
        DWORD clearFlags = (DWORD)flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        // Without a Z raster no depth or stencil clear is done, even on the path where the back
        // buffer's own depth surface is bound.
        if (zRaster == NULL)
        {
            clearFlags &= ~(DWORD)(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        }
        clearFlags = DepthClearFlags(clearFlags, depth);
        if (clearFlags != 0)
        {
            GED3D9CHECK(_GeD3DDevice->Clear(0, NULL, clearFlags, packedColor, 1.0f, drv->stencilClearValue),
                        "IDirect3DDevice9_Clear (_GeD3DDevice, 0, NULL, d3d9ClearFlags, packedColor, "
                        "MAXZBUFFERVALUE, StencilClearValue)");
        }
        // The cleared back-buffer rectangle is copied at once, so the texture shows the clear even
        // if nothing is drawn. The surface came with a reference, which is dropped afterwards.
        if (!renderTarget)
        {
            CopyBackBufferRect(target.raster, surface);
        }
        surface->Release();
        return TRUE;
    }

    // Main back-buffer path: here the flags are translated from geCAMERACLEAR* rather than masked.
    // A Z clear also clears stencil, and stencil is only cleared when the driver reports a stencil
    // present.
    _geD3D9SetRenderTarget(0, drv->backBuffer);
    _geD3D9SetDepthStencilSurface(drv->depthStencil);
    SetRasterViewport(target.raster);
    DWORD clearFlags = 0;
    if (flags & geCAMERACLEARIMAGE)
    {
        clearFlags |= D3DCLEAR_TARGET;
    }
    if (flags & geCAMERACLEARZ)
    {
        clearFlags |= D3DCLEAR_ZBUFFER;
        if (drv->stencilPresent)
        {
            clearFlags |= D3DCLEAR_STENCIL;
        }
    }
    if ((flags & geCAMERACLEARSTENCIL) && drv->stencilPresent)
    {
        clearFlags |= D3DCLEAR_STENCIL;
    }
    if (clearFlags != 0)
    {
        GED3D9CHECK(_GeD3DDevice->Clear(0, NULL, clearFlags, packedColor, 1.0f, drv->stencilClearValue),
                    "IDirect3DDevice9_Clear (_GeD3DDevice, 0, NULL, d3d9ClearFlags, packedColor, MAXZBUFFERVALUE, "
                    "StencilClearValue)");
    }
    return TRUE;
}

// Forces x87 single precision and records the camera for end update. It then builds the view and
// projection, binds the target, sets fog and begins the scene. currentCamera stays set even when a
// later step returns FALSE.
BOOL _geD3D9CameraBeginUpdate(void * /*out*/, void *cameraIn, GeInt32 /*in*/)
{
    GeCamera *camera = (GeCamera *)cameraIn;
    GeD3D9DriverState *drv = &_geD3D9Driver;
    _geX87ForceSinglePrecision();
    drv->currentCamera = camera;

    // The view comes from the camera's frame: without one there is nothing to
    // look from (the core has already reported the missing frame).
    GeFrame *frame = GeCameraGetFrame(camera);
    if (frame == NULL)
    {
        return FALSE;
    }

    // View: the inverse of the camera frame's world matrix, x mirrored.
    GeMatrix inverse;
    // The rows right, up, at and pos of the inverse become the rows of a Direct3D row-vector
    // matrix. The fourth column is forced to 0,0,0,1.
    GeMatrixInvert(&inverse, GeFrameGetLTM(frame));
    const GeV3d *rows[4] = {&inverse.right, &inverse.up, &inverse.at, &inverse.pos};
    for (int r = 0; r < 4; r++)
    {
        _geD3D9ViewMatrix.m[r][0] = -rows[r]->x;
        _geD3D9ViewMatrix.m[r][1] = rows[r]->y;
        _geD3D9ViewMatrix.m[r][2] = rows[r]->z;
        _geD3D9ViewMatrix.m[r][3] = (r == 3) ? 1.0f : 0.0f;
    }
    GeD3D9SetTransform(D3DTS_VIEW, &_geD3D9ViewMatrix);

    // Worked perspective case: with near 1 and far 101, depth is 100, so _33 = 1.01 and _43 =
    // -1.01. z=1 maps to 0/1 = 0, and z=101 maps to (102.01-1.01)/101 = 1. In parallel mode _33 =
    // 0.01 and _43 = -0.01, with w fixed at 1.
    const GeReal vx = camera->viewWindowReciprocal.x;
    const GeReal vy = camera->viewWindowReciprocal.y;
    const GeReal ox = camera->viewOffset.x;
    const GeReal oy = camera->viewOffset.y;
    const GeReal nearPlane = camera->nearPlane;
    const GeReal farPlane = camera->farPlane;
    const GeReal depth = farPlane - nearPlane;
    D3DMATRIX *projection = &_geD3D9ProjectionMatrix;
    projection->_11 = vx;
    projection->_22 = vy;
    // The offset enters both the z row and the translation row, so clip x = vx*(x + ox*(z-1)), and
    // likewise for y.
    projection->_31 = vx * ox;
    projection->_32 = vy * oy;
    projection->_41 = -(vx * ox);
    projection->_42 = -(vy * oy);
    if (camera->projection == geCAMERAPROJPARALLEL)
    {
        projection->_33 = 1.0f / depth;
        projection->_34 = 0.0f;
        projection->_44 = 1.0f;
    }
    else
    {
        projection->_33 = farPlane / depth;
        projection->_34 = 1.0f;
        projection->_44 = 0.0f;
    }
    projection->_43 = -(projection->_33 * nearPlane);
    GeD3D9SetTransform(D3DTS_PROJECTION, projection);
    // Forces the view-projection product to be rebuilt from the matrices just set.
    _geD3D9ViewProjectionCache = NULL;

    CameraTarget target;
    // On FALSE the transforms above are already applied and no scene has been begun.
    if (!FollowWindow(camera, "_geD3D9CameraBeginUpdate", &target))
    {
        return FALSE;
    }

    if (target.ext->swapChain != NULL)
    {
        _geD3D9SetRenderTarget(0, (IDirect3DSurface9 *)target.ext->texture);
        _geD3D9SetDepthStencilSurface(ZRasterSurface(camera->zBuffer));
    }
    else if (target.top->cType == geRASTERTYPECAMERATEXTURE)
    {
        IDirect3DSurface9 *surface = D3D9TextureLevelSurface(target.ext, 0);
        D3DSURFACE_DESC desc = {};
        if (surface != NULL)
        {
            surface->GetDesc(&desc);
        }
        // A missing level-0 surface also takes the back-buffer path. End update then finds no
        // surface and only clears copyPending.
        if (surface != NULL && (desc.Usage & D3DUSAGE_RENDERTARGET) != 0)
        {
            _geD3D9SetRenderTarget(0, surface);
            _geD3D9SetDepthStencilSurface(ZRasterSurface(camera->zBuffer));
        }
        else
        {
            // Drawn in the back buffer and copied at end update.
            drv->copyPending = TRUE;
            _geD3D9SetRenderTarget(0, drv->backBuffer);
            _geD3D9SetDepthStencilSurface(drv->depthStencil);
        }
        if (surface != NULL)
        {
            surface->Release();
        }
    }
    else
    {
        _geD3D9SetRenderTarget(0, drv->backBuffer);
        _geD3D9SetDepthStencilSurface(drv->depthStencil);
    }
    SetRasterViewport(target.raster);

    // Fog runs from the camera's fogPlane to its far plane. D3D9RealBits passes each float's bits
    // as the DWORD render-state value.
    GeD3D9SetRenderState(D3DRS_FOGSTART, D3D9RealBits(camera->fogPlane));
    GeD3D9SetRenderState(D3DRS_FOGEND, D3D9RealBits(camera->farPlane));

    // The scene opened here is ended by _geD3D9RasterShowRaster before presenting.
    return _geD3D9BeginScene();
}

// Copies the back buffer into the camera texture only when begin update flagged a pending copy.
// currentCamera is cleared on every call.
BOOL _geD3D9CameraEndUpdate(void * /*out*/, void * /*inOut*/, GeInt32 /*in*/)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    GeCamera *camera = drv->currentCamera;
    if (camera != NULL && camera->frameBuffer != NULL && drv->copyPending)
    {
        GeRaster *raster = camera->frameBuffer;
        GeRaster *top = GeRasterGetParent(raster);
        GeD3D9RasterExt *ext = GED3D9RASTEREXT(top);
        if (ext->swapChain == NULL && top->cType == geRASTERTYPECAMERATEXTURE)
        {
            IDirect3DSurface9 *surface = D3D9TextureLevelSurface(ext, 0);
            if (surface != NULL)
            {
                CopyBackBufferRect(raster, surface);
                surface->Release();
            }
            drv->copyPending = FALSE;
        }
    }
    drv->currentCamera = NULL;
    return TRUE;
}

BOOL _geD3D9RasterShowRaster(void *rasterIn, void * /*inOut*/, GeInt32 flags)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    GeD3D9DriverState *drv = &_geD3D9Driver;
    // An open scene is ended first, because presenting happens outside BeginScene/EndScene.
    if (drv->insideScene)
    {
        GED3D9CHECK(_GeD3DDevice->EndScene(), "IDirect3DDevice9_EndScene(_GeD3DDevice)");
        drv->insideScene = FALSE;
    }

    // Vertical sync is a present parameter: changing it takes a reset.
    UINT *interval = &drv->present.PresentationInterval;
    BOOL intervalChanged = FALSE;
    // Bit 0 of flags asks for vertical sync. Only the IMMEDIATE and ONE intervals are switched;
    // any other interval value is left alone and causes no reset.
    if ((flags & 1) && *interval == D3DPRESENT_INTERVAL_IMMEDIATE)
    {
        *interval = D3DPRESENT_INTERVAL_ONE;
        intervalChanged = TRUE;
    }
    else if (!(flags & 1) && *interval == D3DPRESENT_INTERVAL_ONE)
    {
        *interval = D3DPRESENT_INTERVAL_IMMEDIATE;
        intervalChanged = TRUE;
    }
    if (intervalChanged)
    {
        // Video memory is released before every Reset and restored only when the Reset succeeds.
        D3D9DeviceReleaseVideoMemory();
        if (SUCCEEDED(GED3D9CHECK(_GeD3DDevice->Reset(&drv->present),
                                  "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)")))
        {
            D3D9DeviceRestoreVideoMemory();
        }
    }

    // A raster whose top has a swap chain presents through it; otherwise, including a NULL raster,
    // the device's own Present is used.
    GeRaster *top = (raster != NULL) ? GeRasterGetParent(raster) : NULL;
    HRESULT hr;
    if (top != NULL && GED3D9RASTEREXT(top)->swapChain != NULL)
    {
        hr = GED3D9RASTEREXT(top)->swapChain->Present(NULL, NULL, NULL, NULL, 0);
    }
    else
    {
        hr = _GeD3DDevice->Present(NULL, NULL, NULL, NULL);
    }
    // A reset is tried only when TestCooperativeLevel reports DEVICENOTRESET. While the device is
    // still lost, hr stays a failure and the call returns FALSE.
    if (hr == D3DERR_DEVICELOST)
    {
        hr = _GeD3DDevice->TestCooperativeLevel();
        if (hr == D3DERR_DEVICENOTRESET)
        {
            GED3D9MESSAGE("_geD3D9RasterShowRaster", "DEVICE LOST");
            D3D9DeviceReleaseVideoMemory();
            hr = GED3D9CHECK(_GeD3DDevice->Reset(&drv->present), "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)");
            if (SUCCEEDED(hr))
            {
                D3D9DeviceRestoreVideoMemory();
            }
        }
    }
    // Dynamic vertex buffers are discarded after every present, whatever its result.
    _geD3D9DynamicVertexBufferManagerForceDiscard();
    return SUCCEEDED(hr);
}

namespace
{
// Brings the device in line with the camera's window; FALSE for a window with
// nothing to draw into or a device that cannot follow it.
BOOL FollowWindow(GeCamera *camera, const GeChar *function, CameraTarget *target)
{
    if (camera->frameBuffer == NULL)
    {
        return FALSE;
    }
    // target is filled before the swap-chain test, so both branches see the current raster.
    ReadTarget(camera, target);
    if (target->ext->swapChain != NULL)
    {
        return FollowSwapChainWindow(camera, target);
    }
    return FollowMainWindow(function);
}

// Example: a client of 800x600 that matches the top raster's level 0 keeps the raster, but a
// top-level 640x480 Z raster is destroyed and recreated at 800x600. If creation fails the camera
// is left with no Z raster and TRUE is still returned.
BOOL FollowSwapChainWindow(GeCamera *camera, CameraTarget *target)
{
    RECT client = {};
    GetClientRect(target->ext->window, &client);
    if (client.right == 0 || client.bottom == 0)
    {
        return FALSE;
    }
    if (client.right == target->top->level0Width && client.bottom == target->top->level0Height)
    {
        GeRaster *zRaster = camera->zBuffer;
        if (zRaster != NULL && GeRasterGetParent(zRaster) == zRaster &&
            (zRaster->width != client.right || zRaster->height != client.bottom))
        {
            GeCameraSetZRaster(camera, NULL);
            GeRasterDestroy(zRaster);
            zRaster = GeRasterCreate(client.right, client.bottom, 0, geRASTERTYPEZBUFFER);
            if (zRaster != NULL)
            {
                GeCameraSetZRaster(camera, zRaster);
            }
        }
        return TRUE;
    }
    // On a size mismatch only a top-level frame buffer is reattached and target re-read. A
    // sub-raster keeps its size and TRUE is returned.
    if (target->raster == target->top)
    {
        GeD3D9CameraAttachWindow(camera, target->ext->window);
        if (camera->frameBuffer == NULL)
        {
            return FALSE;
        }
        ReadTarget(camera, target);
    }
    return TRUE;
}

// A zero-sized or minimised client gives FALSE, and a client matching currentMode needs no change.
// Otherwise the device is reset to the client size. If that fails in windowed mode, it falls back
// to the old size and shrinks the window to match.
BOOL FollowMainWindow(const GeChar *function)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    RECT client = {};
    GetClientRect(drv->window, &client);
    if (client.right == 0 || client.bottom == 0 || IsIconic(drv->window))
    {
        return FALSE;
    }
    if ((GeUInt32)client.right == drv->currentMode.width && (GeUInt32)client.bottom == drv->currentMode.height)
    {
        return TRUE;
    }

    D3D9DeviceReleaseVideoMemory();
    // The back-buffer size changes only when windowed and the device is cooperative; otherwise
    // Reset runs with the unchanged parameters.
    if (SUCCEEDED(_GeD3DDevice->TestCooperativeLevel()) && drv->present.Windowed)
    {
        drv->present.BackBufferWidth = (UINT)client.right;
        drv->present.BackBufferHeight = (UINT)client.bottom;
    }
    if (SUCCEEDED(GED3D9CHECK(_GeD3DDevice->Reset(&drv->present), "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)")))
    {
        // currentMode follows the new size only after both Reset and restore succeed. A failed
        // restore releases video memory again and falls through to the fallback.
        if (D3D9DeviceRestoreVideoMemory())
        {
            drv->currentMode.width = (GeUInt32)client.right;
            drv->currentMode.height = (GeUInt32)client.bottom;
            return TRUE;
        }
        D3D9DeviceReleaseVideoMemory();
    }

    // Full screen has no fallback size to return to.
    if (!drv->present.Windowed)
    {
        return FALSE;
    }
    GED3D9MESSAGE(function, "Not enough memory to resize the window to %dx%d.Switching back to %dx%d",
                  (int)client.right, (int)client.bottom, (int)drv->currentMode.width, (int)drv->currentMode.height);
    drv->present.BackBufferWidth = drv->currentMode.width;
    drv->present.BackBufferHeight = drv->currentMode.height;
    if (FAILED(GED3D9CHECK(_GeD3DDevice->Reset(&drv->present), "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)")))
    {
        return FALSE;
    }

    // The window goes back to the size the device keeps.
    RECT rect = {0, 0, (LONG)drv->currentMode.width, (LONG)drv->currentMode.height};
    DWORD style = (DWORD)GetWindowLongA(drv->window, GWL_STYLE);
    // WS_MAXIMIZE is cleared first, and the cleared style is what AdjustWindowRectEx uses to turn
    // the client rectangle into the outer window size.
    if (style & WS_MAXIMIZE)
    {
        style &= ~(DWORD)WS_MAXIMIZE;
        SetWindowLongA(drv->window, GWL_STYLE, (LONG)style);
    }
    AdjustWindowRectEx(&rect, style, GetMenu(drv->window) != NULL, (DWORD)GetWindowLongA(drv->window, GWL_EXSTYLE));
    SetWindowPos(drv->window, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
    // TRUE: drawing continues at the old size, not the size the window was dragged to.
    D3D9DeviceRestoreVideoMemory();
    return TRUE;
}

void ReadTarget(GeCamera *camera, CameraTarget *target)
{
    target->raster = camera->frameBuffer;
    target->top = GeRasterGetParent(target->raster);
    target->ext = GED3D9RASTEREXT(target->top);
}

// The depth-stencil surface a Z raster renders into: its own surface for a
// Z-buffer raster, level 0 (or the selected cube face) of a depth texture
// otherwise; held without a reference (the raster keeps the object alive).
// A camera raster's storage is a back buffer, never a depth texture.
IDirect3DSurface9 *ZRasterSurface(GeRaster *zRaster)
{
    // A NULL result makes DepthClearFlags drop the Z and stencil clears.
    if (zRaster == NULL)
    {
        return NULL;
    }
    GeRaster *top = GeRasterGetParent(zRaster);
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(top);
    if (top->cType == geRASTERTYPEZBUFFER)
    {
        return (IDirect3DSurface9 *)ext->texture;
    }
    if (top->cType == geRASTERTYPECAMERA)
    {
        return NULL;
    }
    // Any other type is a depth texture: its level-0 surface reference is released immediately,
    // leaving the texture to keep it.
    IDirect3DSurface9 *surface = D3D9TextureLevelSurface(ext, 0);
    if (surface != NULL)
    {
        surface->Release();
    }
    return surface;
}

// The clear flags a depth-stencil surface can take: Z and stencil only with a
// surface, stencil only when it has stencil bits; the device would refuse the
// whole clear otherwise, colour included.
DWORD DepthClearFlags(DWORD clearFlags, IDirect3DSurface9 *depth)
{
    if (depth == NULL)
    {
        return clearFlags & ~(DWORD)(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    }
    D3DSURFACE_DESC desc = {};
    depth->GetDesc(&desc);
    const D3DFORMAT format = desc.Format;
    // Only these four formats carry stencil bits. Any other, such as D3DFMT_D16, loses
    // D3DCLEAR_STENCIL while keeping the Z and colour clears.
    if (!(format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D15S1 || format == D3DFMT_D24FS8))
    {
        clearFlags &= ~(DWORD)D3DCLEAR_STENCIL;
    }
    return clearFlags;
}

void SetRasterViewport(const GeRaster *raster)
{
    // The viewport origin is the raster's offset inside its parent, so a sub-raster draws only
    // into its rectangle, with depth 0 to 1.
    D3DVIEWPORT9 viewport = {(DWORD)raster->nOffsetX, (DWORD)raster->nOffsetY, (DWORD)raster->width,
                             (DWORD)raster->height, 0.0f, 1.0f};
    GED3D9CHECK(_GeD3DDevice->SetViewport(&viewport), "IDirect3DDevice9_SetViewport(_GeD3DDevice, &viewport)");
}

// The raster's rectangle of the back buffer into the same rectangle of a
// texture surface that cannot be a render target.
void CopyBackBufferRect(const GeRaster *raster, IDirect3DSurface9 *destination)
{
    // An offset of (16,8) with size 64x32 gives {16,8,80,40}. The same rectangle is used as source
    // and destination, so the pixels land at the same place in the texture.
    RECT rect = {raster->nOffsetX, raster->nOffsetY, raster->nOffsetX + raster->width,
                 raster->nOffsetY + raster->height};
    GED3D9CHECK(_GeD3DDevice->StretchRect(_geD3D9Driver.backBuffer, &rect, destination, &rect, D3D9StretchRectFilter(FALSE)),
                "IDirect3DDevice9_StretchRect(_GeD3DDevice, _GeD3D9BackBuffer, &rect, surface, &rect, filter)");
}
} // namespace
