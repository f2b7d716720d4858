// geraster.cpp - the raster module: rasters from a free list, their device
// storage through the driver's standard functions (create, destroy,
// sub-raster, lock, palette lock, mip levels, render, clear, show), and the
// raster context stack that drawing and clearing go to.
#include "geraster.h"

#include "plcore/geresource.h"

#include <cstring>

// Module state.
GeModuleInfo rasterModule;
// Each raster's record size starts at sizeof(GeRaster), and registered plugins add to it;
// _geRasterOpen sizes the free list entries from this registry's objectSize.
GePluginRegistry rasterTKList = GEPLUGINREGISTRYINIT(sizeof(GeRaster));
// Free list block size and preallocated block count are read only when _geRasterOpen creates the
// free list, so changing them affects only the next open.
static GeInt32 rasterFreeListBlockSize = 128;
static GeInt32 rasterFreeListPreallocBlocks = 1;

// Resolves through rasterModule.globalsOffset, so it is only meaningful after _geRasterOpen has
// stored that offset.
#define GERASTERGLOBAL(var) (GEMODULEGLOBALS(GeRasterGlobals, rasterModule)->var)
// Indexes the driver's standard function table by slot; every device operation in this module goes
// through it.
#define RASTERSTANDARD(slot) (GESRCGLOBAL(standardFunctions)[(slot)])

static BOOL RasterRectInside(const GeRect *rect, const GeRaster *raster);
static BOOL RasterContextPushed(void);

// ---------------------------------------------------------------------------
// Creation and destruction

GeRaster *GeRasterCreate(GeInt32 width, GeInt32 height, GeInt32 depth, GeInt32 flags)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(width >= 0);
    GEASSERT(height >= 0);
    GEASSERT(depth >= 0);
    // A negative size would reach the device as a huge unsigned one.
    if (width < 0 || height < 0)
    {
        GEERROR(E_GE_INVRASTERSIZE);
        return NULL;
    }
    if (depth < 0)
    {
        GEERROR(E_GE_INVRASTERDEPTH);
        return NULL;
    }

    // The entry is rasterTKList.objectSize bytes, so plugin data lives after the GeRaster fields
    // in the same block.
    GeRaster *raster = (GeRaster *)GeFreeListAlloc(GERASTERGLOBAL(rasterFreeList),
                                                   geMEMHINTOBJECT | geID_RASTERMODULE);
    if (!raster)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(raster, GERASTERGLOBAL(rasterFreeList)));

    raster->privateFlags = 0;
    raster->cFlags = 0;
    raster->width = width;
    raster->height = height;
    raster->depth = depth;
    raster->nOffsetX = 0;
    raster->nOffsetY = 0;
    // A new raster is its own parent; sub-rasters copy this root pointer rather than pointing at
    // their immediate parent.
    raster->parent = raster;
    raster->cpPixels = NULL;
    raster->palette = NULL;

    // The driver sees pixel and palette pointers as NULL and may fill them in; on failure the
    // entry goes back to the free list before any plugin constructor has run.
    if (!RASTERSTANDARD(geSTANDARDRASTERCREATE)(NULL, raster, flags))
    {
        GeFreeListFree(GERASTERGLOBAL(rasterFreeList), raster);
        return NULL;
    }
    // Plugin constructors run only once the device storage exists, so a failed create never needs
    // plugin destructors.
    _gePluginRegistryInitObject(&rasterTKList, raster);
    return raster;
}

BOOL GeRasterDestroy(GeRaster *raster)
{
    GEASSERT(rasterModule.numInstances);
    GECHECK(raster, FALSE);
    // Plugins are torn down before the driver releases storage, the reverse of the order in
    // GeRasterCreate.
    _gePluginRegistryDeInitObject(&rasterTKList, raster);
    RASTERSTANDARD(geSTANDARDRASTERDESTROY)(NULL, raster, 0);
    GeFreeListFree(GERASTERGLOBAL(rasterFreeList), raster);
    return TRUE;
}

