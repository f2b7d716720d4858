// Texture coordinates: cube-map face selection, texture transforms, and
// coordinates generated from camera-space normals and reflection vectors.
#include "draw_fixture.h"

#include <cstring>
#include <vector>

namespace drawtest {
namespace {

const uint32_t kFaceColors[6] = {0xFFFF0000, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFFFFFF00};

class TextureCoordinates : public DrawTest {
protected:
    IDirect3DCubeTexture9* makeCube()
    {
        IDirect3DCubeTexture9* cube = nullptr;
        EXPECT_EQ(dev->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, NULL), D3D_OK);
        if (!cube) return nullptr;
        for (int f = 0; f < 6; ++f) {
            D3DLOCKED_RECT lr;
            EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, NULL, 0), D3D_OK);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) std::memcpy((BYTE*)lr.pBits + y * lr.Pitch + x * 4, &kFaceColors[f], 4);
            cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
        }
        return cube;
    }

    // A quad facing the camera at depth 2 with the given normal and 2D coordinates.
    void drawWorldQuad(float nx, float ny, float nz, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
    {
        WorldVertex q[4] = {{-0.5f, 0.5f, 2, nx, ny, nz, 0xFFFFFFFF, u0, v0},
                            {0.5f, 0.5f, 2, nx, ny, nz, 0xFFFFFFFF, u1, v0},
                            {-0.5f, -0.5f, 2, nx, ny, nz, 0xFFFFFFFF, u0, v1},
                            {0.5f, -0.5f, 2, nx, ny, nz, 0xFFFFFFFF, u1, v1}};
        dev->SetFVF(kWorldFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
    }
};

TEST_F(TextureCoordinates, CubeMapsPickTheFaceOfTheMajorAxis)
{
    IDirect3DCubeTexture9* cube = makeCube();
    ASSERT_NE(cube, nullptr);
    struct V {
        float x, y, z, rhw;
        float s, t, r;
    };
    const float dirs[6][3] = {{1, 0.2f, 0.1f}, {-1, 0.1f, -0.2f}, {0.2f, 1, 0.1f},
                              {0.1f, -1, 0.2f}, {0.1f, 0.2f, 1}, {-0.2f, 0.1f, -1}};
    begin();
    dev->SetTexture(0, cube);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    for (int f = 0; f < 6; ++f) {
        float x = float(f * 10);
        V q[4] = {{x, 0, 0.5f, 1, dirs[f][0], dirs[f][1], dirs[f][2]},
                  {x + 8, 0, 0.5f, 1, dirs[f][0], dirs[f][1], dirs[f][2]},
                  {x, 8, 0.5f, 1, dirs[f][0], dirs[f][1], dirs[f][2]},
                  {x + 8, 8, 0.5f, 1, dirs[f][0], dirs[f][1], dirs[f][2]}};
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
    }
    Frame frame = end();
    for (int f = 0; f < 6; ++f) EXPECT_EQ(frame.at(UINT(f * 10 + 4), 4), kFaceColors[f]) << "face " << f;
    dev->SetTexture(0, NULL);
    cube->Release();
}

TEST_F(TextureCoordinates, ReflectionVectorLooksUpTheCubeMap)
{
    // A quad facing the camera reflects the view ray back: the -Z face.
    IDirect3DCubeTexture9* cube = makeCube();
    ASSERT_NE(cube, nullptr);
    begin();
    setCamera();
    dev->SetTexture(0, cube);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    drawWorldQuad(0, 0, -1);
    Frame frame = end();
    EXPECT_EQ(frame.at(32, 32), kFaceColors[5]);
    dev->SetTexture(0, NULL);
    cube->Release();
}

TEST_F(TextureCoordinates, ReflectionVectorFollowsTheLocalViewerStateWithOrWithoutLighting)
{
    // A wide quad facing the camera under a very wide projection: far to the
    // right, the ray from a local viewer reflects towards +X; an infinite
    // viewer reflects (0, 0, -1) everywhere.
    IDirect3DCubeTexture9* cube = makeCube();
    ASSERT_NE(cube, nullptr);
    struct Case {
        BOOL lighting, localViewer;
        uint32_t expectedRight;
    } cases[] = {{FALSE, FALSE, kFaceColors[5]}, {TRUE, FALSE, kFaceColors[5]},
                 {FALSE, TRUE, kFaceColors[0]}, {TRUE, TRUE, kFaceColors[0]}};
    for (const Case& k : cases) {
        begin();
        setCamera();
        D3DMATRIX proj;
        dev->GetTransform(D3DTS_PROJECTION, &proj);
        proj._11 = proj._22 = 0.25f;
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        dev->SetRenderState(D3DRS_LIGHTING, k.lighting);
        dev->SetRenderState(D3DRS_LOCALVIEWER, k.localViewer);
        dev->SetTexture(0, cube);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        WorldVertex q[4] = {{-8, 8, 2, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {8, 8, 2, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {-8, -8, 2, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {8, -8, 2, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
        dev->SetFVF(kWorldFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
        Frame frame = end();
        EXPECT_EQ(frame.at(32, 32), kFaceColors[5]) << k.lighting << k.localViewer;
        EXPECT_EQ(frame.at(61, 32), k.expectedRight) << k.lighting << k.localViewer;
    }
    dev->SetTexture(0, NULL);
    cube->Release();
}

TEST_F(TextureCoordinates, TransformsMoveAndGenerateCoordinates)
{
    // A 2 x 2 texture: red, green / blue, white.
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    IDirect3DTexture9* tex = makeTexture(2, 2, texels);
    D3DMATRIX shift = {};
    shift._11 = shift._22 = shift._33 = shift._44 = 1;
    shift._31 = 0.5f;   // COUNT2: translation from the third row
    D3DMATRIX sphere = {};
    sphere._11 = 0.5f, sphere._22 = -0.5f, sphere._33 = 1, sphere._44 = 1;
    sphere._41 = 0.75f, sphere._42 = 0.75f;   // COUNT3: translation from the fourth row
    struct Case {
        const char* name;
        DWORD index, flags;
        const D3DMATRIX* matrix;
        float u0, u1;
        uint32_t left, right;   // colours at the quad's left and right quarters, top half
    } cases[] = {{"plain", 0, D3DTTFF_DISABLE, nullptr, 0, 1, 0xFFFF0000, 0xFF00FF00},
                 {"shifted by half", 0, D3DTTFF_COUNT2, &shift, 0, 1, 0xFF00FF00, 0xFFFF0000},
                 {"from the camera-space normal", D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT3, &sphere, 0, 1,
                  0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Case& k : cases) {
        begin();
        setCamera();
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, k.index);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, k.flags);
        if (k.matrix) dev->SetTransform(D3DTS_TEXTURE0, k.matrix);
        drawWorldQuad(0, 0, -1, k.u0, 0, k.u1, 1);
        Frame frame = end();
        // The quad spans x 18..46 on screen at depth 2 (60 degree view).
        EXPECT_EQ(frame.at(24, 24), k.left) << k.name;
        EXPECT_EQ(frame.at(40, 24), k.right) << k.name;
    }
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(TextureCoordinates, ProjectedCoordinatesDivideByTheLastOneTheCountNames)
{
    // u runs 0 to 1 across the target; the matrix makes a divisor 1 + u in
    // the third (COUNT3) or the fourth (COUNT4) place. Divided per pixel,
    // the texel read at u is u / (1 + u) of a 16-texel ramp.
    uint32_t ramp[16];
    for (uint32_t i = 0; i < 16; ++i) ramp[i] = 0xFF000000u | (i * 16) << 16;
    IDirect3DTexture9* tex = makeTexture(16, 1, ramp);
    D3DMATRIX third = {}, fourth = {};
    third._11 = third._22 = 1;
    third._13 = third._33 = 1;    // third = u + 1 (the 1 after a 2D set sits in row 3)
    fourth._11 = fourth._22 = 1;
    fourth._14 = fourth._34 = 1;  // fourth = u + 1
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    struct Case {
        const char* name;
        DWORD flags;
        const D3DMATRIX* matrix;
        bool divided;
    } cases[] = {{"count 3, projected", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, &third, true},
                 {"count 4, projected", D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, &fourth, true},
                 {"count 3, not projected", D3DTTFF_COUNT3, &third, false}};
    for (const Case& k : cases) {
        begin();
        dev->SetTransform(D3DTS_WORLD, &identity);
        dev->SetTransform(D3DTS_VIEW, &identity);
        dev->SetTransform(D3DTS_PROJECTION, &identity);
        dev->SetTexture(0, tex);
        dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, k.flags);
        dev->SetTransform(D3DTS_TEXTURE0, k.matrix);
        WorldVertex q[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                            {-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                            {1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
        dev->SetFVF(kWorldFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
        Frame frame = end();
        for (UINT x = 0; x < kSize; ++x) {
            float u = float(x) / float(kSize);   // pixel centres sit on whole coordinates
            float at = 16.0f * (k.divided ? u / (1 + u) : u);
            if (at - float(int(at)) < 0.05f || at - float(int(at)) > 0.95f) continue;   // too near a texel edge
            EXPECT_EQ((frame.at(x, 32) >> 16) & 255, uint32_t(at) * 16) << k.name << " at x " << x;
        }
    }
    dev->SetTexture(0, NULL);
    tex->Release();
}

}  // namespace
}  // namespace drawtest
