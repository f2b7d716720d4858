// Vertex shaders on the device: what CreateVertexShader accepts and refuses,
// constants bounded by the capabilities, inputs bound by usage for every
// element type, outputs clamped, non-finite positions dropped, fog and point
// sizes, flow control on the device's integer and boolean constants, and a lit,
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
    // Returns null when assembly or creation fails. The EXPECTs record the failure without
    // stopping the test, so callers ASSERT on the pointer before using it.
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
        // The corners cover the whole clip square at depth 0.5, so the centre pixel always lies
        // inside the quad.
        const float corners[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        // Each vertex is 32 bytes: a 12-byte position, then the extra bytes. extra must fit in the
        // remaining 20 bytes.
        uint8_t vertices[4][32] = {};
        for (int k = 0; k < 4; ++k) {
            std::memcpy(vertices[k], corners[k], 12);
            if (extraSize) std::memcpy(vertices[k] + 12, extra, extraSize);
        }
        begin();
        dev->SetVertexDeclaration(d);
        dev->SetVertexShader(vs);
        // Culling is off so the strip's winding cannot hide the quad.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 32), D3D_OK);
        dev->SetVertexShader(NULL);
        dev->SetVertexDeclaration(NULL);
        d->Release();
        // Returns the full ARGB value; callers mask off alpha.
        return end().at(kSize / 2, kSize / 2);
    }
};

// The default device reports vs 2.0, 256 float constants and no pixel shaders. Each generator text
// must assemble and create, and a Release returning 0 shows the device holds no other reference to
// the shader.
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

// The end token closing every token stream built below.
const DWORD kEnd = 0x0000FFFF;

// Each case is a version token, the declaration prefix if declare is set, the body and kEnd.
// Creation must fail with D3DERR_INVALIDCALL, and the output pointer, seeded with the non-null
// value 1, must come back null, which shows the device writes it even on failure.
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
        {"a pixel-shader opcode (tex)", v11, true, {0x00000042, 0x800F0000, 0x90E40000}},
        {"an opcode of vs_2_0 on vs_1_1 (lrp)", v11, true, {0x00000012, 0x800F0000, 0x90E40000, 0x90E40000, 0x90E40000}},
        {"an opcode beyond vs_2_0 (break)", v20, false, {0x0000002C}},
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
        {"a rasterizer output past oPts", v11, false, {0x00000001, 0xC00F0003, 0xA0E40000}},
        {"an integer constant past i15", v20, false, {0x01000026, 0xF0E40010, 0x00000027}},
        {"an else without its if", v20, false, {0x0000002A}},
        {"an if never closed", v20, false, {0x01000028, 0xE0E40800}},
        {"defi on vs_1_1", v11, false, {0x00000030, 0xF00F0000, 1, 2, 3, 4}},
        {"version 3.0", 0xFFFE0300, false, {}},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        std::vector<DWORD> t = {b.version};
        // The prefix is chosen by version; the version 3.0 case sets declare to false, so it never
        // needs one.
        if (b.declare) t.insert(t.end(), b.version == v11 ? dcl11 : dcl20, (b.version == v11 ? dcl11 : dcl20) + 3);
        for (DWORD token : b.body) t.push_back(token);
        t.push_back(kEnd);
        IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
        EXPECT_EQ(dev->CreateVertexShader(t.data(), &vs), D3DERR_INVALIDCALL);
        EXPECT_EQ(vs, nullptr);
    }
}

// An adapter that reports vs 1.1 with 96 float constants, so the valid registers are c0 to c95.
class VertexShader11Test : public VertexShaderTest {
protected:
    void adjustAdapter() override
    {
        D3D9TestCaps()->VertexShaderVersion = D3DVS_VERSION(1, 1);
        D3D9TestCaps()->MaxVertexShaderConst = 96;
    }
};

