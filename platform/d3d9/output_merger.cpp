// output_merger.cpp - fog, alpha test, blending and colour writes (see
// output_merger.h).
#include "output_merger.h"

#include <cmath>
#include <cstring>

#include "depth_stencil.h"
#include "platform/d3d9.h"

namespace sw {

namespace {

inline uint32_t toBits(float c, int bits)
{
    float max = float((1 << bits) - 1);
    return uint32_t(clamp01(c) * max + 0.5f);
}

// The inverse scale, so 16 in 5 bits gives 16 / 31, about 0.516.
inline float fromBits(uint32_t v, int bits)
{
    return float(v) / float((1 << bits) - 1);
}

// Only the pixel's own bytes are copied, into the start of a zeroed word.
inline uint32_t loadPixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

// Writes the first bytes of v and leaves the following pixel untouched.
inline void storePixel(uint8_t* p, int bytes, uint32_t v)
{
    std::memcpy(p, &v, size_t(bytes));
}

// The bits of a stored pixel each D3DCOLORWRITEENABLE_ channel covers.
uint32_t channelBits(ColorLayout layout, uint32_t writeMask)
{
    // The default case covers X8R8G8B8 and R8G8B8, which have no alpha bits. A8R8G8B8 sets its
    // alpha byte and falls through to the same RGB bits.
    uint32_t r = 0, g = 0, b = 0, a = 0;
    switch (layout) {
    case kColorR5G6B5: r = 0xF800; g = 0x07E0; b = 0x001F; break;
    case kColorX1R5G5B5: r = 0x7C00; g = 0x03E0; b = 0x001F; break;
    case kColorA1R5G5B5: r = 0x7C00; g = 0x03E0; b = 0x001F; a = 0x8000; break;
    case kColorA4R4G4B4: r = 0x0F00; g = 0x00F0; b = 0x000F; a = 0xF000; break;
    case kColorX4R4G4B4: r = 0x0F00; g = 0x00F0; b = 0x000F; break;
    case kColorA8R8G8B8: a = 0xFF000000u; [[fallthrough]];
    default: r = 0xFF0000; g = 0xFF00; b = 0xFF; break;
    }
    return ((writeMask & D3DCOLORWRITEENABLE_RED) ? r : 0) |
           ((writeMask & D3DCOLORWRITEENABLE_GREEN) ? g : 0) |
           ((writeMask & D3DCOLORWRITEENABLE_BLUE) ? b : 0) |
           ((writeMask & D3DCOLORWRITEENABLE_ALPHA) ? a : 0);
}

// One blend factor for source colour s, source alpha sa, destination d, da.
inline float factor(int f, int c, const float* src, const float* dst, const float* constant)
{
    // Factor codes not listed here count as one.
    switch (f) {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR: return src[c];
    case D3DBLEND_INVSRCCOLOR: return 1.0f - src[c];
    case D3DBLEND_SRCALPHA: return src[3];
    case D3DBLEND_INVSRCALPHA: return 1.0f - src[3];
    case D3DBLEND_DESTALPHA: return dst[3];
    case D3DBLEND_INVDESTALPHA: return 1.0f - dst[3];
    case D3DBLEND_DESTCOLOR: return dst[c];
    case D3DBLEND_INVDESTCOLOR: return 1.0f - dst[c];
    case D3DBLEND_SRCALPHASAT: {
        // The saturated factor is min(source alpha, 1 - destination alpha) for colour, and one for
        // the alpha channel.
        float f = src[3] < 1.0f - dst[3] ? src[3] : 1.0f - dst[3];
        return c == 3 ? 1.0f : f;
    }
    // Here BOTHSRCALPHA acts only as the source factor; writeColor sets the matching destination
    // factor.
    case D3DBLEND_BOTHSRCALPHA: return src[3];
    case D3DBLEND_BOTHINVSRCALPHA: return 1.0f - src[3];
    case D3DBLEND_BLENDFACTOR: return constant[c];
    case D3DBLEND_INVBLENDFACTOR: return 1.0f - constant[c];
    default: return 1.0f;
    }
}

// Any operation not listed, ADD among them, sums the two terms.
inline float blendOp(int op, float s, float d)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return s - d;
    case D3DBLENDOP_REVSUBTRACT: return d - s;
    case D3DBLENDOP_MIN: return s < d ? s : d;
    case D3DBLENDOP_MAX: return s > d ? s : d;
    default: return s + d;
    }
}

