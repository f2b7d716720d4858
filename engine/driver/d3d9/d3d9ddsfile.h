// d3d9ddsfile.h - what the DDS reader knows of a file once its header is read:
// sizes, mip levels, cube faces and the Direct3D format it holds; and the
// software conversion of a file's top level for formats the device lacks.
#ifndef D3D9DDSFILE_H
#define D3D9DDSFILE_H

#include "driver/d3d9/d3d9types.h"

struct GeRaster;
struct GeStream;

enum GeD3D9DDSGroup
{
    D3D9DDSFOURCC,
    D3D9DDSRGB,
    D3D9DDSRGBA,
    D3D9DDSOTHER
};

struct GeD3D9DDSFile
{
    GeUInt32 flags;
    GeUInt32 width;
    GeUInt32 height;
    GeUInt32 pitch;
    GeUInt32 pixelFlags;
    GeUInt32 bitCount;
    GeUInt32 redMask;
    GeUInt32 blueMask;
    GeUInt32 alphaMask;
    GeUInt32 caps2;
    BOOL mipmapped;
    BOOL cube;
    // Levels the raster is made with: the header's count when mipmapped, at
    // most what the larger side allows.
    GeUInt32 levels;
    // Levels each face stores: the header's count when mipmapped. Those past
    // levels are all 1 x 1 and are only passed over.
    GeUInt32 storedLevels;
    GeD3D9DDSGroup group;
    D3DFORMAT format;
    // The engine pixel format a cube map of this format gets; 0: none.
    GeUInt32 cubePixelFormat;
};

// The largest side the reader accepts.
#define D3D9DDSMAXSIDE 16384

// The top level decoded into an image and set into a new raster of a format
// the device has; its lower levels are generated. NULL when the data cannot
// be had or decoded.
GeRaster *D3D9RasterReadDDSConverted(GeStream *stream, const GeD3D9DDSFile *file);

BOOL D3D9IsDXT(D3DFORMAT format);
// The bytes of a 4 x 4 block of a DXT format: 8 for DXT1, 16 for DXT2 to
// DXT5.
GeUInt32 D3D9DXTBlockBytes(D3DFORMAT format);

#endif
