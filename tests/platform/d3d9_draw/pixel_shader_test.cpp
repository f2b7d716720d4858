// The ps_1_1 stage on the ps_1_1 profile: each instruction, modifier and
// register rule checked against its formula on a small quad (tables of
// program, inputs and expected colour), signed bump maps and projected
// coordinates under texbem, texkill's discards, and the token
// streams the version does not allow refused at creation.
#include "draw_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"

namespace drawtest {
namespace {

// Pre-transformed vertex with both colours and four sets of four coordinates.
struct ShaderVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float tex[4][4];
};
constexpr DWORD kShaderFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4 |
                             D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) | D3DFVF_TEXCOORDSIZE4(2) |
                             D3DFVF_TEXCOORDSIZE4(3);

typedef float Coords[4][4];   // per coordinate set: u, v, w, q

// A 4 x 4 texture whose texel (x, y) names its place: red 0x20 + 0x40 x,
// green 0x20 + 0x40 y, blue 0x80, opaque.
uint32_t gridTexel(int x, int y)
{
    return 0xFF000080u | uint32_t(0x20 + 0x40 * x) << 16 | uint32_t(0x20 + 0x40 * y) << 8;
}

void expectColor(uint32_t pixel, const float* expected, const std::string& what)
{
    for (int c = 0; c < 3; ++c) {
        const int want = int(std::min(std::max(expected[c], 0.0f), 1.0f) * 255.0f + 0.5f);
        EXPECT_NEAR(int((pixel >> (16 - 8 * c)) & 255), want, 2) << what << " channel " << c << std::hex
                                                                   << " pixel " << pixel;
    }
}

class PixelShader : public DrawTest {
protected:
    void adjustAdapter() override { D3D9TestSetProfile(D3D9_TEST_PROFILE_PS11); }

    IDirect3DPixelShader9* make(const std::string& text)
    {
        LPD3DXBUFFER code = nullptr, errors = nullptr;
        HRESULT hr = D3DXAssembleShader(text.data(), UINT(text.size()), NULL, NULL, 0, &code, &errors);
        EXPECT_EQ(hr, D3D_OK) << text << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors) errors->Release();
        if (!code) return nullptr;
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(dev->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK)
            << text;
        code->Release();
        return shader;
    }

    // Draws an 8 x 8 quad under the program, with `left` coordinates on its
    // left edge and `right` on its right edge; the frame.
    Frame draw(const std::string& text, const Coords& left, const Coords& right, D3DCOLOR diffuse = 0xFF000000,
               D3DCOLOR specular = 0xFF000000)
    {
        IDirect3DPixelShader9* shader = make(text);
        ShaderVertex q[4] = {};
        for (int k = 0; k < 4; ++k) {
            const bool isRight = k & 1;
            q[k].x = isRight ? 8.0f : 0.0f;
            q[k].y = k >= 2 ? 8.0f : 0.0f;
            q[k].z = 0.5f;
            q[k].rhw = 1.0f;
            q[k].diffuse = diffuse;
            q[k].specular = specular;
            std::memcpy(q[k].tex, isRight ? right : left, sizeof(Coords));
        }
        begin();
        dev->SetPixelShader(shader);
        dev->SetFVF(kShaderFvf);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ShaderVertex));
        Frame f = end();
        dev->SetPixelShader(NULL);
        if (shader) shader->Release();
        return f;
    }

    Frame draw(const std::string& text, const Coords& coords, D3DCOLOR diffuse = 0xFF000000,
               D3DCOLOR specular = 0xFF000000)
    {
        return draw(text, coords, coords, diffuse, specular);
    }
};

// Constants every arithmetic case starts with.
const char* const kArithmeticHeader =
    "ps_1_1\n"
    "def c0, 0.5, 0.25, 1.0, 0.75\n"
    "def c1, 0.25, 0.5, -0.5, 1.0\n"
    "def c2, 0.8, 0.2, 0.6, 0.4\n"
    "def c3, 0.5, 0.5, 0.5, 0.5\n";

struct ArithmeticCase {
    const char* program;   // after kArithmeticHeader; writes all of r0
    float expected[4];     // r0 as drawn: r, g, b, a
};

