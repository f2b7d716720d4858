// Rasters drawn into a camera as textured quads of immediate-mode 2D: at a
// position, stretched, and without blending; the states the quad changes are
// put back.
#include <gtest/gtest.h>

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "support/imfixture.h"

namespace {

// Each test gets an 8×8 32-bit texture that SetUp fills and TearDown destroys. The camera, window
// and frame capture come from ImCameraTest.
class RasterQuadTest : public ImCameraTest
{
protected:
    void SetUp() override
    {
        ImCameraTest::SetUp();
        // A fatal failure in the base set-up leaves no camera, so the texture is not built.
        // TearDown still runs, and it skips a null texture.
        if (HasFatalFailure())
            return;
        // Opaque red and green squares with a see-through blue border.
        texture = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
        ASSERT_NE(texture, nullptr);
        GeUInt8 *pixels = GeRasterLock(texture, 0, geRASTERLOCKWRITE);
        ASSERT_NE(pixels, nullptr);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
            {
                // Border texels take the blue value. Inside, (x / 2 + y / 2) & 1 picks a colour
                // for each 2×2 block. For texel (3, 2), 1 + 1 = 2 is even, so it is green.
                const bool border = x == 0 || y == 0 || x == 7 || y == 7;
                ((GeUInt32 *)(pixels + y * GeRasterGetStride(texture)))[x] =
                    border ? 0x400000FFu : (((x / 2 + y / 2) & 1) ? 0xFFFF0000u : 0xFF00C000u);
            }
        GeRasterUnlock(texture);
    }
    void TearDown() override
    {
        if (texture)
            GeRasterDestroy(texture);
        ImCameraTest::TearDown();
    }
    GeRaster *texture = nullptr;
};

TEST_F(RasterQuadTest, RastersDrawnIntoTheCameraMatchTheirPicture)
{
    GeRGBA grey = {128, 128, 128, 255};
    ASSERT_NE(GeCameraClear(camera, &grey, geCAMERACLEARIMAGE | geCAMERACLEARZ), nullptr);
    // Both start at 7, which is neither TRUE nor D3DCULL_CW. The checks below pass only if the Get
    // calls really write them.
    DWORD zEnable = 7, cullMode = 7;
    // These states are set before the context is pushed, so the reads after the pop show whether
    // drawing the quads put them back.
    GeD3D9SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    GeD3D9SetRenderState(D3DRS_ZENABLE, TRUE);
    ASSERT_NE(GeRasterPushContext(cameraRaster), nullptr);
    EXPECT_NE(GeRasterRender(texture, 10, 10), nullptr);
    GeRect stretched = {40, 10, 64, 48};
    EXPECT_NE(GeRasterRenderScaled(texture, &stretched), nullptr);
    EXPECT_NE(GeRasterRenderFast(texture, 120, 10), nullptr);
    GeRasterPopContext();
    GeD3D9GetRenderState(D3DRS_ZENABLE, &zEnable);
    GeD3D9GetRenderState(D3DRS_CULLMODE, &cullMode);
    EXPECT_EQ(zEnable, (DWORD)TRUE);
    EXPECT_EQ(cullMode, (DWORD)D3DCULL_CW);
    // This starts non-null, so the check passes only if the getter writes null.
    GeRaster *bound = (GeRaster *)1;
    GESRCGLOBAL(dOpenDevice).fpRenderStateGet(geRENDERSTATETEXTURERASTER, &bound);
    EXPECT_EQ(bound, nullptr) << "the stage gets its raster back";
    GeRasterShowRaster(cameraRaster, window, 0);
    const Frame frame = Presented();
    ASSERT_EQ(frame.width, 160u);
    // Texel (0, 0) is border with alpha 0x40, about a quarter. Red and green come to 128·3/4 = 96
    // = 0x60, and blue to 128·3/4 + 255/4 ≈ 160 = 0xA0.
    EXPECT_EQ(frame.at(10, 10) & 0xFFFFFF, 0x6060A0u) << "a quarter of blue over grey";
    // Pixel (13, 12) is texel (3, 2) of the quad drawn at (10, 10), which lies in a green block.
    EXPECT_EQ(frame.at(13, 12) & 0xFFFFFF, 0x00C000u);
    // The quad covers x 10 to 17, so x 18 keeps the grey clear colour.
    EXPECT_EQ(frame.at(18, 10) & 0xFFFFFF, 0x808080u) << "exactly 8 pixels wide";
    expectMatchesReference(frame, "im_rasterquad");
}

class CameraTextureQuadTest : public RasterQuadTest, public ::testing::WithParamInterface<bool>
{
};

// Directly as the render target, or, when the device refuses it as one,
// drawn in the back buffer and copied over.
TEST_P(CameraTextureQuadTest, ACameraTextureContextGetsTheQuadInItsTexture)
{
    GeRaster *target = GeRasterCreate(32, 32, 0, geRASTERTYPECAMERATEXTURE);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(GeRasterPushContext(target), nullptr);
    // The target is cleared to opaque black so that pixels outside the quad can be told apart
    // below.
    ASSERT_TRUE(GeRasterClear(0xFF000000u));
    // With the parameter true, SetRenderTarget is made to fail, which sends the draw down the
    // back-buffer-and-copy path.
    if (GetParam())
        D3D9TestFailCall("SetRenderTarget", D3DERR_INVALIDCALL, 0, 1);
    // Clearing the log here makes the StretchRect count cover only the draw below.
    LogClear();
    EXPECT_NE(GeRasterRenderFast(texture, 4, 4), nullptr);
    EXPECT_EQ(Calls("StretchRect").size(), GetParam() ? 1u : 0u);
    GeRasterPopContext();
    // Popping must restore the back buffer in both paths.
    EXPECT_EQ(GeD3D9GetCurrentD3DRenderTarget(0), _geD3D9Driver.backBuffer) << "the back buffer again";
    GeUInt8 *pixels = GeRasterLock(target, 0, geRASTERLOCKREAD);
    ASSERT_NE(pixels, nullptr);
    const GeInt32 stride = GeRasterGetStride(target);
    // Pixel (6, 6) is texel (2, 2) of the quad at (4, 4). (1 + 1) & 1 is 0, so it is green.
    EXPECT_EQ(((GeUInt32 *)(pixels + 6 * stride))[6] & 0xFFFFFF, 0x00C000u);
    EXPECT_EQ(((GeUInt32 *)(pixels + 2 * stride))[2] & 0xFFFFFF, 0x000000u) << "outside the quad";
    GeRasterUnlock(target);
    GeRasterDestroy(target);
}

// The names label the false case RenderTarget and the true case Copied.
INSTANTIATE_TEST_SUITE_P(RenderTargetOrCopy, CameraTextureQuadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Copied" : "RenderTarget";
                         });

} // namespace
