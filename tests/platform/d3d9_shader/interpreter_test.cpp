// The vertex-shader interpreter, one instruction at a time: every
// instruction with its masks, swizzles, negation and edge values, relative
// constant reads in and out of range, and destinations that are also read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../../platform/d3d9/shader_exec.h"
#include "platform/d3dx9.h"
#include "shader_harness.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* version;
    std::vector<const char*> lines;
    float r0[4];
};

// v0 = (1, -2, 3, 0.5), v1 = (0.25, 4, -1, 2) in every vertex.
const Case kCases[] = {
    {"vs_1_1", {"mov r0, v0"}, {1, -2, 3, 0.5f}},
    {"vs_1_1", {"mov r0, -v0.wzyx"}, {-0.5f, -3, 2, -1}},
    {"vs_1_1", {"mov r0.xz, v0"}, {1, 0, 3, 0}},
    {"vs_1_1", {"mov r0, v0.y"}, {-2, -2, -2, -2}},
    {"vs_1_1", {"mov r0, v0.xy"}, {1, -2, -2, -2}},
    {"vs_1_1", {"add r0, v0, -c[0]"}, {-1, -5, -1, -4.5f}},
    {"vs_2_0", {"mul r0, v0, c[0]"}, {2, -6, 12, 2.5f}},
    {"vs_2_0", {"mad r0, v0, c[0], -v1"}, {1.75f, -10, 13, 0.5f}},
    {"vs_1_1", {"dp3 r0, v0, c[0]"}, {8, 8, 8, 8}},
    {"vs_1_1", {"dp4 r0.yw, v0, c[0]"}, {0, 10.5f, 0, 10.5f}},
    {"vs_1_1", {"max r0, v0, v1"}, {1, 4, 3, 2}},
    {"vs_1_1", {"max r0, -v0, v1"}, {0.25f, 4, -1, 2}},
    {"vs_1_1", {"slt r0, v0, v1"}, {0, 1, 0, 1}},
    {"vs_1_1", {"slt r0, v0, v0"}, {0, 0, 0, 0}},
    {"vs_1_1", {"rsq r0, c[1].w"}, {0.25f, 0.25f, 0.25f, 0.25f}},
    {"vs_1_1", {"rsq r0.x, -c[0].w"}, {0.4472136f, 0, 0, 0}},
    {"vs_1_1", {"rsq r0, c[2].x"}, {kInf, kInf, kInf, kInf}},
    {"vs_1_1", {"rcp r0, c[0].x"}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"vs_1_1", {"rcp r0, c[3].z"}, {-2, -2, -2, -2}},
    {"vs_1_1", {"rcp r0.y, c[2].y"}, {0, kInf, 0, 0}},
    {"vs_1_1", {"expp r0.w, c[0].y"}, {0, 0, 0, 8}},
    {"vs_2_0", {"expp r0, c[0].y"}, {8, 8, 8, 8}},
    {"vs_2_0", {"expp r0.zw, -c[1].x"}, {0, 0, 2, 2}},
    {"vs_1_1", {"m4x4 r0, v0, c[4]"}, {8, 18, 28, 38}},
    {"vs_1_1", {"m4x3 r0.xyz, v0, c[4]"}, {8, 18, 28, 0}},
    {"vs_1_1", {"m3x3 r0.xyz, v0, c[4]"}, {6, 14, 22, 0}},
    {"vs_1_1", {"m3x3 r0.xy, v0, c[4]"}, {6, 14, 0, 0}},
    {"vs_1_1", {"mov r1, c[4]", "mov r2, c[5]", "mov r3, c[6]", "mov r4, c[7]", "m4x4 r0, v0, r1"}, {8, 18, 28, 38}},
    // A destination also read: the sources are read before any lane changes.
    {"vs_1_1", {"mov r0, v0", "add r0, r0.yzxw, r0"}, {-1, 1, 4, 1}},
    {"vs_1_1", {"mov r0, v0", "m4x4 r0, r0, c[4]"}, {8, 18, 28, 38}},
    {"vs_1_1", {"mov r0, c[4]", "mov r1, v0", "m3x3 r1.xyz, r0, r0"}, {1, 2, 3, 4}},
    // Temporaries start at zero.
    {"vs_1_1", {"add r0, r5, c[0]"}, {2, 3, 4, 5}},
    // Relative constants; a0 rounds to nearest (halves up); outside c0 to
    // c255 reads zero.
    {"vs_1_1", {"mov a0.x, c[2].w", "mov r0, c[a0.x + 2]"}, {1, 2, 3, 4}},
    {"vs_1_1", {"mov a0.x, c[3].x", "mov r0, c[a0.x + 2]"}, {1, 2, 3, 4}},
    {"vs_2_0", {"mova a0.x, c[0].x", "mov r0, c[a0.x + 3]"}, {5, 6, 7, 8}},
    {"vs_2_0", {"mova a0.y, c[3].x", "mov r0, c[a0.y + 2]"}, {1, 2, 3, 4}},
    {"vs_2_0", {"mova a0.z, c[3].y", "mov r0, c[a0.z + 1]"}, {1, 2, 3, 4}},
    {"vs_2_x", {"mova a0.w, c[3].z", "mov r0, c[a0.w + 4]"}, {1, 2, 3, 4}},
    {"vs_2_0", {"mova a0.x, c[3].w", "mov r0, c[a0.x + 6]"}, {1, 2, 3, 4}},
    {"vs_2_0", {"mova a0.xy, v1", "add r0, c[a0.x + 4], -c[a0.y + 1]"}, {-4, -4, -4, -4}},
    {"vs_2_0", {"mova a0.x, c[0].x", "m4x4 r0, v0, c[a0.x + 2]"}, {8, 18, 28, 38}},
    {"vs_2_0", {"mova a0.x, c[1].w", "mov r0, c[a0.x + 239]"}, {7, 7, 7, 7}},
    {"vs_2_0", {"mova a0.x, c[1].w", "mov r0, c[a0.x + 240]"}, {0, 0, 0, 0}},
    {"vs_2_0", {"mova a0.x, c[1].x", "mov r0, c[a0.x + 0]"}, {0, 0, 0, 0}},
    {"vs_2_0", {"mova a0.x, c[8].x", "mov r0, c[a0.x + 4]"}, {0, 0, 0, 0}},
    {"vs_2_0", {"mova a0.x, c[8].y", "mov r0, c[a0.x + 4]"}, {0, 0, 0, 0}},
    {"vs_2_0", {"mova a0.x, c[8].w", "mov r0, c[a0.x + 4]"}, {0, 0, 0, 0}},
};

