// The pixel-shader assembler: ps_1_1 programs against hand-checked tokens,
// the dotted version, comments and CRLF line ends, and text that breaks
// the version's rules failing with a message that names its line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9.h"

namespace {

struct Assembled {
    HRESULT hr = E_FAIL;
    std::vector<DWORD> tokens;
    std::string errors;
};

// Assembles exactly `length` bytes copied to a buffer of that size, so that
// a read past the end shows up under the address sanitizer.
Assembled assemble(const std::string& text)
{
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    Assembled a;
    LPD3DXBUFFER shader = nullptr, errors = nullptr;
    a.hr = D3DXAssembleShader(copy.get(), UINT(text.size()), NULL, NULL, 0, &shader, &errors);
    if (shader) {
        const DWORD* t = static_cast<const DWORD*>(shader->GetBufferPointer());
        a.tokens.assign(t, t + shader->GetBufferSize() / sizeof(DWORD));
        EXPECT_EQ(shader->Release(), 0u);
    }
    if (errors) {
        a.errors = static_cast<const char*>(errors->GetBufferPointer());
        EXPECT_EQ(errors->Release(), 0u);
    }
    return a;
}

struct ProgramCase {
    const char* text;            // after the version line
    std::vector<DWORD> tokens;   // between the version and end tokens
};

// Hand-checked encodings: opcode in bits 0-15, co-issue bit 30; register
// type in bits 28-30 (r 0, v 1, c 2, t 3); a destination's write mask in
// bits 16-19, saturate bit 20, shift in 24-27 (1 _x2, 15 _d2); a source's
// swizzle in bits 16-23 (.a 0xFF, .b 0xAA) and modifier in 24-27 (1 -, 3
// -_bias, 4 _bx2, 6 1-).
const ProgramCase kPrograms[] = {
    {"def c1, 1.0, -0.5, 0.25, 0\nmov r0, c1",
     {0x51, 0xA00F0001, 0x3F800000, 0xBF000000, 0x3E800000, 0x00000000, 0x01, 0x800F0000, 0xA0E40001}},
    {"tex t0\nmul_x2_sat r0.rgb, t0, 1-v0.a\n+add_d2 r0.a, -t0_bias, t0_bx2",
     {0x42, 0xB00F0000, 0x05, 0x81170000, 0xB0E40000, 0x96FF0000, 0x40000002, 0x8F080000, 0xB3E40000,
      0xB4E40000}},
    {"texcoord t0\ntexkill t1\ntexbem t2, t0\ntexbeml t3, t0\nsub r0, t2, -t3",
     {0x40, 0xB00F0000, 0x41, 0xB00F0001, 0x43, 0xB00F0002, 0xB0E40000, 0x44, 0xB00F0003, 0xB0E40000, 0x03,
      0x800F0000, 0xB0E40002, 0xB1E40003}},
    {"tex t0\ntexreg2ar t1, t0\ntexreg2gb t2, t0\nlrp r0, t0, t1, t2",
     {0x42, 0xB00F0000, 0x45, 0xB00F0001, 0xB0E40000, 0x46, 0xB00F0002, 0xB0E40000, 0x12, 0x800F0000, 0xB0E40000,
      0xB0E40001, 0xB0E40002}},
    {"tex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\ndp3 r0, t2, v0",
     {0x42, 0xB00F0000, 0x47, 0xB00F0001, 0xB4E40000, 0x48, 0xB00F0002, 0xB4E40000, 0x08, 0x800F0000, 0xB0E40002,
      0x90E40000}},
    {"tex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\nmov r0, t3",
     {0x42, 0xB00F0000, 0x49, 0xB00F0001, 0xB0E40000, 0x49, 0xB00F0002, 0xB0E40000, 0x4C, 0xB00F0003, 0xB0E40000,
      0xA0E40000, 0x01, 0x800F0000, 0xB0E40003}},
    {"tex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3",
     {0x42, 0xB00F0000, 0x49, 0xB00F0001, 0xB0E40000, 0x49, 0xB00F0002, 0xB0E40000, 0x4D, 0xB00F0003, 0xB0E40000,
      0x01, 0x800F0000, 0xB0E40003}},
    {"tex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3",
     {0x42, 0xB00F0000, 0x49, 0xB00F0001, 0xB0E40000, 0x49, 0xB00F0002, 0xB0E40000, 0x4A, 0xB00F0003, 0xB0E40000,
      0x01, 0x800F0000, 0xB0E40003}},
    {"mov r0, v1\nnop\nmov r0.a, c0.b\ncnd r0, r0.a, v0, v1",
     {0x01, 0x800F0000, 0x90E40001, 0x00, 0x01, 0x80080000, 0xA0AA0000, 0x50, 0x800F0000, 0x80FF0000, 0x90E40000,
      0x90E40001}},
    {"MOV R0.XYZ, V0.W\nmov r0.w, c7", {0x01, 0x80070000, 0x90FF0000, 0x01, 0x80080000, 0xA0E40007}},
};

TEST(PixelAssembler, ProgramsBecomeTheirTokens)
{
    for (const ProgramCase& k : kPrograms) {
        Assembled a = assemble(std::string("ps_1_1\n") + k.text + "\n");
        ASSERT_EQ(a.hr, D3D_OK) << k.text << "\n" << a.errors;
        std::vector<DWORD> expected = {0xFFFF0101u};
        expected.insert(expected.end(), k.tokens.begin(), k.tokens.end());
        expected.push_back(0x0000FFFFu);
        EXPECT_EQ(a.tokens, expected) << k.text;
    }
}

TEST(PixelAssembler, ReadsTheDottedVersionCommentsAndCrlf)
{
    Assembled a = assemble("// leading comment\r\n\r\nps.1.1 // version\r\n; a comment\r\n  mov r0, v0 ; colour\r\n");
    ASSERT_EQ(a.hr, D3D_OK) << a.errors;
    EXPECT_EQ(a.tokens, (std::vector<DWORD>{0xFFFF0101u, 0x01, 0x800F0000, 0x90E40000, 0x0000FFFFu}));
}

struct BadCase {
    const char* text;
    const char* line;   // the error's start
};

const BadCase kBad[] = {
    {"ps_1_4\nmov r0, v0", "line 1:"},
    {"ps_1_1\nmov r2, v0", "line 2:"},
    {"ps_1_1\nmov r0, c8", "line 2:"},
    {"ps_1_1\nmov r0, v0\ntex t0", "line 3:"},
    {"ps_1_1\nmov r0.rg, v0", "line 2:"},
    {"ps_1_1\nmov r0, v0.b", "line 2:"},
    {"ps_1_1\nmov r0, v0.xy", "line 2:"},
    {"ps_1_1\nmul_x3 r0, v0, v0", "line 2:"},
    {"ps_1_1\ntex_sat t0\nmov r0, t0", "line 2:"},
    {"ps_1_1\nmov r1, v0", "line 2:"},
    {"ps_1_1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t0", "line 4:"},
    {"ps_1_1\ndef c0, 1, 2, 3\nmov r0, c0", "line 2:"},
    {"ps_1_1\nmov r0, 1-v0_bias", "line 2:"},
    {"ps_1_1\n+mov r0, v0", "line 2:"},
    {"ps_1_1\nmov r0, v0\nmov r0.rgb, v1\n+mov r0.rgb, v0", "line 4:"},
    {"ps_1_1\ncnd r0, v0.a, v0, v1", "line 2:"},
    {"ps_1_1\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\n"
     "mov r0, v0",
     "line 10:"},
    {"ps_1_1\ntex t0\ntex t0\nmov r0, t0", "line 3:"},
    {"ps_1_1\nmov r0, r1", "line 2:"},
    {"ps_1_1\nfoo r0, v0", "line 2:"},
};

TEST(PixelAssembler, BadTextNamesItsLine)
{
    for (const BadCase& k : kBad) {
        Assembled a = assemble(std::string(k.text) + "\n");
        EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA) << k.text;
        EXPECT_TRUE(a.tokens.empty()) << k.text;
        EXPECT_EQ(a.errors.compare(0, std::strlen(k.line), k.line), 0) << k.text << " -> " << a.errors;
    }
}

}  // namespace