// Bytes of one stored pixel, and packing to and from [0, 1] channels.
int bytesPerColor(ColorLayout layout)
{
    // Every layout not named here is a 16-bit one.
    switch (layout) {
    case kColorA8R8G8B8:
    case kColorX8R8G8B8: return 4;
    case kColorR8G8B8: return 3;
    default: return 2;
    }
}

// X layouts set their unused bits to one. For R5G6B5 with r = 1, g = 0.5, b = 0 the result is 31
// << 11 | 32 << 5 = 0xFC00.
uint32_t packColor(ColorLayout layout, float r, float g, float b, float a)
{
    switch (layout) {
    case kColorR5G6B5: return (toBits(r, 5) << 11) | (toBits(g, 6) << 5) | toBits(b, 5);
    case kColorX1R5G5B5: return 0x8000 | (toBits(r, 5) << 10) | (toBits(g, 5) << 5) | toBits(b, 5);
    case kColorA1R5G5B5:
        return (toBits(a, 1) << 15) | (toBits(r, 5) << 10) | (toBits(g, 5) << 5) | toBits(b, 5);
    case kColorA4R4G4B4:
        return (toBits(a, 4) << 12) | (toBits(r, 4) << 8) | (toBits(g, 4) << 4) | toBits(b, 4);
    case kColorX4R4G4B4: return 0xF000 | (toBits(r, 4) << 8) | (toBits(g, 4) << 4) | toBits(b, 4);
    case kColorX8R8G8B8:
    case kColorR8G8B8: return 0xFF000000u | (toBits(r, 8) << 16) | (toBits(g, 8) << 8) | toBits(b, 8);
    default: return (toBits(a, 8) << 24) | (toBits(r, 8) << 16) | (toBits(g, 8) << 8) | toBits(b, 8);
    }
}

// Layouts without stored alpha unpack alpha as 1.
void unpackColor(ColorLayout layout, uint32_t p, float* rgba)
{
    switch (layout) {
    case kColorR5G6B5:
        rgba[0] = fromBits(p >> 11, 5), rgba[1] = fromBits((p >> 5) & 63, 6), rgba[2] = fromBits(p & 31, 5);
        rgba[3] = 1.0f;
        break;
    case kColorX1R5G5B5:
    case kColorA1R5G5B5:
        rgba[0] = fromBits((p >> 10) & 31, 5), rgba[1] = fromBits((p >> 5) & 31, 5);
        rgba[2] = fromBits(p & 31, 5);
        rgba[3] = layout == kColorA1R5G5B5 ? float((p >> 15) & 1) : 1.0f;
        break;
    case kColorA4R4G4B4:
    case kColorX4R4G4B4:
        rgba[0] = fromBits((p >> 8) & 15, 4), rgba[1] = fromBits((p >> 4) & 15, 4);
        rgba[2] = fromBits(p & 15, 4);
        rgba[3] = layout == kColorA4R4G4B4 ? fromBits((p >> 12) & 15, 4) : 1.0f;
        break;
    default:
        rgba[0] = fromBits((p >> 16) & 255, 8), rgba[1] = fromBits((p >> 8) & 255, 8);
        rgba[2] = fromBits(p & 255, 8);
        rgba[3] = layout == kColorA8R8G8B8 ? fromBits(p >> 24, 8) : 1.0f;
        break;
    }
}

}  // namespace

