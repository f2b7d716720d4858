// geometry_test.cpp - geometries: creation, triangles and materials, lock and
// unlock, morph targets and their spheres, transforms and destruction.
#include <gtest/gtest.h>

#include <cmath>

#include "support/failalloc.h"
#include "support/modelbuilder.h"
#include "support/streamtest.h"
#include "worldtest.h"
#include "world/bageomet.h"

namespace {

using GeometryTest = WorldTest;

// These texts are compared exactly against the error reports.
const char *const negativeVertices =
    "You cannot construct an GpGeometry with a negative number of vertices.";
const char *const negativeTriangles =
    "You cannot construct an GpGeometry with a negative number of triangles.";
// Unlock gives this as a plain message rather than an error report.
const char *const unassigned =
    "All triangles in a geometry must have materials assigned to unlock the geometry";

TEST_F(GeometryTest, CreateKeepsCountsAndDerivesTheTextureFlags)
{
    const struct
    {
        GeInt32 vertices;
        GeInt32 triangles;
        GeUInt32 format;
        GeUInt32 flags;
        GeInt32 sets;
    } table[] = {
        {4, 2, quadFormat, 0x1C, 1},          // the game's quad
        {0, 0, 0x80, 0x80, 2},                // two sets from the flag alone
        {0, 0, 0x84, 0x80, 2},
        {3, 1, 0x04, 0x04, 1},
        {3, 1, 0x30004, 0x80, 3},             // the count wins over the flag
        {3, 1, 0x0F00FF02, 0x0F000002, 0},    // bits 8-23 and 28-31 dropped
        {65535, 0, 0, 0, 0},
    };
    // Each row pins what Create derives from the format word; for example 0x30004 yields three
    // coordinate sets and flags 0x80.
    for (const auto &row : table)
    {
        GpGeometry *geometry = GpGeometryCreate(row.vertices, row.triangles, row.format);
        ASSERT_NE(geometry, nullptr) << row.format;
        EXPECT_EQ(GpGeometryGetFlags(geometry), row.flags) << row.format;
        EXPECT_EQ(GpGeometryGetNumTexCoordSets(geometry), row.sets);
        EXPECT_EQ(GpGeometryGetNumVertices(geometry), row.vertices);
        EXPECT_EQ(GpGeometryGetNumTriangles(geometry), row.triangles);
        EXPECT_EQ(GpGeometryGetNumMorphTargets(geometry), 1);
        // A coordinate array exists only for sets within the count and only when there are
        // vertices; the second row reports two sets yet has no arrays.
        for (GeInt32 set = 1; set <= 8; set++)
            EXPECT_EQ(GpGeometryGetVertexTexCoords(geometry, set) != nullptr,
                      set <= row.sets && row.vertices > 0);
        // A new geometry starts with one reference of its own.
        EXPECT_EQ(geometry->refCount, 1);
        GpGeometryDestroy(geometry);
    }
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(GeometryTest, CreateRefusesImpossibleCounts)
{
    // 65536 is one more than the 65535 vertices the table's last row accepts, so it is refused
    // with the pinned error pair and message.
    EXPECT_EQ(GpGeometryCreate(65536, 0, 0), nullptr);
    EXPECT_EQ(TakeErrorPair(), std::make_pair(2, 6));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR),
              std::vector<std::string>{
                  "E_GP_WORLD_TOOMANYVERTICES : There are too many vertices for this operation"});
    reports.Clear();

    // With both counts negative, both messages are given, vertices first, and null is returned.
    EXPECT_EQ(GpGeometryCreate(-1, -1, 0), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR),
              (std::vector<std::string>{negativeVertices, negativeTriangles}));
    reports.Clear();
    EXPECT_EQ(GpGeometryCreate(3, -1, 0), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR),
              std::vector<std::string>{negativeTriangles});
    reports.Clear();

    // Nine coordinate sets would not fit the geometry's eight.
    EXPECT_EQ(GpGeometryCreate(3, 1, 0x90000), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 1u);
}