GeRaster *GeRasterSubRaster(GeRaster *subRaster, GeRaster *raster, GeRect *rect)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(subRaster);
    GEASSERT(raster);
    GEASSERT(rect);
    GEASSERT((rect->x >= 0) && (rect->x < raster->width));
    GEASSERT((rect->y >= 0) && (rect->y < raster->height));
    GEASSERT(((GeInt64)rect->x + rect->w) <= raster->width);
    GEASSERT(((GeInt64)rect->y + rect->h) <= raster->height);
    // A window outside the parent would reach pixels beyond its storage.
    if (!RasterRectInside(rect, raster) || rect->x >= raster->width ||
        rect->y >= raster->height)
    {
        GEERROR(E_GE_RASTERRECT);
        return NULL;
    }
    // Only a raster created with geRASTERDONTALLOCATE can become a window onto another; any other
    // returns NULL without an error code.
    if (!(subRaster->cFlags & geRASTERDONTALLOCATE))
        return NULL;

    subRaster->width = rect->w;
    subRaster->height = rect->h;
    // Offsets accumulate through nesting: a parent at offset 10 with rect->x of 5 gives the
    // sub-raster offset 15, and the result is truncated to 16 bits.
    subRaster->nOffsetX = (GeInt16)(raster->nOffsetX + (GeInt16)rect->x);
    subRaster->nOffsetY = (GeInt16)(raster->nOffsetY + (GeInt16)rect->y);
    if (!RASTERSTANDARD(geSTANDARDRASTERSUBRASTER)(subRaster, raster, 0))
        return NULL;
    // The root is set only after the driver accepts the window, so a failed call leaves the old
    // parent in place.
    subRaster->parent = raster->parent;
    return subRaster;
}

// ---------------------------------------------------------------------------
// Locks

GeUInt8 *GeRasterLock(GeRaster *raster, GeUInt8 level, GeInt32 lockMode)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(!(raster->privateFlags & geRASTERPIXELLOCKED));

    GeInt32 format = GeRasterGetFormat(raster);
    // GeRasterGetFormat returns cFormat shifted left by 8 bits, so these flag tests compare
    // against the shifted positions.
    if (format & geRASTERFORMATMIPMAP)
    {
        // Levels below the top of an automatically mipmapped raster are made
        // from level 0: they may be read, not written.
        if ((format & geRASTERFORMATAUTOMIPMAP) && level != 0 &&
            (lockMode & geRASTERLOCKWRITE))
        {
            GEERROR(E_GE_INVRASTERLOCKREQ);
            return NULL;
        }
    }
    else if (level != 0)
    {
        GEERROR(E_GE_INVRASTERMIPLEVEL);
        return NULL;
    }

    GeUInt8 *pixels = NULL;
    // The mip level is packed above the lock mode: for level 2 the driver receives lockMode + 512.
    if (!RASTERSTANDARD(geSTANDARDRASTERLOCK)(&pixels, raster,
                                              ((GeInt32)level << 8) + lockMode))
        return NULL;
    return pixels;
}

GeRaster *GeRasterUnlock(GeRaster *raster)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(raster->privateFlags & geRASTERPIXELLOCKED);
    RASTERSTANDARD(geSTANDARDRASTERUNLOCK)(NULL, raster, 0);
    return raster;
}

GeUInt8 *GeRasterLockPalette(GeRaster *raster, GeInt32 lockMode)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(!(raster->privateFlags & geRASTERPALETTELOCKED));
    GeUInt8 *palette = NULL;
    if (!RASTERSTANDARD(geSTANDARDRASTERLOCKPALETTE)(&palette, raster, lockMode))
        return NULL;
    return palette;
}

GeRaster *GeRasterUnlockPalette(GeRaster *raster)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(raster->privateFlags & geRASTERPALETTELOCKED);
    RASTERSTANDARD(geSTANDARDRASTERUNLOCKPALETTE)(NULL, raster, 0);
    // The palette lock flag is cleared here after the driver call.
    raster->privateFlags &= (GeUInt8)~geRASTERPALETTELOCKED;
    return raster;
}

