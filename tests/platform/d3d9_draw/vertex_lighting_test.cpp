// The lighting of the common case (directional lights, no specular, ambient
// and emissive from the material) gives the bits of the general equation,
// for every diffuse and specular colour source and several lights.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "../../../platform/d3d9/vertex_lighting.h"

namespace {

// Copies the float's representation so comparisons are bit-exact. With it, +0 and -0 differ and
// NaNs compare by their bits, where a float equality would not.
uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The fixed seed 5 makes every run draw the same lights, normals and colours. For each light count
// from 0 to 3 and all nine diffuse/specular source pairs, 200 random vertices are lit by both
// paths and all eight outputs must match bit for bit.
TEST(VertexLighting, DirectionalCaseMatchesTheGeneralEquation)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), colour(0.0f, 1.2f);
    // A rotation about x (cosine 0.8, sine 0.6), with a translation of 3 along z in the last row.
    const float view[16] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 3, 1};
    for (int lights = 0; lights <= 3; ++lights)
        for (sw::ColorSource diffuse : {sw::kFromMaterial, sw::kFromDiffuse, sw::kFromSpecular})
            for (sw::ColorSource specular : {sw::kFromMaterial, sw::kFromDiffuse, sw::kFromSpecular}) {
                sw::LightingSetup s;
                s.lightCount = lights;
                for (int i = 0; i < lights; ++i) {
                    // Zero-initialised, so fields not set below, such as Specular and the
                    // attenuation terms, are zero.
                    D3DLIGHT9 l = {};
                    l.Type = D3DLIGHT_DIRECTIONAL;
                    l.Diffuse = {colour(random), colour(random), colour(random), 1};
                    // Each light's ambient is at most 0.1 × 1.2 = 0.12.
                    l.Ambient = {0.1f * colour(random), 0.1f * colour(random), 0.1f * colour(random), 1};
                    // z lies in [-2.5, -0.5), so no direction has zero length.
                    l.Direction = {unit(random), unit(random), unit(random) - 1.5f};
                    s.lights[i] = sw::prepareLight(l, view);
                }
                s.globalAmbient[0] = 0.2f, s.globalAmbient[1] = 0.1f, s.globalAmbient[2] = 0.3f;
                s.material.Diffuse = {0.9f, 0.7f, 0.5f, 0.8f};
                s.material.Ambient = {0.5f, 0.6f, 0.7f, 1.0f};
                s.material.Emissive = {0.05f, 0.0f, 0.1f, 0.0f};
                s.material.Specular = {0.3f, 0.3f, 0.3f, 0.6f};
                s.diffuseSource = diffuse, s.specularSource = specular;
                sw::DirectionalLighting d;
                // Ambient and emissive come from the material, every light is directional and
                // specular is not set, so the fast path must be accepted for every combination.
                ASSERT_TRUE(sw::prepareDirectionalLighting(s, &d));
                for (int k = 0; k < 200; ++k) {
                    // The fast path takes no position, since directional lighting without specular
                    // does not depend on it. The general one gets a position anyway, with z
                    // between 3 and 5.
                    float position[3] = {unit(random), unit(random), 4 + unit(random)};
                    float normal[3] = {unit(random), unit(random), unit(random)};
                    // Random vertex diffuse and specular colours, read only when a colour source
                    // selects them.
                    float vd[4] = {colour(random), colour(random), colour(random), colour(random)};
                    float vs[4] = {colour(random), colour(random), colour(random), colour(random)};
                    float general[2][4], fast[2][4];
                    // Index 0 of each output pair receives the diffuse result and index 1 the
                    // specular result.
                    sw::lightVertex(s, position, normal, vd, vs, general[0], general[1]);
                    sw::lightVertexDirectional(d, normal, vd, vs, fast[0], fast[1]);
                    // c / 4 picks the output and c % 4 its component, covering both four-component
                    // colours.
                    for (int c = 0; c < 8; ++c)
                        ASSERT_EQ(bitsOf(fast[c / 4][c % 4]), bitsOf(general[c / 4][c % 4]))
                            << lights << " lights, output " << c;
                }
            }
}

// Each step changes one setting and restores it before the next, so each refusal is tied to one
// condition: a non-directional light, specular on, ambient from the vertex, or emissive from the
// vertex.
TEST(VertexLighting, OtherCasesTakeTheGeneralEquation)
{
    sw::LightingSetup s;
    s.lightCount = 1;
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_POINT;
    l.Range = 10;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    s.lights[0] = sw::prepareLight(l, identity);
    sw::DirectionalLighting d;
    EXPECT_FALSE(sw::prepareDirectionalLighting(s, &d));
    // The prepared light's type field is patched directly, which shows prepareDirectionalLighting
    // reads the type from the prepared light.
    s.lights[0].type = D3DLIGHT_DIRECTIONAL;
    EXPECT_TRUE(sw::prepareDirectionalLighting(s, &d));
    s.specular = true;
    EXPECT_FALSE(sw::prepareDirectionalLighting(s, &d));
    s.specular = false;
    s.ambientSource = sw::kFromDiffuse;
    EXPECT_FALSE(sw::prepareDirectionalLighting(s, &d));
    s.ambientSource = sw::kFromMaterial;
    s.emissiveSource = sw::kFromSpecular;
    EXPECT_FALSE(sw::prepareDirectionalLighting(s, &d));
}

}  // namespace
