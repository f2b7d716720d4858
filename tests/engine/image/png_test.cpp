// The PNG toolkit: files of every colour type and bit depth written with
// libpng load with their depths, palettes and pixels; written files read
// back identically; truncated and damaged files, and pictures past the bound
// a picture file may have, are refused, without a word of libpng's own.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>

#include "imagetest.h"
#include "support/allocwatch.h"
#include "tool/png/gtpng.h"

namespace {

// What a test PNG holds: samples are one value per channel, row by row.
struct PngPicture
{
    // Size and kind as written to the IHDR header. Samples that run out are repeated by PackRows.
    int width, height, colourType, bitDepth;
    std::vector<int> samples;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas; // tRNS of a palette file
    int transparentGrey = -1;     // tRNS of a grey file
    bool interlaced = false;
};

// Palette and grey pictures hold one sample per pixel, the default case.
int Channels(int colourType)
{
    switch (colourType)
    {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// The packed rows of a picture, as a PNG stores them.
std::vector<png_byte> PackRows(const PngPicture &picture, size_t *rowBytes)
{
    int channels = Channels(picture.colourType);
    *rowBytes = ((size_t)picture.width * channels * picture.bitDepth + 7) / 8;
    std::vector<png_byte> rows(*rowBytes * picture.height, 0);
    for (int y = 0; y < picture.height; y++)
        for (int i = 0; i < picture.width * channels; i++)
        {
            int v = picture.samples[(size_t)(y * picture.width * channels + i) % picture.samples.size()];
            png_byte *row = &rows[*rowBytes * y];
            if (picture.bitDepth == 16)
            {
                // 16-bit samples are stored high byte first, as PNG requires.
                row[2 * i] = (png_byte)(v >> 8);
                row[2 * i + 1] = (png_byte)v;
            }
            else if (picture.bitDepth == 8)
                row[i] = (png_byte)v;
            else
            {
                // Samples below 8 bits are packed from the high bits down, into bytes already
                // zeroed. At 2 bits, sample 1 has bit = 2 and is shifted by 8-2-2 = 4.
                int bit = i * picture.bitDepth;
                row[bit / 8] |= (png_byte)(v << (8 - picture.bitDepth - bit % 8));
            }
        }
    return rows;
}

// Writes with libpng's own file I/O; no object with a destructor lives here.
bool WritePngFile(const char *path, const PngPicture *picture, png_byte *rows, size_t rowBytes)
{
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error after this point; the structs are freed and the file
    // closed before returning false.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture->width, picture->height, picture->bitDepth, picture->colourType,
                 picture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!picture->palette.empty())
        png_set_PLTE(png, info, picture->palette.data(), (int)picture->palette.size());
    if (!picture->alphas.empty())
        png_set_tRNS(png, info, picture->alphas.data(), (int)picture->alphas.size(), NULL);
    // A grey tRNS entry is written only when transparentGrey is 0 or more.
    png_color_16 grey = {};
    grey.gray = (png_uint_16)picture->transparentGrey;
    if (picture->transparentGrey >= 0)
        png_set_tRNS(png, info, NULL, 0, &grey);
    png_write_info(png, info);
    // Adam7 gives seven passes and no interlace gives one. Each pass is handed every row, and
    // libpng takes from each row the pixels of that pass.
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < picture->height; y++)
            png_write_row(png, rows + rowBytes * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

// Changes the height in a file's header (and the header's check sum): a file
// that claims a picture far larger than the rows it holds.
void ClaimHeight(Bytes *file, GeUInt32 height)
{
    // After the 8-byte signature come the IHDR length and type (8 bytes), then width, so height
    // starts at 20. The 13 data bytes end at 28, and the CRC follows at 29.
    const size_t heightAt = 8 + 8 + 4, crcAt = 8 + 8 + 13;
    for (int i = 0; i < 4; i++)
        (*file)[heightAt + i] = (GeUInt8)(height >> (24 - 8 * i));
    // The CRC covers the chunk type and data: 17 bytes from offset 12. It is written big-endian
    // like the height.
    const GeUInt32 crc = (GeUInt32)crc32(0, file->data() + 12, 4 + 13);
    for (int i = 0; i < 4; i++)
        (*file)[crcAt + i] = (GeUInt8)(crc >> (24 - 8 * i));
}

class PngTest : public ImageFileTest
{
protected:
    // Writes the picture to test.png with libpng and returns what GtPNGImageRead makes of it,
    // which can be null.
    GeImage *Load(const PngPicture &picture)
    {
        size_t rowBytes;
        std::vector<png_byte> rows = PackRows(picture, &rowBytes);
        EXPECT_TRUE(WritePngFile(Path("test.png").c_str(), &picture, rows.data(), rowBytes));
        return GtPNGImageRead(Path("test.png").c_str());
    }

    Bytes FileBytes(const std::string &name)
    {
        std::string text = ReadFile(name);
        return Bytes(text.begin(), text.end());
    }
};

TEST_F(PngTest, PaletteFilesKeepTheirIndicesAndPalette)
{
    for (int bits : {1, 2, 4, 8})
    {
        SCOPED_TRACE(bits);
        PngPicture picture{3, 2, PNG_COLOR_TYPE_PALETTE, bits, {0, 1, 1, 0, 1, 0}, {}, {}};
        picture.palette = {{10, 20, 30}, {40, 50, 60}};
        for (bool withAlpha : {false, true})
        {
            picture.alphas = withAlpha ? std::vector<png_byte>{7} : std::vector<png_byte>{};
            GeImage *image = Load(picture);
            ASSERT_NE(image, nullptr);
            // Depths of 1, 2 and 4 bits load as 4-bit images and 8 bits stays 8. In both cases
            // there is one index per byte.
            EXPECT_EQ(image->depth, bits == 8 ? 8 : 4);
            EXPECT_EQ(Indices(image), (std::vector<GeUInt8>{0, 1, 1, 0, 1, 0}));
            EXPECT_EQ(image->palette[0], Rgba(10, 20, 30, withAlpha ? 7 : 255));
            EXPECT_EQ(image->palette[1], Rgba(40, 50, 60));
            EXPECT_EQ(image->palette[5], Rgba(5, 5, 5)); // beyond the file's palette: grey
            GeImageDestroy(image);
        }
    }
}

TEST_F(PngTest, TransparencyGivesAlphaToItsEntriesOnly)
{
    PngPicture picture{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {3, 4}, {}, {}};
    picture.palette = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
    // Three alphas for five entries: entries 0 to 2 take them and entries 3 and 4 stay opaque.
    picture.alphas = {10, 20, 30};
    GeImage *image = Load(picture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->palette[2].alpha, 30);
    EXPECT_EQ(image->palette[3].alpha, 255);
    GeImageDestroy(image);
}

TEST_F(PngTest, GreyFilesLoadAsEightBitsWithAGreyRamp)
{
    struct Case
    {
        int bits, sample, expected;
    } cases[] = {{1, 1, 255}, {2, 1, 85}, {4, 1, 17}, {8, 0x9C, 0x9C}, {16, 0xABCD, 0xAB}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.bits);
        PngPicture picture{2, 1, PNG_COLOR_TYPE_GRAY, c.bits, {0, c.sample}, {}, {}};
        picture.transparentGrey = c.bits == 8 ? 0 : -1; // a grey tRNS changes nothing
        GeImage *image = Load(picture);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->depth, 8);
        EXPECT_EQ(Indices(image), (std::vector<GeUInt8>{0, (GeUInt8)c.expected}));
        // The palette is the identity grey ramp, with index i giving (i,i,i).
        for (int i : {0, 77, 255})
            EXPECT_EQ(image->palette[i], Rgba(i, i, i));
        GeImageDestroy(image);
    }
}

TEST_F(PngTest, ColourFilesLoadAsThirtyTwoBits)
{
    struct Case
    {
        int colourType, bits;
        std::vector<int> samples;
        GeRGBA expected;
        bool interlaced;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x80}, Rgba(0x40, 0x40, 0x40, 0x80), false},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x4011, 0x80FF}, Rgba(0x40, 0x40, 0x40, 0x80), false},
        {PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, Rgba(1, 2, 3, 255), false},
        {PNG_COLOR_TYPE_RGB, 16, {0x0100, 0x0200, 0x03FF}, Rgba(1, 2, 3, 255), false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}, Rgba(1, 2, 3, 4), false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x100, 0x200, 0x300, 0x4FF}, Rgba(1, 2, 3, 4), false},
        {PNG_COLOR_TYPE_RGB, 8, {9, 8, 7}, Rgba(9, 8, 7, 255), true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.colourType << "/" << c.bits);
        // There are exactly as many samples as channels, so all 15 pixels have the same expected
        // colour.
        PngPicture picture{5, 3, c.colourType, c.bits, c.samples, {}, {}};
        picture.interlaced = c.interlaced;
        GeImage *image = Load(picture);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->depth, 32);
        EXPECT_EQ(image->palette, nullptr);
        EXPECT_EQ(Pixels32(image), std::vector<GeRGBA>(15, c.expected));
        GeImageDestroy(image);
    }
}

