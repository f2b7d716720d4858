// pixel_pipeline.cpp - span routines and their choice (see pixel_pipeline.h).
#include "pixel_pipeline.h"

#include <algorithm>

#include "depth_stencil.h"
#include "output_merger.h"
#include "pixel_shader11.h"
#include "platform/d3d9.h"
#include "sampler_wide.h"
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

// Shader: a pixel shader program colours the pixels in place of the
// texture stages (chosen per draw, so that other draws do not test for it).
template <bool Shader>
void genericRow(const void* context, const PrimitiveSetup& prim, int y, int x0, int x1, void* scratch)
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
        if (Shader)
            runPixelShader11(ps, prim, n, s);
        else
            runTextureStages(ps, prim, n, s);
        if (ps.fog != PixelState::kFogOff) applyFog(ps, n, s);
        if (ps.alphaTest) alphaTest(ps, n, s, s.mask);
        if (depthStage) depthStencilUpdate(ps, x, y, n, s.z, s.mask);
        writeColor(ps, x, y, n, s);
    }
}

template <bool Shader>
void genericSpan(const void* context, const PrimitiveSetup& prim, const Span* spans, int count, void* scratch)
{
    for (int k = 0; k < count; ++k) genericRow<Shader>(context, prim, spans[k].y, spans[k].x0, spans[k].x1, scratch);
}

// Where the alpha of the common state comes from.
enum AlphaSource { kAlphaTexture, kAlphaDiffuse, kAlphaProduct };

// Blends the common routine does itself.
enum BlendKind { kBlendNone, kBlendOver, kBlendAdd };

// compare() on four lanes of floats, or of integers 0..255.
inline __m128 compare4(int func, __m128 a, __m128 b)
{
    switch (func) {
    case D3DCMP_NEVER: return _mm_setzero_ps();
    case D3DCMP_LESS: return _mm_cmplt_ps(a, b);
    case D3DCMP_EQUAL: return _mm_cmpeq_ps(a, b);
    case D3DCMP_LESSEQUAL: return _mm_cmple_ps(a, b);
    case D3DCMP_GREATER: return _mm_cmpgt_ps(a, b);
    case D3DCMP_NOTEQUAL: return _mm_cmpneq_ps(a, b);
    case D3DCMP_GREATEREQUAL: return _mm_cmpge_ps(a, b);
    default: return _mm_castsi128_ps(_mm_set1_epi32(-1));
    }
}

inline __m128i compare4(int func, __m128i a, __m128i b)
{
    __m128i all = _mm_set1_epi32(-1);
    switch (func) {
    case D3DCMP_NEVER: return _mm_setzero_si128();
    case D3DCMP_LESS: return _mm_cmplt_epi32(a, b);
    case D3DCMP_EQUAL: return _mm_cmpeq_epi32(a, b);
    case D3DCMP_LESSEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(a, b), all);
    case D3DCMP_GREATER: return _mm_cmpgt_epi32(a, b);
    case D3DCMP_NOTEQUAL: return _mm_xor_si128(_mm_cmpeq_epi32(a, b), all);
    case D3DCMP_GREATEREQUAL: return _mm_xor_si128(_mm_cmplt_epi32(a, b), all);
    default: return all;
    }
}

// Source alpha over the destination, per channel (s * a + d * (255 - a) +
// 127) / 255, on the 16-bit channels of two pixels.
inline __m128i blendOverWide(__m128i src, __m128i dst)
{
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
    __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(dst, ia)), _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7);  // x / 255 for x < 65536
}

// Four A8R8G8B8 colours blended onto the destination in bytes.
template <BlendKind Blend>
inline __m128i blend4(__m128i src, __m128i dst)
{
    if (Blend == kBlendNone) return src;
    if (Blend == kBlendAdd) return _mm_adds_epu8(src, dst);
    __m128i zero = _mm_setzero_si128();
    __m128i lo = blendOverWide(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    __m128i hi = blendOverWide(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    return _mm_packus_epi16(lo, hi);
}

// Four planes side by side, evaluated at a pixel with one set of operations
// that gives each lane the bits of the one-plane sum p0 + p1 dx + p2 dy.
struct PlaneQuad {
    __m128 p0, p1, p2;

    PlaneQuad(const float* a, const float* b, const float* c, const float* d)
        : p0(_mm_setr_ps(a[0], b[0], c[0], d[0])),
          p1(_mm_setr_ps(a[1], b[1], c[1], d[1])),
          p2(_mm_setr_ps(a[2], b[2], c[2], d[2]))
    {
    }

    __m128 at(__m128 dx, __m128 dy) const
    {
        return _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(p1, dx)), _mm_mul_ps(p2, dy));
    }
};

