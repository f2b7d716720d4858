// imagetest.cpp - helpers of the image tests.
#include "imagetest.h"

#include <cstring>
#include <ostream>

// A null image is returned if creation or allocation fails. colours must not be empty, since the
// index is n % colours.size(). n keeps counting across rows, so three colours in a 2x2 image give
// c0 c1 / c2 c0.
GeImage *MakeImage32(GeInt32 width, GeInt32 height, const std::vector<GeRGBA> &colours)
{
    GeImage *image = GeImageCreate(width, height, 32);
    if (!image || !GeImageAllocatePixels(image))
        return nullptr;
    size_t n = 0;
    for (GeInt32 y = 0; y < height; y++)
    {
        // Rows start stride bytes apart, which may be more than width·4, so each row pointer is
        // computed from the stride.
        GeRGBA *row = (GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
        for (GeInt32 x = 0; x < width; x++, n++)
            row[x] = colours[n % colours.size()];
    }
    return image;
}

GeImage *MakeIndexed(GeInt32 width, GeInt32 height, GeInt32 depth,
                     const std::vector<GeUInt8> &indices, const std::vector<GeRGBA> &palette)
{
    GeImage *image = GeImageCreate(width, height, depth);
    if (!image || !GeImageAllocatePixels(image))
        return nullptr;
    // sizeof(GeRGBA) << depth clears 2^depth entries, for example 16 at depth 4. Palette entries
    // not supplied stay zero.
    memset(image->palette, 0, sizeof(GeRGBA) << depth);
    for (size_t i = 0; i < palette.size() && i < (1u << depth); i++)
        image->palette[i] = palette[i];
    size_t n = 0;
    for (GeInt32 y = 0; y < height; y++)
        for (GeInt32 x = 0; x < width; x++, n++)
            image->cpPixels[(size_t)y * image->stride + x] = indices[n % indices.size()];
    return image;
}

std::vector<GeRGBA> Pixels32(const GeImage *image)
{
    std::vector<GeRGBA> pixels;
    for (GeInt32 y = 0; y < image->height; y++)
    {
        const GeRGBA *row = (const GeRGBA *)(image->cpPixels + (size_t)y * image->stride);
        pixels.insert(pixels.end(), row, row + image->width);
    }
    return pixels;
}

std::vector<GeUInt8> Indices(const GeImage *image)
{
    std::vector<GeUInt8> indices;
    for (GeInt32 y = 0; y < image->height; y++)
    {
        const GeUInt8 *row = image->cpPixels + (size_t)y * image->stride;
        indices.insert(indices.end(), row, row + image->width);
    }
    return indices;
}

// Equality over all four channels lets EXPECT_EQ compare GeRGBA values and vectors of them.
// PrintTo makes gtest print the channels as numbers.
bool operator==(const GeRGBA &a, const GeRGBA &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

void PrintTo(const GeRGBA &c, std::ostream *os)
{
    *os << "(" << (int)c.red << ", " << (int)c.green << ", " << (int)c.blue << ", "
        << (int)c.alpha << ")";
}

void ImageFileTest::SetUp()
{
    FileSystemTest::SetUp();
    // The search path is the folder with a trailing "/" appended.
    ASSERT_TRUE(GeImageSetPath((folder + "/").c_str()));
}

// Shared by ChunkImageRead and ChunkImageReads, and emptied each time the format is registered.
static std::vector<std::string> chunkImageReads;

void RegisterChunkImageFormat(void)
{
    chunkImageReads.clear();
    GeImageRegisterImageFormat("img", ChunkImageRead, ChunkImageWrite);
}

GeImage *ChunkImageRead(const GeChar *name)
{
    // The name is recorded before the open, so files that fail to open are also listed.
    chunkImageReads.push_back(name);
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, name);
    if (!stream)
        return nullptr;
    GeImage *image = nullptr;
    // A file without an image chunk yields nullptr, and the stream is still closed.
    if (GeStreamFindChunk(stream, geID_IMAGE, nullptr, nullptr))
        image = GeImageStreamRead(stream);
    GeStreamClose(stream, nullptr);
    return image;
}

GeImage *ChunkImageWrite(GeImage *image, const GeChar *name)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, name);
    if (!stream)
        return nullptr;
    // The result is whatever GeImageStreamWrite returns; a stream that fails to open gives
    // nullptr.
    GeImage *written = GeImageStreamWrite(image, stream);
    GeStreamClose(stream, nullptr);
    return written;
}

std::vector<std::string> &ChunkImageReads(void)
{
    return chunkImageReads;
}
