// dxt.cpp - DXT block decoding, and solid blocks for fills.
#include "dxt.h"

#include <cstring>

#include "convert.h"

namespace sw {

namespace {

// Widens the fields by repeating their top bits into the low ones, so 0 stays 0 and a full field
// gives 255. For example, green 32 becomes 128 | 2 = 130.
void expand565(uint16_t c, int *r, int *g, int *b)
{
    int r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
    *r = (r5 << 3) | (r5 >> 2);
    *g = (g6 << 2) | (g6 >> 4);
    *b = (b5 << 3) | (b5 >> 2);
}

uint32_t rgb(int r, int g, int b) { return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }

// The four colours of a colour block (alpha 0xFF, or 0 for the transparent
// entry of DXT1's three-colour mode); `fourAlways` for DXT2 to DXT5.
void colourTable(const BYTE *block, bool fourAlways, uint32_t table[4])
{
    // The two 5:6:5 end colours are stored little-endian.
    uint16_t c0 = (uint16_t)(block[0] | (block[1] << 8));
    uint16_t c1 = (uint16_t)(block[2] | (block[3] << 8));
    int r0, g0, b0, r1, g1, b1;
    expand565(c0, &r0, &g0, &b0);
    expand565(c1, &r1, &g1, &b1);
    table[0] = 0xFF000000u | rgb(r0, g0, b0);
    table[1] = 0xFF000000u | rgb(r1, g1, b1);
    // DXT1 compares the packed endpoints. c0 > c1 gives four opaque colours; c0 ≤ c1, including
    // equal, gives three colours plus transparent black. Example: red 255 and 0 give 170 and 85 in
    // the four-colour mode.
    if (fourAlways || c0 > c1) {
        table[2] = 0xFF000000u | rgb((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3);
        table[3] = 0xFF000000u | rgb((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3);
    } else {
        table[2] = 0xFF000000u | rgb((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        table[3] = 0;
    }
}

void decodeColour(const BYTE *block, bool fourAlways, uint32_t out[16])
{
    uint32_t table[4];
    colourTable(block, fourAlways, table);
    // These are 32 index bits, two per pixel, with pixel 0 in the lowest bits and pixels running
    // row by row.
    uint32_t bits = (uint32_t)block[4] | ((uint32_t)block[5] << 8) | ((uint32_t)block[6] << 16) |
                    ((uint32_t)block[7] << 24);
    for (int i = 0; i < 16; ++i) out[i] = table[(bits >> (2 * i)) & 3];
}

void setAlpha(uint32_t &pixel, uint32_t alpha) { pixel = (pixel & 0x00FFFFFFu) | (alpha << 24); }

void decodeExplicitAlpha(const BYTE *block, uint32_t out[16])
{
    for (int i = 0; i < 16; ++i) {
        // Two pixels share a byte, the even one in the low nibble; multiplying by 17 maps 15
        // exactly to 255.
        uint32_t a4 = (block[i / 2] >> ((i & 1) * 4)) & 15;
        setAlpha(out[i], a4 * 17);
    }
}

void decodeInterpolatedAlpha(const BYTE *block, uint32_t out[16])
{
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t table[8] = {a0, a1};
    // a0 > a1 gives six interpolated alphas; otherwise there are four plus 0 and 255. Example: a0
    // 255 and a1 0 give table[2] = 6·255/7 = 218.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t bits = 0;
    // The 48 index bits, three per pixel, are gathered little-endian from bytes 2 to 7.
    for (int i = 0; i < 6; ++i) bits |= (uint64_t)block[2 + i] << (8 * i);
    for (int i = 0; i < 16; ++i) setAlpha(out[i], table[(bits >> (3 * i)) & 7]);
}

}  // namespace

bool decodeDxtBlock(D3DFORMAT format, const BYTE *block, uint32_t out[16])
{
    switch (format) {
    case D3DFMT_DXT1:
        decodeColour(block, false, out);
        return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        // In DXT2 to DXT5, the 8 colour bytes follow the 8 alpha bytes and always use four-colour
        // mode.
        decodeColour(block + 8, true, out);
        decodeExplicitAlpha(block, out);
        return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        decodeColour(block + 8, true, out);
        decodeInterpolatedAlpha(block, out);
        return true;
    default:
        return false;
    }
}

bool encodeSolidDxtBlock(D3DFORMAT format, uint32_t argb, BYTE *block)
{
    if (format != D3DFMT_DXT1 && format != D3DFMT_DXT2 && format != D3DFMT_DXT3 && format != D3DFMT_DXT4 &&
        format != D3DFMT_DXT5)
        return false;
    BYTE c565[2];
    rowFromArgb(D3DFMT_R5G6B5, &argb, 1, c565);
    // Both end colours the same and every index 0: each pixel is that
    // colour in either colour mode.
    BYTE colour[8] = {c565[0], c565[1], c565[0], c565[1], 0, 0, 0, 0};
    uint32_t alpha = argb >> 24;
    if (format == D3DFMT_DXT1) {
        // Setting every index bit picks index 3 for every pixel. Because c0 equals c1, that is the
        // transparent entry.
        if (alpha < 0x80) std::memset(colour + 4, 0xFF, 4);   // index 3: transparent black
        std::memcpy(block, colour, 8);
        return true;
    }
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        // The alpha is rounded to 4 bits, e.g. 128 gives (1920 + 127)/255 = 8, and that nibble
        // fills all 16 pixels.
        uint32_t a4 = (alpha * 15 + 127) / 255;
        std::memset(block, (int)(a4 | (a4 << 4)), 8);
    } else {
        std::memset(block, 0, 8);   // both end alphas the value, every index 0
        block[0] = block[1] = (BYTE)alpha;
    }
    std::memcpy(block + 8, colour, 8);
    return true;
}

bool decodeDxtImage(D3DFORMAT format, const BYTE *blocks, UINT pitch, UINT width, UINT height, uint32_t *argb)
{
    UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    uint32_t pixels[16];
    // Block rows continue while they start inside the image: height 6 gives two rows, and the
    // second is cut to 2 pixel rows. `pitch` separates block rows, not pixel rows.
    for (UINT by = 0; by * 4 < height; ++by) {
        const BYTE *row = blocks + (size_t)by * pitch;
        for (UINT bx = 0; bx * 4 < width; ++bx) {
            // A non-DXT format fails at the first block, before anything is written.
            if (!decodeDxtBlock(format, row + (size_t)bx * blockBytes, pixels)) return false;
            for (UINT y = 0; y < 4 && by * 4 + y < height; ++y)
                for (UINT x = 0; x < 4 && bx * 4 + x < width; ++x)
                    argb[(size_t)(by * 4 + y) * width + bx * 4 + x] = pixels[y * 4 + x];
        }
    }
    return true;
}

}  // namespace sw
