// Pixel conversion on the Direct3D 9 driver: colours to pixels and back for
// the engine formats and every Direct3D format's converters, bit for bit; the
// size fitting of textures; the raster format chosen for an image; and images
// taken from and put into rasters.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "geimage.h"
#include "geraster.h"

#include <cstring>

namespace
{
// Compares all four channels one by one; paired with Show so that a failed check prints the colour
// that was actually produced.
bool SameColor(const GeRGBA &a, const GeRGBA &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Formats a colour as "(r, g, b, a)" for failure messages; snprintf truncates anything that does
// not fit the 40-byte buffer.
std::string Show(const GeRGBA &c)
{
    char text[40];
    std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", c.red, c.green, c.blue, c.alpha);
    return text;
}

typedef D3D9EngineTest PixelConversionTest;

TEST_F(PixelConversionTest, EngineFormatsPackAndUnpackWithZeroLowBits)
{
    struct Case
    {
        GeInt32 format;
        GeRGBA color;
        GeUInt32 pixel;
    };
    // Packing keeps each channel's high bits. For 565, (200, 100, 50) gives 200>>3 = 25 in bits
    // 11-15, 100>>2 = 25 in bits 5-10 and 50>>3 = 6 in bits 0-4, so 0xC800 + 0x320 + 6 = 0xCB26.
    // For 4444, 150>>4 = 9, 200>>4 = 0xC, 100>>4 = 6 and 50>>4 = 3 give 0x9C63. 888 forces alpha
    // to 0xFF. 1555 takes its single alpha bit from the top bit of alpha, so 0x80 sets it and 0x7F
    // does not.
    const Case toPixel[] = {
        {geRASTERFORMATDEFAULT, {200, 100, 50, 150}, 0x96C86432}, {geRASTERFORMAT8888, {200, 100, 50, 150}, 0x96C86432},
        {geRASTERFORMAT888, {200, 100, 50, 150}, 0xFFC86432},     {geRASTERFORMAT565, {200, 100, 50, 150}, 0xCB26},
        {geRASTERFORMAT555, {200, 100, 50, 150}, 0x6586},         {geRASTERFORMAT1555, {200, 100, 50, 0x80}, 0xE586},
        {geRASTERFORMAT1555, {200, 100, 50, 0x7F}, 0x6586},       {geRASTERFORMAT4444, {200, 100, 50, 150}, 0x9C63},
        {geRASTERFORMATLUM8, {255, 255, 255, 128}, 128},          {geRASTERFORMATLUM8, {255, 255, 255, 255}, 255},
    };
    // The format is traced so a failing row can be told apart. An ASSERT failure on a refused
    // format ends the test before a stale pixel is compared.
    for (const Case &c : toPixel)
    {
        SCOPED_TRACE(c.format);
        GeUInt32 pixel = 0;
        GeRGBA color = c.color;
        ASSERT_TRUE(_geD3D9RGBToPixel(&pixel, &color, c.format));
        EXPECT_EQ(pixel, c.pixel);
    }
    // Unpacking shifts each field back up with zero low bits, so 565 0xFFFF reads as (248, 252,
    // 248) rather than white. A 4444 alpha nibble of 0xE reads as 0xE0, and 0xF reads as 255. 888
    // ignores the top byte and reads alpha 255. The palettised row reads the value from its low
    // byte upward as red, green, blue and alpha, and keeps alpha 0x96 even with 888.
    const Case toColor[] = {
        {geRASTERFORMAT565, {248, 252, 248, 255}, 0xFFFF},
        {geRASTERFORMAT4444, {0, 0, 0, 0xE0}, 0xE000},
        {geRASTERFORMAT4444, {0, 0, 0, 255}, 0xF000},
        {geRASTERFORMAT1555, {200, 96, 48, 255}, 0xE586},
        {geRASTERFORMAT555, {200, 96, 48, 255}, 0x6586},
        {geRASTERFORMAT8888, {200, 100, 50, 150}, 0x96C86432},
        {geRASTERFORMAT888, {200, 100, 50, 255}, 0x96C86432},
        {geRASTERFORMATLUM8, {72, 72, 72, 255}, 0x48},
        {geRASTERFORMATPAL8 | geRASTERFORMAT888, {0x32, 0x64, 0xC8, 0x96}, 0x96C86432},
    };
    for (const Case &c : toColor)
    {
        SCOPED_TRACE(c.format);
        GeRGBA color = {};
        GeUInt32 pixel = c.pixel;
        ASSERT_TRUE(_geD3D9PixelToRGB(&color, &pixel, c.format));
        EXPECT_TRUE(SameColor(color, c.color)) << Show(color);
    }
    // Discards any earlier error so that each check below sees only the error raised by the
    // refused call before it.
    TakeError();
    GeUInt32 pixel = 0;
    GeRGBA color = {};
    // DEFAULT names no stored layout, so it cannot be read. Packing into geRASTERFORMAT16 is
    // refused the same way, and both fail with E_GE_INVRASTERFORMAT.
    EXPECT_FALSE(_geD3D9PixelToRGB(&color, &pixel, geRASTERFORMATDEFAULT)) << "no format to read";
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERFORMAT);
    EXPECT_FALSE(_geD3D9RGBToPixel(&pixel, &color, geRASTERFORMAT16));
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERFORMAT);
}

