// gtbmp.h - the BMP image toolkit: Windows bitmap files read into images and
// images written as bitmap files, through engine streams. The game registers
// the reader for "bmp":
//
//   GeImageRegisterImageFormat("bmp", GtBMPImageRead, NULL);
//
// Files of 1 and 4 bits read as 4-bit images, of 8 bits as 8-bit images
// (both one index per byte with the file's palette), every other bit count
// (15, 16, 24, 32) as 32-bit images; 8-bit files may be run-length encoded.
// A file of more than geIMAGEFILEMAXPIXELS pixels is refused (E_GE_RANGE)
// before its picture is made.
#ifndef GTBMP_H
#define GTBMP_H

#include "geimage.h"

// The toolkit's module id, under which it records its errors.
#define geID_BMPTOOLKIT 0x19D

GeImage *GtBMPImageRead(const GeChar *imageName);
// Writes 4- and 8-bit images as palettised files and 32-bit images as 24-bit
// files (alpha is lost); the image, or NULL when the file cannot be written.
GeImage *GtBMPImageWrite(GeImage *image, const GeChar *imageName);

// Converts one row of file pixels of the given bit count into image row row.
BOOL BMPImageSetSpan(GeImage *image, GeInt32 row, const GeUInt8 *cpSpan, GeInt32 bitCount);

// Byte sizes of a file's palette, pixel rows and whole file.
GeUInt32 BMPLenRGBTable(GeInt32 bitCount);
GeUInt32 BMPLenBits(GeInt32 bitCount, GeInt32 width, GeInt32 height);
GeUInt32 BMPLenFile(GeInt32 bitCount, const GeImage *image);

// The toolkit's error formatter: "NAME : message" of its own codes.
const GeChar *_gtBMPFormatMessage(GeInt32 code, ...);

#endif
