// d3d9raster.cpp - rasters on the Direct3D 9 device (see d3d9raster.h): format
// choice and device storage by raster type, destruction, explicit-format and
// cube rasters, palette numbers and the video-memory raster list.
#include "driver/d3d9/d3d9raster.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "geraster.h"

#include "platform/win32.h"

#include <cstring>

// Module state.
GeInt32 _geD3D9RasterExtOffset = -1;
GeD3D9FormatInfo _geD3D9FormatTable[MAX_PIXEL_FORMATS];
GeD3D9RasterCounts _geD3D9RasterCounts;
GeD3D9VideoMemoryRaster *_geD3D9VideoMemoryRasters = NULL;
GeInt32 NumVideoMemoryRasters = 0;

const GeD3D9EngineFormatInfo _geD3D9EngineFormatTable[NUMENGINEFORMATS] = {
    {D3DFMT_UNKNOWN, 0, 0},  {D3DFMT_A1R5G5B5, 16, 1}, {D3DFMT_R5G6B5, 16, 0},   {D3DFMT_A4R4G4B4, 16, 1},
    {D3DFMT_L8, 8, 0},       {D3DFMT_A8R8G8B8, 32, 1}, {D3DFMT_X8R8G8B8, 32, 0}, {D3DFMT_D16, 16, 0},
    {D3DFMT_D24X8, 32, 0},   {D3DFMT_D32, 32, 0},      {D3DFMT_X1R5G5B5, 16, 0},
};

namespace
{
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;
constexpr GeUInt32 MEMHINTPALETTEINDICES = 0x1030411;
constexpr GeUInt32 PALETTEINDEXGROWTH = 512;
constexpr GeUInt32 FOURCCDXT1 = 0x31545844;
constexpr GeUInt32 FOURCCDXT5 = 0x35545844;

GeFreeList *VideoMemoryNodeFreeList;
GeFreeList *PaletteFreeList;
GeUInt32 MaxPaletteIndex;
GeUInt16 *PaletteIndexFree;
GeUInt32 NumPaletteIndexFree;
GeUInt32 MaxPaletteIndexFree;

struct FormatTableEntry
{
    D3DFORMAT format;
    GeUInt8 alpha;
    GeUInt8 depth;
    GeUInt16 rasterFormat;
};

const FormatTableEntry FormatTableEntries[] = {
    {D3DFMT_R8G8B8, 0, 24, 0},
    {D3DFMT_A8R8G8B8, 1, 32, geRASTERFORMAT8888},
    {D3DFMT_X8R8G8B8, 0, 32, geRASTERFORMAT888},
    {D3DFMT_R5G6B5, 0, 16, geRASTERFORMAT565},
    {D3DFMT_X1R5G5B5, 0, 16, geRASTERFORMAT555},
    {D3DFMT_A1R5G5B5, 1, 16, geRASTERFORMAT1555},
    {D3DFMT_A4R4G4B4, 1, 16, geRASTERFORMAT4444},
    {D3DFMT_R3G3B2, 0, 8, 0},
    {D3DFMT_A8, 1, 8, 0},
    {D3DFMT_A8R3G3B2, 1, 16, 0},
    {D3DFMT_X4R4G4B4, 0, 16, 0},
    {D3DFMT_A2B10G10R10, 1, 32, 0},
    {D3DFMT_A8B8G8R8, 1, 32, 0},
    {D3DFMT_X8B8G8R8, 0, 32, 0},
    {D3DFMT_G16R16, 0, 32, 0},
    {D3DFMT_A2R10G10B10, 1, 32, 0},
    {D3DFMT_A16B16G16R16, 1, 64, 0},
    {D3DFMT_A8P8, 1, 16, 0},
    {D3DFMT_P8, 0, 8, geRASTERFORMATPAL8},
    {D3DFMT_L8, 0, 8, geRASTERFORMATLUM8},
    {D3DFMT_A8L8, 1, 16, 0},
    {D3DFMT_A4L4, 1, 8, 0},
    {D3DFMT_V8U8, 0, 16, 0},
    {D3DFMT_L6V5U5, 0, 16, 0},
    {D3DFMT_X8L8V8U8, 0, 32, 0},
    {D3DFMT_Q8W8V8U8, 0, 32, 0},
    {D3DFMT_V16U16, 0, 32, 0},
    {D3DFMT_A2W10V10U10, 1, 32, 0},
    {D3DFMT_D16_LOCKABLE, 0, 16, geRASTERFORMAT16},
    {D3DFMT_D32, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D15S1, 0, 16, geRASTERFORMAT16},
    {D3DFMT_D24S8, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D24X8, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D24X4S4, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D16, 0, 16, geRASTERFORMAT16},
    {D3DFMT_L16, 0, 16, 0},
    {D3DFMT_D32F_LOCKABLE, 0, 32, geRASTERFORMAT32},
    {D3DFMT_D24FS8, 0, 32, geRASTERFORMAT32},
    {D3DFMT_Q16W16V16U16, 0, 64, 0},
    {D3DFMT_R16F, 0, 16, 0},
    {D3DFMT_G16R16F, 0, 32, 0},
    {D3DFMT_A16B16G16R16F, 1, 64, 0},
    {D3DFMT_R32F, 0, 32, 0},
    {D3DFMT_G32R32F, 0, 64, 0},
    {D3DFMT_A32B32G32R32F, 1, 128, 0},
    {D3DFMT_CxV8U8, 0, 16, 0},
};

void *geD3D9RasterCtor(void *object, GeInt32 offset, GeInt32 size);
void *geD3D9RasterDtor(void *object, GeInt32 offset, GeInt32 size);
BOOL geD3D9SetRasterFormat(GeRaster *raster, GeUInt32 flags);
BOOL geD3D9CreateTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
BOOL geD3D9CreateCameraTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
BOOL geD3D9CreateZBufferRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
BOOL geD3D9CreateCameraRaster(GeRaster *raster, GeD3D9RasterExt *rasExt);
BOOL CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
BOOL CheckDepthMatch(D3DFORMAT renderTarget, D3DFORMAT depth);
void CountRaster(GeUInt8 type, GeInt32 change);
GeD3D9Palette *TakePalette(void);
GeUInt32 FindAvailablePaletteIndex(void);
const GeD3D9EngineFormatInfo *EngineFormat(GeUInt32 pixelFormat);
} // namespace