// Lane i of v in all four lanes.
template <int i>
inline __m128 lane(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

// How the common routine tests depth: not at all, the usual less-or-equal,
// or any other comparison (chosen per group).
enum DepthKind { kDepthNone, kDepthLessEqual, kDepthOther };

template <DepthKind Depth>
inline __m128 depthPasses(int func, __m128 z, __m128 stored)
{
    if (Depth == kDepthLessEqual) return _mm_cmple_ps(z, stored);
    return compare4(func, z, stored);
}

// The common state: Gouraud colour times one 2D texture, optional depth
// test and write, optional alpha test, no blending or alpha-over or
// additive blending, no fog or stencil, a 32-bit target. Four pixels at a
// time in SSE2 registers; values are evaluated from each chunk's first pixel
// as the general routine does, and the colour is rounded once from the
// texel times the diffuse colour (the general routine goes through [0, 1]
// and may round a channel the other way). A group of
// four that ends past its span but inside the row is read and written
// whole: the pixels after the span keep the values just read, which saves
// the partial copies.
template <AlphaSource Alpha, BlendKind Blend, DepthKind Depth>
void modulatedTextureSpan(const void* context, const PrimitiveSetup& prim, const Span* spans, int count, void*)
{
    const PixelState& ps = *static_cast<const PixelState*>(context);
    const StageSetup& st = ps.stages[0];
    const SamplerSetup& sampler = st.sampler;
    const int diffuse = ps.layout.diffuse, coords = st.coords;
    const float* zp = prim.plane(0);
    const float* qp = prim.plane(1);
    const float* up = prim.plane(2 + coords);
    const float* vp = prim.plane(3 + coords);
    CoordGradients g;
    g.dqdx = qp[1], g.dqdy = qp[2];
    g.dx[0] = up[1], g.dy[0] = up[2], g.dx[1] = vp[1], g.dy[1] = vp[2], g.dx[2] = g.dy[2] = 0.0f;
    const PrimitiveSampling4 sampling = prepareSampling4(sampler, g);
    const __m128i alphaOr = _mm_set1_epi32(ps.colorLayout == kColorX8R8G8B8 ? int(0xFF000000u) : 0);
    const __m128 steps = _mm_set1_ps(ps.depthSteps), stepSize = _mm_set1_ps(ps.depthStepSize);
    const int depthFunc = ps.depthTest ? ps.depthFunc : D3DCMP_ALWAYS;
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f), byteScale = _mm_set1_ps(255.0f);
    const __m128i alphaRef = _mm_set1_epi32(ps.alphaRef);
    const __m128 dz = _mm_set1_ps(zp[1]), dq = _mm_set1_ps(qp[1]), du = _mm_set1_ps(up[1]), dv = _mm_set1_ps(vp[1]);
    const PlaneQuad position(zp, qp, up, vp);
    const float* cp[4];
    __m128 dc[4];
    for (int c = 0; c < 4; ++c) {
        cp[c] = prim.plane(2 + diffuse + c);
        dc[c] = _mm_set1_ps(cp[c][1]);
    }
    const PlaneQuad colour(cp[0], cp[1], cp[2], cp[3]);
    // Groups that start before this column lie inside every row of the targets.
    const int wholeBefore =
        (Depth == kDepthNone ? ps.colorPitch / 4 : std::min(ps.colorPitch / 4, ps.depthPitch)) - 3;

    for (const Span* span = spans; span != spans + count; ++span) {
        const int y = span->y, x0 = span->x0, x1 = span->x1;
        float* depthRow = Depth != kDepthNone ? ps.depth + size_t(y) * size_t(ps.depthPitch) : nullptr;
        uint32_t* colorRow = reinterpret_cast<uint32_t*>(ps.colorBits + size_t(y) * size_t(ps.colorPitch));
        for (int x = x0; x <= x1; x += kChunk) {
            int n = x1 - x + 1 < kChunk ? x1 - x + 1 : kChunk;
            const __m128 dx = _mm_set1_ps(float(x) - prim.originX), dy = _mm_set1_ps(float(y) - prim.originY);
            const __m128 at = position.at(dx, dy), colourAt = colour.at(dx, dy);
            __m128 z0 = lane<0>(at), q0 = lane<1>(at), u0 = lane<2>(at), v0 = lane<3>(at);
            __m128 c0[4] = {lane<0>(colourAt), lane<1>(colourAt), lane<2>(colourAt), lane<3>(colourAt)};
            for (int i = 0; i < n; i += 4) {
                const int m = n - i < 4 ? n - i : 4, whole = x + i < wholeBefore ? 4 : m;
                __m128 fi = _mm_add_ps(_mm_set1_ps(float(i)), laneOffsets());
                __m128 pass = _mm_castsi128_ps(firstLanes(m));
                __m128 z = _mm_setzero_ps(), stored = _mm_setzero_ps();
                float* depthAt = Depth != kDepthNone ? depthRow + x + i : nullptr;
                if (Depth != kDepthNone) {
                    z = clamp01x4(_mm_add_ps(z0, _mm_mul_ps(dz, fi)));
                    z = _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(z, steps), half))), stepSize);
                    stored = loadFloats(depthAt, whole);
                    pass = _mm_and_ps(pass, depthPasses<Depth>(depthFunc, z, stored));
                }
                int live = _mm_movemask_ps(pass);
                if (!live) continue;
                __m128 w = _mm_div_ps(one, _mm_add_ps(q0, _mm_mul_ps(dq, fi)));
                __m128 u = _mm_mul_ps(_mm_add_ps(u0, _mm_mul_ps(du, fi)), w);
                __m128 v = _mm_mul_ps(_mm_add_ps(v0, _mm_mul_ps(dv, fi)), w);
                __m128i t = sample2DAt4(sampler, sampling, u, v, w, live);
                // Texel times diffuse colour (in [0, 1]), rounded; packChannels4
                // holds the results to bytes.
                __m128 r = _mm_mul_ps(_mm_add_ps(c0[0], _mm_mul_ps(dc[0], fi)), w);
                __m128 gr = _mm_mul_ps(_mm_add_ps(c0[1], _mm_mul_ps(dc[1], fi)), w);
                __m128 b = _mm_mul_ps(_mm_add_ps(c0[2], _mm_mul_ps(dc[2], fi)), w);
                __m128i outA;
                if (Alpha == kAlphaTexture) {
                    outA = _mm_srli_epi32(t, 24);
                } else {
                    __m128 a = _mm_mul_ps(_mm_add_ps(c0[3], _mm_mul_ps(dc[3], fi)), w);
                    outA = _mm_cvttps_epi32(
                        _mm_add_ps(_mm_mul_ps(Alpha == kAlphaDiffuse ? byteScale : channel4(t, 24), a), half));
                }
                __m128i red = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(channel4(t, 16), r), half));
                __m128i green = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(channel4(t, 8), gr), half));
                __m128i blue = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(channel4(t, 0), b), half));
                __m128i pixels = packChannels4(blue, green, red, outA);
                __m128i keep = _mm_castps_si128(pass);
                if (ps.alphaTest)
                    keep = _mm_and_si128(keep, compare4(ps.alphaFunc, _mm_srli_epi32(pixels, 24), alphaRef));
                uint32_t* out = colorRow + x + i;
                __m128i old = loadPartial(out, whole);
                __m128i color = _mm_or_si128(blend4<Blend>(pixels, _mm_or_si128(old, alphaOr)), alphaOr);
                storePartial(out, select(keep, color, old), whole);
                if (Depth != kDepthNone && ps.depthWrite)
                    storePartial(depthAt, _mm_castps_si128(select(_mm_castsi128_ps(keep), z, stored)), whole);
            }
        }
    }
}

