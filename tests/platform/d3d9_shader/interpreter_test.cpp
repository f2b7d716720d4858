// The vertex-shader interpreter, one instruction at a time: every
// instruction of vs_1_1 and vs_2_0 with its masks, swizzles, negation and
// edge values, relative constant reads in and out of range, destinations
// that are also read, the address register's rounding, constant
// definitions and static flow control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../../platform/d3d9/shader_exec.h"
#include "platform/d3dx9.h"
#include "shader_harness.h"

namespace {

// Infinite expected lanes come from rsq and rcp of a zero constant; such lanes are compared
// exactly, since a tolerance check between two infinities fails.
const float kInf = std::numeric_limits<float>::infinity();
// The two lit cases that raise 2 to a power of +256 or -256 expect 2^127.9961 and its reciprocal,
// so the interpreter must hold the lit power inside ±127.9961 rather than overflow to infinity or
// underflow to zero.
const float kMaxLit = std::exp2(127.9961f);

// One interpreter case. The lines are appended after fixed declarations, and r0 must match in
// every vertex. The expected values follow from the constants as the cases read them: c[0] = (2,
// 3, 4, 5) and c[4] = (1, 2, 3, 4). For example, mad r0, v0, c[0], -v1 gives x = 1 * 2 - 0.25 =
// 1.75.
struct Case {
    const char* version;
    // Instruction lines without the version header or the dcl lines.
    std::vector<const char*> lines;
    // The expected r0 lanes x, y, z, w, with lanes the destination mask leaves unwritten expected
    // at their start value of zero.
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
    // expp: on vs_1_1 (2^floor(x), x - floor(x), 2^x, 1) in the lanes the
    // mask writes; later versions 2^x in every lane written.
    {"vs_1_1", {"expp r0, c[3].x"}, {2, 0.5f, 2.8284271f, 1}},
    {"vs_1_1", {"expp r0.xz, -c[3].x"}, {0.25f, 0, 0.35355339f, 0}},
    {"vs_1_1", {"expp r0.w, c[0].y"}, {0, 0, 0, 1}},
    {"vs_2_0", {"expp r0, c[0].y"}, {8, 8, 8, 8}},
    {"vs_2_0", {"expp r0.zw, -c[1].x"}, {0, 0, 2, 2}},
    {"vs_1_1", {"sub r0, v0, v1"}, {0.75f, -6, 4, -1.5f}},
    {"vs_1_1", {"sub r0, v0, -v1"}, {1.25f, 2, 2, 2.5f}},
    {"vs_1_1", {"min r0, v0, v1"}, {0.25f, -2, -1, 0.5f}},
    {"vs_1_1", {"sge r0, v0, v1"}, {1, 0, 1, 0}},
    {"vs_1_1", {"sge r0, v0, v0"}, {1, 1, 1, 1}},
    {"vs_1_1", {"exp r0, c[0].y"}, {8, 8, 8, 8}},
    {"vs_2_0", {"exp r0.yz, -c[1].x"}, {0, 2, 2, 0}},
    {"vs_1_1", {"log r0, c[1].w"}, {4, 4, 4, 4}},
    {"vs_1_1", {"log r0.x, -c[1].y"}, {-1, 0, 0, 0}},
    {"vs_1_1", {"log r0, c[2].x"}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}},
    {"vs_1_1", {"logp r0, c[1].w"}, {4, 4, 4, 4}},
    {"vs_2_0", {"logp r0.w, c[2].y"}, {0, 0, 0, -FLT_MAX}},
    // lit: (1, N.L clamped, N.H^power where both are positive, 1).
    {"vs_1_1", {"lit r0, v0"}, {1, 1, 0, 1}},
    {"vs_1_1", {"lit r0, v1"}, {1, 0.25f, 16, 1}},
    {"vs_1_1", {"lit r0, -v0"}, {1, 0, 0, 1}},
    {"vs_2_0", {"mov r1, c[4].yyxx", "mul r1.w, r1.w, c[1].w", "mul r1.w, r1.w, c[1].w", "lit r0, r1"},
     {1, 2, kMaxLit, 1}},
    {"vs_2_0", {"mov r1, c[4].yyxx", "mul r1.w, -r1.w, c[1].w", "mul r1.w, r1.w, c[1].w", "lit r0, r1"},
     {1, 2, 1 / kMaxLit, 1}},
    {"vs_1_1", {"dst r0, v0, v1"}, {1, -8, 3, 2}},
    {"vs_1_1", {"dst r0.yw, c[0], c[4]"}, {0, 6, 0, 4}},
    {"vs_1_1", {"frc r0.xy, c[3]"}, {0.5f, 0.5f, 0, 0}},
    {"vs_2_0", {"frc r0, c[3]"}, {0.5f, 0.5f, 0.5f, 0.4f}},
    {"vs_2_0", {"abs r0, -v0"}, {1, 2, 3, 0.5f}},
    {"vs_2_0", {"sgn r0, v0, r1, r2"}, {1, -1, 1, 1}},
    {"vs_2_0", {"sgn r0, -c[2], r1, r2"}, {0, 0, -1, -1}},
    {"vs_2_0", {"lrp r0, c[1].y, v0, v1"}, {0.625f, 1, 1, 1.25f}},
    {"vs_2_0", {"pow r0, c[0].x, c[0].y"}, {8, 8, 8, 8}},
    {"vs_2_0", {"pow r0.x, -c[0].x, c[1].y"}, {1.4142135f, 0, 0, 0}},
    {"vs_2_0", {"crs r0.xyz, v0, v1"}, {-10, 1.75f, 4.5f, 0}},
    {"vs_2_0", {"crs r0.y, v0, -v1"}, {0, -1.75f, 0, 0}},
    {"vs_2_0", {"nrm r0, c[0]"}, {0.3713907f, 0.5570860f, 0.7427813f, 0.9284767f}},
    // sincos: x = cos, y = sin; z and w are left alone.
    {"vs_2_0", {"mov r0, c[4]", "sincos r0.xy, c[1].y, c[5], c[6]"}, {0.8775826f, 0.4794255f, 3, 4}},
    {"vs_2_0", {"sincos r0.y, -c[1].y, c[5], c[6]"}, {0, -0.4794255f, 0, 0}},
    {"vs_1_1", {"nop", "mov r0, v0", "nop"}, {1, -2, 3, 0.5f}},
    {"vs_1_1", {"m4x4 r0, v0, c[4]"}, {8, 18, 28, 38}},
    {"vs_1_1", {"m3x4 r0, v0, c[4]"}, {6, 14, 22, 30}},
    {"vs_2_0", {"m3x2 r0.xy, v0, c[4]"}, {6, 14, 0, 0}},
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
    // Relative constants; outside c0 to c255 reads zero.
    {"vs_1_1", {"mov a0.x, c[2].w", "mov r0, c[a0.x + 2]"}, {1, 2, 3, 4}},
    {"vs_1_1", {"mov a0.x, c[2].w", "mov r0, c2[a0.x]"}, {1, 2, 3, 4}},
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
    // Definitions replace the constant's value, for relative reads too.
    {"vs_1_1", {"def c0, 1.5, -2, 0.25, 8e1", "mov r0, c[0]"}, {1.5f, -2, 0.25f, 80}},
    {"vs_2_0", {"def c10, 9, 8, 7, 6", "mova a0.x, c[0].x", "mov r0, c[a0.x + 8]"}, {9, 8, 7, 6}},
    // Static flow control.
    {"vs_2_0", {"defi i0, 3, 0, 0, 0", "rep i0", "add r0, r0, c[4]", "endrep"}, {3, 6, 9, 12}},
    {"vs_2_0", {"defi i0, 0, 0, 0, 0", "mov r0, c[0]", "rep i0", "add r0, r0, c[4]", "endrep"}, {2, 3, 4, 5}},
    {"vs_2_0", {"defi i1, 3, 4, 1, 0", "loop aL, i1", "add r0, r0, c[aL + 0]", "endloop"}, {15, 18, 21, 24}},
    {"vs_2_0", {"defi i1, 2, 7, -2, 0", "loop aL, i1", "add r0, r0, c0[aL]", "endloop"}, {18, 20, 22, 24}},
    {"vs_2_0", {"defi i1, 2, 3, 2, 0", "loop aL, i1", "mova a0.x, c[0].x", "add r0, r0, c[aL + 2]", "endloop"},
     {18, 20, 22, 24}},
    {"vs_2_0", {"defb b0, true", "if b0", "mov r0, c[4]", "else", "mov r0, c[5]", "endif"}, {1, 2, 3, 4}},
    {"vs_2_0", {"defb b0, false", "if b0", "mov r0, c[4]", "else", "mov r0, c[5]", "endif"}, {5, 6, 7, 8}},
    {"vs_2_0", {"if b3", "mov r0, c[4]", "endif", "add r0, r0, c[0]"}, {2, 3, 4, 5}},
    {"vs_2_0",
     {"defb b1, true", "defi i2, 2, 0, 0, 0", "rep i2", "if b1", "add r0, r0, c[4]", "endif", "endrep"},
     {2, 4, 6, 8}},
    {"vs_2_0", {"call l1", "add r0, r0, c[4]", "ret", "label l1", "mov r0, c[5]", "ret"}, {6, 8, 10, 12}},
    {"vs_2_0",
     {"defb b2, false", "callnz l0, b2", "mov r0.x, c[0].x", "ret", "label l0", "mov r0, c[4]", "ret"},
     {2, 0, 0, 0}},
    {"vs_2_0",
     {"defi i0, 4, 0, 0, 0", "rep i0", "call l3", "endrep", "ret", "label l3", "add r0, r0, c[4]", "ret"},
     {4, 8, 12, 16}},
    // The main program ends at the first label even without ret.
    {"vs_2_0", {"mov r0, c[4]", "label l0", "mov r0, c[5]", "ret"}, {1, 2, 3, 4}},
};

