// d3d9ddsconvert.cpp - DDS files the device cannot hold as they are (see
// d3d9ddsfile.h): the top level is read, decoded into a 32-bit image and set
// into a raster of a format the device has. The bytes needed follow from the
// width, height and format alone; a header that claims fewer is refused, and
// data is read in pieces so that a short file never costs a large block.
#include "driver/d3d9/d3d9ddsfile.h"

#include "driver/d3d9/d3d9dds.h"
#include "driver/d3d9/d3d9formatsearch.h"
#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "geimage.h"
#include "geraster.h"
#include "plcore/gememory.h"
#include "plcore/gestream.h"

#include <cstring>

namespace
{
constexpr GeUInt32 MEMHINTDDS = 0x10018;
constexpr GeUInt32 FOURCCDXT1 = 0x31545844;
constexpr GeUInt32 FOURCCDXT3 = 0x33545844;
constexpr GeUInt32 FOURCCDXT5 = 0x35545844;
constexpr GeUInt32 LINEARSIZE = 0x80000;
constexpr GeUInt32 READPIECE = 0x10000;

struct Layout
{
    GeUInt64 bytes;     // to read
    GeUInt64 rowStride; // between stored rows (non-block formats)
};

BOOL FindLayout(const GeD3D9DDSFile *file, Layout *layout);
GeUInt32 BytesPerPixel(D3DFORMAT format);
GeUInt8 *ReadData(GeStream *stream, GeUInt64 bytes);
GeUInt32 Decode(const GeD3D9DDSFile *file, const Layout *layout, const GeUInt8 *data, const GeUInt8 *palette,
                GeImage *image);
GeRGBA DecodePixel(D3DFORMAT format, const GeUInt8 *p, const GeUInt8 *palette);
GeUInt32 ByImage(const GeImage *image);
} // namespace

// Reads and decodes the whole top level before any raster is made, so a short or undecodable file
// costs no device texture. The image is the header's size, and the raster the device gives back
// may differ from it. The decoded image sets the raster's top level, and with the header's mip
// flag the lower levels are left to the raster's automatic generation. Every failure path frees
// what was made before it and returns NULL.
GeRaster *D3D9RasterReadDDSConverted(GeStream *stream, const GeD3D9DDSFile *file)
{
    Layout layout;
    if (!FindLayout(file, &layout))
    {
        return NULL;
    }
    GeUInt8 *palette = NULL;
    // In a P8 file the palette comes before the pixels: 256 entries of 4 bytes, which DecodePixel
    // indexes as lo * 4 for any byte value 0 to 255.
    if (file->format == D3DFMT_P8)
    {
        palette = ReadData(stream, 1024);
        if (palette == NULL)
        {
            return NULL;
        }
    }
    // A zero byte count makes ReadData return NULL, which leads here to a NULL result like any
    // other failure.
    GeUInt8 *data = ReadData(stream, layout.bytes);
    GeImage *image = data != NULL ? GeImageCreate((GeInt32)file->width, (GeInt32)file->height, 32) : NULL;
    if (image != NULL && GeImageAllocatePixels(image) == NULL)
    {
        GeImageDestroy(image);
        image = NULL;
    }
    GeUInt32 pixelFormat = 0;
    if (image != NULL)
    {
        // Zeroed first because the DXT decoders leave pixels of partial blocks unwritten, so those
        // stay 0 in every channel instead of holding stale memory.
        std::memset(image->cpPixels, 0, (size_t)image->stride * (size_t)image->height);
        pixelFormat = Decode(file, &layout, data, palette, image);
    }
    // The file's bytes and the palette are no longer needed once the image holds the decoded
    // pixels, and they are freed on both the success and the failure path.
    if (data != NULL)
    {
        GeFree(data);
    }
    if (palette != NULL)
    {
        GeFree(palette);
    }
    if (image == NULL)
    {
        return NULL;
    }

    // Only the top level was decoded, so a mipmapped file asks for automatically generated levels
    // rather than reading the stored ones.
    const GeUInt32 mipmap = file->mipmapped ? geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP : 0;
    GeRaster *raster =
        GeRasterCreate(image->width, image->height, 0, (GeInt32)(pixelFormat | geRASTERTYPETEXTURE | mipmap));
    if (raster == NULL)
    {
        GeImageDestroy(image);
        return NULL;
    }
    // The raster's size can come back different from the one asked for, so the picture is
    // resampled to fit before it is set.
    if (raster->width != image->width || raster->height != image->height)
    {
        GeImage *resampled = GeImageCreateResample(image, raster->width, raster->height);
        GeImageDestroy(image);
        image = resampled;
        if (image == NULL)
        {
            GeRasterDestroy(raster);
            return NULL;
        }
    }
    const BOOL set = GeRasterSetFromImage(raster, image) != NULL;
    GeImageDestroy(image);
    if (!set)
    {
        GeRasterDestroy(raster);
        return NULL;
    }
    return raster;
}

