// geraster.h - rasters: 2D pixel surfaces (camera frame buffers, Z buffers,
// textures, camera textures, sub-rasters) whose device storage the driver
// owns. Every operation on storage goes to one standard-function slot of the
// driver. The module also keeps the raster context stack: the raster that
// drawing and clearing go to.
#ifndef GERASTER_H
#define GERASTER_H

#include "geengine.h"
#include "plcore/getypes.h"
#include "plcore/geplugin.h"

// Raster types (bits 0-2 of the creation flags and of cType).
enum GeRasterType : GeInt32
{
    geRASTERTYPENORMAL = 0x00,
    geRASTERTYPEZBUFFER = 0x01,
    geRASTERTYPECAMERA = 0x02,
    geRASTERTYPETEXTURE = 0x04,
    geRASTERTYPECAMERATEXTURE = 0x05,
    geRASTERTYPEMASK = 0x07,
    geRASTERDONTALLOCATE = 0x80 // kept in cFlags: no device storage
};

// Raster format word (bits 8-15 of the creation flags; cFormat << 8).
enum GeRasterFormat : GeInt32
{
    geRASTERFORMATDEFAULT = 0x0000,
    geRASTERFORMAT1555 = 0x0100,
    geRASTERFORMAT565 = 0x0200,
    geRASTERFORMAT4444 = 0x0300,
    geRASTERFORMATLUM8 = 0x0400,
    geRASTERFORMAT8888 = 0x0500,
    geRASTERFORMAT888 = 0x0600,
    geRASTERFORMAT16 = 0x0700,
    geRASTERFORMAT24 = 0x0800,
    geRASTERFORMAT32 = 0x0900,
    geRASTERFORMAT555 = 0x0A00,
    geRASTERFORMATAUTOMIPMAP = 0x1000,
    geRASTERFORMATPAL8 = 0x2000,
    geRASTERFORMATPAL4 = 0x4000,
    geRASTERFORMATMIPMAP = 0x8000,
    geRASTERFORMATPIXELFORMATMASK = 0x0F00,
    geRASTERFORMATMASK = 0xFF00
};

// Lock state and gamma mark in privateFlags.
enum GeRasterPrivateFlag
{
    geRASTERGAMMACORRECTED = 0x01,
    geRASTERPIXELLOCKEDREAD = 0x02,
    geRASTERPIXELLOCKEDWRITE = 0x04,
    geRASTERPIXELLOCKED = 0x06,
    geRASTERPALETTELOCKEDREAD = 0x08,
    geRASTERPALETTELOCKEDWRITE = 0x10,
    geRASTERPALETTELOCKED = 0x18
};

// Lock modes (pixels and palette).
enum GeRasterLockMode
{
    geRASTERLOCKWRITE = 0x01,
    geRASTERLOCKREAD = 0x02,
    geRASTERLOCKNOFETCH = 0x04 // the caller overwrites the whole level
};

#define geRASTERCONTEXTSTACKSIZE 10

struct GeRect
{
    GeInt32 x;
    GeInt32 y;
    GeInt32 w;
    GeInt32 h;
};

struct GeRaster
{
    GeRaster *parent;    // the raster owning the storage (itself if top-level)
    GeUInt8 *cpPixels;   // the locked level's pixels, NULL while unlocked
    GeUInt8 *palette;    // the palette while locked
    GeInt32 width;
    GeInt32 height;
    GeInt32 depth;       // bits per pixel
    GeInt32 stride;      // bytes per row of the locked level
    GeInt16 nOffsetX;    // position inside the top-level raster
    GeInt16 nOffsetY;
    GeUInt8 cType;
    GeUInt8 cFlags;
    GeUInt8 privateFlags;
    GeUInt8 cFormat;     // bits 8-15 of the format word
    GeInt32 level0Width; // level-0 size, kept while a lower level is locked
    GeInt32 level0Height;
};

// The module's block in the engine instance. Entry 0 of the context stack
// is the base raster, which lives in the block and has no device storage.
struct GeRasterGlobals
{
    GeRaster *rasterStack[geRASTERCONTEXTSTACKSIZE];
    GeInt32 rasterSP;
    GeRaster baseRaster;
    GeFreeList *rasterFreeList;
};

extern GeModuleInfo rasterModule;
// The raster plugin registry (object size = GeRaster plus plugin areas).
extern GePluginRegistry rasterTKList;

GeRaster *GeRasterCreate(GeInt32 width, GeInt32 height, GeInt32 depth, GeInt32 flags);
BOOL GeRasterDestroy(GeRaster *raster);
GeRaster *GeRasterSubRaster(GeRaster *subRaster, GeRaster *raster, GeRect *rect);

GeUInt8 *GeRasterLock(GeRaster *raster, GeUInt8 level, GeInt32 lockMode);
GeRaster *GeRasterUnlock(GeRaster *raster);
GeUInt8 *GeRasterLockPalette(GeRaster *raster, GeInt32 lockMode);
GeRaster *GeRasterUnlockPalette(GeRaster *raster);
GeInt32 GeRasterGetNumLevels(GeRaster *raster);

GeRaster *GeRasterPushContext(GeRaster *raster);
GeRaster *GeRasterPopContext(void);
GeRaster *GeRasterGetCurrentContext(void);

GeRaster *GeRasterRender(GeRaster *raster, GeInt32 x, GeInt32 y);
GeRaster *GeRasterRenderFast(GeRaster *raster, GeInt32 x, GeInt32 y);
GeRaster *GeRasterRenderScaled(GeRaster *raster, GeRect *rect);
BOOL GeRasterClear(GeInt32 pixelValue);
BOOL GeRasterClearRect(GeRect *rect, GeInt32 pixelValue);
GeRaster *GeRasterShowRaster(GeRaster *raster, void *dev, GeUInt32 flags);

GeInt32 GeRasterGetWidth(const GeRaster *raster);
GeInt32 GeRasterGetHeight(const GeRaster *raster);
GeInt32 GeRasterGetDepth(const GeRaster *raster);
GeInt32 GeRasterGetStride(const GeRaster *raster);
GeInt32 GeRasterGetFormat(const GeRaster *raster);
GeInt32 GeRasterGetType(const GeRaster *raster);
GeRaster *GeRasterGetParent(const GeRaster *raster);
GeRaster *GeRasterGetOffset(GeRaster *raster, GeInt16 *xOffset, GeInt16 *yOffset);

GeInt32 GeRasterRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                               GePluginObjectConstructor constructCB,
                               GePluginObjectDestructor destructCB,
                               GePluginObjectCopy copyCB);
GeInt32 GeRasterGetPluginOffset(GeUInt32 pluginID);
BOOL GeRasterValidatePlugins(const GeRaster *raster);
BOOL GeRasterSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);

void *_geRasterOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geRasterClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
