// d3d9rasterquery.cpp - the small raster slots (see d3d9rasterops.h): the
// raster context, sub-rasters, a texture's raster, mip-level counts and the
// alpha flag.
#include "driver/d3d9/d3d9rasterops.h"

#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"
#include "getexture.h"

// Module state.
namespace
{
// Set by _geD3D9SetRasterContext without any check, and read through D3D9CurrentRasterContext.
GeRaster *CurrentRasterContext = NULL;
} // namespace

BOOL _geD3D9SetRasterContext(void * /*out*/, void *raster, GeInt32 /*in*/)
{
    // Any pointer is accepted, including the core's base raster, which D3D9CurrentRasterContext
    // filters out on read.
    CurrentRasterContext = (GeRaster *)raster;
    return TRUE;
}

GeRaster *D3D9CurrentRasterContext(void)
{
    // The core's base raster lives in the raster module's block, without the
    // driver's extension behind it.
    if (CurrentRasterContext == &GEMODULEGLOBALS(GeRasterGlobals, rasterModule)->baseRaster)
    {
        return NULL;
    }
    return CurrentRasterContext;
}

BOOL _geD3D9RasterSubRaster(void *subRasterIn, void *parentIn, GeInt32 /*in*/)
{
    GeRaster *subRaster = (GeRaster *)subRasterIn;
    const GeRaster *parent = (const GeRaster *)parentIn;
    // The sub-raster inherits the parent's layout, type and format. cpPixels is cleared so it
    // starts unlocked and _geD3D9RasterLock will accept it.
    subRaster->stride = parent->stride;
    subRaster->depth = parent->depth;
    subRaster->cType = parent->cType;
    subRaster->cFormat = parent->cFormat;
    subRaster->cpPixels = NULL;
    return TRUE;
}

BOOL _geD3D9TextureSetRaster(void *texture, void *raster, GeInt32 /*in*/)
{
    ((GeTexture *)texture)->raster = (GeRaster *)raster;
    return TRUE;
}

BOOL _geD3D9RasterGetMipLevels(void *countOut, void *rasterIn, GeInt32 /*in*/)
{
    if (countOut == NULL || rasterIn == NULL)
    {
        GED3D9ASSERTTEXT(countOut == NULL ? "numMipLevels" : "raster");
        return FALSE;
    }
    GeInt32 *count = (GeInt32 *)countOut;
    const GeRaster *top = GeRasterGetParent((GeRaster *)rasterIn);
    const GeD3D9RasterExt *ext = GED3D9RASTEREXT(top);
    // Camera rasters report 1 level. Texture-like rasters report the device's count, or without
    // storage one more than _geD3D9FindMSB of the larger side.
    const GeUInt8 type = top->cType;
    if (!(type == geRASTERTYPENORMAL || type == geRASTERTYPETEXTURE || type == geRASTERTYPECAMERATEXTURE))
    {
        *count = 1;
    }
    else if (ext->texture != NULL)
    {
        *count = (GeInt32)((IDirect3DBaseTexture9 *)ext->texture)->GetLevelCount();
    }
    else
    {
        *count = _geD3D9FindMSB(top->width > top->height ? top->width : top->height) + 1;
    }
    return TRUE;
}

BOOL _geD3D9RasterHasAlpha(const GeRaster *raster)
{
    // Reads the extension of the raster given, not its parent's.
    return GED3D9RASTEREXT(raster)->alpha;
}

BOOL _geD3D9TextureHasAlpha(const GeTexture *texture)
{
    // A texture without a raster reports no alpha.
    return texture->raster != NULL && GED3D9RASTEREXT(texture->raster)->alpha;
}

void _geD3D9RasterRemoveAlphaFlag(GeRaster *raster)
{
    GED3D9RASTEREXT(raster)->alpha = 0;
}