TEST_F(GeometryTest, TrianglesNameMaterialsThroughTheList)
{
    GpGeometry *geometry = GpGeometryCreate(4, 3, 0);
    GpTriangle *triangles = GpGeometryGetTriangles(geometry);
    for (GeInt32 t = 0; t < 3; t++)
    {
        // 0xFFFF marks a triangle with no material, for which the lookup returns null.
        EXPECT_EQ(triangles[t].matIndex, 0xFFFF);
        EXPECT_EQ(GpGeometryTriangleGetMaterial(geometry, &triangles[t]), nullptr);
    }
    GpMaterial *red = MakeMaterial(255, 0, 0);
    GpMaterial *blue = MakeMaterial(0, 0, 255);
    // The material list holds each material once: red takes index 0, blue index 1, and the third
    // triangle reuses index 0, so the count is 2.
    GpGeometryTriangleSetMaterial(geometry, &triangles[0], red);
    GpGeometryTriangleSetMaterial(geometry, &triangles[1], blue);
    GpGeometryTriangleSetMaterial(geometry, &triangles[2], red);
    EXPECT_EQ(GpGeometryGetNumMaterials(geometry), 2);
    EXPECT_EQ(triangles[2].matIndex, 0);
    EXPECT_EQ(GpGeometryTriangleGetMaterial(geometry, &triangles[1]), blue);
    // Red is listed once despite two triangles, so its count is the creator's reference plus one
    // from the list.
    EXPECT_EQ(RefCount(red), 2);
    // Clearing with nullptr puts the triangle back to the 0xFFFF marker.
    GpGeometryTriangleSetMaterial(geometry, &triangles[2], nullptr);
    EXPECT_EQ(triangles[2].matIndex, 0xFFFF);

    GpGeometryTriangleSetVertexIndices(geometry, &triangles[0], 3, 1, 2);
    GeUInt16 a = 0, c = 0;
    // Passing nullptr for the middle index skips that output.
    GpGeometryTriangleGetVertexIndices(geometry, &triangles[0], &a, nullptr, &c);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(c, 2);

    // The extra reference makes the first destroy only drop the count; the second frees the
    // geometry and releases the list's hold on red, 2 to 1.
    GpGeometryAddRef(geometry);
    GpGeometryDestroy(geometry);
    EXPECT_EQ(RefCount(red), 2); // the first destroy only released a reference
    GpGeometryDestroy(geometry);
    EXPECT_EQ(RefCount(red), 1);
    GpMaterialDestroy(red);
    GpMaterialDestroy(blue);
}

TEST_F(GeometryTest, UnlockRebuildsMeshesOnlyWhenTrianglesWereLocked)
{
    const struct
    {
        GeUInt32 lockMode;
        bool rebuilt;
    } table[] = {{gpGEOMETRYLOCKPOSITIONS, false},
                 {gpGEOMETRYLOCKPRELITCOLOURS | gpGEOMETRYLOCKUVSET1, false},
                 {gpGEOMETRYLOCKTRIANGLES, true},
                 {gpGEOMETRYLOCKALL, true}};
    for (const auto &row : table)
    {
        GpGeometry *quad = BuildQuad({255, 255, 255, 255});
        GpMeshHeader *before = quad->meshHeader;
        GeUInt16 serial = before->serialNumber;
        quad->lockedSinceLastInst = 0;
        GpGeometryLock(quad, row.lockMode);
        // Locking triangles drops the mesh header at lock time; the other modes keep it.
        EXPECT_EQ(quad->meshHeader == nullptr, row.rebuilt);
        GpGeometryGetPreLightColors(quad)[0] = {1, 2, 3, 4};
        ASSERT_EQ(GpGeometryUnlock(quad), quad);
        ASSERT_NE(quad->meshHeader, nullptr);
        // Unlock leaves lockedSinceLastInst holding exactly the lock mode.
        EXPECT_EQ(quad->lockedSinceLastInst, row.lockMode);
        // Kept headers are the same object; rebuilt ones carry a new serial number.
        if (!row.rebuilt)
            EXPECT_EQ(quad->meshHeader, before);
        else
            EXPECT_NE(quad->meshHeader->serialNumber, serial);
        GpGeometryDestroy(quad);
    }
}