// Only the vs_1_1 text is accepted; vs_2_0 and vs_2_x are refused. Constants: 94 with a count of 2
// ends at c95 and passes; 95 with 2 would reach c96 and 96 with 1 starts past the end, so both are
// refused.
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
    // A nonzero dynamic flow-control depth is what lets this adapter run vs_2_x on a version 2.0
    // device.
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
    // Writes each value as two little-endian bytes; negative values keep their two's-complement
    // bits.
    auto le16 = [](std::initializer_list<int> values) {
        std::vector<uint8_t> b;
        for (int v : values) b.push_back(uint8_t(v & 0xFF)), b.push_back(uint8_t((v >> 8) & 0xFF));
        return b;
    };
    // Writes each float's raw four bytes.
    auto f32 = [](std::initializer_list<float> values) {
        std::vector<uint8_t> b;
        for (float v : values) {
            uint8_t x[4];
            std::memcpy(x, &v, 4);
            b.insert(b.end(), x, x + 4);
        }
        return b;
    };
    // Fields of 10 bits: x = 102, y = 1024 - 204 (that is, -204 in ten-bit two's complement) and z
    // = 306. Over 511 these are about 0.2, -0.4 and 0.6; the row's scale of -1 on y turns it into
    // 0.4.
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
        // The element sits at offset 12, right after the FLOAT3 position, with usage index 3 to
        // match dcl_texcoord3.
        const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, c.type, 0, D3DDECLUSAGE_TEXCOORD, 3},
                                          D3DDECL_END()};
        // w is 0 in the scale and 1 in the bias, so alpha is 1 whatever the input's w.
        const float c0[4] = {c.scale[0], c.scale[1], c.scale[2], 0}, c1[4] = {c.bias[0], c.bias[1], c.bias[2], 1};
        dev->SetVertexShaderConstantF(0, c0, 1);
        dev->SetVertexShaderConstantF(1, c1, 1);
        uint32_t got = centreOf(vs, decl, c.bytes.data(), UINT(c.bytes.size())) & 0xFFFFFF;
        // A tolerance of one level per channel absorbs rounding. For example, SHORT2 gives 50 ×
        // 0.004 = 0.2 and -100 × -0.004 = 0.4; SHORT2N gives 6554 / 32767 ≈ 0.2.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1) << std::hex << got;
    }
    vs->Release();
}

// v14 and v15 are declared but no element feeds them, so each reads (0, 0, 0, 1). v14.wxyz is then
// (1, 0, 0, 0) and v15.zzwy is (0, 0, 1, 0); their sum makes red plus blue, 0xFF00FF.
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
    // Only the diagonal texels are set; the rest stay zero.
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
        // The flags decide whether the coordinates are divided, and by which component, before
        // sampling.
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, k.flags);
        // The stage outputs its first argument, which by default is the texture, so the centre
        // pixel is the sampled texel.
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
    // Red 2 clamps to 1 and green -1 to 0, giving 0xFF0033 (0.2 × 255 = 51).
    const float c0[4] = {2.0f, -1.0f, 0.2f, 1.0f};
    dev->SetVertexShaderConstantF(0, c0, 1);
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(decl, &d), D3D_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float bad[3] = {nan, inf, -inf};
    // k = -1 draws the intact triangle as a baseline. For k from 0 to 8, vertex k / 3 gets bad[k %
    // 3], in x when k % 3 is 0 and in w otherwise. For example, k = 4 sets vertex 1's w to
    // infinity, and k = 0 sets vertex 0's x to NaN.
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
            // The baseline must cover more than 500 pixels, so the drawn count of 0 in the other
            // cases is meaningful.
            EXPECT_GT(drawn, 500);
            EXPECT_EQ(f.at(kSize / 2, kSize / 2) & 0xFFFFFF, 0xFF0033u);
        } else {
            EXPECT_EQ(drawn, 0);
        }
    }
    d->Release();
    vs->Release();
}

// With fog on and no fog table, a shader's oFog is the fog factor; one that
// never writes it gives full fog, as the platform does.
TEST_F(VertexShaderTest, AnUnwrittenFogGivesFullFog)
{
    struct FogCase {
        const char* fogLine;
        uint32_t expected;
    };
    // With no oFog the centre is pure fog red. oFog = 1 keeps the white vertex colour. oFog = 0.25
    // blends 0.25 white with 0.75 red: red stays 255, and green and blue are about 64, that is
    // 0x40.
    const FogCase cases[] = {{"", 0xFF0000}, {"mov oFog, c[1].x\n", 0xFFFFFF}, {"mov oFog, c[1].y\n", 0xFF4040}};
    const float c0[4] = {1, 1, 1, 1}, c1[4] = {1, 0.25f, 0, 0};
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    for (const FogCase& k : cases) {
        SCOPED_TRACE(k.fogLine);
        IDirect3DVertexShader9* vs =
            create(std::string("vs_2_0\ndcl_position0 v0\nmov oPos, v0\nmov oD0, c[0]\n") + k.fogLine);
        ASSERT_NE(vs, nullptr);
        dev->SetVertexShaderConstantF(0, c0, 1);
        dev->SetVertexShaderConstantF(1, c1, 1);
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        uint32_t got = centreOf(vs, decl, nullptr, 0) & 0xFFFFFF;
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((k.expected >> shift) & 0xFF), 1) << std::hex << got;
        vs->Release();
    }
}