namespace
{
// Works out how many bytes the top level needs from width, height and format alone. It refuses the
// file when the header's pitch promises fewer. It also refuses when the format has no decoder.
BOOL FindLayout(const GeD3D9DDSFile *file, Layout *layout)
{
    const GeUInt64 width = file->width;
    const GeUInt64 height = file->height;
    if (file->group == D3D9DDSFOURCC)
    {
        // Only formats with a decoder: anything else is refused before
        // anything is made.
        if (D3D9IsDXT(file->format))
        {
            // Every block that covers the level, partial ones included.
            layout->bytes = D3D9LevelBytesAtLeast(file->format, file->width, file->height);
        }
        else if (file->format == D3DFMT_A16B16G16R16)
        {
            layout->bytes = 8 * width * height;
        }
        else
        {
            return FALSE;
        }
        // Only the A16B16G16R16 path in Decode reads this stride; the DXT decoders walk their own
        // block rows.
        layout->rowStride = 8 * width;
        // A pitch of 0 is accepted as no claim; otherwise it must cover the computed size.
        return file->pitch == 0 || file->pitch >= layout->bytes;
    }
    const GeUInt64 rowSize = width * BytesPerPixel(file->format);
    // With this flag, pitch is compared with the whole level's size rather than used as a row
    // stride.
    if (file->flags & LINEARSIZE)
    {
        layout->rowStride = rowSize;
        layout->bytes = rowSize * height;
        return file->pitch == 0 || file->pitch >= layout->bytes;
    }
    // A pitch of 0 falls back to tightly packed rows.
    layout->rowStride = file->pitch != 0 ? file->pitch : rowSize;
    // The last row needs no padding after it. For example, width 10 in R8G8B8 gives a rowSize of
    // 30; with pitch 32 and height 4 that is 32 * 3 + 30 = 126 bytes.
    layout->bytes = layout->rowStride * (height - 1) + rowSize;
    return layout->rowStride >= rowSize;
}

// Bytes each stored pixel takes; every format not listed counts as 2, which also sets the stride
// of the 16-bit formats DecodePixel handles.
GeUInt32 BytesPerPixel(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
        return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A4L4:
    case D3DFMT_P8:
        return 1;
    default:
        return 2;
    }
}

// The bytes, read in pieces: a file shorter than it claims fails before a
// block of the claimed size is made.
GeUInt8 *ReadData(GeStream *stream, GeUInt64 bytes)
{
    GeUInt8 *data = NULL;
    GeUInt64 have = 0;
    while (have < bytes)
    {
        // Each step adds at most READPIECE bytes. 150000 bytes are read as 65536, 65536 and then
        // 18928.
        const GeUInt32 piece = bytes - have < READPIECE ? (GeUInt32)(bytes - have) : READPIECE;
        GeUInt8 *grown = (GeUInt8 *)(data == NULL ? GeMalloc((size_t)(have + piece), MEMHINTDDS)
                                                  : GeRealloc(data, (size_t)(have + piece), MEMHINTDDS));
        if (grown == NULL || GeStreamRead(stream, grown + have, piece) != piece)
        {
            // On a failed realloc the old block is still held in data; on a short read the grown
            // block is the one held.
            GeFree(grown != NULL ? grown : data);
            return NULL;
        }
        data = grown;
        have += piece;
    }
    return data;
}

