// Fixed-function lighting and fog through the device, checked against the
// lighting equation and the fog formulas at the centre of a small quad
// facing the camera.
#include "draw_fixture.h"

#include <algorithm>
#include <cmath>

namespace drawtest {
namespace {

// Extracts one 8-bit channel of a packed colour: shift 16 gives red, 8 green and 0 blue; for
// example channel(0xFF806040, 8) is 0x60.
int channel(uint32_t c, int shift)
{
    return int((c >> shift) & 255);
}

// Each test calls begin() and setCamera(), sets device state, draws a facing quad and checks the
// centre pixel of the frame that end() returns.
class LightingFog : public DrawTest {
protected:
    // A quad of side 2h at depth z on the view axis, normal towards the
    // camera; small, so that per-vertex lighting hardly varies across it.
    void drawFacingQuad(float z, D3DCOLOR color, float h = 0.15f, float nx = 0, float ny = 0, float nz = -1)
    {
        // The corners run top-left, top-right, bottom-left, bottom-right, so the two-triangle
        // strip covers the whole square; every vertex shares one normal and one colour.
        WorldVertex q[4] = {{-h, h, z, nx, ny, nz, color, 0, 0},
                            {h, h, z, nx, ny, nz, color, 0, 0},
                            {-h, -h, z, nx, ny, nz, color, 0, 0},
                            {h, -h, z, nx, ny, nz, color, 0, 0}};
        dev->SetFVF(kWorldFvf);
        // A fatal assertion inside this helper returns only from the helper, not from the calling
        // test.
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
    }