// A point drawn through a shader is D3DRS_POINTSIZE pixels wide, or oPts
// where the shader writes it, within POINTSIZE_MIN and POINTSIZE_MAX and
// never scaled by distance.
TEST_F(VertexShaderTest, PointSizesComeFromTheStateOrFromThePointSizeOutput)
{
    struct PointCase {
        float size, least, most;
        bool scale;
        float written;   // oPts, or 0 for none
        int side;
    };
    // Worked cases: 5 with a minimum of 8 gives 8; 5 with a maximum of 3 gives 3; with scaling on,
    // still 5; an oPts of 3 overrides the state's 5; 20 is capped at 10; and an oPts of 2 is
    // raised to the minimum 4 even with scaling on.
    const PointCase cases[] = {{5, 1, 64, false, 0, 5}, {5, 8, 64, false, 0, 8},  {5, 1, 3, false, 0, 3},
                               {5, 1, 64, true, 0, 5},  {5, 1, 64, false, 3, 3},  {1, 1, 64, false, 12, 12},
                               {5, 1, 10, false, 20, 10}, {5, 4, 64, true, 2, 4}};
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(decl, &d), D3D_OK);
    // Float render states are passed as their bit patterns in a DWORD.
    auto bits = [](float f) {
        DWORD b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    for (const PointCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.size) + " " + std::to_string(k.written));
        std::string text = "vs_1_1\ndcl_position0 v0\nmov oPos, v0\nmov oD0, c[0]\n";
        // Only rows with a positive written value emit oPts; the others leave the size to
        // D3DRS_POINTSIZE.
        if (k.written > 0) text += "mov oPts.x, c[1].x\n";
        IDirect3DVertexShader9* vs = create(text);
        ASSERT_NE(vs, nullptr);
        const float c0[4] = {1, 1, 1, 1}, c1[4] = {k.written, 0, 0, 0};
        dev->SetVertexShaderConstantF(0, c0, 1);
        dev->SetVertexShaderConstantF(1, c1, 1);
        dev->SetRenderState(D3DRS_POINTSIZE, bits(k.size));
        dev->SetRenderState(D3DRS_POINTSIZE_MIN, bits(k.least));
        dev->SetRenderState(D3DRS_POINTSIZE_MAX, bits(k.most));
        dev->SetRenderState(D3DRS_POINTSCALEENABLE, k.scale);
        // With these scale factors, the rows that enable point scaling still expect the unscaled
        // side.
        dev->SetRenderState(D3DRS_POINTSCALE_A, bits(0.0f));
        dev->SetRenderState(D3DRS_POINTSCALE_C, bits(16.0f));
        const float point[4] = {0, 0, 0.5f, 1};
        begin();
        dev->SetVertexDeclaration(d);
        dev->SetVertexShader(vs);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof point), D3D_OK);
        dev->SetVertexShader(NULL);
        Frame f = end();
        int lit = 0;
        for (uint32_t p : f.pixels) lit += (p & 0xFFFFFF) != 0;
        // A square point of side s lights s × s pixels; for example, a side of 8 lights 64.
        EXPECT_EQ(lit, k.side * k.side);
        vs->Release();
    }
    // Scaling is switched off again so later draws in the fixture do not inherit it.
    dev->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    d->Release();
}

