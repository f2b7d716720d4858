// Images: pixel blocks and their layout, resizing, masks, copies between
// depths and gamma tables.
#include <gtest/gtest.h>

#include "imagetest.h"

namespace {

class ImageTest : public EngineTest
{
};

TEST_F(ImageTest, PixelBlockHoldsRowsThenPalette)
{
    // Stride is width times bytes per pixel, with 4- and 8-bit images using one byte per index,
    // rounded up to a multiple of 4. For example, 5 wide at 32 bits is 20 and 5 wide at 4 or 8
    // bits is 8. Indexed images keep the palette directly after the rows.
    struct Case
    {
        GeInt32 width, height, depth, stride;
        bool palette;
    } cases[] = {{5, 3, 4, 8, true}, {5, 3, 8, 8, true}, {5, 3, 32, 20, false},
                 {4, 2, 8, 4, true}, {1, 1, 32, 4, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.depth);
        GeImage *image = GeImageCreate(c.width, c.height, c.depth);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->cpPixels, nullptr);
        ASSERT_EQ(GeImageAllocatePixels(image), image);
        EXPECT_EQ(GeImageGetStride(image), c.stride);
        EXPECT_TRUE(image->flags & geIMAGEALLOCATED);
        if (c.palette)
            EXPECT_EQ((GeUInt8 *)GeImageGetPalette(image), image->cpPixels + c.height * c.stride);
        else
            EXPECT_EQ(GeImageGetPalette(image), nullptr);
        ASSERT_EQ(GeImageFreePixels(image), image);
        EXPECT_EQ(image->cpPixels, nullptr);
        EXPECT_EQ(image->palette, nullptr);
        EXPECT_FALSE(image->flags & geIMAGEALLOCATED);
        EXPECT_TRUE(GeImageDestroy(image));
    }
}

TEST_F(ImageTest, SidesBeyondTheLimitGetNoPixels)
{
    // Out-of-range sides are accepted by GeImageCreate and refused only when pixels are allocated,
    // with E_GE_RANGE; exactly geIMAGEMAXSIDE is allowed.
    for (GeInt32 side : {geIMAGEMAXSIDE + 1, -1, 1 << 30})
    {
        GeImage *image = GeImageCreate(side, 2, 32);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(GeImageAllocatePixels(image), nullptr);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
        EXPECT_EQ(image->cpPixels, nullptr);
        GeImageDestroy(image);
    }
    GeImage *image = GeImageCreate(geIMAGEMAXSIDE, 1, 8);
    EXPECT_EQ(GeImageAllocatePixels(image), image);
    GeImageDestroy(image);
}

TEST_F(ImageTest, ResizeKeepsTheOverlapAndThePalette)
{
    GeImage *image = MakeIndexed(3, 2, 8, {1, 2, 3, 4, 5, 6}, {Rgba(9, 8, 7)});
    ASSERT_NE(image, nullptr);
    // Going from 3 x 2 to 2 x 3 at 8 bits gives a stride of 4. Row 0 keeps {1, 2}, row 1 keeps {4,
    // 5} at offset 4, and the palette moves to offset 3 rows × 4 = 12.
    ASSERT_EQ(GeImageResize(image, 2, 3), image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->stride, 4);
    EXPECT_EQ(image->cpPixels[0], 1);
    EXPECT_EQ(image->cpPixels[1], 2);
    EXPECT_EQ(image->cpPixels[4], 4);
    EXPECT_EQ(image->cpPixels[5], 5);
    EXPECT_EQ(image->palette[0], Rgba(9, 8, 7));
    EXPECT_EQ((GeUInt8 *)image->palette, image->cpPixels + 3 * 4);
    GeImageDestroy(image);

    // An image that does not own its pixels changes only its size.
    GeUInt8 pixels[16] = {};
    GeImage *borrowed = GeImageCreate(2, 2, 32);
    GeImageSetPixels(borrowed, pixels);
    GeImageSetStride(borrowed, 8);
    // Pixels set from outside are not reallocated, so the pointer and the stride of 8 stay as they
    // were.
    ASSERT_EQ(GeImageResize(borrowed, 1, 1), borrowed);
    EXPECT_EQ(borrowed->cpPixels, pixels);
    EXPECT_EQ(borrowed->stride, 8);
    EXPECT_EQ(borrowed->width, 1);
    GeImageDestroy(borrowed);
}

TEST_F(ImageTest, MaskAlphaIsTheBrightestChannel)
{
    // The old alpha is ignored: the first pixel's brightest channel is green at 200, and the
    // second's is red at 90.
    GeImage *image32 = MakeImage32(2, 1, {Rgba(10, 200, 30, 0), Rgba(90, 20, 30, 7)});
    GeImageMakeMask(image32);
    EXPECT_EQ(Pixels32(image32), (std::vector<GeRGBA>{Rgba(10, 200, 30, 200), Rgba(90, 20, 30, 90)}));
    GeImageDestroy(image32);

    // A 4-bit image has 16 palette entries, and an unused entry becomes alpha 0.
    GeImage *image4 = MakeIndexed(1, 1, 4, {0}, {Rgba(1, 2, 250, 0)});
    GeImageMakeMask(image4);
    EXPECT_EQ(image4->palette[0].alpha, 250);
    EXPECT_EQ(image4->palette[15].alpha, 0);
    GeImageDestroy(image4);
}

