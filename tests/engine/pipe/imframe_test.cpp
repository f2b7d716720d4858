// Immediate-mode frames end to end on the software device: a camera clears,
// begins, draws 2D and 3D primitives, ends and shows, and the presented
// picture matches its reference; the same with the user-pointer fallback and
// after a device loss; 2D on a sub-raster camera lands inside its rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/common/gerenderstate.h"
#include "support/imfixture.h"
#include "pipe/p2/geim2d.h"
#include "pipe/p2/geim3d.h"
#include "plcore/gematrix.h"

namespace {

// Builds a 2D immediate vertex at screen position x, y, with 0 and 1 in the next two fields and
// the texture coordinates defaulting to 0, so untextured calls need only a position and a colour.
GeIm2DVertex V2(GeReal x, GeReal y, GeUInt32 colour, GeReal u = 0, GeReal v = 0)
{
    return {x, y, 0.0f, 1.0f, colour, u, v};
}

// Builds a 3D immediate vertex with the second vector left at zero; the texture coordinates
// default to 0 for untextured geometry.
GeIm3DVertex V3(GeReal x, GeReal y, GeReal z, GeUInt32 colour, GeReal u = 0, GeReal v = 0)
{
    return {{x, y, z}, {0, 0, 0}, colour, u, v};
}

// GeRenderStateSet takes a pointer, so both flags such as TRUE and raster pointers pass through
// this one helper as a GeUIntPtr and are cast back.
void State(GeRenderStateId state, GeUIntPtr value)
{
    GeRenderStateSet(state, (void *)value);
}

class ImFrameTest : public ImCameraTest
{
protected:
    // Runs the base setup first and stops if it failed fatally, since the camera it provides would
    // not be usable. A near plane of 0.5 and a far plane of 20 keep the cube at z about 4 and the
    // lines at z 3 in view, while the triangle's vertex at z 0.2 lies in front of the near plane.
    // The view window of 0.5 by 0.375 has a width-to-height ratio of 4:3.
    void SetUp() override
    {
        ImCameraTest::SetUp();
        if (HasFatalFailure())
            return;
        GeCameraSetNearClipPlane(camera, 0.5f);
        GeCameraSetFarClipPlane(camera, 20.0f);
        const GeV2d window = {0.5f, 0.375f};
        GeCameraSetViewWindow(camera, &window);
        // An 8 x 8 checker of orange and blue.
        texture = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
        ASSERT_NE(texture, nullptr);
        // Rows are addressed through the raster's stride rather than 8 * 4 bytes, so padded rows
        // are still written correctly.
        GeUInt8 *pixels = GeRasterLock(texture, 0, geRASTERLOCKWRITE);
        ASSERT_NE(pixels, nullptr);
        // Each colour covers a 2 x 2 block of texels, because x / 2 + y / 2 changes only every
        // second texel. For example, texel (0,0) gives 0 and texel (2,0) gives 1, so these two
        // take different colours.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ((GeUInt32 *)(pixels + y * GeRasterGetStride(texture)))[x] =
                    ((x / 2 + y / 2) & 1) ? 0xFFFF8000u : 0xFF2040FFu;
        // The raster is unlocked before any draw binds it as a texture.
        GeRasterUnlock(texture);
    }
    void TearDown() override
    {
        // An ASSERT in SetUp can leave texture null, so it is destroyed only if it was made.
        if (texture)
            GeRasterDestroy(texture);
        ImCameraTest::TearDown();
    }