TEST_F(PixelConversionTest, EveryDirect3DFormatsConverters)
{
    struct Case
    {
        D3DFORMAT format;
        bool converts;
        GeUInt32 pixel; // of the colour (200, 100, 50, 150), when it converts
        GeUInt32 read;  // the pixel read back
        GeRGBA color;   // what it reads as
    };
    // Each row packs the same colour (200, 100, 50, 150) when a packer exists, then unpacks its
    // read value. Rows with converts false must have no packer but still an unpacker. For L6V5U5,
    // U = 200>>3 = 25 goes in bits 0-4, V = 100>>3 = 12 in bits 5-9 and L = 50>>2 = 12 in bits
    // 10-15, giving 0x3199. That reads back as (25<<3, 12<<3, 12<<2) = (200, 96, 48). The formats
    // ordered B, G, R swap red and blue, giving 0x963264C8.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, true, 0x96C86432, 0x96C86432, {200, 100, 50, 150}},
        {D3DFMT_X8R8G8B8, true, 0xFFC86432, 0xFFC86432, {200, 100, 50, 255}},
        {D3DFMT_R5G6B5, true, 0xCB26, 0xCB26, {200, 100, 48, 255}},
        {D3DFMT_X1R5G5B5, true, 0x6586, 0x6586, {200, 96, 48, 255}},
        {D3DFMT_A1R5G5B5, true, 0xE586, 0xE586, {200, 96, 48, 255}},
        {D3DFMT_A4R4G4B4, true, 0x9C63, 0x9C63, {192, 96, 48, 144}},
        {D3DFMT_X4R4G4B4, true, 0xFC63, 0xFC63, {192, 96, 48, 255}},
        {D3DFMT_A8R3G3B2, true, 0x96CC, 0x96CC, {192, 96, 0, 150}},
        {D3DFMT_R3G3B2, false, 0, 0xCC, {192, 96, 0, 255}},
        {D3DFMT_A8B8G8R8, true, 0x963264C8, 0x963264C8, {200, 100, 50, 150}},
        {D3DFMT_Q8W8V8U8, true, 0x963264C8, 0x963264C8, {200, 100, 50, 150}},
        {D3DFMT_X8B8G8R8, true, 0xFF3264C8, 0xFF3264C8, {200, 100, 50, 255}},
        {D3DFMT_X8L8V8U8, true, 0xFF3264C8, 0xFF3264C8, {200, 100, 50, 255}},
        {D3DFMT_V8U8, true, 0x64C8, 0x64C8, {200, 100, 0, 255}},
        {D3DFMT_CxV8U8, true, 0x64C8, 0x64C8, {200, 100, 0, 255}},
        {D3DFMT_L6V5U5, true, 0x3199, 0x3199, {200, 96, 48, 255}},
        {D3DFMT_L8, true, 0x48, 0x48, {72, 72, 72, 255}},
        {D3DFMT_A8L8, true, 0x967C, 0x967C, {124, 124, 124, 150}},
        {D3DFMT_A4L4, false, 0, 0x9C, {192, 192, 192, 144}},
        {D3DFMT_A4L4, false, 0, 0xF3, {48, 48, 48, 255}},
        {D3DFMT_A8, false, 0, 0x96, {255, 255, 255, 150}},
        {D3DFMT_L16, true, 73 * 255, 0x48B7, {72, 72, 72, 255}},
    };
    const GeRGBA source = {200, 100, 50, 150};
    // R3G3B2 0xCC splits into 110, 011 and 00, which read back as 192, 96 and 0. A4L4 0x9C gives
    // alpha 9<<4 = 144 and luminance 0xC<<4 = 192 in all three colour channels. L8 and A8L8 pack
    // the same colour to different luminances, 0x48 and 0x7C.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.format);
        // Clearing the reports stops a message from an earlier row from satisfying this row's Has
        // check.
        reports.Clear();
        const GeD3D9ConvertFn convert = D3D9SelectConvertFn(c.format);
        // ASSERT_EQ on the null test halts the test before a converter it expected to be missing
        // is called.
        ASSERT_EQ(convert != NULL, c.converts);
        if (convert != NULL)
        {
            EXPECT_EQ(convert(&source), c.pixel);
        }
        else
        {
            EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9SelectConvertFn", "Pixel format not supported."));
        }
        const GeD3D9UnconvertFn unconvert = D3D9SelectUnconvertFn(c.format);
        ASSERT_NE(unconvert, (GeD3D9UnconvertFn)NULL);
        GeRGBA color = {};
        unconvert(&color, c.read);
        EXPECT_TRUE(SameColor(color, c.color)) << Show(color);
    }
    const GeRGBA white = {255, 255, 255, 255};
    // Both expected L16 values are a byte times 255: white gives 255 * 255 = 65025, and the row
    // above gives 73 * 255 = 0x48B7, whose high byte 0x48 reads back as 72.
    EXPECT_EQ(D3D9SelectConvertFn(D3DFMT_L16)(&white), 255u * 255u) << "not the largest 16-bit value";
    reports.Clear();
    // A compressed format such as DXT1 has no unpacker. The selector returns NULL and reports the
    // same message the packer selector gives.
    EXPECT_EQ(D3D9SelectUnconvertFn(D3DFMT_DXT1), (GeD3D9UnconvertFn)NULL);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9SelectUnconvertFn", "Pixel format not supported."));
}

