// Vertex shaders on the device: what CreateVertexShader accepts and refuses,
// constants bounded by the capabilities, inputs bound by usage for every
// element type, outputs clamped, non-finite positions dropped, and a lit,
// textured, fogged scene drawn alike through fixed function and through the
// generator's equivalent shader, on any number of workers.
#include "draw_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../../platform/d3d9/worker_pool.h"
#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/vertexshadertexts.h"

namespace drawtest {
namespace {

std::vector<DWORD> assembled(const std::string& text)
{
    LPD3DXBUFFER buffer = nullptr;
    std::vector<DWORD> tokens;
    if (D3DXAssembleShader(text.data(), UINT(text.size()), NULL, NULL, D3DXSHADER_DEBUG, &buffer, NULL) == D3D_OK) {
        const DWORD* t = static_cast<const DWORD*>(buffer->GetBufferPointer());
        tokens.assign(t, t + buffer->GetBufferSize() / sizeof(DWORD));
        buffer->Release();
    }
    return tokens;
}

class VertexShaderTest : public DrawTest {
protected:
    IDirect3DVertexShader9* create(const std::string& text)
    {
        std::vector<DWORD> tokens = assembled(text);
        IDirect3DVertexShader9* vs = nullptr;
        EXPECT_FALSE(tokens.empty()) << text;
        if (!tokens.empty()) {
            EXPECT_EQ(dev->CreateVertexShader(tokens.data(), &vs), D3D_OK) << text;
        }
        return vs;
    }

    // The centre pixel of a full-screen quad drawn with `vs` from vertices
    // of `stride` bytes laid out by `decl` (position FLOAT3 first).
    uint32_t centreOf(IDirect3DVertexShader9* vs, const D3DVERTEXELEMENT9* decl, const uint8_t* extra, UINT extraSize)
    {
        IDirect3DVertexDeclaration9* d = nullptr;
        EXPECT_EQ(dev->CreateVertexDeclaration(decl, &d), D3D_OK);
        const float corners[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        uint8_t vertices[4][32] = {};
        for (int k = 0; k < 4; ++k) {
            std::memcpy(vertices[k], corners[k], 12);
            if (extraSize) std::memcpy(vertices[k] + 12, extra, extraSize);
        }
        begin();
        dev->SetVertexDeclaration(d);
        dev->SetVertexShader(vs);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 32), D3D_OK);
        dev->SetVertexShader(NULL);
        dev->SetVertexDeclaration(NULL);
        d->Release();
        return end().at(kSize / 2, kSize / 2);
    }
};

TEST_F(VertexShaderTest, TheGeneratorsTextsAreAcceptedOnTheDefaultDevice)
{
    D3DCAPS9 caps;
    ASSERT_EQ(dev->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, (DWORD)D3DVS_VERSION(2, 0));
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0u);
    for (const ShaderText& s : generatorTexts()) {
        SCOPED_TRACE(s.name);
        IDirect3DVertexShader9* vs = create(s.text());
        if (vs) {
            EXPECT_EQ(vs->Release(), 0u);
        }
    }
}

const DWORD kEnd = 0x0000FFFF;

