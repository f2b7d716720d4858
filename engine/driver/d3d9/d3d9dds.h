// d3d9dds.h - DDS texture files on the Direct3D 9 driver: what the device
// holds as it is (DXT and other FourCC formats, uncompressed RGB, RGBA,
// luminance, alpha and palettised formats, cube maps, mip chains) is read
// straight into device textures; anything else has its top level decoded into
// an image (with the DXT decoders below) and set into a raster of a format the
// device has, whose lower levels are then generated.
#ifndef D3D9DDS_H
#define D3D9DDS_H

#include "driver/d3d9/d3d9types.h"

struct GeRaster;
struct GeStream;
struct GeTexture;

// name + ".dds" found as an absolute path or along the image search path.
GeTexture *GeD3D9DDSTextureRead(const GeChar *name);
GeTexture *geD3D9DXTTextureRead(const GeChar *textureName, const GeChar *fileName);
// A DDS file from its first byte; NULL when it is not one the driver reads.
GeRaster *GeD3D9RasterStreamReadDDS(GeStream *stream);
BOOL GeD3D9RasterIsCompressed(const GeRaster *raster);

// Decoders of whole 4 x 4 blocks into width x height 32-bit pixels; pixels of
// partial blocks at the right and bottom are not written. The source is laid
// out as a DDS level: rows of ceil(width / 4) blocks, the partial one included.
// DXT1 tells whether a pixel took the transparent colour.
BOOL _geD3D9DecompressDXT1(GeInt32 width, GeInt32 height, GeRGBA *destination, const GeUInt8 *source);
void _geD3D9DecompressDXT3(GeInt32 width, GeInt32 height, GeRGBA *destination, const GeUInt8 *source);
void _geD3D9DecompressDXT5(GeInt32 width, GeInt32 height, GeRGBA *destination, const GeUInt8 *source);
// One block's interpolated alpha: the bits of colorMask are kept.
void DecodeAlpha3BitLinear(GeRGBA *pixels, const GeUInt8 *block, GeInt32 width, GeUInt32 colorMask);

#endif
