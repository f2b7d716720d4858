// vertexshadertexts.h - vertex-shader assembly texts as the world layer's
// shader generator writes them (register numbers as its constant layout
// places them for each case), and texts using the rest of vs_1_1 and
// vs_2_0, shared by the assembler tests, the interpreter tests and the fuzz
// targets' seeds.
#ifndef TESTS_SUPPORT_VERTEXSHADERTEXTS_H
#define TESTS_SUPPORT_VERTEXSHADERTEXTS_H

#include <string>
#include <vector>

// The functions below build these by aggregate initialisation, in the form {name, {line, ...}}.
struct ShaderText {
    // The name points at a string literal. Copying a ShaderText copies the pointers, not the text.
    // Names are not unique: generatorTexts holds "WorkedExample" twice.
    const char* name;
    std::vector<const char*> lines;

    // The lines, each ending in "\n", with no terminating zero counted.
    std::string text() const
    {
        std::string t;
        // The last line gets a newline too. For {"vs_2_0", "mov oD0, c[4]"} the result is
        // "vs_2_0\nmov oD0, c[4]\n", 21 characters; an empty list gives an empty string.
        for (const char* l : lines) t += std::string(l) + "\n";
        return t;
    }
};

// One directional light, a texture set, normals, prelit colours and linear
// fog on a device without W-based fog (fog register 7).
inline ShaderText workedExample(const char* version = "vs_1_1")
{
    // The version parameter lets generatorTexts reuse this text as vs_2_x. m4x4 with c[0] reads c0
    // to c3, and the dp4 with c[3] reuses the fourth of those rows for the fog input. oFog is r0.w
    // scaled by c7.x plus c7.y. r11 is v4 plus c4, r6.x is max(c5.w, -dot(c5, v3)), and oD0 is c6
    // * r6.x + r11.
    return {"WorkedExample",
            {version, "dcl_position0 v0", "dcl_color0 v4", "dcl_normal0 v3", "dcl_texcoord0 v5",
             "m4x4 oPos.xyzw, v0, c[0]", "dp4 r0.w, v0, c[3]", "mad oFog, r0.w, c[7].x, c[7].y", "add r11, v4, c[4]",
             "dp3 r6.x, c[5], v3", "max r6.x, c[5].w, -r6.x", "mad oD0, c[6], r6.x, r11", "mov oT0.xy, v5"}};
}

// The same lighting without prelit colours, linear fog at register 7.
inline ShaderText litTexturedFogged(const char* version = "vs_2_0")
{
    // This text has no colour declaration, so r11 is taken from c4 alone by mov instead of add.
    // The default version is vs_2_0, not vs_1_1.
    return {"LitTexturedFogged",
            {version, "dcl_position0 v0", "dcl_normal0 v3", "dcl_texcoord0 v5", "m4x4 oPos.xyzw, v0, c[0]",
             "dp4 r0.w, v0, c[3]", "mad oFog, r0.w, c[7].x, c[7].y", "mov r11, c[4]", "dp3 r6.x, c[5], v3",
             "max r6.x, c[5].w, -r6.x", "mad oD0, c[6], r6.x, r11", "mov oT0.xy, v5"}};
}

