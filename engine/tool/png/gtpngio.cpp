// gtpngio.cpp - the PNG toolkit's connection to the engine: libpng allocates
// through the engine's memory functions, reads and writes engine streams and
// keeps its own messages to itself; and the toolkit's error table.
#include "tool/png/gtpngimpl.h"

#include <cstdarg>

#include "plcore/geerror.h"
#include "plcore/gememory.h"
#include "plcore/gestream.h"

static const GeErrorText pngErrors[] = {{"E_GE_LAST", "Last Error"}};
static GeChar pngMessageBuffer[256];

const GeChar *_gtPNGFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(pngMessageBuffer, sizeof(pngMessageBuffer), pngErrors,
                            sizeof(pngErrors) / sizeof(pngErrors[0]), (GeUInt32)code, args);
    va_end(args);
    return pngMessageBuffer;
}

png_voidp PNGMalloc(png_structp /*png_ptr*/, png_alloc_size_t size)
{
    return GeMalloc(size, gtPNGHINT);
}

void PNGFree(png_structp /*png_ptr*/, png_voidp memPtr)
{
    GEASSERT(memPtr);
    if (memPtr)
        GeFree(memPtr);
}

void PNGRead(png_structp png_ptr, png_bytep destAddr, size_t length)
{
    GEASSERT(png_ptr);
    GEASSERT(destAddr);
    GeStream *stream = (GeStream *)png_get_io_ptr(png_ptr);
    if (!length)
        return;
    // The decoder must never see bytes the file did not hold.
    if (!stream || length > 0xFFFFFFFFu ||
        GeStreamRead(stream, destAddr, (GeUInt32)length) != length)
        png_error(png_ptr, "Read Error");
}

void PNGWrite(png_structp png_ptr, png_bytep data, size_t length)
{
    GEASSERT(png_ptr);
    GEASSERT(data);
    GeStream *stream = (GeStream *)png_get_io_ptr(png_ptr);
    if (!stream || length > 0xFFFFFFFFu || !GeStreamWrite(stream, data, (GeUInt32)length))
        png_error(png_ptr, "Write Error");
}

void PNGFlush(png_structp /*png_ptr*/)
{
}

void PNGError(png_structp png_ptr, png_const_charp /*message*/)
{
    png_longjmp(png_ptr, 1);
}

void PNGWarning(png_structp /*png_ptr*/, png_const_charp /*message*/)
{
}