TEST(VertexShaderInterpreter, EachInstructionComputesItsDocumentedResult)
{
    for (const Case& c : kCases) {
        // v0 is declared as position and v1 as blend weight, so harness inputs 0 and 1 feed them
        // in the program's registers.
        std::string text = std::string(c.version) + "\ndcl_position0 v0\ndcl_blendweight0 v1\n";
        for (const char* l : c.lines) text += std::string(l) + "\n";
        // A failure then prints the whole program text, which is the only way to tell which case
        // failed.
        SCOPED_TRACE(text);
        // A new harness for each case keeps temporaries, definitions and a0 from leaking between
        // cases; the add r5 case and every rep case adding into r0 rely on r0 starting at zero.
        ShaderHarness h;
        ASSERT_TRUE(h.load(text));
        // Every vertex of the block gets the same inputs, so one expected r0 holds for all of
        // them.
        h.setInputEverywhere(0, 1, -2, 3, 0.5f);
        h.setInputEverywhere(1, 0.25f, 4, -1, 2);
        h.run();
        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < sw::kShaderBlock; ++i) {
                // Slots are indexed by component first, then by vertex within the block of
                // kShaderBlock.
                float got = h.slot(sw::kSlotTemp).c[lane][i];
                if (std::isinf(c.r0[lane])) {
                    ASSERT_EQ(got, c.r0[lane]) << "lane " << lane;
                } else {
                    // The tolerance is relative with a floor of one. An expected 16 allows 1.6e-4,
                    // while 0.25 allows 1e-5, and a huge value such as the lit maximum scales
                    // accordingly.
                    float tolerance = 1e-5f * std::max(1.0f, std::fabs(c.r0[lane]));
                    ASSERT_NEAR(got, c.r0[lane], tolerance) << "lane " << lane << " vertex " << i;
                }
            }
    }
}