// Two weights with normals: the bones blended into r8 to r10 (bones from c7).
inline ShaderText skinTwoWeights(bool vs11)
{
    // vs_1_1 writes the address register with mov and uses only a0.x, so the index is reloaded:
    // v2.x for the first weight, v2.y for the second. Each bone takes three constants from c7 on,
    // and the weighted rows gather in r8 to r10. m4x3 and m3x3 then read r8 and the next registers
    // as one matrix. The blended normal in r5 is renormalised with dp3, rsq and mul before
    // lighting.
    if (vs11)
        return {"SkinTwoWeights11",
                {"vs_1_1", "dcl_position0 v0", "dcl_blendweight0 v1", "dcl_blendindices0 v2", "dcl_normal0 v3",
                 "mov a0.x, v2.x", "mul r8, v1.x, c[a0.x + 7]", "mul r9, v1.x, c[a0.x + 8]",
                 "mul r10, v1.x, c[a0.x + 9]", "mov a0.x, v2.y", "mad r8, v1.y, c[a0.x + 7], r8",
                 "mad r9, v1.y, c[a0.x + 8], r9", "mad r10, v1.y, c[a0.x + 9], r10", "m4x3 r3.xyz, v0, r8",
                 "m3x3 r5.xyz, v3, r8", "mov r3.w, v0.w", "m4x4 oPos.xyzw, r3, c[0]", "dp3 r5.w, r5, r5",
                 "rsq r5.w, r5.w", "mul r5.xyz, r5, r5.w", "mov r11, c[4]", "dp3 r6.x, c[5], r5",
                 "max r6.x, c[5].w, -r6.x", "mad oD0, c[6], r6.x, r11"}};
    // vs_2_0 loads both indices at once with mova a0.xy and then indexes with a0.x and a0.y. The
    // arithmetic otherwise matches the vs_1_1 branch, so the two texts give the same results.
    return {"SkinTwoWeights20",
            {"vs_2_0", "dcl_position0 v0", "dcl_blendweight0 v1", "dcl_blendindices0 v2", "dcl_normal0 v3",
             "mova a0.xy, v2", "mul r8, v1.x, c[a0.x + 7]", "mul r9, v1.x, c[a0.x + 8]",
             "mul r10, v1.x, c[a0.x + 9]", "mad r8, v1.y, c[a0.y + 7], r8", "mad r9, v1.y, c[a0.y + 8], r9",
             "mad r10, v1.y, c[a0.y + 9], r10", "m4x3 r3.xyz, v0, r8", "m3x3 r5.xyz, v3, r8", "mov r3.w, v0.w",
             "m4x4 oPos.xyzw, r3, c[0]", "dp3 r5.w, r5, r5", "rsq r5.w, r5.w", "mul r5.xyz, r5, r5.w",
             "mov r11, c[4]", "dp3 r6.x, c[5], r5", "max r6.x, c[5].w, -r6.x", "mad oD0, c[6], r6.x, r11"}};
}