TEST_F(PixelConversionTest, TextureSizesFitTheDevice)
{
    // Saves the whole caps structure because the loop overwrites TextureCaps and MaxTextureWidth;
    // the loop uses only EXPECT, so the restore below always runs.
    const D3DCAPS9 saved = _GeD3D9DeviceCaps;
    struct Case
    {
        DWORD textureCaps;
        DWORD maxWidth;
        GeUInt32 flags;
        GeInt32 width, height;
    };
    const DWORD pow2 = D3DPTEXTURECAPS_POW2;
    const DWORD conditional = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    const GeUInt32 mipTexture = geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP;
    // Every row starts from 300x200. Power-of-two fitting rounds down to the highest set bit, so
    // 300 becomes 256 and 200 becomes 128. It applies under POW2. Under NONPOW2CONDITIONAL it
    // applies only to a mipmapped texture, not to a plain texture or to a NORMAL raster with the
    // mipmap flag. SQUAREONLY then takes the smaller side for both sides (128x128).
    // MaxTextureWidth 256 clamps the width alone.
    const Case cases[] = {
        {0, 2048, mipTexture, 300, 200},
        {pow2, 2048, geRASTERTYPETEXTURE, 256, 128},
        {conditional, 2048, geRASTERTYPETEXTURE, 300, 200},
        {conditional, 2048, mipTexture, 256, 128},
        {conditional, 2048, geRASTERTYPENORMAL | geRASTERFORMATMIPMAP, 300, 200},
        {pow2 | D3DPTEXTURECAPS_SQUAREONLY, 2048, geRASTERTYPETEXTURE, 128, 128},
        {0, 256, geRASTERTYPETEXTURE, 256, 200},
    };
    for (const Case &c : cases)
    {
        _GeD3D9DeviceCaps.TextureCaps = c.textureCaps;
        _GeD3D9DeviceCaps.MaxTextureWidth = c.maxWidth;
        GeInt32 width = 300;
        GeInt32 height = 200;
        _geD3D9CheckRasterSize(&width, &height, c.flags);
        EXPECT_EQ(width, c.width) << c.textureCaps << " " << c.flags;
        EXPECT_EQ(height, c.height) << c.textureCaps << " " << c.flags;
    }
    _GeD3D9DeviceCaps = saved;
    // Returns the index of the highest set bit and -1 for zero; 100 is 0b1100100, so 6.
    EXPECT_EQ(_geD3D9FindMSB(1), 0);
    EXPECT_EQ(_geD3D9FindMSB(0), -1);
    EXPECT_EQ(_geD3D9FindMSB(0x80000), 19);
    EXPECT_EQ(_geD3D9FindMSB(100), 6);
}

