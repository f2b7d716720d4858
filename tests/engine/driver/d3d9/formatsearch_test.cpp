// The raster format search: from a wished-for format down the ladder of
// formats the device accepts, for each raster type; and the conversion of a
// palettised raster into true colour.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9formatsearch.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"

namespace
{
// Member initialisers copy the Z depth, display depth and texture caps when the fixture is
// constructed, and TearDown writes them back before the base teardown, so the rows below, which
// overwrite all three globals, leave nothing behind for later tests.
class FormatSearchTest : public D3D9EngineTest
{
  protected:
    void TearDown() override
    {
        _geD3D9Driver.zDepth = savedZDepth;
        _geD3D9Driver.currentMode.depth = savedDisplayDepth;
        _GeD3D9DeviceCaps.TextureCaps = savedTextureCaps;
        D3D9EngineTest::TearDown();
    }
    GeUInt32 savedZDepth = _geD3D9Driver.zDepth;
    GeUInt32 savedDisplayDepth = _geD3D9Driver.currentMode.depth;
    DWORD savedTextureCaps = _GeD3D9DeviceCaps.TextureCaps;
};

// Support masks for D3D9TestSetFormatSupport: TEX marks a format usable as a texture only, RT as
// both a texture and a render target; camera textures need the second, as the "no 888 target" row
// shows.
constexpr DWORD TEX = D3D9_TEST_FORMAT_TEXTURE;
constexpr DWORD RT = D3D9_TEST_FORMAT_TEXTURE | D3D9_TEST_FORMAT_RENDERTARGET;

TEST_F(FormatSearchTest, TexturesFallDownTheirLadder)
{
    // One row per search: the wished flags, the support given to each of five device formats,
    // whether the device offers alpha palettes, the display depth, and the flags the search must
    // return.
    struct Case
    {
        const char *what;
        GeUInt32 wish;
        DWORD a8r8g8b8, a4r4g4b4, x8r8g8b8, l8, p8;
        bool alphaPalette;
        GeUInt32 displayDepth;
        GeUInt32 result;
    };
    // The rows read as ladders: the first three withdraw A8R8G8B8 and then A4R4G4B4, so with
    // nothing wished the result steps from 0x0500 to 0x0300 to 0x0100. Bits above the format can
    // survive a step, as in "888 without it", where 0x1600 comes back as 0x1200.
    const Case cases[] = {
        {"nothing wished, all there", 0, TEX, TEX, TEX, TEX, 0, false, 32, 0x0500},
        {"nothing wished, no 8888", 0, 0, TEX, TEX, TEX, 0, false, 32, 0x0300},
        {"nothing wished, neither", 0, 0, 0, TEX, TEX, 0, false, 32, 0x0100},
        {"PAL8 with P8 and alpha palettes", 0x2000, TEX, TEX, TEX, TEX, TEX, true, 32, 0x2500},
        {"PAL8 with P8", 0x2000, TEX, TEX, TEX, TEX, TEX, false, 32, 0x2600},
        {"PAL8 without P8", 0x2000, 0, TEX, TEX, TEX, 0, true, 32, 0x0300},
        {"PAL4 stays with nothing wished", 0x4000, TEX, TEX, TEX, TEX, TEX, true, 32, 0x4500},
        {"PAL4 888 becomes PAL8", 0x4600, TEX, TEX, TEX, TEX, TEX, false, 32, 0x2600},
        {"PAL8 8888 without alpha palettes", 0x2500, TEX, TEX, TEX, TEX, TEX, false, 32, 0x0500},
        {"PAL8 8888 on a 16-bit display", 0x2500, TEX, TEX, TEX, TEX, 0, true, 16, 0x0300},
        {"PAL8 888 without P8, 16-bit", 0x2600, TEX, TEX, TEX, TEX, 0, true, 16, 0x0200},
        {"PAL8 with another pixel format", 0x2300, TEX, TEX, TEX, TEX, TEX, true, 32, 0x0300},
        {"8888", 0x8500, TEX, TEX, TEX, TEX, 0, false, 32, 0x8500},
        {"8888 without it", 0x0500, 0, TEX, TEX, TEX, 0, false, 32, 0x0300},
        {"888 without it", 0x1600, TEX, TEX, 0, TEX, 0, false, 32, 0x1200},
        {"4444 without it", 0x0300, TEX, 0, TEX, TEX, 0, false, 32, 0x0100},
        {"LUM8", 0x0400, TEX, TEX, TEX, TEX, 0, false, 32, 0x0400},
        {"LUM8 without L8", 0x0400, TEX, TEX, TEX, 0, 0, false, 32, 0x0600},
        {"LUM8 without L8 or 888", 0x0400, TEX, TEX, 0, 0, 0, false, 32, 0x0200},
        {"565 unasked", 0x0200, 0, 0, 0, 0, 0, false, 32, 0x0200},
    };
    // Every row sets all five formats, the caps and the depth afresh, so no row depends on the one
    // before; SCOPED_TRACE puts the row's name on any failure.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        D3D9TestSetFormatSupport(D3DFMT_A8R8G8B8, c.a8r8g8b8);
        D3D9TestSetFormatSupport(D3DFMT_A4R4G4B4, c.a4r4g4b4);
        D3D9TestSetFormatSupport(D3DFMT_X8R8G8B8, c.x8r8g8b8);
        D3D9TestSetFormatSupport(D3DFMT_L8, c.l8);
        D3D9TestSetFormatSupport(D3DFMT_P8, c.p8);
        // The alpha palette bit is ORed onto the saved caps rather than replacing them, so the
        // device's other texture caps stay in force.
        _GeD3D9DeviceCaps.TextureCaps =
            c.alphaPalette ? savedTextureCaps | D3DPTEXTURECAPS_ALPHAPALETTE : savedTextureCaps;
        _geD3D9Driver.currentMode.depth = c.displayDepth;
        // The type goes in twice: as the first argument and as a bit ORed into the flags.
        EXPECT_EQ(_geD3D9FindCorrectRasterFormat(geRASTERTYPETEXTURE, c.wish | geRASTERTYPETEXTURE), c.result);
    }
}

