// d3d9window.h - cameras that render into another window of a windowed device,
// through a swap chain of their own.
#ifndef D3D9WINDOW_H
#define D3D9WINDOW_H

#include "driver/d3d9/d3d9types.h"

struct GeCamera;

// Gives the camera a camera raster on a new swap chain for the window and a Z
// raster of the same size, replacing the rasters it had.
BOOL GeD3D9CameraAttachWindow(GeCamera *camera, HWND window);

#endif
