// Texture stage operations and arguments, and sampling of the texture
// formats, checked pixel by pixel against the formulas.
#include "draw_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/testing.h"

namespace drawtest {
namespace {

// A colour as floats with each channel in 0..1, so expected results can be written the way the
// stage formulas are.
struct Rgba {
    float r, g, b, a;
};

Rgba unpack(uint32_t c)
{
    // Splits an A8R8G8B8 value into channels / 255; for example, 0x80C04020 gives r ≈ 0.753, g ≈
    // 0.251, b ≈ 0.125 and a ≈ 0.502.
    return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f,
            float(c >> 24) / 255.0f};
}

uint32_t pack(Rgba c)
{
    // Clamps to 0..1, then rounds to the nearest step of 1/255 by adding 0.5 before truncating;
    // 0.5 becomes 128 and -0.2 becomes 0.
    auto b = [](float x) { return uint32_t(std::min(std::max(x, 0.0f), 1.0f) * 255.0f + 0.5f); };
    return b(c.a) << 24 | b(c.r) << 16 | b(c.g) << 8 | b(c.b);
}

void expectColor(uint32_t actual, uint32_t expected, int tolerance, const char* what)
{
    // Checks only blue, green and red (shifts 0, 8 and 16); the alpha byte is never compared, so
    // callers may pass any alpha in expected.
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        EXPECT_NEAR(a, e, tolerance) << what << ": actual " << std::hex << actual << " expected " << expected;
    }
}

class TextureStages : public DrawTest {};

