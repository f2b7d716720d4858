// Raster locks on the Direct3D 9 driver: mip levels and sub-rasters of
// textures, render targets through a system-memory copy, palettes, the
// rebuild of automatic mipmaps, and the refusals.
#include "rastertest.h"

#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "getexture.h"

#include <cstring>

namespace
{
// The device offers P8 textures and A4R4G4B4 without automatic mipmaps; the engine's
// mipmap-generation callback is saved at set-up and restored at tear-down.
class RasterLockTest : public D3D9RasterTest
{
  protected:
    void ConfigureDevice() override
    {
        // Marks D3DFMT_P8 as a supported texture format before the engine starts.
        D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE);
        // No automatic mipmaps for this format: the engine builds them.
        D3D9TestSetFormatSupport(D3DFMT_A4R4G4B4, D3D9_TEST_FORMAT_TEXTURE);
    }
    // The engine's callback, read once the engine has started (the texture
    // module's globals exist only while it runs).
    void SetUp() override
    {
        D3D9RasterTest::SetUp();
        previousCallback = GeTextureGetMipmapGenerationCallBack();
    }
    void TearDown() override
    {
        // Puts back the callback saved at set-up, since the automatic-mipmap test installs a
        // counter.
        GeTextureSetMipmapGenerationCallBack(previousCallback);
        D3D9RasterTest::TearDown();
    }

    GeTextureCallBackMipmapGeneration previousCallback = NULL;
};

TEST_F(RasterLockTest, ALevelLockDescribesThatLevelUntilTheUnlock)
{
    struct Case
    {
        GeInt32 width, height;
        GeUInt8 level;
        GeInt32 lockedWidth, lockedHeight;
    };
    // Each level halves both sides with a floor of 1: 64x16 at level 2 is 16x4, and 16x4 at level
    // 4 is 1x1, because the height reaches 1 at level 2 and stays there.
    const Case cases[] = {{64, 16, 0, 64, 16}, {64, 16, 2, 16, 4}, {16, 4, 4, 1, 1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.level);
        GeRaster *raster = Make(c.width, c.height, geRASTERTYPETEXTURE | geRASTERFORMAT8888 | geRASTERFORMATMIPMAP);
        ASSERT_NE(raster, (GeRaster *)NULL);
        LogClear();
        GeUInt8 *pixels = GeRasterLock(raster, c.level, geRASTERLOCKWRITE);
        ASSERT_NE(pixels, (GeUInt8 *)NULL);
        // 0x800 is D3DLOCK_NOSYSLOCK alone, the flags a write lock uses.
        EXPECT_EQ(LogCount("Surface::LockRect(obj, NULL, 0x800)"), 1);
        EXPECT_EQ(raster->width, c.lockedWidth);
        EXPECT_EQ(raster->height, c.lockedHeight);
        // The stride follows the locked level, at 4 bytes per 8888 pixel.
        EXPECT_EQ(raster->stride, c.lockedWidth * 4);
        EXPECT_EQ(raster->privateFlags & geRASTERPIXELLOCKED, geRASTERPIXELLOCKEDWRITE);
        // Unlocking restores the level-0 size and clears the stride, pixel pointer and lock flags.
        GeRasterUnlock(raster);
        EXPECT_EQ(raster->width, c.width);
        EXPECT_EQ(raster->height, c.height);
        EXPECT_EQ(raster->stride, 0);
        EXPECT_EQ(raster->cpPixels, (GeUInt8 *)NULL);
        EXPECT_EQ(raster->privateFlags & geRASTERPIXELLOCKED, 0);
    }
    // rasters[0] is the 64x16 raster made by the first case.
    GeRaster *raster = rasters[0];
    LogClear();
    ASSERT_NE(GeRasterLock(raster, 0, geRASTERLOCKREAD), (GeUInt8 *)NULL);
    // 0x8810 adds D3DLOCK_READONLY (0x10) and D3DLOCK_NO_DIRTY_UPDATE (0x8000) to
    // D3DLOCK_NOSYSLOCK.
    EXPECT_EQ(LogCount("Surface::LockRect(obj, NULL, 0x8810)"), 1) << "read-only locks do not dirty the texture";
    EXPECT_EQ(raster->privateFlags & geRASTERPIXELLOCKED, geRASTERPIXELLOCKEDREAD);
    GeRasterUnlock(raster);
}