// Images of a few pixels for the format choice and the transfers.
class ImageRasterTest : public D3D9EngineTest, public ::testing::WithParamInterface<D3D9TestProfile>
{
  protected:
    // Runs once for each display profile. P8 textures and alpha palettes are switched on so
    // palettised rasters can be made under both profiles.
    void ConfigureDevice() override
    {
        D3D9TestSetProfile(GetParam());
        D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE);
        D3D9TestCaps()->TextureCaps |= D3DPTEXTURECAPS_ALPHAPALETTE;
    }
    // Everything the helpers made is destroyed here, before the base teardown, so a failed ASSERT
    // partway through a test still frees it.
    void TearDown() override
    {
        for (GeImage *image : images)
        {
            GeImageDestroy(image);
        }
        for (GeRaster *raster : rasters)
        {
            GeRasterDestroy(raster);
        }
        D3D9EngineTest::TearDown();
    }
    bool Display16() const { return GetParam() == D3D9_TEST_PROFILE_DESKTOP16; }
    // Every image made here is tracked so TearDown destroys it; allocation failures count as
    // non-fatal test failures.
    GeImage *Image(GeInt32 width, GeInt32 height, GeInt32 depth)
    {
        GeImage *image = GeImageCreate(width, height, depth);
        EXPECT_NE(image, (GeImage *)NULL);
        EXPECT_NE(GeImageAllocatePixels(image), (GeImage *)NULL);
        images.push_back(image);
        return image;
    }
    // A 32-bit image of distinct colours with the given alphas, repeated.
    GeImage *Colors(GeInt32 width, GeInt32 height, std::vector<GeUInt8> alphas)
    {
        GeImage *image = Image(width, height, 32);
        // Channels come from the pixel number n = y * width + x, wrapped to a byte by the casts (n
        // = 7 gives red 259, which becomes 3). Alpha cycles through the list, so {0, 255}
        // alternates transparent and opaque pixels.
        for (GeInt32 y = 0; y < height; y++)
        {
            // Rows are addressed through stride rather than width * 4.
            GeRGBA *row = (GeRGBA *)(image->cpPixels + y * image->stride);
            for (GeInt32 x = 0; x < width; x++)
            {
                const GeInt32 n = y * width + x;
                row[x] = {(GeUInt8)(n * 37), (GeUInt8)(n * 91 + 3), (GeUInt8)(255 - n * 13),
                          alphas[(size_t)n % alphas.size()]};
            }
        }
        return image;
    }
    GeRaster *Raster(GeInt32 width, GeInt32 height, GeInt32 flags)
    {
        GeRaster *raster = GeRasterCreate(width, height, 0, flags);
        EXPECT_NE(raster, (GeRaster *)NULL);
        // Only a created raster is tracked, so TearDown never destroys a null pointer.
        if (raster != NULL)
        {
            rasters.push_back(raster);
        }
        return raster;
    }
    std::vector<GeImage *> images;
    std::vector<GeRaster *> rasters;
};