bool isArg(int arg, int which)
{
    return arg == which;  // no modifiers
}

template <BlendKind Blend, DepthKind Depth>
SpanFn routineFor(AlphaSource alpha)
{
    switch (alpha) {
    case kAlphaTexture: return modulatedTextureSpan<kAlphaTexture, Blend, Depth>;
    case kAlphaDiffuse: return modulatedTextureSpan<kAlphaDiffuse, Blend, Depth>;
    default: return modulatedTextureSpan<kAlphaProduct, Blend, Depth>;
    }
}

template <BlendKind Blend>
SpanFn routineFor(AlphaSource alpha, DepthKind depth)
{
    switch (depth) {
    case kDepthNone: return routineFor<Blend, kDepthNone>(alpha);
    case kDepthLessEqual: return routineFor<Blend, kDepthLessEqual>(alpha);
    default: return routineFor<Blend, kDepthOther>(alpha);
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
    if (!st.samples || st.cube || st.projected || st.writesTemp || st.signedChannels) return nullptr;
    // At the first stage CURRENT is the diffuse colour.
    auto diffuse = [](int a) { return isArg(a, D3DTA_DIFFUSE) || isArg(a, D3DTA_CURRENT); };
    bool texDiffuse = (isArg(st.colorArg[1], D3DTA_TEXTURE) && diffuse(st.colorArg[2])) ||
                      (diffuse(st.colorArg[1]) && isArg(st.colorArg[2], D3DTA_TEXTURE));
    if (st.colorOp != D3DTOP_MODULATE || !texDiffuse) return nullptr;
    AlphaSource alpha;
    if (!commonAlpha(st, &alpha)) return nullptr;
    DepthKind depth = !ps.depth                                             ? kDepthNone
                      : ps.depthTest && ps.depthFunc == D3DCMP_LESSEQUAL ? kDepthLessEqual
                                                                          : kDepthOther;
    switch (blend) {
    case kBlendOver: return routineFor<kBlendOver>(alpha, depth);
    case kBlendAdd: return routineFor<kBlendAdd>(alpha, depth);
    default: return routineFor<kBlendNone>(alpha, depth);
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
    if (ps.pixelShader) {
        ps.span = genericSpan<true>;
        return;
    }
    SpanFn common = commonStateRoutine(ps);
    ps.span = common ? common : genericSpan<false>;
}


}  // namespace sw
