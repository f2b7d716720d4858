// d3d9dds.cpp - reading DDS files into texture rasters (see d3d9dds.h): the
// header and the format it names, device textures made in that format with
// every stored level read straight into them, the flags of the finished
// raster, and textures read by name along the image search path. Sizes are
// bounded, a size whose top levels the file does not hold is refused before
// anything is made, level counts are clamped to what the size allows (each
// cube face still read from its own bytes), volume textures are refused, and
// every level is read only as far as the locked surface reaches.
#include "driver/d3d9/d3d9dds.h"

#include "driver/d3d9/d3d9ddsfile.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "geimage.h"
#include "geraster.h"
#include "getexture.h"
#include "plcore/gestream.h"
#include "plcore/gestring.h"
#include "tool/fsyst/gefile.h"

#include <cstring>
#include <string>

namespace
{
constexpr GeUInt32 DDSMAGIC = 0x20534444;
constexpr GeUInt32 HEADERBYTES = 124;
constexpr GeUInt32 FOURCCDXT1 = 0x31545844;
constexpr GeUInt32 FOURCCDXT5 = 0x35545844;
// Cube faces in file order: +X, -X, +Y, -Y, +Z, -Z.
constexpr GeUInt32 FACEBITS[6] = {0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};

BOOL ReadHeader(GeStream *stream, GeD3D9DDSFile *file);
BOOL FindFormat(GeD3D9DDSFile *file, GeUInt32 fourCC, GeUInt32 greenMask);
BOOL TopLevelsFit(const GeStream *stream, const GeD3D9DDSFile *file);
BOOL FaceStored(const GeD3D9DDSFile *file, GeUInt32 face);
GeRaster *MakeFourCCRaster(const GeD3D9DDSFile *file, BOOL *convert);
GeRaster *MakeRaster(GeStream *stream, const GeD3D9DDSFile *file, BOOL *convert);
BOOL ReadLevels(GeStream *stream, GeRaster *raster, const GeD3D9DDSFile *file);
GeUInt64 LevelFileBytes(const GeD3D9DDSFile *file, GeUInt32 level);
BOOL SkipBytes(GeStream *stream, GeUInt64 bytes);
BOOL ReadFaceLevels(GeStream *stream, GeRaster *raster, const GeD3D9DDSFile *file);
void SetFlags(GeRaster *raster, const GeD3D9DDSFile *file);
BOOL DXT1HasAlpha(GeRaster *raster);
BOOL DXT1BlockHasAlpha(const GeUInt8 *block, GeInt32 width, GeInt32 height);
GeUInt32 ReadU32(const GeUInt8 *bytes);
} // namespace

GeRaster *GeD3D9RasterStreamReadDDS(GeStream *stream)
{
    GeD3D9DDSFile file;
    if (!ReadHeader(stream, &file))
    {
        return NULL;
    }
    if (!TopLevelsFit(stream, &file))
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    BOOL convert = FALSE;
    GeRaster *raster =
        file.group == D3D9DDSFOURCC ? MakeFourCCRaster(&file, &convert) : MakeRaster(stream, &file, &convert);
    if (convert)
    {
        GED3D9MESSAGE("GeD3D9RasterStreamReadDDS", file.group == D3D9DDSFOURCC
                                                       ? "Compressed texture format not supported, converting to "
                                                         "a default texture format."
                                                       : "Texture format or dimensions not supported, converting to "
                                                         "a default texture.");
        return D3D9RasterReadDDSConverted(stream, &file);
    }
    if (raster == NULL)
    {
        return NULL;
    }
    if (!ReadLevels(stream, raster, &file))
    {
        GeRasterDestroy(raster);
        return NULL;
    }
    SetFlags(raster, &file);
    return raster;
}

BOOL GeD3D9RasterIsCompressed(const GeRaster *raster)
{
    if (raster == NULL)
    {
        GED3D9ASSERTTEXT("NULL != raster");
        return FALSE;
    }
    return GED3D9RASTEREXT(raster)->compressed;
}

BOOL D3D9IsDXT(D3DFORMAT format)
{
    return (GeUInt32)format >= FOURCCDXT1 && (GeUInt32)format <= FOURCCDXT5;
}