const ArithmeticCase kArithmetic[] = {
    {"mov r0, c0", {0.5f, 0.25f, 1.0f, 0.75f}},
    {"add r0, c0, c1", {0.75f, 0.75f, 0.5f, 1.0f}},
    {"sub r0, c0, c1", {0.25f, 0.0f, 1.0f, 0.0f}},
    {"mul r0, c0, c2", {0.4f, 0.05f, 0.6f, 0.3f}},
    {"mad r0, c0, c2, c1", {0.65f, 0.55f, 0.1f, 1.0f}},
    {"lrp r0, c2, c0, c1", {0.45f, 0.45f, 0.4f, 0.9f}},
    {"dp3 r0, c2, c3", {0.8f, 0.8f, 0.8f, 0.8f}},
    {"nop\nmov r0, c2", {0.8f, 0.2f, 0.6f, 0.4f}},
    // cnd picks its second source where r0.a > 0.5, else its third.
    {"mov r0, c0\ncnd r0, r0.a, c1, c2", {0.25f, 0.5f, 0.0f, 1.0f}},
    {"mov r0, c2\ncnd r0, r0.a, c1, c0", {0.5f, 0.25f, 1.0f, 0.75f}},
    {"mov r0, c3\ncnd r0, r0.a, c1, c0", {0.5f, 0.25f, 1.0f, 0.75f}},
    // Source modifiers and replicate swizzles.
    {"mov r0, -c1", {0.0f, 0.0f, 0.5f, 0.0f}},
    {"mov r0, c0_bias", {0.0f, 0.0f, 0.5f, 0.25f}},
    {"mov r0, -c1_bias", {0.25f, 0.0f, 1.0f, 0.0f}},
    {"mov r0, c2_bx2", {0.6f, 0.0f, 0.2f, 0.0f}},
    {"mov r0, -c2_bx2", {0.0f, 0.6f, 0.0f, 0.2f}},
    {"mov r0, 1-c2", {0.2f, 0.8f, 0.4f, 0.6f}},
    {"mov r0, c0.a", {0.75f, 0.75f, 0.75f, 0.75f}},
    {"mov r0.rgb, c0\nmov r0.a, c2.b", {0.5f, 0.25f, 1.0f, 0.6f}},
    // Instruction modifiers.
    {"mul_x2 r0, c0, c2", {0.8f, 0.1f, 1.0f, 0.6f}},
    {"mul_x4 r0, c0, c2", {1.0f, 0.2f, 1.0f, 1.0f}},
    {"add_d2 r0, c0, c1", {0.375f, 0.375f, 0.25f, 0.875f}},
    {"sub_sat r1, c1, c0\nadd r0, r1, c3", {0.5f, 0.75f, 0.5f, 0.75f}},
    {"sub r1, c1, c0\nadd r0, r1, c3", {0.25f, 0.75f, 0.0f, 0.75f}},
    // Registers hold [-1, 1]: 2 is kept as 1, and so is a constant of 2.
    {"add r1, c0, c0\nsub r0, r1, c3", {0.5f, 0.0f, 0.5f, 0.5f}},
    {"def c4, 2.0, -2.0, 0.5, 1.0\nmul r0, c4, c3", {0.5f, 0.0f, 0.25f, 0.5f}},
    // A co-issued pair reads r0 before either half writes it.
    {"mov r0, c0\nmov r0.a, c2.b\n+mov r0.rgb, r0.a", {0.75f, 0.75f, 0.75f, 0.6f}},
    {"mov r0.rgb, c2\n+mov r0.a, c0", {0.8f, 0.2f, 0.6f, 0.75f}},
    // Device constants, with a def over them winning.
    {"mov r0, c6", {0.2f, 0.4f, 0.6f, 0.8f}},
    {"def c6, 0.1, 0.1, 0.1, 0.1\nmov r0, c6", {0.1f, 0.1f, 0.1f, 0.1f}},
};