    // A spinning cube with coloured corners, depth tested, a line list, and
    // a textured triangle that runs through the near plane.
    void Draw3D()
    {
        // Depth testing and depth writing make the cube's faces hide one another correctly
        // whatever order the triangles arrive in.
        State(geRENDERSTATEZTESTENABLE, TRUE);
        State(geRENDERSTATEZWRITEENABLE, TRUE);
        State(geRENDERSTATETEXTURERASTER, 0);
        GeIm3DVertex cube[8];
        // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z. Each colour byte takes its larger
        // value when the matching coordinate is +0.5, so i = 5 gives (0.5, -0.5, 0.5) with the
        // first and third bytes raised.
        for (int i = 0; i < 8; i++)
            cube[i] = V3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f,
                         0xFF000000u | ((i & 1) ? 0xE00000u : 0x200000u) | ((i & 2) ? 0xE000u : 0x2000u) |
                             ((i & 4) ? 0xE0u : 0x20u));
        // There are two triangles for each of the six faces, 36 indices in total. For example,
        // 0,1,3 and 0,3,2 together cover the face at z = -0.5.
        GeUInt16 faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                              2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        GeMatrix *ltm = GeMatrixCreate();
        const GeV3d yAxis = {0, 1, 0}, xAxis = {1, 0, 0}, place = {-0.6f, 0.1f, 4.0f};
        // The order matters: REPLACE starts from a rotation about y, then each POSTCONCAT applies
        // after it. The cube is turned 35 degrees about y, then 25 degrees about x, and only then
        // moved to (-0.6, 0.1, 4).
        GeMatrixRotate(ltm, &yAxis, 35.0f, geCOMBINEREPLACE);
        GeMatrixRotate(ltm, &xAxis, 25.0f, geCOMBINEPOSTCONCAT);
        GeMatrixTranslate(ltm, &place, geCOMBINEPOSTCONCAT);
        // Each Transform, Render and End group is closed with GeIm3DEnd before the next Transform.
        // A null result from Transform stops Draw3D through the ASSERT.
        ASSERT_NE(GeIm3DTransform(cube, 8, ltm, geIM3DOPAQUE), nullptr);
        EXPECT_TRUE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, faces, 36));
        EXPECT_TRUE(GeIm3DEnd());
        GeMatrixDestroy(ltm);

        GeIm3DVertex lines[4] = {V3(0.2f, -0.6f, 3.0f, 0xFFFFFF00u), V3(1.2f, 0.6f, 3.0f, 0xFFFFFF00u),
                                 V3(0.2f, 0.6f, 3.0f, 0xFF00FFFFu), V3(1.2f, -0.6f, 3.0f, 0xFF00FFFFu)};
        // No matrix is passed here, so the positions are given directly at z 3.
        ASSERT_NE(GeIm3DTransform(lines, 4, nullptr, geIM3DOPAQUE), nullptr);
        // Four vertices make two segments, which cross as an X between x 0.2 and x 1.2.
        EXPECT_TRUE(GeIm3DRenderPrimitive(gePRIMTYPELINELIST));
        EXPECT_TRUE(GeIm3DEnd());

        // The checker raster is bound as the texture only for this triangle.
        State(geRENDERSTATETEXTURERASTER, (GeUIntPtr)texture);
        GeIm3DVertex triangle[3] = {V3(-1.2f, -0.8f, 0.2f, 0xFFFFFFFFu, 0, 0),
                                    V3(-0.2f, -0.8f, 3.0f, 0xFFFFFFFFu, 1, 0),
                                    V3(-0.9f, -0.2f, 3.0f, 0xFFFFFFFFu, 0, 1)};
        // geIM3DTEXTURED is set so the u and v values of the vertices take part.
        ASSERT_NE(GeIm3DTransform(triangle, 3, nullptr, geIM3DTEXTURED | geIM3DOPAQUE), nullptr);
        EXPECT_TRUE(GeIm3DRenderTriangle(0, 2, 1));
        EXPECT_TRUE(GeIm3DEnd());
        // The texture is unbound so that the next draw, in this frame or the next, starts
        // untextured.
        State(geRENDERSTATETEXTURERASTER, 0);
    }

    // A line list, a polyline, a fan and a textured quad at half alpha.
    void Draw2D()
    {
        // With depth testing and writing off, the 2D primitives draw over the 3D scene whatever
        // its depth values.
        State(geRENDERSTATEZTESTENABLE, FALSE);
        State(geRENDERSTATEZWRITEENABLE, FALSE);
        State(geRENDERSTATETEXTURERASTER, 0);
        // This draws two segments: a white horizontal line at y 4 and a red one that slopes from y
        // 8 to y 16.
        GeIm2DVertex lines[4] = {V2(4, 4, 0xFFFFFFFFu), V2(60, 4, 0xFFFFFFFFu), V2(4, 8, 0xFFFF0000u),
                                 V2(60, 16, 0xFFFF0000u)};
        EXPECT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPELINELIST, lines, 4));
        GeIm2DVertex poly[4] = {V2(70, 4, 0xFF00FFFFu), V2(90, 20, 0xFF00FFFFu), V2(110, 4, 0xFF00FFFFu),
                                V2(130, 20, 0xFF00FFFFu)};
        // A polyline joins the four points in order, making three segments in a zigzag.
        EXPECT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPEPOLYLINE, poly, 4));
        GeIm2DVertex fan[8];
        fan[0] = V2(140, 100, 0xFFFFFFFFu);
        // Seven rim points run from angle 0 to pi in steps of pi/6 on a radius of 16 around (140,
        // 100). Because y is subtracted, the half-disc sits above the centre; for example, i = 4
        // gives angle pi/2 and the point (140, 84). The eight vertices make six triangles whose
        // colours alternate along the rim.
        for (int i = 1; i < 8; i++)
        {
            const float angle = 3.14159265f * (float)(i - 1) / 6.0f;
            fan[i] = V2(140 + 16 * std::cos(angle), 100 - 16 * std::sin(angle), i & 1 ? 0xFFFF2020u : 0xFF20A020u);
        }
        EXPECT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPETRIFAN, fan, 8));

        State(geRENDERSTATETEXTURERASTER, (GeUIntPtr)texture);
        // Vertex alpha is turned on so the quad's vertex alpha blends it with what is already
        // drawn.
        State(geRENDERSTATEVERTEXALPHAENABLE, TRUE);
        GeIm2DVertex quad[4] = {V2(90, 60, 0x80FFFFFFu, 0, 0), V2(130, 60, 0x80FFFFFFu, 1, 0),
                                V2(90, 90, 0x80FFFFFFu, 0, 1), V2(130, 90, 0x80FFFFFFu, 1, 1)};
        // The two triangles (0,2,1) and (1,2,3) together cover the rectangle from x 90 to 130 and
        // from y 60 to 90.
        GeUInt16 order[6] = {0, 2, 1, 1, 2, 3}; // front-facing on screen
        EXPECT_TRUE(GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, quad, 4, order, 6));
        // Both states are restored so a following frame begins from the same settings.
        State(geRENDERSTATEVERTEXALPHAENABLE, FALSE);
        State(geRENDERSTATETEXTURERASTER, 0);
    }

    // Begin clears the frame to the given colour; the 3D primitives are drawn first so the
    // optional 2D layer overlays them; Show then presents the frame for Presented() to read.
    void DrawScene(bool with2D)
    {
        Begin({16, 24, 48, 255});
        Draw3D();
        if (with2D)
            Draw2D();
        Show();
    }

    GeRaster *texture = nullptr;
};