// Every other fragment of the generator, on the versions it writes them for.
inline std::vector<ShaderText> generatorTexts()
{
    // Eighteen texts. The one-weight and four-weight skins index bones from c5 (c[a0.x + 5]),
    // where the two-weight skins start at c7. The four-weight vs_1_1 text reloads a0.x before each
    // weight, while the vs_2_0 text loads a0.xyzw once. Several texts write an output more than
    // once, such as oFog three times in ExponentialFogs and oT0 repeatedly in
    // EffectsSetsAndTextureMatrices, so an interpreter run in order keeps the last value. Indices
    // such as c[1 + 5] contain arithmetic without an address register.
    return {
        workedExample(),
        workedExample("vs_2_x"),
        litTexturedFogged(),
        skinTwoWeights(true),
        skinTwoWeights(false),
        {"ZeroDescriptor", {"vs_2_0", "dcl_position0 v0", "m4x4 oPos.xyzw, v0, c[0]", "mov oD0, c[4]"}},
        {"SkinOneWeight11",
         {"vs_1_1", "dcl_position0 v0", "dcl_blendindices0 v2", "dcl_normal0 v3", "mov a0.x, v2.x",
          "m4x3 r3.xyz, v0, c[a0.x + 5]", "m3x3 r5.xyz, v3, c[a0.x + 5]", "mov r3.w, v0.w",
          "m4x4 oPos.xyzw, r3, c[0]", "mov oD0, c[4]"}},
        {"SkinOneWeight20",
         {"vs_2_0", "dcl_position0 v0", "dcl_blendindices0 v2", "dcl_normal0 v3", "mova a0.x, v2.x",
          "m4x3 r3.xyz, v0, c[a0.x + 5]", "m3x3 r5.xyz, v3, c[a0.x + 5]", "mov r3.w, v0.w",
          "m4x4 oPos.xyzw, r3, c[0]", "mov oD0, c[4]"}},
        {"SkinFourWeightsNoNormals11",
         {"vs_1_1", "dcl_position0 v0", "dcl_blendweight0 v1", "dcl_blendindices0 v2", "mov a0.x, v2.x",
          "m4x3 r5.xyz, v0, c[a0.x + 5]", "mul r3.xyz, v1.x, r5.xyz", "mov a0.x, v2.y",
          "m4x3 r5.xyz, v0, c[a0.x + 5]", "mad r3.xyz, v1.y, r5.xyz, r3.xyz", "mov a0.x, v2.z",
          "m4x3 r5.xyz, v0, c[a0.x + 5]", "mad r3.xyz, v1.z, r5.xyz, r3.xyz", "mov a0.x, v2.w",
          "m4x3 r5.xyz, v0, c[a0.x + 5]", "mad r3.xyz, v1.w, r5.xyz, r3.xyz", "mov r3.w, v0.w",
          "m4x4 oPos.xyzw, r3, c[0]", "mov oD0, c[4]"}},
        {"SkinFourWeightsNoNormals20",
         {"vs_2_0", "dcl_position0 v0", "dcl_blendweight0 v1", "dcl_blendindices0 v2", "mova a0.xyzw, v2",
          "m4x3 r5.xyz, v0, c[a0.x + 5]", "mul r3.xyz, v1.x, r5.xyz", "m4x3 r5.xyz, v0, c[a0.y + 5]",
          "mad r3.xyz, v1.y, r5.xyz, r3.xyz", "m4x3 r5.xyz, v0, c[a0.z + 5]", "mad r3.xyz, v1.z, r5.xyz, r3.xyz",
          "m4x3 r5.xyz, v0, c[a0.w + 5]", "mad r3.xyz, v1.w, r5.xyz, r3.xyz", "mov r3.w, v0.w",
          "m4x4 oPos.xyzw, r3, c[0]", "mov oD0, c[4]"}},
        {"MorphingWithNormals",
         {"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "dcl_position1 v14", "dcl_normal1 v15",
          "m4x4 oPos.xyzw, v0, c[0]", "mul r3, v0, c[5].x", "mad r3, v14, c[5].y, r3", "mul r5, v3, c[5].x",
          "mad r5, v15, c[5].y, r5", "mov r3.w, v0.w", "m4x4 oPos.xyzw, r3, c[0]", "mov oD0, c[4]"}},
        {"FivePointLightsAndASpot",
         {"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "m4x4 oPos.xyzw, v0, c[0]", "mov r11, c[4]",
          "add r7.xyz, -c[6].xyz, v0.xyz", "dp3 r1.x, r7, r7", "rsq r1.x, r1.x", "dp3 r6.x, v3, r7",
          "add r7.xyz, -c[8].xyz, v0.xyz", "dp3 r1.y, r7, r7", "rsq r1.y, r1.y", "dp3 r6.y, v3, r7",
          "add r7.xyz, -c[10].xyz, v0.xyz", "dp3 r1.z, r7, r7", "rsq r1.z, r1.z", "dp3 r6.z, v3, r7",
          "add r7.xyz, -c[12].xyz, v0.xyz", "dp3 r1.w, r7, r7", "rsq r1.w, r1.w", "dp3 r6.w, v3, r7",
          "max r8.xyzw, c[5].xyzw, r1.xyzw", "max r6.xyzw, c[6].wwww, -r6.xyzw", "add r8.xyzw, -c[5].xyzw, r8.xyzw",
          "mul r6.xyzw, r6.xyzw, r8.xyzw", "mad r11.xyz, c[7].xyz, r6.xxx, r11.xyz",
          "mad r11.xyz, c[9].xyz, r6.yyy, r11.xyz", "mad r11.xyz, c[11].xyz, r6.zzz, r11.xyz",
          "mad r11.xyz, c[13].xyz, r6.www, r11.xyz", "add r7.xyz, -c[15].xyz, v0.xyz", "dp3 r1.x, r7, r7",
          "rsq r1.x, r1.x", "dp3 r6.x, v3, r7", "max r8.x, c[14].x, r1.x", "max r6.x, c[15].wwww, -r6.x",
          "add r8.x, -c[14].x, r8.x", "mul r6.x, r6.x, r8.x", "mad r11.xyz, c[16].xyz, r6.xxx, r11.xyz",
          "add r7.xyz, -c[18].xyz, v0.xyz", "dp3 r1.x, r7, r7", "rsq r1.x, r1.x", "dp3 r6.x, v3, r7",
          "mul r7.xyz, r7.xyz, r1.x", "dp3 r7.w, r7, c[19]", "mad r9.x, r7.w, c[20].x, c[20].y",
          "max r8.x, c[17].x, r1.x", "max r9.x, c[18].wwww, r9.x", "max r6.x, c[18].wwww, -r6.x",
          "add r8.x, -c[17].x, r8.x", "mul r6.x, r6.x, r8.x", "mul r6.x, r6.x, r9.x", "mad r11.xyz, c[21].xyz, r6.xxx, r11.xyz",
          "mul oD0, r11, c[22]"}},
        {"ExponentialFogs",
         {"vs_1_1", "dcl_position0 v0", "m4x4 oPos.xyzw, v0, c[0]", "dp4 r0.w, v0, c[3]", "mul r0.w, r0.w, c[5].x",
          "expp r0.z, r0.w", "rcp oFog, r0.z", "dp4 r0.w, v0, c[3]", "mul r0.w, r0.w, c[5].x", "mul r0.w, r0.w, r0.w",
          "expp r0.z, r0.w", "rcp oFog, r0.z", "dp4 oFog, v0, c[3]", "mov oD0, c[4]"}},
        {"TangentSpacePointEffect9",
         {"vs_1_1", "dcl_position0 v0", "dcl_color0 v4", "dcl_normal0 v3", "dcl_tangent0 v13", "dcl_texcoord0 v5",
          "dcl_texcoord1 v6", "m4x4 oPos.xyzw, v0, c[0]", "mov r4, v13", "mul r2, r4.zxyw, v3.yzxw",
          "mad r2, r4.yzxw, v3.zxyw, -r2", "mov oD0, v4", "add r7.xyz, c[1 + 5].xyz, -v0.xyz", "dp3 r7.w, r7, r7",
          "rsq r7.w, r7.w", "mul r7.xyz, r7, r7.w", "rcp r7.w, r7.w", "mad r7.w, r7.w, c[5].x, c[5].y",
          "max r7.w, r7.w, c[5].w", "dp3 r1.x, r7, r4", "dp3 r1.y, r7, r2", "dp3 r1.z, r7, v3", "dp3 r1.w, r1, r1",
          "rsq r1.w, r1.w", "mul r1.xyz, r1, r1.w", "mul r1.xyz, r1, r7.w", "mad oD1.xyz, r1, c[5].z, c[5].z",
          "dp3 oT2.x, c[8], r4", "dp3 oT2.y, c[8], r2", "dp3 oT2.z, c[8], v3", "dp3 oT3.x, c[9], r4",
          "dp3 oT3.y, c[9], r2", "dp3 oT3.z, c[9], v3", "mov oT0.xy, v6", "mov oT1.xy, v5"}},
        {"TangentSpaceSkinnedSpotEffect8",
         {"vs_2_x", "dcl_position0 v0", "dcl_blendindices0 v2", "dcl_normal0 v3", "dcl_tangent0 v13",
          "dcl_texcoord0 v5", "mova a0.x, v2.x", "m4x3 r3.xyz, v0, c[a0.x + 9]", "m3x3 r5.xyz, v3, c[a0.x + 9]",
          "mov r3.w, v0.w", "m4x4 oPos.xyzw, r3, c[0]", "dp3 r5.w, r5, r5", "rsq r5.w, r5.w", "mul r5.xyz, r5, r5.w",
          "m3x3 r4.xyz, v13, c[a0.x + 9]", "dp3 r4.w, r4, r4", "rsq r4.w, r4.w", "mul r4.xyz, r4, r4.w",
          "slt r4.w, v13.w, v13.w", "mov r5.w, v3.w", "mul r2, r4.zxyw, r5.yzxw", "mad r2, r4.yzxw, r5.zxyw, -r2",
          "dp3 r2.w, r2, r2", "rsq r2.w, r2.w", "mul r2.xyz, r2, r2.w", "add r7.xyz, c[1 + 5].xyz, -r3.xyz",
          "dp3 r7.w, r7, r7", "rsq r7.w, r7.w", "mul r7.xyz, r7, r7.w", "dp3 r9.w, r7, c[2 + 5]",
          "mad r9.w, r9.w, c[3 + 5].x, c[3 + 5].y", "rcp r7.w, r7.w", "mad r7.w, r7.w, c[5].x, c[5].y",
          "max r7.w, r7.w, c[5].w", "max r9.w, r9.w, c[5].w", "dp3 r1.x, r7, r4", "dp3 r1.y, r7, r2",
          "dp3 r1.z, r7, r5", "dp3 r1.w, r1, r1", "rsq r1.w, r1.w", "mul r1.xyz, r1, r1.w", "mul r1.xyz, r1, r7.w",
          "mul r1.xyz, r1, r9.w", "mad oT2.xyz, r1, c[5].z, c[5].z", "mov oT0.xy, v5", "mov oT1.xy, v5"}},
        {"EffectsBumpAndEnvironment",
         {"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "dcl_texcoord0 v5", "m4x4 oPos.xyzw, v0, c[0]",
          "mov oD0, c[4]", "dp3 r9.x, v3, c[5]", "dp3 r9.y, v3, c[6]", "mov oT0.xy, v5", "add oT1.xy, r9.xy, v5.xy",
          "dp4 oT2.x, v3, c[7]", "dp4 oT2.y, v3, c[8]", "dp4 oT0.x, v3, c[5]", "dp4 oT0.y, v3, c[6]",
          "dp4 oT1.x, v3, c[5]", "dp4 oT1.y, v3, c[6]"}},
        {"EffectsSetsAndTextureMatrices",
         {"vs_1_1", "dcl_position0 v0", "dcl_texcoord0 v5", "dcl_texcoord1 v6", "dcl_texcoord2 v7",
          "dcl_texcoord7 v12", "m4x4 oPos.xyzw, v0, c[0]",
          "mov oD0, c[4]", "mov oT0.xy, v6", "mov oT0.xy, v5", "mov oT1.xy, v5", "dp4 oT0.x, v5, c[5]",
          "dp4 oT0.y, v5, c[6]", "dp4 oT0.x, v6, c[5]", "dp4 oT0.y, v6, c[6]", "mov oT0.xy, v5", "mov oT1.xy, v6",
          "mov oT2.xy, v7", "mov oT7.xy, v12"}},
        {"EffectsReflection",
         {"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "dcl_texcoord0 v5", "m4x4 oPos.xyzw, v0, c[0]",
          "mov r11, c[4]", "dp3 r6.x, c[5], v3", "max r6.x, c[5].w, -r6.x", "mad oD0, c[6], r6.x, r11",
          "dp3 r9.x, v3, c[7]", "dp3 r9.y, v3, c[8]", "mov oT0.xy, v5", "add oT1.xy, r9.xy, v5.xy",
          "add r7.xyz, c[9].xyz, -v0.xyz", "dp3 r7.w, r7, r7", "rsq r7.w, r7.w", "mul r7.xyz, r7, r7.w",
          "dp3 r7.w, r7, v3", "add r7.w, r7.w, r7.w", "mad r7, r7.w, v3, -r7", "dp3 oT2.x, r7, c[10]",
          "dp3 oT2.y, r7, c[11]", "dp3 oT2.z, r7, c[12]", "dp3 oT0.x, r7, c[13]", "dp3 oT0.y, r7, c[14]",
          "dp3 oT0.z, r7, c[15]"}},
    };
}

