// formats.h - what the software Direct3D 9 device knows about each pixel
// format: bytes per pixel or per 4 x 4 block, depth and stencil bits, and the
// tight pitch and row count of a level, as locks hand them out.
#ifndef PLATFORM_D3D9_FORMATS_H
#define PLATFORM_D3D9_FORMATS_H

#include "platform/d3d9.h"

namespace sw {

enum class FormatKind { Color, Block, DepthStencil };

struct FormatInfo {
    D3DFORMAT format;
    FormatKind kind;
    UINT bytesPerPixel;   // colour formats
    UINT blockBytes;      // block formats: bytes per 4 x 4 block
    UINT depthBits;       // depth-stencil formats
    UINT stencilBits;
    bool alpha;           // carries alpha
};

// NULL for a format the device cannot store.
const FormatInfo *formatInfo(D3DFORMAT format);

inline bool isDepthFormat(D3DFORMAT format)
{
    const FormatInfo *info = formatInfo(format);
    return info && info->kind == FormatKind::DepthStencil;
}
inline bool isBlockFormat(D3DFORMAT format)
{
    const FormatInfo *info = formatInfo(format);
    return info && info->kind == FormatKind::Block;
}

// Bytes from one row (of pixels, or of blocks) to the next: no padding.
UINT formatPitch(const FormatInfo &info, UINT width);
// Rows of pixels, or of blocks, in a level of that height.
UINT formatRows(const FormatInfo &info, UINT height);

// The display formats a desktop or a full-screen mode can have.
bool isDisplayFormat(D3DFORMAT format);

}  // namespace sw

#endif
