// The vertex-shader generator's text, byte for byte: the worked example, the
// zero descriptor, skinning, point-light groups, fog, effects and the register
// placement they imply; text that would pass its buffer gives nothing, and
// text past the slot limit is reported.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/enginefixture.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadergen.h"

namespace
{
using Fields = std::initializer_list<std::pair<GpD3D9VSField, GeUInt32>>;

// Starts from an all-zero descriptor and sets each field in turn. A later pair for the same field
// replaces the earlier one, as setting effect 63 and then 11 reads back 11 in the descriptor test.
GpD3D9VertexShaderDesc Desc(Fields fields)
{
    GpD3D9VertexShaderDesc desc = 0;
    for (const auto &field : fields)
        GpD3D9VSDescSet(&desc, field.first, field.second);
    return desc;
}

// Every line, the last included, ends in a newline, as the generator's text does.
std::string Lines(std::initializer_list<const char *> lines)
{
    std::string text;
    for (const char *line : lines)
        text += std::string(line) + "\n";
    return text;
}

class VertexShaderGenTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The effect table (and whatever version the last device left).
        _gpD3D9VertexShaderCacheOpen();
        reports.Clear();
    }

    // The text for desc, or "" when the generator gives none.
    std::string Write(GpD3D9VertexShaderDesc desc, GeUInt32 version = gpD3D9VSVERSION20, BOOL wFog = FALSE,
                      GeUInt32 maxConstants = 256)
    {
        const GpD3D9VertexShaderTarget target = {version, maxConstants, wFog};
        GpD3D9VertexShaderText text;
        if (!_gpD3D9VertexShaderWriteText(&desc, &dispatch, &target, &text))
            return "";
        slots = text.numInstructions;
        return std::string(text.text, text.length);
    }

    // Constant-register offsets written by the generator. 0xFF marks a block the shader does not
    // use.
    GpD3D9VertexShaderDispatch dispatch;
    GeUInt32 slots = 0;
};

TEST(VertexShaderDescTest, FieldsAreBitsOfOneWord)
{
    GpD3D9VertexShaderDesc desc = 0;
    // The directional-light count sits in the lowest bits, so 1 gives 0x1.
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numDirectionalLights, 1);
    EXPECT_EQ(desc, 0x1u);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numSpotLights, 15);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numWeights, 4);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::fogMode, 3);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 63);
    // Spot lights take bits 8 to 11 (15 gives 0xF00), weights start at bit 17, fog mode at bit 24,
    // and the effect at bit 26, where 63 fills six bits.
    EXPECT_EQ(desc, 0x1u | 0xF00u | (4u << 17) | (3u << 24) | (63u << 26));
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 11);
    // Setting a field replaces its old bits without touching its neighbours: effect 63 becomes 11,
    // and fog mode still reads 3.
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::effect), 11u);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::fogMode), 3u);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numSpotLights, 0);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numWeights), 4u);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numSpotLights), 0u);
}

TEST_F(VertexShaderGenTest, TheWorkedExamplePlacesFogAtSevenInElevenSlots)
{
    const GpD3D9VertexShaderDesc desc =
        Desc({{GpD3D9VSField::numDirectionalLights, 1}, {GpD3D9VSField::numTexCoords, 1},
              {GpD3D9VSField::normals, 1}, {GpD3D9VSField::prelit, 1}, {GpD3D9VSField::fogMode, 1}});
    // Registers c0 to c3 hold the transform, and its fourth row gives the fog depth. Linear fog is
    // depth times c7.x plus c7.y. Prelit v4 is added to c4. The light's direction is c5, with c5.w
    // as the floor of the dot product, and its colour is c6.
    EXPECT_EQ(Write(desc, gpD3D9VSVERSION11),
              Lines({"vs_1_1", "dcl_position0 v0", "dcl_color0 v4", "dcl_normal0 v3", "dcl_texcoord0 v5",
                     "m4x4 oPos.xyzw, v0, c[0]", "dp4 r0.w, v0, c[3]", "mad oFog, r0.w, c[7].x, c[7].y",
                     "add r11, v4, c[4]", "dp3 r6.x, c[5], v3", "max r6.x, c[5].w, -r6.x",
                     "mad oD0, c[6], r6.x, r11", "mov oT0.xy, v5"}));
    EXPECT_EQ(slots, 11u);
    EXPECT_EQ(dispatch.offsetFog, 7);
    // No material modulation is asked for, so the material-colour block is unused.
    EXPECT_EQ(dispatch.offsetMaterialColor, 0xFF);
}

