// Vertex element writers and readers: the bytes each declaration type stores
// for vectors, packed normals, morphs, texture coordinates, skin weights and
// bone indices, what the readers make of them, and what the software device
// fetches from the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../../../platform/d3d9/vertex_fetch.h"
#include "world/baworld.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
typedef std::vector<GeUInt8> Bytes;

// 16-bit values in little-endian order, low byte first.
Bytes Le16(std::initializer_list<GeUInt16> values)
{
    Bytes out;
    for (GeUInt16 v : values)
    {
        out.push_back((GeUInt8)v);
        out.push_back((GeUInt8)(v >> 8));
    }
    return out;
}

// One 32-bit value in little-endian order.
Bytes Le32(GeUInt32 v)
{
    return {(GeUInt8)v, (GeUInt8)(v >> 8), (GeUInt8)(v >> 16), (GeUInt8)(v >> 24)};
}

// The floats' bytes in host order.
Bytes Floats(std::initializer_list<GeReal> values)
{
    Bytes out(values.size() * 4);
    memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Runs a writer for one vertex into a buffer wider than the type, checks the
// returned size and that nothing past the element changed.
template <typename Writer> Bytes WriteOne(GeUInt32 type, Writer writer)
{
    // 24 bytes of 0xAB, wider than any type written here, so a writer that strays past its size
    // leaves changed bytes behind.
    std::vector<GeUInt8> memory(24, 0xAB);
    const GeUInt32 size = writer(memory.data());
    EXPECT_EQ(size, _gpD3D9VertexDeclarationGetSize(type)) << "type " << type;
    for (size_t i = size; i < memory.size(); i++)
        EXPECT_EQ(memory[i], 0xAB) << "type " << type << " byte " << i;
    memory.resize(size);
    return memory;
}

TEST(ElementWriters, SizesStridesMorphsCoordinatesAndColours)
{
    // FLOAT3 at 0 (12 bytes), DEC3N at 12 (4 bytes) and FLOAT2 at 16 (8 bytes) give a stride of
    // 24.
    const D3DVERTEXELEMENT9 declaration[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0}, {0, 12, D3DDECLTYPE_DEC3N, 0, 3, 0}, {0, 16, D3DDECLTYPE_FLOAT2, 0, 5, 0},
        D3DDECL_END()};
    EXPECT_EQ(_gpD3D9VertexDeclarationGetStride(declaration), 24u);
    // Starting at the end marker gives a stride of 0.
    EXPECT_EQ(_gpD3D9VertexDeclarationGetStride(declaration + 3), 0u);
    // Four half floats take 8 bytes.
    EXPECT_EQ(_gpD3D9VertexDeclarationGetSize(D3DDECLTYPE_FLOAT16_4), 8u);

    const GeV3d a = {1.0f, 2.0f, 3.0f}, b = {3.0f, 6.0f, 7.0f};
    GeReal morph[3];
    // At a weight of 0 the morph gives a; at 0.5, y is 2 + 0.5 x (6 - 2) = 4.
    _gpD3D9VertexDeclarationInstV3dMorph(D3DDECLTYPE_FLOAT3, (GeUInt8 *)morph, &a, &b, 0.0f, 1, 12);
    EXPECT_EQ(morph[0], 1.0f);
    EXPECT_EQ(morph[2], 3.0f);
    _gpD3D9VertexDeclarationInstV3dMorph(D3DDECLTYPE_FLOAT3, (GeUInt8 *)morph, &a, &b, 0.5f, 1, 12);
    EXPECT_EQ(morph[1], 4.0f);

    const GeV2d uv = {0.25f, 0.75f};
    GeUInt16 stored[2];
    // 0.25 and 0.75 are scaled by 65535 and rounded to nearest, and the writer returns the 4 bytes
    // it used.
    EXPECT_EQ(_gpD3D9VertexDeclarationInstV2d(D3DDECLTYPE_USHORT2N, (GeUInt8 *)stored, &uv, 1, 4), 4u);
    EXPECT_EQ(stored[0], 16384); // 16383.75
    EXPECT_EQ(stored[1], 49151); // 49151.25

    const GeRGBA colours[2] = {{10, 20, 30, 255}, {1, 2, 3, 200}};
    GeUInt32 words[2] = {0, 0};
    // One colour with alpha 255 gives FALSE and packs as A R G B, 0xFF0A141E. Including the second
    // colour, with alpha 200, gives TRUE, and a count of zero gives FALSE.
    EXPECT_FALSE(_gpD3D9VertexDeclarationInstColor((GeUInt8 *)words, colours, 1, 4));
    EXPECT_EQ(words[0], 0xFF0A141Eu);
    EXPECT_TRUE(_gpD3D9VertexDeclarationInstColor((GeUInt8 *)words, colours, 2, 4));
    EXPECT_FALSE(_gpD3D9VertexDeclarationInstColor((GeUInt8 *)words, colours, 0, 4));
}
TEST(VectorWriter, EachTypeStoresTheVectorByItsTable)
{
    const GeV3d v = {0.5f, -0.5f, 1.0f};
    // FLOAT4 and the four-component integer types store 1 in the fourth slot, scaled where the
    // type is normalised. UBYTE4 stores both 0.5 and -0.5 as 0. SHORT2N and SHORT4N scale by
    // 32767, so 16383.5 rounds to 16384 and -16383.5 to -16384 (0xC000). UDEC3 holds (0, 0, 1),
    // with the 1 in the top field.
    const struct
    {
        GeUInt32 type;
        Bytes stored;
    } table[] = {
        {D3DDECLTYPE_FLOAT1, Floats({0.5f})},
        {D3DDECLTYPE_FLOAT2, Floats({0.5f, -0.5f})},
        {D3DDECLTYPE_FLOAT3, Floats({0.5f, -0.5f, 1.0f})},
        {D3DDECLTYPE_FLOAT4, Floats({0.5f, -0.5f, 1.0f, 1.0f})},
        // 127.5 and -127.5 round to the even 128 and -128; memory is b, g, r, a.
        {D3DDECLTYPE_D3DCOLOR, {0xFF, 0x80, 0x80, 0xFF}},
        {D3DDECLTYPE_UBYTE4, {0, 0, 1, 1}},
        {D3DDECLTYPE_SHORT2, Le16({0, 0})},
        {D3DDECLTYPE_SHORT4, Le16({0, 0, 1, 1})},
        {D3DDECLTYPE_UBYTE4N, {0x80, 0x80, 0xFF, 0xFF}},
        {D3DDECLTYPE_SHORT2N, Le16({16384, 0xC000})},
        {D3DDECLTYPE_SHORT4N, Le16({16384, 0xC000, 32767, 32767})},
        // -32767.5 rounds to -32768, which wraps to 0x8000.
        {D3DDECLTYPE_USHORT2N, Le16({0x8000, 0x8000})},
        {D3DDECLTYPE_USHORT4N, Le16({0x8000, 0x8000, 65535, 65535})},
        {D3DDECLTYPE_UDEC3, Le32(1u << 20)},
        // Fields 256, 768 (-256 in 10 bits) and 511.
        {D3DDECLTYPE_DEC3N, Le32(256u | 768u << 10 | 511u << 20)},
        {D3DDECLTYPE_FLOAT16_2, {0xAB, 0xAB, 0xAB, 0xAB}},
    };
    // FLOAT16_2 is expected to leave its four bytes as they were while still returning its size of
    // 4.
    for (const auto &row : table)
    {
        const Bytes written = WriteOne(row.type, [&](GeUInt8 *mem) {
            return _gpD3D9VertexDeclarationInstV3d(row.type, mem, &v, 1, 24);
        });
        EXPECT_EQ(written, row.stored) << "type " << row.type;
    }
}