GeUInt32 geD3D9FindGeFormat(D3DFORMAT d3dFormat)
{
    if (!((GeUInt32)d3dFormat < MAX_PIXEL_FORMATS))
    {
        GED3D9ASSERTTEXT("d3dFormat < MAX_PIXEL_FORMATS");
        return 0;
    }
    return _geD3D9FormatTable[d3dFormat].rasterFormat;
}

BOOL _geD3D9RasterPluginAttach(void)
{
    _geD3D9RasterExtOffset = GeRasterRegisterPlugin(sizeof(GeD3D9RasterExt), geID_D3D9RASTEREXT,
                                                    geD3D9RasterCtor, geD3D9RasterDtor, NULL);
    if (_geD3D9RasterExtOffset < 0)
    {
        return FALSE;
    }
    std::memset(_geD3D9FormatTable, 0, sizeof(_geD3D9FormatTable));
    for (const FormatTableEntry &entry : FormatTableEntries)
    {
        GeD3D9FormatInfo *info = &_geD3D9FormatTable[entry.format];
        info->alpha = entry.alpha;
        info->depth = entry.depth;
        info->rasterFormat = entry.rasterFormat;
    }
    return TRUE;
}

void _geD3D9RasterOpen(void)
{
    VideoMemoryNodeFreeList = GeFreeListCreate(sizeof(GeD3D9VideoMemoryRaster), 127, 4, MEMHINTDRIVER);
    std::memset(&_geD3D9RasterCounts, 0, sizeof(_geD3D9RasterCounts));
    _geD3D9VideoMemoryRasters = NULL;
    NumVideoMemoryRasters = 0;
}

void _geD3D9RasterClose(void)
{
    GEASSERT(NumVideoMemoryRasters == 0);
    while (_geD3D9VideoMemoryRasters != NULL)
    {
        GeD3D9VideoMemoryRaster *node = _geD3D9VideoMemoryRasters;
        _geD3D9VideoMemoryRasters = node->next;
        GeFreeListFree(VideoMemoryNodeFreeList, node);
    }
    if (VideoMemoryNodeFreeList != NULL)
    {
        GeFreeListDestroy(VideoMemoryNodeFreeList);
        VideoMemoryNodeFreeList = NULL;
    }
    NumVideoMemoryRasters = 0;
    NumPaletteIndexFree = 0;
    MaxPaletteIndexFree = 0;
    MaxPaletteIndex = 0;
    GeFree(PaletteIndexFree);
    PaletteIndexFree = NULL;
    if (PaletteFreeList != NULL)
    {
        GeFreeListDestroy(PaletteFreeList);
        PaletteFreeList = NULL;
    }
    const GeD3D9RasterCounts *c = &_geD3D9RasterCounts;
    if (!(c->NumNormalRasters == 0))
    {
        GED3D9ASSERTTEXT("NumNormalRasters == 0");
    }
    if (!(c->NumTextureRasters == 0))
    {
        GED3D9ASSERTTEXT("NumTextureRasters == 0");
    }
    if (!(c->NumCameraTextureRasters == 0))
    {
        GED3D9ASSERTTEXT("NumCameraTextureRasters == 0");
    }
    if (!(c->NumCameraRasters == 0))
    {
        GED3D9ASSERTTEXT("NumCameraRasters == 0");
    }
    if (!(c->NumZBufferRasters == 0))
    {
        GED3D9ASSERTTEXT("NumZBufferRasters == 0");
    }
}

BOOL _geD3D9RasterCreate(void * /*out*/, void *rasterIn, GeInt32 flags)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    raster->cType = (GeUInt8)(flags & geRASTERTYPEMASK);
    raster->cFlags = (GeUInt8)(flags & 0xF8);
    raster->cpPixels = NULL;
    raster->palette = NULL;
    rasExt->texture = NULL;
    rasExt->palette = NULL;
    rasExt->lockedSurface = NULL;
    rasExt->alpha = 0;
    rasExt->cube = 0;
    rasExt->face = 0;
    rasExt->automipmapgen = 0;
    rasExt->compressed = 0;
    rasExt->d3dFormat = D3DFMT_UNKNOWN;
    rasExt->lockedMipLevel = 0xFF;
    rasExt->window = NULL;

    if (!geD3D9SetRasterFormat(raster, (GeUInt32)flags))
    {
        return FALSE;
    }

    if (raster->width == 0 || raster->height == 0)
    {
        // Placeholder and sub-raster records: no storage.
        raster->cFlags = geRASTERDONTALLOCATE;
        raster->stride = 0;
        if (raster->depth == 0)
        {
            raster->depth = 16;
        }
        if (raster->cType == geRASTERTYPECAMERA)
        {
            CountRaster(raster->cType, 1);
            gxD3D9VideoMemoryRasterListAdd(raster);
        }
        return TRUE;
    }

    switch (raster->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        if (!geD3D9CreateTextureRaster(raster, rasExt))
        {
            return FALSE;
        }
        CountRaster(raster->cType, 1);
        return TRUE;
    case geRASTERTYPECAMERATEXTURE:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        if (!geD3D9CreateCameraTextureRaster(raster, rasExt))
        {
            return FALSE;
        }
        CountRaster(raster->cType, 1);
        gxD3D9VideoMemoryRasterListAdd(raster);
        return TRUE;
    case geRASTERTYPEZBUFFER:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        if (!geD3D9CreateZBufferRaster(raster, rasExt))
        {
            return FALSE;
        }
        CountRaster(raster->cType, 1);
        gxD3D9VideoMemoryRasterListAdd(raster);
        return TRUE;
    case geRASTERTYPECAMERA:
        return geD3D9CreateCameraRaster(raster, rasExt);
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
}

