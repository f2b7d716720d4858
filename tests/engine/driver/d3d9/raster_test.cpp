// Rasters on the Direct3D 9 device: the format each type gets, device storage
// and its pool, the rasters that share the window's surfaces, explicit
// Direct3D formats, palette numbers and the refusals.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9raster.h"
#include "geraster.h"

namespace
{
// The base fixture alone, on the default device profile.
class RasterTest : public D3D9EngineTest
{
};

TEST_F(RasterTest, ATextureWithoutAFormatGetsTheBestTheDisplayAllows)
{
    // A texture with no format picks 8888 at 32 bits with an alpha flag on the default display.
    GeRaster *raster = GeRasterCreate(16, 16, 0, geRASTERTYPETEXTURE);
    ASSERT_NE(raster, (GeRaster *)NULL);
    EXPECT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK, geRASTERFORMAT8888);
    EXPECT_EQ(raster->depth, 32);
    const GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
    EXPECT_EQ(ext->d3dFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(ext->alpha, 1);
    ASSERT_NE(ext->texture, (void *)NULL);
    D3DSURFACE_DESC desc = {};
    ((IDirect3DTexture9 *)ext->texture)->GetLevelDesc(0, &desc);
    // The texture lives in the managed pool and so is left out of NumVideoMemoryRasters.
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(NumVideoMemoryRasters, 0) << "managed textures survive a reset by themselves";
    EXPECT_TRUE(GeRasterDestroy(raster));
}

class SixteenBitRasterTest : public D3D9EngineTest
{
protected:
    // The 16-bit desktop profile changes which formats the display allows.
    void ConfigureDevice() override { D3D9TestSetProfile(D3D9_TEST_PROFILE_DESKTOP16); }
};

TEST_F(SixteenBitRasterTest, TexturesFallBackTo4444Then1555)
{
    GeRaster *raster = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE);
    ASSERT_NE(raster, (GeRaster *)NULL);
    EXPECT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK, geRASTERFORMAT4444);
    GeRasterDestroy(raster);

    // With A4R4G4B4 support removed, the driver falls back to 1555, still 16 bits deep.
    D3D9TestSetFormatSupport(D3DFMT_A4R4G4B4, 0);
    raster = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE);
    ASSERT_NE(raster, (GeRaster *)NULL);
    EXPECT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK, geRASTERFORMAT1555);
    EXPECT_EQ(raster->depth, 16);
    GeRasterDestroy(raster);
}

TEST_F(RasterTest, AZBufferOfTheWindowsSizeSharesTheDeviceSurface)
{
    RECT client = {};
    // GetClientRect reports left and top as zero, so right and bottom are the window's width and
    // height.
    GetClientRect(window, &client);
    GeRaster *shared = GeRasterCreate(client.right, client.bottom, 0, geRASTERTYPEZBUFFER);
    ASSERT_NE(shared, (GeRaster *)NULL);
    // A z-buffer exactly the window's size reuses the driver's depth-stencil surface; the 32x32
    // one gets a surface of its own.
    EXPECT_EQ(GED3D9RASTEREXT(shared)->texture, (void *)_geD3D9Driver.depthStencil);
    GeRaster *own = GeRasterCreate(32, 32, 0, geRASTERTYPEZBUFFER);
    ASSERT_NE(own, (GeRaster *)NULL);
    EXPECT_NE(GED3D9RASTEREXT(own)->texture, (void *)_geD3D9Driver.depthStencil);
    // Both are counted, shared or not, and both leave the count when destroyed.
    EXPECT_EQ(NumVideoMemoryRasters, 2);
    EXPECT_TRUE(GeRasterDestroy(shared));
    EXPECT_TRUE(GeRasterDestroy(own));
    EXPECT_EQ(NumVideoMemoryRasters, 0);

    // The device's surface is still alive and usable.
    IDirect3DSurface9 *surface = NULL;
    // Destroying the shared raster must not release the device's surface. GetDepthStencilSurface
    // still returns it and adds a reference, which is released afterwards.
    ASSERT_EQ(_GeD3DDevice->GetDepthStencilSurface(&surface), D3D_OK);
    EXPECT_EQ(surface, _geD3D9Driver.depthStencil);
    surface->Release();
}