TEST(VectorWriter, PackedNormalsTextureCoordinatesAndMorphsUseTheSameTable)
{
    // Packed (64, -128, 127) is (0.5, -1, 0.9921875).
    const GpVertexNormal packed = {64, -128, 127, 0x55};
    // DEC3N scales by 511: 255.5 rounds to 256, -511 becomes 513 in 10 bits and 507.0078 rounds to
    // 507. The fourth byte, 0x55, is not stored.
    EXPECT_EQ(WriteOne(D3DDECLTYPE_DEC3N,
                       [&](GeUInt8 *m) {
                           return _gpD3D9VertexDeclarationInstV3dComp(D3DDECLTYPE_DEC3N, m, &packed, 1, 24);
                       }),
              Le32(256u | 513u << 10 | 507u << 20));
    EXPECT_EQ(WriteOne(D3DDECLTYPE_FLOAT3,
                       [&](GeUInt8 *m) {
                           return _gpD3D9VertexDeclarationInstV3dComp(D3DDECLTYPE_FLOAT3, m, &packed, 1, 12);
                       }),
              Floats({0.5f, -1.0f, 0.9921875f}));

    const GeV2d uv = {0.25f, 0.75f};
    // Coordinates fill z with 0 and w with 1. SHORT4N scales by 32767 (8191.75 to 8192, 24575.25
    // to 24575), and DEC3N scales by 511 (127.75 to 128, 383.25 to 383).
    const struct
    {
        GeUInt32 type;
        Bytes stored;
    } coordinates[] = {
        {D3DDECLTYPE_FLOAT3, Floats({0.25f, 0.75f, 0.0f})},
        {D3DDECLTYPE_FLOAT4, Floats({0.25f, 0.75f, 0.0f, 1.0f})},
        {D3DDECLTYPE_USHORT2N, Le16({16384, 49151})},
        {D3DDECLTYPE_SHORT4N, Le16({8192, 24575, 0, 32767})},
        // Red r(63.75) = 64, green r(191.25) = 191, blue 0.
        {D3DDECLTYPE_D3DCOLOR, {0, 191, 64, 255}},
        {D3DDECLTYPE_DEC3N, Le32(128u | 383u << 10)},
    };
    for (const auto &row : coordinates)
        EXPECT_EQ(WriteOne(row.type,
                           [&](GeUInt8 *m) { return _gpD3D9VertexDeclarationInstV2d(row.type, m, &uv, 1, 24); }),
                  row.stored)
            << "type " << row.type;

    const GeV3d from = {0.1f, 0.2f, 0.3f}, to = {0.5f, -0.5f, 1.0f};
    // At a weight of 0, FLOAT3 gives the start vector unchanged.
    EXPECT_EQ(WriteOne(D3DDECLTYPE_FLOAT3,
                       [&](GeUInt8 *m) {
                           return _gpD3D9VertexDeclarationInstV3dMorph(D3DDECLTYPE_FLOAT3, m, &from, &to, 0.0f, 1,
                                                                       24);
                       }),
              Floats({0.1f, 0.2f, 0.3f}));
    // The scaled types weigh both ends: 0.1 x 255.5 ... at a quarter of the way.
    const GeReal a = 0.75f * 511.0f, b = 0.25f * 511.0f;
    // With these numbers x is round(38.325 + 63.875) = 102, y is round(12.775) = 13 and z is
    // round(242.725) = 243, each masked to its 10-bit field.
    const GeUInt32 x = (GeUInt32)(GeInt32)std::nearbyint(0.1f * a + 0.5f * b) & 0x3FF,
                   y = (GeUInt32)(GeInt32)std::nearbyint(0.2f * a + -0.5f * b) & 0x3FF,
                   z = (GeUInt32)(GeInt32)std::nearbyint(0.3f * a + 1.0f * b) & 0x3FF;
    EXPECT_EQ(WriteOne(D3DDECLTYPE_DEC3N,
                       [&](GeUInt8 *m) {
                           return _gpD3D9VertexDeclarationInstV3dMorph(D3DDECLTYPE_DEC3N, m, &from, &to, 0.25f, 1,
                                                                       24);
                       }),
              Le32(x | y << 10 | z << 20));
}