GeUInt32 D3D9DXTBlockBytes(D3DFORMAT format)
{
    return (GeUInt32)format == FOURCCDXT1 ? 8 : 16;
}

GeTexture *GeD3D9DDSTextureRead(const GeChar *name)
{
    if (name == NULL)
    {
        GED3D9ASSERTTEXT("NULL != name");
        return NULL;
    }
    const GeChar *path = GeImageGetPath();
    if (_geOsPathIsAbsolute(name) || path == NULL || path[0] == '\0')
    {
        const std::string file = std::string(name) + ".dds";
        const GeChar *slash = std::strrchr(name, '\\');
        if (GeFexist(file.c_str()))
        {
            return geD3D9DXTTextureRead(slash != NULL ? slash + 1 : name, file.c_str());
        }
    }
    else
    {
        for (const GeChar *element = path; *element != '\0';)
        {
            const GeChar *end = std::strchr(element, ';');
            const size_t length = end != NULL ? (size_t)(end - element) : std::strlen(element);
            const std::string file = std::string(element, length) + name + ".dds";
            if (GeFexist(file.c_str()))
            {
                return geD3D9DXTTextureRead(name, file.c_str());
            }
            element += length + (end != NULL ? 1 : 0);
        }
    }
    GEERROR(E_GE_READTEXMASK, name, "(null)");
    return NULL;
}

GeTexture *geD3D9DXTTextureRead(const GeChar *textureName, const GeChar *fileName)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, fileName);
    if (stream == NULL)
    {
        return NULL;
    }
    GeRaster *raster = GeD3D9RasterStreamReadDDS(stream);
    GeStreamClose(stream, NULL);
    if (raster == NULL)
    {
        return NULL;
    }
    GeTexture *texture = GeTextureCreate(raster);
    if (texture == NULL)
    {
        GED3D9ASSERTTEXT("NULL != texture");
        GeRasterDestroy(raster);
        return NULL;
    }
    GeTextureSetFilterMode(texture, (GeRasterGetFormat(raster) & geRASTERFORMATMIPMAP) ? geFILTERLINEARMIPLINEAR
                                                                                       : geFILTERLINEAR);
    GeTextureSetName(texture, textureName);
    return texture;
}