TEST(VertexShaderInterpreter, EachInstructionComputesItsDocumentedResult)
{
    for (const Case& c : kCases) {
        std::string text = std::string(c.version) + "\ndcl_position0 v0\ndcl_blendweight0 v1\n";
        for (const char* l : c.lines) text += std::string(l) + "\n";
        SCOPED_TRACE(text);
        ShaderHarness h;
        ASSERT_TRUE(h.load(text));
        h.setInputEverywhere(0, 1, -2, 3, 0.5f);
        h.setInputEverywhere(1, 0.25f, 4, -1, 2);
        h.run();
        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < sw::kShaderBlock; ++i) {
                float got = h.slot(sw::kSlotTemp).c[lane][i];
                if (std::isinf(c.r0[lane])) {
                    ASSERT_EQ(got, c.r0[lane]) << "lane " << lane;
                } else {
                    ASSERT_NEAR(got, c.r0[lane], 1e-5f) << "lane " << lane << " vertex " << i;
                }
            }
    }
}

// Outputs keep their start values where the program does not write them.
TEST(VertexShaderInterpreter, UnwrittenOutputsHoldTheirStartValues)
{
    ShaderHarness h;
    ASSERT_TRUE(h.load("vs_2_0\ndcl_position0 v0\nmov oT1.xy, v0\n"));
    h.setInputEverywhere(0, 1, 2, 3, 4);
    h.run();
    const float expected[][4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 2, 0, 1}};
    const int slots[] = {sw::kSlotOutPosition, sw::kSlotOutFog, sw::kSlotOutColor, sw::kSlotOutColor + 1,
                         sw::kSlotOutTex, sw::kSlotOutTex + 1};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 4; ++c)
            if (!(k == 1 && c > 0)) {
                EXPECT_EQ(h.slot(slots[k]).c[c][5], expected[k][c]) << k << " " << c;
            }
}