TEST(VectorWriter, ACountOfZeroWritesNothingAndStillGivesTheSize)
{
    GeUInt8 memory[4] = {1, 2, 3, 4};
    const GeV3d v = {1, 1, 1};
    const GeRGBA colour = {1, 2, 3, 4};
    const GeReal weights[4] = {1, 0, 0, 0};
    const GeUInt8 indices[4] = {1, 2, 3, 4};
    // A count of zero, or of -1, still returns the type's size: 12 for FLOAT3, 8 for SHORT4N and
    // SHORT4, and 4 for UBYTE4N. The colour writer gives FALSE.
    EXPECT_EQ(_gpD3D9VertexDeclarationInstV3d(D3DDECLTYPE_FLOAT3, memory, &v, 0, 12), 12u);
    EXPECT_EQ(_gpD3D9VertexDeclarationInstV3d(D3DDECLTYPE_SHORT4N, memory, &v, -1, 12), 8u);
    EXPECT_EQ(_gpD3D9VertexDeclarationInstWeights(D3DDECLTYPE_UBYTE4N, memory, weights, 0, 4), 4u);
    EXPECT_EQ(_gpD3D9VertexDeclarationInstIndices(D3DDECLTYPE_SHORT4, memory, indices, 0, 8), 8u);
    EXPECT_FALSE(_gpD3D9VertexDeclarationInstColor(memory, &colour, 0, 4));
    // None of the calls touches the four marker bytes.
    EXPECT_EQ(Bytes(memory, memory + 4), (Bytes{1, 2, 3, 4}));
}

