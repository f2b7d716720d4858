// Images: an image chunk read into a new image, which is written back and
// read again (the two must agree); memory and file streams must agree.
#include <cstdio>
#include <cstring>

#include "plcore/gechunk.h"
#include "support/fuzzimage.h"

// The chunk is found before the image is read. Both the first read and the copy go through here,
// so both parse the same framing.
static GeImage *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, geID_IMAGE, nullptr, nullptr))
        return nullptr;
    return GeImageStreamRead(stream);
}

static std::string ReadImage(GeStream *stream)
{
    GeImage *image = ReadChunk(stream);
    if (!image)
        return "refused";
    std::string description = FuzzDescribeImage(image);
    GeStream *writer = FuzzOpenWriter();
    if (!GeImageStreamWrite(image, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    GeImage *copy = ReadChunk(reader);
    FuzzCloseStream(reader);
    // The copy must describe exactly as the first read did. Otherwise both descriptions are
    // printed and the run aborts.
    if (!copy || FuzzDescribeImage(copy) != description)
    {
        fprintf(stderr, "read: %s\nre-read: %s\n", description.c_str(),
                copy ? FuzzDescribeImage(copy).c_str() : "refused");
        abort();
    }
    GeImageDestroy(copy);
    GeImageDestroy(image);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadImage);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (GeInt32 depth : {4, 8, 32})
    {
        GeImage *image = GeImageCreate(5, 3, depth);
        GeImageAllocatePixels(image);
        // Height times stride bytes covers each row, including any padding past the pixels.
        memset(image->cpPixels, depth == 4 ? 3 : 0x5A, (size_t)image->height * image->stride);
        if (image->palette)
            memset(image->palette, 0x77, sizeof(GeRGBA) << depth);
        GeStream *stream = FuzzOpenWriter();
        GeImageStreamWrite(image, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GeImageDestroy(image);
    }
}
