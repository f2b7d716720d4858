// Decoding of every vertex element type the engine's declarations use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../../../platform/d3d9/vertex_fetch.h"

namespace {

// Each case puts one element of the named type at offset 0 of a one-vertex stream, bound as
// texture coordinate set 0, and checks all four fetched components. Components the type lacks must
// read 0 for y and z and 1 for w, as the FLOAT1, SHORT2 and DEC3N rows show.
TEST(VertexFetch, ElementTypesDecodeToFloatsWithDefaults)
{
    struct Case {
        const char* name;
        int type;
        // Rows list only the bytes their type reads; aggregate initialisation zero-fills the rest
        // of the 16.
        uint8_t bytes[16];
        float expected[4];
    } cases[] = {
        {"FLOAT1", D3DDECLTYPE_FLOAT1, {0, 0, 0xC0, 0x3F}, {1.5f, 0, 0, 1}},
        {"FLOAT2", D3DDECLTYPE_FLOAT2, {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}, {1, -2, 0, 1}},
        {"D3DCOLOR (b, g, r, a in memory)", D3DDECLTYPE_D3DCOLOR, {0x00, 0x33, 0xFF, 0x80}, {1, 0.2f, 0, 128 / 255.0f}},
        {"UBYTE4", D3DDECLTYPE_UBYTE4, {1, 2, 3, 250}, {1, 2, 3, 250}},
        {"UBYTE4N", D3DDECLTYPE_UBYTE4N, {0, 51, 255, 102}, {0, 0.2f, 1, 0.4f}},
        {"SHORT2", D3DDECLTYPE_SHORT2, {0xFF, 0xFF, 0x10, 0x00}, {-1, 16, 0, 1}},
        {"SHORT4", D3DDECLTYPE_SHORT4, {1, 0, 2, 0, 3, 0, 0xFE, 0xFF}, {1, 2, 3, -2}},
        {"SHORT2N", D3DDECLTYPE_SHORT2N, {0xFF, 0x7F, 0x01, 0x80}, {1, -1, 0, 1}},
        {"SHORT4N", D3DDECLTYPE_SHORT4N, {0, 0x40, 0, 0xC0, 0, 0, 0xFF, 0x7F}, {16384 / 32767.0f, -16384 / 32767.0f, 0, 1}},
        {"USHORT2N", D3DDECLTYPE_USHORT2N, {0xFF, 0xFF, 0, 0}, {1, 0, 0, 1}},
        {"USHORT4N", D3DDECLTYPE_USHORT4N, {0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, {0, 1, 32767 / 65535.0f, 0}},
        // x = 1, y = 2, z = 1023 in 10-bit fields.
        {"UDEC3", D3DDECLTYPE_UDEC3, {0x01, 0x08, 0xF0, 0x3F}, {1, 2, 1023, 1}},
        // x = 511, y = -511, z = 0.
        {"DEC3N", D3DDECLTYPE_DEC3N, {0xFF, 0x05, 0x08, 0x00}, {1, -1, 0, 1}},
        {"FLOAT16_2", D3DDECLTYPE_FLOAT16_2, {0x00, 0x3C, 0x00, 0xC0}, {1, -2, 0, 1}},
        {"FLOAT16_4", D3DDECLTYPE_FLOAT16_4, {0x00, 0x38, 0, 0, 0x00, 0x7C, 0x01, 0x00}, {0.5f, 0, INFINITY, 5.9604645e-8f}},
    };
    for (const Case& k : cases) {
        sw::StreamView stream;
        stream.data = k.bytes;
        // Size and stride both equal the 16-byte buffer, so exactly one vertex fits and the last
        // readable index must be 0.
        stream.size = sizeof k.bytes;
        stream.stride = sizeof k.bytes;
        // Stream 0, offset 0, default method and TEXCOORD usage index 0, so the decoded value
        // lands in v.tex[0].
        D3DVERTEXELEMENT9 elements[1] = {{0, 0, BYTE(k.type), D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0}};
        sw::VertexInput input;
        ASSERT_TRUE(sw::inputFromDeclaration(elements, 1, &stream, 1, &input)) << k.name;
        // A return of -1 means no vertex fits, as the FVF test below shows; here vertex 0 must
        // fit.
        ASSERT_EQ(sw::lastReadableVertex(input), 0) << k.name;
        sw::FetchedVertex v;
        sw::fetchVertex(input, 0, &v);
        // EXPECT_FLOAT_EQ allows a few units in the last place, so a normalised value computed as
        // 51 / 255 can still match the literal 0.2f. In the D3DCOLOR row the third byte (0xFF)
        // becomes x and the first (0x00) becomes z. In the FLOAT16_4 row infinity must pass
        // through, and w expects 2^-24, the smallest nonzero half-precision subnormal, so
        // subnormal halves must not be flushed to zero.
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(v.tex[0][c], k.expected[c]) << k.name << " component " << c;
    }
}

// Checks that FVF bits are laid out in a fixed order whatever order they are named in: position,
// normal, point size, diffuse, specular, then the texture sets. Each texture set defaults to two
// components unless a TEXCOORDSIZE macro widens it.
TEST(VertexFetch, FvfLaysElementsOutInTheirFixedOrder)
{
    // XYZ | NORMAL | PSIZE | DIFFUSE | SPECULAR | TEX2 with a 3-component second set.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
                      D3DFVF_TEXCOORDSIZE3(1);
    // Floats 0 to 2 are the position, 3 to 5 the normal and 6 the point size. The uninitialised
    // rest of the array is zero.
    float data[16] = {1, 2, 3, 0, 0, -1, 4};
    uint32_t colors[2] = {0xFF102030, 0x80405060};
    // The two colours go in as raw 32-bit words at float slots 7 (diffuse) and 8 (specular).
    std::memcpy(&data[7], colors, 8);
    const float sets[5] = {0.25f, 0.5f, 7, 8, 9};
    // Set 0 takes slots 9 and 10 (0.25, 0.5); set 1 takes slots 11 to 13 (7, 8, 9).
    std::memcpy(&data[9], sets, sizeof sets);
    sw::StreamView stream;
    stream.data = reinterpret_cast<const uint8_t*>(data);
    // 3 + 3 + 1 + 1 + 1 + 2 + 3 = 14 floats, or 56 bytes, per vertex.
    stream.size = 14 * sizeof(float);
    stream.stride = 14 * sizeof(float);
    sw::VertexInput input;
    ASSERT_TRUE(sw::inputFromFvf(fvf, stream, &input));
    EXPECT_EQ(sw::lastReadableVertex(input), 0);
    EXPECT_EQ(input.texCoordComponents[0], 2);
    EXPECT_EQ(input.texCoordComponents[1], 3);
    sw::FetchedVertex v;
    sw::fetchVertex(input, 0, &v);
    EXPECT_FLOAT_EQ(v.position[2], 3);
    // XYZ supplies three components, so w must default to 1.
    EXPECT_FLOAT_EQ(v.position[3], 1);
    EXPECT_FLOAT_EQ(v.normal[2], -1);
    EXPECT_FLOAT_EQ(v.pointSize[0], 4);
    EXPECT_FLOAT_EQ(v.diffuse[0], 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(v.specular[3], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(v.tex[0][1], 0.5f);
    EXPECT_FLOAT_EQ(v.tex[1][2], 9);
    // A stream one byte short of the vertex reads nothing.
    stream.size -= 1;
    ASSERT_TRUE(sw::inputFromFvf(fvf, stream, &input));
    EXPECT_EQ(sw::lastReadableVertex(input), -1);
}

// With XYZBn, n blend-weight floats follow the position. The normal is read after them, so a wrong
// skip would put a 0.5 weight into normal[0].
TEST(VertexFetch, FvfBlendWeightsAreSkippedBeforeTheNormal)
{
    // XYZBn carries n floats of blend weights after the position.
    struct Case {
        DWORD position;
        int weights;
    } cases[] = {{D3DFVF_XYZB1, 1}, {D3DFVF_XYZB2, 2}, {D3DFVF_XYZB3, 3}, {D3DFVF_XYZB4, 4}, {D3DFVF_XYZB5, 5}};
    for (const Case& k : cases) {
        // 12 floats hold the largest case: 3 position, 5 weights and 3 normal is 11.
        float data[12] = {1, 2, 3};
        for (int i = 0; i < k.weights; ++i) data[3 + i] = 0.5f;
        data[3 + k.weights] = 0.25f;
        data[4 + k.weights] = -1.0f;
        data[5 + k.weights] = 0.75f;
        sw::StreamView stream;
        stream.data = reinterpret_cast<const uint8_t*>(data);
        // The stride is exactly one vertex; for n = 5 that is 11 floats, or 44 bytes.
        stream.size = size_t(6 + k.weights) * sizeof(float);
        stream.stride = uint32_t(stream.size);
        sw::VertexInput input;
        ASSERT_TRUE(sw::inputFromFvf(k.position | D3DFVF_NORMAL, stream, &input)) << k.weights;
        EXPECT_EQ(sw::lastReadableVertex(input), 0) << k.weights;
        sw::FetchedVertex v;
        sw::fetchVertex(input, 0, &v);
        EXPECT_FLOAT_EQ(v.position[2], 3) << k.weights;
        EXPECT_FLOAT_EQ(v.normal[0], 0.25f) << k.weights;
        EXPECT_FLOAT_EQ(v.normal[1], -1.0f) << k.weights;
        EXPECT_FLOAT_EQ(v.normal[2], 0.75f) << k.weights;
    }
}

}  // namespace