// Outputs keep their start values where the program does not write them;
// an unwritten fog is 0, full fog, as on the platform.
TEST(VertexShaderInterpreter, UnwrittenOutputsHoldTheirStartValues)
{
    ShaderHarness h;
    // Only oT1.xy is written, from v0 = (1, 2, 3, 4); every other output and oT1.zw must keep
    // their start values.
    ASSERT_TRUE(h.load("vs_2_0\ndcl_position0 v0\nmov oT1.xy, v0\n"));
    h.setInputEverywhere(0, 1, 2, 3, 4);
    h.run();
    // Rows follow the slots below: position, fog, color 0, color 1, texture 0, texture 1. The last
    // row is (1, 2) written, then z = 0 and w = 1 kept.
    const float expected[][4] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 2, 0, 1}};
    const int slots[] = {sw::kSlotOutPosition, sw::kSlotOutFog, sw::kSlotOutColor, sw::kSlotOutColor + 1,
                         sw::kSlotOutTex, sw::kSlotOutTex + 1};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 4; ++c)
            if (!(k == 1 && c > 0)) {
                // Vertex 5 stands for the block, since every vertex had the same input.
                EXPECT_EQ(h.slot(slots[k]).c[c][5], expected[k][c]) << k << " " << c;
            }
}

// vs_1_1 loads a0 with mov, rounding down; mova rounds to nearest, halves
// up. c[20 + n] holds n in x.
TEST(VertexShaderInterpreter, TheAddressRegisterRoundsByVersion)
{
    struct Rounding {
        float value;
        int movIndex, movaIndex;
    };
    // Each entry gives what mov and what mova must load into a0. For example, -2.5 floors to -3
    // under mov but rounds half up to -2 under mova, and 0.49 gives 0 under both.
    const Rounding cases[] = {{-2.4f, -3, -2}, {-0.4f, -1, 0}, {1.6f, 1, 2}, {2.5f, 2, 3},
                              {-2.5f, -3, -2}, {3.0f, 3, 3},  {0.49f, 0, 0}};
    for (const Rounding& r : cases) {
        for (bool mova : {false, true}) {
            SCOPED_TRACE(std::to_string(r.value) + (mova ? " mova" : " mov"));
            ShaderHarness h;
            // c[12] to c[27] hold their own offset n in x, so c[a0.x + 20].x returns the loaded
            // index itself. For example, a0 = -3 reads c[17].x = -3.
            for (int n = -8; n < 8; ++n) h.constants[20 + n][0] = float(n);
            // c[9] lies outside c[12] to c[27], so the value being rounded is not overwritten by
            // the table.
            h.constants[9][0] = r.value;
            ASSERT_TRUE(h.load(mova ? "vs_2_0\nmova a0.x, c[9].x\nmov r0, c[a0.x + 20]\n"
                                    : "vs_1_1\nmov a0.x, c[9].x\nmov r0, c[a0.x + 20]\n"));
            h.run();
            EXPECT_EQ(h.slot(sw::kSlotTemp).c[0][7], float(mova ? r.movaIndex : r.movIndex));
        }
    }
}

