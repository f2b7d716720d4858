// d3d9rasterlock.cpp - pixel and palette locks of rasters (see d3d9rasterops.h).
// Textures lock their mip level's surface directly. Render targets (camera and
// camera-texture rasters) lock a system-memory copy: filled from the target
// for a read lock, written back at unlock after a write lock. While locked,
// a raster's width, height and stride describe the locked level.
#include "driver/d3d9/d3d9rasterops.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"
#include "getexture.h"

namespace
{
// Called once the texture's mip-level surface is fetched. It leaves ext->lockedSurface holding a
// surface reference only when it returns TRUE.
BOOL LockTexture(GeRaster *raster, GeRaster *top, GeD3D9RasterExt *ext, UINT level, DWORD flags);
// Locks a system-memory copy of the render target instead of the target itself. On success
// ext->lockedSurface owns that copy until unlock releases it.
BOOL LockRenderTarget(GeRaster *raster, GeRaster *top, GeD3D9RasterExt *ext, UINT level, GeInt32 mode, DWORD flags);
// Pushes the unlocked system-memory copy back into the target level recorded in
// ext->lockedMipLevel.
void WriteBackRenderTarget(GeRaster *raster, GeRaster *top, GeD3D9RasterExt *ext);
// Undoes the per-lock changes that _geD3D9RasterLock makes to the raster's own fields.
void EndPixelLock(GeRaster *raster);
BOOL HasPalettePlace(const GeRaster *raster);
} // namespace

// The low byte of levelAndMode holds the lock mode and the next byte holds the mip level. For
// example, 0x0203 locks level 2 with mode bits 3. On success the pixel pointer is written through
// pixelsOut, and the raster's size and stride are switched to that level until
// _geD3D9RasterUnlock.
BOOL _geD3D9RasterLock(void *pixelsOut, void *rasterIn, GeInt32 levelAndMode)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    GeRaster *top = GeRasterGetParent(raster);
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    // A non-NULL cpPixels marks a raster that is already locked, so a second lock is refused
    // rather than nested.
    if (raster->cpPixels != NULL)
    {
        GEERROR(E_GE_INVRASTERLOCKREQ);
        return FALSE;
    }
    const UINT level = (UINT)((levelAndMode >> 8) & 0xFF);
    const GeInt32 mode = levelAndMode & 0xFF;
    // A lock without the write bit adds the Direct3D read-only and no-dirty-update flags, so
    // reading never marks the texture as changed.
    const DWORD flags =
        (mode & geRASTERLOCKWRITE) ? D3DLOCK_NOSYSLOCK : D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE;
    BOOL locked;
    switch (raster->cType)
    {
    case geRASTERTYPENORMAL:
    case geRASTERTYPETEXTURE:
        locked = LockTexture(raster, top, ext, level, flags);
        break;
    case geRASTERTYPECAMERA:
    case geRASTERTYPECAMERATEXTURE:
        locked = LockRenderTarget(raster, top, ext, level, mode, flags);
        break;
    default:
        GEERROR(E_GE_INVRASTERLOCKREQ);
        return FALSE;
    }
    if (!locked)
    {
        return FALSE;
    }

    // These flags tell unlock whether a write-back and mipmap rebuild are needed. A mode with
    // neither bit still locks but records no access.
    if (mode & geRASTERLOCKREAD)
    {
        raster->privateFlags |= geRASTERPIXELLOCKEDREAD;
    }
    if (mode & geRASTERLOCKWRITE)
    {
        raster->privateFlags |= geRASTERPIXELLOCKEDWRITE;
    }
    raster->cpPixels = (GeUInt8 *)ext->lockedRect.pBits;
    // The level-0 size is saved so that EndPixelLock can restore it at unlock.
    raster->level0Width = raster->width;
    raster->level0Height = raster->height;
    // Each level halves the size and stops at 1. For a width of 256 at level 3 this gives 32; for
    // a width of 4 at level 3 the shift gives 0, which is clamped to 1.
    raster->width = (raster->width >> level) > 0 ? raster->width >> level : 1;
    raster->height = (raster->height >> level) > 0 ? raster->height >> level : 1;
    raster->stride = ext->lockedRect.Pitch;
    // Stored for unlock, which uses it to find the level to write back and to decide on the mipmap
    // rebuild.
    ext->lockedMipLevel = (GeUInt8)level;
    *(GeUInt8 **)pixelsOut = raster->cpPixels;
    return TRUE;
}