TEST_F(VertexShaderGenTest, TheZeroDescriptorTakesFiveSlotsAndNoRegisters)
{
    // With nothing set, the shader only transforms the position and writes the constant colour in
    // c4.
    EXPECT_EQ(Write(0), Lines({"vs_2_0", "dcl_position0 v0", "m4x4 oPos.xyzw, v0, c[0]", "mov oD0, c[4]"}));
    EXPECT_EQ(slots, 5u);
    const GeUInt8 *bytes = (const GeUInt8 *)&dispatch;
    // The dispatch is read as raw bytes: all of its first eight bytes are the unused mark 0xFF.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(bytes[i], 0xFF) << i;
    // The 2.x version changes only the header line.
    EXPECT_EQ(Write(0, gpD3D9VSVERSION2X).substr(0, 7), "vs_2_x\n");
}

TEST_F(VertexShaderGenTest, SkinningAddressesBonesPerVersion)
{
    const GpD3D9VertexShaderDesc two = Desc({{GpD3D9VSField::numWeights, 2}});
    // vs_1_1 loads each bone index into a0.x with its own mov, while vs_2_0 loads both with one
    // mova. With no lights, the bone matrices start at c5.
    EXPECT_EQ(Write(two, gpD3D9VSVERSION11),
              Lines({"vs_1_1", "dcl_position0 v0", "dcl_blendweight0 v1", "dcl_blendindices0 v2", "mov a0.x, v2.x",
                     "m4x3 r5.xyz, v0, c[a0.x + 5]", "mul r3.xyz, v1.x, r5.xyz", "mov a0.x, v2.y",
                     "m4x3 r5.xyz, v0, c[a0.x + 5]", "mad r3.xyz, v1.y, r5.xyz, r3.xyz", "mov r3.w, v0.w",
                     "m4x4 oPos.xyzw, r3, c[0]", "mov oD0, c[4]"}));
    EXPECT_EQ(dispatch.offsetBoneMatrices, 5);
    EXPECT_EQ(Write(two, gpD3D9VSVERSION20),
              Lines({"vs_2_0", "dcl_position0 v0", "dcl_blendweight0 v1", "dcl_blendindices0 v2", "mova a0.xy, v2",
                     "m4x3 r5.xyz, v0, c[a0.x + 5]", "mul r3.xyz, v1.x, r5.xyz", "m4x3 r5.xyz, v0, c[a0.y + 5]",
                     "mad r3.xyz, v1.y, r5.xyz, r3.xyz", "mov r3.w, v0.w", "m4x4 oPos.xyzw, r3, c[0]",
                     "mov oD0, c[4]"}));

    // One weight reads no weights; with a light the normal follows the bone.
    const GpD3D9VertexShaderDesc one = Desc({{GpD3D9VSField::numWeights, 1}, {GpD3D9VSField::normals, 1},
                                             {GpD3D9VSField::numDirectionalLights, 1}});
    // A single weight declares no blend weights and takes the position straight from its bone. The
    // light's c5 and c6 push the bones to c7, and the normal goes through the same rows.
    EXPECT_EQ(Write(one, gpD3D9VSVERSION11),
              Lines({"vs_1_1", "dcl_position0 v0", "dcl_blendindices0 v2", "dcl_normal0 v3", "mov a0.x, v2.x",
                     "m4x3 r3.xyz, v0, c[a0.x + 7]", "m3x3 r5.xyz, v3, c[a0.x + 7]", "mov r3.w, v0.w",
                     "m4x4 oPos.xyzw, r3, c[0]", "mov r11, c[4]", "dp3 r6.x, c[5], r5", "max r6.x, c[5].w, -r6.x",
                     "mad oD0, c[6], r6.x, r11"}));

    // Two weights with normals blend the bone rows into r8 to r10.
    const GpD3D9VertexShaderDesc blended = Desc({{GpD3D9VSField::numWeights, 2}, {GpD3D9VSField::normals, 1},
                                                 {GpD3D9VSField::normalizeNormals, 1},
                                                 {GpD3D9VSField::numDirectionalLights, 1}});
    // The three bone rows are weighted into r8 to r10 first. Position and normal then share that
    // blended matrix, and the normal is normalised with dp3, rsq and mul.
    EXPECT_EQ(Write(blended, gpD3D9VSVERSION20),
              Lines({"vs_2_0", "dcl_position0 v0", "dcl_blendweight0 v1", "dcl_blendindices0 v2", "dcl_normal0 v3",
                     "mova a0.xy, v2", "mul r8, v1.x, c[a0.x + 7]", "mul r9, v1.x, c[a0.x + 8]",
                     "mul r10, v1.x, c[a0.x + 9]", "mad r8, v1.y, c[a0.y + 7], r8", "mad r9, v1.y, c[a0.y + 8], r9",
                     "mad r10, v1.y, c[a0.y + 9], r10", "m4x3 r3.xyz, v0, r8", "m3x3 r5.xyz, v3, r8",
                     "mov r3.w, v0.w", "m4x4 oPos.xyzw, r3, c[0]", "dp3 r5.w, r5, r5", "rsq r5.w, r5.w",
                     "mul r5.xyz, r5, r5.w", "mov r11, c[4]", "dp3 r6.x, c[5], r5", "max r6.x, c[5].w, -r6.x",
                     "mad oD0, c[6], r6.x, r11"}));
}

