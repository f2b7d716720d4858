// dxt.h - decoding of DXT1 to DXT5 blocks (4 x 4 pixels each) into
// 0xAARRGGBB, and encoding of blocks of one colour (colour fills), as the
// platform defines them: DXT1 with its transparent
// three-colour mode, DXT2/DXT3 with explicit 4-bit alpha, DXT4/DXT5 with
// interpolated alpha. DXT2 and DXT4 hold premultiplied colour and decode as
// stored.
#ifndef PLATFORM_D3D9_DXT_H
#define PLATFORM_D3D9_DXT_H

#include <cstdint>

#include "platform/d3d9.h"

namespace sw {

// Decodes one block into 16 pixels, row by row. FALSE for a format that is
// not a DXT format.
bool decodeDxtBlock(D3DFORMAT format, const BYTE *block, uint32_t out[16]);

// Encodes a block whose 16 pixels all decode to `argb` (its colour rounded
// to 5:6:5; for DXT1 opaque, or transparent black below alpha 0x80).
// Writes 8 bytes for DXT1, 16 for the others; FALSE for a format that is not
// a DXT format.
bool encodeSolidDxtBlock(D3DFORMAT format, uint32_t argb, BYTE *block);

// Decodes a level of width x height pixels whose block rows lie `pitch`
// bytes apart into argb (width x height, tight); partial blocks at the right
// and bottom edges are cut.
bool decodeDxtImage(D3DFORMAT format, const BYTE *blocks, UINT pitch, UINT width, UINT height, uint32_t *argb);

}  // namespace sw

#endif