TEST_F(TextureStages, OperationsAndArgumentsFollowTheirFormulas)
{
    // The factor's alpha (0x40) matters only to BLENDFACTORALPHA, and the texel's alpha (0x80)
    // only to the operations that read texture alpha.
    const uint32_t texel = 0x80C04020, diffuse = 0xFF408060, factor = 0x40206080;
    const Rgba T = unpack(texel), D = unpack(diffuse), F = unpack(factor);
    // Applies f channel by channel and sets alpha to 1, which expectColor never reads.
    auto each = [](Rgba a, Rgba b, float (*f)(float, float)) {
        return Rgba{f(a.r, b.r), f(a.g, b.g), f(a.b, b.b), 1.0f};
    };
    struct Case {
        const char* name;
        // arg0 is read only by the three-argument operations (MULTIPLYADD and LERP here); the
        // other cases leave it at CURRENT.
        DWORD op, arg1, arg2, arg0;
        Rgba expected;
    } cases[] = {
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, T},
        {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, D},
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return a * b; })},
        {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return std::min(1.0f, 2 * a * b); })},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return std::min(1.0f, a + b); })},
        {"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         {T.r * T.a + D.r * (1 - T.a), T.g * T.a + D.g * (1 - T.a), T.b * T.a + D.b * (1 - T.a), 1}},
        {"multiply add", D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         {std::min(1.0f, F.r + T.r * D.r), std::min(1.0f, F.g + T.g * D.g), std::min(1.0f, F.b + T.b * D.b), 1}},
        {"texture factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_CURRENT, F},
        {"alpha replicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         {T.a, T.a, T.a, 1}},
        {"complement", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_CURRENT,
         {1 - D.r, 1 - D.g, 1 - D.b, 1}},
        {"modulate 4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return std::min(1.0f, 4 * a * b); })},
        {"add signed", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return std::min(std::max(a + b - 0.5f, 0.0f), 1.0f); })},
        {"add signed 2x", D3DTOP_ADDSIGNED2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return std::min(std::max(2 * (a + b - 0.5f), 0.0f), 1.0f); })},
        {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return std::max(a - b, 0.0f); })},
        {"add smooth", D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         each(T, D, [](float a, float b) { return a + b - a * b; })},
        {"blend factor alpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         {T.r * F.a + D.r * (1 - F.a), T.g * F.a + D.g * (1 - F.a), T.b * F.a + D.b * (1 - F.a), 1}},
        {"blend premultiplied texture alpha", D3DTOP_BLENDTEXTUREALPHAPM, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTA_CURRENT, {T.r + D.r * (1 - T.a), T.g + D.g * (1 - T.a), T.b + D.b * (1 - T.a), 1}},
        {"modulate alpha, add colour", D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         {std::min(1.0f, T.r + T.a * D.r), std::min(1.0f, T.g + T.a * D.g), std::min(1.0f, T.b + T.a * D.b), 1}},
        {"modulate colour, add alpha", D3DTOP_MODULATECOLOR_ADDALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         {std::min(1.0f, T.r * D.r + T.a), std::min(1.0f, T.g * D.g + T.a), std::min(1.0f, T.b * D.b + T.a), 1}},
        {"modulate inverse alpha, add colour", D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTA_CURRENT,
         {std::min(1.0f, (1 - T.a) * D.r + T.r), std::min(1.0f, (1 - T.a) * D.g + T.g),
          std::min(1.0f, (1 - T.a) * D.b + T.b), 1}},
        {"modulate inverse colour, add alpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTA_CURRENT,
         {std::min(1.0f, (1 - T.r) * D.r + T.a), std::min(1.0f, (1 - T.g) * D.g + T.a),
          std::min(1.0f, (1 - T.b) * D.b + T.a), 1}},
        {"dot product", D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT,
         [&] {
             // Maps each channel from 0..1 to signed form; for these inputs the terms sum to about
             // -0.017, times 4 gives -0.069, and the result clamps to black.
             float d = 4 * ((T.r - 0.5f) * (D.r - 0.5f) + (T.g - 0.5f) * (D.g - 0.5f) + (T.b - 0.5f) * (D.b - 0.5f));
             d = std::min(std::max(d, 0.0f), 1.0f);
             return Rgba{d, d, d, 1};
         }()},
        {"interpolate by argument 0", D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         {F.r * T.r + (1 - F.r) * D.r, F.g * T.g + (1 - F.g) * D.g, F.b * T.b + (1 - F.b) * D.b, 1}},
    };
    IDirect3DTexture9* tex = makeTexture(1, 1, &texel);
    // Each case draws into a fresh frame with all of its states set again.
    for (const Case& k : cases) {
        begin();
        dev->SetTexture(0, tex);
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, k.op);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, k.arg1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, k.arg2);
        dev->SetTextureStageState(0, D3DTSS_COLORARG0, k.arg0);
        // Diffuse arrives as the vertex colour of an 8 x 8 quad, and the pixel at (4,4) lies well
        // inside it.
        drawScreenQuad(0, 0, 8, 8, diffuse);
        Frame f = end();
        // Tolerance 1 absorbs the rounding of 8-bit stage arithmetic against the float formulas.
        expectColor(f.at(4, 4), pack(k.expected) | 0xFF000000, 1, k.name);
    }
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(TextureStages, CascadeCarriesCurrentAndAlphaToTheBlender)
{
    // Stage 0 modulates texture and diffuse, stage 1 adds the texture factor;
    // the alpha (texture x diffuse) then weights a blend over white.
    const uint32_t texel = 0x80C04020, diffuse = 0xC0408060, factor = 0xFF101010;
    const Rgba T = unpack(texel), D = unpack(diffuse), F = unpack(factor);
    IDirect3DTexture9* tex = makeTexture(1, 1, &texel);
    begin(0xFFFFFFFF);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    // Stage 0 alpha = texture alpha x diffuse alpha ≈ 0.502 x 0.753 ≈ 0.378, while its colour
    // keeps the default, texture x diffuse.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Stage 1 adds the factor to stage 0's result, clamping at 1.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // Stage 1 passes stage 0's alpha on unchanged, so the blender sees texture alpha x diffuse
    // alpha.
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    drawScreenQuad(0, 0, 8, 8, diffuse);
    Frame f = end();
    float a = T.a * D.a;
    Rgba c = {std::min(1.0f, T.r * D.r + F.r), std::min(1.0f, T.g * D.g + F.g), std::min(1.0f, T.b * D.b + F.b), 1};
    // Blends over the white clear, since the destination term is 1 - a; red comes to about 0.252 x
    // 0.378 + 0.622 ≈ 0.717.
    Rgba blended = {c.r * a + (1 - a), c.g * a + (1 - a), c.b * a + (1 - a), 1};
    // Tolerance 2 allows for rounding in two stages and in the blend.
    expectColor(f.at(4, 4), pack(blended), 2, "cascade");
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(TextureStages, FormatsSampleTexelForTexelOnPixelAlignedQuads)
{
    // A 2 x 2 texture on an 8 x 8 quad: each texel shows as a 4 x 4 block
    // (pixel centres on integers, texel centres on half texels).
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Each grey level has equal channels, so L8 can hold it exactly.
    const uint32_t grey[4] = {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF};
    struct Case {
        D3DFORMAT format;
        const uint32_t* data;
        int tolerance;
    } cases[] = {{D3DFMT_A8R8G8B8, texels, 0}, {D3DFMT_X8R8G8B8, texels, 0}, {D3DFMT_R5G6B5, texels, 0},
                 {D3DFMT_A4R4G4B4, texels, 0}, {D3DFMT_L8, grey, 0}};
    for (const Case& k : cases) {
        IDirect3DTexture9* tex = makeTexture(2, 2, k.data, 1, k.format);
        // Streams the format value, so a failure names the case that could not be created.
        ASSERT_NE(tex, nullptr) << k.format;
        begin();
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        drawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF);
        Frame f = end();
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x)
                expectColor(f.at(x, y), k.data[(y / 4) * 2 + x / 4], k.tolerance, "format");
        dev->SetTexture(0, NULL);
        tex->Release();
    }
}

