// gtbmpwrite.cpp - writing images as Windows bitmap files: the file header,
// the 40-byte info header, the palette of a 4- or 8-bit image, and the rows
// from the bottom up, each padded to 4 bytes; a 32-bit image is written as
// 24 bits. Every write is checked: a file that could not be completed is a
// failed write.
#include "tool/bmp/gtbmp.h"

#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/geerror.h"
#include "plcore/gememory.h"
#include "plcore/gestream.h"

#define gtBMPSPANHINT (0x10000u)

static BOOL BMPWriteFileHeader(GeStream *stream, GeInt32 bitCount, const GeImage *image);
static BOOL BMPWriteInfoHeader(GeStream *stream, GeInt32 bitCount, const GeImage *image);
static BOOL BMPWritePalette(GeStream *stream, GeInt32 bitCount, const GeImage *image);
static GeUInt32 BMPWriteBits(GeStream *stream, GeInt32 bitCount, const GeImage *image);
static BOOL BMPWriteRow(GeStream *stream, GeInt32 bitCount, const GeImage *image, GeInt32 row,
                        GeUInt8 *buffer);

// Checks the image, opens the file, then writes the headers, palette and rows in file order. Each
// step runs only if the one before it succeeded, so the first failure stops the writing. Returns
// the image itself on success and NULL otherwise; a file whose writing failed is still closed and
// may be left partly written.
GeImage *GtBMPImageWrite(GeImage *image, const GeChar *imageName)
{
    GECHECK(image, NULL);
    GECHECK(imageName, NULL);
    GeInt32 depth = image->depth;
    // A palettised file needs the image's palette: refused before a file is made.
    if ((depth != 4 && depth != 8 && depth != 32) || !image->cpPixels ||
        (depth != 32 && !image->palette) || image->width < 1 || image->height < 1)
    {
        GEMODULEERROR(geID_BMPTOOLKIT, _gtBMPFormatMessage, E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, imageName);
    if (!stream)
        return NULL;
    // A 32-bit image keeps only red, green and blue per pixel, and its alpha is not written.
    GeInt32 bitCount = depth == 32 ? 24 : depth;
    // The rows count as written only when BMPWriteBits reports exactly the byte total that
    // BMPLenBits gives for the whole image, so a row that failed partway makes the result FALSE.
    BOOL written = BMPWriteFileHeader(stream, bitCount, image) &&
                   BMPWriteInfoHeader(stream, bitCount, image) &&
                   BMPWritePalette(stream, bitCount, image) &&
                   BMPWriteBits(stream, bitCount, image) ==
                       BMPLenBits(bitCount, image->width, image->height);
    if (!written)
        GEMESSAGE("error - BMPEncode");
    // The stream is closed even after a failed write so that it is released, and a failing close
    // also makes the call fail.
    BOOL closed = GeStreamClose(stream, NULL);
    return written && closed ? image : NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL WriteU16(GeStream *stream, GeUInt32 value)
{
    // Narrowed to 16 bits; every value passed here (the signature, zeros, the plane count and the
    // bit count) fits.
    GeInt16 field = (GeInt16)value;
    // The stream call returns NULL on failure, which becomes FALSE.
    return GeStreamWriteInt16(stream, &field, sizeof(field)) != NULL;
}

static BOOL WriteU32(GeStream *stream, GeUInt32 value)
{
    GeInt32 field = (GeInt32)value;
    return GeStreamWriteInt32(stream, &field, sizeof(field)) != NULL;
}

// The file header is fourteen bytes: signature, file size, two reserved zero fields and the offset
// of the pixel data. The 54 is these 14 bytes plus the 40 of the info header, so the pixels start
// right after the palette.
static BOOL BMPWriteFileHeader(GeStream *stream, GeInt32 bitCount, const GeImage *image)
{
    return WriteU16(stream, 0x4D42) && WriteU32(stream, BMPLenFile(bitCount, image)) &&
           WriteU16(stream, 0) && WriteU16(stream, 0) &&
           WriteU32(stream, BMPLenRGBTable(bitCount) + 54);
}

// Header size 40, then the width and a positive height, which marks the rows as stored bottom-up.
// Then one plane, the bit count, and zero for compression, image size and both resolutions. The
// palette size is written twice (used and important colours): 16 for 4 bits, 256 for 8 and 0 for
// 24.
static BOOL BMPWriteInfoHeader(GeStream *stream, GeInt32 bitCount, const GeImage *image)
{
    GeUInt32 colours = bitCount <= 8 ? 1u << bitCount : 0;
    return WriteU32(stream, 40) && WriteU32(stream, (GeUInt32)image->width) &&
           WriteU32(stream, (GeUInt32)image->height) && WriteU16(stream, 1) &&
           WriteU16(stream, (GeUInt32)bitCount) && WriteU32(stream, 0) && WriteU32(stream, 0) &&
           WriteU32(stream, 0) && WriteU32(stream, 0) && WriteU32(stream, colours) &&
           WriteU32(stream, colours);
}

static BOOL BMPWritePalette(GeStream *stream, GeInt32 bitCount, const GeImage *image)
{
    if (bitCount > 8)
        return TRUE;
    // Sized for the largest palette, but only the first 1 << bitCount entries (16 or 256) are
    // filled, and only BMPLenRGBTable(bitCount) bytes are written.
    GeUInt8 entries[256 * 4];
    for (GeInt32 i = 0; i < (1 << bitCount); i++)
    {
        // Each entry is stored blue, green, red, then a fourth byte of 255.
        entries[4 * i] = image->palette[i].blue;
        entries[4 * i + 1] = image->palette[i].green;
        entries[4 * i + 2] = image->palette[i].red;
        entries[4 * i + 3] = 255;
    }
    return GeStreamWrite(stream, entries, BMPLenRGBTable(bitCount)) != NULL;
}

// Writes the rows from the bottom up; the bytes written (fewer than the
// rows hold when a write fails).
static GeUInt32 BMPWriteBits(GeStream *stream, GeInt32 bitCount, const GeImage *image)
{
    // Big enough for the widest padded row: at 24 bits a row has width*3 bytes plus at most 3
    // bytes of padding.
    GeUInt8 *buffer = (GeUInt8 *)GeMalloc((size_t)image->width * 3 + 3, gtBMPSPANHINT);
    if (!buffer)
        return 0;
    GeUInt32 rowBytes = BMPLenBits(bitCount, image->width, 1);
    GeUInt32 total = 0;
    // Starts at the image's last row because the positive height in the info header puts the
    // bottom row first in the file.
    for (GeInt32 row = image->height - 1; row >= 0; row--)
    {
        // Stops at the first failed row, so total comes out short of the full size.
        if (!BMPWriteRow(stream, bitCount, image, row, buffer))
            break;
        total += rowBytes;
    }
    GeFree(buffer);
    return total;
}

static BOOL BMPWriteRow(GeStream *stream, GeInt32 bitCount, const GeImage *image, GeInt32 row,
                        GeUInt8 *buffer)
{
    const GeUInt8 *in = image->cpPixels + (size_t)row * image->stride;
    GeUInt32 rowBytes = BMPLenBits(bitCount, image->width, 1);
    // Zeroing first leaves the padding at the row's end as zeros. For example, width 5 at 24 bits
    // gives 15 pixel bytes, then one zero to reach 16.
    memset(buffer, 0, rowBytes);
    // Each branch reads from the row's start at row * stride. At 24 bits, one GeRGBA per pixel is
    // reordered to blue, green, red. At 8 bits, one palette index per byte is copied. At 4 bits,
    // two pixels are packed per byte with the even pixel in the high nibble, and only the low
    // nibble of each input byte is kept: indices 3 and 10 give 0x3A.
    if (bitCount == 24)
    {
        const GeRGBA *colours = (const GeRGBA *)in;
        for (GeInt32 x = 0; x < image->width; x++)
        {
            buffer[3 * x] = colours[x].blue;
            buffer[3 * x + 1] = colours[x].green;
            buffer[3 * x + 2] = colours[x].red;
        }
    }
    else if (bitCount == 8)
        memcpy(buffer, in, (size_t)image->width);
    else
        for (GeInt32 x = 0; x < image->width; x++)
            buffer[x >> 1] |= (GeUInt8)((in[x] & 0x0F) << ((x & 1) ? 0 : 4));
    // Writes the padded length, not just the pixel bytes.
    return GeStreamWrite(stream, buffer, rowBytes) != NULL;
}
