// Cameras that render into a texture: straight into a render-target texture,
// or, on a device that cannot render into one, through the back buffer with a
// copy into the texture.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9raster.h"
#include "gecamera.h"
#include "geframe.h"
#include "geraster.h"

namespace
{
// Owns at most one colour texture per test, which teardown detaches from the camera and destroys.
class CameraTextureTest : public D3D9CameraTest
{
protected:
    void TearDown() override
    {
        // The camera lets go of the texture before the raster is destroyed, so it is not left
        // pointing at a destroyed raster.
        if (camera != NULL)
        {
            GeCameraSetRaster(camera, NULL);
        }
        if (texture != NULL)
        {
            GeRasterDestroy(texture);
        }
        D3D9CameraTest::TearDown();
    }

    // Clear, begin and end one update of the camera on the texture.
    void DrawIntoTexture()
    {
        GeRGBA colour = {20, 40, 60, 255};
        // Each call returns the camera on success and NULL on failure.
        ASSERT_NE(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE | geCAMERACLEARZ), (GeCamera *)NULL);
        ASSERT_NE(GeCameraBeginUpdate(camera), (GeCamera *)NULL);
        ASSERT_NE(GeCameraEndUpdate(camera), (GeCamera *)NULL);
    }

    GeRaster *texture = NULL;
};

TEST_F(CameraTextureTest, ARenderTargetTextureIsDrawnIntoDirectly)
{
    texture = GeRasterCreate(64, 64, 0, geRASTERTYPECAMERATEXTURE);
    ASSERT_NE(texture, (GeRaster *)NULL);
    // The render-target texture is counted as a video memory raster.
    EXPECT_EQ(NumVideoMemoryRasters, 1);
    GeCameraSetRaster(camera, texture);
    DrawIntoTexture();
    IDirect3DSurface9 *level0 = NULL;
    // GetSurfaceLevel adds a reference to level 0's surface, which is released after the
    // comparison.
    ASSERT_EQ(((IDirect3DTexture9 *)GED3D9RASTEREXT(texture)->texture)->GetSurfaceLevel(0, &level0), D3D_OK);
    // Render target 0 being the texture's own surface shows the update drew into it directly;
    // hence no StretchRect and no pending copy.
    EXPECT_EQ(GeD3D9GetCurrentD3DRenderTarget(0), level0);
    level0->Release();
    EXPECT_EQ(LogCount("StretchRect"), 0);
    EXPECT_FALSE(_geD3D9Driver.copyPending);
    EXPECT_TRUE(_geD3D9BeginScene()); // the scene opened by the update is still open
}

TEST_F(CameraTextureTest, WithoutARenderTargetTheBackBufferIsDrawnAndCopied)
{
    // CreateTexture answering D3DERR_INVALIDCALL sends camera texture creation to its fallback, a
    // plain texture in the back buffer's format.
    D3D9TestFailCall("CreateTexture", D3DERR_INVALIDCALL, 0, 1);
    texture = GeRasterCreate(64, 64, 0, geRASTERTYPECAMERATEXTURE);
    ASSERT_NE(texture, (GeRaster *)NULL);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "geD3D9CreateCameraTextureRaster",
                            "Device doesn't support camera textures, using normal textures. Backbuffer will be used "
                            "for rendering"));
    const GeD3D9RasterExt *ext = GED3D9RASTEREXT(texture);
    // The fallback texture takes the back buffer's format, both as a Direct3D format and as the
    // engine's pixel format.
    EXPECT_EQ(ext->d3dFormat, _geD3D9Driver.present.BackBufferFormat);
    EXPECT_EQ(GeRasterGetFormat(texture) & geRASTERFORMATPIXELFORMATMASK,
              (GeInt32)geD3D9FindGeFormat(_geD3D9Driver.present.BackBufferFormat));

    GeCameraSetRaster(camera, texture);
    // Clears the log so the StretchRect count covers only this update.
    LogClear();
    DrawIntoTexture();
    EXPECT_EQ(GeD3D9GetCurrentD3DRenderTarget(0), _geD3D9Driver.backBuffer);
    EXPECT_EQ(LogCount("StretchRect"), 2) << "the cleared rectangle, then the drawn picture";
    // The platform takes no copy into a texture that is not a render target:
    // both copies are refused and reported, and the update still ends.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).size(), 2u);
    // No copy is left pending after the update ends, even though both copies were refused.
    EXPECT_FALSE(_geD3D9Driver.copyPending);
}

