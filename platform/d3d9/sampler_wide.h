// sampler_wide.h - texture sampling four pixels at a time (SSE2) for the
// software Direct3D 9 device's span routines: the level of detail of each
// pixel, and bilinear and trilinear filtering of power-of-two textures with
// wrap addressing, which most draws use. Each lane gives the bits the
// one-pixel sampler gives (sampler.cpp): a group whose pixels need different
// levels takes the one-pixel path.
#ifndef PLATFORM_D3D9_SAMPLER_WIDE_H
#define PLATFORM_D3D9_SAMPLER_WIDE_H

#include "sampler.h"
#include "simd.h"

namespace sw {

// log2 with a small polynomial on the mantissa, as the one-pixel sampler's.
inline __m128 fastLog2x4(__m128 x)
{
    __m128i bits = _mm_castps_si128(x);
    __m128 e = _mm_cvtepi32_ps(
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(255)), _mm_set1_epi32(127)));
    __m128i mantissa = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000));
    __m128 m = _mm_sub_ps(_mm_castsi128_ps(mantissa), _mm_set1_ps(1.0f));
    __m128 poly = _mm_mul_ps(m, _mm_sub_ps(_mm_set1_ps(1.3465552f), _mm_mul_ps(_mm_set1_ps(0.3465552f), m)));
    __m128 tiny = _mm_cmpgt_ps(x, _mm_set1_ps(1e-30f));  // false for NaN too
    return select(tiny, _mm_add_ps(e, poly), _mm_set1_ps(-100.0f));
}

// The gradients a primitive's pixels take their level of detail from,
// spread over four lanes and scaled to texels of the largest level sampled
// (width x height) once, before a run of pixels.
struct LodGradients4 {
    __m128 dudx, dvdx, dudy, dvdy;     // gradients of the q-multiplied coordinates, in texels
    __m128 uqx, vqx, uqy, vqy;         // and of q, times the texel size
    __m128 bias;
};

inline LodGradients4 prepareLod4(const SamplerSetup& s, const CoordGradients& g, float width, float height)
{
    return {_mm_set1_ps(g.dx[0] * width), _mm_set1_ps(g.dx[1] * height), _mm_set1_ps(g.dy[0] * width),
            _mm_set1_ps(g.dy[1] * height), _mm_set1_ps(g.dqdx * width),   _mm_set1_ps(g.dqdx * height),
            _mm_set1_ps(g.dqdy * width),   _mm_set1_ps(g.dqdy * height),  _mm_set1_ps(s.lodBias)};
}

// The squared length in texels of four pixels' footprints: u, v are the
// perspective-corrected coordinates, w the pixels' 1/q. The derivative of u
// along x is (du/dx - u dq/dx) w; the larger of the two footprints counts.
inline __m128 footprint4(const LodGradients4& g, __m128 u, __m128 v, __m128 w)
{
    __m128 ax = _mm_sub_ps(g.dudx, _mm_mul_ps(u, g.uqx)), bx = _mm_sub_ps(g.dvdx, _mm_mul_ps(v, g.vqx));
    __m128 ay = _mm_sub_ps(g.dudy, _mm_mul_ps(u, g.uqy)), by = _mm_sub_ps(g.dvdy, _mm_mul_ps(v, g.vqy));
    __m128 rx = _mm_add_ps(_mm_mul_ps(ax, ax), _mm_mul_ps(bx, bx));
    __m128 ry = _mm_add_ps(_mm_mul_ps(ay, ay), _mm_mul_ps(by, by));
    return _mm_mul_ps(_mm_max_ps(rx, ry), _mm_mul_ps(w, w));
}

// Level of detail of a footprint: half its log2, plus the bias.
inline __m128 lodOfFootprint4(const LodGradients4& g, __m128 r)
{
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.5f), fastLog2x4(r)), g.bias);
}

// Texel coordinates held where float-to-int conversions stay defined (NaN
// goes to the low end), as saneCoord.
inline __m128 saneCoord4(__m128 x)
{
    return _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-8388608.0f)), _mm_set1_ps(8388608.0f));
}

// Four filtered texels with their channels in 16-bit lanes: pixels 0, 1 in
// `lo`, 2, 3 in `hi`.
struct WideTexels {
    __m128i lo, hi;
};

