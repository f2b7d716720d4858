// The palette quantiser: one entry per occupied cell in tree order when they
// fit, box cutting when they do not, weighted means, the depth setting,
// packed output and colours that were never added.
#include <gtest/gtest.h>

#include <algorithm>

#include "gepalquant.h"
#include "imagetest.h"

namespace {

// Fixture for the palette quantiser tests. TearDown sets the maximum depth back to 6, so a test
// that raises it does not change later tests, which assume 6 bits of precision.
class PalQuantTest : public EngineTest
{
protected:
    void TearDown() override
    {
        GePalQuantSetMaxDepth(6);
        EngineTest::TearDown();
    }

    // Resolves the image into at most maxcols entries and matches it to 8-bit
    // indices.
    GeInt32 Quantise(const GeImage *image, GeInt32 maxcols, GeRGBA *palette,
                     std::vector<GeUInt8> *indices)
    {
        GePalQuant pq;
        EXPECT_TRUE(GePalQuantInit(&pq));
        GePalQuantAddImage(&pq, image, 1.0f);
        GeInt32 count = GePalQuantResolvePalette(palette, maxcols, &pq);
        // One byte per pixel, pre-filled with 0xEE so that any pixel the matcher skips still shows
        // 0xEE.
        indices->assign((size_t)image->width * image->height, 0xEE);
        GePalQuantMatchImage(indices->data(), image->width, 8, FALSE, &pq, image);
        GePalQuantTerm(&pq);
        return count;
    }

    // The order of cells in the tree: the channels' bits interleaved from the top.
    static GeUInt32 TreeKey(const GeRGBA &c, GeInt32 depth)
    {
        GeUInt32 key = 0;
        for (GeInt32 bit = 7; bit > 7 - depth; bit--)
            key = key << 4 | ((c.red >> bit) & 1) << 3 | ((c.green >> bit) & 1) << 2 |
                  ((c.blue >> bit) & 1) << 1 | ((c.alpha >> bit) & 1);
        return key;
    }
};

TEST_F(PalQuantTest, EachOccupiedCellGetsAnEntryInTreeOrder)
{
    std::vector<GeRGBA> colours;
    // Every channel is a multiple of 4, so the two low bits are zero and 6-bit cells lose nothing.
    // Red (i%64)·4 together with green (i/64)·4 is different for each i below 200, which makes 200
    // distinct cells.
    for (int i = 0; i < 200; i++)
        colours.push_back(Rgba((i % 64) * 4, (i / 64) * 4, 252 - (i % 5) * 4, 255));
    GeImage *image = MakeImage32(20, 10, colours);
    GeRGBA palette[256];
    std::vector<GeUInt8> indices;
    ASSERT_EQ(Quantise(image, 256, palette, &indices), 200);

    std::vector<GeRGBA> sorted = colours;
    std::sort(sorted.begin(), sorted.end(), [](const GeRGBA &a, const GeRGBA &b) {
        return TreeKey(a, 6) < TreeKey(b, 6);
    });
    // The palette holds the colours in the order of TreeKey, and entry 200 past the last colour is
    // zero.
    EXPECT_EQ(std::vector<GeRGBA>(palette, palette + 200), sorted);
    for (size_t i = 0; i < colours.size(); i++)
        EXPECT_EQ(palette[indices[i]], colours[i]) << i;
    EXPECT_EQ(palette[200], Rgba(0, 0, 0, 0));
    GeImageDestroy(image);
}

TEST_F(PalQuantTest, ColoursOfOneCellShareTheirWeightedMean)
{
    // Both differ only in the two low bits of each channel; the first counts twice.
    GeImage *image = MakeImage32(3, 1, {Rgba(100, 40, 8, 255), Rgba(100, 40, 8, 255),
                                        Rgba(103, 43, 11, 252)});
    GeRGBA palette[256];
    std::vector<GeUInt8> indices;
    // All three pixels share one cell. Each channel is the mean with the repeated colour counted
    // twice: red (100·2+103)/3 = 101, green 41, blue 9, alpha (255·2+252)/3 = 254.
    ASSERT_EQ(Quantise(image, 256, palette, &indices), 1);
    EXPECT_EQ(indices, (std::vector<GeUInt8>{0, 0, 0}));
    EXPECT_EQ(palette[0], Rgba(101, 41, 9, 254));
    GeImageDestroy(image);
}

TEST_F(PalQuantTest, FewColoursLeaveTheRestOfThePaletteZero)
{
    ASSERT_TRUE(GePalQuantSetMaxDepth(8));
    EXPECT_EQ(GePalQuantGetMaxDepth(), 8);
    GeImage *image = MakeImage32(2, 2, {Rgba(255, 255, 255, 255), Rgba(1, 2, 3, 4)});
    GeRGBA palette[16];
    // The 9s are written first, so the zeroing done by the resolver can be seen.
    std::fill(palette, palette + 16, Rgba(9, 9, 9, 9));
    std::vector<GeUInt8> indices;
    ASSERT_EQ(Quantise(image, 16, palette, &indices), 2);
    EXPECT_EQ(palette[0], Rgba(1, 2, 3, 4));
    EXPECT_EQ(palette[1], Rgba(255, 255, 255, 255)); // a mean of exactly 1.0 stays 255
    for (int i = 2; i < 16; i++)
        EXPECT_EQ(palette[i], Rgba(0, 0, 0, 0));
    // The colours alternate white, (1,2,3,4). The darker colour comes first in tree order, so
    // white gets index 1.
    EXPECT_EQ(indices, (std::vector<GeUInt8>{1, 0, 1, 0}));

    // 0 and 9 are refused, and the setting stays at 8.
    EXPECT_FALSE(GePalQuantSetMaxDepth(0));
    EXPECT_FALSE(GePalQuantSetMaxDepth(9));
    EXPECT_EQ(GePalQuantGetMaxDepth(), 8);
    GeImageDestroy(image);
}

TEST_F(PalQuantTest, MoreCellsThanEntriesAreCutIntoBoxes)
{
    // A grey ramp of 256 steps into 16 entries: each entry covers a run of
    // neighbouring greys, and every pixel lands within one run of its grey.
    std::vector<GeRGBA> ramp;
    for (int i = 0; i < 256; i++)
        ramp.push_back(Rgba(i, i, i, 255));
    GeImage *image = MakeImage32(16, 16, ramp);
    GeRGBA palette[16];
    std::vector<GeUInt8> indices;
    ASSERT_EQ(Quantise(image, 16, palette, &indices), 16);
    std::vector<bool> used(16, false);
    for (size_t i = 0; i < ramp.size(); i++)
    {
        // An ASSERT rather than an EXPECT, because the index is used below to write into used.
        ASSERT_LT(indices[i], 16);
        used[indices[i]] = true;
        EXPECT_NEAR(palette[indices[i]].green, ramp[i].green, 24) << i;
        EXPECT_EQ(palette[indices[i]].alpha, 255);
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), true), 16);
    GeImageDestroy(image);
}