TEST_F(PixelShader, ArithmeticFollowsItsFormulas)
{
    const float deviceConstant[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const Coords none = {};
    for (const ArithmeticCase& k : kArithmetic) {
        dev->SetPixelShaderConstantF(6, deviceConstant, 1);
        const std::string text = std::string(kArithmeticHeader) + k.program + "\n";
        expectColor(draw(text, none).at(4, 4), k.expected, k.program);
        // The target keeps no alpha: a second run shows r0.a in the colour.
        const float alpha[3] = {k.expected[3], k.expected[3], k.expected[3]};
        expectColor(draw(text + "mov r0, r0.a\n", none).at(4, 4), alpha, std::string(k.program) + " (alpha)");
    }
}

struct InputCase {
    const char* program;
    Coords coords;
    float expected[3];
};

const InputCase kInputs[] = {
    {"ps_1_1\nmov r0, v0", {}, {0x80 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f}},
    {"ps_1_1\nmov r0, v1", {}, {0x40 / 255.0f, 0x80 / 255.0f, 0xC0 / 255.0f}},
    {"ps_1_1\nnop\ntexcoord t1\nmov r0, t1", {{}, {0.25f, 0.5f, 0.75f, 0.3f}}, {0.25f, 0.5f, 0.75f}},
    // texcoord holds its values to [0, 1].
    {"ps_1_1\ntexcoord t2\nmov r0, t2", {{}, {}, {-0.5f, 1.5f, 0.5f, 0.0f}}, {0.0f, 1.0f, 0.5f}},
    // Arithmetic may write a t register.
    {"ps_1_1\ndef c0, 0.5, 0.25, 1.0, 0.75\ntexcoord t0\nmul t0.rgb, t0, c0\nmov r0, t0",
     {{0.5f, 0.25f, 1.0f, 0.0f}}, {0.25f, 0.0625f, 1.0f}},
};

TEST_F(PixelShader, InputsAndCoordinatesReachTheRegisters)
{
    for (const InputCase& k : kInputs)
        expectColor(draw(k.program, k.coords, 0xFF804020, 0xFF4080C0).at(4, 4), k.expected, k.program);
}

struct DependentCase {
    const char* program;
    uint32_t source;   // the texel on stage 0
    Coords coords;
    int x, y;          // the grid texel expected
    float scale;       // texbeml's luminance
};

// Stage 0 holds the source texel, stages 1 to 3 the grid; every stage's
// bump-environment matrix is (0.5, 0.25, 0, 0), its luminance scale 0.5 and
// offset 0.25.
const DependentCase kDependent[] = {
    // u + 0.5 du = 0.6 and v + 0.25 du = 0.35 (dv is weighted by the zero row).
    {"ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1", 0xFFFF80FF, {{}, {0.1f, 0.1f}}, 2, 1, 1.0f},
    {"ps_1_1\ntex t0\ntexbeml t1, t0\nmov r0, t1", 0xFFFF80FF, {{}, {0.1f, 0.1f}}, 2, 1, 0.75f},
    // At (alpha, red) = (0.6, 0.1) and (green, blue) = (0.9, 0.3).
    {"ps_1_1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1", 0x991A0000, {}, 2, 0, 1.0f},
    {"ps_1_1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1", 0xFF00E64D, {}, 3, 1, 1.0f},
    // Rows: (0.2, 0.4, 0.9) and (0.5, 0.2, 0.7) dotted with (1, 0.5, 0).
    {"ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2", 0xFFFF8000,
     {{}, {0.2f, 0.4f, 0.9f}, {0.5f, 0.2f, 0.7f}}, 1, 2, 1.0f},
    {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3", 0xFFFF8000,
     {{}, {0.2f, 0.4f, 0.9f}, {0.5f, 0.2f, 0.7f}, {0.3f, 0.3f, 0.3f}}, 1, 2, 1.0f},
    // The normal (0.5, 0.5, 0) reflects the eye (0.1, 0.3, 0) to (0.3, 0.1, 0);
    // the eye comes from c0, or from the rows' fourth coordinates.
    {"ps_1_1\ndef c0, 0.1, 0.3, 0.0, 0.0\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\n"
     "texm3x3spec t3, t0, c0\nmov r0, t3",
     0xFFFF0000, {{}, {0.5f}, {0.5f}, {0.0f}}, 1, 0, 1.0f},
    {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3", 0xFFFF0000,
     {{}, {0.5f, 0.0f, 0.0f, 0.1f}, {0.5f, 0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.0f, 0.0f}}, 1, 0, 1.0f},
};

TEST_F(PixelShader, DependentReadsSampleWhereTheirFormulasPoint)
{
    uint32_t grid[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) grid[y * 4 + x] = gridTexel(x, y);
    IDirect3DTexture9* gridTexture = makeTexture(4, 4, grid);
    const float matrix[4] = {0.5f, 0.25f, 0.0f, 0.0f}, luminanceScale = 0.5f, luminanceOffset = 0.25f;
    for (DWORD k = 1; k < 4; ++k) {
        dev->SetTexture(k, gridTexture);
        for (DWORD m = 0; m < 4; ++m)
            dev->SetTextureStageState(k, D3DTEXTURESTAGESTATETYPE(D3DTSS_BUMPENVMAT00 + m), bits(matrix[m]));
        dev->SetTextureStageState(k, D3DTSS_BUMPENVLSCALE, bits(luminanceScale));
        dev->SetTextureStageState(k, D3DTSS_BUMPENVLOFFSET, bits(luminanceOffset));
    }
    for (const DependentCase& k : kDependent) {
        IDirect3DTexture9* source = makeTexture(1, 1, &k.source);
        dev->SetTexture(0, source);
        const uint32_t texel = gridTexel(k.x, k.y);
        float expected[3];
        for (int c = 0; c < 3; ++c) expected[c] = float((texel >> (16 - 8 * c)) & 255) / 255.0f * k.scale;
        expectColor(draw(k.program, k.coords).at(4, 4), expected, k.program);
        dev->SetTexture(0, NULL);
        source->Release();
    }
    for (DWORD k = 1; k < 4; ++k) dev->SetTexture(k, NULL);
    gridTexture->Release();
}

// A 256 x 256 texture whose texel (x, y) is (red x, green y, blue 0xFF):
// point-sampled, it shows where a dependent read landed to 1/256.
IDirect3DTexture9* makePlaceTexture(IDirect3DDevice9* dev)
{
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(256, 256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    if (!tex) return nullptr;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(tex->LockRect(0, &lr, NULL, 0), D3D_OK);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            reinterpret_cast<uint32_t*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF0000FFu | x << 16 | y << 8;
    tex->UnlockRect(0);
    return tex;
}

// A 1 x 1 texture holding `bytes` bytes of `word`, little-endian.
IDirect3DTexture9* makeRawTexture(IDirect3DDevice9* dev, D3DFORMAT format, uint32_t word, UINT bytes)
{
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(1, 1, 1, 0, format, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
    if (!tex) return nullptr;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(tex->LockRect(0, &lr, NULL, 0), D3D_OK);
    std::memcpy(lr.pBits, &word, bytes);
    tex->UnlockRect(0);
    return tex;
}

// The colour of the place texture read at (u, v), times l.
void expectPlace(uint32_t pixel, float u, float v, float l, const std::string& what)
{
    auto texel = [](float c) { return std::min(std::max(std::floor(c * 256.0f), 0.0f), 255.0f) / 255.0f; };
    const float expected[3] = {texel(u) * l, texel(v) * l, l};
    expectColor(pixel, expected, what);
}

struct SignedCase {
    const char* name;
    D3DFORMAT format;
    uint32_t word;     // the texel as stored
    UINT bytes;
    const char* op;    // texbem or texbeml
    float du, dv, l;   // what the texel reads as: bump, and texbeml's blue
};

// Signed components read in [-1, 1] as Direct3D's signed normalised numbers
// (c / 127 for 8 bits, c / 15 for 5; the smallest reads -1); luminance
// channels stay unsigned.
const SignedCase kSigned[] = {
    {"V8U8 +0x40 -0x40", D3DFMT_V8U8, 0xC040, 2, "texbem", 64 / 127.0f, -64 / 127.0f, 1},
    {"V8U8 largest, smallest", D3DFMT_V8U8, 0x807F, 2, "texbem", 1, -1, 1},
    {"V8U8 -127, 0", D3DFMT_V8U8, 0x0081, 2, "texbem", -1, 0, 1},
    {"L6V5U5 +8 -8", D3DFMT_L6V5U5, 8u | 24u << 5 | 63u << 10, 2, "texbem", 8 / 15.0f, -8 / 15.0f, 1},
    {"L6V5U5 luminance", D3DFMT_L6V5U5, 0u | 0u << 5 | 21u << 10, 2, "texbeml", 0, 0, 21 / 63.0f},
    {"X8L8V8U8", D3DFMT_X8L8V8U8, 0x0080C040, 4, "texbeml", 64 / 127.0f, -64 / 127.0f, 128 / 255.0f},
    {"Q8W8V8U8", D3DFMT_Q8W8V8U8, 0x7F40A020, 4, "texbeml", 32 / 127.0f, -96 / 127.0f, 64 / 127.0f},
    // CxV8U8's blue is worked out: sqrt(1 - u^2 - v^2).
    {"CxV8U8", D3DFMT_CxV8U8, 0x40C0, 2, "texbeml", -64 / 127.0f, 64 / 127.0f,
     std::sqrt(1.0f - 2.0f * (64 / 127.0f) * (64 / 127.0f))},
};

// texbem and texbeml read each signed format the device takes as a texture
// as signed offsets, with the stage's matrix (0.5, 0, 0, 0.5) about (0.5, 0.5).
TEST_F(PixelShader, SignedBumpMapsBendBothWays)
{
    IDirect3DTexture9* place = makePlaceTexture(dev);
    dev->SetTexture(1, place);
    const float matrix[4] = {0.5f, 0.0f, 0.0f, 0.5f};
    for (DWORD m = 0; m < 4; ++m)
        dev->SetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(D3DTSS_BUMPENVMAT00 + m), bits(matrix[m]));
    dev->SetTextureStageState(1, D3DTSS_BUMPENVLSCALE, bits(1.0f));
    dev->SetTextureStageState(1, D3DTSS_BUMPENVLOFFSET, bits(0.0f));
    dev->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    const Coords centre = {{}, {0.5f, 0.5f, 0.0f, 1.0f}};
    for (const SignedCase& k : kSigned) {
        IDirect3DTexture9* bump = makeRawTexture(dev, k.format, k.word, k.bytes);
        dev->SetTexture(0, bump);
        const std::string program = std::string("ps_1_1\ntex t0\n") + k.op + " t1, t0\nmov r0, t1\n";
        expectPlace(draw(program, centre).at(4, 4), 0.5f + 0.5f * k.du, 0.5f + 0.5f * k.dv, k.l, k.name);
        dev->SetTexture(0, NULL);
        if (bump) bump->Release();
    }
    dev->SetTexture(1, NULL);
    if (place) place->Release();
}

struct ProjectedCase {
    const char* name;
    DWORD flags;          // the bumped stage's D3DTSS_TEXTURETRANSFORMFLAGS
    float coords[4];
    float u, v;           // before the bump
};

// On a projected bumped stage u and v are divided by the last coordinate
// the count names before the bump (+64/127 in u, times 0.5) is added.
const ProjectedCase kProjected[] = {
    {"not projected", D3DTTFF_DISABLE, {0.25f, 0.5f, 2.0f, 4.0f}, 0.25f, 0.5f},
    {"projected, three coordinates", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, {1.0f, 0.5f, 2.0f, 4.0f}, 0.5f, 0.25f},
    {"projected, four coordinates", D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, {2.0f, 1.0f, 2.0f, 4.0f}, 0.5f, 0.25f},
};

TEST_F(PixelShader, TexbemDividesAProjectedStagesCoordinatesBeforeTheBump)
{
    IDirect3DTexture9* place = makePlaceTexture(dev);
    IDirect3DTexture9* bump = makeRawTexture(dev, D3DFMT_V8U8, 0x0040, 2);
    dev->SetTexture(0, bump);
    dev->SetTexture(1, place);
    const float matrix[4] = {0.5f, 0.0f, 0.0f, 0.5f};
    for (DWORD m = 0; m < 4; ++m)
        dev->SetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(D3DTSS_BUMPENVMAT00 + m), bits(matrix[m]));
    for (const ProjectedCase& k : kProjected) {
        dev->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, k.flags);
        Coords coords = {};
        std::memcpy(coords[1], k.coords, sizeof k.coords);
        expectPlace(draw("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", coords).at(4, 4),
                    k.u + 0.5f * 64 / 127.0f, k.v, 1.0f, k.name);
    }
    dev->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    dev->SetTexture(0, NULL);
    dev->SetTexture(1, NULL);
    if (bump) bump->Release();
    if (place) place->Release();
}