inline __m128i packTexels(const WideTexels& t)
{
    return _mm_packus_epi16(t.lo, t.hi);
}

inline WideTexels lerpWideTexels(const WideTexels& a, const WideTexels& b, __m128i weight)
{
    return {lerpWide(a.lo, b.lo, weightsLo(weight)), lerpWide(a.hi, b.hi, weightsHi(weight))};
}

// Two pixels' texels side by side in memory, [left, right] as loaded from
// one row, into 16-bit channels: the left texels of both pixels, then the
// right ones.
inline void splitPairs(__m128i pixel0, __m128i pixel1, __m128i* left, __m128i* right)
{
    __m128i lr = _mm_shuffle_epi32(_mm_unpacklo_epi64(pixel0, pixel1), _MM_SHUFFLE(3, 1, 2, 0));
    __m128i zero = _mm_setzero_si128();
    *left = _mm_unpacklo_epi8(lr, zero);
    *right = _mm_unpackhi_epi8(lr, zero);
}

inline __m128i loadPair(const uint32_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// A power-of-two level ready for bilinearWrap4: its size times 256 (the
// filter works in 1/256 texel), its wrap masks and log2 of its width, over
// four lanes; made once where many groups sample one level.
struct WrapLevel4 {
    const uint32_t* texels;
    __m128 width256, height256;
    __m128i maskX, maskY, shift;
};

inline WrapLevel4 wrapLevel4(const TexelLevel& level)
{
    return {level.texels,
            _mm_set1_ps(float(level.width) * 256.0f),
            _mm_set1_ps(float(level.height) * 256.0f),
            _mm_set1_epi32(level.width - 1),
            _mm_set1_epi32(level.height - 1),
            _mm_cvtsi32_si128(__builtin_ctz(unsigned(level.width)))};
}

// floor(256 c'), c' = c * size - 0.5 held as saneCoord4 holds it: the texel
// in the upper bits, the weight of the next in the lowest eight. Scaling by
// 256 is exact, so these are the bits of floor(c') and of the truncated
// 256 (c' - floor(c')); at the held ends (2^31 turns into -2^31) the texel
// differs by a multiple of every power-of-two size and the weight is 0.
inline __m128i fixedCoord4(__m128 c, __m128 size256)
{
    __m128 f = _mm_sub_ps(_mm_mul_ps(c, size256), _mm_set1_ps(128.0f));
    return floorToInt4(_mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-2147483648.0f)), _mm_set1_ps(2147483648.0f)));
}

