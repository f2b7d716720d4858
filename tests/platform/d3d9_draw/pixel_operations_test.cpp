// Per-pixel operations after the texture stages: blend factors, the compare
// functions of the alpha and depth tests, and the stencil operations.
#include "draw_fixture.h"

#include <cstdlib>

namespace drawtest {
namespace {

// The blend tests draw one 8 x 8 quad over a destination colour and read its centre. The compare
// and stencil tests lay quads in three 8-pixel columns or stack them on one another.
class PixelOperations : public DrawTest {
protected:
    // Quads take their colour and alpha from the vertices.
    void diffuseOnly()
    {
        // Colour and alpha both come from the vertex diffuse, so the quad's alpha reaches the
        // blend and the alpha test unchanged.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
};

// Compares blue, green and red to within 1 each and skips the alpha byte, which the expected
// values do not carry.
void expectNear(uint32_t actual, uint32_t expected, const char* what)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        EXPECT_LE(std::abs(a - e), 1) << what << ": 0x" << std::hex << actual << " expected 0x" << expected;
    }
}

TEST_F(PixelOperations, BlendFactorsFollowTheirFormulas)
{
    // Source (0.75, 0.5, 0.125) with alpha 0.25 over destination (0.25,
    // 0.375, 0.5); the X8R8G8B8 target reads as opaque.
    const D3DCOLOR source = 0x40C08020, destination = 0xFF406080;
    // With source alpha over, red is 0.75 × 0.25 + 0.25 × 0.75 = 0.375 (0x60), and source colour
    // squares it to 0.5625 (0x90). The opaque destination makes DESTALPHA 1 and INVDESTALPHA 0.
    // SRCALPHASAT is min(0.25, 1 − 1) = 0, which leaves the destination. The BOTH factors give the
    // destination the inverse of the source factor.
    struct Case {
        const char* name;
        DWORD src, dst;
        uint32_t expected;
    } cases[] = {
        {"zero, one", D3DBLEND_ZERO, D3DBLEND_ONE, 0x406080},
        {"one, zero", D3DBLEND_ONE, D3DBLEND_ZERO, 0xC08020},
        {"one, one (saturates)", D3DBLEND_ONE, D3DBLEND_ONE, 0xFFE0A0},
        {"source alpha over", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x606868},
        {"source colour, zero", D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 0x914004},
        {"inverse source colour, one", D3DBLEND_INVSRCCOLOR, D3DBLEND_ONE, 0x6FA09C},
        {"destination colour, zero", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x303010},
        {"zero, source colour", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0x303010},
        {"zero, inverse destination colour", D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, 0x303C40},
        {"destination alpha, zero", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, 0xC08020},
        {"inverse destination alpha, one", D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, 0x406080},
        {"saturated source alpha, one", D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, 0x406080},
        {"inverse source alpha, source alpha", D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0xA07838},
        {"both source alpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0x606868},
        {"both inverse source alpha", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, 0xA07838},
        {"blend factor, inverse blend factor", D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, 0x807050},
    };
    for (const Case& k : cases) {
        begin(destination);
        diffuseOnly();
        // The blend factor 0x80 ≈ 0.5 matters only to the last case, where red is 0.75 × 0.5 +
        // 0.25 × 0.5 = 0.5, or 0x80.
        dev->SetRenderState(D3DRS_BLENDFACTOR, 0xFF808080);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, k.src);
        dev->SetRenderState(D3DRS_DESTBLEND, k.dst);
        drawScreenQuad(0, 0, 8, 8, source);
        Frame f = end();
        expectNear(f.at(4, 4), k.expected, k.name);
    }
}

TEST_F(PixelOperations, BlendOperationsCombineTheWeightedColours)
{
    // Source (0.75, 0.5, 0.125), alpha 0.25, over (0.25, 0.375, 0.5), both
    // weighted by one; the minimum and maximum ignore the weights (here zero).
    const D3DCOLOR source = 0x40C08020, destination = 0xFF406080;
    // Subtract is source − destination clamped at 0, so blue 0.125 − 0.5 becomes 0. Reverse
    // subtract gives blue 0.5 − 0.125 = 0.375 (0x60) and zero in the other channels.
    struct Case {
        const char* name;
        DWORD op, factor;
        uint32_t expected;
    } cases[] = {
        {"add", D3DBLENDOP_ADD, D3DBLEND_ONE, 0xFFE0A0},
        {"subtract", D3DBLENDOP_SUBTRACT, D3DBLEND_ONE, 0x802000},
        {"reverse subtract", D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, 0x000060},
        {"minimum", D3DBLENDOP_MIN, D3DBLEND_ZERO, 0x406020},
        {"maximum", D3DBLENDOP_MAX, D3DBLEND_ZERO, 0xC08080},
    };
    for (const Case& k : cases) {
        begin(destination);
        diffuseOnly();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_BLENDOP, k.op);
        dev->SetRenderState(D3DRS_SRCBLEND, k.factor);
        dev->SetRenderState(D3DRS_DESTBLEND, k.factor);
        drawScreenQuad(0, 0, 8, 8, source);
        Frame f = end();
        expectNear(f.at(4, 4), k.expected, k.name);
    }
}

