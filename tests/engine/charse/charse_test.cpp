// Bitmap-font text on the software device: the glyph table's pixels exactly,
// in the two colours, clipped texel for texel; the print buffer's batches;
// the sticky skip character; the render states put back; a destroyed
// charset's buffered characters never drawn.
#include <gtest/gtest.h>

#include <string>

#include "driver/common/gerenderstate.h"
#include "support/imfixture.h"
#include "tool/charse/gtcharse.h"

namespace
{

// Ink is white and paper is blue. The pixel constants are those colours as read from the presented
// frame, with alpha in the top byte and blue in the low byte. Black is the untouched background.
const GeRGBA ink = {255, 255, 255, 255};
const GeRGBA paper = {0, 0, 255, 255};
const uint32_t inkPixel = 0xFFFFFFFFu, paperPixel = 0xFF0000FFu, blackPixel = 0xFF000000u;

class CharsetTest : public ImCameraTest
{
protected:
    void SetUp() override
    {
        ImCameraTest::SetUp();
        font = GtCharsetCreate(&ink, &paper);
        ASSERT_NE(font, nullptr);
        // The glyph table and its layout are read back so that tests can predict every pixel.
        table = _gtCharsetAtariFontGet(&desc, &size);
    }
    void TearDown() override
    {
        // SetUp may stop before the charset exists, so only a created one is destroyed.
        if (font)
            GtCharsetDestroy(font);
        ImCameraTest::TearDown();
    }

    // Whether glyph pixel (column, row) of the character is lit.
    bool Lit(char c, int column, int row) const
    {
        // Each glyph takes cellHeight bytes, one per row, starting from character 0x20. Bit
        // `column` of the row byte is that pixel. For example, row 3 of 'A' (0x41) is byte (0x41 -
        // 0x20) * 15 + 3 = 498.
        return (table[(c - 0x20) * desc.cellHeight + row] >> column) & 1;
    }

    // The triangle counts of the indexed draws since the log was cleared.
    static std::vector<int> DrawnTriangles()
    {
        std::vector<int> counts;
        for (const std::string &call : Calls("DrawIndexedPrimitive("))
            counts.push_back(std::stoi(call.substr(call.rfind(", ") + 2)));
        return counts;
    }

