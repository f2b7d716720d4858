// d3d9raster.h - rasters on the Direct3D 9 device: the driver's extension on
// every raster, the tables between engine raster formats and Direct3D formats,
// the device format checks, raster creation and destruction (standard slots 4
// and 5), rasters of an explicit Direct3D format, cube rasters, palettes with
// their device palette numbers, and the list of rasters that live in video
// memory and are rebuilt after a device reset.
#ifndef D3D9RASTER_H
#define D3D9RASTER_H

#include "driver/d3d9/d3d9device.h"

struct GeRaster;

// The driver's plugin id on rasters.
#define geID_D3D9RASTEREXT 0x40C

// A P8 raster's palette and the device palette number it is stored under.
struct GeD3D9Palette
{
    PALETTEENTRY entries[256];
    GeUInt32 globalindex;
};

// The driver's plugin area on every raster.
struct GeD3D9RasterExt
{
    // A texture or cube texture; a surface for Z buffers and swap-chain back
    // buffers; NULL for main-window camera rasters and rasters without storage.
    void *texture;
    GeD3D9Palette *palette;
    GeUInt8 alpha;
    GeUInt8 cube : 4;
    GeUInt8 face : 4;
    GeUInt8 automipmapgen : 4;
    GeUInt8 compressed : 4;
    GeUInt8 lockedMipLevel;
    IDirect3DSurface9 *lockedSurface;
    D3DLOCKED_RECT lockedRect;
    D3DFORMAT d3dFormat;
    IDirect3DSwapChain9 *swapChain;
    HWND window;
};

// The extension's offset in a raster, from the registration.
extern GeInt32 _geD3D9RasterExtOffset;
#define GED3D9RASTEREXT(raster) ((GeD3D9RasterExt *)(((GeUInt8 *)(raster)) + _geD3D9RasterExtOffset))

// Driver format table, indexed by Direct3D format below 128.
#define MAX_PIXEL_FORMATS 128
struct GeD3D9FormatInfo
{
    GeUInt8 alpha;
    GeUInt8 depth;
    GeUInt16 rasterFormat;
};
extern GeD3D9FormatInfo _geD3D9FormatTable[MAX_PIXEL_FORMATS];

// Engine-format table, indexed by bits 8-11 of an engine raster format.
#define NUMENGINEFORMATS 11
struct GeD3D9EngineFormatInfo
{
    D3DFORMAT d3dFormat;
    GeUInt8 depth;
    GeUInt8 alpha;
};
extern const GeD3D9EngineFormatInfo _geD3D9EngineFormatTable[NUMENGINEFORMATS];

// The engine format of a Direct3D format below 128 (0 for the others).
GeUInt32 geD3D9FindGeFormat(D3DFORMAT d3dFormat);

// The fewest bytes a level of this size holds in this format: rows without
// padding, of 4 x 4 blocks for DXT formats; a format the table does not
// size counts one byte a pixel. Readers compare it with what a file still
// holds before they make storage of a size the file claims.
GeUInt64 D3D9LevelBytesAtLeast(D3DFORMAT format, GeUInt32 width, GeUInt32 height);

// Live rasters with a driver record, by type.
struct GeD3D9RasterCounts
{
    GeInt32 NumNormalRasters;
    GeInt32 NumTextureRasters;
    GeInt32 NumCameraTextureRasters;
    GeInt32 NumCameraRasters;
    GeInt32 NumZBufferRasters;
};
extern GeD3D9RasterCounts _geD3D9RasterCounts;

// The video-memory raster list: newest first.
struct GeD3D9VideoMemoryRaster
{
    GeRaster *raster;
    GeD3D9VideoMemoryRaster *next;
};
extern GeD3D9VideoMemoryRaster *_geD3D9VideoMemoryRasters;
extern GeInt32 NumVideoMemoryRasters;

BOOL _geD3D9RasterPluginAttach(void);
void _geD3D9RasterOpen(void);
void _geD3D9RasterClose(void);

// Standard slots 4 and 5.
BOOL _geD3D9RasterCreate(void *out, void *raster, GeInt32 flags);
BOOL _geD3D9RasterDestroy(void *out, void *raster, GeInt32 in);

GeRaster *GeD3D9RasterCreate(GeUInt32 width, GeUInt32 height, GeUInt32 d3dFormat, GeUInt32 flags);
BOOL _geD3D9CubeRasterCreate(GeRaster *raster, GeUInt32 d3dFormat, GeInt32 levels);
void _geD3D9CubeRasterSelectFace(GeRaster *raster, GeUInt32 face);
BOOL _geD3D9RasterIsCubeRaster(const GeRaster *raster);

// The storage of a camera texture the device cannot render into: the same
// texture (or cube texture) without the render-target usage, in the
// presentation's back-buffer format, in the default pool. Made at creation
// and again after a device reset.
HRESULT D3D9CreateBackBufferFormatTexture(const GeRaster *raster, const GeD3D9RasterExt *rasExt, UINT levels,
                                          DWORD usage, void **storage);

// The video-memory raster list (made at device start, emptied at stop).
void gxD3D9VideoMemoryRasterListAdd(GeRaster *raster);
void gxD3D9VideoMemoryRasterListRemove(GeRaster *raster);
void D3D9VideoMemoryRasterListOpen(void);
void D3D9VideoMemoryRasterListClose(void);

// Palette records with their device palette numbers; the numbers are
// forgotten at device stop.
GeD3D9Palette *D3D9PaletteCreate(void);
void D3D9PaletteDestroy(GeD3D9Palette *palette);
void AddAvailablePaletteIndex(GeUInt32 index);
void D3D9PaletteClose(void);

// Fills the driver format table (engine initialisation).
void D3D9FillFormatTable(void);
// The engine-format table's entry for a pixel format; NULL for pixel formats
// without one (11 to 15).
const GeD3D9EngineFormatInfo *D3D9EngineFormat(GeUInt32 pixelFormat);
// Chooses a raster's format word and depth by its type at creation; FALSE
// refuses, after recording E_GE_INVRASTERFORMAT where the request is wrong.
BOOL geD3D9SetRasterFormat(GeRaster *raster, GeUInt32 flags);

// Device format checks against the current display format.
BOOL D3D9CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
BOOL D3D9CheckDepthMatch(D3DFORMAT renderTarget, D3DFORMAT depth);
BOOL _geD3D9CheckValidZBufferFormat(D3DFORMAT format);
BOOL _geD3D9CheckValidTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckValidCameraTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckValidZBufferTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckValidCubeTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckValidCameraCubeTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckAutoMipmapGenTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckAutoMipmapGenCameraTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckAutoMipmapGenCubeTextureFormat(D3DFORMAT format);
BOOL _geD3D9CheckAutoMipmapGenCameraCubeTextureFormat(D3DFORMAT format);

// Depth formats (D16_LOCKABLE to D16) live in the default pool.
BOOL D3D9IsDepthFormat(D3DFORMAT format);

// The depth-stencil format a Z-buffer raster gets for the current Z depth.
D3DFORMAT D3D9ChooseZBufferFormat(void);

#endif