// Which of a value below, equal to and above the reference pass each function.
struct CompareCase {
    DWORD func;
    bool below, equal, above;
};
const CompareCase kCompareCases[] = {
    {D3DCMP_NEVER, false, false, false},  {D3DCMP_LESS, true, false, false},
    {D3DCMP_EQUAL, false, true, false},   {D3DCMP_LESSEQUAL, true, true, false},
    {D3DCMP_GREATER, false, false, true}, {D3DCMP_NOTEQUAL, true, false, true},
    {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
};

TEST_F(PixelOperations, AlphaTestComparesTheAlphaWithTheReference)
{
    for (const CompareCase& k : kCompareCases) {
        begin();
        diffuseOnly();
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        // The reference 0x80 faces quads of alpha 0x7F, 0x80 and 0x81 in three adjacent columns,
        // sampled at x = 4, 12 and 20; a column shows white only where its quad passed.
        dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
        dev->SetRenderState(D3DRS_ALPHAFUNC, k.func);
        drawScreenQuad(0, 0, 8, 8, 0x7FFFFFFF);
        drawScreenQuad(8, 0, 16, 8, 0x80FFFFFF);
        drawScreenQuad(16, 0, 24, 8, 0x81FFFFFF);
        Frame f = end();
        EXPECT_EQ(f.at(4, 4) == 0xFFFFFFFFu, k.below) << "function " << k.func;
        EXPECT_EQ(f.at(12, 4) == 0xFFFFFFFFu, k.equal) << "function " << k.func;
        EXPECT_EQ(f.at(20, 4) == 0xFFFFFFFFu, k.above) << "function " << k.func;
    }
}

TEST_F(PixelOperations, DepthTestComparesTheNewDepthWithTheStoredOne)
{
    for (const CompareCase& k : kCompareCases) {
        begin();
        diffuseOnly();
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        // ALWAYS lays down the stored depth in all three columns, whatever the cleared depth was,
        // before the function under test applies.
        dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        // The dark blue base tells a failed quad apart from a white one. The test quads' last
        // argument, 0.25, 0.5 and 0.75, places them below, equal to and above the stored 0.5.
        drawScreenQuad(0, 0, 24, 8, 0xFF000080, 0, 0, 1, 1, 0.5f);
        dev->SetRenderState(D3DRS_ZFUNC, k.func);
        drawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0.25f);
        drawScreenQuad(8, 0, 16, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f);
        drawScreenQuad(16, 0, 24, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0.75f);
        Frame f = end();
        EXPECT_EQ(f.at(4, 4) == 0xFFFFFFFFu, k.below) << "function " << k.func;
        EXPECT_EQ(f.at(12, 4) == 0xFFFFFFFFu, k.equal) << "function " << k.func;
        EXPECT_EQ(f.at(20, 4) == 0xFFFFFFFFu, k.above) << "function " << k.func;
    }
}

TEST_F(PixelOperations, StencilOperationsUpdateTheStoredValue)
{
    // The stencil holds `before`; a draw applies `op` with reference 9; a
    // second draw shows where the stencil now equals `after`.
    struct Case {
        DWORD op;
        DWORD before, after;
    } cases[] = {
        {D3DSTENCILOP_KEEP, 5, 5},      {D3DSTENCILOP_ZERO, 5, 0},      {D3DSTENCILOP_REPLACE, 5, 9},
        {D3DSTENCILOP_INCRSAT, 5, 6},   {D3DSTENCILOP_INCRSAT, 255, 255}, {D3DSTENCILOP_DECRSAT, 5, 4},
        {D3DSTENCILOP_DECRSAT, 0, 0},   {D3DSTENCILOP_INVERT, 5, 250},  {D3DSTENCILOP_INCR, 255, 0},
        {D3DSTENCILOP_DECR, 0, 255},
    };
    for (const Case& k : cases) {
        begin();
        diffuseOnly();
        dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        // Colour writes are off for the first two draws, so those draws change only the stencil.
        dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        // REPLACE with the reference `before` sets the stored value to `before`.
        dev->SetRenderState(D3DRS_STENCILREF, k.before);
        drawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF);
        dev->SetRenderState(D3DRS_STENCILPASS, k.op);
        // Only REPLACE uses the reference 9; the other operations work from the stored value.
        // INVERT turns 5 into 250, INCR wraps 255 to 0 and DECR wraps 0 to 255, while the
        // saturating operations stop at 255 and 0, as for an 8-bit stencil.
        dev->SetRenderState(D3DRS_STENCILREF, 9);
        drawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF);
        dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        // EQUAL against `after` lets the white quad through only where the stencil holds exactly
        // that value.
        dev->SetRenderState(D3DRS_STENCILREF, k.after);
        drawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF);
        Frame f = end();
        // A centre that is not white means the stored value differed from `after`.
        EXPECT_EQ(f.at(4, 4), 0xFFFFFFFFu) << "operation " << k.op << " from " << k.before;
    }
}

}  // namespace
}  // namespace drawtest
