// gtbmpread.cpp - reading Windows bitmap files: the file and info headers
// (the 12-byte core form or the 40-byte form and its longer successors), the
// palette, and the rows from the bottom of the picture up, stored or 8-bit
// run-length encoded, one row at a time through one span buffer. Every size
// and run is checked against the image and the row before it is used, and the
// picture's size against the bytes the file still holds, and against the
// most pixels a picture file may hold, before it is made.
#include "tool/bmp/gtbmp.h"

#include <cstring>

#include "plcore/geerror.h"
#include "plcore/gememory.h"
#include "plcore/gestream.h"

#define gtBMPMAGIC 0x4D42
#define gtBMPCOREHEADERSIZE 12
#define gtBMPINFOHEADERSIZE 40
#define gtBMPSPANHINT (0x10000u)

// Compression values of the info header.
#define gtBMPRGB 0
#define gtBMPRLE8 1
#define gtBMPRLE4 2

struct BMPInfo
{
    GeInt32 width, height, bitCount;
    GeUInt32 compression;
    GeUInt32 infoSize;
    GeUInt32 pixelOffset;
    GeUInt32 paletteLength;
    GeUInt64 consumed; // bytes read so far
};

#define BMPERROR(...) GEMODULEERROR(geID_BMPTOOLKIT, _gtBMPFormatMessage, __VA_ARGS__)

static GeImage *BMPReadImage(GeStream *stream);
static BOOL BMPReadHeaders(GeStream *stream, BMPInfo *info);
static BOOL BMPReadPalette(GeStream *stream, BMPInfo *info, GeImage *image);
static BOOL BMPReadRows(GeStream *stream, const BMPInfo *info, GeImage *image, GeUInt8 *span);
static BOOL BMPReadRunLengths(GeStream *stream, const BMPInfo *info, GeImage *image,
                              GeUInt8 *span);
static BOOL BMPDataFits(GeStream *stream, const BMPInfo *info);
static GeUInt32 BMPRowBytes(const BMPInfo *info);
static GeUInt32 ReadLE32(const GeUInt8 *bytes);
static GeUInt16 ReadLE16(const GeUInt8 *bytes);

GeImage *GtBMPImageRead(const GeChar *imageName)
{
    GECHECK(imageName, NULL);
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, imageName);
    if (!stream)
        return NULL;
    GeImage *image = BMPReadImage(stream);
    GeStreamClose(stream, NULL);
    return image;
}