TEST(WeightWriter, NormalisedTypesGiveOneWeightTheRemainder)
{
    // Each normalised type rounds all but one weight and gives that one the rest of the range, so
    // the stored weights add up to the full scale, as in 51 + 76 + 128 = 255.
    const struct
    {
        GeUInt32 type;
        GeReal weights[4];
        Bytes stored;
    } table[] = {
        {D3DDECLTYPE_D3DCOLOR, {1, 0, 0, 0}, {0, 0, 255, 0}},
        // Green r(0.3 x 255) = 76, blue 51, alpha 0; red takes 128.
        {D3DDECLTYPE_D3DCOLOR, {0.5f, 0.3f, 0.2f, 0}, {51, 76, 128, 0}},
        {D3DDECLTYPE_SHORT2N, {0.5f, 0.5f, 0, 0}, Le16({16384, 16383})},
        {D3DDECLTYPE_USHORT2N, {0.25f, 0.75f, 0, 0}, Le16({16384, 49151})},
        {D3DDECLTYPE_UBYTE4N, {0.25f, 0.25f, 0.25f, 0.25f}, {63, 64, 64, 64}},
        {D3DDECLTYPE_UBYTE4N, {1, 0, 0, 0}, {255, 0, 0, 0}},
        {D3DDECLTYPE_SHORT4N, {0.25f, 0.25f, 0.25f, 0.25f}, Le16({32767 - 3 * 8192, 8192, 8192, 8192})},
        {D3DDECLTYPE_USHORT4N, {0.4f, 0.2f, 0.2f, 0.2f}, Le16({65535 - 3 * 13107, 13107, 13107, 13107})},
        // Two weights: x r(0.7 x 511) = 358, y the rest.
        {D3DDECLTYPE_DEC3N, {0.7f, 0.3f, 0, 0}, Le32(358u | 153u << 10)},
        // Three weights: y 102, z 51, x the rest.
        {D3DDECLTYPE_DEC3N, {0.7f, 0.2f, 0.1f, 0}, Le32(358u | 102u << 10 | 51u << 20)},
        {D3DDECLTYPE_UBYTE4, {0.4f, 0.6f, 1.5f, 2.5f}, {0, 1, 2, 2}},
        {D3DDECLTYPE_SHORT2, {0.4f, 0.6f, 0, 0}, Le16({0, 1})},
        {D3DDECLTYPE_SHORT4, {1, 2, 3, 4}, Le16({1, 2, 3, 4})},
        {D3DDECLTYPE_UDEC3, {1, 2, 3, 4}, Le32(1u | 2u << 10 | 3u << 20)},
        {D3DDECLTYPE_FLOAT3, {0.5f, 0.25f, 0.125f, 0.125f}, Floats({0.5f, 0.25f, 0.125f})},
        {D3DDECLTYPE_FLOAT4, {0.5f, 0.25f, 0.125f, 0.125f}, Floats({0.5f, 0.25f, 0.125f, 0.125f})},
    };
    // SHORT2N rounds the first weight's 16383.5 to 16384, and the second takes 32767 - 16384 =
    // 16383. UBYTE4N rounds three weights to 64 each, and the first takes 255 - 192 = 63. UBYTE4
    // and SHORT2 round the raw weights, halves to even, so 1.5 and 2.5 both give 2. SHORT4, UDEC3
    // and the float types store the weights as given.
    for (const auto &row : table)
        EXPECT_EQ(WriteOne(row.type,
                           [&](GeUInt8 *m) {
                               return _gpD3D9VertexDeclarationInstWeights(row.type, m, row.weights, 1, 24);
                           }),
                  row.stored)
            << "type " << row.type << " first weight " << row.weights[0];
}

