// device_copy.cpp - copies between surfaces and colour fills, with the
// platform's rules on pools, formats, sizes and multisampling:
// UpdateSurface (system memory to default pool), GetRenderTargetData and
// GetFrontBufferData (to system memory), StretchRect (default pool to
// default pool, scaled, converting formats, into a plain surface only from
// a plain surface and unscaled; whole depth-stencil surfaces as they are)
// and ColorFill.
#include <cstring>
#include <vector>

#include "call_hooks.h"
#include "convert.h"
#include "device.h"
#include "fill.h"
#include "formats.h"
#include "swap_chain.h"

namespace sw {

namespace {

// A rectangle given by the caller (NULL: the whole surface), checked against
// the surface; block formats need whole blocks.
bool surfaceRect(const Surface &s, const RECT *r, PixelRect *out)
{
    // A NULL rectangle means the whole surface. Rectangles are half-open, so right and bottom are
    // one past the last pixel.
    if (!r) {
        *out = {0, 0, s.width, s.height};
        return true;
    }
    // Refuses a negative origin, an empty or inverted rectangle, and an edge past the surface. On
    // a 64x64 surface, {0,0,64,64} passes and {0,0,65,64} fails; right equal to the width is
    // allowed because right is exclusive.
    if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom || (UINT)r->right > s.width ||
        (UINT)r->bottom > s.height)
        return false;
    *out = {(UINT)r->left, (UINT)r->top, (UINT)r->right, (UINT)r->bottom};
    // A bytesPerPixel of 0 marks a block format. The left and top edges must be multiples of 4,
    // and the right and bottom edges must be multiples of 4 or lie on the surface edge. On a
    // 30-wide surface, left 4 with right 30 passes, but right 29 fails.
    if (s.bytesPerPixel == 0 && (out->left % 4 || out->top % 4 ||
                                 ((out->right % 4) && out->right != s.width) ||
                                 ((out->bottom % 4) && out->bottom != s.height)))
        return false;
    return true;
}

// Copies the bytes of a rectangle between surfaces of one format.
void copyBytes(const Surface &src, const PixelRect &from, Surface &dst, UINT toX, UINT toY)
{
    const FormatInfo &info = *formatInfo(src.format);
    UINT rowBytes, rows, srcX, srcY, dstX, dstY;
    // Block formats are addressed in 4x4 blocks. The row index is y/4 and the byte offset is
    // x/4*blockBytes; for example, x=8 with 8-byte blocks starts 16 bytes in. formatPitch and
    // formatRows give the bytes and rows for the block span.
    if (info.kind == FormatKind::Block) {
        rowBytes = formatPitch(info, from.right - from.left);
        rows = formatRows(info, from.bottom - from.top);
        srcX = from.left / 4 * info.blockBytes;
        srcY = from.top / 4;
        dstX = toX / 4 * info.blockBytes;
        dstY = toY / 4;
    } else {
        rowBytes = (from.right - from.left) * info.bytesPerPixel;
        rows = from.bottom - from.top;
        srcX = from.left * info.bytesPerPixel;
        srcY = from.top;
        dstX = toX * info.bytesPerPixel;
        dstY = toY;
    }
    // The copy goes row by row because each surface has its own pitch. memmove is used so that
    // overlapping memory does no harm.
    for (UINT y = 0; y < rows; ++y)
        std::memmove(dst.bits + (size_t)(dstY + y) * dst.pitch + dstX, src.bits + (size_t)(srcY + y) * src.pitch + srcX,
                     rowBytes);
    dst.written();
}

// Blends each 8-bit channel on its own and rounds by adding 0.5. Blending 0 and 255 at t=0.5 gives
// 127.5+0.5, truncated to 128. With t between 0 and 1 each result stays within 0..255, so channels
// never carry into each other.
uint32_t lerpPixel(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = (float)((a >> shift) & 255), cb = (float)((b >> shift) & 255);
        out |= (uint32_t)(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

// Samples the source image (w x h) at a destination pixel's centre.
uint32_t sampleScaled(const std::vector<uint32_t> &img, UINT w, UINT h, float sx, float sy, bool linear)
{
    // Nearest sampling truncates the centre coordinate and clamps it to the image. Shrinking 4
    // pixels to 2 gives centres 1.0 and 3.0, which pick source pixels 1 and 3.
    if (!linear) {
        UINT x = sx < 0 ? 0 : (UINT)sx, y = sy < 0 ? 0 : (UINT)sy;
        if (x >= w) x = w - 1;
        if (y >= h) y = h - 1;
        return img[(size_t)y * w + x];
    }
    // Linear sampling moves to texel centres by subtracting 0.5, then clamps at 0. Stretching 2
    // pixels to 4: destination x=0 gives sx=0.25, so fx=0 and pixel 0 is taken alone; x=1 gives
    // sx=0.75, fx=0.25, a 75/25 blend of pixels 0 and 1.
    float fx = sx - 0.5f, fy = sy - 0.5f;
    if (fx < 0) fx = 0;
    if (fy < 0) fy = 0;
    UINT x0 = (UINT)fx, y0 = (UINT)fy;
    if (x0 >= w) x0 = w - 1;
    if (y0 >= h) y0 = h - 1;
    // At the last row or column the neighbour is the pixel itself, so edges never read outside the
    // image.
    UINT x1 = x0 + 1 < w ? x0 + 1 : x0, y1 = y0 + 1 < h ? y0 + 1 : y0;
    float tx = fx - (float)x0, ty = fy - (float)y0;
    if (tx > 1) tx = 1;
    if (ty > 1) ty = 1;
    uint32_t top = lerpPixel(img[(size_t)y0 * w + x0], img[(size_t)y0 * w + x1], tx);
    uint32_t bottom = lerpPixel(img[(size_t)y1 * w + x0], img[(size_t)y1 * w + x1], tx);
    return lerpPixel(top, bottom, ty);
}

// A block-format destination takes whole blocks, or runs to its edge.
bool wholeBlocksAt(const Surface &dst, UINT x, UINT y, UINT width, UINT height)
{
    // Non-block formats take any placement. Block formats need a block-aligned start and an end on
    // a block boundary or on the surface edge.
    if (dst.bytesPerPixel != 0) return true;
    UINT right = x + width, bottom = y + height;
    return x % 4 == 0 && y % 4 == 0 && (right % 4 == 0 || right == dst.width) &&
           (bottom % 4 == 0 || bottom == dst.height);
}

// StretchRect between depth-stencil surfaces: only a whole surface, to
// another of the same size and format, outside a scene.
HRESULT copyDepthStencil(bool insideScene, Surface &src, const RECT *srcRect, Surface &dst, const RECT *dstRect)
{
    // This is reached when either surface is depth-stencil, so a mixed pair is refused here. The
    // same surface on both sides, a call inside a scene, any difference in size or format, and any
    // rectangle other than the whole surface are refused too.
    PixelRect from, to;
    if (!src.isDepthStencil() || !dst.isDepthStencil() || &src == &dst || insideScene ||
        src.format != dst.format || src.width != dst.width || src.height != dst.height ||
        !surfaceRect(src, srcRect, &from) || !surfaceRect(dst, dstRect, &to) || from.left || from.top ||
        from.right != src.width || from.bottom != src.height || to.left || to.top || to.right != dst.width ||
        to.bottom != dst.height)
        return D3DERR_INVALIDCALL;
    // Depth is copied as one float a pixel. Stencil is copied as one byte a pixel, and only when
    // both surfaces have a stencil plane.
    size_t pixels = (size_t)src.width * src.height;
    std::memcpy(dst.depth, src.depth, pixels * sizeof(float));
    if (src.stencil && dst.stencil) std::memcpy(dst.stencil, src.stencil, pixels);
    dst.written();
    return D3D_OK;
}

}  // namespace

HRESULT Device::UpdateSurface(IDirect3DSurface9 *pSourceSurface, const RECT *pSourceRect,
                              IDirect3DSurface9 *pDestinationSurface, const POINT *pDestPoint)
{
    if (HRESULT hr = SW_CALL("UpdateSurface", "%s, %s, %s, %s", logObject(pSourceSurface), logObject(pSourceRect),
                             logObject(pDestinationSurface), logObject(pDestPoint)))
        return hr;
    Surface *src = static_cast<Surface *>(pSourceSurface);
    Surface *dst = static_cast<Surface *>(pDestinationSurface);
    // Refuses NULL surfaces, a surface copied onto itself, pools other than system memory to
    // default, a change of format, a multisampled destination and depth-stencil surfaces.
    if (!src || !dst || src == dst || src->pool != D3DPOOL_SYSTEMMEM || dst->pool != D3DPOOL_DEFAULT ||
        src->format != dst->format || dst->multiSample != D3DMULTISAMPLE_NONE || src->isDepthStencil() ||
        dst->isDepthStencil())
        return D3DERR_INVALIDCALL;
    PixelRect from;
    if (!surfaceRect(*src, pSourceRect, &from)) return D3DERR_INVALIDCALL;
    LONG toX = pDestPoint ? pDestPoint->x : 0, toY = pDestPoint ? pDestPoint->y : 0;
    // The sums are formed in 64 bits so a large point cannot wrap around. A 16-wide source at toX
    // 60 on a 64-wide destination gives 76, which is refused.
    if (toX < 0 || toY < 0 || (uint64_t)toX + (from.right - from.left) > dst->width ||
        (uint64_t)toY + (from.bottom - from.top) > dst->height)
        return D3DERR_INVALIDCALL;
    // The source rectangle was checked against the source only, so block alignment at the
    // destination point is checked separately.
    if (!wholeBlocksAt(*dst, (UINT)toX, (UINT)toY, from.right - from.left, from.bottom - from.top))
        return D3DERR_INVALIDCALL;
    copyBytes(*src, from, *dst, (UINT)toX, (UINT)toY);
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9 *pRenderTarget, IDirect3DSurface9 *pDestSurface)
{
    if (HRESULT hr = SW_CALL("GetRenderTargetData", "%s, %s", logObject(pRenderTarget), logObject(pDestSurface)))
        return hr;
    Surface *src = static_cast<Surface *>(pRenderTarget);
    Surface *dst = static_cast<Surface *>(pDestSurface);
    if (!src || !dst || !src->isRenderTarget() || dst->pool != D3DPOOL_SYSTEMMEM || src->format != dst->format ||
        src->width != dst->width || src->height != dst->height || src->multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    // Always copies the whole surface to (0,0); equal format and size were checked above.
    copyBytes(*src, {0, 0, src->width, src->height}, *dst, 0, 0);
    return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9 *pDestSurface)
{
    // Unlike the other methods here, this one does not pass through the SW_CALL hook before
    // forwarding.
    if (iSwapChain != 0) return D3DERR_INVALIDCALL;
    return swapChain->GetFrontBufferData(pDestSurface);
}

HRESULT Device::StretchRect(IDirect3DSurface9 *pSourceSurface, const RECT *pSourceRect,
                            IDirect3DSurface9 *pDestSurface, const RECT *pDestRect, D3DTEXTUREFILTERTYPE Filter)
{
    if (HRESULT hr = SW_CALL("StretchRect", "%s, %s, %s, %s, %u", logObject(pSourceSurface), logObject(pSourceRect),
                             logObject(pDestSurface), logObject(pDestRect), (unsigned)Filter))
        return hr;
    Surface *src = static_cast<Surface *>(pSourceSurface);
    Surface *dst = static_cast<Surface *>(pDestSurface);
    if (!src || !dst || src->pool != D3DPOOL_DEFAULT || dst->pool != D3DPOOL_DEFAULT || Filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    if (src->isDepthStencil() || dst->isDepthStencil())
        return copyDepthStencil(state.insideScene, *src, pSourceRect, *dst, pDestRect);
    // A texture that is not a render target takes no copies.
    if ((dst->textureLevel && !dst->isRenderTarget()) || !canWriteArgb(dst->format) || !canReadArgb(src->format))
        return D3DERR_INVALIDCALL;
    PixelRect from, to;
    if (!surfaceRect(*src, pSourceRect, &from) || !surfaceRect(*dst, pDestRect, &to)) return D3DERR_INVALIDCALL;
    // Copying within one surface is allowed only between rectangles that do not overlap.
    if (src == dst && !intersect(from, to).empty()) return D3DERR_INVALIDCALL;

    UINT sw = from.right - from.left, sh = from.bottom - from.top;
    UINT dw = to.right - to.left, dh = to.bottom - to.top;
    // A plain surface takes copies from plain surfaces only, unscaled.
    if (dst->isPlain() && (!src->isPlain() || sw != dw || sh != dh)) return D3DERR_INVALIDCALL;
    // The whole source is converted to ARGB, the source rectangle is cut into part, part is scaled
    // into out, and each output row is converted into the destination format at its place.
    std::vector<uint32_t> whole((size_t)src->width * src->height), part((size_t)sw * sh), out((size_t)dw * dh);
    imageToArgb(src->format, src->bits, src->pitch, src->width, src->height, whole.data(), nullptr, false);
    for (UINT y = 0; y < sh; ++y)
        std::memcpy(&part[(size_t)y * sw], &whole[(size_t)(from.top + y) * src->width + from.left], (size_t)sw * 4);
    // Linear filtering is used only when the size changes. Same-size copies sample each pixel
    // centre at x+0.5, which nearest sampling maps back to pixel x, giving an exact copy.
    bool linear = Filter == D3DTEXF_LINEAR && (sw != dw || sh != dh);
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x)
            out[(size_t)y * dw + x] = sampleScaled(part, sw, sh, ((float)x + 0.5f) * (float)sw / (float)dw,
                                                   ((float)y + 0.5f) * (float)sh / (float)dh, linear);
    for (UINT y = 0; y < dh; ++y)
        rowFromArgb(dst->format, &out[(size_t)y * dw], dw,
                    dst->bits + (size_t)(to.top + y) * dst->pitch + (size_t)to.left * dst->bytesPerPixel);
    dst->written();
    return D3D_OK;
}

HRESULT Device::ColorFill(IDirect3DSurface9 *pSurface, const RECT *pRect, D3DCOLOR color)
{
    if (HRESULT hr = SW_CALL("ColorFill", "%s, %s, 0x%08x", logObject(pSurface), logObject(pRect), color)) return hr;
    // Render targets (texture levels included) and off-screen plain
    // surfaces of the default pool, not other textures.
    Surface *s = static_cast<Surface *>(pSurface);
    if (!s || s->pool != D3DPOOL_DEFAULT || s->isDepthStencil() || (s->textureLevel && !s->isRenderTarget()))
        return D3DERR_INVALIDCALL;
    PixelRect area;
    if (!surfaceRect(*s, pRect, &area)) return D3DERR_INVALIDCALL;
    // A false result from fillColour is reported as D3DERR_INVALIDCALL.
    return fillColour(*s, area, color) ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace sw
