// The viewport as draws use it: clipped to the render target when it
// reaches past it, and mapping depth over at least 0.001 when MaxZ is not
// above MinZ.
#include "draw_fixture.h"

#include "../../../platform/d3d9/device.h"

namespace drawtest {
namespace {

class Viewport : public DrawTest {
protected:
    // An untransformed quad over [x0, x1] x [-1, 1] in clip space at eye depth z.
    void drawClipQuad(float x0, float x1, float z = 0.5f)
    {
        WorldVertex q[4] = {{x0, 1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {x1, 1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {x0, -1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {x1, -1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
        dev->SetFVF(kWorldFvf);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
    }
};

TEST_F(Viewport, AViewportPastTheTargetIsClippedAndDrawsMapIntoTheClippedOne)
{
    // 64 wide from x = 32: the target keeps 32 of it, so the left half of
    // clip space covers x = 32 to 47.
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &identity);
    D3DVIEWPORT9 vp = {32, 0, 64, 64, 0.0f, 1.0f};
    begin();
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    D3DVIEWPORT9 kept;
    ASSERT_EQ(dev->GetViewport(&kept), D3D_OK);
    EXPECT_EQ(kept.Width, 64u);
    drawClipQuad(-1, 0);
    Frame f = end();
    for (UINT x = 0; x < kSize; ++x)
        EXPECT_EQ(f.at(x, 32) == 0xFFFFFFFFu, x >= 32 && x < 48) << x;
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
        drawClipQuad(-0.1f, 0.1f, 2.0f);
        Frame f = end();
        EXPECT_EQ(f.at(32, 32), 0xFFFFFFFFu) << k.name;
        EXPECT_NEAR(depth.depth[32 * depth.width + 32], k.expected, 2e-6f) << k.name;
    }
}

}  // namespace
}  // namespace drawtest
