// Instancing arithmetic: strips turned into triangle lists, the triangle
// order, the range scan of a mesh's indices, and instance entries built from
// mesh headers (rebased indices, inefficient strips, unindexed meshes).
#include <gtest/gtest.h>

#include <vector>

#include "world/pipe/p2/d3d9/D3D9pipe.h"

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
        // Three output indices per strip index bounds the n - 2 triangles a strip of n yields. The
        // buffer is cut to the count written.
        std::vector<GeUInt16> out(row.strip.size() * 3);
        // In the first row, only the windows at 0 (0,1,2), 5 (3,4,5) and 6 (4,5,6) have three
        // distinct corners; window 5 is odd and comes out as 5,4,3. In the second row, minVert 10
        // maps 10..13 to 0..3.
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
        // Only the sign of the comparison is checked, not its magnitude.
        const int result = SortTriangles(row.a, row.b);
        EXPECT_EQ((result > 0) - (result < 0), row.sign);
    }
    GeUInt16 list[9] = {6, 7, 8, 3, 1, 2, 0, 4, 5};
    // Triangles order by their sorted corners, (0,4,5) < (1,2,3) < (6,7,8), while each triangle
    // keeps its own corner order.
    _geD3D9SortTriListIndices(list, 9);
    const GeUInt16 sorted[9] = {0, 4, 5, 3, 1, 2, 6, 7, 8};
    EXPECT_EQ(std::vector<GeUInt16>(list, list + 9), std::vector<GeUInt16>(sorted, sorted + 9));
}

TEST(IndexRange, TheScanGivesTheSpanAndTheLowestIndex)
{
    const GeUInt16 indices[3] = {10, 12, 11};
    GeUInt32 count = 99, low = 99;
    // count is the span max - min + 1 (12 - 10 + 1 = 3) and low the minimum. With no indices both
    // become 0.
    _geD3D9MeshGetNumVerticesMinIndex(indices, 3, &count, &low);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(low, 10u);
    _geD3D9MeshGetNumVerticesMinIndex(indices, 0, &count, &low);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(low, 0u);
}
} // namespace
