// depth_stencil.h - the depth and stencil stage of the software Direct3D 9
// device. Depth surfaces hold floats in [0, 1]; a draw rounds what it writes
// and compares to the format's precision (16, 15, 24 or 32 bits), so depth
// conflicts resolve as they would with the integer format. Stencil is one
// byte per pixel holding the format's stencil bits. Comparisons use the
// device's D3DCMP_ numbering.
#ifndef PLATFORM_D3D9_DEPTH_STENCIL_H
#define PLATFORM_D3D9_DEPTH_STENCIL_H

#include <cstdint>

#include "pixel_state.h"

namespace sw {

// Depth in [0, 1] rounded to `steps` + 1 levels (steps < 2^24, so every
// level is exact in a float).
inline float quantizeDepth(float z, float steps, float invSteps)
{
    if (!(z > 0.0f)) return 0.0f;
    if (z >= 1.0f) return 1.0f;
    return float(int32_t(z * steps + 0.5f)) * invSteps;
}

template <class T>
inline bool compare(int func, T a, T b)
{
    switch (func) {
    case 1: return false;      // NEVER
    case 2: return a < b;      // LESS
    case 3: return a == b;     // EQUAL
    case 4: return a <= b;     // LESSEQUAL
    case 5: return a > b;      // GREATER
    case 6: return a != b;     // NOTEQUAL
    case 7: return a >= b;     // GREATEREQUAL
    default: return true;      // ALWAYS
    }
}

// Clears mask entries whose depth fails (no writes): used before shading
// when stencil is off. `z` is already quantised.
void depthTestOnly(const PixelState& ps, int x, int y, int n, const float* z, uint8_t* mask);

// Stencil and depth tests with their stencil operations and the depth write,
// for the pixels still in `mask`; clears the mask of pixels that fail.
void depthStencilUpdate(const PixelState& ps, int x, int y, int n, const float* z, uint8_t* mask);

}  // namespace sw

#endif