BOOL _geD3D9RasterDestroy(void * /*out*/, void *rasterIn, GeInt32 /*in*/)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);

    for (GeUInt32 stage = 0; stage < 8; stage++)
    {
        if (_geD3D9GEGetRasterStage(stage) == raster)
        {
            _geD3D9GESetRasterStage(NULL, stage);
        }
    }

    if (raster->parent != raster)
    {
        if (raster->cType == geRASTERTYPECAMERA)
        {
            CountRaster(raster->cType, -1);
            gxD3D9VideoMemoryRasterListRemove(raster);
        }
        return TRUE;
    }

    switch (raster->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        CountRaster(raster->cType, -1);
        if (rasExt->palette != NULL)
        {
            gxD3D9VideoMemoryRasterListRemove(raster);
            AddAvailablePaletteIndex(rasExt->palette->globalindex);
            GeFreeListFree(PaletteFreeList, rasExt->palette);
            rasExt->palette = NULL;
        }
        else if (D3D9IsDepthFormat(rasExt->d3dFormat))
        {
            gxD3D9VideoMemoryRasterListRemove(raster);
        }
        if (rasExt->texture != NULL)
        {
            ((IDirect3DBaseTexture9 *)rasExt->texture)->Release();
            rasExt->texture = NULL;
        }
        return TRUE;
    case geRASTERTYPECAMERATEXTURE:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        CountRaster(raster->cType, -1);
        gxD3D9VideoMemoryRasterListRemove(raster);
        if (rasExt->texture != NULL)
        {
            ((IDirect3DBaseTexture9 *)rasExt->texture)->Release();
            rasExt->texture = NULL;
        }
        return TRUE;
    case geRASTERTYPEZBUFFER:
        if (raster->cFlags & geRASTERDONTALLOCATE)
        {
            return TRUE;
        }
        CountRaster(raster->cType, -1);
        gxD3D9VideoMemoryRasterListRemove(raster);
        if (rasExt->texture != NULL && rasExt->texture != _geD3D9Driver.depthStencil)
        {
            ((IDirect3DSurface9 *)rasExt->texture)->Release();
        }
        rasExt->texture = NULL;
        return TRUE;
    case geRASTERTYPECAMERA:
        CountRaster(raster->cType, -1);
        gxD3D9VideoMemoryRasterListRemove(raster);
        return TRUE;
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
}

