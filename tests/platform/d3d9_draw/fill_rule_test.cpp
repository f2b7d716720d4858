// Exact coverage through the device: pre-transformed quads on pixel
// boundaries, and triangles sharing edges counted with additive blending.
#include "draw_fixture.h"

namespace drawtest {
namespace {

class FillRule : public DrawTest {
protected:
    // Each draw adds 1 to the blue channel of every pixel it covers.
    void countCoverage()
    {
        // ONE, ONE blending adds each source colour to the target, so blue counts draws; depth
        // testing off keeps a second draw at the same depth from being rejected, and SELECTARG2
        // with diffuse ignores any texture.
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }

    void triangle(const float* a, const float* b, const float* c)
    {
        // Blue 1 in the colour is the unit that each covered pixel gains.
        ScreenVertex v[3] = {{a[0], a[1], 0.5f, 1, 0xFF000001, 0, 0},
                             {b[0], b[1], 0.5f, 1, 0xFF000001, 0, 0},
                             {c[0], c[1], 0.5f, 1, 0xFF000001, 0, 0}};
        dev->SetFVF(kScreenFvf);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3D_OK);
    }
};

TEST_F(FillRule, PreTransformedQuadFromOriginCoversExactlyWidthByHeightPixels)
{
    struct Case {
        float w, h;
    } cases[] = {{1, 1}, {7, 3}, {32, 17}, {64, 64}};
    for (const Case& k : cases) {
        begin();
        countCoverage();
        drawScreenQuad(0, 0, k.w, k.h, 0xFF000001);
        Frame f = end();
        int covered = 0;
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x) {
                uint32_t blue = f.at(x, y) & 255;
                // For a quad from the origin, a 7 x 3 case must light columns 0 to 6 of rows 0 to
                // 2 and nothing else, 21 pixels in all.
                EXPECT_EQ(blue, (x < k.w && y < k.h) ? 1u : 0u) << x << "," << y;
                covered += int(blue);
            }
        EXPECT_EQ(covered, int(k.w * k.h));
    }
}

TEST_F(FillRule, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    // Quadrilaterals split along a diagonal; every covered pixel reads 1.
    struct Case {
        float p[4][2];
    } cases[] = {
        {{{4, 4}, {60, 4}, {60, 60}, {4, 60}}},
        {{{2.5f, 6.25f}, {61.75f, 1.5f}, {58, 62.5f}, {0.25f, 50}}},
        {{{10.1f, 3.9f}, {33.3f, 12.2f}, {50.9f, 59.6f}, {3.4f, 40.7f}}},
    };
    for (const Case& k : cases) {
        begin();
        countCoverage();
        // Both triangles use the diagonal p0 to p2, so a pixel on it that both triangles drew
        // would read 2.
        triangle(k.p[0], k.p[1], k.p[2]);
        triangle(k.p[0], k.p[2], k.p[3]);
        Frame f = end();
        int covered = 0;
        for (uint32_t p : f.pixels) {
            // ASSERT stops at the first pixel covered twice instead of reporting every one.
            ASSERT_LE(p & 255, 1u);
            covered += int(p & 255);
        }
        // A nonzero total keeps a draw that covered nothing from passing.
        EXPECT_GT(covered, 0);
    }
}

TEST_F(FillRule, ViewportLimitsPreTransformedDrawing)
{
    // X 8, Y 16, width 20, height 10: the expected area is x from 8 to 27 and y from 16 to 25.
    D3DVIEWPORT9 vp = {8, 16, 20, 10, 0.0f, 1.0f};
    begin();
    // The viewport is set after begin, so the Clear in begin still covered the whole target.
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    countCoverage();
    drawScreenQuad(-100, -100, 200, 200, 0xFF000001);
    Frame f = end();
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            EXPECT_EQ(f.at(x, y) & 255, (x >= 8 && x < 28 && y >= 16 && y < 26) ? 1u : 0u) << x << "," << y;
}

}  // namespace
}  // namespace drawtest
