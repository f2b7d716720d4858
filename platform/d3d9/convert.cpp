// convert.cpp - pixel conversion to and from 0xAARRGGBB.
#include "convert.h"

#include <cstring>

#include "dxt.h"
#include "formats.h"

namespace sw {

namespace {

// A channel of `bits` bits to 8 bits and back, rounding to nearest.
inline uint32_t widen(uint32_t v, int bits)
{
    // Rounds a channel of `bits` bits to the nearest 8-bit value: max is 2^bits - 1, and adding
    // max / 2 before the division rounds instead of truncating. For 5 bits, 31 gives (7905 + 15) /
    // 31 = 255 and 16 gives (4080 + 15) / 31 = 132.
    uint32_t max = (1u << bits) - 1;
    return (v * 255 + max / 2) / max;
}
inline uint32_t narrow(uint32_t c, int bits)
{
    // Inverse of widen, with 127 as the half step of 255. For 5 bits, 132 gives (4092 + 127) / 255
    // = 16, so widen and narrow return every 5-bit value unchanged.
    uint32_t max = (1u << bits) - 1;
    return (c * max + 127) / 255;
}

// 8 bits to 10 by repeating the high bits (reading keeps the high 8).
inline uint32_t to10(uint32_t c) { return (c << 2) | (c >> 6); }

// Nothing is masked here, so each channel must already lie in 0..255 or it spills into the channel
// above.
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint32_t chA(uint32_t p) { return p >> 24; }
inline uint32_t chR(uint32_t p) { return (p >> 16) & 255; }
inline uint32_t chG(uint32_t p) { return (p >> 8) & 255; }
inline uint32_t chB(uint32_t p) { return p & 255; }
// The weights sum to 256, so after the shift a grey input keeps its level: white gives (255 x 256
// + 128) >> 8 = 255.
inline uint32_t luminance(uint32_t p) { return (chR(p) * 77 + chG(p) * 150 + chB(p) * 29 + 128) >> 8; }

// Assembles bytes explicitly in little-endian order, so `p` needs no alignment and the result does
// not depend on how the host stores integers.
inline uint32_t load16(const BYTE *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
inline uint32_t load32(const BYTE *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
// Keeps only the low 16 bits of `v`; higher bits are dropped.
inline void store16(BYTE *p, uint32_t v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
}
inline void store32(BYTE *p, uint32_t v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

// Signed bump components travel as the component + 128 (signedChannels
// says how the sampler reads them back).
inline uint32_t biased(uint32_t byte) { return (byte ^ 0x80u) & 255; }
// A signed 5-bit component to the biased 8-bit form and back.
inline uint32_t biased5(uint32_t v)
{
    // Sign-extends the low 5 bits (16..31 become -16..-1), then scales by 8 around 128: 31 gives
    // -1 and 120, 15 gives 248, 16 gives -16 and 0.
    int s = (int)(v & 31);
    if (s >= 16) s -= 32;
    return (uint32_t)(s * 8 + 128);
}
// Inverse of biased5: shifts the signed difference from 128 right by 3 and keeps 5 bits. For
// example, 120 gives -8 >> 3 = -1, masked to 31.
inline uint32_t unbiased5(uint32_t c) { return (uint32_t)(((int)c - 128) >> 3) & 31; }

// Decodes one pixel at `p`, which must hold the format's full pixel size. Formats without a case
// here, such as depth formats, read as 0.
uint32_t readPixel(D3DFORMAT format, const BYTE *p, const PALETTEENTRY *palette, bool paletteAlpha)
{
    switch (format) {
    // R8G8B8 stores its bytes blue first, so they are swapped into red, green, blue order.
    case D3DFMT_R8G8B8: return argb(255, p[2], p[1], p[0]);
    case D3DFMT_A8R8G8B8: return load32(p);
    // The X byte is ignored and alpha is forced to 0xFF.
    case D3DFMT_X8R8G8B8: return load32(p) | 0xFF000000u;
    case D3DFMT_R5G6B5: {
        uint32_t v = load16(p);
        return argb(255, widen(v >> 11, 5), widen((v >> 5) & 63, 6), widen(v & 31, 5));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        uint32_t v = load16(p);
        // ?: binds more loosely than ||, so alpha is 255 when the format is X1R5G5B5 or the top
        // bit is set, and 0 otherwise.
        uint32_t a = format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 255 : 0;
        return argb(a, widen((v >> 10) & 31, 5), widen((v >> 5) & 31, 5), widen(v & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        uint32_t v = load16(p);
        uint32_t a = format == D3DFMT_X4R4G4B4 ? 255 : widen(v >> 12, 4);
        return argb(a, widen((v >> 8) & 15, 4), widen((v >> 4) & 15, 4), widen(v & 15, 4));
    }
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: {
        // R3G3B2 is one byte. A8R3G3B2 is two bytes with alpha in the high byte, which v >> 8
        // takes whole.
        uint32_t v = format == D3DFMT_R3G3B2 ? p[0] : load16(p);
        uint32_t a = format == D3DFMT_R3G3B2 ? 255 : v >> 8;
        // Blue has only 2 bits, so it widens with bits = 2.
        return argb(a, widen((v >> 5) & 7, 3), widen((v >> 2) & 7, 3), widen(v & 3, 2));
    }
    case D3DFMT_A8: return argb(p[0], 0, 0, 0);
    case D3DFMT_A2B10G10R10: {
        uint32_t v = load32(p);
        // The 10-bit channels keep their top 8 bits. The 2-bit alpha widens, so 1 reads 85 and 3
        // reads 255. In this format red sits in the low bits.
        return argb(widen(v >> 30, 2), (v & 1023) >> 2, ((v >> 10) & 1023) >> 2, ((v >> 20) & 1023) >> 2);
    }
    case D3DFMT_A2R10G10B10: {
        uint32_t v = load32(p);
        return argb(widen(v >> 30, 2), ((v >> 20) & 1023) >> 2, ((v >> 10) & 1023) >> 2, (v & 1023) >> 2);
    }
    case D3DFMT_A8B8G8R8: return argb(p[3], p[0], p[1], p[2]);
    case D3DFMT_X8B8G8R8: return argb(255, p[0], p[1], p[2]);
    // Takes the high byte of each little-endian 16-bit channel: red at 1, green at 3, blue at 5
    // and alpha at 7.
    case D3DFMT_A16B16G16R16: return argb(p[7], p[1], p[3], p[5]);
    case D3DFMT_P8: {
        // Without a palette, P8 reads as opaque black.
        if (!palette) return 0xFF000000u;
        // The index is a full byte, so the palette must have 256 entries.
        const PALETTEENTRY &e = palette[p[0]];
        return argb(paletteAlpha ? e.peFlags : 255, e.peRed, e.peGreen, e.peBlue);
    }
    case D3DFMT_L8: return argb(255, p[0], p[0], p[0]);
    case D3DFMT_A8L8: return argb(p[1], p[0], p[0], p[0]);
    case D3DFMT_A4L4: {
        uint32_t l = widen(p[0] & 15, 4);
        return argb(widen(p[0] >> 4, 4), l, l, l);
    }
    // L16 keeps the high byte of its 16-bit luminance.
    case D3DFMT_L16: return argb(255, p[1], p[1], p[1]);
    case D3DFMT_V8U8:
    // U goes to red and V to green, both rebiased around 128. Blue reads 255 because these formats
    // store no third component.
    case D3DFMT_CxV8U8: return argb(255, biased(p[0]), biased(p[1]), 255);
    case D3DFMT_L6V5U5: {
        uint32_t v = load16(p);
        // U is bits 0-4, V bits 5-9 and luminance the 6 bits from bit 10. biased5 masks its
        // argument, so v >> 5 needs no mask.
        return argb(255, biased5(v), biased5(v >> 5), widen(v >> 10, 6));
    }
    // The luminance byte is unsigned and is read without a bias.
    case D3DFMT_X8L8V8U8: return argb(255, biased(p[0]), biased(p[1]), p[2]);
    case D3DFMT_Q8W8V8U8: return argb(biased(p[3]), biased(p[0]), biased(p[1]), biased(p[2]));
    default: return 0;
    }
}

// Encodes one pixel into `p`. Formats without a case here, P8 among them, leave `p` untouched.
void writePixel(D3DFORMAT format, uint32_t c, BYTE *p)
{
    uint32_t a = chA(c), r = chR(c), g = chG(c), b = chB(c);
    switch (format) {
    case D3DFMT_R8G8B8:
        p[0] = (BYTE)b;
        p[1] = (BYTE)g;
        p[2] = (BYTE)r;
        break;
    case D3DFMT_A8R8G8B8:
    // X8R8G8B8 writes 0xFF into its unused byte.
    case D3DFMT_X8R8G8B8: store32(p, format == D3DFMT_X8R8G8B8 ? c | 0xFF000000u : c); break;
    case D3DFMT_R5G6B5: store16(p, (narrow(r, 5) << 11) | (narrow(g, 6) << 5) | narrow(b, 5)); break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // The single alpha bit is set when alpha is at least 128, the nearest of the two levels.
        uint32_t bit = format == D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000 : 0;
        store16(p, bit | (narrow(r, 5) << 10) | (narrow(g, 5) << 5) | narrow(b, 5));
        break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        uint32_t a4 = format == D3DFMT_X4R4G4B4 ? 15 : narrow(a, 4);
        store16(p, (a4 << 12) | (narrow(r, 4) << 8) | (narrow(g, 4) << 4) | narrow(b, 4));
        break;
    }
    case D3DFMT_R3G3B2: p[0] = (BYTE)((narrow(r, 3) << 5) | (narrow(g, 3) << 2) | narrow(b, 2)); break;
    // Alpha keeps its full 8 bits in the high byte.
    case D3DFMT_A8R3G3B2: store16(p, (a << 8) | (narrow(r, 3) << 5) | (narrow(g, 3) << 2) | narrow(b, 2)); break;
    case D3DFMT_A8: p[0] = (BYTE)a; break;
    case D3DFMT_A2B10G10R10:
        // to10 copies the top bits into the bottom, so 255 becomes 1020 | 3 = 1023 and 0 stays 0.
        // Reading takes the top 8 bits back exactly.
        store32(p, (narrow(a, 2) << 30) | (to10(b) << 20) | (to10(g) << 10) | to10(r));
        break;
    case D3DFMT_A2R10G10B10:
        store32(p, (narrow(a, 2) << 30) | (to10(r) << 20) | (to10(g) << 10) | to10(b));
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        p[0] = (BYTE)r;
        p[1] = (BYTE)g;
        p[2] = (BYTE)b;
        p[3] = (BYTE)(format == D3DFMT_X8B8G8R8 ? 255 : a);
        break;
    case D3DFMT_A16B16G16R16:
        // Multiplying by 257 maps 255 to 65535 and makes the high byte equal to the input byte,
        // which is the byte readPixel takes back.
        store16(p, r * 257);
        store16(p + 2, g * 257);
        store16(p + 4, b * 257);
        store16(p + 6, a * 257);
        break;
    // Colour is reduced to luminance, so chroma is lost on write.
    case D3DFMT_L8: p[0] = (BYTE)luminance(c); break;
    case D3DFMT_A8L8:
        p[0] = (BYTE)luminance(c);
        p[1] = (BYTE)a;
        break;
    case D3DFMT_A4L4: p[0] = (BYTE)((narrow(a, 4) << 4) | narrow(luminance(c), 4)); break;
    case D3DFMT_L16: store16(p, luminance(c) * 257); break;
    case D3DFMT_V8U8:
    case D3DFMT_CxV8U8:
        p[0] = (BYTE)biased(r);
        p[1] = (BYTE)biased(g);
        break;
    // U and V are narrowed from their biased bytes to signed 5-bit values. Luminance is rounded to
    // 6 bits.
    case D3DFMT_L6V5U5: store16(p, unbiased5(r) | (unbiased5(g) << 5) | (narrow(b, 6) << 10)); break;
    case D3DFMT_X8L8V8U8:
        p[0] = (BYTE)biased(r);
        p[1] = (BYTE)biased(g);
        p[2] = (BYTE)b;
        // The X byte is written as 0.
        p[3] = 0;
        break;
    case D3DFMT_Q8W8V8U8:
        p[0] = (BYTE)biased(r);
        p[1] = (BYTE)biased(g);
        p[2] = (BYTE)biased(b);
        p[3] = (BYTE)biased(a);
        break;
    default: break;
    }
}

}  // namespace

bool canReadArgb(D3DFORMAT format)
{
    const FormatInfo *info = formatInfo(format);
    // Any format with an entry in formatInfo other than depth-stencil counts as readable. Block
    // formats are read through imageToArgb.
    return info && info->kind != FormatKind::DepthStencil;
}

bool canWriteArgb(D3DFORMAT format)
{
    const FormatInfo *info = formatInfo(format);
    // P8 is excluded because writePixel has no case for it.
    return info && info->kind == FormatKind::Color && format != D3DFMT_P8;
}

bool rowToArgb(D3DFORMAT format, const BYTE *src, UINT width, uint32_t *dst, const PALETTEENTRY *palette,
               bool paletteAlpha)
{
    const FormatInfo *info = formatInfo(format);
    // Only the Color kind is accepted, so block formats fail here; imageToArgb sends them to the
    // DXT decoder before this point.
    if (!info || info->kind != FormatKind::Color) return false;
    if (format == D3DFMT_A8R8G8B8) {  // the common back-buffer formats: a copy ...
        // A8R8G8B8 rows are copied whole, width x 4 bytes.
        std::memcpy(dst, src, (size_t)width * 4);
        return true;
    }
    if (format == D3DFMT_X8R8G8B8) {  // ... and one with opaque alpha, in one pass over the row
        for (UINT x = 0; x < width; ++x) {
            uint32_t p;
            // memcpy reads the possibly unaligned source pixel without an aligned uint32_t access.
            std::memcpy(&p, src + (size_t)x * 4, 4);
            dst[x] = p | 0xFF000000u;
        }
        return true;
    }
    // The source pointer steps by the format's bytes per pixel, so for R8G8B8 pixel x starts at
    // byte 3x.
    for (UINT x = 0; x < width; ++x) dst[x] = readPixel(format, src + (size_t)x * info->bytesPerPixel, palette, paletteAlpha);
    return true;
}

bool rowFromArgb(D3DFORMAT format, const uint32_t *src, UINT width, BYTE *dst)
{
    if (!canWriteArgb(format)) return false;
    if (format == D3DFMT_A8R8G8B8) {
        std::memcpy(dst, src, (size_t)width * 4);
        return true;
    }
    // formatInfo cannot be null here, because canWriteArgb has already found an entry.
    UINT bpp = formatInfo(format)->bytesPerPixel;
    for (UINT x = 0; x < width; ++x) writePixel(format, src[x], dst + (size_t)x * bpp);
    return true;
}

bool imageToArgb(D3DFORMAT format, const BYTE *bits, UINT pitch, UINT width, UINT height, uint32_t *argbOut,
                 const PALETTEENTRY *palette, bool paletteAlpha)
{
    // For block formats the pitch counts bytes between rows of 4 x 4 blocks, and decoding is
    // handed over whole.
    if (isBlockFormat(format)) return decodeDxtImage(format, bits, pitch, width, height, argbOut);
    // Output rows are packed width pixels apart whatever the pitch. The first failing row stops
    // the loop, and rows before it are already written.
    for (UINT y = 0; y < height; ++y)
        if (!rowToArgb(format, bits + (size_t)y * pitch, width, argbOut + (size_t)y * width, palette, paletteAlpha))
            return false;
    return true;
}

bool imageFromArgb(D3DFORMAT format, const uint32_t *argbIn, UINT width, UINT height, BYTE *bits, UINT pitch)
{
    // No block branch is needed: rowFromArgb rejects block formats, so the first row returns
    // false.
    for (UINT y = 0; y < height; ++y)
        if (!rowFromArgb(format, argbIn + (size_t)y * width, width, bits + (size_t)y * pitch)) return false;
    return true;
}

const SignedChannels *signedChannels(D3DFORMAT format)
{
    // The biased byte of an 8-bit component steps by 1/127; of a 5-bit one
    // (stored as the component x 8 + 128) by 1/(8 x 15).
    constexpr float k8 = 1.0f / 127.0f, k5 = 1.0f / 120.0f;
    // The tables are function statics, so the returned pointers stay valid for the life of the
    // program.
    static const SignedChannels uv8 = {{k8, k8, 0.0f, 0.0f}, false};
    // k5 = 1 / 120 makes the largest 5-bit value 15, stored as 248, read as (248 - 128) / 120 = 1.
    static const SignedChannels uv5 = {{k5, k5, 0.0f, 0.0f}, false};
    static const SignedChannels uvwq8 = {{k8, k8, k8, k8}, false};
    // Only CxV8U8 sets derivedBlue, since blue has no stored component to read.
    static const SignedChannels uvc8 = {{k8, k8, 0.0f, 0.0f}, true};
    switch (format) {
    case D3DFMT_V8U8:
    case D3DFMT_X8L8V8U8: return &uv8;
    case D3DFMT_L6V5U5: return &uv5;
    case D3DFMT_Q8W8V8U8: return &uvwq8;
    case D3DFMT_CxV8U8: return &uvc8;
    default: return nullptr;
    }
}

}  // namespace sw
