// pixel_pipeline.cpp - span routines and their choice (see pixel_pipeline.h).
#include "pixel_pipeline.h"

#include "depth_stencil.h"
#include "output_merger.h"
#include "platform/d3d9.h"
#include "texture_stages.h"

namespace sw {

namespace {

// Interpolates q, w and the varyings of n pixels from (x, y).
inline void interpolate(const PixelState& ps, const PrimitiveSetup& prim, int x, int y, int n,
                        PixelScratch& s)
{
    float dx = float(x) - prim.originX, dy = float(y) - prim.originY;
    const float* qp = prim.plane(1);
    float q0 = qp[0] + qp[1] * dx + qp[2] * dy;
    for (int i = 0; i < n; ++i) {
        float q = q0 + qp[1] * float(i);
        s.q[i] = q;
        s.w[i] = 1.0f / q;
    }
    for (int k = 0; k < ps.varyings; ++k) {
        const float* p = prim.plane(2 + k);
        float v0 = p[0] + p[1] * dx + p[2] * dy, dv = p[1];
        float* out = s.var[k];
        for (int i = 0; i < n; ++i) out[i] = (v0 + dv * float(i)) * s.w[i];
    }
}

inline void interpolateDepth(const PixelState& ps, const PrimitiveSetup& prim, int x, int y, int n,
                             PixelScratch& s)
{
    const float* zp = prim.plane(0);
    float z0 = zp[0] + zp[1] * (float(x) - prim.originX) + zp[2] * (float(y) - prim.originY);
    for (int i = 0; i < n; ++i) s.z[i] = quantizeDepth(z0 + zp[1] * float(i), ps.depthSteps);
}

void genericSpan(const void* context, const PrimitiveSetup& prim, int y, int x0, int x1,
                 void* scratch)
{
    const PixelState& ps = *static_cast<const PixelState*>(context);
    PixelScratch& s = *static_cast<PixelScratch*>(scratch);
    bool earlyDepth = ps.depthTest && !ps.stencil;
    bool depthStage = ps.depth && (ps.stencil || ps.depthWrite || ps.depthTest);
    for (int x = x0; x <= x1; x += kChunk) {
        int n = x1 - x + 1 < kChunk ? x1 - x + 1 : kChunk;
        for (int i = 0; i < n; ++i) s.mask[i] = 1;
        interpolateDepth(ps, prim, x, y, n, s);
        if (earlyDepth) {
            depthTestOnly(ps, x, y, n, s.z, s.mask);
            int live = 0;
            for (int i = 0; i < n; ++i) live |= s.mask[i];
            if (!live) continue;
        }
        interpolate(ps, prim, x, y, n, s);
        runTextureStages(ps, prim, n, s);
        if (ps.fog != PixelState::kFogOff) applyFog(ps, n, s);
        if (ps.alphaTest) alphaTest(ps, n, s, s.mask);
        if (depthStage) depthStencilUpdate(ps, x, y, n, s.z, s.mask);
        writeColor(ps, x, y, n, s);
    }
}

}  // namespace

void choosePixelRoutine(PixelState& ps)
{
    ps.span = genericSpan;
}

bool usesFastRoutine(const PixelState& ps)
{
    return ps.span != genericSpan;
}

}  // namespace sw