TEST(IndexWriter, IndicesGoToTheirChannelsThroughTheRemapTable)
{
    const GeUInt8 indices[4] = {1, 2, 3, 4};
    // Maps index i to i x 10, so the remapped expectations are ten times the plain ones.
    GeUInt8 remap[256];
    for (int i = 0; i < 256; i++)
        remap[i] = (GeUInt8)(i * 10);
    const struct
    {
        GeUInt32 type;
        Bytes plain, remapped;
    } table[] = {
        {D3DDECLTYPE_D3DCOLOR, {3, 2, 1, 4}, {30, 20, 10, 40}},
        {D3DDECLTYPE_UBYTE4, {1, 2, 3, 4}, {10, 20, 30, 40}},
        {D3DDECLTYPE_SHORT2, Le16({1, 2}), Le16({10, 20})},
        {D3DDECLTYPE_SHORT4, Le16({1, 2, 3, 4}), Le16({10, 20, 30, 40})},
        {D3DDECLTYPE_UBYTE4N, {0xAB, 0xAB, 0xAB, 0xAB}, {0xAB, 0xAB, 0xAB, 0xAB}},
    };
    // D3DCOLOR puts indices 1 to 4 into red, green, blue and alpha, which memory holds as b, g, r,
    // a. UBYTE4N is not written, so its bytes stay 0xAB while its size is still returned. The
    // overload that takes remap passes each index through the table first.
    for (const auto &row : table)
    {
        EXPECT_EQ(WriteOne(row.type,
                           [&](GeUInt8 *m) {
                               return _gpD3D9VertexDeclarationInstIndices(row.type, m, indices, 1, 24);
                           }),
                  row.plain)
            << "type " << row.type;
        EXPECT_EQ(WriteOne(row.type,
                           [&](GeUInt8 *m) {
                               return _gpD3D9VertexDeclarationInstIndices(row.type, m, indices, remap, 1, 24);
                           }),
                  row.remapped)
            << "type " << row.type;
    }
}

TEST(VectorReader, StoredElementsReadBackAsTheWritersMeantThem)
{
    GeV3d v;
    const Bytes dec3n = Le32(256u | 768u << 10 | 511u << 20);
    // DEC3N reads each 10-bit field as signed over 511: 256 gives 0.50097847, 768 (-256) gives its
    // negative, and 511 gives 1.
    _gpD3D9VertexDeclarationUnInstV3d(D3DDECLTYPE_DEC3N, &v, dec3n.data());
    EXPECT_FLOAT_EQ(v.x, 0.50097847f);
    EXPECT_FLOAT_EQ(v.y, -0.50097847f);
    EXPECT_FLOAT_EQ(v.z, 1.0f);

    GeV2d uv;
    const Bytes ushort2n = Le16({16384, 49151});
    // USHORT2N divides by 65535, so 16384 gives 0.25000381.
    _gpD3D9VertexDeclarationUnInstV2d(D3DDECLTYPE_USHORT2N, &uv, ushort2n.data());
    EXPECT_FLOAT_EQ(uv.x, 0.25000381f);
    EXPECT_FLOAT_EQ(uv.y, 0.74999619f);

    const struct
    {
        GeUInt32 type;
        Bytes stored;
        GeV3d read;
    } table[] = {
        {D3DDECLTYPE_FLOAT1, Floats({2.5f}), {2.5f, 0, 0}},
        {D3DDECLTYPE_FLOAT2, Floats({2.5f, -1}), {2.5f, -1, 0}},
        {D3DDECLTYPE_FLOAT4, Floats({1, 2, 3, 4}), {1, 2, 3}},
        {D3DDECLTYPE_D3DCOLOR, {0, 0x80, 0xFF, 0x11}, {1.0f, 128 * 0.0039215689f, 0}},
        {D3DDECLTYPE_UBYTE4, {7, 8, 9, 10}, {7, 8, 9}},
        {D3DDECLTYPE_UBYTE4N, {255, 0, 51, 1}, {1.0f, 0, 0.2f}},
        {D3DDECLTYPE_SHORT2, Le16({0xFFFF, 3}), {-1, 3, 0}},
        {D3DDECLTYPE_SHORT4, Le16({1, 0xFFFE, 3, 9}), {1, -2, 3}},
        {D3DDECLTYPE_SHORT2N, Le16({32767, 0x8001}), {1.0f, -1.0f, 0}},
        {D3DDECLTYPE_SHORT4N, Le16({0, 32767, 0x8001, 5}), {0, 1.0f, -1.0f}},
        {D3DDECLTYPE_USHORT4N, Le16({65535, 0, 0x8000, 1}), {1.0f, 0, 32768 * 1.5259022e-05f}},
        {D3DDECLTYPE_UDEC3, Le32(1023u | 2u << 10 | 512u << 20), {1023, 2, 512}},
        {D3DDECLTYPE_FLOAT16_2, {0x00, 0x3C, 0x00, 0x3C}, {0, 0, 0}},
        {D3DDECLTYPE_FLOAT16_4, {0x00, 0x3C, 0x00, 0x3C, 0, 0, 0, 0}, {0, 0, 0}},
    };
    // FLOAT1 and FLOAT2 leave missing components at 0, and FLOAT4 drops w. D3DCOLOR reads red,
    // green and blue from memory bytes 2, 1 and 0 over 255. The integer types read raw signed or
    // unsigned values. The signed normalised types divide by 32767, so 0x8001 reads as -1. The
    // half-float types read as zeros.
    for (const auto &row : table)
    {
        _gpD3D9VertexDeclarationUnInstV3d(row.type, &v, row.stored.data());
        EXPECT_NEAR(v.x, row.read.x, 1e-6f) << "type " << row.type;
        EXPECT_NEAR(v.y, row.read.y, 1e-6f) << "type " << row.type;
        EXPECT_NEAR(v.z, row.read.z, 1e-6f) << "type " << row.type;
        // The 2D reader must agree with the 3D reader's x and y for every type.
        _gpD3D9VertexDeclarationUnInstV2d(row.type, &uv, row.stored.data());
        EXPECT_EQ(uv.x, v.x);
        EXPECT_EQ(uv.y, v.y);
    }
}

