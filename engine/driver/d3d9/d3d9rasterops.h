// d3d9rasterops.h - what the core does with raster storage on the Direct3D 9
// device: locking a mip level's pixels (render targets through a system-memory
// copy) and the palette, the raster context that clearing and drawing go to,
// sub-rasters, clearing, drawing one raster into the context, mip-level counts
// and the alpha queries of the pipelines.
#ifndef D3D9RASTEROPS_H
#define D3D9RASTEROPS_H

#include "driver/d3d9/d3d9types.h"

struct GeRaster;
struct GeTexture;
struct GeD3D9RasterExt;

// Standard slots 15, 16, 23 and 24.
BOOL _geD3D9RasterLock(void *pixelsOut, void *raster, GeInt32 levelAndMode);
BOOL _geD3D9RasterUnlock(void *out, void *raster, GeInt32 in);
BOOL _geD3D9RasterLockPalette(void *paletteOut, void *raster, GeInt32 mode);
BOOL _geD3D9RasterUnlockPalette(void *out, void *raster, GeInt32 in);

// Standard slots 8, 11, 12 and 28.
BOOL _geD3D9TextureSetRaster(void *texture, void *raster, GeInt32 in);
BOOL _geD3D9SetRasterContext(void *out, void *raster, GeInt32 in);
BOOL _geD3D9RasterSubRaster(void *subRaster, void *parent, GeInt32 in);
BOOL _geD3D9RasterGetMipLevels(void *countOut, void *raster, GeInt32 in);

// Standard slots 13 and 14: a rectangle of the context, or all of it.
BOOL _geD3D9RasterClearRect(void *out, void *rect, GeInt32 pixelValue);
BOOL _geD3D9RasterClear(void *out, void *inOut, GeInt32 pixelValue);

// Standard slots 17, 18 and 19: the source raster drawn at a position {x, y},
// stretched over a rectangle, or at a position without blending.
BOOL _geD3D9RasterRender(void *raster, void *position, GeInt32 in);
BOOL _geD3D9RasterRenderScaled(void *raster, void *rect, GeInt32 in);
BOOL _geD3D9RasterRenderFast(void *raster, void *position, GeInt32 in);

BOOL _geD3D9RasterHasAlpha(const GeRaster *raster);
BOOL _geD3D9TextureHasAlpha(const GeTexture *texture);
void _geD3D9RasterRemoveAlphaFlag(GeRaster *raster);

// The raster that clearing and drawing go to; NULL when none can be, such as
// the core's base raster, which has no driver extension.
GeRaster *D3D9CurrentRasterContext(void);

// A surface of a raster's storage, with a reference: for a camera raster its
// swap chain's back buffer or the device's; otherwise the mip level of the
// texture (of its selected face for a cube). NULL without storage.
IDirect3DSurface9 *D3D9RasterSurface(const GeRaster *top, UINT level);
IDirect3DSurface9 *D3D9TextureLevelSurface(const GeD3D9RasterExt *ext, UINT level);
// The height of a mip level of a raster's texture, as the device made it (a
// cube face is as high as it is wide); 0 without storage.
UINT D3D9TextureLevelHeight(const GeD3D9RasterExt *ext, UINT level);
// The rectangle of a raster inside its top-level raster.
RECT D3D9RasterRect(const GeRaster *raster);
// The StretchRect filter for a copy, stretched or not, as the device offers.
D3DTEXTUREFILTERTYPE D3D9StretchRectFilter(BOOL scaled);

#endif