    GtCharset *font = nullptr;
    GtCharsetDesc desc;
    GeInt32 size = 0;
    const GeUInt8 *table = nullptr;
};

// First in this file: the skip character starts as a space, and any call
// that draws spaces turns it off for the rest of the run.
TEST_F(CharsetTest, SpacesAreSkippedUntilACallDrawsThem)
{
    // Buffered printing needs the charset module open; GtCharsetClose at the end balances it.
    ASSERT_TRUE(GtCharsetOpen());
    Begin();
    LogClear();
    // Only the two letters of "a a" are drawn: 2 quads, 4 triangles.
    GtCharsetPrintBuffered(font, "a a", 10, 10, 1);
    GtCharsetBufferFlush();
    EXPECT_EQ(DrawnTriangles(), std::vector<int>{4});
    // This call, with 0 as its last argument, draws its space and turns skipping off. The next
    // call, with 1 again, then draws 3 glyphs as well, so one flush gives 6 quads, 12 triangles.
    GtCharsetPrintBuffered(font, "a a", 10, 30, 0);
    GtCharsetPrintBuffered(font, "a a", 10, 50, 1);
    GtCharsetBufferFlush();
    EXPECT_EQ(DrawnTriangles(), (std::vector<int>{4, 12}));
    Show();
    const Frame frame = Presented();
    // The second letter stands 16 pixels on; a skipped space leaves the
    // picture alone, a drawn one is a blank glyph in the paper colour.
    EXPECT_EQ(frame.at(10 + 16 + 1, 10 + 8), inkPixel);
    // The skipped space in the first line leaves the black background. The space drawn in the
    // third line is filled with paper.
    EXPECT_EQ(frame.at(10 + 8 + 3, 10 + 3), blackPixel);
    EXPECT_EQ(frame.at(10 + 8 + 3, 50 + 3), paperPixel);
    GtCharsetClose();
}

TEST_F(CharsetTest, TheLayoutIs14By7CellsInA128Raster)
{
    GtCharsetDesc got;
    // On success GetDesc returns the charset it was given.
    ASSERT_EQ(GtCharsetGetDesc(font, &got), font);
    // Glyphs are 8 by 14 inside 9 by 15 cells. 14 cells across is 126 pixels and 7 rows is 105,
    // both within the 128 raster. The 91 characters fit in the 98 cells.
    EXPECT_EQ(got.width, 8);
    EXPECT_EQ(got.height, 14);
    EXPECT_EQ(got.cellWidth, 9);
    EXPECT_EQ(got.cellHeight, 15);
    EXPECT_EQ(got.count, 91);
    EXPECT_EQ(got.glyphsPerRow, 14);
    EXPECT_EQ(got.rows, 7);
    EXPECT_EQ(size, 128);
    // The charset is read here as a raster.
    EXPECT_EQ(GeRasterGetWidth(font), 128);
    EXPECT_EQ(GeRasterGetHeight(font), 128);
}

TEST_F(CharsetTest, PrintedTextIsTheGlyphTableInTwoColours)
{
    const std::string text = "A!0_agz";
    Begin();
    ASSERT_EQ(GtCharsetPrint(font, text.c_str(), 8, 10), font);
    Show();
    const Frame frame = Presented();
    ASSERT_EQ(frame.width, 160u);
    // On screen, glyphs sit 8 pixels apart; the ninth cell column is not drawn.
    for (size_t i = 0; i < text.size(); i++)
        for (int row = 0; row < desc.height; row++)
            for (int column = 0; column < desc.width; column++)
                ASSERT_EQ(frame.at(8 + 8 * (unsigned)i + column, 10 + row),
                          Lit(text[i], column, row) ? inkPixel : paperPixel)
                    << text[i] << " " << column << "," << row;
    // These three checks find the background just past the last glyph, just below the text and
    // just left of its start.
    EXPECT_EQ(frame.at(8 + 8 * 7, 10), blackPixel) << "the text ends after 7 glyphs";
    EXPECT_EQ(frame.at(8, 10 + 14), blackPixel) << "and 14 rows";
    EXPECT_EQ(frame.at(7, 10), blackPixel);
}

TEST_F(CharsetTest, AGlyphOffTheLeftEdgeLosesItsFirstTexels)
{
    Begin();
    LogClear();
    // Four columns are clipped at x = -4, so screen column 0 shows glyph column 4.
    GtCharsetPrint(font, "A", -4, 20);
    GtCharsetPrint(font, "A", 0, 120); // at y = H: no quad
    GtCharsetPrint(font, "hello", 0, 40);
    // Unbuffered prints each draw their own call: 2 triangles for the clipped 'A', none for the
    // 'A' at the bottom edge, 10 for "hello".
    EXPECT_EQ(DrawnTriangles(), (std::vector<int>{2, 10}));
    Show();
    const Frame frame = Presented();
    for (int row = 0; row < desc.height; row++)
        for (int column = 0; column < 4; column++)
            ASSERT_EQ(frame.at(column, 20 + row), Lit('A', column + 4, row) ? inkPixel : paperPixel)
                << column << "," << row;
    // Only 4 columns of the clipped 'A' are on screen, so x = 4 is background.
    EXPECT_EQ(frame.at(4, 20 + 6), blackPixel);
    // Five letters 8 pixels apart end at x = 40.
    EXPECT_EQ(frame.at(39, 40 + 6), paperPixel) << "five letters end at x = 40";
    EXPECT_EQ(frame.at(40, 40 + 6), blackPixel);
}

TEST_F(CharsetTest, OneThousandFiveHundredBufferedCharactersDrawOneBatchAndLeave476)
{
    ASSERT_TRUE(GtCharsetOpen());
    Begin();
    LogClear();
    const std::string row(20, 'x'); // a frame-wide row of letters
    // 75 rows of 20 letters are 1500 characters, with y cycling through 8 rows of 14 pixels. The
    // buffer draws itself when it reaches 1024 quads, which leaves 1500 - 1024 = 476 for the
    // flush.
    for (int i = 0; i < 75; i++)
        ASSERT_EQ(GtCharsetPrintBuffered(font, row.c_str(), 0, (i % 8) * 14, 1), font);
    EXPECT_EQ(DrawnTriangles(), std::vector<int>{2 * 1024});
    GtCharsetBufferFlush();
    EXPECT_EQ(DrawnTriangles(), (std::vector<int>{2 * 1024, 2 * 476}));
    GtCharsetBufferFlush();
    EXPECT_EQ(DrawnTriangles().size(), 2u) << "an empty buffer draws nothing";
    // An empty buffered print returns null. An empty unbuffered print still returns the charset.
    EXPECT_EQ(GtCharsetPrintBuffered(font, "", 0, 0, 1), nullptr);
    EXPECT_EQ(GtCharsetPrint(font, "", 0, 0), font);
    Show();
    GtCharsetClose();
}

TEST_F(CharsetTest, TheRenderStatesArePutBack)
{
    Begin();
    const GeRenderState states[] = {geRENDERSTATEZTESTENABLE,  geRENDERSTATEZWRITEENABLE,
                                    geRENDERSTATESRCBLEND,     geRENDERSTATEDESTBLEND,
                                    geRENDERSTATETEXTURERASTER, geRENDERSTATETEXTUREFILTER,
                                    geRENDERSTATECULLMODE};
    const GeUIntPtr before[] = {1, 1, 2, 1, 0, 2, 3};
    for (size_t i = 0; i < 7; i++)
        GeRenderStateSet(states[i], (void *)before[i]);
    GtCharsetPrint(font, "state", 4, 4);
    for (size_t i = 0; i < 7; i++)
    {
        void *value = nullptr;
        GeRenderStateGet(states[i], &value);
        EXPECT_EQ((GeUIntPtr)value, before[i]) << states[i];
    }
    Show();
}

TEST_F(CharsetTest, DestroyingACharsetDropsItsBufferedCharacters)
{
    ASSERT_TRUE(GtCharsetOpen());
    Begin();
    GtCharset *other = GtCharsetCreate(&paper, &ink);
    ASSERT_NE(other, nullptr);
    GtCharsetPrintBuffered(other, "gone", 0, 0, 1);
    reports.Clear();
    // Destroying a charset that has buffered characters still succeeds, but it reports a message
    // and one assert.
    EXPECT_TRUE(GtCharsetDestroy(other));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              std::vector<std::string>{
                  "The character set being destroyed still has characters buffered for printing. "
                  "GtCharsetBufferFlush should be called prior to destroying a character set if "
                  "there may be any buffered characters left."});
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 1u);
    LogClear();
    // The shared buffer no longer holds the destroyed charset's characters, so the flush draws
    // nothing.
    GtCharsetBufferFlush();
    EXPECT_TRUE(DrawnTriangles().empty());
    Show();
    GtCharsetClose();
}