TEST_F(GeometryTest, UnlockWithoutTrianglesGivesTheSharedEmptyHeader)
{
    GpGeometry *geometry = GpGeometryCreate(3, 0, 0);
    ASSERT_EQ(GpGeometryUnlock(geometry), geometry);
    // With no triangles, Unlock points at the shared static empty header and gives no message.
    EXPECT_EQ(geometry->meshHeader, &gpMeshEmptyHeader);
    EXPECT_TRUE(reports.All().empty());
    GpGeometryDestroy(geometry);
}

TEST_F(GeometryTest, UnlockRefusesTrianglesWithoutAListedMaterial)
{
    // With an empty list the message is given and the empty header made.
    GpGeometry *bare = GpGeometryCreate(3, 1, 0);
    ASSERT_EQ(GpGeometryUnlock(bare), bare);
    EXPECT_EQ(bare->meshHeader, &gpMeshEmptyHeader);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE), std::vector<std::string>{unassigned});
    GpGeometryDestroy(bare);

    // 0xFFFF is unassigned, while 1 and 7 lie past the single-entry list, since both triangles
    // share one material at index 0.
    const GeUInt16 badIndices[] = {0xFFFF, 1, 7};
    for (GeUInt16 bad : badIndices)
    {
        reports.Clear();
        GpGeometry *geometry = GpGeometryCreate(3, 2, 0);
        GpMaterial *material = MakeMaterial(1, 2, 3);
        GpTriangle *triangles = GpGeometryGetTriangles(geometry);
        for (GeInt32 t = 0; t < 2; t++)
        {
            GpGeometryTriangleSetVertexIndices(geometry, &triangles[t], 0, 1, 2);
            GpGeometryTriangleSetMaterial(geometry, &triangles[t], material);
        }
        triangles[1].matIndex = bad;
        // Here Unlock returns null and leaves no header, giving the message and one assertion
        // report.
        EXPECT_EQ(GpGeometryUnlock(geometry), nullptr) << bad;
        EXPECT_EQ(geometry->meshHeader, nullptr);
        EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
                  std::vector<std::string>{unassigned});
        EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 1u);
        GpGeometryDestroy(geometry);
        GpMaterialDestroy(material);
    }
}

TEST_F(GeometryTest, UnlockFailsWhenItsScratchMemoryRunsOut)
{
    GpGeometry *quad = BuildQuad({9, 9, 9, 9});
    // Locking triangles forces each unlock to rebuild the meshes, which needs allocations.
    GpGeometryLock(quad, gpGEOMETRYLOCKTRIANGLES);
    int failures = 0;
    // Each attempt lets one more allocation succeed than the last, until the unlock completes; 16
    // bounds the search.
    for (int allowed = 0; allowed < 16; allowed++)
    {
        GpGeometry *result;
        {
            // The inner scope restores the allocator before the result is checked.
            FailingAllocations failing(allowed);
            result = GpGeometryUnlock(quad);
        }
        if (result)
            break;
        failures++;
        EXPECT_EQ(quad->meshHeader, nullptr);
        // The error from a failed attempt is cleared so the next attempt starts clean.
        TakeError();
    }
    // At least one attempt failed, and the header shows a later one succeeded.
    EXPECT_GT(failures, 0);
    EXPECT_NE(quad->meshHeader, nullptr);
    GpGeometryDestroy(quad);
}

