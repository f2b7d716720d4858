// convert.h - pixel conversion between the software Direct3D 9 device's
// formats and 32-bit 0xAARRGGBB, for read-back, presentation, copies between
// formats, mipmap generation and the texel caches of the sampler.
//
// Channels a format lacks read as 0xFF for alpha and 0 for colour (A8 reads
// as black with its alpha; luminance fills red, green and blue). Narrow
// channels widen and narrow with rounding, so that every value a format can
// hold survives a round trip. Bump-map formats carry signed components;
// they read as the component + 128: U in red, V in green, W or L in blue,
// Q in alpha.
#ifndef PLATFORM_D3D9_CONVERT_H
#define PLATFORM_D3D9_CONVERT_H

#include <cstdint>

#include "platform/d3d9.h"

namespace sw {

// TRUE for the formats this module reads and writes (every colour and block
// format of formats.h; block formats are read only).
bool canReadArgb(D3DFORMAT format);
bool canWriteArgb(D3DFORMAT format);

// Reads `width` pixels of one row. `palette` (256 entries) serves P8; NULL
// reads black. `paletteAlpha` takes P8 alpha from peFlags, else 0xFF.
bool rowToArgb(D3DFORMAT format, const BYTE *src, UINT width, uint32_t *dst, const PALETTEENTRY *palette,
               bool paletteAlpha);
// Writes `width` pixels of one row, rounding each channel to its width.
// P8 cannot be written this way.
bool rowFromArgb(D3DFORMAT format, const uint32_t *src, UINT width, BYTE *dst);

// Whole images: `bits` holds rows `pitch` bytes apart (rows of 4 x 4 blocks
// for block formats); `argb` is width x height pixels, tight.
bool imageToArgb(D3DFORMAT format, const BYTE *bits, UINT pitch, UINT width, UINT height, uint32_t *argb,
                 const PALETTEENTRY *palette, bool paletteAlpha);
bool imageFromArgb(D3DFORMAT format, const uint32_t *argb, UINT width, UINT height, BYTE *bits, UINT pitch);

// How a bump-map format's biased channels read as signed values in [-1, 1],
// by Direct3D's rule for signed normalised numbers (the largest value reads
// 1, the smallest and the one above it -1; 0x40 of an 8-bit channel reads
// 64 / 127): per channel r, g, b, a the value of one step of the biased
// byte, value = max(-1, (byte - 128) x step), or 0 for an unsigned channel
// (read as byte / 255). CxV8U8 works its blue out as sqrt(1 - u^2 - v^2).
struct SignedChannels {
    float step[4];
    bool derivedBlue;
};
// NULL for a format without signed channels.
const SignedChannels *signedChannels(D3DFORMAT format);

}  // namespace sw

#endif