TEST_F(RasterLockTest, ASubRasterLocksItsRectangle)
{
    GeRaster *parent = Make(16, 16, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    // Made without pixels; GeRasterSubRaster gives it the parent's format and depth.
    GeRaster *sub = Make(4, 4, geRASTERTYPETEXTURE | geRASTERDONTALLOCATE);
    // The rectangle is x 5, y 6, 4 by 4, so pixel (0, 0) of the sub-raster is pixel (5, 6) of the
    // parent.
    GeRect rect = {5, 6, 4, 4};
    ASSERT_EQ(GeRasterSubRaster(sub, parent, &rect), sub);
    EXPECT_EQ(sub->cFormat, parent->cFormat);
    EXPECT_EQ(sub->depth, 32);
    GeUInt32 *pixels = (GeUInt32 *)GeRasterLock(sub, 0, geRASTERLOCKWRITE);
    ASSERT_NE(pixels, (GeUInt32 *)NULL);
    EXPECT_EQ(sub->width, 4);
    pixels[0] = 0x12345678;
    GeRasterUnlock(sub);

    const GeUInt8 *all = GeRasterLock(parent, 0, geRASTERLOCKREAD);
    ASSERT_NE(all, (GeUInt8 *)NULL);
    GeUInt32 value = 0;
    // Row 6 begins 6 * stride bytes in, and column 5 of 4-byte pixels begins 20 bytes further;
    // memcpy reads the word without a pointer cast.
    std::memcpy(&value, all + 6 * parent->stride + 5 * 4, 4);
    EXPECT_EQ(value, 0x12345678u);
    GeRasterUnlock(parent);
}

TEST_F(RasterLockTest, RenderTargetsLockACopyReadAndWrittenBackAsAsked)
{
    GeRaster *camera = Camera();
    ASSERT_NE(camera, (GeRaster *)NULL);
    LogClear();
    GeUInt32 *pixels = (GeUInt32 *)GeRasterLock(camera, 0, geRASTERLOCKWRITE);
    ASSERT_NE(pixels, (GeUInt32 *)NULL);
    EXPECT_EQ(LogCount("GetRenderTargetData("), 0) << "a write lock does not read the back buffer";
    for (GeInt32 x = 0; x < camera->width; x++)
    {
        pixels[x] = 0xFF102030;
    }
    GeRasterUnlock(camera);
    // The unlock copies the whole system-memory copy back, with NULL for both rectangles.
    EXPECT_EQ(LogCount("UpdateSurface(obj, NULL, obj, NULL)"), 1);

    LogClear();
    pixels = (GeUInt32 *)GeRasterLock(camera, 0, geRASTERLOCKREAD);
    ASSERT_NE(pixels, (GeUInt32 *)NULL);
    // The read lock fetches the back buffer through GetRenderTargetData, so pixel 3 shows the
    // value written before.
    EXPECT_EQ(LogCount("GetRenderTargetData("), 1);
    EXPECT_EQ(pixels[3], 0xFF102030u);
    pixels[3] = 0;
    GeRasterUnlock(camera);
    EXPECT_EQ(LogCount("UpdateSurface("), 0) << "a read-only lock writes nothing back";

    // Only the next GetRenderTargetData fails, with D3DERR_DEVICELOST.
    D3D9TestFailCall("GetRenderTargetData", D3DERR_DEVICELOST, 0, 1);
    EXPECT_EQ(GeRasterLock(camera, 0, geRASTERLOCKREAD), (GeUInt8 *)NULL) << "no contents, no lock";
    // The failed lock leaves no pointer, lock flags or locked surface behind, so a later lock
    // starts clean.
    EXPECT_EQ(camera->cpPixels, (GeUInt8 *)NULL);
    EXPECT_EQ(camera->privateFlags & geRASTERPIXELLOCKED, 0);
    EXPECT_EQ(GED3D9RASTEREXT(camera)->lockedSurface, (IDirect3DSurface9 *)NULL);
}

TEST_F(RasterLockTest, ASubRasterOfTheCameraWritesBackItsRectangle)
{
    GeRaster *camera = Camera();
    GeRaster *sub = Make(8, 8, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    GeRect rect = {10, 20, 8, 8};
    ASSERT_EQ(GeRasterSubRaster(sub, camera, &rect), sub);
    // Locked for both read and write, so the unlock has something to write back.
    ASSERT_NE(GeRasterLock(sub, 0, geRASTERLOCKWRITE | geRASTERLOCKREAD), (GeUInt8 *)NULL);
    LogClear();
    GeRasterUnlock(sub);
    // Both rectangles are non-NULL: only the 8x8 area at (10, 20) is written back.
    EXPECT_EQ(LogCount("UpdateSurface(obj, obj, obj, obj)"), 1);
}

TEST_F(RasterLockTest, WrongLocksAndUnlocksAreRefused)
{
    GeRaster *texture = Make(8, 8, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    GeRaster *zBuffer = Make(8, 8, geRASTERTYPEZBUFFER);
    ASSERT_NE(GeRasterLock(texture, 0, geRASTERLOCKWRITE), (GeUInt8 *)NULL);
    // Drops any pending error so each check below reads its own.
    TakeError();
    GeUInt8 *pixels = NULL;
    // The driver's lock is called directly on a texture GeRasterLock already holds.
    EXPECT_FALSE(_geD3D9RasterLock(&pixels, texture, geRASTERLOCKWRITE)) << "locked already";
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERLOCKREQ);
    GeRasterUnlock(texture);
    // The texture is unlocked by now, so this second unlock is refused.
    EXPECT_FALSE(_geD3D9RasterUnlock(NULL, texture, 0));
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERUNLOCKREQ);

    EXPECT_EQ(GeRasterLock(zBuffer, 0, geRASTERLOCKREAD), (GeUInt8 *)NULL);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERLOCKREQ);
    // An 8888 texture has no palette, and a Z buffer has neither pixels nor palette to lock.
    EXPECT_EQ(GeRasterLockPalette(texture, geRASTERLOCKREAD), (GeUInt8 *)NULL) << "no palette to lock";
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERLOCKREQ);
    EXPECT_EQ(GeRasterLockPalette(zBuffer, geRASTERLOCKREAD), (GeUInt8 *)NULL);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERLOCKREQ);
}

