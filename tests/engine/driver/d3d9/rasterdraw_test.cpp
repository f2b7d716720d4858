// Clearing and drawing into the raster context on the Direct3D 9 driver:
// render targets by the device, managed textures by a locked fill (8-bit ones
// with the nearest palette entry), Z buffers to the far plane; surface copies
// between rasters and the combinations the device refuses.
#include "rastertest.h"

#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"

namespace
{
// pushed counts the contexts taken through Push so tear-down can pop each one; a test that pops a
// context by itself must lower pushed.
class RasterDrawTest : public D3D9RasterTest
{
  protected:
    // Marks D3DFMT_P8 as a supported texture format on the test device before the engine starts.
    void ConfigureDevice() override { D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE); }
    void TearDown() override
    {
        // Pops before the base tear-down destroys the rasters, so no destroyed raster is left as a
        // pushed context.
        while (pushed-- > 0)
        {
            GeRasterPopContext();
        }
        D3D9RasterTest::TearDown();
    }
    void Push(GeRaster *raster)
    {
        // The push returns the raster on success; if it fails, the assertion ends the test before
        // pushed counts a context that was never pushed.
        ASSERT_EQ(GeRasterPushContext(raster), raster);
        pushed++;
    }
    // The 32-bit pixel at (x, y) of a raster's level 0.
    static GeUInt32 Pixel32(GeRaster *raster, GeInt32 x, GeInt32 y)
    {
        const GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKREAD);
        EXPECT_NE(pixels, (const GeUInt8 *)NULL);
        // stride is bytes per row, so row y starts y * stride bytes in, and x then indexes 32-bit
        // words; a failed lock yields 0 after the expectation has already failed.
        const GeUInt32 value = pixels != NULL ? ((const GeUInt32 *)(pixels + y * raster->stride))[x] : 0;
        GeRasterUnlock(raster);
        return value;
    }
    bool Refused()
    {
        const GeError error = TakeError();
        // Both the device-error code and the exact text of the last error message must match, so
        // an unrelated device error does not pass as a refusal.
        return error.errorCode == E_GE_DEVICEERROR && !reports.Messages(geDEBUGMESSAGETYPEERROR).empty() &&
               reports.Messages(geDEBUGMESSAGETYPEERROR).back() ==
                   "E_GE_DEVICEERROR : Device specific error: SRC, DST Raster render combination not supported";
    }

    int pushed = 0;
};

TEST_F(RasterDrawTest, AZBufferClearsToTheFarPlaneWhateverTheValue)
{
    GeRaster *zBuffer = Make(32, 32, geRASTERTYPEZBUFFER);
    Push(zBuffer);
    LogClear();
    // The value 0x1234 is ignored: the logged Clear has flags 2 (D3DCLEAR_ZBUFFER), colour 0 and Z
    // 1.0.
    EXPECT_TRUE(GeRasterClear(0x1234));
    EXPECT_EQ(LogCount("Clear(1, obj, 2, 0x00000000, 1, 0)"), 1);
    EXPECT_EQ(LogCount("SetDepthStencilSurface("), 2) << "the raster's surface, then the device's again";
}

TEST_F(RasterDrawTest, ACameraClearsItsRectangle)
{
    GeRaster *camera = Camera();
    Push(camera);
    ASSERT_TRUE(GeRasterClear((GeInt32)0xFF000000));
    // The rectangle is x, y, width, height, so it covers columns 4 to 13 and rows 5 to 14: (13,
    // 14) is its last pixel, while (14, 14) and (3, 5) lie just outside.
    GeRect rect = {4, 5, 10, 10};
    ASSERT_TRUE(GeRasterClearRect(&rect, (GeInt32)0xFF336699));
    EXPECT_EQ(Pixel32(camera, 4, 5), 0xFF336699u);
    EXPECT_EQ(Pixel32(camera, 13, 14), 0xFF336699u);
    EXPECT_EQ(Pixel32(camera, 14, 14), 0xFF000000u);
    EXPECT_EQ(Pixel32(camera, 3, 5), 0xFF000000u);
}