TEST_F(CameraTextureTest, AStencilClearOnADepthWithoutStencilStillClearsTheRest)
{
    // Only a depth format without stencil bits is left for new Z rasters.
    D3D9TestSetFormatSupport(D3DFMT_D24S8, 0);
    // With both stencil depth formats removed, the new Z raster gets D3DFMT_D32, as the assertion
    // below requires.
    D3D9TestSetFormatSupport(D3DFMT_D24X4S4, 0);
    texture = GeRasterCreate(64, 64, 0, geRASTERTYPECAMERATEXTURE);
    GeRaster *zRaster = GeRasterCreate(64, 64, 0, geRASTERTYPEZBUFFER);
    ASSERT_NE(texture, (GeRaster *)NULL);
    ASSERT_NE(zRaster, (GeRaster *)NULL);
    ASSERT_EQ(GED3D9RASTEREXT(zRaster)->d3dFormat, D3DFMT_D32);
    GeCameraSetRaster(camera, texture);
    GeCameraSetZRaster(camera, zRaster);
    GeRGBA colour = {20, 40, 60, 255};
    LogClear();
    EXPECT_NE(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE | geCAMERACLEARZ | geCAMERACLEARSTENCIL),
              (GeCamera *)NULL);
    // Flags 3 are D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER without D3DCLEAR_STENCIL. 0xff14283c is alpha
    // 255, red 20 (0x14), green 40 (0x28), blue 60 (0x3c).
    EXPECT_EQ(LogCount("Clear(0, NULL, 3, 0xff14283c"), 1) << "colour and Z without the stencil";
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEERROR).empty());
    // Detaches the Z raster before destroying it, since the teardown handles only the colour
    // texture.
    GeCameraSetZRaster(camera, NULL);
    GeRasterDestroy(zRaster);
}

TEST_F(CameraTextureTest, ACubeZRasterGivesItsSelectedFace)
{
    texture = GeRasterCreate(64, 64, 0, geRASTERTYPECAMERATEXTURE);
    GeRaster *cube = GeRasterCreate(64, 64, 0, geRASTERTYPETEXTURE | geRASTERDONTALLOCATE);
    ASSERT_NE(texture, (GeRaster *)NULL);
    ASSERT_NE(cube, (GeRaster *)NULL);
    // Turns the unallocated raster into a cube texture; face 3 is then selected as the one in use.
    ASSERT_TRUE(_geD3D9CubeRasterCreate(cube, D3DFMT_A8R8G8B8, 1));
    _geD3D9CubeRasterSelectFace(cube, 3);
    GeCameraSetRaster(camera, texture);
    GeCameraSetZRaster(camera, cube);
    GeRGBA colour = {0, 0, 0, 255};
    GeCameraClear(camera, &colour, geCAMERACLEARIMAGE);
    IDirect3DSurface9 *face = NULL;
    // Face 3 is D3DCUBEMAP_FACE_NEGATIVE_Y in Direct3D's face order. GetCubeMapSurface adds a
    // reference, released after the comparison.
    ASSERT_EQ(((IDirect3DCubeTexture9 *)GED3D9RASTEREXT(cube)->texture)
                  ->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face),
              D3D_OK);
    EXPECT_EQ(_geD3D9Driver.depthStencilCache, face);
    face->Release();
    GeCameraSetZRaster(camera, NULL);
    GeRasterDestroy(cube);
}

TEST_F(CameraTextureTest, OutOfVideoMemoryIsAnError)
{
    // Unlike an invalid call, running out of video memory gets no fallback texture.
    D3D9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    EXPECT_EQ(GeRasterCreate(64, 64, 0, geRASTERTYPECAMERATEXTURE), (GeRaster *)NULL);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "geD3D9CreateCameraTextureRaster",
                            "E_GE_DEVICEERROR : Device specific error: Out of video memory. Failed to create raster."));
    // The failed creation leaves no video memory raster counted.
    EXPECT_EQ(NumVideoMemoryRasters, 0);
}
} // namespace