// Two bone weights blend vertices where blending on the processor puts them,
// alike in the vs_1_1 and vs_2_0 forms of the text.
TEST(VertexShaderInterpreter, TwoWeightSkinningMovesVerticesLikeProcessorBlending)
{
    const int kBones = 6, kBoneBase = 7;
    float bones[kBones][3][4];
    for (int b = 0; b < kBones; ++b)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) bones[b][r][c] = std::sin(float(b * 12 + r * 4 + c + 1)) * (c == 3 ? 3.0f : 1.0f);
    float positions[sw::kShaderBlock][4], weights[sw::kShaderBlock][2];
    int indices[sw::kShaderBlock][2];
    for (int i = 0; i < sw::kShaderBlock; ++i) {
        positions[i][0] = std::cos(float(i)), positions[i][1] = float(i) * 0.1f, positions[i][2] = -1.0f + float(i % 5);
        positions[i][3] = 1.0f;
        weights[i][0] = float(i % 7) / 6.0f, weights[i][1] = 1.0f - weights[i][0];
        indices[i][0] = (i % kBones) * 3, indices[i][1] = ((i * 5 + 1) % kBones) * 3;
    }
    std::vector<float> results[2];
    for (int form = 0; form < 2; ++form) {
        ShaderHarness h;
        ASSERT_TRUE(h.load(skinTwoWeights(form == 0).text()));
        // Identity transform, so oPos is the skinned position.
        std::memset(h.constants, 0, sizeof h.constants);
        for (int r = 0; r < 4; ++r) h.constants[r][r] = 1.0f;
        for (int b = 0; b < kBones; ++b)
            for (int r = 0; r < 3; ++r) std::memcpy(h.constants[kBoneBase + 3 * b + r], bones[b][r], sizeof bones[b][r]);
        for (int i = 0; i < sw::kShaderBlock; ++i) {
            h.setInput(0, i, positions[i]);
            const float w[4] = {weights[i][0], weights[i][1], 0, 1};
            const float n[4] = {0, 0, 1, 0};
            const float index[4] = {float(indices[i][0]), float(indices[i][1]), 0, 0};
            h.setInput(1, i, w);
            h.setInput(2, i, index);
            h.setInput(3, i, n);
        }
        h.run();
        for (int i = 0; i < sw::kShaderBlock; ++i) {
            for (int j = 0; j < 3; ++j) {
                float expected = 0.0f;
                for (int k = 0; k < 2; ++k) {
                    const float* row = bones[indices[i][k] / 3][j];
                    expected += weights[i][k] * (positions[i][0] * row[0] + positions[i][1] * row[1] +
                                                 positions[i][2] * row[2] + positions[i][3] * row[3]);
                }
                float got = h.slot(sw::kSlotOutPosition).c[j][i];
                EXPECT_NEAR(got, expected, 1e-4f) << "vertex " << i << " lane " << j;
                results[form].push_back(got);
            }
            EXPECT_EQ(h.slot(sw::kSlotOutPosition).c[3][i], 1.0f);
        }
    }
    EXPECT_EQ(results[0], results[1]);
}

}  // namespace
