// The BMP toolkit: every accepted bit count and both header forms, palettes
// by their colour count, 8-bit run-length data, refused headers, runs and
// offsets, written files of the expected sizes read back, and every prefix
// of a file refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "imagetest.h"
#include "support/allocwatch.h"
#include "tool/bmp/gtbmp.h"

namespace {

void PutU16(Bytes *bytes, GeUInt32 value)
{
    bytes->push_back((GeUInt8)value);
    bytes->push_back((GeUInt8)(value >> 8));
}

// A bitmap file: headers of the given info size, a palette of entries
// (3 or 4 bytes each by the header), then the pixel bytes.
struct BmpPicture
{
    GeUInt32 infoSize = 40;
    GeInt32 width = 1, height = 1, bitCount = 24;
    GeUInt32 compression = 0, colorsUsed = 0;
    std::vector<GeRGBA> palette;
    Bytes pixels;
    GeInt32 offsetChange = 0; // added to the pixel offset
};

Bytes BmpBytes(const BmpPicture &picture)
{
    GeUInt32 entryBytes = picture.infoSize == 12 ? 3 : 4;
    GeUInt32 offset = 14 + picture.infoSize + (GeUInt32)picture.palette.size() * entryBytes;
    Bytes bytes;
    PutU16(&bytes, 0x4D42);
    PutU32(&bytes, offset + (GeUInt32)picture.pixels.size());
    PutU32(&bytes, 0);
    PutU32(&bytes, offset + (GeUInt32)picture.offsetChange);
    PutU32(&bytes, picture.infoSize);
    if (picture.infoSize == 12)
    {
        PutU16(&bytes, (GeUInt32)picture.width);
        PutU16(&bytes, (GeUInt32)picture.height);
        PutU16(&bytes, 1);
        PutU16(&bytes, (GeUInt32)picture.bitCount);
    }
    else
    {
        PutU32(&bytes, (GeUInt32)picture.width);
        PutU32(&bytes, (GeUInt32)picture.height);
        PutU16(&bytes, 1);
        PutU16(&bytes, (GeUInt32)picture.bitCount);
        for (GeUInt32 v : {picture.compression, 0u, 0u, 0u, picture.colorsUsed, 0u})
            PutU32(&bytes, v);
        if (picture.infoSize > 40)
            PutZeros(&bytes, picture.infoSize - 40);
    }
    for (const GeRGBA &c : picture.palette)
    {
        bytes.push_back(c.blue);
        bytes.push_back(c.green);
        bytes.push_back(c.red);
        if (entryBytes == 4)
            bytes.push_back(0);
    }
    bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
    return bytes;
}

class BmpTest : public ImageFileTest
{
protected:
    GeImage *Load(const Bytes &bytes)
    {
        WriteFile("test.bmp", std::string(bytes.begin(), bytes.end()));
        return GtBMPImageRead(Path("test.bmp").c_str());
    }
    GeImage *Load(const BmpPicture &picture) { return Load(BmpBytes(picture)); }
};

TEST_F(BmpTest, EveryBitCountAndBothHeaders)
{
    struct Case
    {
        GeUInt32 infoSize;
        GeInt32 bitCount;
        Bytes row;
        std::vector<GeRGBA> expected;
    } cases[] = {
        {40, 24, {0x10, 0x20, 0x30, 0}, {Rgba(0x30, 0x20, 0x10)}},
        {12, 24, {0x10, 0x20, 0x30, 0}, {Rgba(0x30, 0x20, 0x10)}},
        {108, 24, {0x10, 0x20, 0x30, 0}, {Rgba(0x30, 0x20, 0x10)}},
        {40, 32, {0x10, 0x20, 0x30, 0x40}, {Rgba(0x30, 0x20, 0x10)}},
        {40, 16, {0x00, 0xF8, 0, 0}, {Rgba(248, 0, 0)}},
        {40, 15, {0x00, 0x7C, 0, 0}, {Rgba(248, 0, 0)}},
        {40, 16, {0xE0, 0x07, 0x1F, 0}, {Rgba(0, 252, 0), Rgba(0, 0, 248)}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.infoSize << "/" << c.bitCount);
        BmpPicture picture;
        picture.infoSize = c.infoSize;
        picture.bitCount = c.bitCount;
        picture.width = (GeInt32)c.expected.size();
        picture.pixels = c.row;
        GeImage *image = Load(picture);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->depth, 32);
        EXPECT_EQ(Pixels32(image), c.expected);
        GeImageDestroy(image);
    }
}