TEST_F(RasterLockTest, PaletteLocksSendTheDevicePaletteOnlyAfterWriting)
{
    GeRaster *raster = Make(8, 8, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 | geRASTERFORMAT888);
    ASSERT_NE(raster, (GeRaster *)NULL);
    LogClear();
    GeUInt8 *palette = GeRasterLockPalette(raster, geRASTERLOCKREAD);
    ASSERT_NE(palette, (GeUInt8 *)NULL);
    // A read lock sets 0x08 within the palette-lock bits; the write lock below sets 0x18.
    EXPECT_EQ(raster->privateFlags & geRASTERPALETTELOCKED, 0x08);
    GeRasterUnlockPalette(raster);
    EXPECT_EQ(LogCount("SetPaletteEntries("), 0);

    palette = GeRasterLockPalette(raster, geRASTERLOCKWRITE);
    ASSERT_NE(palette, (GeUInt8 *)NULL);
    EXPECT_EQ(raster->privateFlags & geRASTERPALETTELOCKED, 0x18);
    palette[0] = 200;
    // Only an unlock after a write lock sends the palette, once, then clears the palette pointer
    // and the lock bits.
    GeRasterUnlockPalette(raster);
    EXPECT_EQ(LogCount("SetPaletteEntries("), 1);
    EXPECT_EQ(raster->palette, (GeUInt8 *)NULL);
    EXPECT_EQ(raster->privateFlags & geRASTERPALETTELOCKED, 0);
    // The first byte of the locked palette is the red of entry 0 in the driver's palette.
    EXPECT_EQ(GED3D9RASTEREXT(raster)->palette->entries[0].peRed, 200);
}