// The boundaries show 16 registers of each kind. Integer constants at 14 with a count of 2 (i14,
// i15) pass, while 15 with 2 and a read at 16 are refused. Booleans at 13 with 3 reach b15 and
// pass, while 14 with 3 is refused. Null data is refused, a count of 0 is accepted, and values
// such as -2, 255 and a BOOL of 7 round-trip unchanged.
TEST_F(VertexShaderTest, IntegerAndBooleanConstantsAreKeptWithinTheirRegisters)
{
    const int ints[8] = {1, -2, 3, 255, 5, 6, 7, 8};
    const BOOL bools[3] = {TRUE, FALSE, 7};
    int gotInts[8] = {};
    BOOL gotBools[3] = {};
    EXPECT_EQ(dev->SetVertexShaderConstantI(14, ints, 2), D3D_OK);
    EXPECT_EQ(dev->GetVertexShaderConstantI(14, gotInts, 2), D3D_OK);
    EXPECT_EQ(std::vector<int>(gotInts, gotInts + 8), std::vector<int>(ints, ints + 8));
    EXPECT_EQ(dev->SetVertexShaderConstantI(15, ints, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetVertexShaderConstantI(0, nullptr, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetVertexShaderConstantI(16, gotInts, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetVertexShaderConstantB(13, bools, 3), D3D_OK);
    EXPECT_EQ(dev->GetVertexShaderConstantB(13, gotBools, 3), D3D_OK);
    EXPECT_EQ(std::vector<BOOL>(gotBools, gotBools + 3), std::vector<BOOL>(bools, bools + 3));
    EXPECT_EQ(dev->SetVertexShaderConstantB(14, bools, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetVertexShaderConstantB(0, nullptr, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetVertexShaderConstantB(0, gotBools, 0), D3D_OK);
}

// A loop over constants under an if: what it draws follows the integer and
// boolean constants set on the device.
TEST_F(VertexShaderTest, FlowControlFollowsTheDevicesConstants)
{
    IDirect3DVertexShader9* vs = create(
        "vs_2_0\ndcl_position0 v0\nmov oPos, v0\nmov r0, c[0]\nloop aL, i0\nif b0\nadd r0, r0, c[aL + 0]\n"
        "endif\nendloop\nmov oD0, r0\n");
    ASSERT_NE(vs, nullptr);
    // r0 starts at c0 = (0, 0, 0, 1). Each iteration adds c[aL], so the loop register picks which
    // of c1 to c3 contribute.
    const float c[4][4] = {{0, 0, 0, 1}, {0.2f, 0, 0, 0}, {0, 0.4f, 0, 0}, {0, 0, 0.6f, 0}};
    dev->SetVertexShaderConstantF(0, &c[0][0], 4);
    struct FlowCase {
        int loop[4];
        BOOL flag;
        uint32_t expected;
    };
    // i0 holds the count, the start and the step. {3, 1, 1} adds c1 + c2 + c3, giving 0x336699.
    // With b0 false nothing is added. {1, 2, 0} adds only c2, giving 0x006600. {2, 3, -2} adds c3
    // and then c1, giving 0x330099.
    const FlowCase cases[] = {{{3, 1, 1, 0}, TRUE, 0x336699}, {{3, 1, 1, 0}, FALSE, 0x000000},
                              {{1, 2, 0, 0}, TRUE, 0x006600}, {{2, 3, -2, 0}, TRUE, 0x330099}};
    const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    for (const FlowCase& k : cases) {
        SCOPED_TRACE(k.loop[0]);
        dev->SetVertexShaderConstantI(0, k.loop, 1);
        dev->SetVertexShaderConstantB(0, &k.flag, 1);
        uint32_t got = centreOf(vs, decl, nullptr, 0) & 0xFFFFFF;
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((k.expected >> shift) & 0xFF), 1) << std::hex << got;
    }
    vs->Release();
}

// Texts the assembler takes whose flow control the device refuses: calls
// nest one deep, loop and rep blocks one deep (through a call too), labels
// are defined once and before use ends.
TEST_F(VertexShaderTest, FlowControlBeyondTheStaticLimitsIsRefused)
{
    // In order, these texts: nest calls two deep; call a label that is never defined; reach a rep
    // inside a rep through a call; define l0 twice.
    const char* refused[] = {
        "vs_2_0\ncall l0\nret\nlabel l0\ncall l1\nret\nlabel l1\nret\n",
        "vs_2_0\ncall l3\nret\n",
        "vs_2_0\ndefi i0, 2, 0, 0, 0\nrep i0\ncall l0\nendrep\nret\nlabel l0\nrep i0\nendrep\nret\n",
        "vs_2_0\nret\nlabel l0\nret\nlabel l0\nret\n",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        std::vector<DWORD> tokens = assembled(text);
        ASSERT_FALSE(tokens.empty());
        // A non-null sentinel, so the check that creation nulls the pointer is meaningful.
        IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
        EXPECT_EQ(dev->CreateVertexShader(tokens.data(), &vs), D3DERR_INVALIDCALL);
        EXPECT_EQ(vs, nullptr);
    }
    std::string atTheLimit = "vs_2_0\n";
    // Eight if/else/endif blocks in sequence must be accepted; a ninth makes the assembler itself
    // refuse the text, so the device never receives it.
    for (int i = 0; i < 8; ++i) atTheLimit += "if b0\nelse\nendif\n";
    IDirect3DVertexShader9* vs = create(atTheLimit);
    ASSERT_NE(vs, nullptr);
    vs->Release();
    std::string beyond = atTheLimit + "if b0\nendif\n";
    EXPECT_TRUE(assembled(beyond).empty());
}

// A textured sphere of more vertices than one worker processes, lit by one
// directional light and the ambient colour, with linear vertex fog.
class ShaderEquivalenceTest : public VertexShaderTest {
protected:
    // Matches the D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 layout set before drawing, eight floats
    // per vertex.
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    IDirect3DTexture9* texture = nullptr;
    // A unit vector: 0.2304 + 0.36 + 0.4096 = 1.
    const float kLight[3] = {0.48f, -0.6f, 0.64f};
    const float kFogStart = 2.0f, kFogEnd = 5.0f;

    void SetUp() override
    {
        VertexShaderTest::SetUp();
        // (60 + 1) × (80 + 1) = 4941 vertices, which keeps every index within the 16-bit range of
        // the D3DFMT_INDEX16 draw. The grid gives 60 × 80 × 2 = 9600 triangles.
        const int rings = 60, segments = 80;
        for (int i = 0; i <= rings; ++i)
            for (int j = 0; j <= segments; ++j) {
                // t runs from pole to pole and p once around the sphere; u wraps the texture twice
                // around it.
                float t = 3.14159265f * float(i) / rings, p = 6.2831853f * float(j) / segments;
                float nx = std::sin(t) * std::cos(p), ny = std::cos(t), nz = std::sin(t) * std::sin(p);
                vertices.push_back({1.6f * nx, 1.6f * ny, 1.6f * nz, nx, ny, nz, 2.0f * float(j) / segments,
                                    float(i) / rings});
            }
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                // a and b are neighbours on ring i, and c and d the same pair on ring i + 1. The
                // cell is split into the triangles a-b-d and a-d-c.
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

    // Draws the sphere with identical state both ways: by fixed function when vs is null, or
    // through vs with the equivalent constants uploaded.
    Frame draw(IDirect3DVertexShader9* vs)
    {
        begin(0xFF203040);
        setCamera(1.0f, 20.0f);
        D3DMATRIX world = {};
        world._11 = world._22 = world._33 = world._44 = 1.0f;
        // A pure translation of 4 along z, so a direction in object space equals its world-space
        // one and kLight can be uploaded as it is.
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
        // 0x33 is 0.2, which matches the ambient row uploaded as c4.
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
            // The product world × view × projection, transposed, so that c0 to c3 hold it in the
            // order the shader reads.
            D3DXMatrixMultiplyTranspose(&wvp, &wv, &p);
            // The fog row holds -1 / (end - start) and end / (end - start), so the factor is (end
            // - d) / (end - start): 1 at d = 2, 0.5 at 3.5 and 0 at 5.
            const float c[4][4] = {{0.2f, 0.2f, 0.2f, 1.0f},
                                   {kLight[0], kLight[1], kLight[2], 0.0f},
                                   {1.0f, 1.0f, 1.0f, 0.0f},
                                   {-1.0f / (kFogEnd - kFogStart), kFogEnd / (kFogEnd - kFogStart), 0.0f, 1.0f}};
            dev->SetVertexShaderConstantF(0, &wvp._11, 4);
            dev->SetVertexShaderConstantF(4, &c[0][0], 4);
            dev->SetVertexShader(vs);
        }
        // Set in both paths, because the FVF also describes the vertex layout the shader reads.
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()), UINT(indices.size() / 3),
                                              indices.data(), D3DFMT_INDEX16, vertices.data(), sizeof(Vertex)),
                  D3D_OK);
        dev->SetVertexShader(NULL);
        dev->SetTexture(0, NULL);
        return end();
    }
};

// More than 1500 pixels must differ from the background, so the sphere is really drawn. The frames
// may differ by a mean below 0.25 and by at most 3 levels at any pixel.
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

// One worker and five workers must give identical pixels. The sphere has more vertices than one
// worker processes, so with five workers the work is split.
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
