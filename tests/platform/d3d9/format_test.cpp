// format_test.cpp - pixel conversion to and from 0xAARRGGBB and DXT block
// decoding, against known values.
#include <gtest/gtest.h>

#include <vector>

#include "../../../platform/d3d9/convert.h"
#include "../../../platform/d3d9/dxt.h"
#include "../../../platform/d3d9/formats.h"

namespace {

// Each format gets three ARGB values it can store without loss, so writing a row and reading it
// back must give them exactly. For example, R5G6B5 cases use only full or empty channels, and
// A1R5G5B5 cases use alpha of only 0x00 or 0xFF.
TEST(D3D9FormatTest, EveryWritableFormatRoundTripsTheValuesItCanHold)
{
    struct Case {
        D3DFORMAT format;
        uint32_t pixels[3];   // values the format holds exactly
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x12345678u, 0x00000000u, 0xFFFFFFFFu}},
        {D3DFMT_X8R8G8B8, {0xFF345678u, 0xFF000000u, 0xFFFFFFFFu}},
        {D3DFMT_R8G8B8, {0xFF345678u, 0xFF000000u, 0xFFFFFFFFu}},
        {D3DFMT_R5G6B5, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}},
        {D3DFMT_X1R5G5B5, {0xFFFF0000u, 0xFF000000u, 0xFFFFFFFFu}},
        {D3DFMT_A1R5G5B5, {0x00FF0000u, 0xFF000000u, 0xFFFFFFFFu}},
        {D3DFMT_A4R4G4B4, {0x11223344u, 0xFF0000FFu, 0x88FFFFFFu}},
        {D3DFMT_X4R4G4B4, {0xFF112233u, 0xFF0000FFu, 0xFFFFFFFFu}},
        {D3DFMT_A8, {0x00000000u, 0x7F000000u, 0xFF000000u}},
        {D3DFMT_A8R3G3B2, {0x40FF0000u, 0x80000055u, 0xFFFFFFFFu}},
        {D3DFMT_A8B8G8R8, {0x12345678u, 0x00000000u, 0xFFFFFFFFu}},
        {D3DFMT_A2R10G10B10, {0x55345678u, 0x00000000u, 0xFFFFFFFFu}},
        {D3DFMT_A2B10G10R10, {0xAA345678u, 0x00000000u, 0xFFFFFFFFu}},
        {D3DFMT_A16B16G16R16, {0x12345678u, 0x00000000u, 0xFFFFFFFFu}},
        {D3DFMT_L8, {0xFF000000u, 0xFF7F7F7Fu, 0xFFFFFFFFu}},
        {D3DFMT_A8L8, {0x10000000u, 0x807F7F7Fu, 0xFFFFFFFFu}},
        {D3DFMT_A4L4, {0x00000000u, 0x88777777u, 0xFFFFFFFFu}},
        {D3DFMT_L16, {0xFF000000u, 0xFF7F7F7Fu, 0xFFFFFFFFu}},
        {D3DFMT_V8U8, {0xFF0080FFu, 0xFF7F81FFu, 0xFFFF00FFu}},
        {D3DFMT_Q8W8V8U8, {0x00FF7F80u, 0x81828384u, 0xFFFFFFFFu}},
    };
    for (const Case &c : cases) {
        const sw::FormatInfo *info = sw::formatInfo(c.format);
        ASSERT_NE(info, nullptr) << c.format;
        // The row buffer is sized from the format's bytesPerPixel, so a format missing from
        // formatInfo must stop at the ASSERT above, before info is dereferenced.
        std::vector<BYTE> stored(3 * info->bytesPerPixel);
        uint32_t back[3];
        ASSERT_TRUE(sw::rowFromArgb(c.format, c.pixels, 3, stored.data())) << c.format;
        // The read-back passes no palette and false for the palette-alpha flag; only the P8 test
        // below needs them.
        ASSERT_TRUE(sw::rowToArgb(c.format, stored.data(), 3, back, nullptr, false)) << c.format;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(back[i], c.pixels[i]) << "format " << c.format << " pixel " << std::hex << c.pixels[i];
    }
}

// Each case fixes the bytes one pixel is stored as, with packed 16-bit formats stored low byte
// first. Red 0xFFFF0000 in R5G6B5 is 0xF800, stored as 0x00 0xF8. 0x11223344 in A4R4G4B4 keeps the
// high nibbles 1, 2, 3, 4 as 0x1234, stored as 0x34 0x12. R8G8B8 stores blue first, A8B8G8R8
// stores red first, and A8L8 stores luminance before alpha.
TEST(D3D9FormatTest, StoredBitsAreThePlatformsLayout)
{
    struct Case {
        D3DFORMAT format;
        uint32_t argb;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {D3DFMT_R5G6B5, 0xFFFF0000u, {0x00, 0xF8}},
        {D3DFMT_A1R5G5B5, 0xFF0000FFu, {0x1F, 0x80}},
        {D3DFMT_A4R4G4B4, 0xFFFF0000u, {0x00, 0xFF}},
        {D3DFMT_A4R4G4B4, 0x11223344u, {0x34, 0x12}},
        {D3DFMT_R8G8B8, 0xFF112233u, {0x33, 0x22, 0x11}},
        {D3DFMT_A8B8G8R8, 0x44112233u, {0x11, 0x22, 0x33, 0x44}},
        {D3DFMT_A8L8, 0x80FFFFFFu, {0xFF, 0x80}},
    };
    for (const Case &c : cases) {
        std::vector<BYTE> stored(c.bytes.size());
        ASSERT_TRUE(sw::rowFromArgb(c.format, &c.argb, 1, stored.data()));
        EXPECT_EQ(stored, c.bytes) << c.format;
    }
}