// Decodes into the image; the engine pixel format the raster takes.
GeUInt32 Decode(const GeD3D9DDSFile *file, const Layout *layout, const GeUInt8 *data, const GeUInt8 *palette,
                GeImage *image)
{
    GeRGBA *pixels = (GeRGBA *)image->cpPixels;
    const GeInt32 width = image->width;
    const GeInt32 height = image->height;
    const GeUInt32 format = (GeUInt32)file->format;
    // The format for blocks with full alpha: 4444 when the device can hold A4R4G4B4, otherwise
    // 1555.
    const GeUInt32 alphaFormat =
        _geD3D9CheckValidTextureFormat(D3DFMT_A4R4G4B4) ? geRASTERFORMAT4444 : geRASTERFORMAT1555;
    if (format == FOURCCDXT1)
    {
        // 1555 when some pixel took DXT1's transparent colour, so one alpha bit keeps it; 565
        // otherwise.
        return _geD3D9DecompressDXT1(width, height, pixels, data) ? geRASTERFORMAT1555 : geRASTERFORMAT565;
    }
    if (D3D9IsDXT(file->format))
    {
        // DXT2 and DXT3 go to the DXT3 decoder; DXT4 and DXT5 go to the DXT5 one.
        if (format <= FOURCCDXT3)
        {
            _geD3D9DecompressDXT3(width, height, pixels, data);
        }
        else
        {
            _geD3D9DecompressDXT5(width, height, pixels, data);
        }
        return alphaFormat;
    }
    // A16B16G16R16 is the only non-DXT FourCC format FindLayout lets through, at 8 bytes a pixel.
    const GeUInt32 bytesPerPixel = file->group == D3D9DDSFOURCC ? 8 : BytesPerPixel(file->format);
    for (GeInt32 y = 0; y < height; y++)
    {
        const GeUInt8 *row = data + (size_t)y * layout->rowStride;
        for (GeInt32 x = 0; x < width; x++)
        {
            pixels[(size_t)y * width + x] = DecodePixel(file->format, row + (size_t)x * bytesPerPixel, palette);
        }
    }
    // Formats whose decoded precision fits a fixed engine format take it directly. L16 takes 8-bit
    // luminance when the device has it. All others ask the format search through ByImage.
    switch (file->format)
    {
    case D3DFMT_R5G6B5:
    case D3DFMT_R3G3B2:
        return geRASTERFORMAT565;
    case D3DFMT_A1R5G5B5:
        return geRASTERFORMAT1555;
    case D3DFMT_A8R3G3B2:
        return geRASTERFORMAT4444;
    case D3DFMT_L16:
        if (_geD3D9CheckValidTextureFormat(D3DFMT_L8))
        {
            return geRASTERFORMATLUM8;
        }
        return ByImage(image);
    default:
        return ByImage(image);
    }
}