// Counts calls of the installed callback, which returns the raster untouched and ignores the
// image.
int mipmapBuilds = 0;
GeRaster *CountMipmapBuild(GeRaster *raster, GeImage * /*image*/)
{
    mipmapBuilds++;
    return raster;
}

TEST_F(RasterLockTest, WritingLevelZeroOfAnAutomaticMipmapRebuildsTheLevelsOnce)
{
    GeTextureSetMipmapGenerationCallBack(CountMipmapBuild);
    GeRaster *built =
        Make(16, 16, geRASTERTYPETEXTURE | geRASTERFORMAT4444 | geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP);
    GeRaster *byDevice =
        Make(16, 16, geRASTERTYPETEXTURE | geRASTERFORMAT8888 | geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP);
    // A4R4G4B4 has no automatic mipmaps on this device, so automipmapgen is 0 and the engine's
    // callback rebuilds the levels; 8888 leaves them to the device.
    ASSERT_EQ(GED3D9RASTEREXT(built)->automipmapgen, 0);
    ASSERT_EQ(GED3D9RASTEREXT(byDevice)->automipmapgen, 1);
    struct Case
    {
        GeRaster *raster;
        GeUInt8 level;
        GeInt32 mode;
        int builds;
    };
    // Only a write lock of level 0 on the engine-built raster rebuilds; read locks, lower levels
    // and device-generated mipmaps do not.
    const Case cases[] = {{built, 0, geRASTERLOCKWRITE, 1},
                          {built, 0, geRASTERLOCKREAD, 0},
                          {built, 1, geRASTERLOCKREAD, 0},
                          {byDevice, 0, geRASTERLOCKWRITE, 0}};
    for (const Case &c : cases)
    {
        mipmapBuilds = 0;
        ASSERT_NE(GeRasterLock(c.raster, c.level, c.mode), (GeUInt8 *)NULL);
        GeRasterUnlock(c.raster);
        EXPECT_EQ(mipmapBuilds, c.builds);
    }
}

TEST_F(RasterLockTest, MipLevelCounts)
{
    GeRaster *unallocated = Make(300, 20, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP | geRASTERDONTALLOCATE);
    GeRaster *texture = Make(64, 16, geRASTERTYPETEXTURE | geRASTERFORMAT8888 | geRASTERFORMATMIPMAP);
    GeInt32 count = 0;
    // Levels come from the larger side halved down to 1: 300, 150, 75, 37, 18, 9, 4, 2, 1 is 9
    // levels, and 64 down to 1 is 7; a camera has 1.
    EXPECT_TRUE(_geD3D9RasterGetMipLevels(&count, unallocated, 0));
    EXPECT_EQ(count, 9);
    EXPECT_EQ(GeRasterGetNumLevels(texture), 7);
    GeRaster *camera = Camera();
    EXPECT_TRUE(_geD3D9RasterGetMipLevels(&count, camera, 0));
    EXPECT_EQ(count, 1);
}

TEST_F(RasterLockTest, AlphaQueries)
{
    GeRaster *translucent = Make(4, 4, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    GeRaster *opaque = Make(4, 4, geRASTERTYPETEXTURE | geRASTERFORMAT565);
    EXPECT_TRUE(_geD3D9RasterHasAlpha(translucent));
    EXPECT_FALSE(_geD3D9RasterHasAlpha(opaque));
    GeTexture *texture = GeTextureCreate(NULL);
    EXPECT_FALSE(_geD3D9TextureHasAlpha(texture)) << "no raster, no alpha";
    GeTextureSetRaster(texture, translucent);
    EXPECT_TRUE(_geD3D9TextureHasAlpha(texture));
    // Clearing the raster's alpha flag changes what the texture reports.
    _geD3D9RasterRemoveAlphaFlag(translucent);
    EXPECT_FALSE(_geD3D9TextureHasAlpha(texture));
    // Detaches the raster before the texture is destroyed, leaving the raster to the fixture's
    // tear-down.
    texture->raster = NULL;
    GeTextureDestroy(texture);
}
} // namespace
