// fill.cpp - rectangle fills.
#include "fill.h"

#include <cstring>

#include "convert.h"
#include "dxt.h"

namespace sw {

PixelRect intersect(const PixelRect &a, const PixelRect &b)
{
    PixelRect r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                   a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.empty()) r = {0, 0, 0, 0};
    return r;
}

namespace {

// Block formats: every block the rectangle touches (it covers whole blocks,
// or runs to the surface's edge) takes one solid block.
bool fillBlocks(Surface &surface, const PixelRect &rect, D3DCOLOR colour)
{
    BYTE block[16];
    if (!encodeSolidDxtBlock(surface.format, colour, block)) return false;
    if (rect.empty()) return true;
    size_t size = surface.format == D3DFMT_DXT1 ? 8 : 16;
    for (UINT by = rect.top / 4; by < (rect.bottom + 3) / 4; ++by)
        for (UINT bx = rect.left / 4; bx < (rect.right + 3) / 4; ++bx)
            std::memcpy(surface.bits + (size_t)by * surface.pitch + bx * size, block, size);
    surface.written();
    return true;
}

}  // namespace

bool fillColour(Surface &surface, const PixelRect &rect, D3DCOLOR colour)
{
    if (surface.bits && surface.bytesPerPixel == 0) return fillBlocks(surface, rect, colour);
    if (!canWriteArgb(surface.format) || !surface.bits) return false;
    if (rect.empty()) return true;
    // One pixel in the surface's format, then copied across the first row
    // and the first row down the rest.
    BYTE pixel[8];
    uint32_t argb = colour;
    rowFromArgb(surface.format, &argb, 1, pixel);
    UINT bpp = surface.bytesPerPixel;
    BYTE *first = surface.bits + (size_t)rect.top * surface.pitch + (size_t)rect.left * bpp;
    for (UINT x = 0; x < rect.right - rect.left; ++x) std::memcpy(first + (size_t)x * bpp, pixel, bpp);
    size_t rowBytes = (size_t)(rect.right - rect.left) * bpp;
    for (UINT y = rect.top + 1; y < rect.bottom; ++y)
        std::memcpy(surface.bits + (size_t)y * surface.pitch + (size_t)rect.left * bpp, first, rowBytes);
    surface.written();
    return true;
}

void fillDepthStencil(Surface &surface, const PixelRect &rect, bool depth, float z, bool stencil, BYTE value)
{
    if (rect.empty()) return;
    for (UINT y = rect.top; y < rect.bottom; ++y) {
        size_t row = (size_t)y * surface.width;
        if (depth && surface.depth)
            for (UINT x = rect.left; x < rect.right; ++x) surface.depth[row + x] = z;
        if (stencil && surface.stencil) std::memset(surface.stencil + row + rect.left, value, rect.right - rect.left);
    }
    surface.written();
}

}  // namespace sw