// Integer and boolean constants come from the caller unless the program
// defines them.
TEST(VertexShaderInterpreter, FlowControlReadsTheIntegerAndBooleanConstants)
{
    // aL runs under i4, and each pass adds c[aL].x when b7 is set, otherwise c[4].x.
    const std::string text = "vs_2_0\nloop aL, i4\nif b7\nadd r0, r0, c[aL + 0]\nelse\nadd r0, r0, c[4]\nendif\n"
                             "endloop\n";
    struct Setting {
        // i4 as (count, start, step, unused), matching the defi i1, 3, 4, 1 case that reads c4 to
        // c6.
        int32_t loop[4];
        int32_t flag;
        float x;
    };
    // c[n].x: c4 = 1, c5 = 5, c6 = 9, c7 = 13; c0 = 2.
    const Setting settings[] = {{{2, 5, 1, 0}, 1, 14}, {{2, 5, 1, 0}, 0, 2}, {{0, 5, 1, 0}, 1, 0},
                                {{-3, 5, 1, 0}, 1, 0}, {{3, 7, -3, 0}, 1, 13 + 1 - 1}, {{1, 0, 0, 0}, 1, 2}};
    for (const Setting& k : settings) {
        SCOPED_TRACE(std::to_string(k.loop[0]) + " " + std::to_string(k.loop[1]) + " " + std::to_string(k.flag));
        ShaderHarness h;
        // The whole four-integer vector is copied, including the unused field.
        std::memcpy(h.integers[4], k.loop, sizeof k.loop);
        h.booleans[7] = k.flag;
        ASSERT_TRUE(h.load(text));
        h.run();
        EXPECT_EQ(h.slot(sw::kSlotTemp).c[0][3], k.x);
    }
    // The caller sets b7 true and a count of 1, but the program's defb and defi must win. The else
    // branch then runs twice, giving r0.x = 1 + 1 = 2, where the caller's values would have given
    // 5.
    ShaderHarness h;
    h.booleans[7] = 1;
    h.integers[4][0] = 1;
    ASSERT_TRUE(h.load("vs_2_0\ndefb b7, false\ndefi i4, 2, 0, 0, 0\nrep i4\nif b7\nmov r0, c[5]\nelse\n"
                       "add r0, r0, c[4]\nendif\nendrep\n"));
    h.run();
    EXPECT_EQ(h.slot(sw::kSlotTemp).c[0][0], 2.0f);
}