GeRaster *GeD3D9RasterCreate(GeUInt32 width, GeUInt32 height, GeUInt32 d3dFormat, GeUInt32 flags)
{
    GEASSERT(width != 0);
    GEASSERT(height != 0);
    GEASSERT(d3dFormat != 0);
    GEASSERT(flags != 0);
    const GeUInt32 type = flags & geRASTERTYPEMASK;
    if (type == geRASTERTYPENORMAL || type == geRASTERTYPEZBUFFER)
    {
        flags &= ~(GeUInt32)(geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP);
    }
    GeRaster *raster = GeRasterCreate((GeInt32)width, (GeInt32)height, 0, (GeInt32)(flags | geRASTERDONTALLOCATE));
    if (raster == NULL)
    {
        return NULL;
    }
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    const D3DFORMAT format = (D3DFORMAT)d3dFormat;
    const BOOL mipmap = (flags & geRASTERFORMATMIPMAP) != 0;
    if (mipmap && (flags & geRASTERFORMATAUTOMIPMAP) && (_GeD3D9DeviceCaps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP))
    {
        rasExt->automipmapgen = _geD3D9Driver.d3d->CheckDeviceFormat(
                                    _geD3D9Driver.adapter, _geD3D9Driver.deviceType, _geD3D9Driver.currentMode.format,
                                    D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, format) == D3D_OK
                                    ? 1
                                    : 0;
    }
    DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    D3DPOOL pool;
    BOOL supported;
    if ((flags & 5) == 5)
    {
        supported = CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format) &&
                    CheckDepthMatch(format, _geD3D9Driver.present.AutoDepthStencilFormat);
        usage |= D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    }
    else if (D3D9IsDepthFormat(format))
    {
        supported = CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, format) &&
                    CheckDepthMatch(_geD3D9Driver.currentMode.format, format);
        usage |= D3DUSAGE_DEPTHSTENCIL;
        pool = D3DPOOL_DEFAULT;
    }
    else
    {
        supported = CheckFormat(0, D3DRTYPE_TEXTURE, format);
        pool = D3DPOOL_MANAGED;
    }
    if (!supported)
    {
        GeRasterDestroy(raster);
        GEMESSAGE("Pixel format not supported for this raster type.");
        return NULL;
    }
    IDirect3DTexture9 *texture = NULL;
    if (FAILED(_GeD3DDevice->CreateTexture(width, height, mipmap ? 0 : 1, usage, format, pool, &texture, NULL)))
    {
        GeRasterDestroy(raster);
        GEMESSAGE("Pixel format not supported.");
        return NULL;
    }
    rasExt->texture = texture;
    if (pool == D3DPOOL_DEFAULT)
    {
        gxD3D9VideoMemoryRasterListAdd(raster);
    }
    CountRaster(raster->cType, 1);
    raster->cFlags &= (GeUInt8)~geRASTERDONTALLOCATE;
    raster->cFormat &= 0xF0;
    rasExt->d3dFormat = format;

    if (d3dFormat >= FOURCCDXT1 && d3dFormat <= FOURCCDXT5)
    {
        rasExt->compressed = 1;
        raster->depth = 16;
        if (d3dFormat == FOURCCDXT1)
        {
            rasExt->alpha = 0;
            raster->cFormat |= (GeUInt8)(geRASTERFORMAT565 >> 8);
        }
        else
        {
            rasExt->alpha = 1;
            raster->cFormat |= (GeUInt8)(geRASTERFORMAT4444 >> 8);
        }
    }
    else
    {
        rasExt->compressed = 0;
        if (d3dFormat < MAX_PIXEL_FORMATS)
        {
            const GeD3D9FormatInfo *info = &_geD3D9FormatTable[d3dFormat];
            rasExt->alpha = info->alpha;
            raster->depth = info->depth;
            raster->cFormat |= (GeUInt8)((info->rasterFormat & geRASTERFORMATPIXELFORMATMASK) >> 8);
            if (format == D3DFMT_P8)
            {
                rasExt->palette = TakePalette();
                if (rasExt->palette != NULL)
                {
                    rasExt->palette->globalindex = FindAvailablePaletteIndex();
                }
            }
        }
    }
    return raster;
}

BOOL _geD3D9CubeRasterCreate(GeRaster *raster, GeUInt32 d3dFormat, GeInt32 levels)
{
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    rasExt->d3dFormat = (D3DFORMAT)d3dFormat;
    rasExt->cube = 1;
    if ((_GeD3D9DeviceCaps.CubeTextureFilterCaps & (D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR)) == 0 &&
        levels > 1)
    {
        GEMESSAGE("Cube texture mip-mapping not supported");
        levels = 1;
    }
    const DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    IDirect3DCubeTexture9 *cube = NULL;
    HRESULT hr;
    if (raster->cType == geRASTERTYPECAMERATEXTURE)
    {
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, (UINT)levels,
                                                         usage | D3DUSAGE_RENDERTARGET, rasExt->d3dFormat,
                                                         D3DPOOL_DEFAULT, &cube, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, levels, "
                         "(rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0) | D3DUSAGE_RENDERTARGET, "
                         "rasExt->d3dFormat, D3DPOOL_DEFAULT, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), NULL)");
        if (SUCCEEDED(hr))
        {
            gxD3D9VideoMemoryRasterListAdd(raster);
        }
    }
    else
    {
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, (UINT)levels, usage,
                                                         rasExt->d3dFormat, D3DPOOL_MANAGED, &cube, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, levels, "
                         "(rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), rasExt->d3dFormat, "
                         "D3DPOOL_MANAGED, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), NULL)");
    }
    if (FAILED(hr))
    {
        return FALSE;
    }
    rasExt->texture = cube;
    raster->cFlags &= (GeUInt8)~geRASTERDONTALLOCATE;
    return TRUE;
}

void _geD3D9CubeRasterSelectFace(GeRaster *raster, GeUInt32 face)
{
    GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(raster);
    GEASSERT(rasExt->cube);
    GEASSERT(face < 6);
    if (rasExt->cube && face < 6)
    {
        rasExt->face = (GeUInt8)face;
    }
}

BOOL _geD3D9RasterIsCubeRaster(const GeRaster *raster)
{
    return GED3D9RASTEREXT(raster)->cube;
}

void gxD3D9VideoMemoryRasterListAdd(GeRaster *raster)
{
    GeD3D9VideoMemoryRaster *node =
        (GeD3D9VideoMemoryRaster *)GeFreeListAlloc(VideoMemoryNodeFreeList, MEMHINTDRIVER);
    if (node == NULL)
    {
        return;
    }
    node->raster = raster;
    node->next = _geD3D9VideoMemoryRasters;
    _geD3D9VideoMemoryRasters = node;
    NumVideoMemoryRasters++;
}

void gxD3D9VideoMemoryRasterListRemove(GeRaster *raster)
{
    GeD3D9VideoMemoryRaster **link = &_geD3D9VideoMemoryRasters;
    while (*link != NULL)
    {
        GeD3D9VideoMemoryRaster *node = *link;
        if (node->raster == raster)
        {
            *link = node->next;
            GeFreeListFree(VideoMemoryNodeFreeList, node);
            NumVideoMemoryRasters--;
            return;
        }
        link = &node->next;
    }
}

