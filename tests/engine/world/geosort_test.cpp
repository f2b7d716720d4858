// geosort_test.cpp - whether a geometry's materials draw from vertex ranges
// of their own, and the sort that makes them.
#include <gtest/gtest.h>

#include <vector>

#include "worldtest.h"
#include "world/bageosort.h"

namespace {

// One triangle as Make copies it into a geometry: three vertex indices and the slot of its
// material in the material list.
struct TriangleDesc
{
    GeUInt16 a, b, c, material;
};

// Each test gets three materials made with first argument 1, 2 and 3. Tests destroy their own
// geometries, so TearDown only has to release these three before the base fixture's teardown.
class GeoSortTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        for (GeInt32 m = 0; m < 3; m++)
            materials[m] = MakeMaterial((GeUInt8)(m + 1), 0, 0);
    }
    void TearDown() override
    {
        for (GpMaterial *material : materials)
            GpMaterialDestroy(material);
        WorldTest::TearDown();
    }

    // A geometry of numVertices whose vertex v sits at (v, 0, 0); every
    // material is listed, in order, whether used or not.
    GpGeometry *Make(GeInt32 numVertices, const std::vector<TriangleDesc> &triangles,
                     GeInt32 numMaterials)
    {
        // The flags ask for prelit colours and texture coordinates, which the vertex loop below
        // fills in.
        GpGeometry *geometry = GpGeometryCreate(numVertices, (GeInt32)triangles.size(),
                                                gpGEOMETRYPRELITCOLOURS | gpWORLDTEXTURED);
        // Materials are appended in slot order, so a triangle's material value is an index into
        // materials; numMaterials must stay at most 3.
        for (GeInt32 m = 0; m < numMaterials; m++)
            _gpMaterialListAppendMaterial(&geometry->matList, materials[m]);
        GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
        // A vertex's x, red and u all equal its index. After a sort, every copied vertex therefore
        // shows which source vertex it came from.
        for (GeInt32 v = 0; v < numVertices; v++)
        {
            target->verts[v] = {(GeReal)v, 0.0f, 0.0f};
            geometry->preLitColours[v] = {(GeUInt8)v, 0, 0, 255};
            geometry->texCoords[0][v] = {(GeReal)v, 0.5f};
        }
        for (size_t t = 0; t < triangles.size(); t++)
        {
            GpTriangle *triangle = &geometry->triangles[t];
            GpGeometryTriangleSetVertexIndices(geometry, triangle, triangles[t].a, triangles[t].b,
                                               triangles[t].c);
            triangle->matIndex = triangles[t].material;
        }
        // The tests use Unlock's result as the finished geometry.
        return GpGeometryUnlock(geometry);
    }

    GpMaterial *materials[3] = {};
};

// The check must return its geometry to succeed. Result starts FALSE, so a failed check reads as
// unsorted.
bool Sorted(GpGeometry *geometry)
{
    BOOL result = FALSE;
    EXPECT_EQ(GpGeometryIsCorrectlySorted(geometry, &result), geometry);
    return result;
}

TEST_F(GeoSortTest, SortedWhenMaterialRangesDoNotOverlap)
{
    // A material's range runs from its lowest to its highest vertex. Sorted means the sizes of
    // these ranges fit in the vertex count. In the second row, ranges 0-3 and 2-5 hold 4 + 4 = 8
    // vertices, which is more than 6, so the geometry is unsorted.
    const struct
    {
        GeInt32 vertices;
        std::vector<TriangleDesc> triangles;
        GeInt32 materials;
        bool sorted;
    } table[] = {
        {4, {{0, 1, 2, 0}, {1, 3, 2, 0}}, 1, true},                   // one material
        {6, {{0, 1, 3, 0}, {2, 4, 5, 1}}, 2, false},                  // 0-3 and 2-5: 8 > 6
        {6, {{0, 1, 2, 0}, {3, 4, 5, 1}}, 2, true},
        {6, {{0, 1, 2, 0}, {3, 4, 5, 0}}, 2, true},                   // material 1 unused
        {4, {{0, 1, 2, 0}, {1, 2, 3, 1}}, 2, false},                  // 3 + 3 > 4
    };
    // Each row builds, judges and destroys its own geometry, so rows do not share state.
    for (const auto &row : table)
    {
        GpGeometry *geometry = Make(row.vertices, row.triangles, row.materials);
        EXPECT_EQ(Sorted(geometry), row.sorted) << row.vertices;
        GpGeometryDestroy(geometry);
    }
}

