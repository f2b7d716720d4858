// d3d9native.cpp - textures in the driver's native form inside texture
// dictionaries (standard slots 25, 26 and 27, see d3d9native.h): a struct
// chunk with the texture's name, mask, filtering and addressing, the raster's
// formats, size and flags, its palette, and every level of every face as the
// device holds it. Reading refuses anything the device would not hold as
// stored, a size whose top levels the chunk does not hold, and level byte
// counts other than the locked level's (or, for a compressed level, its whole
// rows of blocks, as earlier files stored it).
#include "driver/d3d9/d3d9native.h"

#include "driver/d3d9/d3d9ddsfile.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "geraster.h"
#include "getexture.h"
#include "plcore/gechunk.h"
#include "plcore/gestream.h"

#include <cstring>

namespace
{
constexpr GeUInt32 PLATFORMD3D9 = 9;
constexpr GeUInt32 HEADERBYTES = 72;
constexpr GeUInt32 RASTERBYTES = 16;
constexpr GeUInt8 FLAGALPHA = 0x01;
constexpr GeUInt8 FLAGCUBE = 0x02;
constexpr GeUInt8 FLAGAUTOMIPMAP = 0x04;
constexpr GeUInt8 FLAGCOMPRESSED = 0x08;

// The raster part of the body, in file order.
struct NativeRaster
{
    GeUInt32 format;
    GeUInt32 d3dFormat;
    GeUInt16 width;
    GeUInt16 height;
    GeUInt8 depth;
    GeUInt8 numLevels;
    GeUInt8 type;
    GeUInt8 flags;
};

GeUInt32 PaletteBytes(GeUInt32 format);
GeUInt32 StoredLevels(const GeRaster *raster);
GeUInt64 LevelBytes(const GeRaster *raster, const GeD3D9RasterExt *ext, UINT level);
GeUInt64 WholeBlockRowBytes(const GeRaster *raster, const GeD3D9RasterExt *ext, UINT level);
BOOL LevelsSize(GeRaster *raster, GeUInt32 *size);
BOOL ReadStructStart(GeStream *stream, GeUInt8 *header, NativeRaster *stored);
BOOL StoredLevelsFit(const GeStream *stream, const NativeRaster *stored);
GeRaster *MakeStoredRaster(const NativeRaster *stored);
GeRaster *MakeRaster(const NativeRaster *stored);
BOOL ReadPixels(GeStream *stream, GeRaster *raster, const NativeRaster *stored);
GeTexture *MakeTexture(GeRaster *raster, const GeUInt8 *header);
GeRaster *MakeDeviceTexture(const NativeRaster *stored);
BOOL ReadLevels(GeStream *stream, GeRaster *raster, const NativeRaster *stored);
BOOL CubeMipmapsFiltered(void);
GeUInt32 ReadU32(const GeUInt8 *bytes);
void PutU32(GeUInt8 *bytes, GeUInt32 value);
} // namespace

BOOL _geD3D9NativeTextureGetSize(void *sizeOut, void *textureIn, GeInt32 /*in*/)
{
    const GeTexture *texture = (const GeTexture *)textureIn;
    GeUInt32 size = 12 + HEADERBYTES;
    if (texture->raster != NULL)
    {
        GeUInt32 levels = 0;
        if (!LevelsSize(texture->raster, &levels))
        {
            return FALSE;
        }
        size = 12 + HEADERBYTES + RASTERBYTES + PaletteBytes(GeRasterGetFormat(texture->raster)) + levels;
    }
    *(GeUInt32 *)sizeOut = size;
    return TRUE;
}