TEST_F(PalQuantTest, PalettisedImagesAddTheirPaletteColours)
{
    // Only two palette slots are set; the other fourteen are zero. A count of 2 shows that palette
    // entries no pixel uses add no colour.
    GeImage *image = MakeIndexed(4, 1, 4, {2, 2, 7, 2}, {});
    image->palette[2] = Rgba(200, 0, 0);
    image->palette[7] = Rgba(0, 0, 200);
    GeRGBA palette[16];
    std::vector<GeUInt8> indices;
    ASSERT_EQ(Quantise(image, 16, palette, &indices), 2);
    EXPECT_EQ(palette[indices[0]], Rgba(200, 0, 0));
    EXPECT_EQ(palette[indices[2]], Rgba(0, 0, 200));
    GeImageDestroy(image);
}

TEST_F(PalQuantTest, WeightlessPixelsStopTheCuttingAtTheBoxesMade)
{
    std::vector<GeRGBA> ramp;
    for (int i = 0; i < 64; i++)
        ramp.push_back(Rgba(i * 4, 0, 0, 255));
    GeImage *image = MakeImage32(8, 8, ramp);
    GePalQuant pq;
    ASSERT_TRUE(GePalQuantInit(&pq));
    // All 64 reds are added with weight 0. The resolver then stops after one entry instead of
    // filling 16.
    GePalQuantAddImage(&pq, image, 0.0f);
    GeRGBA palette[16];
    EXPECT_EQ(GePalQuantResolvePalette(palette, 16, &pq), 1);
    GePalQuantTerm(&pq);
    GeImageDestroy(image);
}

TEST_F(PalQuantTest, PackedFourBitOutputAndUnseenColours)
{
    // Tree order puts black at 0 and white at 1.
    GeImage *image = MakeImage32(3, 1, {Rgba(0, 0, 0), Rgba(255, 255, 255), Rgba(0, 0, 0)});
    GePalQuant pq;
    ASSERT_TRUE(GePalQuantInit(&pq));
    GePalQuantAddImage(&pq, image, 1.0f);
    GeRGBA palette[16];
    ASSERT_EQ(GePalQuantResolvePalette(palette, 16, &pq), 2);
    GeUInt8 out[2] = {0xAA, 0xAA};
    // In packed 4-bit output the first pixel of each pair goes to the low nibble. Black, white
    // gives 0x10. The third pixel fills only the low nibble of out[1], and the high nibble keeps
    // its 0xA from the 0xAA fill.
    GePalQuantMatchImage(out, 2, 4, TRUE, &pq, image);
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(out[1], 0xA0);

    // A colour never added takes the nearest entry.
    GeImage *unseen = MakeImage32(2, 1, {Rgba(240, 250, 230), Rgba(20, 10, 5)});
    GeUInt8 indices[2] = {9, 9};
    // The near-white colour matches entry 1 and the near-black colour matches entry 0.
    GePalQuantMatchImage(indices, 2, 8, FALSE, &pq, unseen);
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 0);
    GePalQuantTerm(&pq);
    GeImageDestroy(unseen);
    GeImageDestroy(image);
}

TEST_F(PalQuantTest, AddingReportsThePrecision)
{
    GeImage *image = MakeImage32(1, 1, {Rgba(1, 2, 3)});
    GePalQuant pq;
    // The depth is 6 here, the setting TearDown restores, and adding an image at that depth is
    // what reports the message checked below.
    GePalQuantInit(&pq);
    GePalQuantAddImage(&pq, image, 1.0f);
    GePalQuantTerm(&pq);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GePalQuantAddImage",
                            "Palettising image with only 6 bits of color precision. Use "
                            "GePalQuantSetMaxDepth to improve color quality."));
    GeImageDestroy(image);
}

} // namespace