TEST_F(GeometryTest, MorphTargetsGrowAndShrinkKeepingTheirData)
{
    GpGeometry *geometry = GpGeometryCreate(3, 0, gpGEOMETRYVERTEXNORMALS);
    GeV3d *verts = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(geometry, 0));
    for (GeInt32 v = 0; v < 3; v++)
        verts[v] = {(GeReal)v, 1.0f, 2.0f};
    GeSphere sphere = {{1.0f, 2.0f, 3.0f}, 4.0f};
    GpMorphTargetSetBoundingSphere(GpGeometryGetMorphTarget(geometry, 0), &sphere);

    // AddMorphTargets returns the index of the first new target, 1 here, and keeps target 0's data
    // and sphere.
    EXPECT_EQ(GpGeometryAddMorphTargets(geometry, 3), 1);
    ASSERT_EQ(GpGeometryGetNumMorphTargets(geometry), 4);
    // The pointer is fetched again, since adding targets can move the arrays.
    verts = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(geometry, 0));
    EXPECT_EQ(verts[2].x, 2.0f);
    EXPECT_EQ(GpMorphTargetGetBoundingSphere(GpGeometryGetMorphTarget(geometry, 0))->radius, 4.0f);
    for (GeInt32 m = 1; m < 4; m++)
    {
        GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, m);
        EXPECT_EQ(target->parentGeometry, geometry);
        // New targets start with a zero sphere and get normal arrays because the geometry was made
        // with normals.
        EXPECT_EQ(target->boundingSphere.radius, 0.0f);
        EXPECT_EQ(target->boundingSphere.center.x, 0.0f);
        EXPECT_NE(GpMorphTargetGetVertexNormals(target), nullptr);
        // Target m is marked with x = 10·m, so after target 0 is removed the survivors shift down
        // and slot m holds 10·(m + 1).
        GpMorphTargetGetVertices(target)[0] = {10.0f * (GeReal)m, 0.0f, 0.0f};
    }

    ASSERT_EQ(GpGeometryRemoveMorphTarget(geometry, 0), geometry);
    ASSERT_EQ(GpGeometryGetNumMorphTargets(geometry), 3);
    for (GeInt32 m = 0; m < 3; m++)
        EXPECT_EQ(GpMorphTargetGetVertices(GpGeometryGetMorphTarget(geometry, m))[0].x,
                  10.0f * (GeReal)(m + 1));
    GpGeometryDestroy(geometry);

    // A native geometry's targets hold no arrays to copy.
    GpGeometry *native = GpGeometryCreate(100, 0, gpGEOMETRYNATIVEDATA | gpGEOMETRYVERTEXNORMALS);
    GpGeometryAddMorphTarget(native);
    ASSERT_EQ(GpGeometryRemoveMorphTarget(native, 1), native);
    EXPECT_EQ(GpMorphTargetGetVertices(GpGeometryGetMorphTarget(native, 0)), nullptr);
    GpGeometryDestroy(native);
}

TEST_F(GeometryTest, FailedMorphTargetAdditionLeavesTheGeometryAsItWas)
{
    GpGeometry *geometry = BuildMorphPair();
    // The text snapshot lets the whole geometry be compared after the failed calls.
    std::string before = DescribeGeometry(geometry);
    {
        // With no allocation allowed, adding returns -1 and removing returns null.
        FailingAllocations failing(0);
        EXPECT_EQ(GpGeometryAddMorphTargets(geometry, 2), -1);
        EXPECT_EQ(GpGeometryRemoveMorphTarget(geometry, 0), nullptr);
    }
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NOMEM));
    // Neither failed call changed anything in the geometry.
    EXPECT_EQ(DescribeGeometry(geometry), before);
    GpGeometryDestroy(geometry);
}

TEST_F(GeometryTest, BoundingSpheres)
{
    GpGeometry *geometry = GpGeometryCreate(2, 0, 0);
    GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
    // Vertices at x 0 and 2 give centre x 1 and radius 1, widened slightly to about 1.001.
    GpMorphTargetGetVertices(target)[0] = {0.0f, 0.0f, 0.0f};
    GpMorphTargetGetVertices(target)[1] = {2.0f, 0.0f, 0.0f};
    GeSphere sphere;
    GpMorphTargetCalcBoundingSphere(target, &sphere);
    EXPECT_EQ(sphere.center.x, 1.0f);
    EXPECT_EQ(sphere.center.y, 0.0f);
    EXPECT_NEAR(sphere.radius, 1.001f, 1e-3f);
    EXPECT_EQ(target->boundingSphere.radius, 0.0f); // computed, not stored
    GpGeometryDestroy(geometry);

    // A target without vertices has a zero sphere (a space geometry's).
    GpGeometry *space = GpGeometryCreateSpace(5.0f);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(GpGeometryGetMorphTarget(space, 0)->boundingSphere.radius, 5.0f);
    EXPECT_EQ(space->meshHeader, &gpMeshEmptyHeader);
    GpMorphTargetCalcBoundingSphere(GpGeometryGetMorphTarget(space, 0), &sphere);
    EXPECT_EQ(sphere.radius, 0.0f);
    GpGeometryDestroy(space);
}