TEST_F(VertexShaderGenTest, FivePointLightsFormTwoGroups)
{
    const GpD3D9VertexShaderDesc desc =
        Desc({{GpD3D9VSField::numPointLights, 5}, {GpD3D9VSField::normals, 1}, {GpD3D9VSField::modulateMaterial, 1}});
    const std::string text = Write(desc);
    std::string expected = Lines({"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "m4x4 oPos.xyzw, v0, c[0]",
                                  "mov r11, c[4]"});
    const char lanes[] = "xyzw";
    // The first four lights share one vector group, one lane each, at c6, c8, c10 and c12, with
    // their colours in the odd registers after them. For j = 3 the position is c12 and the lane is
    // w.
    for (int j = 0; j < 4; j++)
        expected += "add r7.xyz, -c[" + std::to_string(6 + 2 * j) + "].xyz, v0.xyz\n" + "dp3 r1." + lanes[j] +
                    ", r7, r7\nrsq r1." + lanes[j] + ", r1." + lanes[j] + "\ndp3 r6." + lanes[j] + ", v3, r7\n";
    // The fifth light forms a group of its own at c14 to c16. This pushes the material colour to
    // c17, which modulates the summed light.
    expected += Lines({"max r8.xyzw, c[5].xyzw, r1.xyzw", "max r6.xyzw, c[6].wwww, -r6.xyzw",
                       "add r8.xyzw, -c[5].xyzw, r8.xyzw", "mul r6.xyzw, r6.xyzw, r8.xyzw",
                       "mad r11.xyz, c[7].xyz, r6.xxx, r11.xyz", "mad r11.xyz, c[9].xyz, r6.yyy, r11.xyz",
                       "mad r11.xyz, c[11].xyz, r6.zzz, r11.xyz", "mad r11.xyz, c[13].xyz, r6.www, r11.xyz",
                       "add r7.xyz, -c[15].xyz, v0.xyz", "dp3 r1.x, r7, r7", "rsq r1.x, r1.x", "dp3 r6.x, v3, r7",
                       "max r8.x, c[14].x, r1.x", "max r6.x, c[15].wwww, -r6.x", "add r8.x, -c[14].x, r8.x",
                       "mul r6.x, r6.x, r8.x", "mad r11.xyz, c[16].xyz, r6.xxx, r11.xyz", "mul oD0, r11, c[17]"});
    EXPECT_EQ(text, expected);
    EXPECT_EQ(dispatch.offsetMaterialColor, 17);
}