BOOL BMPImageSetSpan(GeImage *image, GeInt32 row, const GeUInt8 *cpSpan, GeInt32 bitCount)
{
    GEASSERT(cpSpan);
    GeUInt8 *out = image->cpPixels + (size_t)row * image->stride;
    GeRGBA *colours = (GeRGBA *)out;
    GeInt32 width = image->width;
    if ((image->depth == 4 || image->depth == 8) && bitCount == 1)
        for (GeInt32 x = 0; x < width; x++)
            out[x] = (cpSpan[x >> 3] >> (7 - (x & 7))) & 1;
    else if ((image->depth == 4 || image->depth == 8) && bitCount == 4)
        for (GeInt32 x = 0; x < width; x++)
            out[x] = (x & 1) ? (cpSpan[x >> 1] & 0x0F) : (cpSpan[x >> 1] >> 4);
    else if (image->depth == 8 && bitCount == 8)
        memcpy(out, cpSpan, (size_t)width);
    else if (image->depth == 32 && (bitCount == 15 || bitCount == 16))
        for (GeInt32 x = 0; x < width; x++)
        {
            GeUInt32 p = ReadLE16(cpSpan + 2 * x);
            colours[x] = bitCount == 15 ? GeRGBA{(GeUInt8)((p >> 7) & 0xF8),
                                                 (GeUInt8)((p >> 2) & 0xF8),
                                                 (GeUInt8)((p << 3) & 0xFF), 255}
                                        : GeRGBA{(GeUInt8)((p >> 8) & 0xF8),
                                                 (GeUInt8)((p >> 3) & 0xFC),
                                                 (GeUInt8)((p << 3) & 0xFF), 255};
        }
    else if (image->depth == 32 && (bitCount == 24 || bitCount == 32))
    {
        GeInt32 step = bitCount / 8;
        for (GeInt32 x = 0; x < width; x++)
        {
            const GeUInt8 *p = cpSpan + (size_t)x * step;
            colours[x] = GeRGBA{p[2], p[1], p[0], 255};
        }
    }
    else
    {
        BMPERROR(E_GE_INVIMAGEDEPTH);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeImage *BMPReadImage(GeStream *stream)
{
    BMPInfo info;
    if (!BMPReadHeaders(stream, &info) || !BMPDataFits(stream, &info))
        return NULL;
    GeInt32 depth = info.bitCount <= 4 ? 4 : (info.bitCount == 8 ? 8 : 32);
    GeImage *image = GeImageCreate(info.width, info.height, depth);
    if (!image)
        return NULL;
    if (!GeImageAllocatePixels(image))
    {
        GeImageDestroy(image);
        return NULL;
    }
    // Rows that an early end of a run-length bitmap never reaches stay index
    // 0, or opaque black in a 32-bit image, as opaque as every pixel the file
    // gives (so the image is the same written and read again); palette
    // entries the file does not give are opaque black.
    memset(image->cpPixels, 0, (size_t)image->height * image->stride);
    for (size_t i = 3; depth == 32 && i < (size_t)image->height * image->stride; i += 4)
        image->cpPixels[i] = 255;
    for (GeInt32 i = 0; image->palette && i < (1 << depth); i++)
        image->palette[i] = GeRGBA{0, 0, 0, 255};

    if ((info.bitCount <= 8 && !BMPReadPalette(stream, &info, image)) ||
        info.pixelOffset < info.consumed ||
        (info.pixelOffset > info.consumed &&
         !GeStreamSkip(stream, (GeUInt32)(info.pixelOffset - info.consumed))))
    {
        GeImageDestroy(image);
        return NULL;
    }

    size_t spanBytes = (size_t)((info.width + 7) & ~7) * (size_t)((info.bitCount + 7) / 8);
    GeUInt8 *span = (GeUInt8 *)GeMalloc(spanBytes, gtBMPSPANHINT);
    if (!span)
    {
        BMPERROR(E_GE_NOMEM, (GeInt32)spanBytes);
        GeImageDestroy(image);
        return NULL;
    }
    memset(span, 0, spanBytes);
    BOOL read = (info.compression == gtBMPRGB || info.bitCount >= 24)
                    ? BMPReadRows(stream, &info, image, span)
                    : BMPReadRunLengths(stream, &info, image, span);
    GeFree(span);
    if (!read)
    {
        GeImageDestroy(image);
        return NULL;
    }
    return image;
}

// The file header and the info header; what the reader refuses is refused
// here, before an image is made.
static BOOL BMPReadHeaders(GeStream *stream, BMPInfo *info)
{
    GeUInt8 header[18];
    if (GeStreamRead(stream, header, 4) != 4 || ReadLE16(header) != gtBMPMAGIC ||
        GeStreamRead(stream, header + 4, 14) != 14)
        return FALSE;
    info->pixelOffset = ReadLE32(header + 10);
    info->infoSize = ReadLE32(header + 14);
    if (info->infoSize != gtBMPCOREHEADERSIZE && info->infoSize < gtBMPINFOHEADERSIZE)
    {
        BMPERROR(E_GE_INVIMAGEFORMAT);
        return FALSE;
    }
    // Fields beyond the 40-byte form are read past.
    GeUInt8 fields[gtBMPINFOHEADERSIZE - 4];
    GeUInt32 fieldBytes = info->infoSize == gtBMPCOREHEADERSIZE ? gtBMPCOREHEADERSIZE - 4
                                                                : (GeUInt32)sizeof(fields);
    if (GeStreamRead(stream, fields, fieldBytes) != fieldBytes ||
        (info->infoSize - 4 > fieldBytes && !GeStreamSkip(stream, info->infoSize - 4 - fieldBytes)))
        return FALSE;
    info->consumed = 14 + (GeUInt64)info->infoSize;

    GeUInt32 colorsUsed = 0;
    if (info->infoSize == gtBMPCOREHEADERSIZE)
    {
        info->width = (GeInt16)ReadLE16(fields);
        info->height = (GeInt16)ReadLE16(fields + 2);
        info->bitCount = ReadLE16(fields + 6);
        info->compression = gtBMPRGB;
    }
    else
    {
        info->width = (GeInt32)ReadLE32(fields);
        info->height = (GeInt32)ReadLE32(fields + 4);
        info->bitCount = ReadLE16(fields + 10);
        info->compression = ReadLE32(fields + 12);
        colorsUsed = ReadLE32(fields + 28);
    }

    GeInt32 bits = info->bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 24 &&
        bits != 32)
    {
        BMPERROR(E_GE_INVIMAGEDEPTH);
        return FALSE;
    }
    BOOL storedAnyway = bits >= 24;
    if (info->compression == gtBMPRLE4 ||
        (!storedAnyway && info->compression != gtBMPRGB && info->compression != gtBMPRLE8) ||
        (bits <= 8 && info->infoSize != gtBMPCOREHEADERSIZE &&
         info->infoSize != gtBMPINFOHEADERSIZE))
    {
        BMPERROR(E_GE_INVIMAGEFORMAT);
        return FALSE;
    }
    info->paletteLength = 0;
    if (bits <= 8)
        info->paletteLength =
            (colorsUsed >= 1 && colorsUsed <= (1u << bits)) ? colorsUsed : (1u << bits);
    // Rows stored top down (a negative height) and empty pictures are refused.
    if (info->width <= 0 || info->height <= 0)
        return FALSE;
    if ((GeUInt64)info->width * (GeUInt64)info->height > geIMAGEFILEMAXPIXELS)
    {
        BMPERROR(E_GE_RANGE);
        return FALSE;
    }
    return TRUE;
}

// Whether the rest of the stream can hold the palette and the pixels the
// headers claim: stored rows take their full size; a run-length pair gives at
// most 255 pixels, so the runs cannot cover more than 128 pixels a byte.
static BOOL BMPDataFits(GeStream *stream, const BMPInfo *info)
{
    GeUInt64 remaining = _geStreamGetRemaining(stream);
    GeUInt64 palette = (GeUInt64)info->paletteLength *
                       (info->infoSize == gtBMPCOREHEADERSIZE ? 3 : 4);
    GeUInt64 before = info->pixelOffset > info->consumed ? info->pixelOffset - info->consumed
                                                         : palette;
    if (before > remaining)
    {
        GEERROR(E_GE_ENDOFSTREAM);
        return FALSE;
    }
    remaining -= before;
    BOOL stored = info->compression == gtBMPRGB || info->bitCount >= 24;
    GeUInt64 pixels = (GeUInt64)info->width * (GeUInt64)info->height;
    if (stored ? (GeUInt64)BMPRowBytes(info) * (GeUInt64)info->height > remaining
               : pixels / 128 > remaining)
    {
        GEERROR(E_GE_ENDOFSTREAM);
        return FALSE;
    }
    return TRUE;
}

static BOOL BMPReadPalette(GeStream *stream, BMPInfo *info, GeImage *image)
{
    GeUInt32 entryBytes = info->infoSize == gtBMPCOREHEADERSIZE ? 3 : 4;
    GeUInt8 entries[256 * 4];
    GeUInt32 bytes = info->paletteLength * entryBytes;
    if (GeStreamRead(stream, entries, bytes) != bytes)
        return FALSE;
    for (GeUInt32 i = 0; i < info->paletteLength; i++)
    {
        const GeUInt8 *e = entries + i * entryBytes;
        image->palette[i] = GeRGBA{e[2], e[1], e[0], 255};
    }
    info->consumed += bytes;
    return TRUE;
}

static GeUInt32 BMPRowBytes(const BMPInfo *info)
{
    return (GeUInt32)(((GeInt64)info->bitCount * info->width + 31) / 32 * 4);
}

static BOOL BMPReadRows(GeStream *stream, const BMPInfo *info, GeImage *image, GeUInt8 *span)
{
    GeUInt32 rowBytes = BMPRowBytes(info);
    for (GeInt32 row = info->height - 1; row >= 0; row--)
        if (GeStreamRead(stream, span, rowBytes) != rowBytes ||
            !BMPImageSetSpan(image, row, span, info->bitCount))
            return FALSE;
    return TRUE;
}

// 8-bit run-length data: runs of one value, absolute runs, ends of lines and
// the end of the bitmap; deltas are not supported. A run that would pass the
// end of the row refuses the file.
static BOOL BMPReadRunLengths(GeStream *stream, const BMPInfo *info, GeImage *image,
                              GeUInt8 *span)
{
    GeUInt32 rowBytes = BMPRowBytes(info);
    GeUInt32 position = 0;
    GeInt32 row = info->height - 1;
    for (;;)
    {
        GeUInt8 pair[2];
        if (GeStreamRead(stream, pair, 2) != 2)
            return FALSE;
        GeUInt32 count = pair[0], value = pair[1];
        if (count)
        {
            if (count > rowBytes - position)
                return FALSE;
            memset(span + position, (int)value, count);
            position += count;
        }
        else if (value == 0)
        {
            if (!BMPImageSetSpan(image, row, span, info->bitCount))
                return FALSE;
            if (row == 0)
                return TRUE;
            row--;
            position = 0;
        }
        else if (value == 1)
            return BMPImageSetSpan(image, 0, span, info->bitCount);
        else if (value == 2)
            return FALSE;
        else
        {
            GeUInt8 pad;
            if (value > rowBytes - position ||
                GeStreamRead(stream, span + position, value) != value ||
                ((value & 1) && GeStreamRead(stream, &pad, 1) != 1))
                return FALSE;
            position += value;
        }
    }
}

static GeUInt32 ReadLE32(const GeUInt8 *bytes)
{
    return (GeUInt32)bytes[0] | (GeUInt32)bytes[1] << 8 | (GeUInt32)bytes[2] << 16 |
           (GeUInt32)bytes[3] << 24;
}

static GeUInt16 ReadLE16(const GeUInt8 *bytes)
{
    return (GeUInt16)(bytes[0] | bytes[1] << 8);
}