TEST_F(BmpTest, PalettisedFilesAndTheirColourCounts)
{
    // 1 bit: a 4-bit image of 0s and 1s; rows are stored bottom up.
    BmpPicture one;
    one.bitCount = 1;
    one.width = 10;
    one.height = 2;
    one.palette = {Rgba(1, 2, 3), Rgba(4, 5, 6)};
    one.pixels = {0xA0, 0x40, 0, 0, 0x01, 0x80, 0, 0};
    GeImage *image = Load(one);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 4);
    EXPECT_EQ(Indices(image), (std::vector<GeUInt8>{0, 0, 0, 0, 0, 0, 0, 1, 1, 0,
                                                     1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(image->palette[1], Rgba(4, 5, 6));
    GeImageDestroy(image);

    // 4 bits, core header: three-byte entries, high nibble first.
    BmpPicture four;
    four.infoSize = 12;
    four.bitCount = 4;
    four.width = 3;
    four.palette = std::vector<GeRGBA>(16, Rgba(9, 9, 9));
    four.pixels = {0x12, 0xF0, 0, 0};
    image = Load(four);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 4);
    EXPECT_EQ(Indices(image), (std::vector<GeUInt8>{1, 2, 15}));
    GeImageDestroy(image);

    // 8 bits: colours used 0 means 256 entries, 16 means 16.
    for (GeUInt32 used : {0u, 16u})
    {
        SCOPED_TRACE(used);
        BmpPicture eight;
        eight.bitCount = 8;
        eight.width = 2;
        eight.colorsUsed = used;
        for (GeUInt32 i = 0; i < (used ? used : 256); i++)
            eight.palette.push_back(Rgba((int)i, 0, 0));
        eight.pixels = {3, 15, 0, 0};
        image = Load(eight);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->depth, 8);
        EXPECT_EQ(Indices(image), (std::vector<GeUInt8>{3, 15}));
        EXPECT_EQ(image->palette[15], Rgba(15, 0, 0));
        GeImageDestroy(image);
    }
}

TEST_F(BmpTest, RunLengthLines)
{
    BmpPicture rle;
    rle.bitCount = 8;
    rle.width = 6;
    rle.height = 3;
    rle.compression = 1;
    rle.palette = std::vector<GeRGBA>(256, Rgba(0, 0, 0));
    // Bottom line: a run and an odd absolute run with its pad byte; middle
    // line: a run over the start of the old bytes; then the end of the bitmap.
    rle.pixels = {2, 7, 0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 2, 5, 0, 0, 0, 1};
    GeImage *image = Load(rle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Indices(image), (std::vector<GeUInt8>{5, 5, 1, 2, 3, 9,   // top: the last line again
                                                     5, 5, 1, 2, 3, 9,   // middle
                                                     7, 7, 1, 2, 3, 9})); // bottom
    GeImageDestroy(image);

    // A first line ended at once by the end of the bitmap fills the bottom
    // and the top row; the rows between stay zero.
    rle.pixels = {3, 4, 0, 0, 0, 1};
    image = Load(rle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Indices(image), (std::vector<GeUInt8>{4, 4, 4, 0, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 4, 4, 4, 0, 0, 0}));
    GeImageDestroy(image);

    // In a 16-bit file the rows the data never reaches are opaque black, as
    // every pixel the file gives is opaque.
    BmpPicture rle16 = rle;
    rle16.bitCount = 16;
    rle16.width = 2;
    rle16.palette.clear();
    rle16.pixels = {4, 0xFF, 0, 1};
    image = Load(rle16);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels32(image), (std::vector<GeRGBA>{Rgba(248, 252, 248), Rgba(248, 252, 248), Rgba(0, 0, 0),
                                                     Rgba(0, 0, 0), Rgba(0, 0, 0), Rgba(0, 0, 0)}));
    GeImageDestroy(image);

    // Deltas, runs past the (padded) row, and absolute runs past it are refused.
    for (Bytes bad : {Bytes{0, 2, 1, 1}, Bytes{9, 1, 0, 1}, Bytes{5, 1, 4, 1, 0, 1},
                      Bytes{0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, Bytes{2, 2}})
    {
        rle.pixels = bad;
        EXPECT_EQ(Load(rle), nullptr);
    }
    BmpPicture rle4 = rle;
    rle4.compression = 2;
    rle4.bitCount = 4;
    rle4.palette.resize(16);
    rle4.pixels = {0, 1};
    TakeError();
    EXPECT_EQ(Load(rle4), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVIMAGEFORMAT);
}