TEST_F(VertexShaderGenTest, ASpotLightScalesByItsCone)
{
    const GpD3D9VertexShaderDesc desc = Desc({{GpD3D9VSField::numSpotLights, 1}, {GpD3D9VSField::normals, 1}});
    // The cone factor is the normalised light vector dotted with c7, scaled by c8.x and offset by
    // c8.y, and clamped below by c6.w. It multiplies the distance-attenuated N.L.
    EXPECT_EQ(Write(desc),
              Lines({"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "m4x4 oPos.xyzw, v0, c[0]", "mov r11, c[4]",
                     "add r7.xyz, -c[6].xyz, v0.xyz", "dp3 r1.x, r7, r7", "rsq r1.x, r1.x", "dp3 r6.x, v3, r7",
                     "mul r7.xyz, r7.xyz, r1.x", "dp3 r7.w, r7, c[7]", "mad r9.x, r7.w, c[8].x, c[8].y",
                     "max r8.x, c[5].x, r1.x", "max r9.x, c[6].wwww, r9.x", "max r6.x, c[6].wwww, -r6.x",
                     "add r8.x, -c[5].x, r8.x", "mul r6.x, r6.x, r8.x", "mul r6.x, r6.x, r9.x",
                     "mad oD0, c[9], r6.x, r11"}));
}

TEST_F(VertexShaderGenTest, FogModesAndWBasedFog)
{
    const GpD3D9VertexShaderDesc exp2 = Desc({{GpD3D9VSField::fogMode, 3}, {GpD3D9VSField::morphing, 1}});
    // Fog mode 3 squares the scaled depth before expp, and the fog is its reciprocal. Morphing
    // blends v0 and v14 by c6.x and c6.y after the fog block at c5.
    EXPECT_EQ(Write(exp2, gpD3D9VSVERSION11),
              Lines({"vs_1_1", "dcl_position0 v0", "dcl_position1 v14", "mul r3, v0, c[6].x",
                     "mad r3, v14, c[6].y, r3", "mov r3.w, v0.w", "m4x4 oPos.xyzw, r3, c[0]", "dp4 r0.w, r3, c[3]",
                     "mul r0.w, r0.w, c[5].x", "mul r0.w, r0.w, r0.w", "expp r0.z, r0.w", "rcp oFog, r0.z",
                     "mov oD0, c[4]"}));
    EXPECT_EQ(dispatch.offsetFog, 5);
    EXPECT_EQ(dispatch.offsetMorphingCoef, 6);

    const GpD3D9VertexShaderDesc exp = Desc({{GpD3D9VSField::fogMode, 2}});
    // Mode 2 is the same without the squaring.
    EXPECT_EQ(Write(exp), Lines({"vs_2_0", "dcl_position0 v0", "m4x4 oPos.xyzw, v0, c[0]", "dp4 r0.w, v0, c[3]",
                                 "mul r0.w, r0.w, c[5].x", "expp r0.z, r0.w", "rcp oFog, r0.z", "mov oD0, c[4]"}));

    // W-based fog needs no register.
    const GpD3D9VertexShaderDesc linear = Desc({{GpD3D9VSField::fogMode, 1}, {GpD3D9VSField::modulateMaterial, 1}});
    // With W fog, the linear fog is the depth row itself, so no fog block is placed. The material
    // colour moves down to c5.
    EXPECT_EQ(Write(linear, gpD3D9VSVERSION20, TRUE),
              Lines({"vs_2_0", "dcl_position0 v0", "m4x4 oPos.xyzw, v0, c[0]", "dp4 oFog, v0, c[3]",
                     "mov r11, c[4]", "mul oD0, r11, c[5]"}));
    EXPECT_EQ(dispatch.offsetFog, 0xFF);
    EXPECT_EQ(dispatch.offsetMaterialColor, 5);
}