// Must follow a successful _geD3D9RasterLock on the same raster; a raster with cpPixels NULL is
// rejected. The steps run in order: the surface is unlocked, a written render-target copy is
// written back, the surface reference is released, the raster fields are restored, and the mip
// chain may then be regenerated from level 0.
BOOL _geD3D9RasterUnlock(void * /*out*/, void *rasterIn, GeInt32 /*in*/)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    GeRaster *top = GeRasterGetParent(raster);
    GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    const GeUInt8 type = raster->cType;
    if (raster->cpPixels == NULL || !(type == geRASTERTYPENORMAL || type == geRASTERTYPETEXTURE ||
                                      type == geRASTERTYPECAMERA || type == geRASTERTYPECAMERATEXTURE))
    {
        GEERROR(E_GE_INVRASTERUNLOCKREQ);
        return FALSE;
    }
    const BOOL written = (raster->privateFlags & geRASTERPIXELLOCKEDWRITE) != 0;
    // The raster's format byte is shifted into the position of the full format flag so that
    // geRASTERFORMATAUTOMIPMAP can be tested.
    const BOOL autoMipmap = ((GeUInt32)raster->cFormat << 8) & geRASTERFORMATAUTOMIPMAP;

    // The copy is unlocked before WriteBackRenderTarget hands it to UpdateSurface as the source.
    ext->lockedSurface->UnlockRect();
    if (written && (type == geRASTERTYPECAMERA || type == geRASTERTYPECAMERATEXTURE))
    {
        WriteBackRenderTarget(raster, top, ext);
    }
    // Drops the reference taken by D3D9RasterSurface for textures, or the system-memory copy made
    // for render targets.
    ext->lockedSurface->Release();
    ext->lockedSurface = NULL;
    EndPixelLock(raster);

    // Levels the device does not make itself are rebuilt from a written level
    // 0; a camera texture's are rebuilt whenever it is written.
    const BOOL deviceBuildsLevels = type != geRASTERTYPECAMERATEXTURE && GED3D9RASTEREXT(top)->automipmapgen;
    if (written && autoMipmap && ext->lockedMipLevel == 0 && !deviceBuildsLevels)
    {
        // lockedMipLevel is overwritten before generation so that the level-0 value no longer
        // stands while the levels are rebuilt.
        ext->lockedMipLevel = 0xFF;
        GeTextureRasterGenerateMipmaps(top, NULL);
    }
    return TRUE;
}

// The palette lives in the top-level raster's extension, so a sub-raster locks its parent's
// entries. Without the write bit the lock is recorded as read-only.
BOOL _geD3D9RasterLockPalette(void *paletteOut, void *rasterIn, GeInt32 mode)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    if (!HasPalettePlace(raster))
    {
        GEERROR(E_GE_INVRASTERLOCKREQ);
        return FALSE;
    }
    GeD3D9Palette *palette = GED3D9RASTEREXT(GeRasterGetParent(raster))->palette;
    raster->palette = (GeUInt8 *)palette->entries;
    raster->privateFlags |= (mode & geRASTERLOCKWRITE) ? geRASTERPALETTELOCKED : geRASTERPALETTELOCKEDREAD;
    *(GeUInt8 **)paletteOut = raster->palette;
    return TRUE;
}

BOOL _geD3D9RasterUnlockPalette(void * /*out*/, void *rasterIn, GeInt32 /*in*/)
{
    GeRaster *raster = (GeRaster *)rasterIn;
    // Unlock is refused unless the raster has a palette place and some palette-lock bit is set.
    if (!HasPalettePlace(raster) || !(raster->privateFlags & geRASTERPALETTELOCKED))
    {
        GEERROR(E_GE_INVRASTERUNLOCKREQ);
        return FALSE;
    }
    GeD3D9Palette *palette = GED3D9RASTEREXT(GeRasterGetParent(raster))->palette;
    // The entries go back to the device only when the write bit is among the lock flags. Read
    // locks just drop the pointer.
    if (raster->privateFlags & geRASTERPALETTELOCKEDWRITE)
    {
        GED3D9CHECK(_GeD3DDevice->SetPaletteEntries(palette->globalindex, palette->entries),
                    "IDirect3DDevice9_SetPaletteEntries(_GeD3DDevice, rasExt->palette->globalindex, (PALETTEENTRY "
                    "*)(rasExt->palette->entries))");
    }
    raster->palette = NULL;
    raster->privateFlags &= (GeUInt8)~geRASTERPALETTELOCKED;
    return TRUE;
}

