// sampler.cpp - texture filtering and addressing (see sampler.h).
#include "sampler.h"
#include "sampler_wide.h"

#include "raster_types.h"

#include <cmath>
#include <cstring>

namespace sw {

namespace {

// Keeps float-to-int conversions defined for huge and NaN coordinates.
inline float saneCoord(float x)
{
    // 8388608 is 2^23; from that size up a float holds only whole numbers, so the held value keeps
    // every fraction a smaller one could have, and its int conversion stays in range.
    if (!(x >= -8388608.0f)) return -8388608.0f;  // NaN lands here too
    return x > 8388608.0f ? 8388608.0f : x;
}

inline int floorToInt(float x)
{
    int i = int(x);
    return (float(i) > x) ? i - 1 : i;
}

template <int Mode>
inline int addressTexel(int i, int size, bool& outside)
{
    // `outside` is only ever set, never cleared, so the caller starts it false and may share one
    // flag between both axes, as fetchPoint does.
    switch (Mode) {
    case D3DTADDRESS_WRAP:
        // For a power-of-two size the mask also wraps negatives in two's complement: i = -1 with
        // size 4 gives 3.
        if ((size & (size - 1)) == 0) return i & (size - 1);
        // C++ % keeps the sign of i, so a negative remainder is moved up by size: -5 % 3 = -2
        // becomes 1.
        i %= size;
        return i < 0 ? i + size : i;
    case D3DTADDRESS_MIRROR: {
        // With size 4 the pattern repeats every 8: i = 5 reflects to 8 - 1 - 5 = 2, and i = -1
        // becomes m = 7 and reflects to 0.
        int period = 2 * size;
        int m = i % period;
        if (m < 0) m += period;
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_MIRRORONCE:
        // Reflects once about the left edge (-1 to 0, -2 to 1), then clamps beyond the right edge.
        if (i < 0) i = -i - 1;
        return i >= size ? size - 1 : i;
    case D3DTADDRESS_BORDER:
        // The index is still clamped after flagging, so callers that build row pointers before
        // checking the flag stay inside the level.
        if (i < 0 || i >= size) outside = true;
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    default:  // clamp
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    }
}

template <int U, int V>
uint32_t fetchPoint(const TexelLevel& level, float u, float v, uint32_t border)
{
    bool outside = false;
    // The texel holding the coordinate: u = 0.6 on a width of 4 gives 2.4, texel 2.
    int x = addressTexel<U>(floorToInt(saneCoord(u * float(level.width))), level.width, outside);
    int y = addressTexel<V>(floorToInt(saneCoord(v * float(level.height))), level.height, outside);
    if (outside) return border;
    return level.texels[size_t(y) * size_t(level.width) + size_t(x)];
}

template <int U, int V>
uint32_t fetchLinear(const TexelLevel& level, float u, float v, uint32_t border)
{
    // The half texel puts centres on half-integers: u = 0.5 on width 4 gives 1.5, x = 1 and wx =
    // 128, an even blend of texels 1 and 2.
    float fu = saneCoord(u * float(level.width) - 0.5f);
    float fv = saneCoord(v * float(level.height) - 0.5f);
    int x = floorToInt(fu), y = floorToInt(fv);
    // Truncated, the weight stays within 0..255.
    uint32_t wx = uint32_t((fu - float(x)) * 256.0f);
    uint32_t wy = uint32_t((fv - float(y)) * 256.0f);
    bool ox0 = false, ox1 = false, oy0 = false, oy1 = false;
    int x0 = addressTexel<U>(x, level.width, ox0), x1 = addressTexel<U>(x + 1, level.width, ox1);
    int y0 = addressTexel<V>(y, level.height, oy0), y1 = addressTexel<V>(y + 1, level.height, oy1);
    const uint32_t* row0 = level.texels + size_t(y0) * size_t(level.width);
    const uint32_t* row1 = level.texels + size_t(y1) * size_t(level.width);
    // A corner takes the border colour if either of its axes fell outside.
    uint32_t t00 = (ox0 || oy0) ? border : row0[x0];
    uint32_t t10 = (ox1 || oy0) ? border : row0[x1];
    uint32_t t01 = (ox0 || oy1) ? border : row1[x0];
    uint32_t t11 = (ox1 || oy1) ? border : row1[x1];
    return lerpTexel(lerpTexel(t00, t10, wx), lerpTexel(t01, t11, wx), wy);
}

// Second stage of dispatch: the caller fixes U and this fixes V, so each pair of address modes and
// each filter kind gets its own instantiation; unknown mode values fall through to wrap.
template <int U>
LevelFetch pickFetch(bool linear, int v)
{
    switch (v) {
    case D3DTADDRESS_MIRROR: return linear ? fetchLinear<U, D3DTADDRESS_MIRROR> : fetchPoint<U, D3DTADDRESS_MIRROR>;
    case D3DTADDRESS_CLAMP: return linear ? fetchLinear<U, D3DTADDRESS_CLAMP> : fetchPoint<U, D3DTADDRESS_CLAMP>;
    case D3DTADDRESS_BORDER: return linear ? fetchLinear<U, D3DTADDRESS_BORDER> : fetchPoint<U, D3DTADDRESS_BORDER>;
    case D3DTADDRESS_MIRRORONCE:
        return linear ? fetchLinear<U, D3DTADDRESS_MIRRORONCE> : fetchPoint<U, D3DTADDRESS_MIRRORONCE>;
    default: return linear ? fetchLinear<U, D3DTADDRESS_WRAP> : fetchPoint<U, D3DTADDRESS_WRAP>;
    }
}

LevelFetch pickFetch(int filter, int u, int v)
{
    // Anisotropic filtering is served as linear; every other filter value gives point fetches.
    bool linear = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
    switch (u) {
    case D3DTADDRESS_MIRROR: return pickFetch<D3DTADDRESS_MIRROR>(linear, v);
    case D3DTADDRESS_CLAMP: return pickFetch<D3DTADDRESS_CLAMP>(linear, v);
    case D3DTADDRESS_BORDER: return pickFetch<D3DTADDRESS_BORDER>(linear, v);
    case D3DTADDRESS_MIRRORONCE: return pickFetch<D3DTADDRESS_MIRRORONCE>(linear, v);
    default: return pickFetch<D3DTADDRESS_WRAP>(linear, v);
    }
}

// log2 with a small polynomial on the mantissa; good to about 0.01, plenty
// for choosing and blending mip levels.
inline float fastLog2(float x)
{
    // Zero, negative and NaN inputs return -100, which later yields a level of detail far below 0,
    // so the pixel is magnified.
    if (!(x > 1e-30f)) return -100.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    float e = float(int((bits >> 23) & 255) - 127);
    // Forces the exponent to 0 so the mantissa reads as a value in [1, 2).
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, 4);
    m -= 1.0f;
    // The polynomial is exact at both ends (0 at m = 0, 1 at m = 1); for x = 3 it gives 1 + 0.5866
    // = 1.5866 against 1.58496.
    return e + m * (1.3465552f - 0.3465552f * m);
}

// Picks the level(s) for a level of detail and fetches.
inline uint32_t fetchAtLod(const SamplerSetup& s, int face, float lod, float u, float v)
{
    const SampledTexture& tex = *s.texture;
    const TexelLevel* levels = tex.levels[face];
    int last = tex.levelCount - 1;
    // A level of detail of 0 or less means magnification: the magnification fetch on the largest
    // level.
    if (lod <= 0.0f) return s.magFetch(levels[s.firstLevel], u, v, s.border);
    // Holding lod at 30 keeps int(lod + 0.5) in range; the level is then held to the last anyway.
    if (lod > 30.0f) lod = 30.0f;
    if (s.mipFilter == D3DTEXF_POINT) {
        // Rounds to the nearest level: lod 1.4 adds 1, lod 1.6 adds 2.
        int l = s.firstLevel + int(lod + 0.5f);
        if (l > last) l = last;
        return s.minFetch(levels[l], u, v, s.border);
    }
    if (s.mipFilter == D3DTEXF_LINEAR) {
        int whole = int(lod);
        int l0 = s.firstLevel + whole;
        if (l0 >= last) return s.minFetch(levels[last], u, v, s.border);
        uint32_t a = s.minFetch(levels[l0], u, v, s.border);
        uint32_t b = s.minFetch(levels[l0 + 1], u, v, s.border);
        // lod 2.25 gives whole = 2 and weight 64: three quarters of level l0 and one quarter of
        // the next.
        return lerpTexel(a, b, uint32_t((lod - float(whole)) * 256.0f));
    }
    // Reached when there is no mip filter: the minification fetch, still on the largest level.
    return s.minFetch(levels[s.firstLevel], u, v, s.border);
}

// Bilinear fetch from a power-of-two level with wrap addressing.
inline uint32_t wrapBilinear(const TexelLevel& level, float u, float v)
{
    // Same result as fetchLinear with wrap on both axes, but the masks rely on power-of-two sizes,
    // which prepareSampler checks before setting wrapLinear.
    float fu = saneCoord(u * float(level.width) - 0.5f);
    float fv = saneCoord(v * float(level.height) - 0.5f);
    int x = floorToInt(fu), y = floorToInt(fv);
    uint32_t wx = uint32_t((fu - float(x)) * 256.0f);
    uint32_t wy = uint32_t((fv - float(y)) * 256.0f);
    int mx = level.width - 1, my = level.height - 1;
    int x0 = x & mx, x1 = (x + 1) & mx;
    const uint32_t* row0 = level.texels + size_t(y & my) * size_t(level.width);
    const uint32_t* row1 = level.texels + size_t((y + 1) & my) * size_t(level.width);
    return lerpTexel(lerpTexel(row0[x0], row0[x1], wx), lerpTexel(row1[x0], row1[x1], wx), wy);
}

// One pixel of a wrapLinear sampler at level of detail `lod`.
uint32_t sampleWrapLinearOne(const SamplerSetup& s, float u, float v, float lod)
{
    const TexelLevel* levels = s.texture->levels[0];
    int last = s.texture->levelCount - 1;
    // Magnification and minification are both linear with wrap here, so one routine serves both;
    // the level choice follows fetchAtLod.
    if (!s.needsLod || lod <= 0.0f || s.mipFilter == D3DTEXF_NONE) return wrapBilinear(levels[s.firstLevel], u, v);
    if (lod > 30.0f) lod = 30.0f;
    if (s.mipFilter == D3DTEXF_POINT) {
        int l = s.firstLevel + int(lod + 0.5f);
        return wrapBilinear(levels[l > last ? last : l], u, v);
    }
    int whole = int(lod);
    int l0 = s.firstLevel + whole;
    if (l0 >= last) return wrapBilinear(levels[last], u, v);
    uint32_t a = wrapBilinear(levels[l0], u, v);
    uint32_t b = wrapBilinear(levels[l0 + 1], u, v);
    return lerpTexel(a, b, uint32_t((lod - float(whole)) * 256.0f));
}

bool powerOfTwoLevels(const SampledTexture& t)
{
    for (int f = 0; f < (t.cube ? 6 : 1); ++f)
        for (int l = 0; l < t.levelCount; ++l) {
            int w = t.levels[f][l].width, h = t.levels[f][l].height;
            // Zero or negative sizes also fail: 8 x 4 passes, while 6 x 4 fails because 6 & 5 is
            // 4.
            if (w <= 0 || h <= 0 || (w & (w - 1)) || (h & (h - 1))) return false;
        }
    return true;
}

}  // namespace

void prepareSampler(SamplerSetup* setup, const SampledTexture* texture, int magFilter,
                    int minFilter, int mipFilter, int addressU, int addressV, uint32_t border,
                    int firstLevel, float lodBias)
{
    setup->texture = texture;
    int levels = texture->levelCount;
    // Cube faces always clamp at their edges, whatever address modes were asked for.
    if (texture->cube) addressU = addressV = D3DTADDRESS_CLAMP;
    setup->magFetch = pickFetch(magFilter, addressU, addressV);
    setup->minFetch = pickFetch(minFilter, addressU, addressV);
    // With a single level there is nothing to choose between, so the mip filter is dropped.
    setup->mipFilter = levels > 1 ? mipFilter : D3DTEXF_NONE;
    // With 5 levels a firstLevel of 9 becomes 4, and -2 becomes 0.
    setup->firstLevel = firstLevel < 0 ? 0 : (firstLevel >= levels ? levels - 1 : firstLevel);
    setup->lodBias = std::isfinite(lodBias) ? lodBias : 0.0f;
    setup->border = border;
    // When both filters resolve to the same fetch and there is no mip filter, the level of detail
    // cannot change the result, so the footprint work is skipped.
    setup->needsLod = setup->mipFilter != D3DTEXF_NONE || setup->magFetch != setup->minFetch;
    auto linear = [](int f) { return f == D3DTEXF_LINEAR || f == D3DTEXF_ANISOTROPIC; };
    setup->wrapLinear = !texture->cube && linear(magFilter) && linear(minFilter) &&
                        addressU == D3DTADDRESS_WRAP && addressV == D3DTADDRESS_WRAP &&
                        powerOfTwoLevels(*texture);
}

void sample2D(const SamplerSetup& setup, int n, const float* u, const float* v, const float* w,
              const CoordGradients& g, uint32_t* out)
{
    // The gradients and the first level are prepared once for the whole row.
    const PrimitiveSampling4 sampling = prepareSampling4(setup, g);
    for (int i = 0; i < n; i += 4) {
        // The last group may hold fewer than four pixels: n = 10 runs as 4, 4, 2, and (1 << 2) - 1
        // marks lanes 0 and 1 live.
        int m = n - i < 4 ? n - i : 4;
        __m128 u4 = loadFloats(u + i, m), v4 = loadFloats(v + i, m);
        __m128 w4 = loadFloats(w + i, m);
        storePartial(out + i, sample2DAt4(setup, sampling, u4, v4, w4, (1 << m) - 1), m);
    }
}

// The path for groups whose lanes need different levels and for samplers without wrapLinear; 2D
// textures use face 0.
__m128i sample2DEach(const SamplerSetup& s, __m128 u, __m128 v, __m128 lod)
{
    alignas(16) float us[4], vs[4], lods[4];
    alignas(16) uint32_t out[4];
    _mm_store_ps(us, u);
    _mm_store_ps(vs, v);
    _mm_store_ps(lods, lod);
    for (int k = 0; k < 4; ++k)
        out[k] = s.wrapLinear ? sampleWrapLinearOne(s, us[k], vs[k], lods[k]) : fetchAtLod(s, 0, lods[k], us[k], vs[k]);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

void sampleCube(const SamplerSetup& setup, int n, const float* s, const float* t, const float* r,
                const float* w, const CoordGradients& g, uint32_t* out)
{
    // The largest sampled level's width converts the direction's footprint to texels.
    float size = float(setup.texture->levels[0][setup.firstLevel].width);
    for (int i = 0; i < n; ++i) {
        float x = s[i], y = t[i], z = r[i];
        float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        int face;
        float ma, sc, tc;
        // Ties between axes go to x before y and y before z.
        if (ax >= ay && ax >= az) {
            face = x >= 0.0f ? 0 : 1;
            ma = ax;
            sc = x >= 0.0f ? -z : z;
            tc = -y;
        } else if (ay >= az) {
            face = y >= 0.0f ? 2 : 3;
            ma = ay;
            sc = x;
            tc = y >= 0.0f ? z : -z;
        } else {
            face = z >= 0.0f ? 4 : 5;
            ma = az;
            sc = z >= 0.0f ? x : -x;
            tc = -y;
        }
        // A zero or NaN direction would divide by zero; ma = 1 keeps the face coordinates finite.
        if (!(ma > 0.0f)) ma = 1.0f;
        // Direction (2, 0, 1) picks face 0 with ma = 2, sc = -1 and tc = 0, giving fu = 0.25 and
        // fv = 0.5.
        float fu = 0.5f * (sc / ma + 1.0f), fv = 0.5f * (tc / ma + 1.0f);
        float lod = 0.0f;
        if (setup.needsLod) {
            // The direction's screen derivative by the quotient rule, (d(sq)/dx - s dq/dx) w, as
            // footprint4 computes it for 2D.
            float dsx = (g.dx[0] - x * g.dqdx) * w[i], dtx = (g.dx[1] - y * g.dqdx) * w[i];
            float drx = (g.dx[2] - z * g.dqdx) * w[i];
            float dsy = (g.dy[0] - x * g.dqdy) * w[i], dty = (g.dy[1] - y * g.dqdy) * w[i];
            float dry = (g.dy[2] - z * g.dqdy) * w[i];
            float rx = dsx * dsx + dtx * dtx + drx * drx, ry = dsy * dsy + dty * dty + dry * dry;
            // Projecting onto a face divides by ma, and a face spans 2 units across `size` texels.
            float scale = size / (2.0f * ma);
            // Half the log2 of the larger squared length is log2 of the longer footprint in
            // texels.
            lod = 0.5f * fastLog2((rx > ry ? rx : ry) * scale * scale) + setup.lodBias;
        }
        out[i] = fetchAtLod(setup, face, lod, fu, fv);
    }
}

}  // namespace sw
