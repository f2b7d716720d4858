// gtpngimpl.h - what the PNG reader and writer share: libpng's memory and
// I/O callbacks over the engine's allocator and streams. Not for use outside
// the PNG toolkit.
#ifndef GTPNGIMPL_H
#define GTPNGIMPL_H

#include <png.h>

#include "tool/png/gtpng.h"

#define gtPNGHINT (0x30000u | geID_PNGTOOLKIT)

png_voidp PNGMalloc(png_structp png_ptr, png_alloc_size_t size);
void PNGFree(png_structp png_ptr, png_voidp memPtr);
// Reads and writes go to the stream set as libpng's I/O pointer; a short
// read or a failed write raises libpng's error, which does not return.
void PNGRead(png_structp png_ptr, png_bytep destAddr, size_t length);
void PNGWrite(png_structp png_ptr, png_bytep data, size_t length);
void PNGFlush(png_structp png_ptr);
// libpng's fatal errors jump back to the toolkit function that called it and
// its warnings are dropped, both without a word of libpng's own on standard
// error: the caller tells of a picture that cannot be read, once.
void PNGError(png_structp png_ptr, png_const_charp message);
void PNGWarning(png_structp png_ptr, png_const_charp message);

#endif