namespace
{
BOOL ReadHeader(GeStream *stream, GeD3D9DDSFile *file)
{
    GeUInt8 magic[4];
    GeUInt8 header[HEADERBYTES];
    if (GeStreamRead(stream, magic, 4) != 4 || ReadU32(magic) != DDSMAGIC ||
        GeStreamRead(stream, header, HEADERBYTES) != HEADERBYTES)
    {
        return FALSE;
    }
    *file = GeD3D9DDSFile{};
    file->flags = ReadU32(header + 4);
    if ((file->flags & 0x1007) == 0)
    {
        GED3D9MESSAGE("GeD3D9RasterStreamReadDDS", "This is not a texture");
        return FALSE;
    }
    file->height = ReadU32(header + 8);
    file->width = ReadU32(header + 12);
    file->pitch = ReadU32(header + 16);
    file->pixelFlags = ReadU32(header + 76);
    file->bitCount = ReadU32(header + 84);
    file->redMask = ReadU32(header + 88);
    file->blueMask = ReadU32(header + 96);
    file->alphaMask = ReadU32(header + 100);
    file->caps2 = ReadU32(header + 108);
    if (file->width == 0 || file->height == 0 || file->width > D3D9DDSMAXSIDE || file->height > D3D9DDSMAXSIDE)
    {
        return FALSE;
    }
    // A volume (the volume cap, or a depth of 2 or more that the depth flag
    // makes valid) stores slices this reader cannot make a raster of.
    if ((file->caps2 & 0x200000) || ((file->flags & 0x800000) && ReadU32(header + 20) >= 2))
    {
        GED3D9MESSAGE("GeD3D9RasterStreamReadDDS", "Volume texture not supported");
        return FALSE;
    }
    file->mipmapped = (file->flags & 0x20000) != 0;
    file->cube = (ReadU32(header + 104) & 0x8) && (file->caps2 & 0xFE00);
    // Cube faces are square: a cube file of another shape cannot be one.
    if (file->cube && file->width != file->height)
    {
        GED3D9MESSAGE("GeD3D9RasterStreamReadDDS", "Cube texture faces are not square");
        return FALSE;
    }
    // No more levels than halving the larger side down to 1 gives.
    const GeUInt32 side = file->width > file->height ? file->width : file->height;
    const GeUInt32 maxLevels = (GeUInt32)_geD3D9FindMSB((GeInt32)side) + 1;
    const GeUInt32 count = ReadU32(header + 24);
    file->storedLevels = !file->mipmapped || count == 0 ? 1 : count;
    file->levels = file->storedLevels > maxLevels ? maxLevels : file->storedLevels;
    return FindFormat(file, ReadU32(header + 80), ReadU32(header + 92));
}

// Whether the file still holds the top level of every stored face (and a
// palette before them): the texture is made at the size the header claims,
// so that size must be in the file first.
BOOL TopLevelsFit(const GeStream *stream, const GeD3D9DDSFile *file)
{
    GeUInt64 faces = 1;
    if (file->cube)
    {
        faces = 0;
        for (GeUInt32 face = 0; face < 6; face++)
        {
            faces += FaceStored(file, face) ? 1 : 0;
        }
    }
    const GeUInt64 palette = file->format == D3DFMT_P8 ? 1024 : 0;
    return palette + faces * D3D9LevelBytesAtLeast(file->format, file->width, file->height) <=
           _geStreamGetRemaining(stream);
}

// A format the file's masks may describe, with the raster format of its cube
// faces (0 where cube textures cannot take it).
struct FormatRow
{
    BOOL matches;
    D3DFORMAT format;
    GeUInt32 cubePixelFormat;
};

// The first matching row gives the file its formats; FALSE when none does.
template <size_t N> BOOL TakeFirstMatch(GeD3D9DDSFile *file, const FormatRow (&rows)[N])
{
    for (const FormatRow &row : rows)
    {
        if (row.matches)
        {
            file->format = row.format;
            file->cubePixelFormat = row.cubePixelFormat;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FindFormat(GeD3D9DDSFile *file, GeUInt32 fourCC, GeUInt32 greenMask)
{
    const GeUInt32 red = file->redMask;
    const GeUInt32 blue = file->blueMask;
    const GeUInt32 alpha = file->alphaMask;
    const GeUInt32 bits = file->bitCount;
    switch (file->pixelFlags)
    {
    case 0x4:
        // No Direct3D format lies above the largest signed 32-bit value.
        if (fourCC == 0 || fourCC > 0x7FFFFFFF)
        {
            return FALSE;
        }
        file->group = D3D9DDSFOURCC;
        file->format = (D3DFORMAT)fourCC;
        return TRUE;
    case 0x40: {
        file->group = D3D9DDSRGB;
        const FormatRow rows[] = {{bits == 24, D3DFMT_R8G8B8, geRASTERFORMAT888},
                                  {red == 0xFF0000, D3DFMT_X8R8G8B8, geRASTERFORMAT888},
                                  {red == 0xF800, D3DFMT_R5G6B5, geRASTERFORMAT565},
                                  {red == 0xE0, D3DFMT_R3G3B2, 0}};
        return TakeFirstMatch(file, rows);
    }
    case 0x41: {
        file->group = D3D9DDSRGBA;
        const FormatRow rows[] = {{red == 0xFF0000, D3DFMT_A8R8G8B8, geRASTERFORMAT8888},
                                  {red == 0x7C00, D3DFMT_A1R5G5B5, geRASTERFORMAT1555},
                                  {red == 0xF00, D3DFMT_A4R4G4B4, geRASTERFORMAT4444},
                                  {red == 0x3FF, D3DFMT_A2R10G10B10, 0},
                                  {blue == 0x3FF, D3DFMT_A2B10G10R10, 0},
                                  {red == 0xE0, D3DFMT_A8R3G3B2, 0}};
        return TakeFirstMatch(file, rows);
    }
    default: {
        file->group = D3D9DDSOTHER;
        const FormatRow rows[] = {
            {bits == 16 && red == 0xFFFF, D3DFMT_L16, 0},
            {bits == 16 && red == 0xFF && alpha == 0xFF00, D3DFMT_A8L8, 0},
            {bits == 8 && red == 0xFF, D3DFMT_L8, 0},
            {bits == 8 && alpha == 0xFF, D3DFMT_A8, 0},
            {bits == 8 && red == 0xF && alpha == 0xF0, D3DFMT_A4L4, 0},
            {bits == 8 && red == 0 && greenMask == 0 && blue == 0 && alpha == 0, D3DFMT_P8, 0},
        };
        return TakeFirstMatch(file, rows);
    }
    }
}

// A device texture in the file's FourCC format; *convert when the device
// has no such plain texture.
GeRaster *MakeFourCCRaster(const GeD3D9DDSFile *file, BOOL *convert)
{
    const D3DFORMAT format = file->format;
    if (file->cube && !_geD3D9CheckValidCubeTextureFormat(format))
    {
        GED3D9MESSAGE("GeD3D9RasterStreamReadDDS", "Cube texture format not supported");
        return NULL;
    }
    if (!file->cube && !_geD3D9CheckValidTextureFormat(format))
    {
        *convert = TRUE;
        return NULL;
    }
    const GeUInt32 mipmap = file->mipmapped ? geRASTERFORMATMIPMAP : 0;
    GeRaster *raster = GeRasterCreate((GeInt32)file->width, (GeInt32)file->height, 0,
                                      (GeInt32)(mipmap | geRASTERTYPETEXTURE | geRASTERDONTALLOCATE));
    if (raster == NULL)
    {
        return NULL;
    }
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    ext->compressed = D3D9IsDXT(format);
    if (file->cube)
    {
        if (!_geD3D9CubeRasterCreate(raster, (GeUInt32)format, (GeInt32)file->levels))
        {
            GeRasterDestroy(raster);
            return NULL;
        }
        return raster;
    }
    IDirect3DTexture9 *texture = NULL;
    if (FAILED(GED3D9CHECK(_GeD3DDevice->CreateTexture(file->width, file->height, file->levels, 0, format,
                                                       D3DPOOL_MANAGED, &texture, NULL),
                           "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, levels, 0, "
                           "(D3DFORMAT)rasExt->d3dFormat, D3DPOOL_MANAGED, &(rasExt->texture), NULL)")))
    {
        GeRasterDestroy(raster);
        return NULL;
    }
    raster->cFlags &= (GeUInt8)~geRASTERDONTALLOCATE;
    ext->texture = texture;
    ext->d3dFormat = format;
    _geD3D9RasterCounts.NumTextureRasters++;
    return raster;
}

// Uncompressed formats; *convert when the device lacks the format or would
// change the size.
GeRaster *MakeRaster(GeStream *stream, const GeD3D9DDSFile *file, BOOL *convert)
{
    const D3DFORMAT format = file->format;
    const GeUInt32 mipmap = file->mipmapped ? geRASTERFORMATMIPMAP : 0;
    GeInt32 width = (GeInt32)file->width;
    GeInt32 height = (GeInt32)file->height;
    _geD3D9CheckRasterSize(&width, &height, mipmap | geRASTERTYPETEXTURE);
    const BOOL sizeKept = width == (GeInt32)file->width && height == (GeInt32)file->height;
    if (file->cube)
    {
        if (file->cubePixelFormat == 0 || !_geD3D9CheckValidCubeTextureFormat(format))
        {
            GED3D9MESSAGE("GeD3D9RasterStreamReadDDS", "Cube texture format not supported");
            return NULL;
        }
        if (!sizeKept)
        {
            return NULL;
        }
        GeRaster *raster = GeRasterCreate(
            width, height, 0, (GeInt32)(file->cubePixelFormat | mipmap | geRASTERTYPETEXTURE | geRASTERDONTALLOCATE));
        if (raster != NULL && !_geD3D9CubeRasterCreate(raster, (GeUInt32)format, (GeInt32)file->levels))
        {
            GeRasterDestroy(raster);
            return NULL;
        }
        return raster;
    }
    if (!(format == D3DFMT_R5G6B5 || format == D3DFMT_A1R5G5B5 || _geD3D9CheckValidTextureFormat(format)) || !sizeKept)
    {
        *convert = TRUE;
        return NULL;
    }
    GeRaster *raster = GeD3D9RasterCreate(file->width, file->height, (GeUInt32)format, mipmap | geRASTERTYPETEXTURE);
    if (raster == NULL || format != D3DFMT_P8)
    {
        return raster;
    }
    GeUInt8 *palette = GeRasterLockPalette(raster, geRASTERLOCKWRITE);
    const BOOL read = palette != NULL && GeStreamRead(stream, palette, 1024) == 1024;
    if (palette != NULL)
    {
        GeRasterUnlockPalette(raster);
    }
    if (!read)
    {
        GeRasterDestroy(raster);
        return NULL;
    }
    return raster;
}

// +X is stored when the cube bit or its own bit is set, the others only
// when theirs is.
BOOL FaceStored(const GeD3D9DDSFile *file, GeUInt32 face)
{
    return (file->caps2 & FACEBITS[face]) || (face == 0 && (file->caps2 & 0x200));
}

// A cube's faces are read one after another, each from its own bytes: the
// 1 x 1 levels a face stores past what its size allows are passed over to
// reach the next face (after the last face, as after a plain texture's
// levels, they are not needed).
BOOL ReadLevels(GeStream *stream, GeRaster *raster, const GeD3D9DDSFile *file)
{
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    if (!file->cube)
    {
        return ReadFaceLevels(stream, raster, file);
    }
    const GeUInt64 extra = (GeUInt64)(file->storedLevels - file->levels) * LevelFileBytes(file, file->levels);
    BOOL first = TRUE;
    for (GeUInt32 face = 0; face < 6; face++)
    {
        if (!FaceStored(file, face))
        {
            continue;
        }
        if (!first && !SkipBytes(stream, extra))
        {
            return FALSE;
        }
        first = FALSE;
        ext->face = (GeUInt8)face;
        if (!ReadFaceLevels(stream, raster, file))
        {
            return FALSE;
        }
    }
    return TRUE;
}

// The bytes a level takes in the file, whole 4 x 4 blocks covering a
// compressed one: ceil(w / 4) x ceil(h / 4) of them.
GeUInt64 LevelFileBytes(const GeD3D9DDSFile *file, GeUInt32 level)
{
    const GeUInt32 w = level < 32 && (file->width >> level) > 0 ? file->width >> level : 1;
    const GeUInt32 h = level < 32 && (file->height >> level) > 0 ? file->height >> level : 1;
    return D3D9LevelBytesAtLeast(file->format, w, h);
}

// FALSE when the stream ends first; no stream holds 4 GiB more.
BOOL SkipBytes(GeStream *stream, GeUInt64 bytes)
{
    return bytes <= 0xFFFFFFFFu && GeStreamSkip(stream, (GeUInt32)bytes) != NULL;
}

// Every level of the current face that the raster is made with: into the
// raster where it has the level, else passed over as the file stores it.
BOOL ReadFaceLevels(GeStream *stream, GeRaster *raster, const GeD3D9DDSFile *file)
{
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    const GeUInt32 rasterLevels = (GeUInt32)((IDirect3DBaseTexture9 *)ext->texture)->GetLevelCount();
    const BOOL dxt = D3D9IsDXT(ext->d3dFormat);
    for (GeUInt32 level = 0; level < file->levels; level++)
    {
        if (level >= rasterLevels)
        {
            if (!SkipBytes(stream, LevelFileBytes(file, level)))
            {
                return FALSE;
            }
            continue;
        }
        // With the mipmap bit only, so that level 0 may be written alone.
        const GeUInt8 format = raster->cFormat;
        raster->cFormat &= (GeUInt8) ~(geRASTERFORMATAUTOMIPMAP >> 8);
        GeUInt8 *pixels = GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKWRITE);
        raster->cFormat = format;
        if (pixels == NULL)
        {
            return FALSE;
        }
        // A compressed level's pitch covers a row of 4 x 4 blocks, and a
        // level of any height holds its partial last row of blocks whole.
        const GeUInt64 pitch = (GeUInt32)raster->stride;
        const GeUInt64 height = D3D9TextureLevelHeight(ext, level);
        const GeUInt64 rows = dxt ? (height + 3) / 4 : height;
        const GeUInt64 bytes = pitch * rows;
        const BOOL read =
            bytes <= 0xFFFFFFFFu && (bytes == 0 || GeStreamRead(stream, pixels, (GeUInt32)bytes) == bytes);
        GeRasterUnlock(raster);
        if (!read)
        {
            return FALSE;
        }
    }
    return TRUE;
}

void SetFlags(GeRaster *raster, const GeD3D9DDSFile *file)
{
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    const GeUInt32 format = (GeUInt32)file->format;
    const GeUInt8 mipBits = raster->cFormat & 0xF0;
    if (file->group != D3D9DDSFOURCC)
    {
        ext->alpha = (file->pixelFlags & 0x1) || file->alphaMask != 0;
        return;
    }
    GeUInt32 pixelFormat = 0;
    if (D3D9IsDXT(file->format))
    {
        ext->alpha = format == FOURCCDXT1 ? DXT1HasAlpha(raster) : TRUE;
        raster->depth = 16;
        pixelFormat = format != FOURCCDXT1 ? geRASTERFORMAT4444 : ext->alpha ? geRASTERFORMAT1555 : geRASTERFORMAT565;
    }
    else if (format < MAX_PIXEL_FORMATS)
    {
        ext->alpha = _geD3D9FormatTable[format].alpha;
        raster->depth = _geD3D9FormatTable[format].depth;
        pixelFormat = _geD3D9FormatTable[format].rasterFormat & geRASTERFORMATPIXELFORMATMASK;
    }
    else
    {
        // A format the device knows and the driver does not: nothing to say.
        ext->alpha = 0;
    }
    raster->cFormat = (GeUInt8)(mipBits | (pixelFormat >> 8));
}

// Whether a pixel of any level takes the transparent colour of a
// three-colour block; only the level's real pixels count.
BOOL DXT1HasAlpha(GeRaster *raster)
{
    const GeInt32 levels = (GeInt32)((IDirect3DBaseTexture9 *)GED3D9RASTEREXT(raster)->texture)->GetLevelCount();
    for (GeInt32 level = 0; level < levels; level++)
    {
        const GeUInt8 *pixels = GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKREAD);
        if (pixels == NULL)
        {
            continue;
        }
        BOOL alpha = FALSE;
        const GeInt32 height = (GeInt32)D3D9TextureLevelHeight(GED3D9RASTEREXT(raster), (UINT)level);
        const GeInt32 blockBytes = (GeInt32)D3D9DXTBlockBytes(D3DFMT_DXT1);
        const GeInt32 columns = (raster->width + 3) / 4;
        const GeInt32 rows = (height + 3) / 4;
        for (GeInt32 by = 0; by < rows && !alpha; by++)
        {
            const GeUInt8 *row = pixels + (size_t)by * raster->stride;
            for (GeInt32 bx = 0; bx < columns && !alpha; bx++)
            {
                if ((GeInt64)(bx + 1) * blockBytes > raster->stride)
                {
                    break;
                }
                const GeInt32 blockWidth = raster->width - bx * 4 < 4 ? raster->width - bx * 4 : 4;
                const GeInt32 blockHeight = height - by * 4 < 4 ? height - by * 4 : 4;
                alpha = DXT1BlockHasAlpha(row + bx * blockBytes, blockWidth, blockHeight);
            }
        }
        GeRasterUnlock(raster);
        if (alpha)
        {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL DXT1BlockHasAlpha(const GeUInt8 *block, GeInt32 width, GeInt32 height)
{
    if ((block[0] | block[1] << 8) > (block[2] | block[3] << 8))
    {
        return FALSE;
    }
    for (GeInt32 y = 0; y < height; y++)
    {
        for (GeInt32 x = 0; x < width; x++)
        {
            if (((block[4 + y] >> (2 * x)) & 3) == 3)
            {
                return TRUE;
            }
        }
    }
    return FALSE;
}

GeUInt32 ReadU32(const GeUInt8 *bytes)
{
    return (GeUInt32)bytes[0] | (GeUInt32)bytes[1] << 8 | (GeUInt32)bytes[2] << 16 | (GeUInt32)bytes[3] << 24;
}
} // namespace
