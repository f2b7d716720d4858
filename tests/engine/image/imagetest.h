// imagetest.h - helpers of the image tests: images made from rows of colours
// or indices, their pixels read back, and a fixture with the engine's file
// set-up and a temporary folder on the image search path.
#ifndef TESTS_ENGINE_IMAGE_IMAGETEST_H
#define TESTS_ENGINE_IMAGE_IMAGETEST_H

#include <string>
#include <vector>

#include "geimage.h"
#include "support/streamtest.h"

// A 32-bit image of width x height whose pixels are taken row by row from
// colours (repeated when there are fewer).
GeImage *MakeImage32(GeInt32 width, GeInt32 height, const std::vector<GeRGBA> &colours);
// A 4- or 8-bit image with these indices (row by row) and this palette (the
// rest of the palette zero).
GeImage *MakeIndexed(GeInt32 width, GeInt32 height, GeInt32 depth,
                     const std::vector<GeUInt8> &indices, const std::vector<GeRGBA> &palette);
// Every pixel of a 32-bit image, row by row; or the index bytes of a 4- or
// 8-bit image.
std::vector<GeRGBA> Pixels32(const GeImage *image);
std::vector<GeUInt8> Indices(const GeImage *image);

bool operator==(const GeRGBA &a, const GeRGBA &b);
void PrintTo(const GeRGBA &c, std::ostream *os);

inline GeRGBA Rgba(int r, int g, int b, int a = 255)
{
    return GeRGBA{(GeUInt8)r, (GeUInt8)g, (GeUInt8)b, (GeUInt8)a};
}

// FileSystemTest with the image search path set to its folder.
class ImageFileTest : public FileSystemTest
{
protected:
    void SetUp() override;
};

// A test file format "img": an image chunk in a file. Registers it and
// counts the files its reader opened.
void RegisterChunkImageFormat(void);
GeImage *ChunkImageRead(const GeChar *name);
GeImage *ChunkImageWrite(GeImage *image, const GeChar *name);
std::vector<std::string> &ChunkImageReads(void);

#endif