    // The centre pixel lies on the view axis, which each quad drawn here straddles.
    uint32_t centre(const Frame& f) { return f.at(kSize / 2, kSize / 2); }
};

TEST_F(LightingFog, LightsFollowTheLightingEquation)
{
    const float pi = 3.14159265f;
    D3DLIGHT9 directional = {};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    directional.Diffuse = {1, 1, 1, 1};
    // With the normal (0, 0, -1), N·(−Direction) is cos(60°) = 0.5, the expected diffuse term.
    directional.Direction = {0, -std::sin(pi / 3), std::cos(pi / 3)};   // 60 degrees off the normal
    D3DLIGHT9 point = {};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {1, 1, 1, 1};
    point.Position = {0, 0, 0};   // at the eye, 2 units in front of the quad
    point.Range = 100;
    // Attenuation is 1 / (Attenuation0 + Attenuation1·d) with d = 2, so 1 / (0.5 + 0.5) = 1; the
    // light meets the quad head on, so the term is 1.
    point.Attenuation0 = 0.5f;
    point.Attenuation1 = 0.25f;
    D3DLIGHT9 outOfRange = point;
    // A range of 1.5 stops short of the quad 2 units away, so this light contributes nothing.
    outOfRange.Range = 1.5f;
    D3DLIGHT9 spot = point;
    spot.Type = D3DLIGHT_SPOT;
    // Constant attenuation 1 and falloff 1 leave the spot factor alone in the result, and that
    // factor is linear in the cosine between the two cones.
    spot.Attenuation0 = 1;
    spot.Attenuation1 = 0;
    spot.Falloff = 1;
    spot.Direction = {0, std::sin(0.3f), std::cos(0.3f)};   // axis 0.3 rad off the quad
    D3DLIGHT9 spotInside = spot, spotOutside = spot, spotBetween = spot;
    // Theta and Phi are full cone angles compared at their halves. Inside has half-angles 0.5 and
    // 0.6 rad around the 0.3 rad offset, so full light. Outside has 0.1 and 0.2, so none. Between
    // has 0.2 and 0.4.
    spotInside.Theta = 1.0f, spotInside.Phi = 1.2f;
    spotOutside.Theta = 0.2f, spotOutside.Phi = 0.4f;
    spotBetween.Theta = 0.4f, spotBetween.Phi = 0.8f;
    // The spot factor is (cos ρ − cos(Phi/2)) / (cos(Theta/2) − cos(Phi/2)) with ρ = 0.3, which
    // gives (0.9553 − 0.9211) / (0.9801 − 0.9211) ≈ 0.58.
    float between = (std::cos(0.3f) - std::cos(0.4f)) / (std::cos(0.2f) - std::cos(0.4f));
    struct Case {
        const char* name;
        const D3DLIGHT9* light;
        float expected;   // diffuse term, on top of the 0.1 ambient
    } cases[] = {{"directional at 60 degrees", &directional, 0.5f},
                 {"point with attenuation", &point, 1.0f / (0.5f + 0.25f * 2.0f)},
                 {"point out of range", &outOfRange, 0.0f},
                 {"spot inside its inner cone", &spotInside, 1.0f},
                 {"spot outside its outer cone", &spotOutside, 0.0f},
                 {"spot between its cones", &spotBetween, between}};
    D3DMATERIAL9 m = {};
    m.Diffuse = {0.8f, 0.6f, 0.4f, 1};
    // A white ambient material makes the ambient term just the render-state ambient, 0x1A / 255 ≈
    // 0.10 per channel.
    m.Ambient = {1, 1, 1, 1};
    for (const Case& k : cases) {
        begin();
        setCamera();
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0xFF1A1A1A);
        // Diffuse comes from the material, so the white vertex colour does not enter the result.
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        dev->SetMaterial(&m);
        dev->SetLight(0, k.light);
        dev->LightEnable(0, TRUE);
        // At stage 0 the default second colour argument is the lit diffuse colour, so SELECTARG2
        // sends the lighting result to the frame with no texture involved.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        // A half-side of 0.02 keeps per-vertex lighting nearly constant across the quad, which
        // matters for the point and spot lights, whose direction differs at each vertex.
        drawFacingQuad(2.0f, 0xFFFFFFFF, 0.02f);
        uint32_t c = centre(end());
        float ambient = float(0x1A) / 255.0f;
        // The expected channel is min(1, ambient + material diffuse × term) × 255; for the
        // directional light, red is (0.10 + 0.8 × 0.5) × 255 ≈ 128, within a tolerance of 3.
        EXPECT_NEAR(channel(c, 16), std::min(1.0f, ambient + 0.8f * k.expected) * 255.0f, 3.0f) << k.name;
        EXPECT_NEAR(channel(c, 8), std::min(1.0f, ambient + 0.6f * k.expected) * 255.0f, 3.0f) << k.name;
        EXPECT_NEAR(channel(c, 0), std::min(1.0f, ambient + 0.4f * k.expected) * 255.0f, 3.0f) << k.name;
    }
}

TEST_F(LightingFog, SpecularHighlightsFaceTheViewer)
{
    // The half vector lies between the light and the eye, which looks along
    // +z: a light straight behind the eye gives the full highlight, one at an
    // angle t off the normal gives cos(t / 2) to the power.
    const float pi = 3.14159265f;
    struct Case {
        const char* name;
        BOOL localViewer;
        float angle;
    } cases[] = {{"infinite viewer, light behind the eye", FALSE, 0.0f},
                 {"infinite viewer, light at 60 degrees", FALSE, pi / 3},
                 {"local viewer, light at 60 degrees", TRUE, pi / 3}};
    D3DMATERIAL9 m = {};
    // With power 4 the highlight is cos(t/2)^4. At 60 degrees cos(30°)^4 = 0.5625, giving red ≈
    // 143, green ≈ 72 and blue ≈ 36. With the light behind the eye the channels are 255, 128 and
    // 64.
    m.Specular = {1.0f, 0.5f, 0.25f, 1};
    m.Power = 4;
    for (const Case& k : cases) {
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Specular = {1, 1, 1, 1};
        light.Direction = {0, -std::sin(k.angle), std::cos(k.angle)};
        begin();
        setCamera();
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        // The centre lies on the view axis, so there the local viewer's eye vector matches the
        // infinite viewer's, and both 60-degree cases expect the same highlight.
        dev->SetRenderState(D3DRS_LOCALVIEWER, k.localViewer);
        // Zero ambient, together with zero material and light diffuse, leaves only the specular
        // colour in the pixel.
        dev->SetRenderState(D3DRS_AMBIENT, 0);
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        dev->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
        dev->SetMaterial(&m);
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        drawFacingQuad(2.0f, 0xFFFFFFFF, 0.02f);
        uint32_t c = centre(end());
        float highlight = std::pow(std::cos(k.angle / 2), m.Power);
        EXPECT_NEAR(channel(c, 16), 1.0f * highlight * 255.0f, 2.0f) << k.name;
        EXPECT_NEAR(channel(c, 8), 0.5f * highlight * 255.0f, 2.0f) << k.name;
        EXPECT_NEAR(channel(c, 0), 0.25f * highlight * 255.0f, 2.0f) << k.name;
    }
}

TEST_F(LightingFog, NormalsTransformByTheInverseTransposeOfTheWholeMatrix)
{
    // A world matrix moving the quad to z = 2, with or without a projective
    // entry _34. Vertices at z = 0 keep w = 1 either way, but the normal
    // matrix changes: with _34 = 0.25 its third column doubles, so the
    // normal (1, 0, -1) turns to (1, 0, -2).
    struct Case {
        const char* name;
        float m34;
        // The normal (1, 0, -1), normalised and lit along +z, gives N·L = 1/√2 ≈ 0.707 (about 180
        // of 255). The projective normal (1, 0, -2) gives 2/√5 ≈ 0.894 (about 228).
        float ndotl;
    } cases[] = {{"affine", 0.0f, 1.0f / std::sqrt(2.0f)},
                 {"projective", 0.25f, 2.0f / std::sqrt(5.0f)},
                 {"affine again", 0.0f, 1.0f / std::sqrt(2.0f)}};
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    D3DMATERIAL9 m = {};
    m.Diffuse = {1, 1, 1, 1};
    for (const Case& k : cases) {
        begin();
        setCamera();
        D3DMATRIX world = {};
        world._11 = world._22 = world._33 = world._44 = 1;
        // D3DMATRIX is row-major with row vectors: _43 moves z by 2, and _34 feeds z into w, which
        // stays 1 for these vertices at z = 0.
        world._43 = 2;
        world._34 = k.m34;
        dev->SetTransform(D3DTS_WORLD, &world);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        // The transformed normal is not of unit length, and the expected values assume it is
        // normalised before lighting.
        dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0);
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        dev->SetMaterial(&m);
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        drawFacingQuad(0.0f, 0xFFFFFFFF, 0.02f, 1, 0, -1);
        uint32_t c = centre(end());
        // White light and a white material make all three channels equal to N·L × 255.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(channel(c, shift), k.ndotl * 255.0f, 2.0f) << k.name;
    }
}

