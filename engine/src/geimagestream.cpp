// geimagestream.cpp - the image chunk: a struct of width, height, depth and
// stride, followed (inside the image chunk, after the struct's 16 bytes) by
// the pixel rows as held in memory and, for depth 4 and 8, the palette. The
// image is made only once the stream is known to hold its rows and palette.
#include "geimageimpl.h"

#include "plcore/gechunk.h"

// The struct chunk: header and four 32-bit fields.
#define geIMAGESTRUCTSIZE 16

static GeUInt32 ImagePaletteBytes(GeInt32 depth);
static BOOL ImageReadRows(GeStream *stream, GeImage *image, GeInt32 storedStride);

GeUInt32 GeImageStreamGetSize(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return geCHUNKHEADERSIZE + geIMAGESTRUCTSIZE +
           (GeUInt32)image->height * (GeUInt32)image->stride + ImagePaletteBytes(image->depth);
}

GeImage *GeImageStreamWrite(GeImage *image, GeStream *stream)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    GEASSERT(stream);
    GeUInt32 paletteBytes = ImagePaletteBytes(image->depth);
    // The chunk holds the image's bytes: without them there is nothing to write.
    if (!image->cpPixels || (paletteBytes && !image->palette) || image->height < 0 ||
        image->stride < 0)
    {
        GEERROR(E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    GeInt32 fields[4] = {image->width, image->height, image->depth, image->stride};
    if (!GeStreamWriteChunkHeader(stream, geID_IMAGE, GeImageStreamGetSize(image)) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, geIMAGESTRUCTSIZE) ||
        !GeStreamWriteInt32(stream, fields, sizeof(fields)) ||
        !GeStreamWrite(stream, image->cpPixels,
                       (GeUInt32)image->height * (GeUInt32)image->stride))
        return NULL;
    if (paletteBytes && !GeStreamWrite(stream, image->palette, paletteBytes))
        return NULL;
    return image;
}

GeImage *GeImageStreamRead(GeStream *stream)
{
    IMAGEMODULEASSERT();
    GEASSERT(stream);
    GeStreamChunkScope scope(stream);
    GeUInt32 length;
    if (!GeStreamFindChunk(stream, geID_STRUCT, &length, NULL))
        return NULL;
    GeInt32 fields[4];
    if (length != geIMAGESTRUCTSIZE)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    if (!GeStreamReadInt32(stream, fields, sizeof(fields)))
        return NULL;
    GeInt32 width = fields[0], height = fields[1], depth = fields[2], storedStride = fields[3];
    if ((depth != 4 && depth != 8 && depth != 32) || width < 1 || height < 1 ||
        width > geIMAGEMAXSIDE || height > geIMAGEMAXSIDE ||
        storedStride < width * IMAGEBYTESPERPIXEL(depth))
    {
        GEERROR(E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    GeUInt64 dataBytes = (GeUInt64)storedStride * (GeUInt64)height + ImagePaletteBytes(depth);
    if (dataBytes > _geStreamGetRemaining(stream))
    {
        GEERROR(_geStreamShortfallError(stream, dataBytes));
        return NULL;
    }

    GeImage *image = GeImageCreate(width, height, depth);
    if (!image)
        return NULL;
    if (!GeImageAllocatePixels(image) || !ImageReadRows(stream, image, storedStride))
    {
        GeImageDestroy(image);
        return NULL;
    }
    GeUInt32 paletteBytes = ImagePaletteBytes(depth);
    if (paletteBytes && GeStreamRead(stream, image->palette, paletteBytes) != paletteBytes)
    {
        GEERROR(E_GE_READ);
        GeImageDestroy(image);
        return NULL;
    }
    return image;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeUInt32 ImagePaletteBytes(GeInt32 depth)
{
    return (depth == 4 || depth == 8) ? (GeUInt32)4 << depth : 0;
}

// Rows stored at another stride than the image's are read one by one: the
// stored bytes of a narrower row, or the image's row and the rest read past.
static BOOL ImageReadRows(GeStream *stream, GeImage *image, GeInt32 storedStride)
{
    if (storedStride == image->stride)
    {
        GeUInt32 bytes = (GeUInt32)image->height * (GeUInt32)image->stride;
        if (GeStreamRead(stream, image->cpPixels, bytes) == bytes)
            return TRUE;
        GEERROR(E_GE_READ);
        return FALSE;
    }
    GeUInt32 rowBytes = (GeUInt32)(storedStride < image->stride ? storedStride : image->stride);
    GeUInt32 skip = (GeUInt32)storedStride - rowBytes;
    for (GeInt32 y = 0; y < image->height; y++)
    {
        if (GeStreamRead(stream, image->cpPixels + (size_t)y * image->stride, rowBytes) !=
                rowBytes ||
            (skip && !GeStreamSkip(stream, skip)))
        {
            GEERROR(E_GE_READ);
            return FALSE;
        }
    }
    return TRUE;
}
