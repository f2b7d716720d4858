// pixel_pipeline.cpp - span routines and their choice (see pixel_pipeline.h).
#include "pixel_pipeline.h"

#include <algorithm>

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
    for (int i = 0; i < n; ++i) s.w[i] = 1.0f / (q0 + qp[1] * float(i));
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
    for (int i = 0; i < n; ++i) s.z[i] = quantizeDepth(z0 + zp[1] * float(i), ps.depthSteps, ps.depthStepSize);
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

// Where the alpha of the common state comes from.
enum AlphaSource { kAlphaTexture, kAlphaDiffuse, kAlphaProduct };

// Float in [0, 1] to 0..255, rounded; branch-free so that loops vectorise.
inline uint32_t toByte(float c)
{
    return uint32_t(std::min(std::max(0.0f, c), 1.0f) * 255.0f + 0.5f);  // NaN gives 0
}

// Depth test of n pixels into s.mask; returns whether any passed.
inline bool depthMask(const PixelState& ps, const float* row, int n, PixelScratch& s)
{
    int live = 0;
    switch (ps.depthTest ? ps.depthFunc : D3DCMP_ALWAYS) {
    case D3DCMP_LESSEQUAL:
        for (int i = 0; i < n; ++i) live |= s.mask[i] = s.z[i] <= row[i];
        break;
    case D3DCMP_LESS:
        for (int i = 0; i < n; ++i) live |= s.mask[i] = s.z[i] < row[i];
        break;
    default:
        for (int i = 0; i < n; ++i) live |= s.mask[i] = compare(ps.depthFunc, s.z[i], row[i]) || !ps.depthTest;
        break;
    }
    return live != 0;
}

// Blends the common routine does itself.
enum BlendKind { kBlendNone, kBlendOver, kBlendAdd };

// Source alpha over the destination, or added to it, in bytes.
template <BlendKind Blend>
inline uint32_t blend32(uint32_t src, uint32_t dst)
{
    if (Blend == kBlendNone) return src;
    uint32_t out = 0;
    uint32_t a = src >> 24, ia = 255 - a;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = (src >> shift) & 255, dc = (dst >> shift) & 255;
        uint32_t c = Blend == kBlendOver ? (sc * a + dc * ia + 127) / 255 : std::min(sc + dc, 255u);
        out |= c << shift;
    }
    return out;
}