// Bilinear filtering of one power-of-two level with wrap addressing (always
// inline: called out of line it returns its texels through memory).
__attribute__((always_inline)) inline WideTexels bilinearWrap4(const WrapLevel4& level, __m128 u, __m128 v)
{
    __m128i fx = fixedCoord4(u, level.width256), fy = fixedCoord4(v, level.height256);
    __m128i x = _mm_srai_epi32(fx, 8), y = _mm_srai_epi32(fy, 8);
    // Both weights into 16-bit lanes at once, then spread per pixel as
    // weightsLo and weightsHi spread them.
    __m128i byte = _mm_set1_epi32(255);
    __m128i w16 = _mm_packs_epi32(_mm_and_si128(fx, byte), _mm_and_si128(fy, byte));
    __m128i xPairs = _mm_unpacklo_epi16(w16, w16), yPairs = _mm_unpackhi_epi16(w16, w16);
    __m128i wxLo = _mm_unpacklo_epi32(xPairs, xPairs), wxHi = _mm_unpackhi_epi32(xPairs, xPairs);
    __m128i wyLo = _mm_unpacklo_epi32(yPairs, yPairs), wyHi = _mm_unpackhi_epi32(yPairs, yPairs);
    __m128i one = _mm_set1_epi32(1);
    const __m128i mx = level.maskX, my = level.maskY, shift = level.shift;
    __m128i x0 = _mm_and_si128(x, mx);
    __m128i r0 = _mm_sll_epi32(_mm_and_si128(y, my), shift);
    __m128i r1 = _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(y, one), my), shift);
    const uint32_t* t = level.texels;
    __m128i topLeftLo, topRightLo, topLeftHi, topRightHi, bottomLeftLo, bottomRightLo, bottomLeftHi, bottomRightHi;
    alignas(16) uint32_t at[4][4];   // texel numbers (never negative: masked), so no sign extension
    if (!_mm_movemask_epi8(_mm_cmpeq_epi32(x0, mx))) {
        // No pixel wraps from the last column to the first: each row's two
        // texels lie side by side, one load each.
        _mm_store_si128(reinterpret_cast<__m128i*>(at[0]), _mm_add_epi32(r0, x0));
        _mm_store_si128(reinterpret_cast<__m128i*>(at[1]), _mm_add_epi32(r1, x0));
        splitPairs(loadPair(t + at[0][0]), loadPair(t + at[0][1]), &topLeftLo, &topRightLo);
        splitPairs(loadPair(t + at[0][2]), loadPair(t + at[0][3]), &topLeftHi, &topRightHi);
        splitPairs(loadPair(t + at[1][0]), loadPair(t + at[1][1]), &bottomLeftLo, &bottomRightLo);
        splitPairs(loadPair(t + at[1][2]), loadPair(t + at[1][3]), &bottomLeftHi, &bottomRightHi);
    } else {
        __m128i x1 = _mm_and_si128(_mm_add_epi32(x, one), mx);
        _mm_store_si128(reinterpret_cast<__m128i*>(at[0]), _mm_add_epi32(r0, x0));
        _mm_store_si128(reinterpret_cast<__m128i*>(at[1]), _mm_add_epi32(r0, x1));
        _mm_store_si128(reinterpret_cast<__m128i*>(at[2]), _mm_add_epi32(r1, x0));
        _mm_store_si128(reinterpret_cast<__m128i*>(at[3]), _mm_add_epi32(r1, x1));
        __m128i zero = _mm_setzero_si128();
        __m128i t00 = _mm_set_epi32(int(t[at[0][3]]), int(t[at[0][2]]), int(t[at[0][1]]), int(t[at[0][0]]));
        __m128i t10 = _mm_set_epi32(int(t[at[1][3]]), int(t[at[1][2]]), int(t[at[1][1]]), int(t[at[1][0]]));
        __m128i t01 = _mm_set_epi32(int(t[at[2][3]]), int(t[at[2][2]]), int(t[at[2][1]]), int(t[at[2][0]]));
        __m128i t11 = _mm_set_epi32(int(t[at[3][3]]), int(t[at[3][2]]), int(t[at[3][1]]), int(t[at[3][0]]));
        topLeftLo = _mm_unpacklo_epi8(t00, zero), topLeftHi = _mm_unpackhi_epi8(t00, zero);
        topRightLo = _mm_unpacklo_epi8(t10, zero), topRightHi = _mm_unpackhi_epi8(t10, zero);
        bottomLeftLo = _mm_unpacklo_epi8(t01, zero), bottomLeftHi = _mm_unpackhi_epi8(t01, zero);
        bottomRightLo = _mm_unpacklo_epi8(t11, zero), bottomRightHi = _mm_unpackhi_epi8(t11, zero);
    }
    __m128i topLo = lerpWide(topLeftLo, topRightLo, wxLo), topHi = lerpWide(topLeftHi, topRightHi, wxHi);
    __m128i bottomLo = lerpWide(bottomLeftLo, bottomRightLo, wxLo);
    __m128i bottomHi = lerpWide(bottomLeftHi, bottomRightHi, wxHi);
    return {lerpWide(topLo, bottomLo, wyLo), lerpWide(topHi, bottomHi, wyHi)};
}

__attribute__((always_inline)) inline WideTexels bilinearWrap4(const TexelLevel& level, __m128 u, __m128 v)
{
    return bilinearWrap4(wrapLevel4(level), u, v);
}

// Four pixels through the one-pixel sampler, each at its own level of
// detail (below 0: the magnification filter on the largest level).
__m128i sample2DEach(const SamplerSetup& s, __m128 u, __m128 v, __m128 lod);

