// Instancing arithmetic: strips turned into triangle lists, the triangle
// order, the range scan of a mesh's indices, and instance entries built from
// mesh headers (rebased indices, inefficient strips, unindexed meshes).
#include <gtest/gtest.h>

#include <vector>

#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
TEST(StripConversion, DegenerateWindowsAreDroppedAndOddWindowsReversed)
{
    const struct
    {
        std::vector<GeUInt16> strip;
        GeUInt32 minVert;
        std::vector<GeUInt16> triangles;
    } table[] = {
        {{0, 1, 2, 2, 3, 3, 4, 5, 6}, 0, {0, 1, 2, 5, 4, 3, 4, 5, 6}},
        {{10, 11, 12, 13}, 10, {0, 1, 2, 3, 2, 1}},
        {{4, 5}, 0, {}},
        {{7, 7, 7, 7}, 0, {}},
    };
    for (const auto &row : table)
    {
        std::vector<GeUInt16> out(row.strip.size() * 3);
        const GeUInt32 written =
            _geD3D9ConvertToTriList(out.data(), row.strip.data(), (GeUInt32)row.strip.size(), row.minVert);
        out.resize(written);
        EXPECT_EQ(out, row.triangles);
    }
}

TEST(TriangleOrder, TrianglesCompareByTheirSortedCorners)
{
    const struct
    {
        GeUInt16 a[3], b[3];
        int sign;
    } table[] = {
        {{2, 0, 1}, {1, 2, 0}, 0},
        {{0, 5, 9}, {0, 6, 1}, 1},
        {{3, 4, 5}, {5, 4, 2}, 1},
        {{9, 8, 1}, {1, 8, 10}, -1},
    };
    for (const auto &row : table)
    {
        const int result = SortTriangles(row.a, row.b);
        EXPECT_EQ((result > 0) - (result < 0), row.sign);
    }
    GeUInt16 list[9] = {6, 7, 8, 3, 1, 2, 0, 4, 5};
    _geD3D9SortTriListIndices(list, 9);
    const GeUInt16 sorted[9] = {0, 4, 5, 3, 1, 2, 6, 7, 8};
    EXPECT_EQ(std::vector<GeUInt16>(list, list + 9), std::vector<GeUInt16>(sorted, sorted + 9));
}

TEST(IndexRange, TheScanGivesTheSpanAndTheLowestIndex)
{
    const GeUInt16 indices[3] = {10, 12, 11};
    GeUInt32 count = 99, low = 99;
    _geD3D9MeshGetNumVerticesMinIndex(indices, 3, &count, &low);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(low, 10u);
    _geD3D9MeshGetNumVerticesMinIndex(indices, 0, &count, &low);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(low, 0u);
}

TEST(ElementWriters, VectorsAreStoredByTheirType)
{
    const GeV3d vector = {0.5f, -0.5f, 1.0f};
    const struct
    {
        GeUInt32 type;
        std::vector<GeUInt8> bytes;
    } table[] = {
        {D3DDECLTYPE_DEC3N, {0x00, 0x01, 0xFC, 0x1F}}, // 256, -256, 511
        {D3DDECLTYPE_D3DCOLOR, {255, 128, 128, 255}},  // 127.5 rounds to even, -127.5 wraps to 128
        {D3DDECLTYPE_UBYTE4N, {128, 128, 255, 255}},
        {D3DDECLTYPE_SHORT2N, {0x00, 0x40, 0x00, 0xC0}}, // 16383.5 -> 16384, -16384
        {D3DDECLTYPE_SHORT4, {0, 0, 0, 0, 1, 0, 1, 0}}, // 0.5 and -0.5 round to 0
    };
    for (const auto &row : table)
    {
        std::vector<GeUInt8> out(16, 0xAA);
        const GeUInt32 size = _gpD3D9VertexDeclarationInstV3d(row.type, out.data(), &vector, 1, 16);
        EXPECT_EQ(size, row.bytes.size()) << row.type;
        out.resize(size);
        EXPECT_EQ(out, row.bytes) << row.type;
    }
}

TEST(ElementWriters, SizesStridesMorphsCoordinatesAndColours)
{
    const D3DVERTEXELEMENT9 declaration[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0}, {0, 12, D3DDECLTYPE_DEC3N, 0, 3, 0}, {0, 16, D3DDECLTYPE_FLOAT2, 0, 5, 0},
        D3DDECL_END()};
    EXPECT_EQ(_gpD3D9VertexDeclarationGetStride(declaration), 24u);
    EXPECT_EQ(_gpD3D9VertexDeclarationGetStride(declaration + 3), 0u);
    EXPECT_EQ(_gpD3D9VertexDeclarationGetSize(D3DDECLTYPE_FLOAT16_4), 8u);

    const GeV3d a = {1.0f, 2.0f, 3.0f}, b = {3.0f, 6.0f, 7.0f};
    GeReal morph[3];
    _gpD3D9VertexDeclarationInstV3dMorph(D3DDECLTYPE_FLOAT3, (GeUInt8 *)morph, &a, &b, 0.0f, 1, 12);
    EXPECT_EQ(morph[0], 1.0f);
    EXPECT_EQ(morph[2], 3.0f);
    _gpD3D9VertexDeclarationInstV3dMorph(D3DDECLTYPE_FLOAT3, (GeUInt8 *)morph, &a, &b, 0.5f, 1, 12);
    EXPECT_EQ(morph[1], 4.0f);

    const GeV2d uv = {0.25f, 0.75f};
    GeUInt16 stored[2];
    EXPECT_EQ(_gpD3D9VertexDeclarationInstV2d(D3DDECLTYPE_USHORT2N, (GeUInt8 *)stored, &uv, 1, 4), 4u);
    EXPECT_EQ(stored[0], 16384); // 16383.75
    EXPECT_EQ(stored[1], 49151); // 49151.25

    const GeRGBA colours[2] = {{10, 20, 30, 255}, {1, 2, 3, 200}};
    GeUInt32 words[2] = {0, 0};
    EXPECT_FALSE(_gpD3D9VertexDeclarationInstColor((GeUInt8 *)words, colours, 1, 4));
    EXPECT_EQ(words[0], 0xFF0A141Eu);
    EXPECT_TRUE(_gpD3D9VertexDeclarationInstColor((GeUInt8 *)words, colours, 2, 4));
    EXPECT_FALSE(_gpD3D9VertexDeclarationInstColor((GeUInt8 *)words, colours, 0, 4));
}
} // namespace