TEST_F(LightingFog, ColourSourcesAndUnlitVertices)
{
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // A light along +z onto the normal (0, 0, -1) gives N·L = 1, so diffuse is added at full
    // strength.
    light.Direction = {0, 0, 1};
    D3DMATERIAL9 m = {};
    // Material diffuse 0.2 gives 0x33 and the emissive adds 0.25 to green, giving 0x73. With
    // diffuse taken from the vertex, green is 0x60/255 + 0.25 ≈ 0x9F.
    m.Diffuse = {0.2f, 0.2f, 0.2f, 1};
    m.Emissive = {0.0f, 0.25f, 0.0f, 1};
    // Unlit, the vertex colour passes straight through. With COLORVERTEX off the vertex colour is
    // ignored even though the diffuse source names it, so that case matches the material case.
    struct Case {
        const char* name;
        BOOL lighting, colorVertex;
        DWORD diffuseSource;
        uint32_t expected;
    } cases[] = {{"unlit: the vertex colour", FALSE, TRUE, D3DMCS_COLOR1, 0xFF806040},
                 {"lit, diffuse from the material", TRUE, TRUE, D3DMCS_MATERIAL, 0xFF337333},
                 {"lit, diffuse from the vertex", TRUE, TRUE, D3DMCS_COLOR1, 0xFF809F40},
                 {"lit, colour vertex off", TRUE, FALSE, D3DMCS_COLOR1, 0xFF337333}};
    for (const Case& k : cases) {
        begin();
        setCamera();
        dev->SetRenderState(D3DRS_LIGHTING, k.lighting);
        dev->SetRenderState(D3DRS_COLORVERTEX, k.colorVertex);
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, k.diffuseSource);
        // With zero ambient, the lit colour is emissive plus diffuse alone.
        dev->SetRenderState(D3DRS_AMBIENT, 0);
        dev->SetMaterial(&m);
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        drawFacingQuad(2.0f, 0xFF806040);
        uint32_t c = centre(end());
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(channel(c, shift), channel(k.expected, shift), 2) << k.name;
    }
}

