// fill.h - filling rectangles of a surface with one value: a colour in the
// surface's format, or depth and stencil values. Clear and ColorFill use it.
#ifndef PLATFORM_D3D9_FILL_H
#define PLATFORM_D3D9_FILL_H

#include "resources.h"

namespace sw {

// Pixels [left, right) x [top, bottom), already inside the surface.
struct PixelRect {
    UINT left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

// The intersection of two rectangles.
PixelRect intersect(const PixelRect &a, const PixelRect &b);

// FALSE for formats that cannot take a colour this way (P8, depth). Block
// formats take whole blocks of the colour: the rectangle must cover whole
// blocks or run to the surface's edge.
bool fillColour(Surface &surface, const PixelRect &rect, D3DCOLOR colour);
void fillDepthStencil(Surface &surface, const PixelRect &rect, bool depth, float z, bool stencil, BYTE value);

}  // namespace sw

#endif