// The naming lambda gives the two instances the suffixes Display32 and Display16 in the test
// names.
INSTANTIATE_TEST_SUITE_P(Displays, ImageRasterTest,
                         ::testing::Values(D3D9_TEST_PROFILE_DEFAULT, D3D9_TEST_PROFILE_DESKTOP16),
                         [](const ::testing::TestParamInfo<D3D9TestProfile> &info) {
                             return std::string(info.param == D3D9_TEST_PROFILE_DEFAULT ? "Display32" : "Display16");
                         });

TEST_P(ImageRasterTest, TheFormatFollowsTheImagesAlphaAndTheDisplay)
{
    const bool d16 = Display16();
    // The 16-bit display gives three different results for opaque, all-or-nothing alpha and
    // partial alpha images. The 32-bit display gives both alpha cases the same result.
    EXPECT_EQ(_geD3D9ImageFindFormat(Colors(4, 4, {255})), d16 ? 0x0200u : 0x0600u);
    EXPECT_EQ(_geD3D9ImageFindFormat(Colors(4, 4, {0, 255})), d16 ? 0x0100u : 0x0500u);
    EXPECT_EQ(_geD3D9ImageFindFormat(Colors(4, 4, {255, 128})), d16 ? 0x0300u : 0x0500u);
    // An image with no pixels has no alpha to find and is treated like an opaque one.
    EXPECT_EQ(_geD3D9ImageFindFormat(Image(0, 0, 32)), d16 ? 0x0200u : 0x0600u) << "no rows: opaque";

    GeImage *indexed = Image(4, 4, 8);
    for (int index = 0; index < 256; index++)
    {
        indexed->palette[index] = {(GeUInt8)index, 0, 0, (GeUInt8)(index < 200 ? 255 : 100)};
    }
    // All 16 pixels use index 7, whose entry is opaque. Only the entries the pixels use decide the
    // format, so entries 200-255 with alpha 100 count only once pixel 5 points at 210.
    std::memset(indexed->cpPixels, 7, (size_t)indexed->stride * 4);
    EXPECT_EQ(_geD3D9ImageFindFormat(indexed), 0x2600u) << "the translucent entries are unused";
    indexed->cpPixels[5] = 210;
    EXPECT_EQ(_geD3D9ImageFindFormat(indexed), 0x2500u);
    GeImage *nibbles = Image(2, 2, 4);
    for (int index = 0; index < 16; index++)
    {
        nibbles->palette[index] = {0, 0, 0, 255};
    }
    EXPECT_EQ(_geD3D9ImageFindFormat(nibbles), 0x4600u);

    // A stack GeRaster that the call fills in; it is never created through the engine.
    GeRaster record = {};
    TakeError();
    // A type argument of 3 is refused with E_GE_INVRASTERFORMAT.
    EXPECT_FALSE(_geD3D9ImageFindRasterFormat(&record, indexed, 3));
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERFORMAT);
    ASSERT_TRUE(_geD3D9ImageFindRasterFormat(&record, Colors(300, 20, {255}), geRASTERTYPETEXTURE));
    EXPECT_EQ(record.width, 300);
    EXPECT_EQ(record.cType, geRASTERTYPETEXTURE);
    // cFormat holds the format shifted down by eight bits, so it is shifted back before it is
    // compared with the values above.
    EXPECT_EQ((GeUInt32)record.cFormat << 8, d16 ? 0x0200u : 0x0600u);
    EXPECT_EQ(record.depth, d16 ? 16 : 32);
}