TEST_F(CharsetTest, NullArgumentsAreReportedAsErrors)
{
    // A null ink colour gives no charset, and a null destroy returns false. Each reports the same
    // null-pointer error text.
    EXPECT_EQ(GtCharsetCreate(nullptr, &paper), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_NULLP);
    EXPECT_FALSE(GtCharsetDestroy(nullptr));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR),
              (std::vector<std::string>{"E_GE_NULLP : NULL pointer passed to library routine",
                                        "E_GE_NULLP : NULL pointer passed to library routine"}));
}

TEST_F(CharsetTest, ALineOfTextMatchesItsReference)
{
    Begin({40, 40, 40, 255});
    // The overlay's paper has zero alpha.
    const GeRGBA yellow = {255, 220, 60, 255}, clear = {0, 0, 0, 0};
    GtCharset *overlay = GtCharsetCreate(&yellow, &clear);
    ASSERT_NE(overlay, nullptr);
    GtCharsetPrint(font, "PiloTumbo 0123456789", 0, 4);
    GtCharsetPrint(overlay, "The quick brown fox", 2, 24);
    GtCharsetPrint(overlay, "jumps over the lazy", 2, 40);
    GtCharsetPrint(overlay, "dog? [yes] (no)!", 2, 56);
    GtCharsetPrint(font, "ABCDEFGHIJKLMNOPQRST", 0, 76);
    GtCharsetPrint(font, "UVWXYZ #$%&'()*+,-./", 0, 92);
    // At x = -4 the first glyph loses its first four columns.
    GtCharsetPrint(overlay, ":;<=>@\\^_`", -4, 108);
    Show();
    GtCharsetDestroy(overlay);
    // Checks the presented frame against the stored "charset_text" image, with both limits at
    // zero.
    expectMatchesReference(Presented(), "charset_text", 0.0, 0);
}

} // namespace