void AddAvailablePaletteIndex(GeUInt32 index)
{
    if (!(index < MaxPaletteIndex))
    {
        GED3D9ASSERTTEXT("index < MaxPaletteIndex");
        return;
    }
    if (NumPaletteIndexFree >= MaxPaletteIndexFree)
    {
        const GeUInt32 capacity = MaxPaletteIndexFree + PALETTEINDEXGROWTH;
        GeUInt16 *grown = (GeUInt16 *)(PaletteIndexFree == NULL
                                           ? GeMalloc(capacity * sizeof(GeUInt16), MEMHINTPALETTEINDICES)
                                           : GeRealloc(PaletteIndexFree, capacity * sizeof(GeUInt16),
                                                       MEMHINTPALETTEINDICES));
        if (grown == NULL)
        {
            GED3D9ASSERTTEXT("PaletteIndexFree != NULL");
            return;
        }
        PaletteIndexFree = grown;
        MaxPaletteIndexFree = capacity;
    }
    PaletteIndexFree[NumPaletteIndexFree++] = (GeUInt16)index;
}

BOOL D3D9IsDepthFormat(D3DFORMAT format)
{
    return format >= D3DFMT_D16_LOCKABLE && format <= D3DFMT_D16;
}

BOOL _geD3D9CheckValidZBufferFormat(D3DFORMAT format)
{
    return CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format) &&
           CheckDepthMatch(_geD3D9Driver.currentMode.format, format);
}

BOOL _geD3D9CheckValidTextureFormat(D3DFORMAT format)
{
    return CheckFormat(0, D3DRTYPE_TEXTURE, format);
}

BOOL _geD3D9CheckValidCameraTextureFormat(D3DFORMAT format)
{
    return CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format) &&
           CheckDepthMatch(format, _geD3D9Driver.present.AutoDepthStencilFormat);
}

BOOL _geD3D9CheckValidZBufferTextureFormat(D3DFORMAT format)
{
    return CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, format) &&
           CheckDepthMatch(_geD3D9Driver.currentMode.format, format);
}

BOOL _geD3D9CheckValidCubeTextureFormat(D3DFORMAT format)
{
    return CheckFormat(0, D3DRTYPE_CUBETEXTURE, format);
}

BOOL _geD3D9CheckValidCameraCubeTextureFormat(D3DFORMAT format)
{
    return CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, format) &&
           CheckDepthMatch(format, _geD3D9Driver.present.AutoDepthStencilFormat);
}

// The auto-mipmap checks need the capability and exactly D3D_OK (D3DOK_NOAUTOGEN
// succeeds but generates nothing).
static BOOL CheckAutoMipmap(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    if ((_GeD3D9DeviceCaps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) == 0)
    {
        return FALSE;
    }
    return _geD3D9Driver.d3d->CheckDeviceFormat(_geD3D9Driver.adapter, _geD3D9Driver.deviceType,
                                                _geD3D9Driver.currentMode.format, usage, type, format) == D3D_OK;
}

BOOL _geD3D9CheckAutoMipmapGenTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, format);
}

BOOL _geD3D9CheckAutoMipmapGenCameraTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
}

BOOL _geD3D9CheckAutoMipmapGenCubeTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_CUBETEXTURE, format);
}

BOOL _geD3D9CheckAutoMipmapGenCameraCubeTextureFormat(D3DFORMAT format)
{
    return CheckAutoMipmap(D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, format);
}

D3DFORMAT D3D9ChooseZBufferFormat(void)
{
    if (_geD3D9Driver.zDepth == 16)
    {
        return _geD3D9CheckValidZBufferFormat(D3DFMT_D15S1) ? D3DFMT_D15S1 : D3DFMT_D16;
    }
    const D3DFORMAT candidates[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
    for (D3DFORMAT candidate : candidates)
    {
        if (_geD3D9CheckValidZBufferFormat(candidate))
        {
            return candidate;
        }
    }
    return D3DFMT_D24X8;
}

namespace
{
void *geD3D9RasterCtor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(object);
    if (object != NULL)
    {
        GED3D9RASTEREXT(object)->swapChain = NULL;
    }
    return object;
}

void *geD3D9RasterDtor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(object);
    if (object != NULL)
    {
        GeD3D9RasterExt *rasExt = GED3D9RASTEREXT(object);
        if (rasExt->swapChain != NULL)
        {
            rasExt->swapChain->Release();
            rasExt->swapChain = NULL;
        }
    }
    return object;
}