TEST_F(VertexShaderTest, StreamsTheInterpreterCannotRunAreRefused)
{
    const DWORD v11 = 0xFFFE0101, v20 = 0xFFFE0200;
    const DWORD dcl11[] = {0x0000001F, 0x80000000, 0x900F0000}, dcl20[] = {0x0200001F, 0x80000000, 0x900F0000};
    struct Bad {
        const char* what;
        DWORD version;
        bool declare;
        std::vector<DWORD> body;
    };
    const Bad cases[] = {
        {"an opcode not run here (sub)", v11, true, {0x00000003, 0x800F0000, 0x90E40000, 0x90E40000}},
        {"r12", v11, false, {0x00000001, 0x800F000C, 0xA0E40000}},
        {"c256", v11, false, {0x00000001, 0x800F0000, 0xA0E40100}},
        {"an undeclared input", v11, true, {0x00000001, 0x800F0000, 0x90E40001}},
        {"mova on vs_1_1", v11, true, {0x0000002E, 0xB0010000, 0x90000000}},
        {"mov to a0 on vs_2_0", v20, true, {0x02000001, 0xB0010000, 0x90000000}},
        {"a0.y on vs_1_1", v11, true, {0x00000001, 0xB0020000, 0x90000000}},
        {"a length that does not match", v20, false, {0x03000001, 0x800F0000, 0xA0E40000}},
        {"a length on vs_1_1", v11, false, {0x02000001, 0x800F0000, 0xA0E40000}},
        {"a relative temporary", v11, false, {0x00000001, 0x800F0000, 0x80E42000}},
        {"a relative constant without its a0 token", v20, false, {0x02000001, 0x800F0000, 0xA0E42000}},
        {"an a0 token naming two lanes", v20, false, {0x03000001, 0x800F0000, 0xA0E42000, 0xB0E40000}},
        {"rsq of four lanes", v11, false, {0x00000007, 0x800F0000, 0xA0E40000}},
        {"m3x3 writing w", v11, true, {0x00000017, 0x800F0000, 0x90E40000, 0xA0E40000}},
        {"a missing source", v11, false, {0x00000001, 0x800F0000}},
        {"a declaration after an instruction", v11, false, {0x00000001, 0x800F0000, 0xA0E40000, 0x0000001F, 0x80000000, 0x900F0000}},
        {"a saturated destination", v11, false, {0x00000001, 0x801F0000, 0xA0E40000}},
        {"a predicated instruction", v20, false, {0x12000001, 0x800F0000, 0xA0E40000}},
        {"the point-size output", v11, false, {0x00000001, 0xC00F0002, 0xA0E40000}},
        {"version 3.0", 0xFFFE0300, false, {}},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        std::vector<DWORD> t = {b.version};
        if (b.declare) t.insert(t.end(), b.version == v11 ? dcl11 : dcl20, (b.version == v11 ? dcl11 : dcl20) + 3);
        t.insert(t.end(), b.body.begin(), b.body.end());
        t.push_back(kEnd);
        IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
        EXPECT_EQ(dev->CreateVertexShader(t.data(), &vs), D3DERR_INVALIDCALL);
        EXPECT_EQ(vs, nullptr);
    }
}

class VertexShader11Test : public VertexShaderTest {
protected:
    void adjustAdapter() override
    {
        D3D9TestCaps()->VertexShaderVersion = D3DVS_VERSION(1, 1);
        D3D9TestCaps()->MaxVertexShaderConst = 96;
    }
};