// f is the share of the pixel's own colour that is kept. Vertex fog takes it from a varying, and
// table fog computes it from w or z. For linear fog with start 10, end 30 and x = 25, f = 5 / 20 =
// 0.25.
void applyFog(const PixelState& ps, int n, PixelScratch& s)
{
    float f[kChunk];
    if (ps.fog == PixelState::kFogVertex) {
        const float* v = s.var[ps.layout.fog];
        for (int i = 0; i < n; ++i) f[i] = clamp01(v[i]);
    } else {
        const float* d = ps.fogFromW ? s.w : s.z;
        for (int i = 0; i < n; ++i) {
            float x = d[i];
            switch (ps.fogTableMode) {
            case D3DFOG_EXP: f[i] = std::exp(-ps.fogDensity * x); break;
            case D3DFOG_EXP2: {
                float t = ps.fogDensity * x;
                f[i] = std::exp(-t * t);
                break;
            }
            default:  // with no range between start and end, a step at the start
                f[i] = ps.fogEnd != ps.fogStart ? (ps.fogEnd - x) / (ps.fogEnd - ps.fogStart)
                                                : (x > ps.fogStart ? 0.0f : 1.0f);
                break;
            }
            f[i] = clamp01(f[i]);
        }
    }
    // Only red, green and blue move towards the fog colour; alpha is left as it was.
    for (int c = 0; c < 3; ++c) {
        float fc = ps.fogColor[c];
        float* col = s.current[c];
        for (int i = 0; i < n; ++i) col[i] = f[i] * col[i] + (1.0f - f[i]) * fc;
    }
}

// Alpha is rounded to 0..255 before the comparison (0.5 becomes 128), and only the low byte of
// alphaRef is used. Pixels already masked out are not tested.
void alphaTest(const PixelState& ps, int n, const PixelScratch& s, uint8_t* mask)
{
    uint32_t ref = uint32_t(ps.alphaRef) & 0xFF;
    const float* a = s.current[3];
    for (int i = 0; i < n; ++i)
        if (mask[i] && !compare(ps.alphaFunc, toBits(a[i], 8), ref)) mask[i] = 0;
}

namespace {

inline uint32_t byteOf(float c)
{
    return uint32_t(clamp01(c) * 255.0f + 0.5f);
}

// 32-bit targets with every channel written, for the blends most draws use:
// none, source alpha over the destination, and additive. False for the rest.
bool writeColor32(const PixelState& ps, int x, int y, int n, const PixelScratch& s)
{
    // Returns false before anything is written, so writeColor can fall back to the general path.
    bool x8 = ps.colorLayout == kColorX8R8G8B8;
    if (!x8 && ps.colorLayout != kColorA8R8G8B8) return false;
    // X8R8G8B8 needs only the red, green and blue enables; A8R8G8B8 needs all four.
    if ((ps.colorWriteMask & (x8 ? 0x7u : 0xFu)) != (x8 ? 0x7u : 0xFu)) return false;
    enum { kNone, kOver, kAdd } kind;
    if (!ps.blend)
        kind = kNone;
    else if (ps.blendOp == D3DBLENDOP_ADD && ps.srcBlend == D3DBLEND_SRCALPHA && ps.dstBlend == D3DBLEND_INVSRCALPHA)
        kind = kOver;
    else if (ps.blendOp == D3DBLENDOP_ADD && ps.srcBlend == D3DBLEND_ONE && ps.dstBlend == D3DBLEND_ONE)
        kind = kAdd;
    else
        return false;
    // The pitch is in bytes, and x counts 32-bit pixels.
    uint32_t* row = reinterpret_cast<uint32_t*>(ps.colorBits + size_t(y) * size_t(ps.colorPitch)) + x;
    // X8R8G8B8 targets always store 0xFF in their top byte.
    uint32_t alphaOr = x8 ? 0xFF000000u : 0u;
    const float k = 1.0f / 255.0f;
    for (int i = 0; i < n; ++i) {
        if (!s.mask[i]) continue;
        float r = s.current[0][i], g = s.current[1][i], b = s.current[2][i], a = s.current[3][i];
        if (kind != kNone) {
            uint32_t d = row[i];
            float dr = float((d >> 16) & 255) * k, dg = float((d >> 8) & 255) * k, db = float(d & 255) * k;
            float da = x8 ? 1.0f : float(d >> 24) * k;
            if (kind == kOver) {
                // The weight uses the clamped source alpha, and the alpha channel is blended by
                // the same weights.
                float sa = clamp01(a), ia = 1.0f - sa;
                r = r * sa + dr * ia, g = g * sa + dg * ia, b = b * sa + db * ia, a = a * sa + da * ia;
            } else {
                // Sums above one are clamped by byteOf when stored.
                r += dr, g += dg, b += db, a += da;
            }
        }
        row[i] = (byteOf(a) << 24 | byteOf(r) << 16 | byteOf(g) << 8 | byteOf(b)) | alphaOr;
    }
    return true;
}

}  // namespace