TEST_F(ImageTest, ApplyMaskTakesAlphaFromTheMaskAndExpandsPalettes)
{
    GeImage *image = MakeIndexed(2, 1, 8, {0, 1}, {Rgba(1, 2, 3), Rgba(4, 5, 6)});
    GeImage *mask = MakeImage32(2, 1, {Rgba(0, 0, 0, 40), Rgba(0, 0, 0, 50)});
    // A 32-bit mask gives its own alpha channel, not its brightness, and an indexed target is
    // expanded to 32 bits without its palette.
    ASSERT_EQ(GeImageApplyMask(image, mask), image);
    EXPECT_EQ(image->depth, 32);
    EXPECT_EQ(image->palette, nullptr);
    EXPECT_TRUE(image->flags & geIMAGEALLOCATED);
    EXPECT_EQ(Pixels32(image), (std::vector<GeRGBA>{Rgba(1, 2, 3, 40), Rgba(4, 5, 6, 50)}));

    // For an indexed mask the alpha comes from the palette entry: pixel 0 has index 1, so its
    // alpha is 9.
    GeImage *indexedMask = MakeIndexed(2, 1, 4, {1, 0}, {Rgba(0, 0, 0, 7), Rgba(0, 0, 0, 9)});
    ASSERT_EQ(GeImageApplyMask(image, indexedMask), image);
    EXPECT_EQ(Pixels32(image), (std::vector<GeRGBA>{Rgba(1, 2, 3, 9), Rgba(4, 5, 6, 7)}));

    GeImage *small = MakeImage32(1, 1, {Rgba(0, 0, 0)});
    EXPECT_EQ(GeImageApplyMask(image, small), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVIMAGEMASK);
    for (GeImage *i : {image, mask, indexedMask, small})
        GeImageDestroy(i);
}

TEST_F(ImageTest, CopyBetweenDepths)
{
    GeImage *source8 = MakeIndexed(2, 1, 8, {1, 0}, {Rgba(1, 2, 3), Rgba(4, 5, 6)});
    GeImage *source4 = MakeIndexed(2, 1, 4, {3, 2}, {Rgba(7, 7, 7)});
    source4->flags |= geIMAGEGAMMACORRECTED;

    // 8 to 32 expands the palette.
    GeImage *dest32 = MakeImage32(2, 1, {Rgba(0, 0, 0)});
    // Each index is looked up in the source palette, so index 1 becomes (4, 5, 6).
    ASSERT_EQ(GeImageCopy(dest32, source8), dest32);
    EXPECT_EQ(Pixels32(dest32), (std::vector<GeRGBA>{Rgba(4, 5, 6), Rgba(1, 2, 3)}));

    // 4 to 8 keeps the indices and the destination palette, and the gamma mark follows.
    GeImage *dest8 = MakeIndexed(2, 1, 8, {0}, {Rgba(50, 60, 70)});
    ASSERT_EQ(GeImageCopy(dest8, source4), dest8);
    EXPECT_EQ(Indices(dest8), (std::vector<GeUInt8>{3, 2}));
    EXPECT_EQ(dest8->palette[0], Rgba(50, 60, 70));
    EXPECT_TRUE(dest8->flags & geIMAGEGAMMACORRECTED);

    // Equal depths copy the palette too.
    ASSERT_EQ(GeImageCopy(dest8, source8), dest8);
    EXPECT_EQ(dest8->palette[1], Rgba(4, 5, 6));
    EXPECT_FALSE(dest8->flags & geIMAGEGAMMACORRECTED);

    // 32 to 8 is refused and changes nothing.
    EXPECT_EQ(GeImageCopy(dest8, dest32), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVIMAGEFORMAT);
    // The indices are still {1, 0} from the earlier copy from source8.
    EXPECT_EQ(Indices(dest8), (std::vector<GeUInt8>{1, 0}));

    GeImage *other = MakeImage32(3, 1, {Rgba(0, 0, 0)});
    EXPECT_EQ(GeImageCopy(other, dest32), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVIMAGESIZE);
    for (GeImage *i : {source8, source4, dest32, dest8, other})
        GeImageDestroy(i);
}

TEST_F(ImageTest, GammaTables)
{
    ASSERT_TRUE(GeImageSetGamma(1.0f));
    for (int i = 0; i < 256; i++)
    {
        EXPECT_EQ(GEIMAGEGLOBAL(gammaTable)[i], i);
        EXPECT_EQ(GEIMAGEGLOBAL(invGammaTable)[i], i);
    }
    ASSERT_TRUE(GeImageSetGamma(2.0f));
    EXPECT_EQ(GeImageGetGamma(), 2.0f);
    // At gamma 2, 64 maps to 128, which fits 255·(i/255)^(1/gamma) ≈ 127.8, and the inverse table
    // maps 128 back to 64.
    EXPECT_EQ(GEIMAGEGLOBAL(gammaTable)[64], 128);
    EXPECT_EQ(GEIMAGEGLOBAL(invGammaTable)[128], 64);

    GeRGBA colour = Rgba(64, 0, 255, 33);
    // Only red, green and blue go through the table; alpha 33 is kept.
    GeRGBAGammaCorrect(&colour);
    EXPECT_EQ(colour, Rgba(128, 0, 255, 33));

    GeImage *image = MakeImage32(1, 1, {Rgba(64, 64, 64, 64)});
    ASSERT_EQ(GeImageGammaCorrect(image), image);
    EXPECT_EQ(Pixels32(image)[0], Rgba(128, 128, 128, 64));
    EXPECT_TRUE(image->flags & geIMAGEGAMMACORRECTED);
    GeImageDestroy(image);

    GeImage *indexed = GeImageCreate(1, 1, 8);
    // An image whose pixels were never allocated is refused with E_GE_NULLP.
    EXPECT_EQ(GeImageGammaCorrect(indexed), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_NULLP);
    GeImageDestroy(indexed);
    // The gamma tables are global, so gamma 1 is restored to leave other tests with identity
    // tables.
    GeImageSetGamma(1.0f);
}

} // namespace