TEST_F(VertexShader11Test, AVersion11DeviceRunsOnlyVs11AndHoldsConstantsToItsCount)
{
    std::vector<DWORD> v11 = assembled(workedExample().text()), v20 = assembled(litTexturedFogged().text()),
                       v2x = assembled(workedExample("vs_2_x").text());
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(dev->CreateVertexShader(v11.data(), &vs), D3D_OK);
    vs->Release();
    EXPECT_EQ(dev->CreateVertexShader(v20.data(), &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->CreateVertexShader(v2x.data(), &vs), D3DERR_INVALIDCALL);
    float data[8 * 4] = {};
    EXPECT_EQ(dev->SetVertexShaderConstantF(94, data, 2), D3D_OK);
    EXPECT_EQ(dev->SetVertexShaderConstantF(95, data, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetVertexShaderConstantF(96, data, 1), D3DERR_INVALIDCALL);
}

class VertexShader2xTest : public VertexShaderTest {
protected:
    void adjustAdapter() override { D3D9TestCaps()->VS20Caps.DynamicFlowControlDepth = 24; }
};

TEST_F(VertexShader2xTest, AVersion20DeviceWithFlowControlRunsVs2x)
{
    D3DCAPS9 caps;
    ASSERT_EQ(dev->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.VS20Caps.DynamicFlowControlDepth, 24);
    IDirect3DVertexShader9* vs = create(workedExample("vs_2_x").text());
    ASSERT_NE(vs, nullptr);
    vs->Release();
}

TEST_F(VertexShaderTest, InputsBindByUsageForEveryElementType)
{
    IDirect3DVertexShader9* vs = create("vs_2_0\ndcl_position0 v0\ndcl_texcoord3 v1\nmov oPos, v0\nmad oD0, v1, c[0], c[1]\n");
    ASSERT_NE(vs, nullptr);
    struct TypeCase {
        BYTE type;
        std::vector<uint8_t> bytes;
        float scale[3];
        float bias[3];
        uint32_t expected;   // 0xRRGGBB
    };
    auto le16 = [](std::initializer_list<int> values) {
        std::vector<uint8_t> b;
        for (int v : values) b.push_back(uint8_t(v & 0xFF)), b.push_back(uint8_t((v >> 8) & 0xFF));
        return b;
    };
    auto f32 = [](std::initializer_list<float> values) {
        std::vector<uint8_t> b;
        for (float v : values) {
            uint8_t x[4];
            std::memcpy(x, &v, 4);
            b.insert(b.end(), x, x + 4);
        }
        return b;
    };
    uint32_t dec3n = uint32_t(102) | uint32_t(1024 - 204) << 10 | uint32_t(306) << 20;
    const TypeCase cases[] = {
        {D3DDECLTYPE_FLOAT2, f32({0.2f, 0.4f}), {1, 1, 1}, {0, 0, 0.6f}, 0x336699},
        {D3DDECLTYPE_FLOAT1, f32({0.2f}), {1, 1, 1}, {0, 0.4f, 0}, 0x336600},
        {D3DDECLTYPE_D3DCOLOR, {153, 102, 51, 0}, {1, 1, 1}, {0, 0, 0}, 0x336699},
        {D3DDECLTYPE_UBYTE4, {51, 102, 153, 0}, {1 / 255.0f, 1 / 255.0f, 1 / 255.0f}, {0, 0, 0}, 0x336699},
        {D3DDECLTYPE_UBYTE4N, {51, 102, 153, 0}, {1, 1, 1}, {0, 0, 0}, 0x336699},
        {D3DDECLTYPE_SHORT2, le16({50, -100}), {0.004f, -0.004f, 1}, {0, 0, 0.6f}, 0x336699},
        {D3DDECLTYPE_SHORT4, le16({50, 100, 150, 7}), {0.004f, 0.004f, 0.004f}, {0, 0, 0}, 0x336699},
        {D3DDECLTYPE_SHORT2N, le16({6554, -13107}), {1, -1, 1}, {0, 0, 0}, 0x336600},
        {D3DDECLTYPE_SHORT4N, le16({6554, 13107, 19661, 0}), {1, 1, 1}, {0, 0, 0}, 0x336699},
        {D3DDECLTYPE_USHORT2N, le16({13107, 26214}), {1, 1, 1}, {0, 0, 0}, 0x336600},
        {D3DDECLTYPE_USHORT4N, le16({13107, 26214, 39321, 0}), {1, 1, 1}, {0, 0, 0}, 0x336699},
        {D3DDECLTYPE_DEC3N, {uint8_t(dec3n), uint8_t(dec3n >> 8), uint8_t(dec3n >> 16), uint8_t(dec3n >> 24)},
         {1, -1, 1},
         {0, 0, 0},
         0x336699},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(int(c.type));
        const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, c.type, 0, D3DDECLUSAGE_TEXCOORD, 3},
                                          D3DDECL_END()};
        const float c0[4] = {c.scale[0], c.scale[1], c.scale[2], 0}, c1[4] = {c.bias[0], c.bias[1], c.bias[2], 1};
        dev->SetVertexShaderConstantF(0, c0, 1);
        dev->SetVertexShaderConstantF(1, c1, 1);
        uint32_t got = centreOf(vs, decl, c.bytes.data(), UINT(c.bytes.size())) & 0xFFFFFF;
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1) << std::hex << got;
    }
    vs->Release();
}

TEST_F(VertexShaderTest, ADeclaredInputWithoutAnElementReadsZeroZeroZeroOne)
{
    IDirect3DVertexShader9* vs =
        create("vs_2_0\ndcl_position0 v0\ndcl_position1 v14\ndcl_normal1 v15\nmov oPos, v0\nadd oD0, v14.wxyz, v15.zzwy\n");
    ASSERT_NE(vs, nullptr);
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_EQ(centreOf(vs, decl, nullptr, 0) & 0xFFFFFF, 0xFF00FFu);
    vs->Release();
}

