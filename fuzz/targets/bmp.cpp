// BMP files: the bytes read as a BMP file into an image, which is written as
// a BMP file and read again (the two must agree).
#include <cstdio>
#include <cstring>

#include "geimage.h"
#include "support/fuzztarget.h"
#include "tool/bmp/gtbmp.h"

static std::string DescribeImage(const GeImage *image)
{
    GeUInt32 sum = 0;
    size_t rowBytes = (size_t)image->width * (image->depth == 32 ? 4 : 1);
    for (GeInt32 y = 0; y < image->height; y++)
        for (size_t x = 0; x < rowBytes; x++)
            sum = sum * 31 + image->cpPixels[(size_t)y * image->stride + x];
    if (image->palette)
        for (GeInt32 i = 0; i < (1 << image->depth); i++)
            sum = sum * 31 + image->palette[i].green + image->palette[i].alpha;
    char text[80];
    snprintf(text, sizeof(text), "%dx%dx%d %08x", image->width, image->height, image->depth,
             sum);
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    if (!FuzzWriteScratch(data, size))
        return 0;
    GeImage *image = GtBMPImageRead(FuzzScratchPath());
    FuzzEndInput();
    if (!image)
        return 0;
    std::string description = DescribeImage(image);
    if (!GtBMPImageWrite(image, FuzzScratchPath()))
        abort();
    GeImage *copy = GtBMPImageRead(FuzzScratchPath());
    if (!copy || DescribeImage(copy) != description)
    {
        fprintf(stderr, "read: %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeImage(copy).c_str() : "refused");
        abort();
    }
    GeImageDestroy(copy);
    GeImageDestroy(image);
    FuzzEndInput();
    return 0;
}

// Files as the toolkit writes them, read back from the scratch file.
void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (GeInt32 depth : {4, 8, 32})
    {
        GeImage *image = GeImageCreate(7, 5, depth);
        GeImageAllocatePixels(image);
        for (GeInt32 i = 0; i < image->height * image->stride; i++)
            image->cpPixels[i] = (GeUInt8)(depth == 4 ? i % 16 : i * 13);
        if (image->palette)
            memset(image->palette, 0x80, sizeof(GeRGBA) << depth);
        GtBMPImageWrite(image, FuzzScratchPath());
        GeImageDestroy(image);
        FILE *file = fopen(FuzzScratchPath(), "rb");
        FuzzBytes bytes;
        for (int c; file && (c = fgetc(file)) != EOF;)
            bytes.push_back((uint8_t)c);
        if (file)
            fclose(file);
        seeds->push_back(bytes);
    }
}
