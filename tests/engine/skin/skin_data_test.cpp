// Skins on geometries and hierarchies on atomics: creation finds the weight
// count and the used bones, setting a skin orders each vertex's weights, and
// the plugin's objects keep, share and drop what they hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "skintest.h"
#include "support/modelbuilder.h"

namespace {

using SkinDataTest = SkinTest;

// before is the vertex handed to BuildSkin. after is the slot order expected once the skin is set
// on a geometry.
struct VertexAfterSet
{
    const char *what;
    SkinVertex before;
    SkinVertex after;
};

class SkinSortTest : public SkinTest, public ::testing::WithParamInterface<VertexAfterSet>
{
};

TEST_P(SkinSortTest, SettingTheSkinOrdersWeightsWithTheirBones)
{
    const VertexAfterSet &c = GetParam();
    // The geometry has one vertex, matching the one-vertex skin built below.
    GpGeometry *geometry = GpGeometryCreate(1, 0, 0);
    GpSkin *skin = BuildSkin(4, {c.before});
    ASSERT_NE(skin, nullptr);
    // Setting the skin is the step that reorders the weights, and it returns the geometry when it
    // succeeds.
    ASSERT_EQ(GpSkinGeometrySetSkin(geometry, skin), geometry);
    const GpSkinMatrixWeights &w = GpSkinGetVertexBoneWeights(skin)[0];
    // The comparisons are exact because sorting only moves the values.
    EXPECT_EQ(w.w0, c.after.weights[0]);
    EXPECT_EQ(w.w1, c.after.weights[1]);
    EXPECT_EQ(w.w2, c.after.weights[2]);
    EXPECT_EQ(w.w3, c.after.weights[3]);
    const GeUInt32 indices = GpSkinGetVertexBoneIndices(skin)[0];
    for (int k = 0; k < 4; k++)
        EXPECT_EQ((indices >> (8 * k)) & 0xFF, c.after.bones[k]) << "slot " << k;
    GpGeometryDestroy(geometry);
    EXPECT_TRUE(reports.All().empty());
}

// The cases show that weights end up descending with their bones. mixed turns 0.2, 0.5, 0.3 into
// 0.5, 0.3, 0.2 and bones 1, 2, 3 into 2, 3, 1. A first weight of 1.0 leaves the vertex as it is,
// even with 0 before 0.5. Equal weights keep their order.
INSTANTIATE_TEST_SUITE_P(
    Vertices, SkinSortTest,
    ::testing::Values(
        VertexAfterSet{"mixed", {{1, 2, 3, 0}, {0.2f, 0.5f, 0.3f, 0}},
                       {{2, 3, 1, 0}, {0.5f, 0.3f, 0.2f, 0}}},
        VertexAfterSet{"fullFirstWeightKeepsItsOrder", {{1, 2, 3, 0}, {1.0f, 0, 0.5f, 0}},
                       {{1, 2, 3, 0}, {1.0f, 0, 0.5f, 0}}},
        VertexAfterSet{"ascending", {{0, 1, 2, 3}, {0.1f, 0.2f, 0.3f, 0.4f}},
                       {{3, 2, 1, 0}, {0.4f, 0.3f, 0.2f, 0.1f}}},
        VertexAfterSet{"tiesStay", {{3, 1, 0, 0}, {0.5f, 0.5f, 0, 0}},
                       {{3, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}}),
    [](const ::testing::TestParamInfo<VertexAfterSet> &info) { return info.param.what; });

TEST_F(SkinDataTest, CreationFindsLeadingWeightsAndUsedBonesInOrder)
{
    // A zero weight ends the vertex's run: slot 2 does not count.
    GpSkin *alone = BuildSkin(4, {{{3, 1, 2, 0}, {0.6f, 0, 0.4f, 0}}});
    ASSERT_NE(alone, nullptr);
    // The zero in slot 1 stops the count, so only one weight is counted and only bone 3 is used.
    EXPECT_EQ(alone->vertexMaps.maxWeights, 1u);
    ASSERT_EQ(alone->numUsedBones, 1u);
    EXPECT_EQ(alone->boneData.usedBoneList[0], 3);
    GpSkinDestroy(alone);

    // Once another vertex reaches slot 2, that vertex's slot 2 is used too.
    GpSkin *both = BuildSkin(4, {{{0, 1, 0, 0}, {0.5f, 0.3f, 0.2f, 0}},
                                 {{3, 1, 2, 0}, {0.6f, 0, 0.4f, 0}}});
    ASSERT_NE(both, nullptr);
    // The first vertex's three weights raise the maximum to 3. Used bones are listed in first-seen
    // order: 0 and 1 from vertex 0, then 3, then 2 from vertex 1's slot 2. Bone 0 in vertex 0's
    // slot 2 is already in the list.
    EXPECT_EQ(both->vertexMaps.maxWeights, 3u);
    EXPECT_EQ(std::vector<GeUInt8>(both->boneData.usedBoneList,
                                   both->boneData.usedBoneList + both->numUsedBones),
              (std::vector<GeUInt8>{0, 1, 3, 2}));
    GpSkinDestroy(both);
}

TEST_F(SkinDataTest, SkinMatricesAreAlignedCopiesWithTheirFlagsAndPadWords)
{
    GpSkin *skin = BuildSkin(3, CubeVertices());
    ASSERT_NE(skin, nullptr);
    const GeMatrix *matrices = GpSkinGetSkinToBoneMatrices(skin);
    // The skin-to-bone matrices and the shared matrix cache both start on a 16-byte boundary.
    EXPECT_EQ((uintptr_t)matrices % 16, 0u);
    for (GeUInt32 i = 0; i < 3; i++)
    {
        GeMatrix expected = SkinTestMatrix(i);
        // The whole matrix is compared, flags and pad words included.
        EXPECT_EQ(memcmp(&matrices[i], &expected, sizeof(GeMatrix)), 0) << "bone " << i;
    }
    EXPECT_EQ(GpSkinGetNumBones(skin), 3u);
    EXPECT_FALSE(GpSkinIsSplit(skin));
    EXPECT_EQ((uintptr_t)_gpSkinGetAlignedMatrixCache() % 16, 0u);
    GpSkinDestroy(skin);
}

TEST_F(SkinDataTest, SettingTheSameSkinTwiceOrAnotherLeavesTheFirstAlone)
{
    GpGeometry *cube = BuildCube();
    GpSkin *first = BuildSkin(3, CubeVertices());
    GpSkin *second = BuildSkin(3, CubeVertices());
    GpSkinGeometrySetSkin(cube, first);
    // The first weight is already 0.5 after the skin is set, because the weights are sorted.
    const GpSkinMatrixWeights sorted = GpSkinGetVertexBoneWeights(first)[0];
    EXPECT_EQ(sorted.w0, 0.5f);
    // Setting the same skin again, and then replacing it, must not re-sort or change the first
    // skin.
    GpSkinGeometrySetSkin(cube, first);
    GpSkinGeometrySetSkin(cube, second);
    EXPECT_EQ(GpSkinGeometryGetSkin(cube), second);
    EXPECT_EQ(GpSkinGetVertexBoneWeights(first)[0].w0, 0.5f);
    EXPECT_EQ(GpSkinGetNumBones(first), 3u);
    // The replaced skin is no longer held by the cube, so the test destroys it itself.
    GpSkinDestroy(first);
    GpGeometryDestroy(cube); // takes the second skin with it
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(SkinDataTest, ASkinMadeForAnotherVertexCountIsRefused)
{
    GpGeometry *cube = BuildCube();
    GpSkin *skin = BuildSkin(3, {{{0, 0, 0, 0}, {1.0f, 0, 0, 0}}});
    // A one-vertex skin does not fit the cube. The set returns null, attaches nothing and raises
    // one assert, and the test still owns the skin.
    EXPECT_EQ(GpSkinGeometrySetSkin(cube, skin), nullptr);
    EXPECT_EQ(GpSkinGeometryGetSkin(cube), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 1u);
    GpSkinDestroy(skin);
    GpGeometryDestroy(cube);
}

TEST_F(SkinDataTest, AtomicsShareTheirHierarchyAndNeverOwnIt)
{
    GpHAnimHierarchy *hierarchy = GpHAnimHierarchyCreate(3, nullptr, nullptr, 0, 36);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetFrame(atomic, GeFrameCreate());
    EXPECT_EQ(GpSkinAtomicGetHAnimHierarchy(atomic), nullptr);
    EXPECT_EQ(GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy), atomic);
    // The clone points at the same hierarchy.
    GpAtomic *copy = GpAtomicClone(atomic);
    EXPECT_EQ(GpSkinAtomicGetHAnimHierarchy(copy), hierarchy);
    GeFrame *frame = GpAtomicGetFrame(atomic);
    GpAtomicDestroy(copy);
    GpAtomicDestroy(atomic);
    GeFrameDestroy(frame);
    // The hierarchy outlives both atomics, and destroying it returns null.
    EXPECT_EQ(GpHAnimHierarchyDestroy(hierarchy), nullptr);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(SkinDataTest, AHierarchyTooLargeForTheMatrixCacheIsNotStored)
{
    // A hierarchy of 256 nodes fits the matrix cache, while one of 257 does not.
    GpHAnimHierarchy *small = GpHAnimHierarchyCreate(256, nullptr, nullptr, 0, 36);
    GpHAnimHierarchy *large = GpHAnimHierarchyCreate(257, nullptr, nullptr, 0, 36);
    GpAtomic *atomic = GpAtomicCreate();
    GpSkinAtomicSetHAnimHierarchy(atomic, small);
    // The atomic is still returned, but the oversized hierarchy is not stored and the earlier one
    // stays.
    EXPECT_EQ(GpSkinAtomicSetHAnimHierarchy(atomic, large), atomic);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GpSkinAtomicSetHAnimHierarchy",
                            "(!hierarchy) || (hierarchy->numNodes <= gpSKINMAXNUMBEROFMATRICES)"));
    EXPECT_EQ(GpSkinAtomicGetHAnimHierarchy(atomic), small);
    GpAtomicDestroy(atomic);
    GpHAnimHierarchyDestroy(small);
    GpHAnimHierarchyDestroy(large);
}

TEST_F(SkinDataTest, TypesAskingForMissingPluginsAreDemotedWithAMessage)
{
    GpAtomic *atomic = GpAtomicCreate();
    // A new atomic has no skin type until one is set.
    EXPECT_EQ(GpSkinAtomicGetType(atomic), gpSKINTYPENATYPE);
    EXPECT_EQ(GpSkinAtomicSetType(atomic, gpSKINTYPEMATFX), atomic);
    EXPECT_EQ(GpSkinAtomicSetType(atomic, gpSKINTYPETOON), atomic);
    // Every type draws through the plain skinned pipeline.
    EXPECT_EQ(GpSkinAtomicGetType(atomic), gpSKINTYPEGENERIC);
    // One message per demotion is expected, in the order the types were set.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{
                  "Attempting to load a SKINMATFX object without the GpMatFX plugin attached. "
                  "Object demoted to SKINGENERIC.",
                  "Attempting to load a SKINTOON object without the VuVizo plugin attached. "
                  "Object demoted to SKINGENERIC."}));
    GpAtomicDestroy(atomic);
}

TEST_F(SkinDataTest, FreeListParametersAreReturned)
{
    // Each call returns the first value it was passed, so the second call returns 20 rather than
    // the 32 set before.
    EXPECT_EQ(GpSkinSetFreeListCreateParams(32, 2), 32);
    EXPECT_EQ(GpSkinSetFreeListCreateParams(20, 1), 20);
}

} // namespace