TEST_F(PngTest, InterlacedPicturesKeepEveryPixel)
{
    PngPicture picture{9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}};
    for (int i = 0; i < 9 * 7 * 4; i++)
        picture.samples.push_back((i * 37) & 0xFF);
    picture.interlaced = true;
    GeImage *image = Load(picture);
    ASSERT_NE(image, nullptr);
    std::vector<GeRGBA> pixels = Pixels32(image);
    for (size_t p = 0; p < pixels.size(); p++)
        EXPECT_EQ(pixels[p], Rgba(picture.samples[4 * p], picture.samples[4 * p + 1],
                                  picture.samples[4 * p + 2], picture.samples[4 * p + 3]));
    GeImageDestroy(image);
}

TEST_F(PngTest, WrittenFilesReadBackIdentically)
{
    std::vector<GeRGBA> palette = {Rgba(1, 2, 3, 4), Rgba(200, 100, 0, 255), Rgba(9, 9, 9, 0)};
    // The palette has three entries, and MakeIndexed zeroes the rest.
    GeImage *images[] = {MakeIndexed(5, 3, 4, {0, 1, 2, 1, 0}, palette),
                         MakeIndexed(5, 3, 8, {2, 1, 0}, palette),
                         MakeImage32(5, 3, {Rgba(1, 2, 3, 4), Rgba(250, 5, 60, 128)})};
    for (GeImage *image : images)
    {
        SCOPED_TRACE(image->depth);
        ASSERT_EQ(GtPNGImageWrite(image, Path("out.png").c_str()), image);
        GeImage *back = GtPNGImageRead(Path("out.png").c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->depth, image->depth);
        if (image->depth == 32)
            EXPECT_EQ(Pixels32(back), Pixels32(image));
        else
        {
            EXPECT_EQ(Indices(back), Indices(image));
            // The whole palette of 2^depth entries is compared, including the zeroed entries past
            // the three given.
            for (int i = 0; i < (1 << image->depth); i++)
                EXPECT_EQ(back->palette[i], image->palette[i]) << i;
        }
        GeImageDestroy(back);
    }

    // The 4-bit file: bit depth 4, 16 palette and 16 transparency entries.
    Bytes bytes = FileBytes("out.png");
    ASSERT_EQ(GtPNGImageWrite(images[0], Path("four.png").c_str()), images[0]);
    bytes = FileBytes("four.png");
    ASSERT_GT(bytes.size(), 30u);
    // Offset 24 is the first IHDR byte after width and height (8 + 8 + 8).
    EXPECT_EQ(bytes[24], 4);  // IHDR bit depth
    EXPECT_EQ(bytes[25], 3);  // IHDR colour type: palette
    std::string text(bytes.begin(), bytes.end());
    size_t plte = text.find("PLTE"), trns = text.find("tRNS");
    ASSERT_NE(plte, std::string::npos);
    ASSERT_NE(trns, std::string::npos);
    // Chunk lengths are big-endian, so the byte just before a chunk's type is the low byte. 16
    // entries × 3 = 48 for PLTE, and 16 for tRNS.
    EXPECT_EQ(bytes[plte - 1], 48);
    EXPECT_EQ(bytes[trns - 1], 16);
    for (GeImage *image : images)
        GeImageDestroy(image);
}