// Every other instruction of vs_1_1 and vs_2_0, with flow control,
// definitions and comments.
inline std::vector<ShaderText> instructionSetTexts()
{
    return {
        {"Version11",
         {"vs.1.1 // every vs_1_1 instruction the generator does not write", "dcl_position0 v0", "dcl_normal0 v3",
          "def c20, 1.5, -2, 0.25, 8", "mov a0.x, c[20].x", "sub r0, v0, c20[a0.x]", "min r1, r0, v3",
          "sge r2, r1, c[21]", "exp r3, r2.x", "log r3.y, r1.y ; partial below", "logp r3.z, r1.z", "lit r4, r3",
          "dst r5, r4, r3", "frc r6.xy, r5", "expp r7, r6.y", "m3x4 r8, v3, c[4]", "m3x2 r9.xy, v3, c[4]", "nop",
          "/* point size */ mov oPts.x, r7.x", "m4x4 oPos, v0, c[0]", "mov oD0, r8"}},
        {"FlowControl",
         {"vs_2_0", "dcl_position0 v0", "dcl_normal0 v3", "defi i0, 3, 8, 2, 0", "defb b1, true", "mov r0, c[4]",
          "loop aL, i0", "if b1", "add r0, r0, c[aL + 1]", "else", "sub r0, r0, c0[aL]", "endif", "endloop",
          "rep i0", "callnz l2, b1", "endrep", "nrm r1, v3", "pow r2.x, r0.x, c[5].y", "lrp r3, c[6].x, r1, r0",
          "crs r4.xyz, r1, r3", "sgn r5, r4, r6, r7", "abs r5, r5", "mova a0.xy, r5", "mov r8, c[a0.y + 9]",
          "m4x4 oPos, v0, c[0]", "mov oD0, r8", "mov oPts, r2.x", "ret", "label l2",
          "sincos r9.xy, r0.x, c[10], c[11]", "add r0.xy, r0, r9", "ret"}},
    };
}

#endif