TEST_P(ImageRasterTest, ImagesComeBackExactlyWhereTheFormatHoldsThem)
{
    struct Case
    {
        const char *what;
        GeInt32 flags;
        std::vector<GeUInt8> alphas;
        GeUInt8 mask; // the bits of each channel the format keeps
    };
    // mask is the bits of a channel that survive. Only red and blue are compared: 565 keeps six
    // bits of green, which 0xF8 would not describe, and alpha is left out. For 565, red 37 comes
    // back as 37 & 0xF8 = 32.
    const Case cases[] = {
        {"8888", geRASTERTYPETEXTURE | geRASTERFORMAT8888, {0, 77, 255}, 0xFF},
        {"opaque 888", geRASTERTYPETEXTURE | geRASTERFORMAT888, {255}, 0xFF},
        {"565", geRASTERTYPETEXTURE | geRASTERFORMAT565, {255}, 0xF8},
        {"4444", geRASTERTYPETEXTURE | geRASTERFORMAT4444, {0, 160, 255}, 0xF0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GeImage *image = Colors(8, 8, c.alphas);
        GeRaster *raster = Raster(8, 8, c.flags);
        ASSERT_TRUE(_geD3D9RasterSetFromImage(raster, image, 0));
        EXPECT_EQ(raster->cpPixels, (GeUInt8 *)NULL) << "the lock taken is given back";
        GeImage *back = Image(8, 8, 32);
        ASSERT_TRUE(_geD3D9ImageGetFromRaster(back, raster, 0));
        for (GeInt32 n = 0; n < 64; n++)
        {
            const GeRGBA a = ((const GeRGBA *)image->cpPixels)[n];
            const GeRGBA b = ((const GeRGBA *)back->cpPixels)[n];
            ASSERT_EQ(a.red & c.mask, b.red) << n;
            ASSERT_EQ(a.blue & c.mask, b.blue) << n;
        }
    }
}

TEST_P(ImageRasterTest, EightBitImagesGoIntoPalettisedRastersUnchanged)
{
    // Palette entry i is (i, 255 - i, 9, 255), and pixel n holds index n * 3, so indices 0 to 189
    // are used.
    GeImage *image = Image(8, 8, 8);
    for (int index = 0; index < 256; index++)
    {
        image->palette[index] = {(GeUInt8)index, (GeUInt8)(255 - index), 9, 255};
    }
    for (GeInt32 n = 0; n < 64; n++)
    {
        image->cpPixels[(n / 8) * image->stride + n % 8] = (GeUInt8)(n * 3);
    }
    GeRaster *raster = Raster(8, 8, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | geRASTERFORMAT888);
    ASSERT_TRUE(_geD3D9RasterSetFromImage(raster, image, 0));
    GeImage *back = Image(8, 8, 8);
    ASSERT_TRUE(_geD3D9ImageGetFromRaster(back, raster, 0));
    for (GeInt32 y = 0; y < 8; y++)
    {
        // Each row is located through its own image's stride, and only its first 8 bytes are
        // compared.
        EXPECT_EQ(std::memcmp(back->cpPixels + y * back->stride, image->cpPixels + y * image->stride, 8), 0);
    }
    // All 256 palette entries must come back, not only those the pixels use.
    EXPECT_EQ(std::memcmp(back->palette, image->palette, 256 * sizeof(GeRGBA)), 0);

    // A 4-bit image sets 16 entries and leaves the others.
    GeImage *nibbles = Image(8, 8, 4);
    for (int index = 0; index < 16; index++)
    {
        nibbles->palette[index] = {1, 2, 3, 255};
    }
    ASSERT_TRUE(_geD3D9RasterSetFromImage(raster, nibbles, 0));
    // Entries 0-15 take the 4-bit palette's (1, 2, 3). Entry 16 keeps red 16 from the 8-bit
    // palette set earlier.
    const PALETTEENTRY *entries = GED3D9RASTEREXT(raster)->palette->entries;
    EXPECT_EQ(entries[15].peRed, 1);
    EXPECT_EQ(entries[16].peRed, 16);
}

TEST_P(ImageRasterTest, AnOpaqueImagePalettisedDropsThePalettesAlpha)
{
    GeRaster *raster = Raster(8, 8, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | geRASTERFORMAT8888);
    // A PAL8 8888 raster starts with its alpha flag set.
    ASSERT_EQ(GED3D9RASTEREXT(raster)->alpha, 1);
    GeImage *image = Colors(8, 8, {255});
    // Setting an image whose alphas are all 255 switches the raster to PAL8 888 and clears its
    // alpha flag.
    ASSERT_TRUE(_geD3D9RasterSetFromImage(raster, image, 0));
    EXPECT_EQ((GeUInt32)raster->cFormat << 8, (GeUInt32)(geRASTERFORMATPAL8 | geRASTERFORMAT888));
    EXPECT_EQ(GED3D9RASTEREXT(raster)->alpha, 0);
    GeImage *back = Image(8, 8, 32);
    ASSERT_TRUE(_geD3D9ImageGetFromRaster(back, raster, 0));
    // 8 * 4 bytes is the first row of 32-bit pixels. The image's 64 reds differ from each other
    // because 37 is odd, so no two colours share an entry.
    EXPECT_EQ(std::memcmp(back->cpPixels, image->cpPixels, 8 * 4), 0) << "64 colours fit a palette";
}

TEST_P(ImageRasterTest, ARasterOfAnotherSizeTakesAResampledCopy)
{
    GeImage *image = Colors(4, 4, {255});
    // The source bytes are copied first to show that setting a 4x4 image into an 8x8 raster leaves
    // the image untouched.
    std::vector<GeUInt8> before(image->cpPixels, image->cpPixels + 4 * image->stride);
    GeRaster *raster = Raster(8, 8, geRASTERTYPETEXTURE | geRASTERFORMAT888);
    ASSERT_TRUE(_geD3D9RasterSetFromImage(raster, image, 0));
    EXPECT_EQ(std::vector<GeUInt8>(image->cpPixels, image->cpPixels + 4 * image->stride), before);
    GeImage *back = Image(8, 8, 32);
    ASSERT_TRUE(_geD3D9ImageGetFromRaster(back, raster, 0));
    // The top-left pixel of the scaled copy keeps the source's top-left red.
    EXPECT_EQ(((const GeRGBA *)back->cpPixels)[0].red, ((const GeRGBA *)image->cpPixels)[0].red);
}

TEST_P(ImageRasterTest, RefusedTransfers)
{
    GeRaster *compressed = GeD3D9RasterCreate(8, 8, D3DFMT_DXT1, geRASTERTYPETEXTURE);
    // The device may refuse DXT1, so the compressed checks run only when the raster was created.
    if (compressed != NULL)
    {
        rasters.push_back(compressed);
        TakeError();
        // Both directions are refused for the DXT1 raster with E_GE_DEVICEERROR.
        EXPECT_FALSE(_geD3D9ImageGetFromRaster(Image(8, 8, 32), compressed, 0));
        EXPECT_EQ(TakeError().errorCode, E_GE_DEVICEERROR);
        EXPECT_FALSE(_geD3D9RasterSetFromImage(compressed, Image(8, 8, 32), 0));
        EXPECT_EQ(TakeError().errorCode, E_GE_DEVICEERROR);
    }
    GeRaster *plain = Raster(8, 8, geRASTERTYPETEXTURE | geRASTERFORMAT888);
    TakeError();
    // 8-bit and 4-bit images are read only from a palettised raster; plain 888 refuses both.
    EXPECT_FALSE(_geD3D9ImageGetFromRaster(Image(8, 8, 8), plain, 0)) << "not palettised";
    EXPECT_EQ(TakeError().errorCode, E_GE_DEVICEERROR);
    EXPECT_FALSE(_geD3D9ImageGetFromRaster(Image(8, 8, 4), plain, 0));
    EXPECT_EQ(TakeError().errorCode, E_GE_DEVICEERROR);
    // The refused reads leave no lock behind.
    EXPECT_EQ(plain->cpPixels, (GeUInt8 *)NULL);
}
} // namespace
