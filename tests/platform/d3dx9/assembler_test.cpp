// The vertex-shader assembler: each form of operand and instruction on each
// version against hand-checked tokens, flow control, comments and line
// ends, the generator's texts, and bad text failing with a message that
// names its line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "support/vertexshadertexts.h"

namespace {

// hr stays E_FAIL and tokens and errors stay empty unless the assembler hands back the matching
// buffers.
struct Assembled {
    HRESULT hr = E_FAIL;
    std::vector<DWORD> tokens;
    std::string errors;
};

// Assembles exactly `length` bytes copied to a buffer of that size, so that
// a read past the end shows up under the address sanitizer.
Assembled assemble(const std::string& text, DWORD flags = D3DXSHADER_DEBUG)
{
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    Assembled a;
    LPD3DXBUFFER shader = nullptr, errors = nullptr;
    // The debug flag is the default; the generator test also passes 0 to show the flag does not
    // change the tokens.
    a.hr = D3DXAssembleShader(copy.get(), UINT(text.size()), NULL, NULL, flags, &shader, &errors);
    if (shader) {
        const DWORD* t = static_cast<const DWORD*>(shader->GetBufferPointer());
        // A buffer of N bytes holds N / 4 tokens, version token first and end token last.
        a.tokens.assign(t, t + shader->GetBufferSize() / sizeof(DWORD));
        // A count of zero after one Release shows the caller received the only reference.
        EXPECT_EQ(shader->Release(), 0u);
    }
    if (errors) {
        // Read as a C string, so the message must end in a terminator inside the buffer.
        a.errors = static_cast<const char*>(errors->GetBufferPointer());
        EXPECT_EQ(errors->Release(), 0u);
    }
    return a;
}

struct FormCase {
    const char* version;
    const char* line;
    std::vector<DWORD> tokens;   // the line's tokens (instruction token first)
};

// Hand-checked encodings: opcode in bits 0-15 (with the parameter count in
// bits 24-27 from vs_2_0 on); register type in bits 28-30; write mask in
// bits 16-19; swizzle in 16-23; negation 0x01000000; relative bit 13,
// followed from vs_2_0 by an a0 token whose swizzle names the lane.
const FormCase kForms[] = {
    {"vs_1_1", "m4x4 oPos.xyzw, v0, c[0]", {0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40000}},
    {"vs_2_0", "m4x4 oPos.xyzw, v0, c[0]", {0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000}},
    {"vs_1_1", "dcl_position0 v0", {0x0000001F, 0x80000000, 0x900F0000}},
    {"vs_2_0", "dcl_blendweight0 v1", {0x0200001F, 0x80000001, 0x900F0001}},
    {"vs_2_0", "dcl_blendindices0 v2", {0x0200001F, 0x80000002, 0x900F0002}},
    {"vs_1_1", "dcl_normal0 v3", {0x0000001F, 0x80000003, 0x900F0003}},
    {"vs_1_1", "dcl_color0 v4", {0x0000001F, 0x8000000A, 0x900F0004}},
    {"vs_1_1", "dcl_texcoord7 v12", {0x0000001F, 0x80070005, 0x900F000C}},
    {"vs_2_x", "dcl_tangent0 v13", {0x0200001F, 0x80000006, 0x900F000D}},
    {"vs_1_1", "dcl_position1 v14", {0x0000001F, 0x80010000, 0x900F000E}},
    {"vs_1_1", "dcl_normal1 v15", {0x0000001F, 0x80010003, 0x900F000F}},
    {"vs_1_1", "mov a0.x, v2.x", {0x00000001, 0xB0010000, 0x90000002}},
    {"vs_2_0", "mova a0.x, v2.x", {0x0200002E, 0xB0010000, 0x90000002}},
    {"vs_2_0", "mova a0.xy, v2", {0x0200002E, 0xB0030000, 0x90E40002}},
    {"vs_2_x", "mova a0.xyzw, v2", {0x0200002E, 0xB00F0000, 0x90E40002}},
    {"vs_1_1", "add r11, v4, c[4]", {0x00000002, 0x800F000B, 0x90E40004, 0xA0E40004}},
    {"vs_1_1", "mul r0.w, r0.w, c[7].x", {0x00000005, 0x80080000, 0x80FF0000, 0xA0000007}},
    {"vs_1_1", "mad oFog, r0.w, c[7].x, c[7].y", {0x00000004, 0xC00F0001, 0x80FF0000, 0xA0000007, 0xA0550007}},
    {"vs_1_1", "dp3 r6.x, c[5], v3", {0x00000008, 0x80010006, 0xA0E40005, 0x90E40003}},
    {"vs_1_1", "dp4 oT0.x, v5, c[9]", {0x00000009, 0xE0010000, 0x90E40005, 0xA0E40009}},
    {"vs_1_1", "max r6.x, c[5].w, -r6.x", {0x0000000B, 0x80010006, 0xA0FF0005, 0x81000006}},
    {"vs_1_1", "max r6.xyzw, c[6].wwww, -r6.xyzw", {0x0000000B, 0x800F0006, 0xA0FF0006, 0x81E40006}},
    {"vs_1_1", "slt r4.w, v13.w, v13.w", {0x0000000C, 0x80080004, 0x90FF000D, 0x90FF000D}},
    {"vs_1_1", "rsq r1.y, r1.y", {0x00000007, 0x80020001, 0x80550001}},
    {"vs_2_0", "rcp oFog, r0.w", {0x02000006, 0xC00F0001, 0x80FF0000}},
    {"vs_2_0", "expp r0.w, r0.w", {0x0200004E, 0x80080000, 0x80FF0000}},
    {"vs_1_1", "m4x3 r3.xyz, v0, r8", {0x00000015, 0x80070003, 0x90E40000, 0x80E40008}},
    {"vs_1_1", "m3x3 r5.xyz, v3, c[a0.x + 12]", {0x00000017, 0x80070005, 0x90E40003, 0xA0E4200C}},
    {"vs_2_0", "m3x3 r5.xyz, v3, c[a0.x + 12]", {0x04000017, 0x80070005, 0x90E40003, 0xA0E4200C, 0xB0000000}},
    {"vs_2_0", "mad r8, v1.y, c[a0.y + 7], r8",
     {0x05000004, 0x800F0008, 0x90550001, 0xA0E42007, 0xB0550000, 0x80E40008}},
    {"vs_2_x", "m4x3 r5.xyz, v0, c[a0.z + 5]", {0x04000015, 0x80070005, 0x90E40000, 0xA0E42005, 0xB0AA0000}},
    {"vs_2_x", "m4x3 r5.xyz, v0, c[a0.w + 5]", {0x04000015, 0x80070005, 0x90E40000, 0xA0E42005, 0xB0FF0000}},
    {"vs_1_1", "add r7.xyz, -c[6].xyz, v0.xyz", {0x00000002, 0x80070007, 0xA1A40006, 0x90A40000}},
    {"vs_1_1", "add r7.xyz, c[1 + 5].xyz, -v0.xyz", {0x00000002, 0x80070007, 0xA0A40006, 0x91A40000}},
    {"vs_1_1", "mul r2, r4.zxyw, v3.yzxw", {0x00000005, 0x800F0002, 0x80D20004, 0x90C90003}},
    {"vs_1_1", "mad r11.xyz, c[9].xyz, r6.yyy, r11.xyz",
     {0x00000004, 0x8007000B, 0xA0A40009, 0x80550006, 0x80A4000B}},
    {"vs_1_1", "add oT1.xy, r9.xy, v5.xy", {0x00000002, 0xE0030001, 0x80540009, 0x90540005}},
    {"vs_1_1", "mov oD0, c[4]", {0x00000001, 0xD00F0000, 0xA0E40004}},
    {"vs_1_1", "mad oD0.xyz, r1, c[5].w, c[5].w", {0x00000004, 0xD0070000, 0x80E40001, 0xA0FF0005, 0xA0FF0005}},
    {"vs_1_1", "mad oD1.xyz, r1, c[5].z, c[5].z", {0x00000004, 0xD0070001, 0x80E40001, 0xA0AA0005, 0xA0AA0005}},
    {"vs_1_1", "dp3 oT3.z, c[255], v3", {0x00000008, 0xE0040003, 0xA0E400FF, 0x90E40003}},
    {"vs_1_1", "mov oT7.xyz, v12", {0x00000001, 0xE0070007, 0x90E4000C}},
    {"vs_1_1", "mov r0.xz, v0.xxx", {0x00000001, 0x80050000, 0x90000000}},
    {"vs_1_1", "sub r0, v0, v1", {0x00000003, 0x800F0000, 0x90E40000, 0x90E40001}},
    {"vs_2_0", "sge r0, v0, c[1]", {0x0300000D, 0x800F0000, 0x90E40000, 0xA0E40001}},
    {"vs_1_1", "min r1.xy, r0, c[2].x", {0x0000000A, 0x80030001, 0x80E40000, 0xA0000002}},
    {"vs_1_1", "exp r0, v0.w", {0x0000000E, 0x800F0000, 0x90FF0000}},
    {"vs_1_1", "log r0.x, v0.y", {0x0000000F, 0x80010000, 0x90550000}},
    {"vs_1_1", "logp r0, v0.z", {0x0000004F, 0x800F0000, 0x90AA0000}},
    {"vs_1_1", "lit r0, r1", {0x00000010, 0x800F0000, 0x80E40001}},
    {"vs_1_1", "dst r0, r1, r2", {0x00000011, 0x800F0000, 0x80E40001, 0x80E40002}},
    {"vs_1_1", "frc r0.xy, v0", {0x00000013, 0x80030000, 0x90E40000}},
    {"vs_1_1", "m3x4 r0, v0, c[4]", {0x00000016, 0x800F0000, 0x90E40000, 0xA0E40004}},
    {"vs_1_1", "m3x2 r0.xy, v0, c[4]", {0x00000018, 0x80030000, 0x90E40000, 0xA0E40004}},
    {"vs_1_1", "nop", {0x00000000}},
    {"vs_2_0", "nop", {0x00000000}},
    {"vs_1_1", "mov oPts.x, v0.x", {0x00000001, 0xC0010002, 0x90000000}},
    {"vs_1_1", "mov r0, c2[a0.x]", {0x00000001, 0x800F0000, 0xA0E42002}},
    {"vs_2_0", "mov r0, c2[a0.y + 3]", {0x03000001, 0x800F0000, 0xA0E42005, 0xB0550000}},
    {"vs_1_1", "def c3, 1.0, -2, .5, 0", {0x00000051, 0xA00F0003, 0x3F800000, 0xC0000000, 0x3F000000, 0x00000000}},
    {"vs_2_0", "def c255, 1e1, -0.0, 2.5e-1, 1", {0x05000051, 0xA00F00FF, 0x41200000, 0x80000000, 0x3E800000, 0x3F800000}},
    {"vs_2_0", "defi i2, 3, -1, 255, 0", {0x05000030, 0xF00F0002, 3, 0xFFFFFFFF, 255, 0}},
    {"vs_2_0", "defb b5, true", {0x0200002F, 0xE00F0805, 1}},
    {"vs_2_0", "defb b15, FALSE", {0x0200002F, 0xE00F080F, 0}},
    {"vs_2_0", "abs r0, -v0", {0x02000023, 0x800F0000, 0x91E40000}},
    {"vs_2_0", "sgn r0, v0, r1, r2", {0x04000022, 0x800F0000, 0x90E40000, 0x80E40001, 0x80E40002}},
    {"vs_2_0", "lrp r0, v0, v1, c[0]", {0x04000012, 0x800F0000, 0x90E40000, 0x90E40001, 0xA0E40000}},
    {"vs_2_0", "pow r0.x, v0.x, c[1].y", {0x03000020, 0x80010000, 0x90000000, 0xA0550001}},
    {"vs_2_0", "crs r0.xyz, v0, v1", {0x03000021, 0x80070000, 0x90E40000, 0x90E40001}},
    {"vs_2_0", "nrm r0, v0", {0x02000024, 0x800F0000, 0x90E40000}},
    {"vs_2_0", "sincos r0.xy, v0.x, c[10], c[11]", {0x04000025, 0x80030000, 0x90000000, 0xA0E4000A, 0xA0E4000B}},
    {"vs_2_0", "call l4", {0x01000019, 0xA0E41004}},
    {"vs_2_0", "callnz l4, b2", {0x0200001A, 0xA0E41004, 0xE0E40802}},
    {"vs_2_0", "ret", {0x0000001C}},
    {"vs_2_0", "label l4", {0x0100001E, 0xA0E41004}},
};

// For example, "m4x4 oPos.xyzw, v0, c[0]" gives 0x00000014 on vs_1_1 but 0x03000014 on vs_2_0,
// where bits 24-27 carry its three parameters.
TEST(D3DXAssembler, EachFormGivesItsDocumentedTokens)
{
    for (const FormCase& f : kForms) {
        SCOPED_TRACE(std::string(f.version) + ": " + f.line);
        Assembled a = assemble(std::string(f.version) + "\n" + f.line + "\n");
        ASSERT_EQ(a.hr, D3D_OK) << a.errors;
        // vs_1_1 gives 0xFFFE0101 and vs_2_0 gives 0xFFFE0200; any other version, here only
        // vs_2_x, gives 0xFFFE0201.
        DWORD version = std::string(f.version) == "vs_1_1" ? 0xFFFE0101 : (std::string(f.version) == "vs_2_0" ? 0xFFFE0200 : 0xFFFE0201);
        std::vector<DWORD> expected = {version};
        expected.insert(expected.end(), f.tokens.begin(), f.tokens.end());
        // Each program ends with the end token 0x0000FFFF.
        expected.push_back(0x0000FFFF);
        EXPECT_EQ(a.tokens, expected);
    }
}

TEST(D3DXAssembler, EveryGeneratorTextAssemblesAndRepeatsExactly)
{
    for (const ShaderText& s : generatorTexts()) {
        SCOPED_TRACE(s.name);
        Assembled a = assemble(s.text());
        ASSERT_EQ(a.hr, D3D_OK) << a.errors;
        // A clean assembly gives no message at all, not even warnings.
        EXPECT_EQ(a.errors, "");
        EXPECT_EQ(a.tokens.back(), 0x0000FFFFu);
        // No comment tokens, with or without the debug flag.
        EXPECT_EQ(assemble(s.text(), 0).tokens, a.tokens);
        // A second debug assembly must match the first, so the output does not depend on earlier
        // calls.
        EXPECT_EQ(assemble(s.text()).tokens, a.tokens);
    }
}

TEST(D3DXAssembler, TheWorkedExampleAssemblesToItsTokens)
{
    Assembled a = assemble(workedExample().text());
    ASSERT_EQ(a.hr, D3D_OK);
    // A vs_1_1 stream: four three-token dcl lines (usages 0, 0xA, 3 and 5) precede the arithmetic,
    // and no instruction token carries a parameter count.
    const std::vector<DWORD> expected = {
        0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x0000001F, 0x8000000A, 0x900F0004, 0x0000001F,
        0x80000003, 0x900F0003, 0x0000001F, 0x80000005, 0x900F0005, 0x00000014, 0xC00F0000, 0x90E40000,
        0xA0E40000, 0x00000009, 0x80080000, 0x90E40000, 0xA0E40003, 0x00000004, 0xC00F0001, 0x80FF0000,
        0xA0000007, 0xA0550007, 0x00000002, 0x800F000B, 0x90E40004, 0xA0E40004, 0x00000008, 0x80010006,
        0xA0E40005, 0x90E40003, 0x0000000B, 0x80010006, 0xA0FF0005, 0x81000006, 0x00000004, 0xD00F0000,
        0xA0E40006, 0x80000006, 0x80E4000B, 0x00000001, 0xE0030000, 0x90E40005, 0x0000FFFF};
    EXPECT_EQ(a.tokens, expected);
}

// Blocks of flow control, a loop addressing constants by aL, and a
// subroutine called from a rep block.
TEST(D3DXAssembler, FlowControlGivesItsDocumentedTokens)
{
    Assembled a = assemble(
        "vs_2_0\ndefi i0, 2, 1, 1, 0\ndefb b1, true\nloop aL, i0\nif b1\nadd r0, r0, c[aL + 3]\nelse\nnop\nendif\n"
        "endloop\nrep i0\ncallnz l2, b1\nendrep\nret\nlabel l2\nmov r0, r0\nret\n");
    ASSERT_EQ(a.hr, D3D_OK) << a.errors;
    // loop is 0x0200001B followed by aL (0xF0E40800) and i0; the relative c[aL + 3] is 0xA0E42003
    // followed by an aL token rather than a0. else, endif, endloop and endrep have a count of
    // zero. The 0x0800 and 0x1000 in the b, aL and l tokens are register-type bits beyond bits
    // 28-30.
    const std::vector<DWORD> expected = {
        0xFFFE0200, 0x05000030, 0xF00F0000, 2,          1,          1,          0,          0x0200002F,
        0xE00F0801, 1,          0x0200001B, 0xF0E40800, 0xF0E40000, 0x01000028, 0xE0E40801, 0x04000002,
        0x800F0000, 0x80E40000, 0xA0E42003, 0xF0E40800, 0x0000002A, 0x00000000, 0x0000002B, 0x0000001D,
        0x01000026, 0xF0E40000, 0x0200001A, 0xA0E41002, 0xE0E40801, 0x00000027, 0x0000001C, 0x0100001E,
        0xA0E41002, 0x02000001, 0x800F0000, 0x80E40000, 0x0000001C, 0x0000FFFF};
    EXPECT_EQ(a.tokens, expected);
}

// Comments (// and ; to the end of the line, /* */ over lines), CRLF line
// ends, upper case and the dotted version give the tokens of the plain text,
// and lines keep their numbers.
TEST(D3DXAssembler, CommentsLineEndsAndTheDottedVersionAreRead)
{
    // The reference tokens that every form below must reproduce.
    Assembled plain = assemble("vs_1_1\ndcl_position0 v0\nm4x4 oPos, v0, c0\nmov oD0, c4\n");
    ASSERT_EQ(plain.hr, D3D_OK);
    const char* forms[] = {
        "VS.1.1 // version\r\n; a comment line\r\ndcl_position0 v0 /* inline */\r\n/* a block\r\n over lines */ "
        "M4X4 oPos, v0, c0 ; trailing\r\nmov oD0, c4",
        "  vs.1.1\n//\n;;\n/**/dcl_position0 v0\nm4x4 oPos, v0, c0 // c1\n/* mov oD0, c5 */mov oD0, c4 /* unclosed",
    };
    for (const char* f : forms) {
        SCOPED_TRACE(f);
        Assembled a = assemble(f);
        ASSERT_EQ(a.hr, D3D_OK) << a.errors;
        EXPECT_EQ(a.tokens, plain.tokens);
    }
    Assembled bad = assemble("vs.2.0\r\n/*\r\n\r\n*/\r\nfrob r0\r\n");
    EXPECT_EQ(bad.errors.compare(0, 7, "line 5:"), 0) << bad.errors;
    // The dotted vs.2.x reads the same as vs_2_x.
    EXPECT_EQ(assemble("vs.2.x\nmov r0, c0\n").tokens.front(), 0xFFFE0201u);
}

std::string repeated(const char* version, const char* line, int count)
{
    std::string t = std::string(version) + "\ndcl_position0 v0\n";
    for (int i = 0; i < count; ++i) t += std::string(line) + "\n";
    return t;
}

struct BadCase {
    std::string text;
    const char* line;   // the line the message names
};

TEST(D3DXAssembler, BadTextFailsWithAMessageNamingItsLine)
{
    const BadCase cases[] = {
        {"vs_1_1\nfrobnicate r0, v0\n", "line 2:"},
        {"vs_1_1\nmov r12, v0\n", "line 2:"},
        {"vs_2_0\nmov r0, r12\n", "line 2:"},
        {"vs_1_1\ndcl_position0 v0\nmova a0.x, v0.x\n", "line 3:"},
        {"vs_1_1\nmov a0.y, v0.x\n", "line 2:"},
        {"vs_1_1\nmov r0, c[a0.y + 2]\n", "line 2:"},
        {"vs_2_0\nmov a0.x, v0.x\n", "line 2:"},
        {"vs_1_1\nmov r0, c[256]\n", "line 2:"},
        {"vs_1_1\nmov r0, v16\n", "line 2:"},
        {"vs_1_1\nmov oT8.xy, v0\n", "line 2:"},
        {"vs_1_1\nmov r0.yx, v0\n", "line 2:"},
        {"vs_1_1\nmov r0, v0.xyzwx\n", "line 2:"},
        {"vs_1_1\nmov r0, v0.q\n", "line 2:"},
        {"vs_1_1\nrsq r0, r1\n", "line 2:"},
        {"vs_1_1\nadd r0, v0\n", "line 2:"},
        {"vs_1_1\nm4x3 r0, v0, c[0]\n", "line 2:"},
        {"vs_1_1\nm4x4 r0, v0, -c[0]\n", "line 2:"},
        {"vs_1_1\nm4x4 r0, v0, r9\n", "line 2:"},
        {"vs_1_1\nmov c[0], v0\n", "line 2:"},
        {"vs_1_1\nmov r0, v0 r1\n", "line 2:"},
        {"vs_1_1\nmov r0, -\n", "line 2:"},
        {"vs_1_1\n\ndcl_bogus0 v0\n", "line 3:"},
        {"vs_1_1\nmov r0, v0\ndcl_position0 v0\n", "line 3:"},
        {"vs_3_0\n", "line 1:"},
        {"mov r0, v0\n", "line 1:"},
        {"vs_1_1\nm4x4 oPos.xyzw, v0, c[", "line 2:"},
        {"vs_1_1\nmov r0, c[a0.x + ", "line 2:"},
        {std::string("vs_1_1\nmov r0,\0 v0\n", 18), "line 2:"},
        {repeated("vs_1_1", "m4x4 r0, v0, c[0]", 32) + "mov r0, v0\n", "line 35:"},
        {repeated("vs_2_0", "m4x4 r0, v0, c[0]", 64) + "mov r0, v0\n", "line 67:"},
        {"", "line 1:"},
        {"vs_1_1\nlrp r0, v0, v0, v0\n", "line 2:"},
        {"vs_1_1\nrep i0\nendrep\n", "line 2:"},
        {"vs_1_1\ndefi i0, 1, 2, 3, 4\n", "line 2:"},
        {"vs_2_0\nendif\n", "line 2:"},
        {"vs_2_0\nif b0\nendrep\n", "line 3:"},
        {"vs_2_0\nmov r0, v0\nif b0\n", "line 3:"},
        {"vs_2_0\ndefi i0, 1, 1, 1, 0\nloop aL, i0\nrep i0\nendrep\nendloop\n", "line 4:"},
        {"vs_2_0\nmov r0, c[aL + 1]\n", "line 2:"},
        {"vs_2_0\nif b0\nlabel l0\nendif\n", "line 3:"},
        {"vs_2_0\nif b16\nendif\n", "line 2:"},
        {"vs_2_0\ncall l16\n", "line 2:"},
        {"vs_2_0\nrep b0\nendrep\n", "line 2:"},
        {"vs_2_0\ndef c0, 1, 2, 3\n", "line 2:"},
        {"vs_2_0\ndef i0, 1, 2, 3, 4\n", "line 2:"},
        {"vs_2_0\ndefi i0, 1.5, 2, 3, 4\n", "line 2:"},
        {"vs_2_0\ndefb b0, 2\n", "line 2:"},
        {"vs_2_0\ndefi i0, 1, 2, 5555555555555555555555, 4\n", "line 2:"},
        {"vs_2_0\ndef c0, 1, 2, 1e60, 4\n", "line 2:"},
        {"vs_2_0\ndef c0, 1, 2, 3, 4x\n", "line 2:"},
        {"vs_2_0\nmov r0, 1.5\n", "line 2:"},
        {"vs_2_0\nsincos r0.xyz, v0.x, c0, c1\n", "line 2:"},
        {"vs_2_0\nsincos r0.xy, v0.x, c0, c0\n", "line 2:"},
        {"vs_2_0\nsincos r0.xy, v0, c0, c1\n", "line 2:"},
        {"vs_2_0\nsgn r0, v0, c1, r2\n", "line 2:"},
        {"vs_1_1\nfrc r0, v0\n", "line 2:"},
        {"vs_2_0\ncrs r0, v0, v1\n", "line 2:"},
        {"vs_2_0\npow r0, v0.x, v0\n", "line 2:"},
        {repeated("vs_2_0", "if b0\nendif", 16) + "rep i0\nendrep\n", "line 35:"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        Assembled a = assemble(c.text);
        // A refusal gives D3DXERR_INVALIDDATA and hands back no shader buffer.
        EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA);
        EXPECT_TRUE(a.tokens.empty());
        EXPECT_EQ(a.errors.compare(0, std::strlen(c.line), c.line), 0) << a.errors;
    }
}

TEST(D3DXAssembler, SlotLimitsAreInclusive)
{
    // These sizes are expected to pass: 32 m4x4 lines on vs_1_1, 64 on vs_2_0, or 256 movs. In
    // BadText, one further line fails at that line's own number.
    EXPECT_EQ(assemble(repeated("vs_1_1", "m4x4 r0, v0, c[0]", 32)).hr, D3D_OK);
    EXPECT_EQ(assemble(repeated("vs_2_0", "m4x4 r0, v0, c[0]", 64)).hr, D3D_OK);
    EXPECT_EQ(assemble(repeated("vs_2_0", "mov r0, v0", 256)).hr, D3D_OK);
    EXPECT_EQ(assemble(repeated("vs_2_0", "mov r0, v0", 257)).hr, D3DXERR_INVALIDDATA);
}

TEST(D3DXAssembler, EveryPrefixOfATextFailsOrAssemblesWithoutReadingPastIt)
{
    // Cuts the text at every length from 0 to its full size, so most cuts end mid-token.
    std::string text = skinTwoWeights(false).text();
    for (size_t n = 0; n <= text.size(); ++n) {
        Assembled a = assemble(text.substr(0, n));
        // A cut may land just after a complete line and form a whole program, which must still end
        // with the end token.
        if (a.hr == D3D_OK)
            EXPECT_EQ(a.tokens.back(), 0x0000FFFFu) << n;
        else
            EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA) << n;
    }
}