TEST_F(PngTest, WriterRefusesWhatAPngCannotHold)
{
    GeImage *image = MakeImage32(1, 1, {Rgba(1, 2, 3)});
    EXPECT_EQ(GtPNGImageWrite(image, nullptr), image);
    GeImage *noPalette = GeImageCreate(2, 2, 8);
    GeImageAllocatePixels(noPalette);
    // An 8-bit image with no palette is refused with E_GE_INVIMAGEFORMAT, and no file is left
    // behind.
    GeImageSetPalette(noPalette, nullptr);
    EXPECT_EQ(GtPNGImageWrite(noPalette, Path("none.png").c_str()), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVIMAGEFORMAT);
    EXPECT_FALSE(std::filesystem::exists(Path("none.png")));
    // A path inside a folder that does not exist fails to open and records E_GE_BADOPEN.
    EXPECT_EQ(GtPNGImageWrite(image, Path("missing/dir/x.png").c_str()), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_BADOPEN);
    GeImageDestroy(noPalette);
    GeImageDestroy(image);

    EXPECT_EQ(GtPNGImageRead(nullptr), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_NULLP);
}

TEST_F(PngTest, TruncatedAndDamagedFilesAreRefused)
{
    // A 2-bit palette picture with a tRNS chunk, so the file has several chunks to be cut through.
    PngPicture picture{4, 3, PNG_COLOR_TYPE_PALETTE, 2, {0, 1, 2, 3}, {}, {}};
    picture.palette = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    picture.alphas = {0, 9};
    GeImage *image = Load(picture);
    ASSERT_NE(image, nullptr);
    GeImageDestroy(image);
    Bytes bytes = FileBytes("test.png");
    testing::internal::CaptureStderr();
    // Every prefix shorter than the whole file is refused, from the empty file up to one byte
    // short.
    for (size_t length = 0; length < bytes.size(); length++)
    {
        WriteFile("cut.png", std::string(bytes.begin(), bytes.begin() + (long)length));
        EXPECT_EQ(GtPNGImageRead(Path("cut.png").c_str()), nullptr) << length;
    }
    // Every header byte changed in turn (the CRC catches most; sizes and types
    // that pass it are checked by the reader).
    for (size_t offset = 8; offset < 33; offset++)
    {
        Bytes damaged = bytes;
        damaged[offset] ^= 0xFF;
        WriteFile("bad.png", std::string(damaged.begin(), damaged.end()));
        GeImage *bad = GtPNGImageRead(Path("bad.png").c_str());
        EXPECT_EQ(bad, nullptr) << offset;
        // A damaged file that still loads is freed, so the test only records the failure.
        if (bad)
            GeImageDestroy(bad);
    }
    // The caller tells of a file that cannot be read; libpng says nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Headers that claim more pixels than a picture file may have, of every
// kind of file, are refused before the picture is made or a row decoded; a
// picture at the bound loads.
TEST_F(PngTest, PicturesPastTheBoundAreRefusedBeforeTheirPixelsAreMade)
{
    struct Case
    {
        // The bound is 4096·4096 = 16,777,216 pixels. 4096 x 4097 is one row past it, and 16384 x
        // 1025 is one row past 16384 x 1024.
        int width, height, colourType, bitDepth;
    } cases[] = {
        {16384, 16384, PNG_COLOR_TYPE_GRAY, 8},
        {16384, 16384, PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {4096, 4097, PNG_COLOR_TYPE_PALETTE, 8},
        {16384, 1025, PNG_COLOR_TYPE_RGB, 16},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " type " << c.colourType);
        // Only one real row is written; ClaimHeight then makes the header claim c.height rows.
        PngPicture picture{c.width, 1, c.colourType, c.bitDepth, {0}, {}, {}};
        if (c.colourType == PNG_COLOR_TYPE_PALETTE)
            picture.palette = {{1, 2, 3}};
        GeImage *row = Load(picture);
        ASSERT_NE(row, nullptr);
        GeImageDestroy(row);
        Bytes file = FileBytes("test.png");
        ClaimHeight(&file, (GeUInt32)c.height);
        WriteFile("test.png", std::string(file.begin(), file.end()));
        AllocationWatch watch;
        EXPECT_EQ(GtPNGImageRead(Path("test.png").c_str()), nullptr);
        // No allocation of 1 MiB or more happens during the refused read, so the picture is never
        // allocated. E_GE_RANGE is recorded.
        EXPECT_LT(watch.Largest(), (size_t)1 << 20);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    }

    PngPicture atTheBound{4096, 4096, PNG_COLOR_TYPE_GRAY, 8, {0x5A}, {}, {}};
    GeImage *image = Load(atTheBound);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ((GeInt64)image->width * image->height, geIMAGEFILEMAXPIXELS);
    // The last pixel, at row 4095 and byte 4095, is read through the stride and holds the repeated
    // sample 0x5A.
    EXPECT_EQ(image->cpPixels[(size_t)4095 * image->stride + 4095], 0x5A);
    GeImageDestroy(image);
}

} // namespace