TEST_F(LightingFog, FogModesFollowTheirFormulas)
{
    // At depth 4, linear fog gives (9 − 4) / (9 − 1) = 0.625, exp gives e^(−0.8) ≈ 0.449 and exp2
    // gives e^(−0.64) ≈ 0.527.
    const float start = 1.0f, end_ = 9.0f, density = 0.2f, z = 4.0f;
    struct Case {
        const char* name;
        // Each case sets one of the two modes and leaves the other D3DFOG_NONE, so only one kind
        // of fog applies.
        DWORD vertexMode, tableMode;
        float factor;
    } cases[] = {{"vertex linear", D3DFOG_LINEAR, D3DFOG_NONE, (end_ - z) / (end_ - start)},
                 {"vertex exp", D3DFOG_EXP, D3DFOG_NONE, std::exp(-density * z)},
                 {"vertex exp2", D3DFOG_EXP2, D3DFOG_NONE, std::exp(-(density * z) * (density * z))},
                 {"table linear", D3DFOG_NONE, D3DFOG_LINEAR, (end_ - z) / (end_ - start)},
                 {"table exp", D3DFOG_NONE, D3DFOG_EXP, std::exp(-density * z)},
                 {"table exp2", D3DFOG_NONE, D3DFOG_EXP2, std::exp(-(density * z) * (density * z))}};
    const uint32_t color = 0xFFF02010, fog = 0xFF2060A0;
    for (const Case& k : cases) {
        begin();
        setCamera();
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGCOLOR, fog);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, k.vertexMode);
        dev->SetRenderState(D3DRS_FOGTABLEMODE, k.tableMode);
        // These fog render states carry a float in their DWORD.
        dev->SetRenderState(D3DRS_FOGSTART, bits(start));
        dev->SetRenderState(D3DRS_FOGEND, bits(end_));
        dev->SetRenderState(D3DRS_FOGDENSITY, bits(density));
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        drawFacingQuad(z, color);
        uint32_t c = centre(end());
        for (int shift = 0; shift < 24; shift += 8) {
            // A factor of 1 means no fog, and expected = f × colour + (1 − f) × fog colour; for
            // vertex linear fog, red is 0.625 × 0xF0 + 0.375 × 0x20 = 162.
            float expected = k.factor * float(channel(color, shift)) + (1 - k.factor) * float(channel(fog, shift));
            EXPECT_NEAR(channel(c, shift), expected, 2.0f) << k.name;
        }
    }
}

TEST_F(LightingFog, LinearFogWithStartAtItsEndIsAStep)
{
    // Vertex fog is full fog at every depth; table fog is full fog beyond
    // the start and none before it.
    const float at = 4.0f;
    struct Case {
        const char* name;
        DWORD vertexMode, tableMode;
        float z, factor;
    } cases[] = {{"vertex, nearer", D3DFOG_LINEAR, D3DFOG_NONE, 2.0f, 0.0f},
                 {"vertex, farther", D3DFOG_LINEAR, D3DFOG_NONE, 6.0f, 0.0f},
                 {"table, nearer", D3DFOG_NONE, D3DFOG_LINEAR, 2.0f, 1.0f},
                 {"table, farther", D3DFOG_NONE, D3DFOG_LINEAR, 6.0f, 0.0f}};
    const uint32_t color = 0xFFF02010, fog = 0xFF2060A0;
    for (const Case& k : cases) {
        begin();
        setCamera();
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGCOLOR, fog);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, k.vertexMode);
        dev->SetRenderState(D3DRS_FOGTABLEMODE, k.tableMode);
        // With the start equal to the end, the linear formula's denominator is zero; these cases
        // pin down what each kind of fog does then.
        dev->SetRenderState(D3DRS_FOGSTART, bits(at));
        dev->SetRenderState(D3DRS_FOGEND, bits(at));
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        drawFacingQuad(k.z, color);
        uint32_t c = centre(end());
        // Factors of only 0 and 1 make the pixel exactly the object colour or the fog colour, so
        // the check needs no tolerance.
        uint32_t expected = k.factor == 1.0f ? color : fog;
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_EQ(channel(c, shift), channel(expected, shift)) << k.name;
    }
}

}  // namespace
}  // namespace drawtest