BOOL _geD3D9NativeTextureWrite(void *streamIn, void *textureIn, GeInt32 /*in*/)
{
    GeStream *stream = (GeStream *)streamIn;
    GeTexture *texture = (GeTexture *)textureIn;
    GeRaster *raster = texture->raster;
    if (raster == NULL)
    {
        GED3D9ASSERTTEXT("texture->raster != NULL");
        return FALSE;
    }
    GeUInt32 size = 0;
    if (!_geD3D9NativeTextureGetSize(&size, texture, 0) ||
        _geStreamWriteVersionedChunkHeader(stream, geID_STRUCT, (GeInt32)(size - 12), geLIBRARYCURRENTVERSION,
                                           geLIBRARYCURRENTBUILD) == NULL)
    {
        return FALSE;
    }
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    GEASSERT(ext->d3dFormat > 0);

    GeUInt8 body[HEADERBYTES + RASTERBYTES] = {};
    PutU32(body, PLATFORMD3D9);
    PutU32(body + 4, (texture->filterAddressing & 0xFF) | (GeTextureGetAddressingU(texture) & 0xF) << 8 |
                         (GeTextureGetAddressingV(texture) & 0xF) << 12);
    std::memcpy(body + 8, texture->name, 32);
    std::memcpy(body + 40, texture->mask, 32);
    const GeUInt32 format = (GeUInt32)GeRasterGetFormat(raster);
    PutU32(body + 72, format);
    PutU32(body + 76, (GeUInt32)ext->d3dFormat);
    body[80] = (GeUInt8)raster->width;
    body[81] = (GeUInt8)(raster->width >> 8);
    body[82] = (GeUInt8)raster->height;
    body[83] = (GeUInt8)(raster->height >> 8);
    body[84] = (GeUInt8)raster->depth;
    body[85] = (GeUInt8)GeRasterGetNumLevels(raster);
    body[86] = raster->cType;
    body[87] = (GeUInt8)((ext->alpha ? FLAGALPHA : 0) | (ext->cube ? FLAGCUBE : 0) |
                         (ext->automipmapgen ? FLAGAUTOMIPMAP : 0) | (ext->compressed ? FLAGCOMPRESSED : 0));
    if (GeStreamWrite(stream, body, sizeof(body)) == NULL)
    {
        return FALSE;
    }

    const GeUInt32 paletteBytes = PaletteBytes(format);
    if (paletteBytes != 0)
    {
        const GeUInt8 *palette = GeRasterLockPalette(raster, geRASTERLOCKREAD);
        if (palette == NULL)
        {
            return FALSE;
        }
        const BOOL written = GeStreamWrite(stream, palette, paletteBytes) != NULL;
        GeRasterUnlockPalette(raster);
        if (!written)
        {
            return FALSE;
        }
    }

    const GeUInt32 faces = ext->cube ? 6 : 1;
    const GeUInt32 levels = StoredLevels(raster);
    ext->face = 0;
    for (GeUInt32 face = 0; face < faces; face++, ext->face = (GeUInt8)face)
    {
        for (GeUInt32 level = 0; level < levels; level++)
        {
            const GeUInt8 *pixels = GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKREAD);
            if (pixels == NULL)
            {
                GED3D9ASSERTTEXT("NULL != pixels");
                return FALSE;
            }
            const GeUInt32 bytes = (GeUInt32)LevelBytes(raster, ext, level);
            GeUInt8 count[4];
            PutU32(count, bytes);
            const BOOL written =
                GeStreamWrite(stream, count, 4) != NULL && GeStreamWrite(stream, pixels, bytes) != NULL;
            GeRasterUnlock(raster);
            if (!written)
            {
                return FALSE;
            }
        }
    }
    return TRUE;
}

BOOL _geD3D9NativeTextureRead(void *streamIn, void *textureOut, GeInt32 /*in*/)
{
    GeStream *stream = (GeStream *)streamIn;
    GeUInt8 header[HEADERBYTES];
    NativeRaster stored;
    if (!ReadStructStart(stream, header, &stored))
    {
        return FALSE;
    }
    if (!StoredLevelsFit(stream, &stored))
    {
        GEERROR(E_GE_RANGE);
        return FALSE;
    }

    GeRaster *raster = MakeStoredRaster(&stored);
    if (raster == NULL)
    {
        return FALSE;
    }
    if (!ReadPixels(stream, raster, &stored))
    {
        GeRasterDestroy(raster);
        return FALSE;
    }
    GeTexture *texture = MakeTexture(raster, header);
    if (texture == NULL)
    {
        GeRasterDestroy(raster);
        return FALSE;
    }
    *(GeTexture **)textureOut = texture;
    return TRUE;
}

