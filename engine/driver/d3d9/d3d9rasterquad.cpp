// d3d9rasterquad.cpp - a texture-like raster drawn into a camera or camera
// texture context as a textured quad of immediate-mode 2D: the source bound
// to stage 0, clamped, point-sampled unless stretched, blended by its alpha
// when asked, without depth test or culling; every state it changes is put
// back afterwards. A camera texture that cannot be a render target is drawn
// in the back buffer and copied into its texture.
#include "driver/d3d9/d3d9im2d.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/common/gerenderstate.h"
#include "geraster.h"
#include "getexture.h"

namespace
{
// The engine states the quad changes, saved and put back in this order.
struct SavedStates
{
    GeUInt32 srcBlend, destBlend, vertexAlpha, fog, filter, addressU, addressV;
    // The texture raster bound to stage 0, restored through _geD3D9GESetRasterStage rather than as
    // a plain engine state.
    GeRaster *raster;
    // Device render states read and written directly, not through the engine layer.
    GeUInt32 zEnable, cullMode;
};

void DrawQuad(GeRaster *source, const GeRect *placement, BOOL scaled, BOOL blend);
GeUInt32 EngineState(GeRenderState state);
void SetEngineState(GeRenderState state, GeUIntPtr value);
void CopyBackBufferInto(GeRaster *context);
} // namespace

// Always returns TRUE. If the scene cannot begin, nothing is drawn, but the render targets are
// still restored and a camera texture still gets its copy.
BOOL D3D9RasterTexturedQuad(GeRaster *source, GeRaster *context, const GeRect *placement, BOOL scaled, BOOL blend)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    BOOL intoTexture = FALSE;
    if (context->cType == geRASTERTYPECAMERATEXTURE)
    {
        // A camera texture is drawn into directly only when it can be made the render target.
        // Otherwise intoTexture stays FALSE and the back buffer is used.
        intoTexture = GeD3D9SetRenderTarget(0, context);
    }
    if (!intoTexture)
    {
        _geD3D9SetRenderTarget(0, drv->backBuffer);
    }
    // No depth surface is bound while drawing. Only the intoTexture path below rebinds the
    // driver's depth stencil.
    _geD3D9SetDepthStencilSurface(NULL);
    // The viewport covers the context's rectangle at its offset, so quad coordinates are relative
    // to the context.
    D3DVIEWPORT9 viewport = {(DWORD)context->nOffsetX, (DWORD)context->nOffsetY, (DWORD)context->width,
                             (DWORD)context->height, 0.0f, 1.0f};
    GED3D9CHECK(_GeD3DDevice->SetViewport(&viewport), "IDirect3DDevice9_SetViewport(_GeD3DDevice, &viewport)");

    if (_geD3D9BeginScene())
    {
        DrawQuad(source, placement, scaled, blend);
    }

    if (context->cType == geRASTERTYPECAMERATEXTURE)
    {
        if (intoTexture)
        {
            // The back buffer and depth stencil are rebound so that later drawing no longer goes
            // into the texture.
            _geD3D9SetRenderTarget(0, drv->backBuffer);
            _geD3D9SetDepthStencilSurface(drv->depthStencil);
        }
        else
        {
            CopyBackBufferInto(context);
        }
    }
    return TRUE;
}