TEST_F(RasterTest, CameraRastersLiveOnTheBackBuffer)
{
    RECT client = {};
    GetClientRect(window, &client);
    GeRaster *camera = GeRasterCreate(client.right, client.bottom, 0, geRASTERTYPECAMERA);
    ASSERT_NE(camera, (GeRaster *)NULL);
    // A camera raster has no texture of its own; it takes the back buffer's format.
    EXPECT_EQ(GED3D9RASTEREXT(camera)->texture, (void *)NULL);
    EXPECT_EQ(GED3D9RASTEREXT(camera)->d3dFormat, _geD3D9Driver.present.BackBufferFormat);
    EXPECT_EQ(camera->level0Width, client.right);
    EXPECT_EQ(_geD3D9RasterCounts.NumCameraRasters, 1);

    TakeError();
    // One pixel wider than the window is refused with E_GE_DEVICEERROR and an error report.
    EXPECT_EQ(GeRasterCreate(client.right + 1, client.bottom, 0, geRASTERTYPECAMERA), (GeRaster *)NULL);
    const GeError error = TakeError();
    EXPECT_EQ(error.errorCode, E_GE_DEVICEERROR);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "geD3D9CreateCameraRaster",
                            "E_GE_DEVICEERROR : Device specific error: Camera raster is too big."));
    GeRaster *unallocated =
        GeRasterCreate(client.right + 1, client.bottom, 0, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    EXPECT_NE(unallocated, (GeRaster *)NULL) << "without storage the window's size does not matter";
    GeRasterDestroy(unallocated);
    GeRasterDestroy(camera);
    EXPECT_EQ(_geD3D9RasterCounts.NumCameraRasters, 0);
}

TEST_F(RasterTest, ZeroSizedRastersGetNoStorage)
{
    const GeInt32 types[] = {geRASTERTYPENORMAL, geRASTERTYPEZBUFFER, geRASTERTYPECAMERA, geRASTERTYPETEXTURE,
                             geRASTERTYPECAMERATEXTURE};
    for (GeInt32 type : types)
    {
        SCOPED_TRACE(type);
        // Width zero sets geRASTERDONTALLOCATE and leaves no texture for every type. Only the
        // camera type is still counted in NumVideoMemoryRasters, and destroying it clears the
        // count.
        GeRaster *raster = GeRasterCreate(0, 16, 0, type);
        ASSERT_NE(raster, (GeRaster *)NULL);
        EXPECT_EQ(raster->cFlags & geRASTERDONTALLOCATE, geRASTERDONTALLOCATE);
        EXPECT_EQ(GED3D9RASTEREXT(raster)->texture, (void *)NULL);
        EXPECT_EQ(NumVideoMemoryRasters, type == geRASTERTYPECAMERA ? 1 : 0);
        GeRasterDestroy(raster);
        EXPECT_EQ(NumVideoMemoryRasters, 0);
    }
}

TEST_F(RasterTest, PixelFormatsWithoutATableEntryAreRefused)
{
    // Each of the five values from 0x0B00 to 0x0F00 is refused with E_GE_INVRASTERFORMAT for both
    // textures and camera textures; TakeError clears the error before each pair.
    for (GeInt32 format = 0x0B00; format <= 0x0F00; format += 0x0100)
    {
        TakeError();
        EXPECT_EQ(GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | format), (GeRaster *)NULL) << format;
        EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERFORMAT) << format;
        EXPECT_EQ(GeRasterCreate(8, 8, 0, geRASTERTYPECAMERATEXTURE | format), (GeRaster *)NULL) << format;
        EXPECT_EQ(TakeError().errorCode, E_GE_INVRASTERFORMAT) << format;
    }
}

TEST_F(RasterTest, ExplicitFormatsTakeTheirDepthAlphaAndEngineFormat)
{
    // An explicit format fixes the compressed and alpha flags, the depth and the engine format.
    // DXT1 reads as 565 without alpha and DXT5 as 4444 with alpha, both at 16 bits.
    const struct
    {
        D3DFORMAT format;
        GeUInt8 compressed;
        GeUInt8 alpha;
        GeInt32 depth;
        GeInt32 pixelFormat;
    } cases[] = {
        {D3DFMT_DXT1, 1, 0, 16, geRASTERFORMAT565},
        {D3DFMT_DXT5, 1, 1, 16, geRASTERFORMAT4444},
        {D3DFMT_A8R8G8B8, 0, 1, 32, geRASTERFORMAT8888},
        {D3DFMT_R5G6B5, 0, 0, 16, geRASTERFORMAT565},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.format);
        GeRaster *raster = GeD3D9RasterCreate(16, 16, c.format, geRASTERTYPETEXTURE);
        ASSERT_NE(raster, (GeRaster *)NULL);
        const GeD3D9RasterExt *ext = GED3D9RASTEREXT(raster);
        EXPECT_EQ(ext->compressed, c.compressed);
        EXPECT_EQ(ext->alpha, c.alpha);
        EXPECT_EQ(ext->d3dFormat, c.format);
        EXPECT_EQ(raster->depth, c.depth);
        EXPECT_EQ(GeRasterGetFormat(raster) & geRASTERFORMATPIXELFORMATMASK, c.pixelFormat);
        // Storage is allocated at once, since the flag is left clear.
        EXPECT_EQ(raster->cFlags & geRASTERDONTALLOCATE, 0);
        EXPECT_TRUE(GeRasterDestroy(raster));
    }
    // Once A4R4G4B4 is unsupported, creating with it fails with a message report rather than an
    // error.
    D3D9TestSetFormatSupport(D3DFMT_A4R4G4B4, 0);
    EXPECT_EQ(GeD3D9RasterCreate(16, 16, D3DFMT_A4R4G4B4, geRASTERTYPETEXTURE), (GeRaster *)NULL);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9RasterCreate",
                            "Pixel format not supported for this raster type."));
}