GeInt32 GeRasterGetNumLevels(GeRaster *raster)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    if (!(GeRasterGetFormat(raster) & geRASTERFORMATMIPMAP))
        return 1;
    GeStandardFunc GetMipLevelsFunc = RASTERSTANDARD(geSTANDARDRASTERGETMIPLEVELS);
    GEASSERT(NULL != GetMipLevelsFunc);
    GeInt32 count = 0;
    if (!GetMipLevelsFunc(&count, raster, 0))
        return -1;
    return count;
}

// ---------------------------------------------------------------------------
// Context stack

GeRaster *GeRasterPushContext(GeRaster *raster)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(GERASTERGLOBAL(rasterSP) < (geRASTERCONTEXTSTACKSIZE - 1));
    // rasterStack[0] always holds the base raster, so with a stack size of N at most N-1 rasters
    // can be pushed.
    if (GERASTERGLOBAL(rasterSP) >= geRASTERCONTEXTSTACKSIZE - 1)
    {
        GEERROR(E_GE_RASTERSTACK);
        return NULL;
    }
    if (GESRCGLOBAL(curCamera) != NULL)
    {
        GEASSERT((GESRCGLOBAL(curCamera) == NULL));
        GEMESSAGE("GeRasterPushContext has been used between GeCameraBeginUpdate and "
                  "GeCameraEndUpdate.");
    }
    // The driver context is switched before the stack changes, so a failed switch leaves rasterSP
    // and the stack as they were.
    if (!RASTERSTANDARD(geSTANDARDSETRASTERCONTEXT)(NULL, raster, 0))
        return NULL;
    GERASTERGLOBAL(rasterSP)++;
    GERASTERGLOBAL(rasterStack)[GERASTERGLOBAL(rasterSP)] = raster;
    return raster;
}

GeRaster *GeRasterPopContext(void)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(GERASTERGLOBAL(rasterSP) > 0);
    if (GERASTERGLOBAL(rasterSP) <= 0)
    {
        GEERROR(E_GE_RASTERSTACKEMPTY);
        return NULL;
    }
    if (GESRCGLOBAL(curCamera) != NULL)
    {
        GEASSERT((GESRCGLOBAL(curCamera) == NULL));
        GEMESSAGE("GeRasterPushContext has been used between GeCameraBeginUpdate and "
                  "GeCameraEndUpdate.");
    }
    // The entry is removed before the driver switches back, so a NULL return from a failed switch
    // still means the stack has shrunk by one.
    GeRaster *popped = GERASTERGLOBAL(rasterStack)[GERASTERGLOBAL(rasterSP)];
    GERASTERGLOBAL(rasterSP)--;
    GeStandardFunc SetRasterContextFunc = RASTERSTANDARD(geSTANDARDSETRASTERCONTEXT);
    GEASSERT(NULL != SetRasterContextFunc);
    if (!SetRasterContextFunc(NULL, GERASTERGLOBAL(rasterStack)[GERASTERGLOBAL(rasterSP)], 0))
        return NULL;
    return popped;
}

GeRaster *GeRasterGetCurrentContext(void)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(GERASTERGLOBAL(rasterSP) > 0);
    // At depth 0 this returns the base raster set up in _geRasterOpen.
    return GERASTERGLOBAL(rasterStack)[GERASTERGLOBAL(rasterSP)];
}

// ---------------------------------------------------------------------------
// Drawing, clearing, showing

GeRaster *GeRasterRender(GeRaster *raster, GeInt32 x, GeInt32 y)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(GESRCGLOBAL(curCamera) == NULL);
    if (!RasterContextPushed())
        return NULL;
    // Only the destination corner is passed; width and height are zero.
    GeRect position = {x, y, 0, 0};
    RASTERSTANDARD(geSTANDARDRASTERRENDER)(raster, &position, 0);
    return raster;
}

GeRaster *GeRasterRenderFast(GeRaster *raster, GeInt32 x, GeInt32 y)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(GESRCGLOBAL(curCamera) == NULL);
    if (!RasterContextPushed())
        return NULL;
    GeRect position = {x, y, 0, 0};
    RASTERSTANDARD(geSTANDARDRASTERRENDERFAST)(raster, &position, 0);
    return raster;
}