// PALETTEENTRY holds red, green, blue, then flags. With the last argument true, the flags byte
// becomes alpha, giving 0x40102030 for entry 7; with false, alpha is forced to 0xFF.
TEST(D3D9FormatTest, PaletteFormatsReadThroughThePalette)
{
    PALETTEENTRY palette[256] = {};
    palette[7] = {0x10, 0x20, 0x30, 0x40};
    const BYTE index = 7;
    uint32_t out = 0;
    ASSERT_TRUE(sw::rowToArgb(D3DFMT_P8, &index, 1, &out, palette, true));
    EXPECT_EQ(out, 0x40102030u);
    ASSERT_TRUE(sw::rowToArgb(D3DFMT_P8, &index, 1, &out, palette, false));
    EXPECT_EQ(out, 0xFF102030u);
    // Writing ARGB into P8 or DXT1 is refused, while DXT5 counts as readable.
    EXPECT_FALSE(sw::canWriteArgb(D3DFMT_P8));
    EXPECT_FALSE(sw::canWriteArgb(D3DFMT_DXT1));
    EXPECT_TRUE(sw::canReadArgb(D3DFMT_DXT5));
}

// Four-colour blocks interpolate in thirds: 2/3 of 255 is 170 (0xAA) and 1/3 is 85 (0x55). The
// three-colour block's midpoint truncates 255/2 to 127 (0x7F).
TEST(D3D9DxtTest, Dxt1FourAndThreeColourBlocks)
{
    // c0 = pure red (0xF800) > c1 = pure blue (0x001F): four colours.
    // Indices row by row: 0 1 2 3, then all 0.
    const BYTE four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    uint32_t px[16];
    ASSERT_TRUE(sw::decodeDxtBlock(D3DFMT_DXT1, four, px));
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[2], 0xFFAA0055u);   // 2/3 red + 1/3 blue
    EXPECT_EQ(px[3], 0xFF5500AAu);
    // Pixel 4 starts the second row, whose indices are all 0, so it takes c0.
    EXPECT_EQ(px[4], 0xFFFF0000u);

    // c0 <= c1: three colours and transparent black at index 3.
    const BYTE three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    ASSERT_TRUE(sw::decodeDxtBlock(D3DFMT_DXT1, three, px));
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[2], 0xFF7F007Fu);   // the mean
    EXPECT_EQ(px[3], 0x00000000u);
}

// Each 4-bit DXT3 alpha is widened by multiplying by 17, so 15 gives 255; the data puts pixel 0 in
// the low nibble of the first byte.
TEST(D3D9DxtTest, Dxt3AndDxt5Alpha)
{
    // DXT3: explicit 4-bit alphas 0, 1, ..., 15; colour block all white.
    BYTE dxt3[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    uint32_t px[16];
    ASSERT_TRUE(sw::decodeDxtBlock(D3DFMT_DXT3, dxt3, px));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], ((uint32_t)(i * 17) << 24) | 0xFFFFFFu) << i;

    // DXT5: a0 = 255 > a1 = 0, eight alphas; pixel k takes index k % 8.
    BYTE dxt5[16] = {255, 0};
    uint64_t bits = 0;
    // The sixteen 3-bit DXT5 indices pack into 48 bits, pixel i at bit 3*i. The next loop lays
    // them out little-endian in bytes 2 to 7.
    for (int i = 0; i < 16; ++i) bits |= (uint64_t)(i % 8) << (3 * i);
    for (int i = 0; i < 6; ++i) dxt5[2 + i] = (BYTE)(bits >> (8 * i));
    dxt5[8] = 0x00;   // colour 0: black
    ASSERT_TRUE(sw::decodeDxtBlock(D3DFMT_DXT5, dxt5, px));
    // Indices 2 to 7 step from a0 toward a1 in sevenths, truncated: 6*255/7 is 218.57, giving 218,
    // down to 255/7, giving 36.
    const uint32_t expected[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i] >> 24, expected[i % 8]) << i;

    // a0 <= a1: six alphas, then 0 and 255.
    dxt5[0] = 0;
    dxt5[1] = 255;
    ASSERT_TRUE(sw::decodeDxtBlock(D3DFMT_DXT5, dxt5, px));
    // With a0 <= a1 the steps are fifths: index 2 is (4*0 + 1*255)/5 = 51, and indices 6 and 7 are
    // the fixed values 0 and 255.
    EXPECT_EQ(px[2] >> 24, 51u);
    EXPECT_EQ(px[6] >> 24, 0u);
    EXPECT_EQ(px[7] >> 24, 255u);
}

// Both blocks have c0 equal to c1 and all indices 0, so each is one solid colour. The output is
// row-major and 6 wide: image[3] is the last red column, image[4] is the first blue one, and
// image[11] (row 1, column 5) is the last pixel kept from the second block once its columns and
// rows are cut to 2.
TEST(D3D9DxtTest, PartialBlocksAtTheEdgesAreCut)
{
    // A 6 x 2 level: two blocks wide, one block high.
    const BYTE blocks[16] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0,    // red
                             0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};   // blue
    uint32_t image[12];
    // 16 is sizeof blocks, exactly two 8-byte DXT1 blocks.
    ASSERT_TRUE(sw::decodeDxtImage(D3DFMT_DXT1, blocks, 16, 6, 2, image));
    EXPECT_EQ(image[3], 0xFFFF0000u);
    EXPECT_EQ(image[4], 0xFF0000FFu);
    EXPECT_EQ(image[11], 0xFF0000FFu);
}

}  // namespace