TEST_F(ImFrameTest, ASceneOf2DAnd3DPrimitivesMatchesItsPicture)
{
    DrawScene(true);
    // The presented picture is compared with the stored reference named im_scene.
    expectMatchesReference(Presented(), "im_scene");
}

TEST_F(ImFrameTest, TheUserPointerFallbackDrawsTheSameFrame)
{
    // The first frame uses the normal path and is kept as the baseline.
    DrawScene(false);
    const Frame buffered = Presented();
    // From this point VertexBuffer::Lock fails with D3DERR_INVALIDCALL, so the draws must use the
    // user-pointer calls. The log is cleared so that only the second frame's calls are counted.
    D3D9TestFailCall("VertexBuffer::Lock", D3DERR_INVALIDCALL, 0, 1000);
    LogClear();
    DrawScene(false);
    // Three is the number of 3D draws in Draw3D: the cube, the lines and the triangle. Each of
    // them must have taken a user-pointer call.
    EXPECT_EQ(Calls("DrawIndexedPrimitiveUP").size() + Calls("DrawPrimitiveUP").size(), 3u);
    const Difference difference = compareFrames(buffered, Presented());
    // A largest difference of 0 means the two frames match pixel for pixel.
    EXPECT_EQ(difference.largest, 0);
}

TEST_F(ImFrameTest, AfterADeviceLossTheNextFrameIsTheSame)
{
    DrawScene(true);
    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    // The clear before the begin update that resets shows a fresh back buffer;
    // the frame after it is drawn whole.
    Begin({16, 24, 48, 255});
    Show();
    DrawScene(true);
    // The frame drawn after the restore must match the same reference as an untouched first frame.
    expectMatchesReference(Presented(), "im_scene");
}

TEST_F(ImFrameTest, AQuadFromTheOriginCoversExactlyItsRectangleOnASubRasterCamera)
{
    // The raster is 40 x 30, placed at (100, 50) inside the camera raster. It is created without
    // its own pixels and gets them from GeRasterSubRaster.
    GeRaster *sub = GeRasterCreate(0, 0, 0, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    GeRect rect = {100, 50, 40, 30};
    ASSERT_NE(GeRasterSubRaster(sub, cameraRaster, &rect), nullptr);
    GeRGBA black = {0, 0, 0, 255};
    // The clear runs while the camera still targets the full raster, so every pixel outside the
    // rectangle starts black.
    ASSERT_NE(GeCameraClear(camera, &black, geCAMERACLEARIMAGE | geCAMERACLEARZ), nullptr);
    GeCameraSetRaster(camera, sub);
    ASSERT_NE(GeCameraBeginUpdate(camera), nullptr);
    State(geRENDERSTATEZTESTENABLE, FALSE);
    // The coordinates are relative to the sub-raster: (0,0) to (40,30) as a strip of two triangles
    // should fill exactly its 40 x 30 pixels.
    GeIm2DVertex quad[4] = {V2(0, 0, 0xFFFFFFFFu), V2(0, 30, 0xFFFFFFFFu), V2(40, 0, 0xFFFFFFFFu),
                            V2(40, 30, 0xFFFFFFFFu)};
    EXPECT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPETRISTRIP, quad, 4));
    GeCameraEndUpdate(camera);
    // The full raster is put back on the camera before the show, and the sub-raster is destroyed
    // only after it is no longer used.
    GeCameraSetRaster(camera, cameraRaster);
    GeRasterShowRaster(cameraRaster, window, 0);
    GeRasterDestroy(sub);

    const Frame frame = Presented();
    ASSERT_EQ(frame.width, 160u);
    int lit = 0, outside = 0;
    for (unsigned y = 0; y < frame.height; y++)
        for (unsigned x = 0; x < frame.width; x++)
        {
            // Masking with 0xFFFFFF ignores alpha, so any pixel that is not black counts as lit.
            if ((frame.at(x, y) & 0xFFFFFF) == 0)
                continue;
            lit++;
            outside += x < 100 || x >= 140 || y < 50 || y >= 80;
        }
    // Exactly 1200 lit pixels, none of them outside x 100..139 and y 50..79, shows that the offset
    // is right and that neither edge gains or loses a row or column.
    EXPECT_EQ(lit, 40 * 30);
    EXPECT_EQ(outside, 0);
}

} // namespace