// The software device must read every type the writers and the format
// choosers produce as the engine's reader does.
TEST(VectorReader, TheDeviceFetchesWhatTheWritersStore)
{
    const GeV3d v = {0.75f, -0.25f, 0.5f};
    // The vector types the writers produce; each one is written, read back by the engine and
    // decoded by the software device's fetch.
    const GeUInt32 types[] = {D3DDECLTYPE_FLOAT2,  D3DDECLTYPE_FLOAT3,  D3DDECLTYPE_D3DCOLOR,
                              D3DDECLTYPE_UBYTE4N, D3DDECLTYPE_SHORT2N, D3DDECLTYPE_SHORT4N,
                              D3DDECLTYPE_USHORT2N, D3DDECLTYPE_USHORT4N, D3DDECLTYPE_DEC3N};
    for (GeUInt32 type : types)
    {
        // Unsigned types get the vector's absolute values.
        const bool unsignedType = type == D3DDECLTYPE_D3DCOLOR || type == D3DDECLTYPE_UBYTE4N ||
                                  type == D3DDECLTYPE_USHORT2N || type == D3DDECLTYPE_USHORT4N;
        const GeV3d in = unsignedType ? GeV3d{0.75f, 0.25f, 0.5f} : v;
        GeUInt8 memory[16] = {};
        _gpD3D9VertexDeclarationInstV3d(type, memory, &in, 1, 16);
        GeV3d engine;
        _gpD3D9VertexDeclarationUnInstV3d(type, &engine, memory);
        float device[4];
        // The device's decode must match the engine's reading within 1e-6.
        sw::decodeElement((int)type, memory, device);
        EXPECT_NEAR(device[0], engine.x, 1e-6f) << "type " << type;
        EXPECT_NEAR(device[1], engine.y, 1e-6f) << "type " << type;
        EXPECT_NEAR(device[2], engine.z, 1e-6f) << "type " << type;
        // Only x and y are checked against the input, because FLOAT2 has no z; 0.004 covers the
        // 8-bit types' step of 1/255, about 0.0039.
        EXPECT_NEAR(engine.x, in.x, 0.004f) << "type " << type;
        EXPECT_NEAR(engine.y, in.y, 0.004f) << "type " << type;
    }
}
} // namespace
