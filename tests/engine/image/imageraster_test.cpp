// Images and rasters: box-filter resampling, the transfers through the
// driver with the gamma mark, the format query and its conversion report,
// and rasters read straight from image files.
#include <gtest/gtest.h>

#include "geraster.h"
#include "imagetest.h"
#include "support/null_driver_raster.h"

namespace {

// Fixture for image and raster tests. It adds the null driver's raster functions and the "img"
// chunk format on top of the folder that ImageFileTest puts on the image search path, so
// GeRasterRead and GeRasterReadMaskedRaster find files written by Store.
class ImageRasterTest : public ImageFileTest
{
protected:
    // The base SetUp runs first, so the folder and the image search path exist before the driver
    // functions and the format are installed.
    void SetUp() override
    {
        ImageFileTest::SetUp();
        NullDriverInstallRasterFunctions();
        RegisterChunkImageFormat();
    }

    // ChunkImageWrite returns the image it was given on success, so the assert checks the write.
    // The image is destroyed afterwards, so callers hand over a fresh image and must not touch it
    // again.
    void Store(const std::string &name, GeImage *image)
    {
        ASSERT_EQ(ChunkImageWrite(image, Path(name).c_str()), image);
        GeImageDestroy(image);
    }
};

// One opaque colour per value, with green and blue zero; alpha is 255 from Rgba's default.
std::vector<GeRGBA> Reds(std::initializer_list<int> reds)
{
    std::vector<GeRGBA> colours;
    for (int r : reds)
        colours.push_back(Rgba(r, 0, 0));
    return colours;
}

// Each output pixel averages the source span it covers. For 4 to 2, (0+100)/2 = 50 and (50+150)/2
// = 100. For 3 to 2, each output covers 1.5 source pixels: (0·1 + 255·0.5)/1.5 = 85 for both. For
// 2 to 4, each source pixel is copied twice. Equal widths copy the row unchanged.
TEST_F(ImageRasterTest, ResamplingAveragesTheCoveredArea)
{
    struct Case
    {
        GeInt32 srcWidth, dstWidth;
        std::vector<GeRGBA> source, expected;
    } cases[] = {
        {4, 2, Reds({0, 100, 50, 150}), Reds({50, 100})},
        {3, 2, Reds({0, 255, 0}), Reds({85, 85})},
        {2, 4, Reds({10, 200}), Reds({10, 10, 200, 200})},
        {3, 3, Reds({1, 2, 255}), Reds({1, 2, 255})},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.srcWidth);
        GeImage *source = MakeImage32(c.srcWidth, 1, c.source);
        GeImage *resampled = GeImageCreateResample(source, c.dstWidth, 1);
        ASSERT_NE(resampled, nullptr);
        EXPECT_EQ(Pixels32(resampled), c.expected);
        GeImageDestroy(resampled);
        GeImageDestroy(source);
    }
}

// Doubling both sides maps output (x, y) to source (x/2, y/2). The source carries the gamma flag,
// so the check on big shows the flag is copied to the new image.
TEST_F(ImageRasterTest, EnlargingCopiesEachPixelIntoABlock)
{
    GeImage *source = MakeImage32(2, 2, {Rgba(1, 2, 3, 4), Rgba(50, 60, 70, 80),
                                         Rgba(255, 255, 255, 255), Rgba(9, 0, 9, 0)});
    source->flags |= geIMAGEGAMMACORRECTED;
    GeImage *big = GeImageCreateResample(source, 4, 4);
    ASSERT_NE(big, nullptr);
    std::vector<GeRGBA> pixels = Pixels32(big), in = Pixels32(source);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(pixels[(size_t)(y * 4 + x)], in[(size_t)((y / 2) * 2 + x / 2)]) << x << "," << y;
    EXPECT_TRUE(big->flags & geIMAGEGAMMACORRECTED);
    GeImageDestroy(big);
    GeImageDestroy(source);
}