namespace
{
// The struct chunk's texture header and raster record: FALSE when either
// cannot be read or the texture is another platform's.
BOOL ReadStructStart(GeStream *stream, GeUInt8 *header, NativeRaster *stored)
{
    // The chunk search refuses versions outside the ones this engine reads.
    if (!GeStreamFindChunk(stream, geID_STRUCT, NULL, NULL))
    {
        return FALSE;
    }
    if (GeStreamRead(stream, header, HEADERBYTES) != HEADERBYTES)
    {
        return FALSE;
    }
    // Another platform's texture is data this driver cannot hold.
    if (ReadU32(header) != PLATFORMD3D9)
    {
        GEERROR(E_GE_RANGE);
        return FALSE;
    }
    GeUInt8 bytes[RASTERBYTES];
    if (GeStreamRead(stream, bytes, RASTERBYTES) != RASTERBYTES)
    {
        return FALSE;
    }
    stored->format = ReadU32(bytes);
    stored->d3dFormat = ReadU32(bytes + 4);
    stored->width = (GeUInt16)(bytes[8] | bytes[9] << 8);
    stored->height = (GeUInt16)(bytes[10] | bytes[11] << 8);
    stored->depth = bytes[12];
    stored->numLevels = bytes[13];
    stored->type = bytes[14];
    stored->flags = bytes[15];
    return TRUE;
}

// The raster as stored, or NULL when the device would not hold it as such.
GeRaster *MakeStoredRaster(const NativeRaster *stored)
{
    GeRaster *raster = MakeRaster(stored);
    if (raster == NULL)
    {
        return NULL;
    }
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    if ((stored->flags & FLAGAUTOMIPMAP) && !ext->automipmapgen)
    {
        GED3D9MESSAGE("_geD3D9NativeTextureRead", "Auto mipmap generation not supported.");
        GeRasterDestroy(raster);
        return NULL;
    }
    if ((GeUInt32)GeRasterGetFormat(raster) != stored->format || (GeUInt32)ext->d3dFormat != stored->d3dFormat ||
        raster->width != stored->width || raster->height != stored->height)
    {
        GED3D9MESSAGE("_geD3D9NativeTextureRead", "Texture format or dimensions not supported.");
        GeRasterDestroy(raster);
        return NULL;
    }
    return raster;
}

// The palette, then every stored level.
BOOL ReadPixels(GeStream *stream, GeRaster *raster, const NativeRaster *stored)
{
    const GeUInt32 paletteBytes = PaletteBytes(stored->format);
    if (paletteBytes != 0)
    {
        GeUInt8 *palette = GeRasterLockPalette(raster, geRASTERLOCKWRITE);
        const BOOL read = palette != NULL && GeStreamRead(stream, palette, paletteBytes) == paletteBytes;
        if (palette != NULL)
        {
            GeRasterUnlockPalette(raster);
        }
        if (!read)
        {
            return FALSE;
        }
    }
    // Every stored level is written here: the automatic rebuild of the lower
    // levels must not run on each unlock of level 0.
    const GeUInt8 autoMipmap = (GeUInt8)(geRASTERFORMATAUTOMIPMAP >> 8);
    const GeUInt8 hadAutoMipmap = raster->cFormat & autoMipmap;
    raster->cFormat &= (GeUInt8)~autoMipmap;
    const BOOL filled = ReadLevels(stream, raster, stored);
    raster->cFormat |= hadAutoMipmap;
    return filled;
}

// The texture over the raster, with the header's filtering, addressing and
// names.
GeTexture *MakeTexture(GeRaster *raster, const GeUInt8 *header)
{
    GeTexture *texture = GeTextureCreate(raster);
    if (texture == NULL)
    {
        return NULL;
    }
    const GeUInt32 filterAddressing = ReadU32(header + 4);
    GeTextureSetFilterMode(texture, filterAddressing & 0xFF);
    GeTextureSetAddressingU(texture, (filterAddressing >> 8) & 0xF);
    GeTextureSetAddressingV(texture, (filterAddressing >> 12) & 0xF);
    // The name fields are text of at most 31 characters.
    GeChar name[32];
    std::memcpy(name, header + 8, 32);
    name[31] = '\0';
    GeTextureSetName(texture, name);
    std::memcpy(name, header + 40, 32);
    name[31] = '\0';
    GeTextureSetMaskName(texture, name);
    return texture;
}

GeUInt32 PaletteBytes(GeUInt32 format)
{
    return (format & geRASTERFORMATPAL4) ? 128 : (format & geRASTERFORMATPAL8) ? 1024 : 0;
}

GeUInt32 StoredLevels(const GeRaster *raster)
{
    if (GED3D9RASTEREXT(raster)->automipmapgen)
    {
        return 1;
    }
    const GeInt32 levels = GeRasterGetNumLevels(const_cast<GeRaster *>(raster));
    return levels > 0 ? (GeUInt32)levels : 0;
}

// The bytes of the locked level: its pitch times its rows as the device made
// them, rows of 4 x 4 blocks for a compressed format, a partial last row of
// blocks whole.
GeUInt64 LevelBytes(const GeRaster *raster, const GeD3D9RasterExt *ext, UINT level)
{
    const GeUInt64 pitch = (GeUInt32)raster->stride;
    const GeUInt64 height = D3D9TextureLevelHeight(ext, level);
    return pitch * (ext->compressed ? (height + 3) / 4 : height);
}

// The bytes earlier files hold for a locked compressed level: its whole rows
// of blocks only, one row below 4 pixels high. Below 4 pixels and at heights
// that are multiples of 4 this is the level's full size.
GeUInt64 WholeBlockRowBytes(const GeRaster *raster, const GeD3D9RasterExt *ext, UINT level)
{
    const GeUInt64 pitch = (GeUInt32)raster->stride;
    const GeUInt64 height = D3D9TextureLevelHeight(ext, level);
    return pitch * (height < 4 ? 1 : height / 4);
}

// The pixel bytes of every face and level, with their counts; face 0 is
// measured and counted for every face.
BOOL LevelsSize(GeRaster *raster, GeUInt32 *size)
{
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    const GeUInt32 levels = StoredLevels(raster);
    const GeUInt8 face = ext->face;
    ext->face = 0;
    GeUInt64 total = 0;
    for (GeUInt32 level = 0; level < levels; level++)
    {
        if (GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKREAD) == NULL)
        {
            ext->face = face;
            return FALSE;
        }
        total += 4 + LevelBytes(raster, ext, level);
        GeRasterUnlock(raster);
    }
    ext->face = face;
    total *= ext->cube ? 6 : 1;
    if (total > 0xFFFFFFFFu - 0x1000)
    {
        return FALSE;
    }
    *size = (GeUInt32)total;
    return TRUE;
}