TEST_F(VertexShaderGenTest, EffectsPlaceTheirBlocksAndCoordinates)
{
    // A skinned texture matrix sits at the top of the budget.
    const GpD3D9VertexShaderDesc skinnedUV =
        Desc({{GpD3D9VSField::numWeights, 1}, {GpD3D9VSField::numTexCoords, 1}, {GpD3D9VSField::effect, 6}});
    // The texture matrix of effect 6 takes the top two registers of the 256.
    EXPECT_EQ(Write(skinnedUV),
              Lines({"vs_2_0", "dcl_position0 v0", "dcl_blendindices0 v2", "dcl_texcoord0 v5", "mova a0.x, v2.x",
                     "m4x3 r3.xyz, v0, c[a0.x + 5]", "mov r3.w, v0.w", "m4x4 oPos.xyzw, r3, c[0]", "mov oD0, c[4]",
                     "dp4 oT0.x, v5, c[254]", "dp4 oT0.y, v5, c[255]"}));
    EXPECT_EQ(dispatch.offsetEffect, 254);
    // With a budget of 96 the same block moves to 94 and 95.
    Write(skinnedUV, gpD3D9VSVERSION11, FALSE, 96);
    EXPECT_EQ(dispatch.offsetEffect, 94);

    // The environment map goes to stage 0 without sets, else to stage 1.
    GpD3D9VertexShaderDesc env = Desc({{GpD3D9VSField::normals, 1}, {GpD3D9VSField::effect, 2}});
    // Effect 2 writes its coordinates to stage 0 when the geometry has no texture-coordinate sets.
    EXPECT_EQ(Write(env), Lines({"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "m4x4 oPos.xyzw, v0, c[0]",
                                 "mov oD0, c[4]", "dp4 oT0.x, v3, c[5]", "dp4 oT0.y, v3, c[6]"}));
    GpD3D9VSDescSet(&env, GpD3D9VSField::numTexCoords, 1);
    // With one set, that set keeps stage 0 and the effect's coordinates move to stage 1.
    EXPECT_EQ(Write(env),
              Lines({"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "dcl_texcoord0 v5", "m4x4 oPos.xyzw, v0, c[0]",
                     "mov oD0, c[4]", "mov oT0.xy, v5", "dp4 oT1.x, v3, c[5]", "dp4 oT1.y, v3, c[6]"}));

    // Bump offset plus reflection, the reflection block after the bump rows.
    const GpD3D9VertexShaderDesc bumpCube =
        Desc({{GpD3D9VSField::normals, 1}, {GpD3D9VSField::numTexCoords, 1}, {GpD3D9VSField::effect, 11}});
    // The bump rows take c5 and c6 and offset the first set into stage 1. The reflection block
    // follows at c7 to c10: c7 as the point the vector is taken from, c8 to c10 as the rows for
    // stage 2.
    EXPECT_EQ(Write(bumpCube),
              Lines({"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "dcl_texcoord0 v5", "m4x4 oPos.xyzw, v0, c[0]",
                     "mov oD0, c[4]", "dp3 r9.x, v3, c[5]", "dp3 r9.y, v3, c[6]", "mov oT0.xy, v5",
                     "add oT1.xy, r9.xy, v5.xy", "add r7.xyz, c[7].xyz, -v0.xyz", "dp3 r7.w, r7, r7",
                     "rsq r7.w, r7.w", "mul r7.xyz, r7, r7.w", "dp3 r7.w, r7, v3", "add r7.w, r7.w, r7.w",
                     "mad r7, r7.w, v3, -r7", "dp3 oT2.x, r7, c[8]", "dp3 oT2.y, r7, c[9]", "dp3 oT2.z, r7, c[10]"}));

    // Sets and stages of the effects without blocks.
    const GpD3D9VertexShaderDesc dual = Desc({{GpD3D9VSField::numTexCoords, 2}, {GpD3D9VSField::effect, 4}});
    // Effect 4 declares only the second set and sends it to stage 0.
    EXPECT_EQ(Write(dual), Lines({"vs_2_0", "dcl_position0 v0", "dcl_texcoord1 v6", "m4x4 oPos.xyzw, v0, c[0]",
                                  "mov oD0, c[4]", "mov oT0.xy, v6"}));
    const GpD3D9VertexShaderDesc two = Desc({{GpD3D9VSField::numTexCoords, 2}, {GpD3D9VSField::effect, 40}});
    // Effect 40 passes both sets through, each to its own stage.
    EXPECT_EQ(Write(two),
              Lines({"vs_2_0", "dcl_position0 v0", "dcl_texcoord0 v5", "dcl_texcoord1 v6", "m4x4 oPos.xyzw, v0, c[0]",
                     "mov oD0, c[4]", "mov oT0.xy, v5", "mov oT1.xy, v6"}));
}