// Chooses the raster's format word and depth by type; FALSE refuses, after
// recording E_GE_INVRASTERFORMAT where the request itself is wrong.
BOOL geD3D9SetRasterFormat(GeRaster *raster, GeUInt32 flags)
{
    GeUInt32 format = flags & 0xFF00;
    const GeUInt32 pixel = format & geRASTERFORMATPIXELFORMATMASK;
    const GeUInt32 displayDepth = _geD3D9Driver.currentMode.depth;
    GeInt32 depth = 0;

    switch (raster->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
    {
        D3DFORMAT d3dFormat = D3DFMT_UNKNOWN;
        if (pixel == 0 && (format & geRASTERFORMATPAL8))
        {
            if (!_geD3D9CheckValidTextureFormat(D3DFMT_P8))
            {
                return FALSE;
            }
            format |= (_GeD3D9DeviceCaps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) ? geRASTERFORMAT8888
                                                                                      : geRASTERFORMAT888;
            depth = 8;
        }
        else if (pixel == 0)
        {
            if (displayDepth > 16 && _geD3D9CheckValidTextureFormat(D3DFMT_A8R8G8B8))
            {
                format |= geRASTERFORMAT8888;
                depth = 32;
            }
            else if (_geD3D9CheckValidTextureFormat(D3DFMT_A4R4G4B4))
            {
                format |= geRASTERFORMAT4444;
                depth = 16;
            }
            else
            {
                format |= geRASTERFORMAT1555;
                depth = 16;
            }
        }
        else if (format & geRASTERFORMATPAL4)
        {
            GEERROR(E_GE_INVRASTERFORMAT);
            return FALSE;
        }
        else if (format & geRASTERFORMATPAL8)
        {
            const BOOL alphaPalette = (_GeD3D9DeviceCaps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
            if (!_geD3D9CheckValidTextureFormat(D3DFMT_P8) ||
                !(pixel == geRASTERFORMAT888 || (pixel == geRASTERFORMAT8888 && alphaPalette)))
            {
                return FALSE;
            }
            depth = 8;
        }
        else
        {
            const GeD3D9EngineFormatInfo *info = EngineFormat(pixel);
            if (info == NULL)
            {
                GEERROR(E_GE_INVRASTERFORMAT);
                return FALSE;
            }
            d3dFormat = info->d3dFormat;
            const BOOL ok = D3D9IsDepthFormat(d3dFormat) ? _geD3D9CheckValidZBufferTextureFormat(d3dFormat)
                                                     : _geD3D9CheckValidTextureFormat(d3dFormat);
            if (!ok)
            {
                return FALSE;
            }
            depth = info->depth;
        }
        if (!(format & geRASTERFORMATPAL8) && (format & geRASTERFORMATMIPMAP) &&
            (format & geRASTERFORMATAUTOMIPMAP))
        {
            const GeD3D9EngineFormatInfo *info = EngineFormat(format & geRASTERFORMATPIXELFORMATMASK);
            if (info != NULL && _geD3D9CheckAutoMipmapGenTextureFormat(info->d3dFormat))
            {
                GED3D9RASTEREXT(raster)->automipmapgen = 1;
            }
        }
        break;
    }
    case geRASTERTYPECAMERATEXTURE:
        if (pixel == 0)
        {
            if (displayDepth == 16)
            {
                format |= geRASTERFORMAT565;
                depth = 16;
            }
            else if (_geD3D9CheckValidCameraTextureFormat(D3DFMT_X8R8G8B8))
            {
                format |= geRASTERFORMAT888;
                depth = 32;
            }
            else
            {
                format |= geRASTERFORMAT565;
                depth = 16;
            }
        }
        else
        {
            const GeD3D9EngineFormatInfo *info = EngineFormat(pixel);
            if (info == NULL || !_geD3D9CheckValidCameraTextureFormat(info->d3dFormat))
            {
                GEERROR(E_GE_INVRASTERFORMAT);
                return FALSE;
            }
            depth = info->depth;
        }
        if ((format & geRASTERFORMATMIPMAP) && (format & geRASTERFORMATAUTOMIPMAP))
        {
            const GeD3D9EngineFormatInfo *info = EngineFormat(format & geRASTERFORMATPIXELFORMATMASK);
            if (info != NULL && _geD3D9CheckAutoMipmapGenCameraTextureFormat(info->d3dFormat))
            {
                GED3D9RASTEREXT(raster)->automipmapgen = 1;
            }
        }
        break;
    case geRASTERTYPECAMERA:
    {
        const D3DFORMAT backBuffer = _geD3D9Driver.present.BackBufferFormat;
        const GeUInt32 backBufferFormat =
            ((GeUInt32)backBuffer < MAX_PIXEL_FORMATS) ? geD3D9FindGeFormat(backBuffer) : 0;
        if (pixel == 0)
        {
            format = backBufferFormat;
        }
        else if (format != backBufferFormat)
        {
            GEERROR(E_GE_INVRASTERFORMAT);
            return FALSE;
        }
        depth = (GeInt32)displayDepth;
        break;
    }
    case geRASTERTYPEZBUFFER:
        if (pixel == 0)
        {
            if (_geD3D9Driver.zDepth == 16)
            {
                format = geRASTERFORMAT16;
                depth = 16;
            }
            else
            {
                format = geRASTERFORMAT32;
                depth = 32;
            }
        }
        else if (pixel == geRASTERFORMAT16 && _geD3D9Driver.zDepth == 16)
        {
            depth = 16;
        }
        else if (pixel == geRASTERFORMAT32 && _geD3D9Driver.zDepth == 32)
        {
            depth = 32;
        }
        else
        {
            GEERROR(E_GE_INVRASTERFORMAT);
            return FALSE;
        }
        break;
    default:
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    raster->depth = depth;
    raster->cFormat = (GeUInt8)(format >> 8);
    return TRUE;
}

BOOL geD3D9CreateTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    const GeUInt32 format = (GeUInt32)raster->cFormat << 8;
    const GeUInt32 pixel = format & geRASTERFORMATPIXELFORMATMASK;
    const GeD3D9EngineFormatInfo *info = EngineFormat(pixel);
    if (info == NULL)
    {
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    if (format & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4))
    {
        if (pixel != geRASTERFORMAT888 && pixel != geRASTERFORMAT8888)
        {
            GEERROR(E_GE_DEVICEERROR, "Palletized texture can only be geRASTERFORMAT888 or geRASTERFORMAT8888.");
            return FALSE;
        }
        rasExt->palette = TakePalette();
        if (rasExt->palette != NULL)
        {
            rasExt->palette->globalindex = FindAvailablePaletteIndex();
        }
        rasExt->d3dFormat = D3DFMT_P8;
    }
    else
    {
        rasExt->d3dFormat = info->d3dFormat;
    }
    rasExt->alpha = info->alpha;

    const UINT levels = (format & geRASTERFORMATMIPMAP) ? 0 : 1;
    const DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    HRESULT hr;
    if (rasExt->cube)
    {
        IDirect3DCubeTexture9 *cube = NULL;
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, levels, usage, rasExt->d3dFormat,
                                                         D3DPOOL_MANAGED, &cube, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, (rasFormat & "
                         "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                         "rasExt->d3dFormat, D3DPOOL_MANAGED, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), NULL)");
        rasExt->texture = cube;
    }
    else if (D3D9IsDepthFormat(rasExt->d3dFormat))
    {
        IDirect3DTexture9 *texture = NULL;
        hr = GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, 1,
                                                     D3DUSAGE_DEPTHSTENCIL, rasExt->d3dFormat, D3DPOOL_DEFAULT,
                                                     &texture, NULL),
                         "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, 1, "
                         "D3DUSAGE_DEPTHSTENCIL, rasExt->d3dFormat, D3DPOOL_DEFAULT, &(rasExt->texture), NULL)");
        rasExt->texture = texture;
        if (SUCCEEDED(hr))
        {
            gxD3D9VideoMemoryRasterListAdd(raster);
        }
    }
    else
    {
        IDirect3DTexture9 *texture = NULL;
        hr = GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, levels, usage,
                                                     rasExt->d3dFormat, D3DPOOL_MANAGED, &texture, NULL),
                         "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, (rasFormat & "
                         "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                         "rasExt->d3dFormat, D3DPOOL_MANAGED, &(rasExt->texture), NULL)");
        rasExt->texture = texture;
    }
    if (FAILED(hr))
    {
        rasExt->texture = NULL;
        if (rasExt->palette != NULL)
        {
            AddAvailablePaletteIndex(rasExt->palette->globalindex);
            GeFreeListFree(PaletteFreeList, rasExt->palette);
            rasExt->palette = NULL;
        }
        GEERROR(E_GE_DEVICEERROR, "Failed to create texture.");
        return FALSE;
    }
    if (rasExt->palette != NULL)
    {
        gxD3D9VideoMemoryRasterListAdd(raster);
    }
    return TRUE;
}