// Whether the chunk still holds every face's top level with its byte count
// (and the palette before them): the raster is made at the size the file
// claims, so that size must be in the file first. A texture stores at least
// its top level, in a Direct3D format: none lies above the largest signed
// 32-bit value, and such a word is no value of the format type to size.
BOOL StoredLevelsFit(const GeStream *stream, const NativeRaster *stored)
{
    if (stored->numLevels == 0 || stored->d3dFormat > 0x7FFFFFFF)
    {
        return FALSE;
    }
    const GeUInt64 faces = (stored->flags & FLAGCUBE) ? 6 : 1;
    const GeUInt64 topLevel = 4 + D3D9LevelBytesAtLeast((D3DFORMAT)stored->d3dFormat, stored->width, stored->height);
    return PaletteBytes(stored->format) + faces * topLevel <= _geStreamGetRemaining(stream);
}

GeRaster *MakeRaster(const NativeRaster *stored)
{
    const GeUInt32 type = stored->type;
    if (!(type == geRASTERTYPETEXTURE || type == geRASTERTYPECAMERATEXTURE) || stored->width == 0 ||
        stored->height == 0 || stored->d3dFormat == 0)
    {
        GED3D9MESSAGE("_geD3D9NativeTextureRead", "Texture format or dimensions not supported.");
        return NULL;
    }
    if (stored->flags & (FLAGCOMPRESSED | FLAGCUBE))
    {
        return MakeDeviceTexture(stored);
    }
    const GeUInt32 mipBits = geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP;
    if (stored->format & ~mipBits)
    {
        GeRaster *raster = GeRasterCreate(stored->width, stored->height, stored->depth,
                                          (GeInt32)(type | (stored->format & geRASTERFORMATMASK)));
        if (raster != NULL)
        {
            GED3D9RASTEREXT(raster)->compressed = 0;
        }
        return raster;
    }
    // A plain raster with neither type nor mip bits is no texture.
    const GeUInt32 flags = type | (stored->format & mipBits);
    if (flags == 0)
    {
        GED3D9MESSAGE("_geD3D9NativeTextureRead", "Texture format or dimensions not supported.");
        return NULL;
    }
    return GeD3D9RasterCreate(stored->width, stored->height, stored->d3dFormat, flags);
}