TEST_F(PixelShader, TexkillDiscardsPixelsWithANegativeCoordinate)
{
    const std::string program = "ps_1_1\ntexkill t0\nmov r0, v0\n";
    const float drawn[3] = {1.0f, 1.0f, 1.0f}, background[3] = {0.0f, 0.0f, 0.0f};
    // u from -1 to 1 across the quad: its left half is discarded.
    const Coords left = {{-1.0f, 0.5f, 0.5f, 1.0f}}, right = {{1.0f, 0.5f, 0.5f, 1.0f}};
    Frame f = draw(program, left, right, 0xFFFFFFFF);
    expectColor(f.at(1, 4), background, "left half");
    expectColor(f.at(6, 4), drawn, "right half");
    // w counts too; the fourth coordinate does not.
    const Coords negativeW = {{0.5f, 0.5f, -0.5f, 1.0f}}, negativeQ = {{0.5f, 0.5f, 0.5f, -1.0f}};
    expectColor(draw(program, negativeW, 0xFFFFFFFF).at(4, 4), background, "negative w");
    expectColor(draw(program, negativeQ, 0xFFFFFFFF).at(4, 4), drawn, "negative q");
}

TEST_F(PixelShader, MaterialProgramKeepsItsFormula)
{
    // r0 = t0 x (1 - t0.a) x v0, then r0.rgb += t1 x c0, in tokens as the
    // engine's effects write them.
    constexpr DWORD R = 0, V = 1, C = 2, T = 3;
    auto dst = [](DWORD type, DWORD index, DWORD mask) { return 0x80000000u | type << 28 | index | mask << 16; };
    auto src = [](DWORD type, DWORD index, DWORD swizzle, DWORD modifier) {
        return 0x80000000u | type << 28 | index | swizzle << 16 | modifier << 24;
    };
    const DWORD program[] = {0xFFFF0101u,
                             66, dst(T, 0, 0xF),
                             66, dst(T, 1, 0xF),
                             5, dst(R, 0, 0xF), src(T, 0, 0xE4, 0), src(T, 0, 0xFF, 6),
                             5, dst(R, 0, 0xF), src(R, 0, 0xE4, 0), src(V, 0, 0xE4, 0),
                             4, dst(R, 0, 0x7), src(T, 1, 0xE4, 0), src(C, 0, 0xE4, 0), src(R, 0, 0xE4, 0),
                             0x0000FFFFu};
    const uint32_t texel = 0x80C04020, diffuse = 0xFF408060;
    const float t[4] = {0xC0 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 0x80 / 255.0f};
    const float d[3] = {0x40 / 255.0f, 0x80 / 255.0f, 0x60 / 255.0f};
    const float c[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(dev->CreatePixelShader(program, &shader), D3D_OK);
    IDirect3DTexture9* tex = makeTexture(1, 1, &texel);
    begin();
    dev->SetTexture(0, tex);
    dev->SetTexture(1, tex);
    dev->SetPixelShader(shader);
    dev->SetPixelShaderConstantF(0, c, 1);
    drawScreenQuad(0, 0, 8, 8, diffuse);
    Frame f = end();
    dev->SetPixelShader(NULL);
    dev->SetTexture(0, NULL);
    dev->SetTexture(1, NULL);
    tex->Release();
    shader->Release();
    float expected[3];
    for (int k = 0; k < 3; ++k) expected[k] = t[k] * (1 - t[3]) * d[k] + t[k] * c[k];
    expectColor(f.at(4, 4), expected, "material program");
}

// Parameter tokens: register type in bits 28-30, a destination's write mask
// in bits 16-19 (its saturate in bit 20 and shift in 24-27), a source's
// swizzle in bits 16-23 and modifier in 24-27.
constexpr DWORD R = 0, V = 1, C = 2, T = 3;
constexpr DWORD dst(DWORD type, DWORD index, DWORD mask = 0xF) { return 0x80000000u | type << 28 | index | mask << 16; }
constexpr DWORD src(DWORD type, DWORD index, DWORD swizzle = 0xE4) { return 0x80000000u | type << 28 | index | swizzle << 16; }
constexpr DWORD kVersion = 0xFFFF0101u, kEnd = 0x0000FFFFu;
constexpr DWORD kTex = 66, kMov = 1, kAdd = 2, kCnd = 80, kTexbem = 67, kTexm3x2pad = 71, kDef = 81;

struct RefusedCase {
    const char* why;
    std::vector<DWORD> tokens;
};

const RefusedCase kRefused[] = {
    {"version 1.4", {0xFFFF0104u, kTex, dst(T, 0), kMov, dst(R, 0), src(T, 0), kEnd}},
    {"rcp", {kVersion, 6, dst(R, 0), src(C, 0, 0xFF), kEnd}},
    {"r2", {kVersion, kMov, dst(R, 2), src(C, 0), kMov, dst(R, 0), src(C, 0), kEnd}},
    {"c8", {kVersion, kMov, dst(R, 0), src(C, 8), kEnd}},
    {".xxxx swizzle", {kVersion, kMov, dst(R, 0), src(C, 0, 0x00), kEnd}},
    {".b with a colour mask", {kVersion, kMov, dst(R, 0), src(C, 0, 0xAA), kEnd}},
    {".rg write mask", {kVersion, kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0, 0x3), src(C, 0), kEnd}},
    {"shift 3", {kVersion, kMov, dst(R, 0) | 3u << 24, src(C, 0), kEnd}},
    {"source modifier 7", {kVersion, kMov, dst(R, 0), src(C, 0) | 7u << 24, kEnd}},
    {"tex after arithmetic", {kVersion, kMov, dst(R, 0), src(C, 0), kTex, dst(T, 0), kEnd}},
    {"t0 addressed twice", {kVersion, kTex, dst(T, 0), kTex, dst(T, 0), kMov, dst(R, 0), src(T, 0), kEnd}},
    {"r1 read before written", {kVersion, kMov, dst(R, 0), src(R, 1), kEnd}},
    {"t1 read before written", {kVersion, kMov, dst(R, 0), src(T, 1), kEnd}},
    {"r0 never written", {kVersion, kTex, dst(T, 0), kMov, dst(R, 1), src(T, 0), kEnd}},
    {"cnd on r0.r", {kVersion, kMov, dst(R, 0), src(C, 0), kCnd, dst(R, 0), src(R, 0), src(C, 0), src(C, 1), kEnd}},
    {"co-issued colour halves",
     {kVersion, kMov, dst(R, 0), src(C, 0), kAdd | 0x40000000u, dst(R, 0), src(C, 0), src(C, 1), kEnd}},
    {"co-issued after a nop",
     {kVersion, kMov, dst(R, 0, 0x7), src(C, 0), 0, kMov | 0x40000000u, dst(R, 0, 0x8), src(C, 0), kEnd}},
    {"co-issued texture instruction", {kVersion, kTex | 0x40000000u, dst(T, 0), kMov, dst(R, 0), src(T, 0), kEnd}},
    {"texbem from a later register", {kVersion, kTex, dst(T, 1), kTexbem, dst(T, 0), src(T, 1), kMov, dst(R, 0), src(T, 0), kEnd}},
    {"texm3x2pad alone", {kVersion, kTex, dst(T, 0), kTexm3x2pad, dst(T, 1), src(T, 0), kMov, dst(R, 0), src(T, 0), kEnd}},
    {"def after an instruction",
     {kVersion, kMov, dst(R, 0), src(C, 0), kDef, dst(C, 1), 0, 0, 0, 0, kEnd}},
    {"nine arithmetic slots",
     {kVersion, kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0),
      src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0),
      src(C, 0), kMov, dst(R, 0), src(C, 0), kEnd}},
};

TEST_F(PixelShader, StreamsTheVersionDoesNotAllowAreRefused)
{
    IDirect3DPixelShader9* shader = nullptr;
    const DWORD eightSlots[] = {kVersion, kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0),
                                src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0),
                                src(C, 0), kMov, dst(R, 0), src(C, 0), kMov, dst(R, 0, 0x7), src(C, 0),
                                kMov | 0x40000000u, dst(R, 0, 0x8), src(C, 1), kEnd};
    ASSERT_EQ(dev->CreatePixelShader(eightSlots, &shader), D3D_OK);
    shader->Release();
    for (const RefusedCase& k : kRefused) {
        shader = nullptr;
        EXPECT_EQ(dev->CreatePixelShader(k.tokens.data(), &shader), D3DERR_INVALIDCALL) << k.why;
        EXPECT_EQ(shader, nullptr) << k.why;
        if (shader) shader->Release();
    }
}

}  // namespace
}  // namespace drawtest