TEST_F(BmpTest, RefusedHeaders)
{
    EXPECT_EQ(Load(Bytes{'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_NOERROR);

    struct Case
    {
        const char *what;
        GeUInt32 infoSize;
        GeInt32 width, height, bitCount;
        GeUInt32 compression;
        GeInt32 offsetChange;
    } cases[] = {
        {"info size 20", 20, 1, 1, 24, 0, 0},     {"info size 0", 0, 1, 1, 24, 0, 0},
        {"bit count 2", 40, 1, 1, 2, 0, 0},        {"bit count 7", 40, 1, 1, 7, 0, 0},
        {"width 0", 40, 0, 1, 24, 0, 0},           {"height 0", 40, 1, 0, 24, 0, 0},
        {"top down", 40, 1, -1, 24, 0, 0},         {"width 16385", 40, 16385, 1, 24, 0, 0},
        {"bitfields", 40, 1, 1, 16, 3, 0},         {"palette in v4 header", 108, 1, 1, 8, 0, 0},
        {"offset inside headers", 40, 1, 1, 24, 0, -4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        BmpPicture picture;
        picture.infoSize = c.infoSize;
        picture.width = c.width;
        picture.height = c.height;
        picture.bitCount = c.bitCount;
        picture.compression = c.compression;
        picture.offsetChange = c.offsetChange;
        if (c.bitCount <= 8)
            picture.palette.resize((size_t)1 << c.bitCount);
        picture.pixels = Bytes(64, 0);
        Bytes bytes = c.infoSize < 12 ? Bytes() : BmpBytes(picture);
        if (c.infoSize < 12)
        {
            BmpPicture small;
            bytes = BmpBytes(small);
            PokeU32(&bytes, 14, c.infoSize);
        }
        EXPECT_EQ(Load(bytes), nullptr);
        TakeError();
    }
    // A pixel offset past the palette skips the gap.
    BmpPicture gap;
    gap.offsetChange = 4;
    gap.pixels = {1, 1, 1, 1, 0x10, 0x20, 0x30, 0};
    GeImage *image = Load(gap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels32(image)[0], Rgba(0x30, 0x20, 0x10));
    GeImageDestroy(image);
}

// Headers that claim a picture far larger than the file: refused before the
// picture is made, whether its rows are stored or run-length encoded.
TEST_F(BmpTest, PicturesLargerThanTheFileAllocateNothing)
{
    for (GeUInt32 compression : {0u, 1u})
    {
        SCOPED_TRACE(compression);
        BmpPicture huge;
        huge.width = huge.height = 4096;
        huge.bitCount = compression ? 8 : 24;
        huge.compression = compression;
        if (compression)
            huge.palette.resize(256);
        huge.pixels = compression ? Bytes{0, 1} : Bytes(16, 0);
        AllocationWatch watch;
        EXPECT_EQ(Load(huge), nullptr);
        EXPECT_LT(watch.Largest(), (size_t)1 << 20);
        EXPECT_EQ(TakeError().errorCode, E_GE_ENDOFSTREAM);
    }
}

// Headers that claim more pixels than a picture file may have are refused
// before the picture is made, even when the file holds the bytes they need;
// a picture at the bound loads.
TEST_F(BmpTest, PicturesPastTheBoundAreRefusedBeforeTheirPixelsAreMade)
{
    struct Case
    {
        GeInt32 width, height, bitCount;
        GeUInt32 compression;
        size_t pixelBytes;
    } cases[] = {
        {16384, 16384, 8, 1, (size_t)16384 * 16384 / 128},
        {4097, 4096, 1, 0, (size_t)516 * 4096},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        BmpPicture huge;
        huge.width = c.width;
        huge.height = c.height;
        huge.bitCount = c.bitCount;
        huge.compression = c.compression;
        huge.palette.resize((size_t)1 << c.bitCount);
        huge.pixels = Bytes(c.pixelBytes, 0);
        AllocationWatch watch;
        EXPECT_EQ(Load(huge), nullptr);
        EXPECT_LT(watch.Largest(), (size_t)1 << 20);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    }

    // Run-length data of ends of lines only, as many bytes as the header
    // asks for: every pixel index 0.
    BmpPicture atTheBound;
    atTheBound.width = atTheBound.height = 4096;
    atTheBound.bitCount = 8;
    atTheBound.compression = 1;
    atTheBound.palette.resize(256);
    atTheBound.pixels = Bytes((size_t)4096 * 4096 / 128, 0);
    GeImage *image = Load(atTheBound);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ((GeInt64)image->width * image->height, geIMAGEFILEMAXPIXELS);
    GeImageDestroy(image);
}

TEST_F(BmpTest, WrittenFilesHaveTheirSizesAndReadBack)
{
    std::vector<GeRGBA> palette = {Rgba(1, 2, 3), Rgba(200, 100, 50), Rgba(7, 8, 9)};
    struct Case
    {
        GeImage *image;
        uintmax_t size;
    } cases[] = {
        {MakeImage32(3, 2, {Rgba(1, 2, 3, 4), Rgba(40, 50, 60, 70)}), 78},
        {MakeIndexed(5, 1, 8, {0, 1, 2, 1, 0}, palette), 1086},
        {MakeIndexed(9, 2, 4, {0, 1, 2, 15, 3}, palette), 54 + 64 + 2 * 8},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.image->depth);
        ASSERT_EQ(GtBMPImageWrite(c.image, Path("out.bmp").c_str()), c.image);
        EXPECT_EQ(std::filesystem::file_size(Path("out.bmp")), c.size);
        GeImage *back = GtBMPImageRead(Path("out.bmp").c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->depth, c.image->depth);
        if (c.image->depth == 32)
        {
            std::vector<GeRGBA> expected = Pixels32(c.image);
            for (GeRGBA &p : expected)
                p.alpha = 255; // a 24-bit file holds no alpha
            EXPECT_EQ(Pixels32(back), expected);
        }
        else
        {
            EXPECT_EQ(Indices(back), Indices(c.image));
            EXPECT_EQ(back->palette[1], Rgba(200, 100, 50));
        }
        GeImageDestroy(back);
        GeImageDestroy(c.image);
    }

    GeImage *noPalette = GeImageCreate(2, 2, 4);
    GeImageAllocatePixels(noPalette);
    GeImageSetPalette(noPalette, nullptr);
    EXPECT_EQ(GtBMPImageWrite(noPalette, Path("none.bmp").c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path("none.bmp")));
    GeImageDestroy(noPalette);
}

TEST_F(BmpTest, EveryPrefixIsRefused)
{
    for (GeUInt32 compression : {0u, 1u})
    {
        BmpPicture picture;
        picture.bitCount = 8;
        picture.width = 3;
        picture.height = 2;
        picture.compression = compression;
        picture.colorsUsed = 4;
        picture.palette = {Rgba(1, 1, 1), Rgba(2, 2, 2), Rgba(3, 3, 3), Rgba(4, 4, 4)};
        picture.pixels = compression ? Bytes{3, 1, 0, 0, 3, 2, 0, 0} : Bytes{1, 2, 3, 0, 3, 2, 1, 0};
        Bytes bytes = BmpBytes(picture);
        for (size_t length = 0; length < bytes.size(); length++)
            EXPECT_EQ(Load(Bytes(bytes.begin(), bytes.begin() + (long)length)), nullptr) << length;
        GeImage *whole = Load(bytes);
        ASSERT_NE(whole, nullptr);
        GeImageDestroy(whole);
    }
}

} // namespace