void writeColor(const PixelState& ps, int x, int y, int n, PixelScratch& s)
{
    // Any other layout, mask or blend takes the per-channel path below.
    if (writeColor32(ps, x, y, n, s)) return;
    int bytes = bytesPerColor(ps.colorLayout);
    uint8_t* row = ps.colorBits + size_t(y) * size_t(ps.colorPitch) + size_t(x) * size_t(bytes);
    // keep holds the stored bits that the write mask leaves unwritten.
    uint32_t keep = ~channelBits(ps.colorLayout, ps.colorWriteMask);
    // stored holds the bits of one pixel: 0xFFFF for 2 bytes, 0xFFFFFF for 3 bytes.
    uint32_t stored = (bytes == 4) ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1);
    const uint8_t* mask = s.mask;
    for (int i = 0; i < n; ++i) {
        if (!mask[i]) continue;
        uint8_t* p = row + size_t(i) * size_t(bytes);
        float src[4] = {s.current[0][i], s.current[1][i], s.current[2][i], s.current[3][i]};
        // The destination is read only when blending needs it or some bits must be kept; otherwise
        // old is 0.
        uint32_t old = (ps.blend || keep & stored) ? loadPixel(p, bytes) : 0;
        float out[4];
        if (ps.blend) {
            float dst[4];
            unpackColor(ps.colorLayout, old, dst);
            // MIN and MAX leave the blend factors out entirely.
            bool minMax = ps.blendOp == D3DBLENDOP_MIN || ps.blendOp == D3DBLENDOP_MAX;
            for (int c = 0; c < 4; ++c) {
                if (minMax) {  // the minimum and maximum compare the colours themselves, unweighted
                    out[c] = clamp01(blendOp(ps.blendOp, src[c], dst[c]));
                    continue;
                }
                float sf = factor(ps.srcBlend, c, src, dst, ps.blendFactor);
                float df = factor(ps.dstBlend, c, src, dst, ps.blendFactor);
                // BOTHSRCALPHA / BOTHINVSRCALPHA as source set the destination factor too.
                if (ps.srcBlend == D3DBLEND_BOTHSRCALPHA) df = 1.0f - src[3];
                // With BOTHINVSRCALPHA as the source factor, the destination factor is the source
                // alpha.
                if (ps.srcBlend == D3DBLEND_BOTHINVSRCALPHA) df = src[3];
                out[c] = clamp01(blendOp(ps.blendOp, src[c] * sf, dst[c] * df));
            }
        } else {
            for (int c = 0; c < 4; ++c) out[c] = src[c];
        }
        uint32_t v = packColor(ps.colorLayout, out[0], out[1], out[2], out[3]);
        // Written bits come from the new value and kept bits from the old one. With A8R8G8B8 and
        // only RGB enabled, for example, the alpha byte stays as it was.
        storePixel(p, bytes, ((v & ~keep) | (old & keep)) & stored);
    }
}

}  // namespace sw