TEST_F(TextureStages, PalettisedAndCompressedTexturesDecode)
{
    // DXT1: one 4 x 4 block, colour 0 red and colour 1 blue, texels 0 and 1
    // alternating by column.
    IDirect3DTexture9* dxt = nullptr;
    // A 4 x 4 DXT1 texture is exactly one 8-byte block.
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt, NULL), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(dxt->LockRect(0, &lr, NULL, 0), D3D_OK);
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x44, 0x44, 0x44, 0x44};  // 0xF800 red, 0x001F blue; index 0,1,0,1
    std::memcpy(lr.pBits, block, 8);
    dxt->UnlockRect(0);
    begin();
    dev->SetTexture(0, dxt);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    drawScreenQuad(0, 0, 4, 4, 0xFFFFFFFF);
    Frame f = end();
    // Reads row 1 only: even columns expect red and odd columns blue, with no tolerance because
    // both are the block's end-point colours.
    for (UINT x = 0; x < 4; ++x) expectColor(f.at(x, 1), (x & 1) ? 0xFF0000FF : 0xFFFF0000, 0, "dxt1");
    dev->SetTexture(0, NULL);
    dxt->Release();

    // P8 through the current palette.
    D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE);
    IDirect3DTexture9* p8 = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &p8, NULL), D3D_OK);
    ASSERT_EQ(p8->LockRect(0, &lr, NULL, 0), D3D_OK);
    // Texel 0 reads palette entry 3, and texel 1 reads entry 200.
    static_cast<BYTE*>(lr.pBits)[0] = 3;
    static_cast<BYTE*>(lr.pBits)[1] = 200;
    p8->UnlockRect(0);
    // Every other entry stays zero.
    PALETTEENTRY palette[256] = {};
    // PALETTEENTRY holds red, green, blue and flags, so entry 3 should sample as 0xFF1080F0.
    palette[3] = {0x10, 0x80, 0xF0, 0xFF};
    palette[200] = {0xF0, 0xE0, 0x00, 0xFF};
    // The entries go into palette 5, which is then made current; P8 textures read whatever palette
    // is current when drawing.
    ASSERT_EQ(dev->SetPaletteEntries(5, palette), D3D_OK);
    ASSERT_EQ(dev->SetCurrentTexturePalette(5), D3D_OK);
    begin();
    dev->SetTexture(0, p8);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // A 4 x 2 quad over a 2 x 1 texture gives each texel 2 x 2 pixels, so (0,0) shows texel 0 and
    // (3,1) shows texel 1.
    drawScreenQuad(0, 0, 4, 2, 0xFFFFFFFF);
    f = end();
    expectColor(f.at(0, 0), 0xFF1080F0, 0, "p8 entry 3");
    expectColor(f.at(3, 1), 0xFFF0E000, 0, "p8 entry 200");
    dev->SetTexture(0, NULL);
    p8->Release();
}

TEST_F(TextureStages, OperationsOnAMissingTexturePassTheCurrentValueThrough)
{
    // Drawn half transparent over white: the vertex alpha must survive.
    const uint32_t diffuse = 0x80336699, factor = 0xFF20C040;
    // a = 128/255 ≈ 0.502.
    const float a = float(diffuse >> 24) / 255.0f;
    // Blends c over the white clear with the vertex alpha; diffuse red 0x33 becomes 0.2 x 0.502 +
    // 0.498 ≈ 0.6, about 153.
    auto over = [&](uint32_t c) {
        Rgba s = unpack(c);
        return pack({s.r * a + (1 - a), s.g * a + (1 - a), s.b * a + (1 - a), 1});
    };
    struct Case {
        const char* name;
        int stage;
        DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        // Every case expects diffuse blended over white except the one that selects the texture
        // factor, which expects the factor; in all cases the diffuse alpha weights the blend.
        uint32_t expected;
    } cases[] = {
        {"default states", 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
         D3DTA_CURRENT, over(diffuse)},
        {"add and modulate", 0, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, over(diffuse)},
        {"blend by texture alpha", 0, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TFACTOR, D3DTA_DIFFUSE,
         D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, over(diffuse)},
        {"texture factor, the texture unused", 0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE,
         D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, over(factor)},
        {"second stage", 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
         D3DTA_CURRENT, over(diffuse)},
    };
    for (const Case& k : cases) {
        begin(0xFFFFFFFF);
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Stage 0 passes diffuse colour and alpha through, so stage 1 receives diffuse as CURRENT.
        if (k.stage == 1) {
            dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        }
        dev->SetTextureStageState(k.stage, D3DTSS_COLOROP, k.colorOp);
        dev->SetTextureStageState(k.stage, D3DTSS_COLORARG1, k.colorArg1);
        dev->SetTextureStageState(k.stage, D3DTSS_COLORARG2, k.colorArg2);
        dev->SetTextureStageState(k.stage, D3DTSS_ALPHAOP, k.alphaOp);
        dev->SetTextureStageState(k.stage, D3DTSS_ALPHAARG1, k.alphaArg1);
        dev->SetTextureStageState(k.stage, D3DTSS_ALPHAARG2, k.alphaArg2);
        drawScreenQuad(0, 0, 8, 8, diffuse);
        Frame f = end();
        // The pixel at (4,4) is checked with tolerance 1 against the blended expectation.
        expectColor(f.at(4, 4), k.expected, 1, k.name);
    }
}

}  // namespace
}  // namespace drawtest
