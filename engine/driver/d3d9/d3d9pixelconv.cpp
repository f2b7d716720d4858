// d3d9pixelconv.cpp - single-pixel conversions (see d3d9pixel.h): the engine
// formats of slots 2 and 3, the converter pairs of each Direct3D format, and
// the fitting of texture sizes to the device.
#include "driver/d3d9/d3d9pixel.h"

#include "driver/d3d9/d3d9device.h"
#include "geraster.h"

namespace
{
// Keeps the top bit of alpha and the top five bits of each colour, alpha in bit 15 and red, green,
// blue below it; red 0xFF, green 0x80, blue 0x10, alpha 0x80 gives 0x8000 | 0x7C00 | 0x0200 |
// 0x0002 = 0xFE02.
GeUInt32 Pack1555(const GeRGBA *c)
{
    return ((GeUInt32)(c->alpha & 0x80) << 8) | ((GeUInt32)(c->red & 0xF8) << 7) | ((GeUInt32)(c->green & 0xF8) << 2) |
           (GeUInt32)(c->blue >> 3);
}

// Same layout as Pack1555 with bit 15 left clear, so alpha is dropped entirely.
GeUInt32 Pack555(const GeRGBA *c)
{
    return ((GeUInt32)(c->red & 0xF8) << 7) | ((GeUInt32)(c->green & 0xF8) << 2) | (GeUInt32)(c->blue >> 3);
}

// Green keeps six bits (mask 0xFC) in bits 5-10, while red and blue keep five in bits 11-15 and
// 0-4.
GeUInt32 Pack565(const GeRGBA *c)
{
    return ((GeUInt32)(c->red & 0xF8) << 8) | ((GeUInt32)(c->green & 0xFC) << 3) | (GeUInt32)(c->blue >> 3);
}

// Keeps the high nibble of each channel, with alpha in bits 12-15 and blue in bits 0-3.
GeUInt32 Pack4444(const GeRGBA *c)
{
    return ((GeUInt32)(c->alpha & 0xF0) << 8) | ((GeUInt32)(c->red & 0xF0) << 4) | (GeUInt32)(c->green & 0xF0) |
           (GeUInt32)(c->blue >> 4);
}

// All eight bits of each channel, packed in alpha, red, green, blue order from the top byte down.
GeUInt32 Pack8888(const GeRGBA *c)
{
    return ((GeUInt32)c->alpha << 24) | ((GeUInt32)c->red << 16) | ((GeUInt32)c->green << 8) | c->blue;
}

// Luminance is scaled by alpha, so transparent colours pack as black; white with alpha 128 gives
// 255 * 128 / 255 = 128.
GeUInt32 PackLum8(const GeRGBA *c)
{
    return D3D9Luminance(c) * c->alpha / 255;
}

// The casts keep only the low eight bits of each value, so callers mask or shift into range first.
void Set(GeRGBA *c, GeUInt32 red, GeUInt32 green, GeUInt32 blue, GeUInt32 alpha)
{
    c->red = (GeUInt8)red;
    c->green = (GeUInt8)green;
    c->blue = (GeUInt8)blue;
    c->alpha = (GeUInt8)alpha;
}

// Colour to pixel, one per Direct3D format.
GeUInt32 D3D9ConvR8G8B8A8ToR5G5B5(const GeRGBA *c)
{
    return Pack555(c);
}
GeUInt32 D3D9ConvR8G8B8A8ToR5G6B5(const GeRGBA *c)
{
    return Pack565(c);
}
GeUInt32 D3D9ConvR8G8B8A8ToA1R5G5B5(const GeRGBA *c)
{
    return Pack1555(c);
}
GeUInt32 D3D9ConvR8G8B8A8ToA4R4G4B4(const GeRGBA *c)
{
    return Pack4444(c);
}
// Alpha takes the whole second byte; red keeps its top three bits in place at bits 5-7, green's
// top three move to bits 2-4, and blue's top two move to bits 0-1.
GeUInt32 D3D9ConvR8G8B8A8ToA8R3G3B2(const GeRGBA *c)
{
    return ((GeUInt32)c->alpha << 8) | (GeUInt32)(c->red & 0xE0) | (GeUInt32)((c->green & 0xE0) >> 3) |
           (GeUInt32)(c->blue >> 6);
}
// The unused top nibble is filled with 0xF.
GeUInt32 D3D9ConvR8G8B8A8ToR4G4B4(const GeRGBA *c)
{
    return 0xF000u | ((GeUInt32)(c->red & 0xF0) << 4) | (GeUInt32)(c->green & 0xF0) | (GeUInt32)(c->blue >> 4);
}
// Channels go in reverse order: blue's top six bits into bits 10-15, green's five into bits 5-9,
// red's five into bits 0-4; D3D9ConvL6V5U5ToR8G8B8A8 undoes this.
GeUInt32 D3D9ConvR8G8B8A8ToL6V5U5(const GeRGBA *c)
{
    return ((GeUInt32)(c->blue & 0xFC) << 8) | ((GeUInt32)(c->green & 0xF8) << 2) | (GeUInt32)(c->red >> 3);
}
GeUInt32 D3D9ConvR8G8B8A8ToX8R8G8B8(const GeRGBA *c)
{
    // The unused top byte is set to 0xFF.
    return 0xFF000000u | ((GeUInt32)c->red << 16) | ((GeUInt32)c->green << 8) | c->blue;
}
GeUInt32 D3D9ConvR8G8B8A8ToX8B8G8R8(const GeRGBA *c)
{
    return 0xFF000000u | ((GeUInt32)c->blue << 16) | ((GeUInt32)c->green << 8) | c->red;
}
GeUInt32 D3D9ConvR8G8B8A8ToA8R8G8B8(const GeRGBA *c)
{
    return Pack8888(c);
}
GeUInt32 D3D9ConvR8G8B8A8ToA8B8G8R8(const GeRGBA *c)
{
    return ((GeUInt32)c->alpha << 24) | ((GeUInt32)c->blue << 16) | ((GeUInt32)c->green << 8) | c->red;
}
GeUInt32 D3D9ConvR8G8B8A8ToV8U8(const GeRGBA *c)
{
    // Red goes to the low byte and green to the high byte; blue and alpha are dropped.
    return (GeUInt32)c->red | ((GeUInt32)c->green << 8);
}
GeUInt32 D3D9ConvR8G8B8A8ToL8(const GeRGBA *c)
{
    return PackLum8(c);
}
GeUInt32 D3D9ConvR8G8B8A8ToA8L8(const GeRGBA *c)
{
    // Unlike PackLum8, the luminance here is not scaled by alpha; alpha is kept separately in the
    // high byte.
    return D3D9Luminance(c) | ((GeUInt32)c->alpha << 8);
}
GeUInt32 D3D9ConvR8G8B8A8ToL16(const GeRGBA *c)
{
    // Alpha is folded in as in PackLum8, dividing by 25500 (100 for the weights times 255 for
    // alpha), then multiplied by 255 to spread the eight-bit result over sixteen bits; opaque
    // white gives 25500 * 255 / 25500 = 255, times 255 = 65025.
    return ((30u * c->red + 59u * c->green + 11u * c->blue) * c->alpha / 25500u) * 255u;
}

// Pixel to colour, one per Direct3D format.
void D3D9ConvR5G5B5ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // The low three bits of each channel come back as zero, so 0x7FFF unpacks to 0xF8 in every
    // channel, not 0xFF; alpha is always opaque.
    Set(c, (p >> 7) & 0xF8, (p >> 2) & 0xF8, (p << 3) & 0xFF, 255);
}
void D3D9ConvR5G6B5ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, (p >> 8) & 0xF8, (p >> 3) & 0xFC, (p << 3) & 0xFF, 255);
}
void D3D9ConvL6V5U5ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // Low five bits go to red, the next five to green, and the top six to blue.
    Set(c, (p << 3) & 0xFF, (p >> 2) & 0xF8, (p >> 8) & 0xFC, 255);
}
void D3D9ConvA1R5G5B5ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // Alpha comes from bit 15 alone: set gives 255, clear gives 0.
    Set(c, (p >> 7) & 0xF8, (p >> 2) & 0xF8, (p << 3) & 0xFF, (p & 0x8000) ? 255 : 0);
}
void D3D9ConvA4R4G4B4ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // An alpha nibble of 0xF maps to 255 so that opaque stays fully opaque; any other nibble moves
    // to the high nibble, so 0x8 gives 0x80.
    Set(c, (p >> 4) & 0xF0, p & 0xF0, (p << 4) & 0xFF, ((p & 0xF000) == 0xF000) ? 255 : (p >> 8) & 0xF0);
}
void D3D9ConvA8R3G3B2ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // Reverses D3D9ConvR8G8B8A8ToA8R3G3B2; the low bits of each channel stay zero.
    Set(c, p & 0xE0, (p & 0x1C) << 3, (p & 3) << 6, (p >> 8) & 0xFF);
}
void D3D9ConvR3G3B2ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, p & 0xE0, (p & 0x1C) << 3, (p & 3) << 6, 255);
}
void D3D9ConvX4R4G4B4ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, (p >> 4) & 0xF0, p & 0xF0, (p << 4) & 0xFF, 255);
}
void D3D9ConvX8R8G8B8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255);
}
void D3D9ConvX8B8G8R8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, 255);
}
void D3D9ConvV8U8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, p & 0xFF, (p >> 8) & 0xFF, 0, 255);
}
void D3D9ConvA8R8G8B8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
}
void D3D9ConvA8B8G8R8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24);
}
void D3D9ConvL8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, p & 0xFF, p & 0xFF, p & 0xFF, 255);
}
void D3D9ConvA8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // Alpha-only pixels unpack as white, carrying only their coverage.
    Set(c, 255, 255, 255, p & 0xFF);
}
void D3D9ConvA4L4ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // The low nibble holds luminance and is moved up to the high nibble; the high nibble holds
    // alpha, and a full 0xF maps to 255.
    const GeUInt32 l = (p << 4) & 0xFF;
    Set(c, l, l, l, (p & 0xFF) >= 0xF0 ? 255 : p & 0xF0);
}
void D3D9ConvA8L8ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    Set(c, p & 0xFF, p & 0xFF, p & 0xFF, (p >> 8) & 0xFF);
}
void D3D9ConvL16ToR8G8B8A8(GeRGBA *c, GeUInt32 p)
{
    // Only the high byte of the 16-bit luminance is kept.
    const GeUInt32 l = (p >> 8) & 0xFF;
    Set(c, l, l, l, 255);
}