// A material index outside the list makes the check fail with null and leave result untouched. The
// 7 is a value that neither TRUE nor FALSE writes.
TEST_F(GeoSortTest, AnUnlistedMaterialCannotBeJudged)
{
    GpGeometry *geometry = GpGeometryCreate(3, 1, 0);
    _gpMaterialListAppendMaterial(&geometry->matList, materials[0]);
    GpGeometryTriangleSetVertexIndices(geometry, geometry->triangles, 0, 1, 2);
    BOOL result = 7;
    // Both 0xFFFF and 1 lie past the only listed slot, 0.
    for (GeUInt16 bad : {(GeUInt16)0xFFFF, (GeUInt16)1})
    {
        geometry->triangles[0].matIndex = bad;
        EXPECT_EQ(GpGeometryIsCorrectlySorted(geometry, &result), nullptr);
        EXPECT_EQ(result, 7);
    }
    GpGeometryDestroy(geometry);
}

// Holds what the sort's callback saw: how many times it ran, and the remap it was given.
struct CallbackRecord
{
    int calls = 0;
    std::vector<GeUInt16> remap;
};

TEST_F(GeoSortTest, SortDuplicatesSharedVerticesIntoRunsPerMaterial)
{
    // Materials over 0-3 and 2-5 of six vertices; vertex 6 is used by none.
    GpGeometry *source = Make(7, {{2, 4, 5, 1}, {0, 1, 3, 0}, {1, 2, 3, 0}, {3, 4, 2, 1}}, 2);
    // The record is static so that the capture-free lambda can reach it. It is reset here because
    // a static outlives a single run.
    static CallbackRecord record;
    record = CallbackRecord();
    // The callback gets the source, the copy and a remap of count entries. Entry v names the
    // source vertex copied to new vertex v.
    GpGeometry *sorted = GpGeometrySortByMaterial(
        source, [](GpGeometry *, GpGeometry *copy, GeUInt16 *remap, GeUInt16 count) {
            record.calls++;
            EXPECT_EQ(count, copy->numVertices);
            record.remap.assign(remap, remap + count);
        });
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted->numVertices, 8);
    EXPECT_EQ(record.calls, 1);
    // Material 0 keeps vertices 0-3 in place. Material 1 gets fresh copies of 2, 3, 4 and 5 at
    // 4-7. Vertex 6 is used by no triangle, so it is dropped, leaving 8 vertices.
    EXPECT_EQ(record.remap, (std::vector<GeUInt16>{0, 1, 2, 3, 2, 3, 4, 5}));
    EXPECT_TRUE(Sorted(sorted));
    ASSERT_EQ(sorted->numTriangles, 4);
    // Triangle order is kept and only indices change. The first triangle (2, 4, 5) becomes (4, 6,
    // 7), and (3, 4, 2) becomes (5, 6, 4).
    const GeUInt16 expected[4][4] = {{4, 6, 7, 1}, {0, 1, 3, 0}, {1, 2, 3, 0}, {5, 6, 4, 1}};
    for (GeInt32 t = 0; t < 4; t++)
    {
        const GpTriangle &tri = sorted->triangles[t];
        EXPECT_EQ(tri.vertIndex[0], expected[t][0]) << t;
        EXPECT_EQ(tri.vertIndex[1], expected[t][1]) << t;
        EXPECT_EQ(tri.vertIndex[2], expected[t][2]) << t;
        EXPECT_EQ(tri.matIndex, expected[t][3]) << t;
    }
    // Vertex data follows the remap.
    for (GeInt32 v = 0; v < 8; v++)
    {
        GeUInt16 s = record.remap[v];
        EXPECT_EQ(sorted->morphTargets[0].verts[v].x, (GeReal)s);
        EXPECT_EQ(sorted->preLitColours[v].red, s);
        EXPECT_EQ(sorted->texCoords[0][v].u, (GeReal)s);
    }
    // 2.5 lies midway between the smallest and largest x left, 0 and 5, because the vertex at x =
    // 6 was not copied.
    EXPECT_NEAR(sorted->morphTargets[0].boundingSphere.center.x, 2.5f, 1e-6f);
    EXPECT_EQ(sorted->matList.numMaterials, 2);
    // One reference is held by the fixture, one by the source and one by the sorted copy.
    EXPECT_EQ(RefCount(materials[0]), 3); // ours, the source's and the copy's
    EXPECT_NE(sorted->meshHeader, nullptr);
    // Sorting builds a new geometry and leaves the source as it was.
    EXPECT_FALSE(Sorted(source));
    GpGeometryDestroy(sorted);
    GpGeometryDestroy(source);
}

} // namespace