GeRaster *GeRasterRenderScaled(GeRaster *raster, GeRect *rect)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(rect);
    GEASSERT(GESRCGLOBAL(curCamera) == NULL);
    if (!RasterContextPushed())
        return NULL;
    RASTERSTANDARD(geSTANDARDRASTERRENDERSCALED)(raster, rect, 0);
    return raster;
}

BOOL GeRasterClear(GeInt32 pixelValue)
{
    GEASSERT(rasterModule.numInstances);
    if (GERASTERGLOBAL(rasterSP) <= 0)
    {
        GEERROR(E_GE_RASTERSTACKEMPTY);
        return FALSE;
    }
    // No raster is passed, so the driver clears whichever raster it was last given as context.
    RASTERSTANDARD(geSTANDARDRASTERCLEAR)(NULL, NULL, pixelValue);
    return TRUE;
}

BOOL GeRasterClearRect(GeRect *rect, GeInt32 pixelValue)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(rect);
    if (!RasterContextPushed())
        return FALSE;
    GeRaster *curRaster = GeRasterGetCurrentContext();
    GEASSERT(NULL != curRaster);
    GEASSERT(rect->x >= 0);
    GEASSERT(rect->y >= 0);
    GEASSERT(rect->w >= 0);
    GEASSERT(rect->h >= 0);
    // Sums in 64 bits: a rectangle from a caller may be any size.
    GEASSERT(((GeInt64)rect->x + rect->w) <= GeRasterGetWidth(curRaster));
    GEASSERT(((GeInt64)rect->y + rect->h) <= GeRasterGetHeight(curRaster));
    GeStandardFunc RasterClearRectFunc = RASTERSTANDARD(geSTANDARDRASTERCLEARRECT);
    GEASSERT(NULL != RasterClearRectFunc);
    // The asserts above are for debug builds; this check also rejects negative or oversized
    // rectangles in release builds before the driver writes pixels.
    if (!RasterRectInside(rect, curRaster))
    {
        GEERROR(E_GE_RASTERRECT);
        return FALSE;
    }
    RasterClearRectFunc(NULL, rect, pixelValue);
    return TRUE;
}

GeRaster *GeRasterShowRaster(GeRaster *raster, void *dev, GeUInt32 flags)
{
    GEASSERT(rasterModule.numInstances);
    GEASSERT(raster);
    GEASSERT(raster->cType == geRASTERTYPECAMERA);
    // Pending resource purges are carried out before each show.
    _geResourcesPurge();
    GeStandardFunc RasterShowRasterFunc = RASTERSTANDARD(geSTANDARDRASTERSHOWRASTER);
    GEASSERT(NULL != RasterShowRasterFunc);
    if (!RasterShowRasterFunc(raster, dev, (GeInt32)flags))
        return NULL;
    return raster;
}

// ---------------------------------------------------------------------------
// Accessors

GeInt32 GeRasterGetWidth(const GeRaster *raster)
{
    GEASSERT(raster);
    return raster->width;
}

GeInt32 GeRasterGetHeight(const GeRaster *raster)
{
    GEASSERT(raster);
    return raster->height;
}

GeInt32 GeRasterGetDepth(const GeRaster *raster)
{
    GEASSERT(raster);
    return raster->depth;
}

GeInt32 GeRasterGetStride(const GeRaster *raster)
{
    GEASSERT(raster);
    GEASSERT(raster->privateFlags & geRASTERPIXELLOCKED);
    return raster->stride;
}

GeInt32 GeRasterGetFormat(const GeRaster *raster)
{
    GEASSERT(raster);
    return (GeInt32)raster->cFormat << 8;
}

GeInt32 GeRasterGetType(const GeRaster *raster)
{
    GEASSERT(raster);
    return raster->cType & geRASTERTYPEMASK;
}

GeRaster *GeRasterGetParent(const GeRaster *raster)
{
    GEASSERT(raster);
    return raster->parent;
}