// Pairs one Direct3D format with its converters; either function pointer may be NULL when that
// direction is not offered.
struct ConverterRow
{
    D3DFORMAT format;
    GeD3D9ConvertFn convert;
    GeD3D9UnconvertFn unconvert;
};

// Several formats share a pair: Q8W8V8U8 uses the A8B8G8R8 functions, X8L8V8U8 the X8B8G8R8 ones,
// and CxV8U8 the V8U8 ones; R3G3B2, A4L4 and A8 can only be read back, not written.
const ConverterRow Converters[] = {
    {D3DFMT_A8R8G8B8, D3D9ConvR8G8B8A8ToA8R8G8B8, D3D9ConvA8R8G8B8ToR8G8B8A8},
    {D3DFMT_X8R8G8B8, D3D9ConvR8G8B8A8ToX8R8G8B8, D3D9ConvX8R8G8B8ToR8G8B8A8},
    {D3DFMT_R5G6B5, D3D9ConvR8G8B8A8ToR5G6B5, D3D9ConvR5G6B5ToR8G8B8A8},
    {D3DFMT_X1R5G5B5, D3D9ConvR8G8B8A8ToR5G5B5, D3D9ConvR5G5B5ToR8G8B8A8},
    {D3DFMT_A1R5G5B5, D3D9ConvR8G8B8A8ToA1R5G5B5, D3D9ConvA1R5G5B5ToR8G8B8A8},
    {D3DFMT_A4R4G4B4, D3D9ConvR8G8B8A8ToA4R4G4B4, D3D9ConvA4R4G4B4ToR8G8B8A8},
    {D3DFMT_X4R4G4B4, D3D9ConvR8G8B8A8ToR4G4B4, D3D9ConvX4R4G4B4ToR8G8B8A8},
    {D3DFMT_A8R3G3B2, D3D9ConvR8G8B8A8ToA8R3G3B2, D3D9ConvA8R3G3B2ToR8G8B8A8},
    {D3DFMT_R3G3B2, NULL, D3D9ConvR3G3B2ToR8G8B8A8},
    {D3DFMT_A8B8G8R8, D3D9ConvR8G8B8A8ToA8B8G8R8, D3D9ConvA8B8G8R8ToR8G8B8A8},
    {D3DFMT_Q8W8V8U8, D3D9ConvR8G8B8A8ToA8B8G8R8, D3D9ConvA8B8G8R8ToR8G8B8A8},
    {D3DFMT_X8B8G8R8, D3D9ConvR8G8B8A8ToX8B8G8R8, D3D9ConvX8B8G8R8ToR8G8B8A8},
    {D3DFMT_X8L8V8U8, D3D9ConvR8G8B8A8ToX8B8G8R8, D3D9ConvX8B8G8R8ToR8G8B8A8},
    {D3DFMT_V8U8, D3D9ConvR8G8B8A8ToV8U8, D3D9ConvV8U8ToR8G8B8A8},
    {D3DFMT_CxV8U8, D3D9ConvR8G8B8A8ToV8U8, D3D9ConvV8U8ToR8G8B8A8},
    {D3DFMT_L6V5U5, D3D9ConvR8G8B8A8ToL6V5U5, D3D9ConvL6V5U5ToR8G8B8A8},
    {D3DFMT_L8, D3D9ConvR8G8B8A8ToL8, D3D9ConvL8ToR8G8B8A8},
    {D3DFMT_A8L8, D3D9ConvR8G8B8A8ToA8L8, D3D9ConvA8L8ToR8G8B8A8},
    {D3DFMT_A4L4, NULL, D3D9ConvA4L4ToR8G8B8A8},
    {D3DFMT_A8, NULL, D3D9ConvA8ToR8G8B8A8},
    {D3DFMT_L16, D3D9ConvR8G8B8A8ToL16, D3D9ConvL16ToR8G8B8A8},
};