BOOL geD3D9CreateCameraTextureRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    const GeUInt32 format = (GeUInt32)raster->cFormat << 8;
    if (format & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4))
    {
        GEERROR(E_GE_DEVICEERROR, "geRASTERTYPECAMERATEXTURE can not be palletized.");
        return FALSE;
    }
    const GeD3D9EngineFormatInfo *info = EngineFormat(format & geRASTERFORMATPIXELFORMATMASK);
    if (info == NULL)
    {
        GEERROR(E_GE_INVRASTERFORMAT);
        return FALSE;
    }
    rasExt->d3dFormat = info->d3dFormat;
    rasExt->alpha = info->alpha;
    _GeD3DDevice->EvictManagedResources();

    const UINT levels = (format & geRASTERFORMATMIPMAP) ? 0 : 1;
    const DWORD usage = rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0;
    HRESULT hr;
    void *storage = NULL;
    if (rasExt->cube)
    {
        hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, levels, usage | D3DUSAGE_RENDERTARGET,
                                                         rasExt->d3dFormat, D3DPOOL_DEFAULT,
                                                         (IDirect3DCubeTexture9 **)&storage, NULL),
                         "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, (rasFormat & "
                         "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0) | "
                         "D3DUSAGE_RENDERTARGET, rasExt->d3dFormat, D3DPOOL_DEFAULT, (LPDIRECT3DCUBETEXTURE9 "
                         "*)&(rasExt->texture), NULL)");
    }
    else
    {
        hr = _GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, levels,
                                         usage | D3DUSAGE_RENDERTARGET, rasExt->d3dFormat, D3DPOOL_DEFAULT,
                                         (IDirect3DTexture9 **)&storage, NULL);
    }
    if (hr == D3DERR_OUTOFVIDEOMEMORY)
    {
        GEERROR(E_GE_DEVICEERROR, "Out of video memory. Failed to create raster.");
        return FALSE;
    }
    if (FAILED(hr))
    {
        GEMESSAGE("Device doesn't support camera textures, using normal textures. Backbuffer will be used for "
                  "rendering");
        const D3DFORMAT backBuffer = _geD3D9Driver.present.BackBufferFormat;
        storage = NULL;
        if (rasExt->cube)
        {
            hr = GED3D9CHECK(_GeD3DDevice->CreateCubeTexture((UINT)raster->width, levels, usage, backBuffer,
                                                             D3DPOOL_DEFAULT, (IDirect3DCubeTexture9 **)&storage, NULL),
                             "IDirect3DDevice9_CreateCubeTexture(_GeD3DDevice, raster->width, (rasFormat & "
                             "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                             "Present.BackBufferFormat, D3DPOOL_DEFAULT, (LPDIRECT3DCUBETEXTURE9 *)&(rasExt->texture), "
                             "NULL)");
        }
        else
        {
            hr = GED3D9CHECK(_GeD3DDevice->CreateTexture((UINT)raster->width, (UINT)raster->height, levels, usage,
                                                         backBuffer, D3DPOOL_DEFAULT, (IDirect3DTexture9 **)&storage,
                                                         NULL),
                             "IDirect3DDevice9_CreateTexture(_GeD3DDevice, raster->width, raster->height, (rasFormat & "
                             "geRASTERFORMATMIPMAP) ? 0 : 1, (rasExt->automipmapgen ? D3DUSAGE_AUTOGENMIPMAP : 0), "
                             "Present.BackBufferFormat, D3DPOOL_DEFAULT, &(rasExt->texture), NULL)");
        }
        if (FAILED(hr))
        {
            GEERROR(E_GE_DEVICEERROR, "Failed to create raster.");
            return FALSE;
        }
        rasExt->d3dFormat = backBuffer;
        if ((GeUInt32)backBuffer < MAX_PIXEL_FORMATS)
        {
            rasExt->alpha = _geD3D9FormatTable[backBuffer].alpha;
            raster->cFormat = (GeUInt8)(_geD3D9FormatTable[backBuffer].rasterFormat >> 8);
        }
        raster->depth = (GeInt32)_geD3D9Driver.currentMode.depth;
    }
    rasExt->texture = storage;
    return TRUE;
}