TEST_F(ImageRasterTest, ResamplingAnIndexedImageGivesPaletteColours)
{
    // Pixel 0 uses index 1, which gives (40,50,60,70), and pixel 1 uses index 0. Resampling at the
    // same size still converts the image to 32 bits with the palette colours in place.
    GeImage *source = MakeIndexed(2, 1, 8, {1, 0}, {Rgba(10, 20, 30), Rgba(40, 50, 60, 70)});
    GeImage *resampled = GeImageCreateResample(source, 2, 1);
    ASSERT_NE(resampled, nullptr);
    EXPECT_EQ(resampled->depth, 32);
    EXPECT_EQ(Pixels32(resampled), (std::vector<GeRGBA>{Rgba(40, 50, 60, 70), Rgba(10, 20, 30)}));
    GeImageDestroy(resampled);
    GeImageDestroy(source);

    // A tall image shrunk to one row: the steps never reach past the last row.
    std::vector<GeRGBA> ramp;
    for (int i = 0; i < 7; i++)
        ramp.push_back(Rgba(i * 30, 0, 0));
    // Seven rows into three gives a step of 7/3 source rows per output row. Only the success of
    // the call is checked here, not the pixels.
    GeImage *tall = MakeImage32(1, 7, ramp);
    GeImage *row = GeImageCreateResample(tall, 1, 3);
    ASSERT_NE(row, nullptr);
    GeImageDestroy(row);
    GeImageDestroy(tall);
}

// The texture raster is 2x1, the same size as the image. That size match is what lets the copy
// back into back succeed below.
TEST_F(ImageRasterTest, TransfersCarryTheGammaMark)
{
    GeRaster *raster = GeRasterCreate(2, 1, 0, geRASTERTYPETEXTURE);
    ASSERT_NE(raster, nullptr);
    GeImage *image = MakeImage32(2, 1, {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8)});
    image->flags |= geIMAGEGAMMACORRECTED;
    ASSERT_EQ(GeRasterSetFromImage(raster, image), raster);
    EXPECT_TRUE(raster->privateFlags & geRASTERGAMMACORRECTED);

    // With a single colour, MakeImage32 repeats it, so back starts as two black pixels. Only the
    // transfer can make it equal image.
    GeImage *back = MakeImage32(2, 1, {Rgba(0, 0, 0)});
    ASSERT_EQ(GeImageSetFromRaster(back, raster), back);
    EXPECT_TRUE(back->flags & geIMAGEGAMMACORRECTED);
    EXPECT_EQ(Pixels32(back), Pixels32(image));

    // The null driver now refuses uploads, and GeRasterSetFromImage passes that failure on as
    // nullptr.
    NullRasterConfig().failSetFromImage = true;
    EXPECT_EQ(GeRasterSetFromImage(raster, image), nullptr);
    // An image of another size is never filled from the raster.
    GeImage *small = MakeImage32(1, 1, {Rgba(0, 0, 0)});
    EXPECT_EQ(GeImageSetFromRaster(small, raster), nullptr);
    for (GeImage *i : {image, back, small})
        GeImageDestroy(i);
    GeRasterDestroy(raster);
}

// The 4x2 image is 8-bit indexed with a one-entry palette. Under the default driver setting, the
// query returns the palette, 8888 and texture bits with depth 8. No message is reported because
// nothing changes.
TEST_F(ImageRasterTest, FormatQueryReportsWhenTheImageWillBeConverted)
{
    GeImage *image = MakeIndexed(4, 2, 8, {0}, {Rgba(1, 1, 1)});
    GeInt32 width, height, depth, format;
    ASSERT_EQ(GeImageFindRasterFormat(image, geRASTERTYPETEXTURE, &width, &height, &depth, &format),
              image);
    EXPECT_EQ(format, geRASTERFORMATPAL8 | geRASTERFORMAT8888 | geRASTERTYPETEXTURE);
    EXPECT_EQ(depth, 8);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).empty());

    // With the driver choosing 565 and type 0, the query still succeeds. It reports through
    // ImageReportConversion both the image side and the raster side, which has depth 16 and no
    // palette.
    NullRasterConfig().imageFormat = geRASTERFORMAT565;
    ASSERT_EQ(GeImageFindRasterFormat(image, 0, &width, &height, &depth, &format), image);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "ImageReportConversion",
                            "Image Conversion:\nImage: width=4 height=2 pixel depth=32 palette "
                            "depth=8 palettised=Yes\nRaster: width=4 height=2 pixel depth=16 "
                            "palette depth=0 palettised=No format=0x200"));
    // A driver that cannot find a format makes the query return nullptr.
    NullRasterConfig().failFindFormat = true;
    EXPECT_EQ(GeImageFindRasterFormat(image, 0, &width, &height, &depth, &format), nullptr);
    GeImageDestroy(image);
}

