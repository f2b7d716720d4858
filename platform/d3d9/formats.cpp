// formats.cpp - the table of pixel formats the software Direct3D 9 device
// stores, with their sizes.
#include "formats.h"

namespace sw {

namespace {

// The columns are format, kind, bytes per pixel, bytes per 4 x 4 block, depth bits, stencil bits,
// and a final flag. Block formats have 0 bytes per pixel, and the other formats have 0 block
// bytes.
const FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, FormatKind::Color, 3, 0, 0, 0, false},
    {D3DFMT_A8R8G8B8, FormatKind::Color, 4, 0, 0, 0, true},
    {D3DFMT_X8R8G8B8, FormatKind::Color, 4, 0, 0, 0, false},
    {D3DFMT_R5G6B5, FormatKind::Color, 2, 0, 0, 0, false},
    {D3DFMT_X1R5G5B5, FormatKind::Color, 2, 0, 0, 0, false},
    {D3DFMT_A1R5G5B5, FormatKind::Color, 2, 0, 0, 0, true},
    {D3DFMT_A4R4G4B4, FormatKind::Color, 2, 0, 0, 0, true},
    {D3DFMT_R3G3B2, FormatKind::Color, 1, 0, 0, 0, false},
    {D3DFMT_A8, FormatKind::Color, 1, 0, 0, 0, true},
    {D3DFMT_A8R3G3B2, FormatKind::Color, 2, 0, 0, 0, true},
    {D3DFMT_X4R4G4B4, FormatKind::Color, 2, 0, 0, 0, false},
    {D3DFMT_A2B10G10R10, FormatKind::Color, 4, 0, 0, 0, true},
    {D3DFMT_A8B8G8R8, FormatKind::Color, 4, 0, 0, 0, true},
    {D3DFMT_X8B8G8R8, FormatKind::Color, 4, 0, 0, 0, false},
    {D3DFMT_A2R10G10B10, FormatKind::Color, 4, 0, 0, 0, true},
    {D3DFMT_A16B16G16R16, FormatKind::Color, 8, 0, 0, 0, true},
    {D3DFMT_P8, FormatKind::Color, 1, 0, 0, 0, true},
    {D3DFMT_L8, FormatKind::Color, 1, 0, 0, 0, false},
    {D3DFMT_A8L8, FormatKind::Color, 2, 0, 0, 0, true},
    {D3DFMT_A4L4, FormatKind::Color, 1, 0, 0, 0, true},
    {D3DFMT_V8U8, FormatKind::Color, 2, 0, 0, 0, false},
    {D3DFMT_L6V5U5, FormatKind::Color, 2, 0, 0, 0, false},
    {D3DFMT_X8L8V8U8, FormatKind::Color, 4, 0, 0, 0, false},
    {D3DFMT_Q8W8V8U8, FormatKind::Color, 4, 0, 0, 0, true},
    {D3DFMT_L16, FormatKind::Color, 2, 0, 0, 0, false},
    {D3DFMT_CxV8U8, FormatKind::Color, 2, 0, 0, 0, false},
    {D3DFMT_DXT1, FormatKind::Block, 0, 8, 0, 0, true},
    {D3DFMT_DXT2, FormatKind::Block, 0, 16, 0, 0, true},
    {D3DFMT_DXT3, FormatKind::Block, 0, 16, 0, 0, true},
    {D3DFMT_DXT4, FormatKind::Block, 0, 16, 0, 0, true},
    {D3DFMT_DXT5, FormatKind::Block, 0, 16, 0, 0, true},
    {D3DFMT_D16_LOCKABLE, FormatKind::DepthStencil, 2, 0, 16, 0, false},
    {D3DFMT_D32, FormatKind::DepthStencil, 4, 0, 32, 0, false},
    {D3DFMT_D15S1, FormatKind::DepthStencil, 2, 0, 15, 1, false},
    {D3DFMT_D24S8, FormatKind::DepthStencil, 4, 0, 24, 8, false},
    {D3DFMT_D24X8, FormatKind::DepthStencil, 4, 0, 24, 0, false},
    {D3DFMT_D24X4S4, FormatKind::DepthStencil, 4, 0, 24, 4, false},
    {D3DFMT_D16, FormatKind::DepthStencil, 2, 0, 16, 0, false},
};

}  // namespace

// Linear search; an unlisted format gives null, which prepareTargets treats as 24-bit depth.
const FormatInfo *formatInfo(D3DFORMAT format)
{
    for (const FormatInfo &info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

UINT formatPitch(const FormatInfo &info, UINT width)
{
    if (info.kind == FormatKind::Block) {
        // Example: width 10 is 3 blocks, giving 24 bytes for DXT1 and 48 for the others. Width 0
        // still gives one block. For A8R8G8B8, width 10 gives 40 bytes.
        UINT blocks = (width + 3) / 4;
        return (blocks ? blocks : 1) * info.blockBytes;
    }
    return width * info.bytesPerPixel;
}

UINT formatRows(const FormatInfo &info, UINT height)
{
    if (info.kind == FormatKind::Block) {
        // Block rows, rounded up; a height of 0 still gives one row.
        UINT blocks = (height + 3) / 4;
        return blocks ? blocks : 1;
    }
    return height;
}

bool isDisplayFormat(D3DFORMAT format)
{
    // Only these four formats count as display formats.
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
           format == D3DFMT_A2R10G10B10;
}

}  // namespace sw
