// d3d9formatsearch.h - the raster format the device can give for a wished-for
// raster type and format (falling down a ladder of formats the device is asked
// about), setting it on a raster record, and turning a palettised raster into
// a true-colour one in place.
#ifndef D3D9FORMATSEARCH_H
#define D3D9FORMATSEARCH_H

#include "driver/d3d9/d3d9types.h"

struct GeRaster;

// The format word (bits 8-15) for a raster type and the creation flags.
GeUInt32 _geD3D9FindCorrectRasterFormat(GeUInt32 type, GeUInt32 flags);
// Sets the raster's type, flags, the format found and its depth; TRUE.
BOOL _geD3D9CheckRasterFormat(GeRaster *raster, GeUInt32 flags);
// New true-colour storage with a full mip chain, holding the old pixels; FALSE
// (and E_GE_DEVICEERROR) when the new storage could not be made.
BOOL _geD3D9RasterConvertToNonPalettized(GeRaster *raster);

#endif