// Samples four pixels of a texture whose sampler has `wrapLinear` set, at
// levels of detail `lod`. Lanes not in `live` (bit i: lane i) only need to
// read inside the texture: their results may be any texel.
inline __m128i sampleWrapLinear4(const SamplerSetup& s, __m128 u, __m128 v, __m128 lod, int live)
{
    const TexelLevel* levels = s.texture->levels[0];
    if (!s.needsLod || s.mipFilter == D3DTEXF_NONE) return packTexels(bilinearWrap4(levels[s.firstLevel], u, v));
    __m128 positive = _mm_cmpgt_ps(lod, _mm_setzero_ps());
    // Every pixel magnified: the largest level, filtered as below.
    if (!_mm_movemask_ps(positive)) return packTexels(bilinearWrap4(levels[s.firstLevel], u, v));
    int last = s.texture->levelCount - 1;
    __m128 held = _mm_min_ps(lod, _mm_set1_ps(30.0f));
    __m128i first = _mm_set1_epi32(s.firstLevel), lastLevel = _mm_set1_epi32(last);
    __m128i level, weight = _mm_setzero_si128();
    if (s.mipFilter == D3DTEXF_POINT) {
        level = _mm_add_epi32(first, _mm_cvttps_epi32(_mm_add_ps(held, _mm_set1_ps(0.5f))));
        level = select(_mm_cmpgt_epi32(level, lastLevel), lastLevel, level);
    } else {
        __m128i whole = _mm_cvttps_epi32(held);
        level = _mm_add_epi32(first, whole);
        __m128i atLast = _mm_cmpgt_epi32(level, _mm_sub_epi32(lastLevel, _mm_set1_epi32(1)));
        level = select(atLast, lastLevel, level);
        weight = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(held, _mm_cvtepi32_ps(whole)), _mm_set1_ps(256.0f)));
        weight = _mm_andnot_si128(atLast, _mm_and_si128(weight, _mm_castps_si128(positive)));
    }
    level = select(_mm_castps_si128(positive), level, first);
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), level);
    int firstLive = live & 1 ? 0 : live & 2 ? 1 : live & 4 ? 2 : 3;
    int common = lane[firstLive];
    int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(level, _mm_set1_epi32(common))));
    if ((same & live) != live) return sample2DEach(s, u, v, lod);
    WideTexels a = bilinearWrap4(levels[common], u, v);
    // The next level only where a live lane takes some of it (a lerp with
    // weight 0 gives the first level's bits).
    int unblended = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(weight, _mm_setzero_si128())));
    if (common >= last || !(~unblended & live)) return packTexels(a);
    return packTexels(lerpWideTexels(a, bilinearWrap4(levels[common + 1], u, v), weight));
}

// Samples four pixels of a 2D texture at levels of detail `lod` (below 0
// everywhere when the sampler needs none).
inline __m128i sample2D4(const SamplerSetup& s, __m128 u, __m128 v, __m128 lod, int live)
{
    return s.wrapLinear ? sampleWrapLinear4(s, u, v, lod, live) : sample2DEach(s, u, v, lod);
}

// What sample2DAt4 needs of a primitive, worked out once before its pixels:
// the level-of-detail gradients, the first level as wrapLevel4 makes it, and
// whether magnified pixels may skip the level of detail. Without a bias a
// footprint of at most one texel gives a level of detail of 0 or less (or,
// rounded, a few millionths more, which filters as 0 does).
struct PrimitiveSampling4 {
    LodGradients4 lod;
    WrapLevel4 first;
    bool magnifiedShortcut;
};

inline PrimitiveSampling4 prepareSampling4(const SamplerSetup& s, const CoordGradients& g)
{
    const TexelLevel& base = s.texture->levels[0][s.firstLevel];
    return {prepareLod4(s, g, float(base.width), float(base.height)), wrapLevel4(base),
            s.needsLod && s.wrapLinear && s.lodBias == 0.0f};
}

// Samples four pixels of a 2D texture at their levels of detail: u, v are
// the perspective-corrected coordinates, w the pixels' 1/q; where every
// pixel is magnified the logarithm and the level are skipped.
__attribute__((always_inline)) inline __m128i sample2DAt4(const SamplerSetup& s, const PrimitiveSampling4& p,
                                                          __m128 u, __m128 v, __m128 w, int live)
{
    if (!s.needsLod) return sample2D4(s, u, v, _mm_set1_ps(-1.0f), live);
    __m128 r = footprint4(p.lod, u, v, w);
    if (p.magnifiedShortcut && !_mm_movemask_ps(_mm_cmpgt_ps(r, _mm_set1_ps(1.0f))))
        return packTexels(bilinearWrap4(p.first, u, v));
    return sample2D4(s, u, v, lodOfFootprint4(p.lod, r), live);
}

}  // namespace sw

#endif