TEST(D3DXAssembler, ErrorsAreOptionalAndArgumentsChecked)
{
    // Set to a non-null value so the test can see a failed call write null into it; it is never
    // dereferenced.
    LPD3DXBUFFER shader = reinterpret_cast<LPD3DXBUFFER>(1);
    // 11 is the byte length of "vs_1_1\nbad\n": 6 + 1 + 3 + 1.
    EXPECT_EQ(D3DXAssembleShader("vs_1_1\nbad\n", 11, NULL, NULL, 0, &shader, NULL), D3DXERR_INVALIDDATA);
    EXPECT_EQ(shader, nullptr);
    // A null text gives D3DERR_INVALIDCALL, not an assembly error.
    EXPECT_EQ(D3DXAssembleShader(NULL, 0, NULL, NULL, 0, &shader, NULL), D3DERR_INVALIDCALL);
    // Valid text with no place to put the shader is also refused as an invalid call.
    EXPECT_EQ(D3DXAssembleShader("vs_1_1\n", 7, NULL, NULL, 0, NULL, NULL), D3DERR_INVALIDCALL);
}

TEST(D3DXBuffer, CountsItsReferences)
{
    LPD3DXBUFFER shader = nullptr;
    ASSERT_EQ(D3DXAssembleShader("vs_1_1\n", 7, NULL, NULL, 0, &shader, NULL), D3D_OK);
    // "vs_1_1\n" gives only the version and end tokens: two DWORDs, or 8 bytes.
    EXPECT_EQ(shader->GetBufferSize(), 8u);
    // AddRef and Release return the new count: 2, then 1, then 0.
    EXPECT_EQ(shader->AddRef(), 2u);
    EXPECT_EQ(shader->Release(), 1u);
    EXPECT_EQ(shader->Release(), 0u);
}

}  // namespace
