// fuzzimage.cpp - the image description, file round trip and file seeds that
// the image targets share.
#include "support/fuzzimage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string FuzzDescribeImage(const GeImage *image)
{
    GeUInt32 sum = 0;
    // Only each row's pixel bytes are hashed, not the stride padding. That is 4 bytes a pixel at
    // depth 32 and 1 at any other depth, so a 7-wide row gives 28 or 7 bytes.
    size_t rowBytes = (size_t)image->width * (image->depth == 32 ? 4 : 1);
    for (GeInt32 y = 0; y < image->height; y++)
        for (size_t x = 0; x < rowBytes; x++)
            sum = sum * 31 + image->cpPixels[(size_t)y * image->stride + x];
    // The palette has 1 << depth entries (16 at depth 4, 256 at depth 8). An entry's four channels
    // are summed before folding, so their order within an entry is not checked.
    if (image->palette)
        for (GeInt32 i = 0; i < (1 << image->depth); i++)
            sum = sum * 31 + image->palette[i].red + image->palette[i].green +
                  image->palette[i].blue + image->palette[i].alpha;
    char text[80];
    snprintf(text, sizeof(text), "%dx%dx%d %08x", image->width, image->height, image->depth,
             sum);
    return text;
}

void FuzzImageFileRoundTrip(const uint8_t *data, size_t size, FuzzImageFileRead read,
                            FuzzImageFileWrite write)
{
    if (!FuzzWriteScratch(data, size))
        return;
    GeImage *image = read(FuzzScratchPath());
    // This runs before the refusal return, so a refused file's engine error is dropped too.
    FuzzEndInput();
    if (!image)
        return;
    std::string description = FuzzDescribeImage(image);
    // The write replaces the scratch file, so the re-read sees only the writer's output.
    if (!write(image, FuzzScratchPath()))
        abort();
    GeImage *copy = read(FuzzScratchPath());
    if (!copy || FuzzDescribeImage(copy) != description)
    {
        fprintf(stderr, "read: %s\nre-read: %s\n", description.c_str(),
                copy ? FuzzDescribeImage(copy).c_str() : "refused");
        abort();
    }
    GeImageDestroy(copy);
    GeImageDestroy(image);
    FuzzEndInput();
}

void FuzzImageFileSeeds(FuzzSeeds *seeds, FuzzImageFileWrite write)
{
    for (GeInt32 depth : {4, 8, 32})
    {
        GeImage *image = GeImageCreate(7, 5, depth);
        GeImageAllocatePixels(image);
        // It fills height * stride bytes, padding included. Depth 4 cycles 0 to 15, and the other
        // depths take i * 13 truncated to a byte.
        for (GeInt32 i = 0; i < image->height * image->stride; i++)
            image->cpPixels[i] = (GeUInt8)(depth == 4 ? i % 16 : i * 13);
        if (image->palette)
            memset(image->palette, 0x80, sizeof(GeRGBA) << depth);
        write(image, FuzzScratchPath());
        GeImageDestroy(image);
        FILE *file = fopen(FuzzScratchPath(), "rb");
        FuzzBytes bytes;
        // A file that cannot be opened gives an empty seed, which is still added.
        for (int c; file && (c = fgetc(file)) != EOF;)
            bytes.push_back((uint8_t)c);
        if (file)
            fclose(file);
        seeds->push_back(bytes);
    }
}