// Compressed and cube textures: made here in the stored Direct3D format.
GeRaster *MakeDeviceTexture(const NativeRaster *stored)
{
    const BOOL compressed = (stored->flags & FLAGCOMPRESSED) != 0;
    const BOOL cube = (stored->flags & FLAGCUBE) != 0;
    const D3DFORMAT d3dFormat = (D3DFORMAT)stored->d3dFormat;
    // Compressed levels are rows of 4 x 4 blocks: only a DXT format has them.
    if (compressed && (!D3D9IsDXT(d3dFormat) || !_geD3D9CheckValidTextureFormat(d3dFormat)))
    {
        GED3D9MESSAGE("_geD3D9NativeTextureRead", "Compressed texture format not supported.");
        return NULL;
    }
    GeRaster *raster =
        GeRasterCreate(stored->width, stored->height, stored->depth,
                       (GeInt32)((stored->format & geRASTERFORMATMASK) | stored->type | geRASTERDONTALLOCATE));
    if (raster == NULL)
    {
        return NULL;
    }
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    const GeUInt32 levels = (stored->format & geRASTERFORMATMIPMAP) ? stored->numLevels : 1;
    const BOOL autoMipmap = (stored->format & geRASTERFORMATMIPMAP) && (stored->format & geRASTERFORMATAUTOMIPMAP);
    HRESULT hr;
    if (cube)
    {
        // The device makes a cube's faces square from the width: a raster of
        // another height would describe faces it does not have.
        if (stored->width != stored->height)
        {
            GeRasterDestroy(raster);
            GED3D9MESSAGE("_geD3D9NativeTextureRead", "Cube texture faces are not square");
            return NULL;
        }
        // A cube is a texture the device fills through locks; a camera
        // texture of six faces is not one this driver can lock or write.
        if (stored->type != geRASTERTYPETEXTURE)
        {
            GeRasterDestroy(raster);
            GED3D9MESSAGE("_geD3D9NativeTextureRead", "Texture format or dimensions not supported.");
            return NULL;
        }
        if (!CubeMipmapsFiltered() && levels > 1)
        {
            GeRasterDestroy(raster);
            GED3D9MESSAGE("_geD3D9NativeTextureRead", "Cube texture mip-mapping not supported");
            return NULL;
        }
        ext->cube = 1;
        ext->automipmapgen = autoMipmap && _geD3D9CheckAutoMipmapGenCubeTextureFormat(d3dFormat);
        IDirect3DCubeTexture9 *texture = NULL;
        hr = _GeD3DDevice->CreateCubeTexture(stored->width, levels, ext->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0,
                                             d3dFormat, D3DPOOL_MANAGED, &texture, NULL);
        ext->texture = texture;
    }
    else
    {
        ext->automipmapgen = autoMipmap && _geD3D9CheckAutoMipmapGenTextureFormat(d3dFormat);
        IDirect3DTexture9 *texture = NULL;
        hr = _GeD3DDevice->CreateTexture(stored->width, stored->height, levels,
                                         ext->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0, d3dFormat, D3DPOOL_MANAGED,
                                         &texture, NULL);
        ext->texture = texture;
    }
    if (FAILED(hr))
    {
        ext->texture = NULL;
        GeRasterDestroy(raster);
        GED3D9MESSAGE("_geD3D9NativeTextureRead", cube ? "Compressed cube texture format not supported."
                                                       : "Compressed texture format not supported.");
        return NULL;
    }
    raster->cFlags &= (GeUInt8)~geRASTERDONTALLOCATE;
    ext->alpha = (stored->flags & FLAGALPHA) != 0;
    ext->compressed = compressed;
    ext->d3dFormat = d3dFormat;
    _geD3D9RasterCounts.NumTextureRasters++;
    return raster;
}

