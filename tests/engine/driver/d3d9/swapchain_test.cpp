// A camera that renders into a second window through a swap chain of its own.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9window.h"
#include "gecamera.h"
#include "geframe.h"
#include "geraster.h"

#include <vector>

namespace
{
// Builds on the camera fixture by opening a second, visible window for the camera to be attached
// to; the camera and the main window come from D3D9CameraTest.
class SwapChainTest : public D3D9CameraTest
{
protected:
    void SetUp() override
    {
        D3D9CameraTest::SetUp();
        // When the base setup has already failed, no window is made and second stays NULL, which
        // TearDown checks before destroying it.
        if (HasFatalFailure())
        {
            return;
        }
        // The 160 by 120 size is the outer window; with WS_OVERLAPPEDWINDOW the client area is
        // smaller, so the tests compare against GetClientRect rather than against 160.
        second = CreateWindowExA(0, "D3D9DriverTest", "second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 120,
                                 NULL, NULL, NULL, NULL);
        ASSERT_NE(second, (HWND)NULL);
    }

    // The rasters the camera was given in another window are the test's.
    void TearDown() override
    {
        if (camera != NULL)
        {
            GeRaster *raster = camera->frameBuffer;
            GeRaster *zRaster = camera->zBuffer;
            // The camera's references are cleared before the rasters are destroyed, so the base
            // TearDown never finds destroyed rasters still set on the camera.
            GeCameraSetRaster(camera, NULL);
            GeCameraSetZRaster(camera, NULL);
            if (raster != NULL)
            {
                GeRasterDestroy(raster);
            }
            if (zRaster != NULL)
            {
                GeRasterDestroy(zRaster);
            }
        }
        // The second window is destroyed only after the base fixture has torn down.
        D3D9CameraTest::TearDown();
        if (second != NULL)
        {
            DestroyWindow(second);
        }
    }

    HWND second = NULL;
};

TEST_F(SwapChainTest, TheCameraPresentsItsOwnSwapChain)
{
    ASSERT_TRUE(GeD3D9CameraAttachWindow(camera, second));
    GeRaster *raster = camera->frameBuffer;
    ASSERT_NE(raster, (GeRaster *)NULL);
    ASSERT_NE(camera->zBuffer, (GeRaster *)NULL);
    EXPECT_NE(GED3D9RASTEREXT(raster)->swapChain, (IDirect3DSwapChain9 *)NULL);
    RECT client = {};
    GetClientRect(second, &client);
    EXPECT_EQ(raster->width, client.right);

    // Read back as X8R8G8B8 pixels with the top byte masked off, 90, 60, 30 become 0x5A, 0x3C,
    // 0x1E, that is 0x5A3C1E.
    GeRGBA colour = {90, 60, 30, 255};
    ASSERT_NE(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE | geCAMERACLEARZ | geCAMERACLEARSTENCIL),
              (GeCamera *)NULL);
    ASSERT_NE(GeCameraBeginUpdate(camera), (GeCamera *)NULL);
    GeCameraEndUpdate(camera);
    GeRasterShowRaster(raster, second, 0);

    // Sized for the whole outer window, which bounds the client-area frame that is read back.
    std::vector<DWORD> pixels(160 * 120);
    UINT width = 0;
    UINT height = 0;
    ASSERT_TRUE(D3D9TestGetLastFrame(second, &width, &height, pixels.data(), (UINT)pixels.size()));
    EXPECT_EQ(width, (UINT)client.right);
    EXPECT_EQ(pixels[0] & 0x00FFFFFF, 0x5A3C1Eu);
    // Checking the first and the last pixel shows that the clear covered the whole width by height
    // area.
    EXPECT_EQ(pixels[width * height - 1] & 0x00FFFFFF, 0x5A3C1Eu);
}

TEST_F(SwapChainTest, WithoutAZRasterTheColourIsStillCleared)
{
    ASSERT_TRUE(GeD3D9CameraAttachWindow(camera, second));
    GeRaster *zRaster = camera->zBuffer;
    // The z raster is removed and destroyed, yet the clear below still asks for z and stencil; the
    // colour must land anyway.
    GeCameraSetZRaster(camera, NULL);
    GeRasterDestroy(zRaster);

    GeRGBA colour = {1, 2, 3, 255};
    reports.Clear();
    ASSERT_NE(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE | geCAMERACLEARZ | geCAMERACLEARSTENCIL),
              (GeCamera *)NULL);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEERROR).empty()) << "the device refused the clear";
    GeRasterShowRaster(camera->frameBuffer, second, 0);
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels(160 * 120);
    ASSERT_TRUE(D3D9TestGetLastFrame(second, &width, &height, pixels.data(), (UINT)pixels.size()));
    EXPECT_EQ(pixels[0] & 0x00FFFFFF, 0x010203u);
}

TEST_F(SwapChainTest, TheMainWindowIsRefused)
{
    // window is the fixture's main window; attaching to it fails and leaves no raster on the
    // camera.
    EXPECT_FALSE(GeD3D9CameraAttachWindow(camera, window));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9CameraAttachWindow",
                            "This function should not be called for the main window!."));
    EXPECT_EQ(camera->frameBuffer, (GeRaster *)NULL);
}
} // namespace
