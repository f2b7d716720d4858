// depth_stencil.cpp - depth and stencil tests and updates (see depth_stencil.h).
#include "depth_stencil.h"

#include "platform/d3d9.h"

namespace sw {

namespace {

// `max` is the mask of the format's stencil bits, for example 255 for 8 bits. INCR and DECR wrap
// within it: 255 + 1 gives 0, and 0 - 1 wraps the unsigned value so the mask gives 255. INCRSAT
// and DECRSAT clamp instead.
uint32_t stencilOp(int op, uint32_t value, uint32_t ref, uint32_t max)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return ref & max;
    case D3DSTENCILOP_INCRSAT: return value < max ? value + 1 : max;
    case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~value & max;
    case D3DSTENCILOP_INCR: return (value + 1) & max;
    case D3DSTENCILOP_DECR: return (value - 1) & max;
    default: return value;
    }
}

}  // namespace

void depthTestOnly(const PixelState& ps, int x, int y, int n, const float* z, uint8_t* mask)
{
    // Pointer arithmetic is on float, so depthPitch counts floats per row, not bytes.
    const float* row = ps.depth + size_t(y) * size_t(ps.depthPitch) + size_t(x);
    for (int i = 0; i < n; ++i)
        if (mask[i] && !compare(ps.depthFunc, z[i], row[i])) mask[i] = 0;
}

void depthStencilUpdate(const PixelState& ps, int x, int y, int n, const float* z, uint8_t* mask)
{
    // Stencil uses the same index as depth, so its one-byte-per-pixel buffer has the same pitch in
    // elements.
    size_t at = size_t(y) * size_t(ps.depthPitch) + size_t(x);
    float* depth = ps.depth + at;
    uint8_t* stencil = ps.stencilBits ? ps.stencilBits + at : nullptr;
    // A stencilMax of 0 means the format has no stencil bits, and the stencil stage is skipped.
    bool useStencil = ps.stencil && stencil && ps.stencilMax != 0;
    // The reference is cut to the format's bits before any comparison or REPLACE.
    uint32_t ref = uint32_t(ps.stencilRef) & ps.stencilMax;
    for (int i = 0; i < n; ++i) {
        if (!mask[i]) continue;
        bool depthPass = !ps.depthTest || compare(ps.depthFunc, z[i], depth[i]);
        if (useStencil) {
            uint32_t s = stencil[i];
            // The masked reference is the left operand, so LESS passes when ref & mask < stored &
            // mask.
            bool stencilPass = compare(ps.stencilFunc, ref & ps.stencilMask, s & ps.stencilMask);
            // The operation follows the outcome: stencil fail first, then depth fail, otherwise
            // pass.
            int op = !stencilPass ? ps.stencilFail : (!depthPass ? ps.stencilDepthFail : ps.stencilPass);
            uint32_t next = stencilOp(op, s, ref, ps.stencilMax);
            // Only bits in the write mask change: with mask 0x0F, stored 0xA5 and result 0x3C, the
            // byte becomes 0xA0 | 0x0C = 0xAC.
            stencil[i] = uint8_t((s & ~ps.stencilWriteMask) | (next & ps.stencilWriteMask));
            // A pixel that fails stencil also counts as failing depth, so it neither writes depth
            // nor survives in the mask.
            if (!stencilPass) depthPass = false;
        }
        // Depth is written only for passing pixels, and only when depth writes are on.
        if (depthPass && ps.depthWrite) depth[i] = z[i];
        if (!depthPass) mask[i] = 0;
    }
}

}  // namespace sw
