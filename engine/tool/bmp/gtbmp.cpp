// gtbmp.cpp - what the BMP reader and writer share: the sizes of a file's
// parts and the toolkit's error table.
#include "tool/bmp/gtbmp.h"

#include <cstdarg>

#include "plcore/geerror.h"

// The file header (14 bytes) and the info header this toolkit writes (40).
#define gtBMPHEADERSSIZE 54

static const GeErrorText bmpErrors[] = {{"E_GE_LAST", "Last Error"}};
static GeChar bmpMessageBuffer[256];

const GeChar *_gtBMPFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(bmpMessageBuffer, sizeof(bmpMessageBuffer), bmpErrors,
                            sizeof(bmpErrors) / sizeof(bmpErrors[0]), (GeUInt32)code, args);
    va_end(args);
    return bmpMessageBuffer;
}

GeUInt32 BMPLenRGBTable(GeInt32 bitCount)
{
    return bitCount <= 8 ? (GeUInt32)4 << bitCount : 0;
}

GeUInt32 BMPLenBits(GeInt32 bitCount, GeInt32 width, GeInt32 height)
{
    return (GeUInt32)(((GeInt64)bitCount * width + 31) / 32 * 4 * height);
}

GeUInt32 BMPLenFile(GeInt32 bitCount, const GeImage *image)
{
    return BMPLenBits(bitCount, image->width, image->height) + BMPLenRGBTable(bitCount) +
           gtBMPHEADERSSIZE;
}
