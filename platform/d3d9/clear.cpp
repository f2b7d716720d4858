// clear.cpp - Clear: the render target, the depth buffer and the stencil
// buffer over the viewport, or over the given rectangles clipped to it; each
// surface as far as the area reaches on it (a depth surface larger than the
// render target is cleared beyond the target).
#include "call_hooks.h"
#include "device.h"
#include "fill.h"
#include "formats.h"

namespace sw {

HRESULT Device::Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    if (HRESULT hr = SW_CALL("Clear", "%u, %s, %u, 0x%08x, %g, %u", Count, logObject(pRects), Flags, Color, Z,
                             Stencil))
        return hr;
    const DWORD all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if ((Flags & all) == 0 || (Flags & ~all)) return D3DERR_INVALIDCALL;
    Surface *ds = state.depthStencil;
    if ((Flags & D3DCLEAR_ZBUFFER) && !ds) return D3DERR_INVALIDCALL;
    if ((Flags & D3DCLEAR_STENCIL) && (!ds || !ds->stencil)) return D3DERR_INVALIDCALL;
    BYTE stencilValue = 0;
    if (ds && ds->stencil) stencilValue = (BYTE)(Stencil & ((1u << formatInfo(ds->format)->stencilBits) - 1));
    if (Z < 0.0f) Z = 0.0f;
    if (Z > 1.0f) Z = 1.0f;

    // As on the platform, rectangles count only with both a list and a
    // count: a count without a list clears the whole viewport, a list
    // without a count clears nothing.
    if (Count == 0 && pRects) return D3D_OK;
    bool rects = Count > 0 && pRects;
    const D3DVIEWPORT9 v = effectiveViewport(state);
    PixelRect viewport = {v.X, v.Y, v.X + v.Width, v.Y + v.Height};
    UINT areas = rects ? Count : 1;
    for (UINT i = 0; i < areas; ++i) {
        PixelRect area = viewport;
        if (rects) {
            const D3DRECT &r = pRects[i];
            if (r.x1 >= r.x2 || r.y1 >= r.y2 || r.x2 <= 0 || r.y2 <= 0) continue;
            PixelRect given = {(UINT)(r.x1 > 0 ? r.x1 : 0), (UINT)(r.y1 > 0 ? r.y1 : 0), (UINT)r.x2, (UINT)r.y2};
            area = intersect(area, given);
        }
        if (Flags & D3DCLEAR_TARGET)
            for (Surface *target : state.renderTargets)
                if (target) fillColour(*target, intersect(area, {0, 0, target->width, target->height}), Color);
        if (Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
            fillDepthStencil(*ds, intersect(area, {0, 0, ds->width, ds->height}), (Flags & D3DCLEAR_ZBUFFER) != 0, Z,
                             (Flags & D3DCLEAR_STENCIL) != 0, stencilValue);
    }
    return D3D_OK;
}

}  // namespace sw