TEST_F(FormatSearchTest, CameraTexturesFollowTheZBufferDepth)
{
    struct Case
    {
        const char *what;
        GeUInt32 wish;
        GeUInt32 zDepth;
        DWORD a8r8g8b8, x8r8g8b8, a4r4g4b4, a1r5g5b5;
        GeUInt32 result;
    };
    // Z depth picks the default: 16-bit Z gives 0x0200 and 32-bit Z gives 0x0600; when X8R8G8B8 is
    // only a texture and not a render target, even 32-bit Z falls back to 0x0200.
    const Case cases[] = {
        {"nothing wished, 16-bit Z", 0, 16, RT, RT, RT, RT, 0x0200},
        {"nothing wished, 32-bit Z", 0, 32, RT, RT, RT, RT, 0x0600},
        {"nothing wished, no 888 target", 0, 32, RT, TEX, RT, RT, 0x0200},
        {"888 with 16-bit Z", 0x0600, 16, RT, RT, RT, RT, 0x0200},
        {"8888 with 16-bit Z", 0x8500, 16, RT, RT, RT, RT, 0x8300},
        {"8888 with 16-bit Z, no 4444 target", 0x0500, 16, RT, RT, TEX, RT, 0x0100},
        {"8888 with 16-bit Z, neither target", 0x0500, 16, RT, RT, TEX, TEX, 0x0200},
        {"565 with 32-bit Z", 0x0200, 32, RT, RT, RT, RT, 0x0600},
        {"4444 with 32-bit Z", 0x0300, 32, RT, RT, RT, RT, 0x0500},
        {"8888 with 32-bit Z, no 8888 target", 0x0500, 32, TEX, RT, RT, RT, 0x0600},
        {"555 with 32-bit Z", 0x8A00, 32, RT, RT, RT, RT, 0x0600},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        D3D9TestSetFormatSupport(D3DFMT_A8R8G8B8, c.a8r8g8b8);
        D3D9TestSetFormatSupport(D3DFMT_X8R8G8B8, c.x8r8g8b8);
        D3D9TestSetFormatSupport(D3DFMT_A4R4G4B4, c.a4r4g4b4);
        D3D9TestSetFormatSupport(D3DFMT_A1R5G5B5, c.a1r5g5b5);
        _geD3D9Driver.zDepth = c.zDepth;
        // Unlike the texture rows, the wish is passed without the type bit added.
        EXPECT_EQ(_geD3D9FindCorrectRasterFormat(geRASTERTYPECAMERATEXTURE, c.wish), c.result);
    }
}

