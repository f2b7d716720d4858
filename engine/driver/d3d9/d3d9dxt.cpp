// d3d9dxt.cpp - software decoding of DXT1, DXT3 and DXT5 blocks into 32-bit
// pixels (see d3d9dds.h), a 4 x 4 block at a time: its colours (and alphas)
// are computed once and the 16 pixels written by index. Colours widen from
// 565 with zero low bits. Only whole blocks are decoded, from blocks stored as
// a DDS level holds them: ceil(width / 4) to a row.
#include "driver/d3d9/d3d9dds.h"

#include "driver/d3d9/d3d9ddsfile.h"

#include <cstring>

namespace
{
struct BlockColors
{
    GeRGBA color[4];
};

GeUInt32 U16(const GeUInt8 *bytes)
{
    return (GeUInt32)bytes[0] | (GeUInt32)bytes[1] << 8;
}

GeRGBA Widen(GeUInt32 c)
{
    return {(GeUInt8)((c >> 8) & 0xF8), (GeUInt8)((c >> 3) & 0xFC), (GeUInt8)((c << 3) & 0xFF), 255};
}

GeRGBA Mix(const GeRGBA &a, const GeRGBA &b, GeUInt32 weightA, GeUInt32 weightB)
{
    const GeUInt32 total = weightA + weightB;
    return {(GeUInt8)((a.red * weightA + b.red * weightB) / total),
            (GeUInt8)((a.green * weightA + b.green * weightB) / total),
            (GeUInt8)((a.blue * weightA + b.blue * weightB) / total), 255};
}

// The four colours of a colour block. With c0 not above c1 the block has
// three colours and a fourth that is transparent black in DXT1 and black (its
// alpha coming from the alpha block) in DXT3 and DXT5.
BlockColors GetColorBlockColors(const GeUInt8 *block, BOOL dxt1)
{
    const GeUInt32 c0 = U16(block);
    const GeUInt32 c1 = U16(block + 2);
    BlockColors colors;
    colors.color[0] = Widen(c0);
    colors.color[1] = Widen(c1);
    if (c0 > c1)
    {
        colors.color[2] = Mix(colors.color[0], colors.color[1], 2, 1);
        colors.color[3] = Mix(colors.color[0], colors.color[1], 1, 2);
    }
    else
    {
        colors.color[2] = Mix(colors.color[0], colors.color[1], 1, 1);
        colors.color[3] = {0, 0, 0, (GeUInt8)(dxt1 ? 0 : 255)};
    }
    return colors;
}

BlockColors GetColorBlockColorsDXT1(const GeUInt8 *block)
{
    return GetColorBlockColors(block, TRUE);
}

// Writes the block's 16 pixels by index; TRUE when a pixel took the
// transparent colour of a three-colour block.
BOOL DecodeColorBlockCheckColor3(GeRGBA *pixels, const GeUInt8 *block, const BlockColors &colors, GeInt32 width)
{
    const BOOL threeColors = U16(block) <= U16(block + 2);
    BOOL transparent = FALSE;
    for (GeInt32 y = 0; y < 4; y++)
    {
        const GeUInt8 row = block[4 + y];
        for (GeInt32 x = 0; x < 4; x++)
        {
            const GeUInt32 index = (row >> (2 * x)) & 3;
            pixels[y * width + x] = colors.color[index];
            transparent = transparent || (threeColors && index == 3);
        }
    }
    return transparent;
}

void DecodeColorBlock(GeRGBA *pixels, const GeUInt8 *block, const BlockColors &colors, GeInt32 width)
{
    DecodeColorBlockCheckColor3(pixels, block, colors, width);
}

void DecodeAlphaExplicit(GeRGBA *pixels, const GeUInt8 *block, GeInt32 width)
{
    for (GeInt32 y = 0; y < 4; y++)
    {
        const GeUInt32 row = U16(block + 2 * y);
        for (GeInt32 x = 0; x < 4; x++)
        {
            const GeUInt32 n = (row >> (4 * x)) & 0xF;
            pixels[y * width + x].alpha = (GeUInt8)(n << 4 | n);
        }
    }
}

// The whole blocks, row by row; a stored row of blocks also holds the
// partial block that covers the picture's right edge, which is passed over.
template <typename Decode>
void ForEachBlock(GeInt32 width, GeInt32 height, const GeUInt8 *source, GeUInt32 blockBytes, GeRGBA *destination,
                  Decode decode)
{
    const GeInt32 columns = width / 4;
    const GeInt32 rows = height / 4;
    const size_t rowBytes = (size_t)((width + 3) / 4) * blockBytes;
    for (GeInt32 by = 0; by < rows; by++)
    {
        const GeUInt8 *row = source + (size_t)by * rowBytes;
        for (GeInt32 bx = 0; bx < columns; bx++)
        {
            decode(destination + (size_t)by * 4 * width + bx * 4, row + (size_t)bx * blockBytes);
        }
    }
}
} // namespace

