// fill.cpp - rectangle fills.
#include "fill.h"

#include <cstring>

#include "convert.h"
#include "dxt.h"
#include "worker_pool.h"

namespace sw {

namespace {

// Rows per piece when a large fill is shared among the drawing threads.
constexpr int kFillRows = 32;

}  // namespace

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
    struct Rows {
        BYTE *rowsBelow;       // the row after the first, at rect.left
        const BYTE *first;
        size_t pitch, bytes;
    } rows = {first + surface.pitch, first, surface.pitch, (size_t)(rect.right - rect.left) * bpp};
    runRows(int(rect.bottom - rect.top - 1), kFillRows, [](const void *context, int begin, int end) {
        const Rows &r = *static_cast<const Rows *>(context);
        for (int y = begin; y < end; ++y) std::memcpy(r.rowsBelow + (size_t)y * r.pitch, r.first, r.bytes);
    }, &rows);
    surface.written();
    return true;
}

void fillDepthStencil(Surface &surface, const PixelRect &rect, bool depth, float z, bool stencil, BYTE value)
{
    if (rect.empty()) return;
    struct Rows {
        const Surface *surface;
        PixelRect rect;
        float *depth;
        uint8_t *stencil;
        float z;
        BYTE value;
    } rows = {&surface, rect, depth ? surface.depth : nullptr, stencil ? surface.stencil : nullptr, z, value};
    runRows(int(rect.bottom - rect.top), kFillRows, [](const void *context, int begin, int end) {
        const Rows &r = *static_cast<const Rows *>(context);
        for (UINT y = r.rect.top + UINT(begin); y < r.rect.top + UINT(end); ++y) {
            size_t row = (size_t)y * r.surface->width;
            if (r.depth)
                for (UINT x = r.rect.left; x < r.rect.right; ++x) r.depth[row + x] = r.z;
            if (r.stencil) std::memset(r.stencil + row + r.rect.left, r.value, r.rect.right - r.rect.left);
        }
    }, &rows);
    surface.written();
}

}  // namespace sw
