// layout_test.cpp - the platform's documented numbers and record layouts
// that reach files, device reports and the driver's error texts: format
// codes (FourCC included), declaration types and usages, result codes and
// the field order of the capability record.
#include <cstddef>

#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

// Each enumerator's numeric value is checked on its own, because these numbers are written into
// files and reports.
TEST(D3D9LayoutTest, FormatCodesAreThePlatformsNumbers)
{
    struct Case {
        D3DFORMAT format;
        DWORD value;
    } cases[] = {
        {D3DFMT_R8G8B8, 20},       {D3DFMT_A8R8G8B8, 21},     {D3DFMT_X8R8G8B8, 22},     {D3DFMT_R5G6B5, 23},
        {D3DFMT_X1R5G5B5, 24},     {D3DFMT_A1R5G5B5, 25},     {D3DFMT_A4R4G4B4, 26},     {D3DFMT_R3G3B2, 27},
        {D3DFMT_A8, 28},           {D3DFMT_A8R3G3B2, 29},     {D3DFMT_X4R4G4B4, 30},     {D3DFMT_A2B10G10R10, 31},
        {D3DFMT_A8B8G8R8, 32},     {D3DFMT_X8B8G8R8, 33},     {D3DFMT_A2R10G10B10, 35},  {D3DFMT_A16B16G16R16, 36},
        {D3DFMT_P8, 41},           {D3DFMT_L8, 50},           {D3DFMT_A8L8, 51},         {D3DFMT_A4L4, 52},
        {D3DFMT_V8U8, 60},         {D3DFMT_L6V5U5, 61},       {D3DFMT_X8L8V8U8, 62},     {D3DFMT_Q8W8V8U8, 63},
        {D3DFMT_L16, 81},          {D3DFMT_CxV8U8, 117},      {D3DFMT_DXT1, 0x31545844}, {D3DFMT_DXT2, 0x32545844},
        {D3DFMT_DXT3, 0x33545844}, {D3DFMT_DXT4, 0x34545844}, {D3DFMT_DXT5, 0x35545844}, {D3DFMT_D16_LOCKABLE, 70},
        {D3DFMT_D32, 71},          {D3DFMT_D15S1, 73},        {D3DFMT_D24S8, 75},        {D3DFMT_D24X8, 77},
        {D3DFMT_D24X4S4, 79},      {D3DFMT_D16, 80},          {D3DFMT_INDEX16, 101},     {D3DFMT_INDEX32, 102},
    };
    for (const Case &c : cases) EXPECT_EQ((DWORD)c.format, c.value);
}

TEST(D3D9LayoutTest, DeclarationTypesAndUsagesAreThePlatformsNumbers)
{
    const D3DDECLTYPE types[] = {
        D3DDECLTYPE_FLOAT1,   D3DDECLTYPE_FLOAT2,   D3DDECLTYPE_FLOAT3,    D3DDECLTYPE_FLOAT4,   D3DDECLTYPE_D3DCOLOR,
        D3DDECLTYPE_UBYTE4,   D3DDECLTYPE_SHORT2,   D3DDECLTYPE_SHORT4,    D3DDECLTYPE_UBYTE4N,  D3DDECLTYPE_SHORT2N,
        D3DDECLTYPE_SHORT4N,  D3DDECLTYPE_USHORT2N, D3DDECLTYPE_USHORT4N,  D3DDECLTYPE_UDEC3,    D3DDECLTYPE_DEC3N,
        D3DDECLTYPE_FLOAT16_2, D3DDECLTYPE_FLOAT16_4, D3DDECLTYPE_UNUSED,
    };
    // The array lists the declaration types in order, so each must equal its own index, from 0 up
    // to 17 for D3DDECLTYPE_UNUSED.
    for (DWORD i = 0; i < sizeof types / sizeof types[0]; ++i) EXPECT_EQ((DWORD)types[i], i);

    // Only the listed usages are checked; the values 4, 7 and 8 between them are not.
    struct Usage {
        D3DDECLUSAGE usage;
        DWORD value;
    } usages[] = {
        {D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_BLENDWEIGHT, 1}, {D3DDECLUSAGE_BLENDINDICES, 2},
        {D3DDECLUSAGE_NORMAL, 3},   {D3DDECLUSAGE_TEXCOORD, 5},    {D3DDECLUSAGE_TANGENT, 6},
        {D3DDECLUSAGE_POSITIONT, 9}, {D3DDECLUSAGE_COLOR, 10},
    };
    for (const Usage &u : usages) EXPECT_EQ((DWORD)u.usage, u.value);

    // The end marker is compared byte for byte. The stream is 0xFF in a little-endian 16-bit
    // field, the offset is 0 and the type is UNUSED, then method, usage and usage index are all 0.
    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    const BYTE endBytes[8] = {0xFF, 0, 0, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&end, endBytes, sizeof endBytes), 0);
}

