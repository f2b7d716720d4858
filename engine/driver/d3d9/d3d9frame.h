// d3d9frame.h - the Direct3D 9 driver's frame cycle: clearing a camera, beginning
// and ending its update, showing a raster; following the window's size with a
// device reset; detecting a lost device; releasing video memory before every
// reset and restoring it afterwards; the cached render-target setters.
#ifndef D3D9FRAME_H
#define D3D9FRAME_H

#include "driver/d3d9/d3d9device.h"

struct GeRaster;

// The current view and projection matrices in Direct3D form, and the
// view-projection product that the vertex-shader helpers cache (cleared at
// every begin update).
extern D3DMATRIX _geD3D9ViewMatrix;
extern D3DMATRIX _geD3D9ProjectionMatrix;
extern D3DMATRIX *_geD3D9ViewProjectionCache;

// Standard slots 21, 1, 10 and 20.
BOOL _geD3D9CameraClear(void *camera, void *color, GeInt32 flags);
BOOL _geD3D9CameraBeginUpdate(void *out, void *camera, GeInt32 in);
BOOL _geD3D9CameraEndUpdate(void *out, void *inOut, GeInt32 in);
BOOL _geD3D9RasterShowRaster(void *raster, void *inOut, GeInt32 flags);

// Around every reset.
BOOL D3D9DeviceReleaseVideoMemory(void);
BOOL D3D9DeviceRestoreVideoMemory(void);

BOOL _geD3D9TestState(void);
BOOL _geD3D9BeginScene(void);

BOOL _geD3D9SetRenderTarget(GeUInt32 index, IDirect3DSurface9 *surface);
void _geD3D9SetDepthStencilSurface(IDirect3DSurface9 *surface);
BOOL GeD3D9SetRenderTarget(GeUInt32 index, GeRaster *raster);
IDirect3DSurface9 *GeD3D9GetCurrentD3DRenderTarget(GeUInt32 index);
IDirect3DDevice9 *GeD3D9GetCurrentD3DDevice(void);

BOOL GeD3D9DeviceSupportsDXTTexture(void);
void GeD3D9SetStencilClear(GeUInt32 value);
GeUInt32 GeD3D9GetStencilClear(void);

#endif