TEST_F(VertexShaderTest, ProjectedOutputsDivideByTheCountsLastOrByW)
{
    // oT0 = (0.3, 0.3, 0.4, 0.5) on a 4 x 4 texture whose diagonal texels
    // differ: as it is (1.2 texels in), over z (3 in) or over w (2.4 in).
    IDirect3DVertexShader9* vs = create("vs_2_0\ndcl_position0 v0\nmov oPos, v0\nmov oD0, c[0]\nmov oT0, c[0]\n");
    ASSERT_NE(vs, nullptr);
    const float c0[4] = {0.3f, 0.3f, 0.4f, 0.5f};
    dev->SetVertexShaderConstantF(0, c0, 1);
    uint32_t texels[16] = {};
    const uint32_t diagonal[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 4; ++i) texels[i * 4 + i] = diagonal[i];
    IDirect3DTexture9* tex = makeTexture(4, 4, texels);
    struct Case {
        const char* name;
        DWORD flags;
        uint32_t expected;
    } cases[] = {{"not projected", D3DTTFF_DISABLE, diagonal[1]},
                 {"projected by w", D3DTTFF_PROJECTED, diagonal[2]},
                 {"projected by the third", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, diagonal[3]}};
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    for (const Case& k : cases) {
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, k.flags);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        IDirect3DVertexDeclaration9* d = nullptr;
        ASSERT_EQ(dev->CreateVertexDeclaration(decl, &d), D3D_OK);
        const float quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        begin();
        dev->SetVertexDeclaration(d);
        dev->SetVertexShader(vs);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        dev->SetVertexShader(NULL);
        dev->SetVertexDeclaration(NULL);
        d->Release();
        EXPECT_EQ(end().at(kSize / 2, kSize / 2), k.expected) << k.name;
    }
    dev->SetTexture(0, NULL);
    tex->Release();
    vs->Release();
}

TEST_F(VertexShaderTest, ColoursAreClampedAndNonFinitePositionsDropTheirPrimitive)
{
    IDirect3DVertexShader9* vs = create("vs_2_0\ndcl_position0 v0\nmov oPos, v0\nmov oD0, c[0]\n");
    ASSERT_NE(vs, nullptr);
    const float c0[4] = {2.0f, -1.0f, 0.2f, 1.0f};
    dev->SetVertexShaderConstantF(0, c0, 1);
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(decl, &d), D3D_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float bad[3] = {nan, inf, -inf};
    for (int k = -1; k < 9; ++k) {
        SCOPED_TRACE(k);
        float tri[3][4] = {{-1, -1, 0.5f, 1}, {0, 1, 0.5f, 1}, {1, -1, 0.5f, 1}};
        if (k >= 0) tri[k / 3][k % 3 == 0 ? 0 : 3] = bad[k % 3];
        begin();
        dev->SetVertexDeclaration(d);
        dev->SetVertexShader(vs);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof tri[0]), D3D_OK);
        dev->SetVertexShader(NULL);
        Frame f = end();
        int drawn = 0;
        for (uint32_t p : f.pixels) drawn += (p & 0xFFFFFF) != 0;
        if (k < 0) {
            EXPECT_GT(drawn, 500);
            EXPECT_EQ(f.at(kSize / 2, kSize / 2) & 0xFFFFFF, 0xFF0033u);
        } else {
            EXPECT_EQ(drawn, 0);
        }
    }
    d->Release();
    vs->Release();
}

// A textured sphere of more vertices than one worker processes, lit by one
// directional light and the ambient colour, with linear vertex fog.
class ShaderEquivalenceTest : public VertexShaderTest {
protected:
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    IDirect3DTexture9* texture = nullptr;
    const float kLight[3] = {0.48f, -0.6f, 0.64f};
    const float kFogStart = 2.0f, kFogEnd = 5.0f;