// Linear search that returns the first matching row, or NULL when the format is not listed.
const ConverterRow *FindConverters(D3DFORMAT format)
{
    for (const ConverterRow &row : Converters)
    {
        if (row.format == format)
        {
            return &row;
        }
    }
    return NULL;
}

GeInt32 RoundDownToPowerOfTwo(GeInt32 size)
{
    // Rounds a positive size down to the highest power of two not above it: 300 has MSB 8, giving
    // 256, and 256 stays 256. Zero and negative sizes are returned unchanged, which avoids
    // shifting by the -1 that _geD3D9FindMSB gives for zero.
    return size > 0 ? (GeInt32)(1u << _geD3D9FindMSB(size)) : size;
}
} // namespace

// Always writes a full 32-bit word to pixelOut, so the buffer must hold four bytes. Only the
// pixel-format bits of format are looked at; the default format packs as 8888, and 888 gets an
// opaque 0xFF top byte.
BOOL _geD3D9RGBToPixel(void *pixelOut, void *colorIn, GeInt32 format)
{
    const GeRGBA *c = (const GeRGBA *)colorIn;
    GeUInt32 pixel;
    switch (format & geRASTERFORMATPIXELFORMATMASK)
    {
    case geRASTERFORMATDEFAULT:
    case geRASTERFORMAT8888:
        pixel = Pack8888(c);
        break;
    case geRASTERFORMAT1555:
        pixel = Pack1555(c);
        break;
    case geRASTERFORMAT565:
        pixel = Pack565(c);
        break;
    case geRASTERFORMAT4444:
        pixel = Pack4444(c);
        break;
    case geRASTERFORMATLUM8:
        pixel = PackLum8(c);
        break;
    case geRASTERFORMAT888:
        pixel = D3D9ConvR8G8B8A8ToX8R8G8B8(c);
        break;
    case geRASTERFORMAT555:
        pixel = Pack555(c);
        break;
    // On an unknown format it reports E_GE_INVRASTERFORMAT and leaves pixelOut untouched.
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    *(GeUInt32 *)pixelOut = pixel;
    return TRUE;
}

// Always reads four bytes from pixelIn. The palette flag is tested before the pixel-format bits,
// so it takes precedence over them.
BOOL _geD3D9PixelToRGB(void *colorOut, void *pixelIn, GeInt32 format)
{
    GeRGBA *c = (GeRGBA *)colorOut;
    const GeUInt32 p = *(const GeUInt32 *)pixelIn;
    if (format & geRASTERFORMATPAL8)
    {
        // A palette entry: the four bytes as they are.
        Set(c, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24);
        return TRUE;
    }
    switch (format & geRASTERFORMATPIXELFORMATMASK)
    {
    case geRASTERFORMAT1555:
        D3D9ConvA1R5G5B5ToR8G8B8A8(c, p);
        return TRUE;
    case geRASTERFORMAT565:
        D3D9ConvR5G6B5ToR8G8B8A8(c, p);
        return TRUE;
    case geRASTERFORMAT4444:
        D3D9ConvA4R4G4B4ToR8G8B8A8(c, p);
        return TRUE;
    case geRASTERFORMATLUM8:
        D3D9ConvL8ToR8G8B8A8(c, p);
        return TRUE;
    case geRASTERFORMAT8888:
        D3D9ConvA8R8G8B8ToR8G8B8A8(c, p);
        return TRUE;
    case geRASTERFORMAT888:
        D3D9ConvX8R8G8B8ToR8G8B8A8(c, p);
        return TRUE;
    case geRASTERFORMAT555:
        D3D9ConvR5G5B5ToR8G8B8A8(c, p);
        return TRUE;
    // Any pixel format not listed above reports E_GE_INVRASTERFORMAT and leaves colorOut
    // untouched.
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
}

// Returns NULL, after a message, both for formats missing from the table and for rows without a
// convert function, so callers must check the result.
GeD3D9ConvertFn D3D9SelectConvertFn(D3DFORMAT format)
{
    const ConverterRow *row = FindConverters(format);
    if (row == NULL || row->convert == NULL)
    {
        GED3D9MESSAGE("D3D9SelectConvertFn", "Pixel format not supported.");
        return NULL;
    }
    return row->convert;
}

// Mirrors D3D9SelectConvertFn for the read-back direction.
GeD3D9UnconvertFn D3D9SelectUnconvertFn(D3DFORMAT format)
{
    const ConverterRow *row = FindConverters(format);
    if (row == NULL || row->unconvert == NULL)
    {
        GED3D9MESSAGE("D3D9SelectUnconvertFn", "Pixel format not supported.");
        return NULL;
    }
    return row->unconvert;
}

GeUInt32 D3D9Luminance(const GeRGBA *color)
{
    // The integer weights sum to 100, so the result never exceeds 255; pure red (255, 0, 0) gives
    // 7650 / 100 = 76.
    return (30u * color->red + 59u * color->green + 11u * color->blue) / 100u;
}

GeInt32 _geD3D9FindMSB(GeInt32 value)
{
    // Counts right shifts until nothing is left: 1 gives 0, 300 gives 8, and 0 gives -1. A
    // negative input is cast to unsigned and so always gives 31.
    GeInt32 msb = -1;
    for (GeUInt32 bits = (GeUInt32)value; bits != 0; bits >>= 1)
    {
        msb++;
    }
    return msb;
}

// Fits the sizes in three steps, in order: clamp to the device maxima, round down to powers of two
// where the device requires it, then square off. For example, 300x200 on a power-of-two,
// square-only device becomes 256x128 and then 128x128.
void _geD3D9CheckRasterSize(GeInt32 *width, GeInt32 *height, GeUInt32 flags)
{
    const D3DCAPS9 *caps = &_GeD3D9DeviceCaps;
    if ((GeUInt32)*width > caps->MaxTextureWidth)
    {
        *width = (GeInt32)caps->MaxTextureWidth;
    }
    if ((GeUInt32)*height > caps->MaxTextureHeight)
    {
        *height = (GeInt32)caps->MaxTextureHeight;
    }
    const BOOL pow2 = (caps->TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    // Counts as mip-mapped only when the flags carry type bits as well as the mipmap flag; the
    // callers in this code pass cType | format.
    const BOOL mipmapped = (flags & geRASTERTYPEMASK) != 0 && (flags & geRASTERFORMATMIPMAP) != 0;
    // Without mip levels a conditional non-power-of-two texture is allowed.
    if (pow2 && (mipmapped || !(caps->TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL)))
    {
        *width = RoundDownToPowerOfTwo(*width);
        *height = RoundDownToPowerOfTwo(*height);
    }
    if (caps->TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
    {
        // The smaller side is used so that neither dimension grows past what the earlier steps
        // allowed.
        const GeInt32 side = *width < *height ? *width : *height;
        *width = side;
        *height = side;
    }
}
