// d3d9pixel.h - conversions between the engine's colours and the pixels of
// Direct3D 9 rasters: colour to pixel and back for the engine formats (standard
// slots 2 and 3) and one converter per Direct3D format in each direction, the
// transfer between images and rasters (slots 6, 7 and 9) with the choice of a
// raster format for an image, and the fitting of a texture size to the device.
// Channels are widened by shifting with zero low bits (a 565 white reads back
// as 248, 252, 248).
#ifndef D3D9PIXEL_H
#define D3D9PIXEL_H

#include "driver/d3d9/d3d9types.h"

struct GeImage;
struct GeRaster;

typedef GeUInt32 (*GeD3D9ConvertFn)(const GeRGBA *color);
typedef void (*GeD3D9UnconvertFn)(GeRGBA *color, GeUInt32 pixel);

// Standard slots 2 and 3: (out pixel, colour, engine format) and (out colour,
// pixel, engine format).
BOOL _geD3D9RGBToPixel(void *pixelOut, void *colorIn, GeInt32 format);
BOOL _geD3D9PixelToRGB(void *colorOut, void *pixelIn, GeInt32 format);

// The converters of a Direct3D format; NULL (after a message) for a format
// without one in that direction.
GeD3D9ConvertFn D3D9SelectConvertFn(D3DFORMAT format);
GeD3D9UnconvertFn D3D9SelectUnconvertFn(D3DFORMAT format);

// The luminance of a colour: (30 r + 59 g + 11 b) / 100.
GeUInt32 D3D9Luminance(const GeRGBA *color);

// Index of the highest set bit, -1 for 0.
GeInt32 _geD3D9FindMSB(GeInt32 value);
// Fits a texture size to the device's limits for the raster type and format
// flags: maximum sizes, powers of two, square textures.
void _geD3D9CheckRasterSize(GeInt32 *width, GeInt32 *height, GeUInt32 flags);

// Standard slots 6, 7 and 9.
BOOL _geD3D9ImageGetFromRaster(void *image, void *raster, GeInt32 in);
BOOL _geD3D9RasterSetFromImage(void *raster, void *image, GeInt32 in);
BOOL _geD3D9ImageFindRasterFormat(void *raster, void *image, GeInt32 flags);
// The engine raster format that suits an image on this device.
GeUInt32 _geD3D9ImageFindFormat(const GeImage *image);

#endif
