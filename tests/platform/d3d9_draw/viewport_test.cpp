// The viewport as draws use it: mapping vertices as given even where it
// reaches past the render target (only pixels are clipped to the target),
// and mapping depth over at least 0.001 when MaxZ is not above MinZ.
#include "draw_fixture.h"

#include "../../../platform/d3d9/device.h"

namespace drawtest {
namespace {

class Viewport : public DrawTest {
protected:
    // An untransformed white quad over [x0, x1] x [y0, y1] (y up) at eye depth z.
    void drawQuad(float x0, float x1, float y0, float y1, float z)
    {
        WorldVertex q[4] = {{x0, y1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {x1, y1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {x0, y0, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {x1, y0, z, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
        dev->SetFVF(kWorldFvf);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
    }
};

TEST_F(Viewport, AViewportPastTheTargetMapsAsGivenAndOnlyItsPixelsAreClipped)
{
    // Vertices map with the viewport as set; the target cuts off what lies
    // beyond it. Each quad spans [x0, x1] x [y0, y1] in clip space (y up).
    struct Case {
        const char* name;
        D3DVIEWPORT9 viewport;
        float x0, x1, y0, y1;
        UINT left, top, right, bottom;   // pixels covered; empty when left == right
    } cases[] = {
        {"twice the target", {0, 0, 2 * kSize, 2 * kSize, 0, 1}, -0.5f, 0.0f, 0.0f, 0.5f, 32, 32, 64, 64},
        {"offset, reaching past", {16, 16, kSize, kSize, 0, 1}, 0.0f, 1.0f, -1.0f, 0.0f, 48, 48, 64, 64},
        {"offset, inside", {16, 16, kSize, kSize, 0, 1}, -1.0f, -0.5f, 0.5f, 1.0f, 16, 16, 32, 32},
        {"8192 x 8192", {0, 0, 8192, 8192, 0, 1}, -0.5f, 0.5f, -0.5f, 0.5f, 0, 0, 0, 0},
    };
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &identity);
    const D3DVIEWPORT9 whole = {0, 0, kSize, kSize, 0, 1};
    for (const Case& c : cases) {
        dev->SetViewport(&whole);
        begin();
        ASSERT_EQ(dev->SetViewport(&c.viewport), D3D_OK) << c.name;
        D3DVIEWPORT9 kept;
        ASSERT_EQ(dev->GetViewport(&kept), D3D_OK);
        EXPECT_EQ(kept.Width, c.viewport.Width) << c.name;
        drawQuad(c.x0, c.x1, c.y0, c.y1, 0.5f);
        Frame f = end();
        int wrong = 0;
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x) {
                bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                wrong += (f.at(x, y) == 0xFFFFFFFFu) != inside;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(Viewport, DepthMapsOverAtLeastAThousandth)
{
    // A quad at eye depth 2 between planes at 1 and 100 has depth 50/99
    // before the viewport maps it.
    const float z = 100.0f / 99.0f * 0.5f;
    struct Case {
        const char* name;
        float minZ, maxZ, expected;
    } cases[] = {{"full range", 0.0f, 1.0f, z},
                 {"part of the range", 0.25f, 0.75f, 0.25f + 0.5f * z},
                 {"MaxZ at MinZ", 0.5f, 0.5f, 0.5f + 0.001f * z},
                 {"MaxZ below MinZ", 0.5f, 0.2f, 0.5f + 0.001f * z},
                 {"both at the far plane", 1.0f, 1.0f, 1.0f}};   // still drawn over a depth of 1
    const sw::Surface& depth = *static_cast<sw::Device*>(dev)->state.depthStencil;
    for (const Case& k : cases) {
        begin();
        setCamera();
        D3DVIEWPORT9 vp = {0, 0, kSize, kSize, k.minZ, k.maxZ};
        ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
        drawQuad(-0.1f, 0.1f, -1.0f, 1.0f, 2.0f);
        Frame f = end();
        EXPECT_EQ(f.at(32, 32), 0xFFFFFFFFu) << k.name;
        EXPECT_NEAR(depth.depth[32 * depth.width + 32], k.expected, 2e-6f) << k.name;
    }
}

}  // namespace
}  // namespace drawtest