// The common state: Gouraud colour times one 2D texture, optional depth
// test and write, optional alpha test, no blending or alpha-over or
// additive blending, no fog or stencil, a 32-bit target. Arithmetic runs
// over whole chunks in straight loops the compiler can vectorise; only
// memory is touched per covered pixel.
template <AlphaSource Alpha, BlendKind Blend>
void modulatedTextureSpan(const void* context, const PrimitiveSetup& prim, int y, int x0, int x1,
                          void* scratch)
{
    const PixelState& ps = *static_cast<const PixelState*>(context);
    PixelScratch& s = *static_cast<PixelScratch*>(scratch);
    const StageSetup& st = ps.stages[0];
    const int diffuse = ps.layout.diffuse, coords = st.coords;
    const float* zp = prim.plane(0);
    const float* qp = prim.plane(1);
    const float* up = prim.plane(2 + coords);
    const float* vp = prim.plane(3 + coords);
    CoordGradients g;
    g.dqdx = qp[1], g.dqdy = qp[2];
    g.dx[0] = up[1], g.dy[0] = up[2], g.dx[1] = vp[1], g.dy[1] = vp[2], g.dx[2] = g.dy[2] = 0.0f;
    uint32_t alphaOr = ps.colorLayout == kColorX8R8G8B8 ? 0xFF000000u : 0u;
    float* depthRow = ps.depth ? ps.depth + size_t(y) * size_t(ps.depthPitch) : nullptr;
    uint32_t* colorRow = reinterpret_cast<uint32_t*>(ps.colorBits + size_t(y) * size_t(ps.colorPitch));
    const float steps = ps.depthSteps, stepSize = ps.depthStepSize;
    float* w = s.w;
    float* u = s.var[0];
    float* v = s.var[1];
    float* pr = s.current[0];
    float* pg = s.current[1];
    float* pb = s.current[2];
    float* pa = s.current[3];
    uint32_t* pixels = reinterpret_cast<uint32_t*>(s.temp[0]);

    for (int x = x0; x <= x1; x += kChunk) {
        int n = x1 - x + 1 < kChunk ? x1 - x + 1 : kChunk;
        float dx = float(x) - prim.originX, dy = float(y) - prim.originY;
        if (depthRow) {
            float z0 = zp[0] + zp[1] * dx + zp[2] * dy, dz = zp[1];
            for (int i = 0; i < n; ++i) {
                float z = std::min(std::max(0.0f, z0 + dz * float(i)), 1.0f);  // NaN gives 0
                s.z[i] = float(int32_t(z * steps + 0.5f)) * stepSize;
            }
            if (!depthMask(ps, depthRow + x, n, s)) continue;
        } else {
            for (int i = 0; i < n; ++i) s.mask[i] = 1;
        }
        float q0 = qp[0] + qp[1] * dx + qp[2] * dy, dq = qp[1];
        float u0 = up[0] + up[1] * dx + up[2] * dy, du = up[1];
        float v0 = vp[0] + vp[1] * dx + vp[2] * dy, dv = vp[1];
        for (int i = 0; i < n; ++i) {
            float fi = float(i);
            w[i] = 1.0f / (q0 + dq * fi);
            u[i] = (u0 + du * fi) * w[i];
            v[i] = (v0 + dv * fi) * w[i];
        }
        sample2D(st.sampler, n, u, v, w, g, s.texels);
        float c0[4], dc[4];
        for (int c = 0; c < 4; ++c) {
            const float* p = prim.plane(2 + diffuse + c);
            c0[c] = p[0] + p[1] * dx + p[2] * dy;
            dc[c] = p[1];
        }
        const float k = 1.0f / 255.0f;
        for (int i = 0; i < n; ++i) {
            float fi = float(i);
            pr[i] = (c0[0] + dc[0] * fi) * w[i] * k;
            pg[i] = (c0[1] + dc[1] * fi) * w[i] * k;
            pb[i] = (c0[2] + dc[2] * fi) * w[i] * k;
            pa[i] = (c0[3] + dc[3] * fi) * w[i];
        }
        for (int i = 0; i < n; ++i) {
            uint32_t t = s.texels[i];
            uint32_t outA;
            switch (Alpha) {
            case kAlphaTexture: outA = t >> 24; break;
            case kAlphaDiffuse: outA = toByte(pa[i]); break;
            default: outA = toByte(float(t >> 24) * (1.0f / 255.0f) * pa[i]); break;
            }
            pixels[i] = outA << 24 | toByte(float((t >> 16) & 255) * pr[i]) << 16 |
                        toByte(float((t >> 8) & 255) * pg[i]) << 8 | toByte(float(t & 255) * pb[i]);
        }
        if (ps.alphaTest)
            for (int i = 0; i < n; ++i)
                s.mask[i] = s.mask[i] && compare(ps.alphaFunc, pixels[i] >> 24, uint32_t(ps.alphaRef));
        uint32_t* out = colorRow + x;
        for (int i = 0; i < n; ++i)
            if (s.mask[i]) out[i] = blend32<Blend>(pixels[i], out[i] | alphaOr) | alphaOr;
        if (depthRow && ps.depthWrite) {
            float* d = depthRow + x;
            for (int i = 0; i < n; ++i)
                if (s.mask[i]) d[i] = s.z[i];
        }
    }
}

bool isArg(int arg, int which)
{
    return arg == which;  // no modifiers
}