// Codes are compared as unsigned 32-bit values, so the sign of the failure codes plays no part.
TEST(D3D9LayoutTest, ResultCodesAreThePlatformsNumbers)
{
    struct Case {
        HRESULT result;
        uint32_t value;
    } cases[] = {
        {D3DERR_DEVICELOST, 0x88760868u},       {D3DERR_DEVICENOTRESET, 0x88760869u},
        {D3DERR_NOTAVAILABLE, 0x8876086Au},     {D3DERR_INVALIDCALL, 0x8876086Cu},
        {D3DERR_OUTOFVIDEOMEMORY, 0x8876017Cu}, {D3DOK_NOAUTOGEN, 0x0876086Fu},
        {E_OUTOFMEMORY, 0x8007000Eu},           {E_FAIL, 0x80004005u},
        {E_INVALIDARG, 0x80070057u},            {D3D_OK, 0u},
    };
    for (const Case &c : cases) EXPECT_EQ((uint32_t)c.result, c.value);
    // D3DOK_NOAUTOGEN has the top bit clear (0x0876086F), so SUCCEEDED counts it as success even
    // though it is not D3D_OK.
    EXPECT_TRUE(SUCCEEDED(D3DOK_NOAUTOGEN));
}

// The engine's device report prints the capability record field by field
// in the platform's order.
TEST(D3D9LayoutTest, TheCapabilityRecordKeepsThePlatformsFieldOrder)
{
    // The record is 304 bytes and the last field checked sits at offset 300, so that 4-byte field
    // ends the record.
    EXPECT_EQ(sizeof(D3DCAPS9), 304u);
    struct Field {
        size_t offset;
        size_t expected;
        const char *name;
    } fields[] = {
        {offsetof(D3DCAPS9, DevCaps), 28, "DevCaps"},
        {offsetof(D3DCAPS9, MaxTextureWidth), 88, "MaxTextureWidth"},
        {offsetof(D3DCAPS9, GuardBandLeft), 116, "GuardBandLeft"},
        {offsetof(D3DCAPS9, MaxPointSize), 176, "MaxPointSize"},
        {offsetof(D3DCAPS9, VertexShaderVersion), 196, "VertexShaderVersion"},
        {offsetof(D3DCAPS9, DevCaps2), 212, "DevCaps2"},
        {offsetof(D3DCAPS9, DeclTypes), 236, "DeclTypes"},
        {offsetof(D3DCAPS9, VS20Caps), 248, "VS20Caps"},
        {offsetof(D3DCAPS9, PS20Caps), 264, "PS20Caps"},
        {offsetof(D3DCAPS9, MaxPixelShader30InstructionSlots), 300, "MaxPixelShader30InstructionSlots"},
    };
    // offsetof yields constants, so each expectation compares fixed numbers and prints the field
    // name on a mismatch.
    for (const Field &f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
}

}  // namespace
}  // namespace d3d9test