// The texts using the rest of both instruction sets assemble, decode and
// run to finite positions.
TEST(VertexShaderInterpreter, TheInstructionSetTextsRun)
{
    for (const ShaderText& t : instructionSetTexts()) {
        SCOPED_TRACE(t.name);
        ShaderHarness h;
        ASSERT_TRUE(h.load(t.text()));
        // Inputs 0 and 3 feed the texts' position and a unit-length vector (0, 0.6, 0.8).
        h.setInputEverywhere(0, 0.5f, -0.25f, 2, 1);
        h.setInputEverywhere(3, 0, 0.6f, 0.8f, 0);
        h.run();
        // Only vertex 0's position is checked, and only for being finite.
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(h.slot(sw::kSlotOutPosition).c[c][0]));
        // writesPointSize is a property of the loaded program, so each text must write the point
        // size somewhere.
        EXPECT_TRUE(h.program.writesPointSize);
    }
}

// Two bone weights blend vertices where blending on the processor puts them,
// alike in the vs_1_1 and vs_2_0 forms of the text.
TEST(VertexShaderInterpreter, TwoWeightSkinningMovesVerticesLikeProcessorBlending)
{
    // Each bone is a 3x4 matrix in three constants, so bone b fills c[7 + 3b] to c[9 + 3b].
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
        // The two weights sum to one. For example, i = 3 gives 0.5 and 0.5.
        weights[i][0] = float(i % 7) / 6.0f, weights[i][1] = 1.0f - weights[i][0];
        // Indices are in constant rows, bone times three, which is why the expected sum divides by
        // three to find the bone.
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
            // Indices go in as floats, as a vertex stream would deliver them.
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
                    // Row j of each bone dotted with the position, weighted and summed, mirrors
                    // blending done on the processor.
                    expected += weights[i][k] * (positions[i][0] * row[0] + positions[i][1] * row[1] +
                                                 positions[i][2] * row[2] + positions[i][3] * row[3]);
                }
                float got = h.slot(sw::kSlotOutPosition).c[j][i];
                EXPECT_NEAR(got, expected, 1e-4f) << "vertex " << i << " lane " << j;
                results[form].push_back(got);
            }
            // The bones carry no fourth row, and w stays 1 through the identity transform.
            EXPECT_EQ(h.slot(sw::kSlotOutPosition).c[3][i], 1.0f);
        }
    }
    // Exact equality: the vs_1_1 and vs_2_0 forms must produce identical floats, not merely close
    // ones.
    EXPECT_EQ(results[0], results[1]);
}

}  // namespace