GeRaster *GeRasterGetOffset(GeRaster *raster, GeInt16 *xOffset, GeInt16 *yOffset)
{
    GEASSERT(raster);
    GEASSERT(xOffset);
    GEASSERT(yOffset);
    *xOffset = raster->nOffsetX;
    *yOffset = raster->nOffsetY;
    return raster;
}

// ---------------------------------------------------------------------------
// Plugins and module lifecycle

GeInt32 GeRasterRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                               GePluginObjectConstructor constructCB,
                               GePluginObjectDestructor destructCB,
                               GePluginObjectCopy copyCB)
{
    GEASSERT(size >= 0);
    // Plugins must be registered before any instance is open, because the free list entry size is
    // taken from the registry at open time.
    GEASSERT(!rasterModule.numInstances);
    return _gePluginRegistryAddPlugin(&rasterTKList, size, pluginID, constructCB,
                                      destructCB, copyCB);
}

GeInt32 GeRasterGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&rasterTKList, pluginID);
}

BOOL GeRasterValidatePlugins(const GeRaster *raster)
{
    GEASSERT(raster);
    return _gePluginRegistryValidateObject(&rasterTKList, raster);
}

BOOL GeRasterSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    rasterFreeListBlockSize = blockSize;
    rasterFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

void *_geRasterOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // Must come first: every GERASTERGLOBAL access below depends on this offset.
    rasterModule.globalsOffset = offset;

    GeRaster *base = &GERASTERGLOBAL(baseRaster);
    // The base raster is zeroed and never handed to the driver's create function; it only fills
    // stack slot 0 so the pop path always has an entry to restore.
    memset(base, 0, sizeof(*base));
    base->parent = base;
    base->cFlags = geRASTERDONTALLOCATE;
    GERASTERGLOBAL(rasterSP) = 0;
    GERASTERGLOBAL(rasterStack)[0] = base;

    // Entries hold pointers: aligned as the record, not to 4 bytes.
    GERASTERGLOBAL(rasterFreeList) = GeFreeListCreateAndPreallocateSpace(
        rasterTKList.objectSize, rasterFreeListBlockSize, (GeInt32)alignof(GeRaster),
        rasterFreeListPreallocBlocks, NULL, geMEMHINTENGINE | geID_RASTERMODULE);
    // On failure the instance count is not raised, so a later close must not run for this
    // instance.
    if (!GERASTERGLOBAL(rasterFreeList))
        return NULL;
    rasterModule.numInstances++;
    return instance;
}

void *_geRasterClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (GERASTERGLOBAL(rasterFreeList))
    {
        GeFreeListDestroy(GERASTERGLOBAL(rasterFreeList));
        GERASTERGLOBAL(rasterFreeList) = NULL;
    }
    // The count drops whether or not the free list existed.
    rasterModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Internal helpers

// A rectangle of non-negative size lying wholly inside the raster.
static BOOL RasterRectInside(const GeRect *rect, const GeRaster *raster)
{
    // Negative fields are rejected first, so the 64-bit sums below only need to guard against
    // overflow.
    if (rect->x < 0 || rect->y < 0 || rect->w < 0 || rect->h < 0)
        return FALSE;
    // Sums are taken in 64 bits so that, for example, x = 100 with w near the 32-bit maximum
    // cannot wrap to a small value. A zero-width rectangle at x equal to the width passes, which
    // is why GeRasterSubRaster also checks x and y against the size.
    return (GeInt64)rect->x + rect->w <= raster->width &&
           (GeInt64)rect->y + rect->h <= raster->height;
}

// Drawing with nothing pushed would hand the in-block base raster, which has
// no driver data, to the driver.
static BOOL RasterContextPushed(void)
{
    // Slot 0 is the base raster, so only a depth above zero means a caller has pushed a real
    // context.
    if (GERASTERGLOBAL(rasterSP) > 0)
        return TRUE;
    GEERROR(E_GE_RASTERSTACKEMPTY);
    return FALSE;
}