BOOL ReadLevels(GeStream *stream, GeRaster *raster, const NativeRaster *stored)
{
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    const GeUInt32 faces = ext->cube ? 6 : 1;
    const GeUInt32 levels = ext->automipmapgen ? 1 : stored->numLevels;
    ext->face = 0;
    for (GeUInt32 face = 0; face < faces; face++, ext->face = (GeUInt8)face)
    {
        for (GeUInt32 level = 0; level < levels; level++)
        {
            // A level the raster does not have cannot be locked.
            GeUInt8 *pixels = GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKWRITE);
            if (pixels == NULL)
            {
                return FALSE;
            }
            GeUInt8 count[4];
            if (GeStreamRead(stream, count, 4) != 4)
            {
                GeRasterUnlock(raster);
                return FALSE;
            }
            // A level holds exactly its pitch times its rows: more bytes
            // would not fit, fewer would leave the rest unset. Earlier files
            // left out a compressed level's partial last row of blocks: such
            // a level is read as it stands, that row as the device made it.
            const GeUInt32 bytes = ReadU32(count);
            if (bytes != LevelBytes(raster, ext, level) &&
                !(ext->compressed && bytes == WholeBlockRowBytes(raster, ext, level)))
            {
                GeRasterUnlock(raster);
                GEERROR(E_GE_RANGE);
                return FALSE;
            }
            const BOOL read = GeStreamRead(stream, pixels, bytes) == bytes;
            GeRasterUnlock(raster);
            if (!read)
            {
                return FALSE;
            }
        }
    }
    return TRUE;
}

BOOL CubeMipmapsFiltered(void)
{
    return (_GeD3D9DeviceCaps.CubeTextureFilterCaps & (D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR)) != 0;
}

GeUInt32 ReadU32(const GeUInt8 *bytes)
{
    return (GeUInt32)bytes[0] | (GeUInt32)bytes[1] << 8 | (GeUInt32)bytes[2] << 16 | (GeUInt32)bytes[3] << 24;
}

void PutU32(GeUInt8 *bytes, GeUInt32 value)
{
    bytes[0] = (GeUInt8)value;
    bytes[1] = (GeUInt8)(value >> 8);
    bytes[2] = (GeUInt8)(value >> 16);
    bytes[3] = (GeUInt8)(value >> 24);
}
} // namespace