TEST_F(VertexShaderGenTest, TangentSpaceLightingWritesTheLightVector)
{
    const GpD3D9VertexShaderDesc desc =
        Desc({{GpD3D9VSField::numDirectionalLights, 1}, {GpD3D9VSField::normals, 1},
              {GpD3D9VSField::numTexCoords, 2}, {GpD3D9VSField::effect, 8}});
    // The binormal is the cross product of tangent and normal, built with the swizzled mul and
    // mad. c5 is taken into tangent space, normalised, and mapped by times c5.w plus c5.w into
    // stage 2. The two sets are swapped onto stages 0 and 1.
    EXPECT_EQ(Write(desc, gpD3D9VSVERSION11),
              Lines({"vs_1_1", "dcl_position0 v0", "dcl_normal0 v3", "dcl_tangent0 v13", "dcl_texcoord0 v5",
                     "dcl_texcoord1 v6", "m4x4 oPos.xyzw, v0, c[0]", "mov r4, v13", "mul r2, r4.zxyw, v3.yzxw",
                     "mad r2, r4.yzxw, v3.zxyw, -r2", "dp3 r1.x, c[5], r4", "dp3 r1.y, c[5], r2",
                     "dp3 r1.z, c[5], v3", "dp3 r1.w, r1, r1", "rsq r1.w, r1.w", "mul r1.xyz, r1, r1.w",
                     "mad oT2.xyz, r1, c[5].w, c[5].w", "mov oT0.xy, v6", "mov oT1.xy, v5"}));
}

TEST_F(VertexShaderGenTest, DescriptorsWithoutAShaderGiveNoText)
{
    // Effects that read the normal need one; unsupported versions give none.
    EXPECT_EQ(Write(Desc({{GpD3D9VSField::numTexCoords, 1}, {GpD3D9VSField::effect, 1}})), "");
    EXPECT_EQ(dispatch.offsetEffect, 5);
    // Version 0 gives no text, yet the material colour is still placed.
    EXPECT_EQ(Write(Desc({{GpD3D9VSField::modulateMaterial, 1}}), 0), "");
    EXPECT_EQ(dispatch.offsetMaterialColor, 5);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(VertexShaderGenTest, TextPastTheBufferGivesNothingAndSlotsPastTheLimitAreReported)
{
    const GpD3D9VertexShaderDesc every =
        Desc({{GpD3D9VSField::numDirectionalLights, 15}, {GpD3D9VSField::numPointLights, 15},
              {GpD3D9VSField::numSpotLights, 15}, {GpD3D9VSField::normals, 1}});
    // All 45 lights with normals overflow the text buffer: the write fails and the buffer
    // assertion is reported.
    EXPECT_EQ(Write(every), "");
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_gpD3D9VertexShaderWriteText",
                            "(GeUInt32)(text - TextArray) < MAX_TEXT_SIZE"));

    reports.Clear();
    const GpD3D9VertexShaderDesc spots = Desc({{GpD3D9VSField::numSpotLights, 15}, {GpD3D9VSField::normals, 1}});
    // Fifteen spots on vs_1_1 fit the text but need more than 128 slots. The limit is reported
    // while the text is still returned.
    const std::string text = Write(spots, gpD3D9VSVERSION11);
    EXPECT_LT(text.size(), 4096u);
    EXPECT_GT(slots, 128u);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_gpD3D9VertexShaderWriteText", "NumInstructions <= 128"));
}
} // namespace