void DecodeAlpha3BitLinear(GeRGBA *pixels, const GeUInt8 *block, GeInt32 width, GeUInt32 colorMask)
{
    const GeUInt32 a0 = block[0];
    const GeUInt32 a1 = block[1];
    GeUInt32 alphas[8] = {a0, a1};
    if (a0 > a1)
    {
        for (GeUInt32 n = 1; n <= 6; n++)
        {
            alphas[n + 1] = ((7 - n) * a0 + n * a1) / 7;
        }
    }
    else
    {
        for (GeUInt32 n = 1; n <= 4; n++)
        {
            alphas[n + 1] = ((5 - n) * a0 + n * a1) / 5;
        }
        alphas[6] = 0;
        alphas[7] = 255;
    }
    const GeUInt32 halves[2] = {(GeUInt32)block[2] | (GeUInt32)block[3] << 8 | (GeUInt32)block[4] << 16,
                                (GeUInt32)block[5] | (GeUInt32)block[6] << 8 | (GeUInt32)block[7] << 16};
    for (GeInt32 n = 0; n < 16; n++)
    {
        const GeUInt32 index = (halves[n / 8] >> (3 * (n % 8))) & 7;
        GeRGBA *pixel = &pixels[(n / 4) * width + n % 4];
        const GeUInt8 alpha = (GeUInt8)alphas[index];
        const GeRGBA alphaBytes = {alpha, alpha, alpha, alpha};
        GeUInt32 value;
        GeUInt32 alphaWord;
        std::memcpy(&value, pixel, 4);
        std::memcpy(&alphaWord, &alphaBytes, 4);
        value = (value & colorMask) | (alphaWord & ~colorMask);
        std::memcpy(pixel, &value, 4);
    }
}

BOOL _geD3D9DecompressDXT1(GeInt32 width, GeInt32 height, GeRGBA *destination, const GeUInt8 *source)
{
    BOOL transparent = FALSE;
    const GeUInt32 blockBytes = D3D9DXTBlockBytes(D3DFMT_DXT1);
    ForEachBlock(width, height, source, blockBytes, destination, [&](GeRGBA *pixels, const GeUInt8 *block) {
        transparent = DecodeColorBlockCheckColor3(pixels, block, GetColorBlockColorsDXT1(block), width) || transparent;
    });
    return transparent;
}

void _geD3D9DecompressDXT3(GeInt32 width, GeInt32 height, GeRGBA *destination, const GeUInt8 *source)
{
    const GeUInt32 blockBytes = D3D9DXTBlockBytes(D3DFMT_DXT3);
    ForEachBlock(width, height, source, blockBytes, destination, [&](GeRGBA *pixels, const GeUInt8 *block) {
        DecodeColorBlock(pixels, block + 8, GetColorBlockColors(block + 8, FALSE), width);
        DecodeAlphaExplicit(pixels, block, width);
    });
}

void _geD3D9DecompressDXT5(GeInt32 width, GeInt32 height, GeRGBA *destination, const GeUInt8 *source)
{
    // The colour mask keeps red, green and blue: the first three bytes.
    GeRGBA maskBytes = {0xFF, 0xFF, 0xFF, 0};
    GeUInt32 colorMask;
    std::memcpy(&colorMask, &maskBytes, 4);
    const GeUInt32 blockBytes = D3D9DXTBlockBytes(D3DFMT_DXT5);
    ForEachBlock(width, height, source, blockBytes, destination, [&](GeRGBA *pixels, const GeUInt8 *block) {
        DecodeColorBlock(pixels, block + 8, GetColorBlockColors(block + 8, FALSE), width);
        DecodeAlpha3BitLinear(pixels, block, width, colorMask);
    });
}