TEST_F(GeometryTest, TransformMovesVerticesAndRenormalises)
{
    GpGeometry *quad = BuildQuad({1, 1, 1, 1});
    GpMeshHeader *meshes = quad->meshHeader;
    GeMatrix matrix;
    GeMatrixSetIdentity(&matrix);
    // The matrix scales x by 3 and z by 2 and moves by 7 along z; flags 0 keeps it from being
    // treated as a special case.
    matrix.right = {3.0f, 0.0f, 0.0f};
    matrix.at = {0.0f, 0.0f, 2.0f};
    matrix.pos = {0.0f, 0.0f, 7.0f};
    matrix.flags = 0;
    ASSERT_EQ(GpGeometryTransform(quad, &matrix), quad);
    GpMorphTarget *target = GpGeometryGetMorphTarget(quad, 0);
    // With x' = 3x and z' = 2z + 7, these values mean vertex 3 started at x 1, z 0.
    EXPECT_EQ(target->verts[3].x, 3.0f);
    EXPECT_EQ(target->verts[3].z, 7.0f);
    // Normals come out of the scaling at unit length again.
    EXPECT_NEAR(target->normals[0].z, 1.0f, 1e-5f);
    // The stored sphere is recomputed from the moved vertices, keeping the same slight widening.
    EXPECT_EQ(target->boundingSphere.center.z, 7.0f);
    EXPECT_NEAR(target->boundingSphere.radius, std::sqrt(10.0f) * 1.001f, 2e-3f);
    // The transform keeps the existing mesh header and leaves both 0x6 bits set in
    // lockedSinceLastInst.
    EXPECT_EQ(quad->meshHeader, meshes);
    EXPECT_EQ(quad->lockedSinceLastInst & 0x6, 0x6);
    GpGeometryDestroy(quad);
}

TEST_F(GeometryTest, ForAllMaterialsStopsAtTheFirstNull)
{
    GpGeometry *geometry = GpGeometryCreate(3, 3, 0);
    GpMaterial *materials[3] = {MakeMaterial(1, 0, 0), MakeMaterial(2, 0, 0),
                                MakeMaterial(3, 0, 0)};
    for (GeInt32 t = 0; t < 3; t++)
        GpGeometryTriangleSetMaterial(geometry, &GpGeometryGetTriangles(geometry)[t],
                                      materials[t]);
    std::vector<int> seen;
    // The callback returns nullptr on its second call, which ends the walk, so the third material
    // is never visited.
    GpGeometryForAllMaterials(
        geometry,
        [](GpMaterial *material, void *data) -> GpMaterial * {
            auto *list = (std::vector<int> *)data;
            list->push_back(material->color.red);
            return list->size() < 2 ? material : nullptr;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(GpGeometryForAllMeshes(
                  geometry, [](GpMesh *mesh, GpMeshHeader *, void *) { return mesh; }, nullptr),
              nullptr); // no meshes before the first unlock
    GpGeometryDestroy(geometry);
    for (GpMaterial *material : materials)
        GpMaterialDestroy(material);
}

} // namespace

namespace {

TEST_F(GeometryTest, GeometriesStillAliveAtStopAreReported)
{
    // Only the undestroyed geometry is counted: stopping the engine reports one still alive
    // through _gpGeometryClose.
    GpGeometry *forgotten = GpGeometryCreate(3, 0, 0);
    GpGeometry *released = GpGeometryCreate(3, 0, 0);
    GpGeometryDestroy(released);
    ASSERT_TRUE(GeEngineStop());
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_gpGeometryClose",
                            "1 geometries were still alive at close"));
    // The engine cannot free what it does not track; the test does.
    GeFree(forgotten->morphTargets);
    GeFree(forgotten);
}

} // namespace