namespace
{
BOOL LockTexture(GeRaster *raster, GeRaster *top, GeD3D9RasterExt *ext, UINT level, DWORD flags)
{
    // D3D9RasterSurface returns the surface with a reference, which the failure path below and the
    // unlock release.
    ext->lockedSurface = D3D9RasterSurface(top, level);
    if (ext->lockedSurface == NULL)
    {
        return FALSE;
    }
    const RECT rect = D3D9RasterRect(raster);
    // The top-level raster locks the whole level. A sub-raster locks only its rectangle inside the
    // top-level raster.
    if (FAILED(ext->lockedSurface->LockRect(&ext->lockedRect, raster == top ? NULL : &rect, flags)))
    {
        // The reference is dropped and the field cleared, so a failed lock leaves nothing for
        // unlock to release.
        ext->lockedSurface->Release();
        ext->lockedSurface = NULL;
        return FALSE;
    }
    return TRUE;
}

BOOL LockRenderTarget(GeRaster *raster, GeRaster *top, GeD3D9RasterExt *ext, UINT level, GeInt32 mode, DWORD flags)
{
    IDirect3DSurface9 *target = D3D9RasterSurface(top, level);
    if (target == NULL)
    {
        return FALSE;
    }
    // The copy matches the target's size and format so that GetRenderTargetData and UpdateSurface
    // can move whole levels between them.
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    IDirect3DSurface9 *copy = NULL;
    BOOL locked = SUCCEEDED(_GeD3DDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                                      D3DPOOL_SYSTEMMEM, &copy, NULL));
    // A read lock hands out what the target holds, or nothing.
    if (locked && (mode & geRASTERLOCKREAD))
    {
        locked = SUCCEEDED(_GeD3DDevice->GetRenderTargetData(target, copy));
    }
    const RECT rect = D3D9RasterRect(raster);
    if (locked)
    {
        locked = SUCCEEDED(copy->LockRect(&ext->lockedRect, raster == top ? NULL : &rect, flags));
    }
    // The target is only needed while filling the copy, so its reference is released on every
    // path. Write-back fetches it again.
    target->Release();
    if (!locked)
    {
        if (copy != NULL)
        {
            copy->Release();
        }
        return FALSE;
    }
    ext->lockedSurface = copy;
    return TRUE;
}

void WriteBackRenderTarget(GeRaster *raster, GeRaster *top, GeD3D9RasterExt *ext)
{
    IDirect3DSurface9 *target = D3D9RasterSurface(top, ext->lockedMipLevel);
    if (target == NULL)
    {
        return;
    }
    // A top-level raster copies the whole surface. A sub-raster copies its rectangle to the same
    // position, since the destination point is the rectangle's top-left corner.
    if (raster == top)
    {
        GED3D9CHECK(_GeD3DDevice->UpdateSurface(ext->lockedSurface, NULL, target, NULL),
                    "IDirect3DDevice9_UpdateSurface(_GeD3DDevice, rasExt->lockedSurface, NULL, surface, NULL)");
    }
    else
    {
        const RECT rect = D3D9RasterRect(raster);
        const POINT point = {rect.left, rect.top};
        GED3D9CHECK(_GeD3DDevice->UpdateSurface(ext->lockedSurface, &rect, target, &point),
                    "IDirect3DDevice9_UpdateSurface(_GeD3DDevice, rasExt->lockedSurface, &rect, surface, &pt)");
    }
    target->Release();
}

void EndPixelLock(GeRaster *raster)
{
    raster->width = raster->level0Width;
    raster->height = raster->level0Height;
    // A zero stride and a NULL cpPixels mark the raster as unlocked, which lets _geD3D9RasterLock
    // accept it again.
    raster->stride = 0;
    raster->cpPixels = NULL;
    raster->privateFlags &= (GeUInt8)~geRASTERPIXELLOCKED;
}

// Palettes belong to textures and camera textures, and only those made with
// a palette have one to lock.
BOOL HasPalettePlace(const GeRaster *raster)
{
    const GeUInt8 type = raster->cType;
    if (!(type == geRASTERTYPENORMAL || type == geRASTERTYPETEXTURE || type == geRASTERTYPECAMERATEXTURE))
    {
        return FALSE;
    }
    // Checked on the parent, because sub-rasters share the top-level raster's palette.
    return GED3D9RASTEREXT(GeRasterGetParent(raster))->palette != NULL;
}
} // namespace
