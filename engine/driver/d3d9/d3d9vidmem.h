// d3d9vidmem.h - the two walks over the video-memory raster list around a device
// reset: default-pool storage is released before the reset and made again after
// it, while every raster keeps its identity, size and format.
#ifndef D3D9VIDMEM_H
#define D3D9VIDMEM_H

#include "driver/d3d9/d3d9types.h"

void _gxD3D9VideoMemoryRasterListRelease(void);
// FALSE when a Direct3D call made for any raster failed; every raster is
// visited either way.
BOOL _gxD3D9VideoMemoryRasterListRestore(void);

#endif