// The stored picture is 4x2 in one colour. The driver fits it to 2x1, and the raster takes the
// fitted size.
TEST_F(ImageRasterTest, RasterReadFitsTheImageToTheDevice)
{
    Store("pic.img", MakeImage32(4, 2, {Rgba(10, 20, 30, 40)}));
    NullRasterConfig().fitWidth = 2;
    NullRasterConfig().fitHeight = 1;
    GeRaster *raster = GeRasterRead("pic.img");
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, 2);
    EXPECT_EQ(raster->height, 1);
    // Level 0 holds four bytes per pixel, red first. Byte 0 is the red 10, and byte 7 is the alpha
    // 40 of the second pixel.
    std::vector<GeUInt8> &level = NullRasterLevel(raster, 0);
    EXPECT_EQ(level[0], 10);
    EXPECT_EQ(level[7], 40);
    GeRasterDestroy(raster);

    // A failed upload fails the read and leaves no raster.
    NullRasterConfig().failSetFromImage = true;
    EXPECT_EQ(GeRasterRead("pic.img"), nullptr);
    EXPECT_EQ(GeRasterReadMaskedRaster("pic.img", nullptr), nullptr);
    // Rasters made during the two failed reads are gone again, and the first raster was destroyed
    // above, so none remain.
    EXPECT_EQ(NullRasterLiveCount(), 0u);
    EXPECT_EQ(GeRasterRead("missing.img"), nullptr);
}

// Both mask pixels have alpha 255. The raster's alphas, 7 and 9, are each the one non-zero colour
// channel of the matching mask pixel. The picture's own alpha is not used.
TEST_F(ImageRasterTest, MaskedRasterReadTakesAlphaFromTheMask)
{
    Store("pic.img", MakeImage32(2, 1, {Rgba(10, 20, 30, 255)}));
    Store("mask.img", MakeImage32(2, 1, {Rgba(7, 0, 0, 255), Rgba(0, 9, 0, 255)}));
    GeRaster *raster = GeRasterReadMaskedRaster("pic.img", "mask.img");
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->cType, geRASTERTYPENORMAL);
    std::vector<GeUInt8> &level = NullRasterLevel(raster, 0);
    EXPECT_EQ(level[3], 7);
    EXPECT_EQ(level[7], 9);
    GeRasterDestroy(raster);
}

// For 8888, (1,2,3,4) packs with alpha in the top byte, then red, green and blue, giving
// 0x04010203. Unpacking gives the colour back. The null driver refuses to unpack 565 and returns
// nullptr.
TEST_F(ImageRasterTest, ColoursAndPixelsThroughTheDriver)
{
    GeRGBA colour = Rgba(1, 2, 3, 4);
    EXPECT_EQ(GeRGBAToPixel(&colour, geRASTERFORMAT8888), 0x04010203u);
    GeRGBA back;
    EXPECT_EQ(GeRGBASetFromPixel(&back, 0x04010203u, geRASTERFORMAT8888), &back);
    EXPECT_EQ(back, colour);
    EXPECT_EQ(GeRGBASetFromPixel(&back, 0, geRASTERFORMAT565), nullptr);
}

} // namespace