template <BlendKind Blend>
SpanFn routineFor(AlphaSource alpha)
{
    switch (alpha) {
    case kAlphaTexture: return modulatedTextureSpan<kAlphaTexture, Blend>;
    case kAlphaDiffuse: return modulatedTextureSpan<kAlphaDiffuse, Blend>;
    default: return modulatedTextureSpan<kAlphaProduct, Blend>;
    }
}

// Where the common routine's alpha comes from; false when the stage's alpha
// operation is another one.
bool commonAlpha(const StageSetup& st, AlphaSource* out);

// The routine for the common state, or NULL when the state is another one.
SpanFn commonStateRoutine(const PixelState& ps)
{
    if (ps.stageCount != 1 || ps.addSpecular || ps.fog != PixelState::kFogOff || ps.stencil) return nullptr;
    BlendKind blend = kBlendNone;
    if (ps.blend) {
        if (ps.blendOp != D3DBLENDOP_ADD) return nullptr;
        if (ps.srcBlend == D3DBLEND_SRCALPHA && ps.dstBlend == D3DBLEND_INVSRCALPHA)
            blend = kBlendOver;
        else if (ps.srcBlend == D3DBLEND_ONE && ps.dstBlend == D3DBLEND_ONE)
            blend = kBlendAdd;
        else
            return nullptr;
    }
    if (ps.colorLayout != kColorA8R8G8B8 && ps.colorLayout != kColorX8R8G8B8) return nullptr;
    if (ps.colorWriteMask != 0xF) return nullptr;
    const StageSetup& st = ps.stages[0];
    if (!st.samples || st.cube || st.projected || st.writesTemp) return nullptr;
    // At the first stage CURRENT is the diffuse colour.
    auto diffuse = [](int a) { return isArg(a, D3DTA_DIFFUSE) || isArg(a, D3DTA_CURRENT); };
    bool texDiffuse = (isArg(st.colorArg[1], D3DTA_TEXTURE) && diffuse(st.colorArg[2])) ||
                      (diffuse(st.colorArg[1]) && isArg(st.colorArg[2], D3DTA_TEXTURE));
    if (st.colorOp != D3DTOP_MODULATE || !texDiffuse) return nullptr;
    AlphaSource alpha;
    if (!commonAlpha(st, &alpha)) return nullptr;
    switch (blend) {
    case kBlendOver: return routineFor<kBlendOver>(alpha);
    case kBlendAdd: return routineFor<kBlendAdd>(alpha);
    default: return routineFor<kBlendNone>(alpha);
    }
}

bool commonAlpha(const StageSetup& st, AlphaSource* out)
{
    auto diffuse = [](int a) { return isArg(a, D3DTA_DIFFUSE) || isArg(a, D3DTA_CURRENT); };
    const int* a = st.alphaArg;
    if ((st.alphaOp == D3DTOP_SELECTARG1 && isArg(a[1], D3DTA_TEXTURE)) ||
        (st.alphaOp == D3DTOP_SELECTARG2 && isArg(a[2], D3DTA_TEXTURE))) {
        *out = kAlphaTexture;
        return true;
    }
    if ((st.alphaOp == D3DTOP_SELECTARG1 && diffuse(a[1])) || (st.alphaOp == D3DTOP_SELECTARG2 && diffuse(a[2])) ||
        st.alphaOp == D3DTOP_DISABLE) {
        *out = kAlphaDiffuse;
        return true;
    }
    bool product = (isArg(a[1], D3DTA_TEXTURE) && diffuse(a[2])) || (isArg(a[2], D3DTA_TEXTURE) && diffuse(a[1]));
    if (st.alphaOp == D3DTOP_MODULATE && product) {
        *out = kAlphaProduct;
        return true;
    }
    return false;
}

}  // namespace

void choosePixelRoutine(PixelState& ps)
{
    SpanFn common = commonStateRoutine(ps);
    ps.span = common ? common : genericSpan;
}


}  // namespace sw