TEST_F(FormatSearchTest, CamerasAndZBuffersTakeTheDevicesFormats)
{
    // The back buffer's Direct3D format, mapped to engine flags, is what a camera raster must get.
    const GeUInt32 backBuffer = geD3D9FindGeFormat(_geD3D9Driver.present.BackBufferFormat);
    // Nothing of the 0x9000 wish is carried over: the result must equal the back-buffer format
    // exactly.
    EXPECT_EQ(_geD3D9FindCorrectRasterFormat(geRASTERTYPECAMERA, 0x9000), backBuffer) << "mipmap bit lost";
    _geD3D9Driver.zDepth = 16;
    // Z buffers take their format from the driver's Z depth alone: 16 gives geRASTERFORMAT16 and
    // 32 gives geRASTERFORMAT32.
    EXPECT_EQ(_geD3D9FindCorrectRasterFormat(geRASTERTYPEZBUFFER, 0), (GeUInt32)geRASTERFORMAT16);
    _geD3D9Driver.zDepth = 32;
    EXPECT_EQ(_geD3D9FindCorrectRasterFormat(geRASTERTYPEZBUFFER, 0), (GeUInt32)geRASTERFORMAT32);
    struct Case
    {
        GeUInt32 type;
        GeUInt32 flags;
    };
    // Refused requests: a camera or a Z buffer given an explicit format, and the bare type values
    // 3 and 6.
    const Case refused[] = {{geRASTERTYPECAMERA, 0x0500}, {geRASTERTYPEZBUFFER, 0x0700}, {3, 0x0500}, {6, 0}};
    for (const Case &c : refused)
    {
        // TakeError empties any earlier error, so the check after the call sees only the error
        // from this one.
        TakeError();
        // A refused search hands the flags back unchanged and records E_GE_INVRASTERFORMAT.
        EXPECT_EQ(_geD3D9FindCorrectRasterFormat(c.type, c.flags), c.flags) << c.type;
        EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERFORMAT);
    }
    // The check splits the combined flags into the zeroed record: cType takes the type, cFlags
    // keeps only geRASTERDONTALLOCATE, cFormat holds 0x02 for 565, and depth is 16.
    GeRaster record = {};
    EXPECT_TRUE(_geD3D9CheckRasterFormat(&record, geRASTERTYPETEXTURE | geRASTERDONTALLOCATE | geRASTERFORMAT565));
    EXPECT_EQ(record.cType, geRASTERTYPETEXTURE);
    EXPECT_EQ(record.cFlags, geRASTERDONTALLOCATE);
    EXPECT_EQ(record.cFormat, 0x02);
    EXPECT_EQ(record.depth, 16);
}

// A 16-bit desktop with P8 textures and alpha palettes, so a PAL8 | 8888 texture can be created
// palettised and the conversion below has work to do.
class PalettisedConversionTest : public D3D9EngineTest
{
  protected:
    void ConfigureDevice() override
    {
        D3D9TestSetProfile(D3D9_TEST_PROFILE_DESKTOP16);
        D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE);
        D3D9TestCaps()->TextureCaps |= D3DPTEXTURECAPS_ALPHAPALETTE;
    }
};

TEST_F(PalettisedConversionTest, APalettisedRasterWithAlphaBecomes4444OnA16BitDisplay)
{
    GeRaster *raster = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | geRASTERFORMAT8888);
    ASSERT_NE(raster, (GeRaster *)NULL);
    PALETTEENTRY *palette = (PALETTEENTRY *)GeRasterLockPalette(raster, geRASTERLOCKWRITE);
    ASSERT_NE(palette, (PALETTEENTRY *)NULL);
    // PALETTEENTRY holds red, green, blue and flags; the 4444 result keeps each byte's top nibble,
    // with flags as alpha, so 0xA0, 0xF0, 0x80 and 0x10 give 0xAF81, the value checked below.
    palette[0] = {0xF0, 0x80, 0x10, 0xA0};
    GeRasterUnlockPalette(raster);
    GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKWRITE);
    ASSERT_NE(pixels, (GeUInt8 *)NULL);
    // Rows are stride bytes apart, so each row's first eight bytes are set to index 0 on their
    // own; every pixel then names palette entry 0.
    for (GeInt32 y = 0; y < 8; y++)
    {
        std::fill(pixels + y * raster->stride, pixels + y * raster->stride + 8, 0);
    }
    GeRasterUnlock(raster);

    // On this 16-bit display the conversion yields A4R4G4B4, drops the palette and leaves the
    // mipmap bit set in the raster's format.
    ASSERT_TRUE(_geD3D9RasterConvertToNonPalettized(raster));
    EXPECT_EQ(GED3D9RASTEREXT(raster)->d3dFormat, D3DFMT_A4R4G4B4);
    EXPECT_EQ(GED3D9RASTEREXT(raster)->palette, (GeD3D9Palette *)NULL);
    EXPECT_NE(GeRasterGetFormat(raster) & geRASTERFORMATMIPMAP, 0);
    const GeUInt16 *converted = (const GeUInt16 *)GeRasterLock(raster, 0, geRASTERLOCKREAD);
    ASSERT_NE(converted, (const GeUInt16 *)NULL);
    // Any pixel would do, since all of them use entry 0.
    EXPECT_EQ(converted[3], 0xAF81);
    GeRasterUnlock(raster);

    // New storage that cannot be made is reported, and nothing is copied.
    D3D9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    TakeError();
    // The raster is already true colour here; the failed CreateTexture makes the call return FALSE
    // with E_GE_DEVICEERROR and leaves the raster with no texture.
    EXPECT_FALSE(_geD3D9RasterConvertToNonPalettized(raster));
    EXPECT_EQ(TakeError().errorCode, E_GE_DEVICEERROR);
    EXPECT_EQ(GED3D9RASTEREXT(raster)->texture, (void *)NULL);
    GeRasterDestroy(raster);
}
} // namespace