namespace
{
// Without scaling, the quad takes the source's own size at the placement's position, and the
// placement's w and h are ignored.
void DrawQuad(GeRaster *source, const GeRect *placement, BOOL scaled, BOOL blend)
{
    GeRaster *top = GeRasterGetParent(source);
    const GeD3D9RasterExt *ext = GED3D9RASTEREXT(top);
    const GeReal left = (GeReal)placement->x;
    const GeReal topEdge = (GeReal)placement->y;
    const GeReal right = (GeReal)(placement->x + (scaled ? placement->w : source->width));
    const GeReal bottom = (GeReal)(placement->y + (scaled ? placement->h : source->height));
    // Texture coordinates select the source's rectangle within its top-level texture. For a top
    // width of 256, a source offset of 64 and a width of 32, u runs from 0.25 to 0.375.
    const GeReal u0 = (GeReal)source->nOffsetX / (GeReal)top->width;
    const GeReal u1 = (GeReal)(source->nOffsetX + source->width) / (GeReal)top->width;
    const GeReal v0 = (GeReal)source->nOffsetY / (GeReal)top->height;
    const GeReal v1 = (GeReal)(source->nOffsetY + source->height) / (GeReal)top->height;
    // The vertices run top-left, bottom-left, top-right, bottom-right, which forms two triangles
    // as a strip. White vertex colour, z of 0 and rhw of 1 leave the texture as drawn in screen
    // space.
    GeIm2DVertex quad[4] = {{left, topEdge, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v0},
                            {left, bottom, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v1},
                            {right, topEdge, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v0},
                            {right, bottom, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v1}};

    // All states the quad touches are read first so they can be put back after the draw.
    SavedStates saved = {};
    saved.srcBlend = EngineState(geRENDERSTATESRCBLEND);
    saved.destBlend = EngineState(geRENDERSTATEDESTBLEND);
    saved.vertexAlpha = EngineState(geRENDERSTATEVERTEXALPHAENABLE);
    saved.fog = EngineState(geRENDERSTATEFOGENABLE);
    saved.filter = EngineState(geRENDERSTATETEXTUREFILTER);
    saved.addressU = EngineState(geRENDERSTATETEXTUREADDRESSU);
    saved.addressV = EngineState(geRENDERSTATETEXTUREADDRESSV);
    _geD3D9GEGetRenderState(geRENDERSTATETEXTURERASTER, &saved.raster);
    GeD3D9GetRenderState(D3DRS_ZENABLE, &saved.zEnable);
    GeD3D9GetRenderState(D3DRS_CULLMODE, &saved.cullMode);

    // The top-level raster is bound, since the texture coordinates already pick the sub-rectangle.
    _geD3D9GESetRasterStage(top, 0);
    // Blending is used only when requested and the source's top-level raster has alpha. Otherwise
    // vertex alpha is simply turned off and the blend factors are left as they were.
    if (blend && ext->alpha)
    {
        SetEngineState(geRENDERSTATEVERTEXALPHAENABLE, TRUE);
        SetEngineState(geRENDERSTATESRCBLEND, 5);
        SetEngineState(geRENDERSTATEDESTBLEND, 6);
    }
    else
    {
        SetEngineState(geRENDERSTATEVERTEXALPHAENABLE, FALSE);
    }
    SetEngineState(geRENDERSTATEFOGENABLE, FALSE);
    SetEngineState(geRENDERSTATETEXTUREFILTER, scaled ? geFILTERLINEAR : geFILTERPOINT);
    // One state sets both U and V addressing, so the restore below undoes it through the separate
    // U and V values.
    SetEngineState(geRENDERSTATETEXTUREADDRESS, geTEXTUREADDRESSCLAMP);
    GeD3D9SetRenderState(D3DRS_ZENABLE, FALSE);
    GeD3D9SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    _geD3D9Im2DRenderPrimitive(gePRIMTYPETRISTRIP, quad, 4);

    GeD3D9SetRenderState(D3DRS_ZENABLE, saved.zEnable);
    GeD3D9SetRenderState(D3DRS_CULLMODE, saved.cullMode);
    SetEngineState(geRENDERSTATESRCBLEND, saved.srcBlend);
    SetEngineState(geRENDERSTATEDESTBLEND, saved.destBlend);
    SetEngineState(geRENDERSTATEVERTEXALPHAENABLE, saved.vertexAlpha);
    SetEngineState(geRENDERSTATEFOGENABLE, saved.fog);
    SetEngineState(geRENDERSTATETEXTUREFILTER, saved.filter);
    _geD3D9GESetRasterStage(saved.raster, 0);
    SetEngineState(geRENDERSTATETEXTUREADDRESSU, saved.addressU);
    SetEngineState(geRENDERSTATETEXTUREADDRESSV, saved.addressV);
}

GeUInt32 EngineState(GeRenderState state)
{
    // Starts at 0, so a state the getter does not write reads back as 0.
    GeUInt32 value = 0;
    _geD3D9GEGetRenderState(state, &value);
    return value;
}

void SetEngineState(GeRenderState state, GeUIntPtr value)
{
    // The engine setter takes its value in a pointer-sized argument, so integers are passed
    // through the pointer type.
    _geD3D9GESetRenderState(state, (void *)value);
}

// The context's rectangle of the back buffer into the same rectangle of its
// texture's first level.
void CopyBackBufferInto(GeRaster *context)
{
    GeRaster *top = GeRasterGetParent(context);
    IDirect3DSurface9 *level = D3D9TextureLevelSurface(GED3D9RASTEREXT(top), 0);
    if (level == NULL)
    {
        return;
    }
    const RECT rect = D3D9RasterRect(context);
    // Source and destination use the same rectangle, so the copy is unscaled and takes the
    // unscaled filter choice.
    GED3D9CHECK(_GeD3DDevice->StretchRect(_geD3D9Driver.backBuffer, &rect, level, &rect, D3D9StretchRectFilter(FALSE)),
                "IDirect3DDevice9_StretchRect(_GeD3DDevice, _GeD3D9RenderSurface, &rectSrc, surfaceLevel, &rectDest, "
                "filter)");
    level->Release();
}
} // namespace
