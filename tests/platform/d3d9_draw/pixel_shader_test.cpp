// The ps_1_1 stage: the instructions it runs checked against their formulas
// pixel by pixel, and the tokens it does not run refused at creation.
#include "draw_fixture.h"

#include <algorithm>

#include "platform/testing.h"

namespace drawtest {
namespace {

// Parameter tokens: register type in bits 28-30, a destination's write mask
// in bits 16-19, a source's swizzle in bits 16-23 and modifier in 24-27.
constexpr DWORD R = 0, V = 1, C = 2, T = 3;
constexpr DWORD dst(DWORD type, DWORD index, DWORD mask = 0xF) { return 0x80000000u | type << 28 | index | mask << 16; }
constexpr DWORD src(DWORD type, DWORD index) { return 0x80000000u | type << 28 | index | 0xE4u << 16; }
constexpr DWORD alpha(DWORD type, DWORD index) { return 0x80000000u | type << 28 | index | 0xFFu << 16; }
constexpr DWORD oneMinusAlpha(DWORD type, DWORD index) { return alpha(type, index) | 6u << 24; }
constexpr DWORD kVersion = 0xFFFF0101u, kEnd = 0x0000FFFFu;

class PixelShader : public DrawTest {
protected:
    void adjustAdapter() override { D3D9TestSetProfile(D3D9_TEST_PROFILE_PS11); }

    // Draws an 8 x 8 quad of the diffuse colour under the shader, with the
    // texel on stages 0 and 1; the colour at its middle.
    uint32_t run(const DWORD* tokens, uint32_t texel, uint32_t diffuse, const float* constant)
    {
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(dev->CreatePixelShader(tokens, &shader), D3D_OK);
        IDirect3DTexture9* tex = makeTexture(1, 1, &texel);
        begin();
        dev->SetTexture(0, tex);
        dev->SetTexture(1, tex);
        dev->SetPixelShader(shader);
        dev->SetPixelShaderConstantF(0, constant, 1);
        drawScreenQuad(0, 0, 8, 8, diffuse);
        Frame f = end();
        dev->SetPixelShader(NULL);
        dev->SetTexture(0, NULL);
        dev->SetTexture(1, NULL);
        tex->Release();
        if (shader) shader->Release();
        return f.at(4, 4);
    }
};

uint32_t channel(float v, int shift)
{
    return uint32_t(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f) << shift;
}

TEST_F(PixelShader, InstructionsFollowTheirFormulas)
{
    const uint32_t texel = 0x80C04020, diffuse = 0xFF408060;
    const float t[4] = {0xC0 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 0x80 / 255.0f};
    const float d[3] = {0x40 / 255.0f, 0x80 / 255.0f, 0x60 / 255.0f};
    const float c[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    // r0 = t0 x (1 - t0.a) x v0, then r0.rgb += t1 x c0 (the target keeps no alpha).
    const DWORD program[] = {kVersion,
                             66, dst(T, 0),
                             66, dst(T, 1),
                             5, dst(R, 0), src(T, 0), oneMinusAlpha(T, 0),
                             5, dst(R, 0), src(R, 0), src(V, 0),
                             4, dst(R, 0, 0x7), src(T, 1), src(C, 0), src(R, 0),
                             kEnd};
    uint32_t expected = 0;
    for (int k = 0; k < 3; ++k)
        expected |= channel(t[k] * (1 - t[3]) * d[k] + t[k] * c[k], 16 - 8 * k);
    const uint32_t actual = run(program, texel, diffuse, c);
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((actual >> shift) & 255), int((expected >> shift) & 255), 2) << std::hex << actual;
}

TEST_F(PixelShader, TokensOutsideTheStageAreRefused)
{
    const DWORD good[] = {kVersion, 66, dst(T, 0), 1, dst(R, 0), src(T, 0), kEnd};
    const DWORD cases[][7] = {
        {0xFFFF0104u, 66, dst(T, 0), 1, dst(R, 0), src(T, 0), kEnd},         // version 1.4
        {kVersion, 66, dst(T, 0), 6, dst(R, 0), src(T, 0), kEnd},            // rcp
        {kVersion, 66, dst(T, 0), 1 | 0x40000000u, dst(R, 0), src(T, 0), kEnd}, // co-issue
        {kVersion, 66, dst(T, 0), 1, dst(R, 0) | 0x100000u, src(T, 0), kEnd}, // saturate
        {kVersion, 66, dst(T, 0), 1, dst(R, 2), src(T, 0), kEnd},             // r2
        {kVersion, 66, dst(T, 0), 1, dst(R, 0), src(T, 0) | 1u << 24, kEnd},  // negation
        {kVersion, 66, dst(T, 0), 1, dst(R, 0), src(T, 0) & ~(0xFFu << 16), kEnd}, // .xxxx swizzle
    };
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(dev->CreatePixelShader(good, &shader), D3D_OK);
    shader->Release();
    for (const DWORD* tokens : cases) {
        shader = nullptr;
        EXPECT_EQ(dev->CreatePixelShader(tokens, &shader), D3DERR_INVALIDCALL) << std::hex << tokens[3];
        EXPECT_EQ(shader, nullptr);
    }
}

}  // namespace
}  // namespace drawtest