BOOL geD3D9CreateZBufferRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    rasExt->d3dFormat = D3D9ChooseZBufferFormat();
    rasExt->alpha = 0;

    RECT client = {};
    GetClientRect(drv->window, &client);
    if (client.right == raster->width && client.bottom == raster->height)
    {
        // The window's own size: the device's depth-stencil surface serves.
        rasExt->texture = drv->depthStencil;
        return TRUE;
    }
    _GeD3DDevice->EvictManagedResources();
    IDirect3DSurface9 *surface = NULL;
    HRESULT hr = _GeD3DDevice->CreateDepthStencilSurface((UINT)raster->width, (UINT)raster->height,
                                                         rasExt->d3dFormat, drv->present.MultiSampleType,
                                                         drv->present.MultiSampleQuality, FALSE, &surface, NULL);
    if (hr == D3DERR_OUTOFVIDEOMEMORY)
    {
        GEERROR(E_GE_DEVICEERROR, "Out of video memory. Failed to create raster.");
        return FALSE;
    }
    if (FAILED(hr))
    {
        GEERROR(E_GE_DEVICEERROR, "Failed to create raster.");
        return FALSE;
    }
    rasExt->texture = surface;
    return TRUE;
}

// A camera raster has no storage of its own: the back buffer is its storage.
BOOL geD3D9CreateCameraRaster(GeRaster *raster, GeD3D9RasterExt *rasExt)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if ((raster->cFlags & geRASTERDONTALLOCATE) == 0)
    {
        RECT client = {};
        GetClientRect(drv->window, &client);
        if (client.right < raster->width || client.bottom < raster->height)
        {
            GEERROR(E_GE_DEVICEERROR, "Camera raster is too big.");
            return FALSE;
        }
    }
    CountRaster(raster->cType, 1);
    raster->depth = (GeInt32)D3D9FindDepth(drv->present.BackBufferFormat);
    raster->stride = 0;
    raster->cpPixels = NULL;
    raster->cFlags = geRASTERDONTALLOCATE;
    raster->level0Width = raster->width;
    raster->level0Height = raster->height;
    rasExt->d3dFormat = drv->present.BackBufferFormat;
    gxD3D9VideoMemoryRasterListAdd(raster);
    return TRUE;
}

BOOL CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    return SUCCEEDED(
        drv->d3d->CheckDeviceFormat(drv->adapter, drv->deviceType, drv->currentMode.format, usage, type, format));
}

BOOL CheckDepthMatch(D3DFORMAT renderTarget, D3DFORMAT depth)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    return SUCCEEDED(drv->d3d->CheckDepthStencilMatch(drv->adapter, drv->deviceType, drv->currentMode.format,
                                                      renderTarget, depth));
}

void CountRaster(GeUInt8 type, GeInt32 change)
{
    GeD3D9RasterCounts *c = &_geD3D9RasterCounts;
    switch (type)
    {
    case geRASTERTYPENORMAL:
        c->NumNormalRasters += change;
        break;
    case geRASTERTYPETEXTURE:
        c->NumTextureRasters += change;
        break;
    case geRASTERTYPECAMERATEXTURE:
        c->NumCameraTextureRasters += change;
        break;
    case geRASTERTYPECAMERA:
        c->NumCameraRasters += change;
        break;
    case geRASTERTYPEZBUFFER:
        c->NumZBufferRasters += change;
        break;
    default:
        break;
    }
}

GeD3D9Palette *TakePalette(void)
{
    if (PaletteFreeList == NULL)
    {
        PaletteFreeList = GeFreeListCreate(sizeof(GeD3D9Palette), 64, 4, MEMHINTDRIVER);
        if (PaletteFreeList == NULL)
        {
            return NULL;
        }
    }
    return (GeD3D9Palette *)GeFreeListAlloc(PaletteFreeList, MEMHINTDRIVER);
}

// The last number given back, else a new one.
GeUInt32 FindAvailablePaletteIndex(void)
{
    if (NumPaletteIndexFree > 0)
    {
        if (!(PaletteIndexFree != NULL))
        {
            GED3D9ASSERTTEXT("PaletteIndexFree != NULL");
        }
        return PaletteIndexFree[--NumPaletteIndexFree];
    }
    return MaxPaletteIndex++;
}

// Pixel formats 11 to 15 have no entry: unsupported.
const GeD3D9EngineFormatInfo *EngineFormat(GeUInt32 pixelFormat)
{
    const GeUInt32 index = (pixelFormat & geRASTERFORMATPIXELFORMATMASK) >> 8;
    return index < NUMENGINEFORMATS ? &_geD3D9EngineFormatTable[index] : NULL;
}
} // namespace
