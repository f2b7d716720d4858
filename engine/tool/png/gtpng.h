// gtpng.h - the PNG image toolkit: PNG files read into images and images
// written as PNG files through libpng, with the engine's allocator and
// engine streams underneath. The game registers the reader for "png":
//
//   GeImageRegisterImageFormat("png", GtPNGImageRead, NULL);
//
// Grey files read as 8-bit images with a grey-ramp palette, palette files
// as 8-bit (4-bit below 8 bits per pixel) images with the file's palette and
// transparency, every other file as a 32-bit image; samples of 16 bits keep
// their high 8 bits. A file of more than geIMAGEFILEMAXPIXELS pixels is
// refused (E_GE_RANGE) before its picture is made.
#ifndef GTPNG_H
#define GTPNG_H

#include "geimage.h"

// The toolkit's module id, under which it records its errors.
#define geID_PNGTOOLKIT 0x10D

GeImage *GtPNGImageRead(const GeChar *imageName);
// Writes 4- and 8-bit images as palette PNGs (with a transparency entry for
// every colour) and 32-bit images as RGBA; the image, or NULL.
GeImage *GtPNGImageWrite(GeImage *image, const GeChar *imageName);

// The toolkit's error formatter: "NAME : message" of its own codes.
const GeChar *_gtPNGFormatMessage(GeInt32 code, ...);

#endif