TEST_F(RasterDrawTest, ManagedTexturesAreFilledInsideTheContext)
{
    GeRaster *texture = Make(16, 16, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    Push(texture);
    ASSERT_TRUE(GeRasterClear(0x11111111));
    // Reaching past the context is clipped to it.
    GeRect rect = {12, 12, 100, 100};
    // NULL in place of a raster clears the pushed context; the 100 by 100 rectangle from (12, 12)
    // is cut to columns and rows 12 to 15.
    EXPECT_TRUE(_geD3D9RasterClearRect(NULL, &rect, 0x22222222));
    EXPECT_EQ(Pixel32(texture, 15, 15), 0x22222222u);
    EXPECT_EQ(Pixel32(texture, 11, 15), 0x11111111u);
    // Starting at -5 with size 6 reaches only column and row 0, so just (0, 0) changes.
    GeRect before = {-5, -5, 6, 6};
    EXPECT_TRUE(_geD3D9RasterClearRect(NULL, &before, 0x33333333));
    EXPECT_EQ(Pixel32(texture, 0, 0), 0x33333333u);
    EXPECT_EQ(Pixel32(texture, 1, 1), 0x11111111u);
}

TEST_F(RasterDrawTest, EightBitClearsTakeTheNearestPaletteEntry)
{
    GeRaster *texture = Make(4, 4, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | geRASTERFORMAT888);
    ASSERT_NE(texture, (GeRaster *)NULL);
    PALETTEENTRY *palette = (PALETTEENTRY *)GeRasterLockPalette(texture, geRASTERLOCKWRITE);
    ASSERT_NE(palette, (PALETTEENTRY *)NULL);
    // Every entry starts white, so only entries 3, 7 and 9, with reds 100, 120 and 110, are near
    // the dark reds cleared below.
    for (int index = 0; index < 256; index++)
    {
        palette[index] = {255, 255, 255, 255};
    }
    palette[3] = {100, 0, 0, 255};
    palette[7] = {120, 0, 0, 255};
    palette[9] = {110, 0, 0, 255};
    GeRasterUnlockPalette(texture);
    Push(texture);
    struct Case
    {
        GeUInt32 value;
        GeUInt8 index;
    };
    // Red is the lowest byte of the value; a tie goes to the lower index.
    const Case cases[] = {{0xFF000078, 7}, {0xFF000066, 3}, {0xFF000069, 3}, {0xFF00006E, 9}, {0xFF000073, 7}};
    // Worked cases: 0x66 = 102 is 2 from entry 3; 0x69 = 105 is 5 from both 100 and 110 and takes
    // 3; 0x73 = 115 is 5 from both 110 and 120 and takes 7.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(GeRasterClear((GeInt32)c.value));
        const GeUInt8 *pixels = GeRasterLock(texture, 0, geRASTERLOCKREAD);
        ASSERT_NE(pixels, (const GeUInt8 *)NULL);
        // One byte per pixel, so stride + 1 is pixel (1, 1).
        EXPECT_EQ(pixels[texture->stride + 1], c.index);
        GeRasterUnlock(texture);
    }
}

TEST_F(RasterDrawTest, EightBitClearsWithoutAPaletteAreRefused)
{
    GeRaster *luminance = Make(4, 4, geRASTERTYPETEXTURE | geRASTERFORMATLUM8);
    Push(luminance);
    // Drops any earlier error so the check below sees only the clear's.
    TakeError();
    EXPECT_FALSE(_geD3D9RasterClear(NULL, NULL, 0x80));
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERFORMAT);
    EXPECT_EQ(luminance->cpPixels, (GeUInt8 *)NULL) << "unlocked again";
}

TEST_F(RasterDrawTest, CameraTexturesAreFilledByTheDeviceInTheirFormatsColour)
{
    GeRaster *target = Make(16, 16, geRASTERTYPECAMERATEXTURE | geRASTERFORMAT565);
    ASSERT_NE(target, (GeRaster *)NULL);
    Push(target);
    LogClear();
    // 0xF800 read as 565 is full red with no green or blue, and the device fill receives it as
    // 0xFFF80000.
    EXPECT_TRUE(GeRasterClear(0xF800));
    EXPECT_EQ(LogCount("ColorFill(obj, obj, 0xfff80000)"), 1);
}

TEST_F(RasterDrawTest, TheCameraIsCopiedIntoACameraTexture)
{
    GeRaster *camera = Camera();
    Push(camera);
    ASSERT_TRUE(GeRasterClear((GeInt32)0xFF204060));
    // The camera is popped by hand, so pushed is lowered to keep tear-down from popping it again.
    GeRasterPopContext();
    pushed--;
    GeRaster *target = Make(camera->width, camera->height, geRASTERTYPECAMERATEXTURE | geRASTERFORMAT888);
    Push(target);
    LogClear();
    EXPECT_EQ(GeRasterRenderFast(camera, 0, 0), camera);
    EXPECT_EQ(LogCount("StretchRect("), 1);
    // The target is 888, so its alpha byte is masked off before comparing with the cleared colour.
    EXPECT_EQ(Pixel32(target, 7, 7) & 0xFFFFFF, 0x204060u);
}

TEST_F(RasterDrawTest, CombinationsTheDeviceCannotDoAreRefused)
{
    GeRaster *camera = Camera();
    GeRaster *texture = Make(16, 16, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    GeRaster *other = Make(16, 16, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    GeRaster *zBuffer = Make(16, 16, geRASTERTYPEZBUFFER);
    struct Case
    {
        const char *what;
        GeRaster *context;
        GeRaster *source;
    };
    const Case cases[] = {
        {"a Z buffer source", camera, zBuffer},
        {"a Z buffer context", zBuffer, texture},
        {"between managed textures", other, texture},
        {"the camera into a managed texture", texture, camera},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Push(c.context);
        // Clearing the reports and the pending error lets Refused judge only this render.
        reports.Clear();
        TakeError();
        // The render's second argument points at an x, y position, here the origin.
        const GeInt32 position[2] = {0, 0};
        EXPECT_FALSE(_geD3D9RasterRender(c.source, (void *)position, 0));
        EXPECT_TRUE(Refused());
        // Each case pops its context and lowers pushed so tear-down does not pop it twice.
        GeRasterPopContext();
        pushed--;
    }
    // A NULL source is refused as well.
    EXPECT_FALSE(_geD3D9RasterRender(NULL, NULL, 0));
}
} // namespace