// Turns one stored pixel into 8-bit RGBA, reading multi-byte values as little-endian. Channels
// narrower than 8 bits are shifted to the top of the byte, and wider ones keep their top 8 bits.
GeRGBA DecodePixel(D3DFORMAT format, const GeUInt8 *p, const GeUInt8 *palette)
{
    const GeUInt32 lo = p[0];
    // The second byte is read only for formats stored in 2 or more bytes, so 1-byte formats never
    // touch the byte after the pixel.
    const GeUInt32 hi = BytesPerPixel(format) >= 2 || format == D3DFMT_A16B16G16R16 ? p[1] : 0;
    const GeUInt32 word16 = lo | hi << 8;
    GeUInt32 word32 = 0;
    if (BytesPerPixel(format) == 4)
    {
        word32 = (GeUInt32)p[0] | (GeUInt32)p[1] << 8 | (GeUInt32)p[2] << 16 | (GeUInt32)p[3] << 24;
    }
    auto rgba = [](GeUInt32 r, GeUInt32 g, GeUInt32 b, GeUInt32 a) {
        return GeRGBA{(GeUInt8)r, (GeUInt8)g, (GeUInt8)b, (GeUInt8)a};
    };
    switch (format)
    {
    case D3DFMT_A16B16G16R16:
        return rgba(p[1], p[3], p[5], p[7]);
    case D3DFMT_R8G8B8:
        return rgba(p[2], p[1], p[0], 255);
    case D3DFMT_X8R8G8B8:
        return rgba(word32 >> 16, word32 >> 8, word32, 255);
    case D3DFMT_R5G6B5:
        // For example, word16 0xF800 gives red 0xF8, green 0 and blue 0. Green's 6 bits keep 0xFC,
        // and blue's 5 bits move up by 3.
        return rgba((word16 >> 8) & 0xF8, (word16 >> 3) & 0xFC, (word16 << 3) & 0xFF, 255);
    case D3DFMT_R3G3B2:
        return rgba(lo & 0xE0, (lo & 0x1C) << 3, (lo << 6) & 0xFF, 255);
    case D3DFMT_A8R8G8B8:
        return rgba(word32 >> 16, word32 >> 8, word32, word32 >> 24);
    case D3DFMT_A1R5G5B5:
        return rgba((word16 >> 7) & 0xF8, (word16 >> 2) & 0xF8, (word16 << 3) & 0xFF, (word16 & 0x8000) ? 255 : 0);
    case D3DFMT_A4R4G4B4:
        return rgba((word16 >> 4) & 0xF0, word16 & 0xF0, (word16 << 4) & 0xFF, (word16 >> 8) & 0xF0);
    case D3DFMT_A2R10G10B10:
        // The casts to 8 bits drop whatever lies above each 10-bit channel's top 8 bits. The 2-bit
        // alpha times 85 spreads 0 to 3 over 0, 85, 170 and 255.
        return rgba(word32 >> 22, word32 >> 12, word32 >> 2, (word32 >> 30) * 85);
    case D3DFMT_A2B10G10R10:
        return rgba(word32 >> 2, word32 >> 12, word32 >> 22, (word32 >> 30) * 85);
    case D3DFMT_A8R3G3B2:
        return rgba(lo & 0xE0, (lo & 0x1C) << 3, (lo << 6) & 0xFF, hi);
    case D3DFMT_L16:
        return rgba(hi, hi, hi, 255);
    case D3DFMT_A8L8:
        return rgba(lo, lo, lo, hi);
    case D3DFMT_L8:
        return rgba(lo, lo, lo, 255);
    case D3DFMT_A8:
        return rgba(255, 255, 255, lo);
    case D3DFMT_A4L4:
        return rgba((lo << 4) & 0xFF, (lo << 4) & 0xFF, (lo << 4) & 0xFF, lo & 0xF0);
    case D3DFMT_P8:
        // Palette entries are used in stored byte order, as red, green, blue, alpha.
        return rgba(palette[lo * 4], palette[lo * 4 + 1], palette[lo * 4 + 2], palette[lo * 4 + 3]);
    default:
        return rgba(0, 0, 0, 0);
    }
}

// The pixel format a texture raster can have for the decoded picture.
GeUInt32 ByImage(const GeImage *image)
{
    // Takes the format the decoded image calls for and the texture format the driver finds nearest
    // to it, keeping only the pixel-format bits.
    return _geD3D9FindCorrectRasterFormat(geRASTERTYPETEXTURE, _geD3D9ImageFindFormat(image)) &
           geRASTERFORMATPIXELFORMATMASK;
}
} // namespace