    void SetUp() override
    {
        VertexShaderTest::SetUp();
        const int rings = 60, segments = 80;
        for (int i = 0; i <= rings; ++i)
            for (int j = 0; j <= segments; ++j) {
                float t = 3.14159265f * float(i) / rings, p = 6.2831853f * float(j) / segments;
                float nx = std::sin(t) * std::cos(p), ny = std::cos(t), nz = std::sin(t) * std::sin(p);
                vertices.push_back({1.6f * nx, 1.6f * ny, 1.6f * nz, nx, ny, nz, 2.0f * float(j) / segments,
                                    float(i) / rings});
            }
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                uint16_t a = uint16_t(i * (segments + 1) + j), b = uint16_t(a + 1), c = uint16_t(a + segments + 1),
                         d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        uint32_t texels[16 * 16];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) texels[y * 16 + x] = ((x / 4 + y / 4) & 1) ? 0xFFE08040u : 0xFFFFFFFFu;
        texture = makeTexture(16, 16, texels);
    }
    void TearDown() override
    {
        if (texture) texture->Release();
        VertexShaderTest::TearDown();
    }

    Frame draw(IDirect3DVertexShader9* vs)
    {
        begin(0xFF203040);
        setCamera(1.0f, 20.0f);
        D3DMATRIX world = {};
        world._11 = world._22 = world._33 = world._44 = 1.0f;
        world._43 = 4.0f;
        dev->SetTransform(D3DTS_WORLD, &world);
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {kLight[0], kLight[1], kLight[2]};
        D3DMATERIAL9 material = {};
        material.Diffuse = material.Ambient = {1, 1, 1, 1};
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        dev->SetMaterial(&material);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0xFF333333);
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        float fogStart = kFogStart, fogEnd = kFogEnd;
        DWORD bits;
        std::memcpy(&bits, &fogStart, 4);
        dev->SetRenderState(D3DRS_FOGSTART, bits);
        std::memcpy(&bits, &fogEnd, 4);
        dev->SetRenderState(D3DRS_FOGEND, bits);
        dev->SetTexture(0, texture);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        if (vs) {
            // The constants the world layer uploads: the transposed
            // world-view-projection, ambient, the light's direction and
            // colour in the object's space, and the fog line.
            D3DXMATRIX w, v, p, wv, wvp;
            dev->GetTransform(D3DTS_WORLD, &w);
            dev->GetTransform(D3DTS_VIEW, &v);
            dev->GetTransform(D3DTS_PROJECTION, &p);
            D3DXMatrixMultiply(&wv, &w, &v);
            D3DXMatrixMultiplyTranspose(&wvp, &wv, &p);
            const float c[4][4] = {{0.2f, 0.2f, 0.2f, 1.0f},
                                   {kLight[0], kLight[1], kLight[2], 0.0f},
                                   {1.0f, 1.0f, 1.0f, 0.0f},
                                   {-1.0f / (kFogEnd - kFogStart), kFogEnd / (kFogEnd - kFogStart), 0.0f, 1.0f}};
            dev->SetVertexShaderConstantF(0, &wvp._11, 4);
            dev->SetVertexShaderConstantF(4, &c[0][0], 4);
            dev->SetVertexShader(vs);
        }
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()), UINT(indices.size() / 3),
                                              indices.data(), D3DFMT_INDEX16, vertices.data(), sizeof(Vertex)),
                  D3D_OK);
        dev->SetVertexShader(NULL);
        dev->SetTexture(0, NULL);
        return end();
    }
};

TEST_F(ShaderEquivalenceTest, TheGeneratorsShaderDrawsWhatFixedFunctionDraws)
{
    Frame fixed = draw(nullptr);
    IDirect3DVertexShader9* vs = create(litTexturedFogged().text());
    ASSERT_NE(vs, nullptr);
    Frame shaded = draw(vs);
    int covered = 0;
    for (uint32_t p : shaded.pixels) covered += (p & 0xFFFFFF) != 0x203040;
    EXPECT_GT(covered, 1500);
    Difference d = compareFrames(fixed, shaded);
    EXPECT_LT(d.mean, 0.25);
    EXPECT_LE(d.largest, 3);
    vs->Release();
}

TEST_F(ShaderEquivalenceTest, OneFrameForAnyWorkerCount)
{
    IDirect3DVertexShader9* vs = create(litTexturedFogged().text());
    ASSERT_NE(vs, nullptr);
    sw::setWorkerCount(1);
    Frame one = draw(vs);
    sw::setWorkerCount(5);
    Frame five = draw(vs);
    sw::setWorkerCount(0);
    EXPECT_EQ(one.pixels, five.pixels);
    vs->Release();
}

}  // namespace
}  // namespace drawtest
