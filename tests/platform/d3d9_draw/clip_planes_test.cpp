// User clip planes: the planes D3DRS_CLIPPLANEENABLE enables cut
// primitives, in world space for fixed function (whatever the world, view
// and projection) and in clip space with a vertex shader; pre-transformed
// vertices are not clipped, and a point outside a plane is dropped whole.
#include "draw_fixture.h"

#include <cstring>
#include <string>

#include "platform/d3dx9.h"

namespace drawtest {
namespace {

// Pixels of the area [left, right) x [top, bottom) that are not white, plus
// white pixels outside it.
int wrongPixels(const Frame& f, UINT left, UINT top, UINT right, UINT bottom)
{
    int wrong = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            bool inside = x >= left && x < right && y >= top && y < bottom;
            wrong += (f.at(x, y) == 0xFFFFFFFFu) != inside;
        }
    return wrong;
}

D3DMATRIX translation(float x, float y)
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1;
    m._41 = x;
    m._42 = y;
    return m;
}

class ClipPlanes : public DrawTest {
protected:
    // Object x in [-1, 1] moves to world [-0.5, 1.5] and back to clip
    // [-1, 1] (no projection): a world plane x >= 0 is clip x >= -0.5, the
    // screen from column 16; object or clip space would put it at 32.
    void shiftedTransforms()
    {
        D3DMATRIX world = translation(0.5f, 0), view = translation(-0.5f, 0), projection = translation(0, 0);
        dev->SetTransform(D3DTS_WORLD, &world);
        dev->SetTransform(D3DTS_VIEW, &view);
        dev->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // A white quad over the whole of clip space at depth z, as untransformed
    // vertices (through the bound vertex shader, if any).
    void drawWholeQuad(float z = 0.5f)
    {
        WorldVertex q[4] = {{-1, 1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {1, 1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {-1, -1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {1, -1, z, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
        dev->SetFVF(kWorldFvf);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
    }

    IDirect3DVertexShader9* passThroughShader()
    {
        const std::string text = "vs_1_1\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n";
        LPD3DXBUFFER code = nullptr;
        if (D3DXAssembleShader(text.data(), UINT(text.size()), NULL, NULL, 0, &code, NULL) != D3D_OK) return nullptr;
        IDirect3DVertexShader9* vs = nullptr;
        dev->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &vs);
        code->Release();
        return vs;
    }
};

TEST_F(ClipPlanes, EnabledPlanesCutPrimitivesInWorldSpaceForFixedFunction)
{
    const float right[4] = {1, 0, 0, 0};      // world x >= 0
    const float lower[4] = {0, -1, 0, 0};     // world y <= 0
    const float none[4] = {0, 0, 0, 1};       // everything inside
    struct Case {
        const char* name;
        DWORD enabled;
        UINT left, top, right, bottom;
    } cases[] = {
        {"none enabled", 0, 0, 0, kSize, kSize},
        {"plane 0", 1, 16, 0, kSize, kSize},
        {"plane 1", 2, 0, 32, kSize, kSize},
        {"planes 0 and 1", 3, 16, 32, kSize, kSize},
        {"plane 5, all inside", 1u << 5, 0, 0, kSize, kSize},
    };
    for (const Case& c : cases) {
        begin();
        shiftedTransforms();
        dev->SetClipPlane(0, right);
        dev->SetClipPlane(1, lower);
        dev->SetClipPlane(5, none);
        dev->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enabled);
        drawWholeQuad();
        EXPECT_EQ(wrongPixels(end(), c.left, c.top, c.right, c.bottom), 0) << c.name;
    }
}

TEST_F(ClipPlanes, AWorldPlaneHoldsThroughAPerspectiveProjection)
{
    // Camera at the origin looking along +z, 60 degrees: at depth 2 the
    // world plane x >= 0.5 falls at column 32 + 32 x 1.732 x 0.5 / 2 = 45.86
    // (as a clip-space plane it would be at 48), and the quad spans columns
    // 4.3 to 59.7.
    const float plane[4] = {1, 0, 0, -0.5f};
    begin();
    setCamera();
    dev->SetClipPlane(0, plane);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    drawWholeQuad(2.0f);
    Frame f = end();
    for (UINT x = 6; x < 58; ++x) EXPECT_EQ(f.at(x, 32) == 0xFFFFFFFFu, x >= 46) << x;
}

TEST_F(ClipPlanes, AVertexShadersPlanesAreInClipSpace)
{
    IDirect3DVertexShader9* vs = passThroughShader();
    ASSERT_NE(vs, nullptr);
    const float plane[4] = {1, 0, 0, 0.5f};   // clip x >= -0.5 w: from column 16
    begin();
    shiftedTransforms();   // fixed function's transforms play no part
    dev->SetVertexShader(vs);
    dev->SetClipPlane(0, plane);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    drawWholeQuad();
    dev->SetVertexShader(NULL);
    EXPECT_EQ(wrongPixels(end(), 16, 0, kSize, kSize), 0);
    vs->Release();
}

TEST_F(ClipPlanes, LinesAreCutAndPointsOutsideAreDropped)
{
    const float right[4] = {1, 0, 0, 0};
    begin();
    shiftedTransforms();
    dev->SetClipPlane(0, right);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    dev->SetFVF(kWorldFvf);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // A line across row 32 and two points on row 16: one on each side.
    const float row = 0.0f, pointRow = 1.0f - 16.5f / 32.0f;
    WorldVertex line[2] = {{-1, row, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {1, row, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    WorldVertex points[2] = {{-0.75f + 1.0f / 64, pointRow, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                             {0.25f + 1.0f / 64, pointRow, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(WorldVertex)), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(WorldVertex)), D3D_OK);
    Frame f = end();
    EXPECT_NE(f.at(10, 32), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(20, 32), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(60, 32), 0xFFFFFFFFu);
    EXPECT_NE(f.at(8, 16), 0xFFFFFFFFu) << "the point left of the plane is dropped";
    EXPECT_EQ(f.at(40, 16), 0xFFFFFFFFu);
}

TEST_F(ClipPlanes, PreTransformedVerticesAreNotClipped)
{
    const float cutAll[4] = {0, 0, 0, -1};   // nothing is inside
    begin();
    dev->SetClipPlane(0, cutAll);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    drawScreenQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
    EXPECT_EQ(wrongPixels(end(), 0, 0, kSize, kSize), 0);
}

}  // namespace
}  // namespace drawtest