class PaletteRasterTest : public D3D9EngineTest
{
protected:
    // P8 textures and alpha palettes are switched on, so palettised textures can be made.
    void ConfigureDevice() override
    {
        D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE);
        D3D9TestCaps()->TextureCaps |= D3DPTEXTURECAPS_ALPHAPALETTE;
    }
};

// Freed palette numbers are reused last given back first. After 0 and then 1 are freed, the next
// two rasters get 1 and then 0.
TEST_F(PaletteRasterTest, PaletteNumbersAreReusedLastGivenBackFirst)
{
    GeRaster *rasters[3];
    for (GeUInt32 n = 0; n < 3; n++)
    {
        rasters[n] = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8);
        ASSERT_NE(rasters[n], (GeRaster *)NULL);
        const GeD3D9RasterExt *ext = GED3D9RASTEREXT(rasters[n]);
        ASSERT_NE(ext->palette, (GeD3D9Palette *)NULL);
        EXPECT_EQ(ext->palette->globalindex, n);
        EXPECT_EQ(ext->d3dFormat, D3DFMT_P8);
        EXPECT_EQ(GeRasterGetFormat(rasters[n]) & geRASTERFORMATPIXELFORMATMASK, geRASTERFORMAT8888)
            << "a device with alpha palettes keeps alpha in the entries";
    }
    EXPECT_EQ(NumVideoMemoryRasters, 3);
    GeRasterDestroy(rasters[0]);
    GeRasterDestroy(rasters[1]);
    GeRaster *again = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8);
    GeRaster *another = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8);
    ASSERT_NE(again, (GeRaster *)NULL);
    ASSERT_NE(another, (GeRaster *)NULL);
    EXPECT_EQ(GED3D9RASTEREXT(again)->palette->globalindex, 1u);
    EXPECT_EQ(GED3D9RASTEREXT(another)->palette->globalindex, 0u);
    GeRasterDestroy(again);
    GeRasterDestroy(another);
    GeRasterDestroy(rasters[2]);
}

TEST_F(RasterTest, CubeStorageIsCountedAndListedUntilTheRasterGoes)
{
    // Cube storage is added to a raster created without storage. Only the camera texture is listed
    // in NumVideoMemoryRasters.
    const struct
    {
        GeInt32 type;
        GeInt32 listed;
    } cases[] = {{geRASTERTYPETEXTURE, 0}, {geRASTERTYPECAMERATEXTURE, 1}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.type);
        // The type counts are compared with a snapshot, so destroying must undo exactly what
        // creation added.
        const GeD3D9RasterCounts before = _geD3D9RasterCounts;
        GeRaster *raster = GeRasterCreate(32, 32, 0, c.type | geRASTERDONTALLOCATE);
        ASSERT_NE(raster, (GeRaster *)NULL);
        ASSERT_TRUE(_geD3D9CubeRasterCreate(raster, D3DFMT_A8R8G8B8, 1));
        EXPECT_TRUE(_geD3D9RasterIsCubeRaster(raster));
        EXPECT_EQ(raster->cFlags & geRASTERDONTALLOCATE, 0);
        EXPECT_EQ(NumVideoMemoryRasters, c.listed);
        GeRasterDestroy(raster);
        EXPECT_EQ(NumVideoMemoryRasters, 0);
        EXPECT_EQ(_geD3D9RasterCounts.NumTextureRasters, before.NumTextureRasters);
        EXPECT_EQ(_geD3D9RasterCounts.NumCameraTextureRasters, before.NumCameraTextureRasters);
    }
}

TEST_F(RasterTest, DestroyingABoundRasterUnbindsItFirst)
{
    GeRaster *raster = GeRasterCreate(16, 16, 0, geRASTERTYPETEXTURE);
    ASSERT_NE(raster, (GeRaster *)NULL);
    // The raster is bound to stage 0 first. LogClear drops the calls logged so far, so only those
    // the destroy makes are counted.
    ASSERT_TRUE(_geD3D9GESetRasterStage(raster, 0));
    LogClear();
    GeRasterDestroy(raster);
    EXPECT_EQ(_geD3D9GEGetRasterStage(0), (GeRaster *)NULL);
    // Destroying unbinds the stage exactly once.
    EXPECT_EQ(LogCount("SetTexture(0, NULL)"), 1);
}
} // namespace
