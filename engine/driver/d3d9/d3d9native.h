// d3d9native.h - the Direct3D 9 native form of a texture in a texture
// dictionary: its size, writer and reader (standard slots 25, 27 and 26).
// Pixels are stored as the device holds them, every level of every face.
#ifndef D3D9NATIVE_H
#define D3D9NATIVE_H

#include "driver/d3d9/d3d9types.h"

// (out size of the struct chunk with its header, texture, 0).
BOOL _geD3D9NativeTextureGetSize(void *sizeOut, void *texture, GeInt32 in);
// (stream, texture, size): FALSE for a texture without a raster.
BOOL _geD3D9NativeTextureWrite(void *stream, void *texture, GeInt32 in);
// (stream inside the native-texture chunk, out new texture, chunk length).
BOOL _geD3D9NativeTextureRead(void *stream, void *textureOut, GeInt32 in);

#endif
