// The bone matrices of processor skinning: built in the atomic's space for
// hierarchies of world matrices, of local-space matrices and of frames, in
// both cache layouts, and in world space; identity for nodes the skin has no
// bone for; built once per render frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/skin2/d3d9skin.h"
#include "skintest.h"

namespace {

// Four nodes but three skin bones, so node 3 has no bone: its cache slot must come out identity,
// as Expected and the world-space test check.
constexpr GeInt32 numNodes = 4;
constexpr GeUInt32 skinBones = 3;

// Rotates about z by 30·(i+1) degrees, replacing any earlier transform, then post-concatenates a
// move of (i, 2, −i). For example, node 2 turns 90 degrees and then moves by (2, 2, −2). Every
// node gets a different matrix, so a mix-up between slots shows as a failure.
GeMatrix NodeMatrix(GeInt32 i)
{
    GeMatrix m;
    GeMatrixSetIdentity(&m);
    const GeV3d axis = {0, 0, 1};
    GeMatrixRotate(&m, &axis, 30.0f * (GeReal)(i + 1), geCOMBINEREPLACE);
    const GeV3d move = {1.0f * i, 2.0f, -1.0f * i};
    GeMatrixTranslate(&m, &move, geCOMBINEPOSTCONCAT);
    return m;
}

// Returns the product in GeMatrixMultiply's argument order, so Product(a, b) is a then b in the
// order the library composes.
GeMatrix Product(const GeMatrix &a, const GeMatrix &b)
{
    GeMatrix out;
    GeMatrixMultiply(&out, &a, &b);
    return out;
}

// Compares only the right, up, at and pos rows, each within 1e-4. The flags and pad words are left
// to the callers, and the node and row numbers go into any failure message.
void ExpectRowsNear(const GeMatrix &actual, const GeMatrix &expected, GeInt32 node)
{
    const GeV3d *a[4] = {&actual.right, &actual.up, &actual.at, &actual.pos};
    const GeV3d *e[4] = {&expected.right, &expected.up, &expected.at, &expected.pos};
    for (int r = 0; r < 4; r++)
    {
        EXPECT_NEAR(a[r]->x, e[r]->x, 1e-4f) << "node " << node << " row " << r;
        EXPECT_NEAR(a[r]->y, e[r]->y, 1e-4f) << "node " << node << " row " << r;
        EXPECT_NEAR(a[r]->z, e[r]->z, 1e-4f) << "node " << node << " row " << r;
    }
}

// The generic layout read back into a GeMatrix.
GeMatrix FromTransposed(const GeMatrix &slot)
{
    // The generic layout stores each GeMatrix row as a column of a 4-wide float block, so row c is
    // rebuilt from floats c, 4+c and 8+c. For example, pos comes from floats 3, 7 and 11.
    const GeReal *rows = (const GeReal *)&slot;
    GeMatrix m;
    GeMatrixSetIdentity(&m);
    GeV3d *v[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (int c = 0; c < 4; c++)
        *v[c] = {rows[c], rows[4 + c], rows[8 + c]};
    return m;
}

class SkinMatrixTest : public SkinTest, public ::testing::WithParamInterface<GeInt32>
{
protected:
    // GetParam supplies the hierarchy flags. Each node's frame is posed with NodeMatrix and then
    // updated so its LTM is current before any prepare call reads it.
    void SetUp() override
    {
        SkinTest::SetUp();
        hierarchy = GpHAnimHierarchyCreate(numNodes, nullptr, nullptr, GetParam(), 36);
        ASSERT_NE(hierarchy, nullptr);
        for (GeInt32 i = 0; i < numNodes; i++)
        {
            nodeFrames[i] = GeFrameCreate();
            *GeFrameGetMatrix(nodeFrames[i]) = NodeMatrix(i);
            GeFrameUpdateObjects(nodeFrames[i]);
            hierarchy->pNodeInfo[i].pFrame = nodeFrames[i];
            // Only hierarchies that have a matrix array get it filled, with the same matrices as
            // the frames, so all three kinds of hierarchy describe one pose.
            if (hierarchy->pMatrixArray)
                hierarchy->pMatrixArray[i] = NodeMatrix(i);
        }
        // A single vertex bound to bone 0 with weight 1 is enough, since these tests check the
        // bone matrices rather than the blended vertices.
        std::vector<SkinVertex> vertices(1, {{0, 0, 0, 0}, {1.0f, 0, 0, 0}});
        skin = BuildSkin(skinBones, vertices);
        atomic = GpAtomicCreate();
        GpAtomicSetFrame(atomic, GeFrameCreate());
        // A 40-degree turn plus a move makes the atomic's space differ from the world, so a
        // missing inverse-world step would show.
        MoveAtomic({3.0f, -1.0f, 0.5f});
    }

    void TearDown() override
    {
        // The frame is fetched before the atomic is destroyed, because it can no longer be asked
        // for afterwards; it is then destroyed separately.
        GeFrame *frame = GpAtomicGetFrame(atomic);
        GpAtomicDestroy(atomic);
        GeFrameDestroy(frame);
        GpSkinDestroy(skin);
        GpHAnimHierarchyDestroy(hierarchy);
        for (GeFrame *frame : nodeFrames)
            GeFrameDestroy(frame);
        SkinTest::TearDown();
    }

    void MoveAtomic(GeV3d to)
    {
        GeFrame *frame = GpAtomicGetFrame(atomic);
        const GeV3d axis = {0, 1, 0};
        GeFrameRotate(frame, &axis, 40.0f, geCOMBINEREPLACE);
        GeFrameTranslate(frame, &to, geCOMBINEPOSTCONCAT);
    }

    // Node 3 and higher expect identity. The other nodes expect skin-to-bone times the node
    // matrix. Local-space matrices already lie in the atomic's space; world matrices and frames
    // need the inverse of the atomic's LTM appended.
    GeMatrix Expected(GeInt32 node)
    {
        GeMatrix identity;
        GeMatrixSetIdentity(&identity);
        if (node >= (GeInt32)skinBones)
            return identity;
        GeMatrix skinToBone = SkinTestMatrix(node), inverseWorld;
        GeMatrixInvert(&inverseWorld, GeFrameGetLTM(GpAtomicGetFrame(atomic)));
        if (GetParam() & gpHANIMHIERARCHYLOCALSPACEMATRICES)
            return Product(skinToBone, NodeMatrix(node));
        return Product(Product(skinToBone, NodeMatrix(node)), inverseWorld);
    }

    // The cache is rebuilt only when this global counter changes, so every test bumps it before
    // preparing.
    void NextFrame() { GESRCGLOBAL(frameCounter)++; }

    GpHAnimHierarchy *hierarchy = nullptr;
    GeFrame *nodeFrames[numNodes] = {};
    GpSkin *skin = nullptr;
    GpAtomic *atomic = nullptr;
};

TEST_P(SkinMatrixTest, BothLayoutsHoldEachNodesMatrixInTheAtomicsSpace)
{
    // A fresh frame makes the call build the cache rather than reuse an earlier one.
    NextFrame();
    const GeMatrix *sse = _geD3D9SkinPrepareMatrix(atomic, skin, hierarchy);
    ASSERT_EQ(sse, _gpSkinGetAlignedMatrixCache());
    for (GeInt32 i = 0; i < numNodes; i++)
    {
        ExpectRowsNear(sse[i], Expected(i), i);
        // ORing flags and the three pads compares all four with zero in one check.
        EXPECT_EQ(sse[i].flags | sse[i].pad1 | sse[i].pad2 | sse[i].pad3, 0u) << "node " << i;
    }
    // The second layout shares the same cache, so it needs its own frame, or the SSE contents
    // would be reused as they stand.
    NextFrame();
    const GeMatrix *generic = D3D9SkinPrepareAtomicMatrixTransposed(atomic, skin, hierarchy);
    ASSERT_EQ(generic, _gpSkinGetAlignedMatrixCache());
    for (GeInt32 i = 0; i < numNodes; i++)
        ExpectRowsNear(FromTransposed(generic[i]), Expected(i), i);
    EXPECT_TRUE(reports.All().empty());
}

TEST_P(SkinMatrixTest, MatricesAreBuiltOncePerRenderFrame)
{
    NextFrame();
    _geD3D9SkinPrepareMatrix(atomic, skin, hierarchy);
    // A copy of slot 1, taken before node 1 is moved.
    const GeMatrix before = _gpSkinGetAlignedMatrixCache()[1];
    // A change within the frame is not seen: the second draw reuses the cache.
    *GeFrameGetMatrix(nodeFrames[1]) = NodeMatrix(3);
    GeFrameUpdateObjects(nodeFrames[1]);
    if (hierarchy->pMatrixArray)
        hierarchy->pMatrixArray[1] = NodeMatrix(3);
    _geD3D9SkinPrepareMatrix(atomic, skin, hierarchy);
    EXPECT_EQ(memcmp(&_gpSkinGetAlignedMatrixCache()[1], &before, sizeof(GeMatrix)), 0);
    // Only a new frame makes the cache reflect node 1's new pose.
    NextFrame();
    _geD3D9SkinPrepareMatrix(atomic, skin, hierarchy);
    EXPECT_NE(memcmp(&_gpSkinGetAlignedMatrixCache()[1], &before, sizeof(GeMatrix)), 0);
}

TEST_P(SkinMatrixTest, AHierarchyPosedAgainWithinTheFrameIsSeenInBothLayouts)
{
    // Two objects of one shared model in one frame: the second poses the
    // hierarchy again before its draw.
    typedef GeMatrix *(*Prepare)(GpAtomic *, const GpSkin *, const GpHAnimHierarchy *);
    for (Prepare prepare : {(Prepare)_geD3D9SkinPrepareMatrix, (Prepare)D3D9SkinPrepareAtomicMatrixTransposed})
    {
        // Node 1 is reset to NodeMatrix(1) each pass, because the previous pass left it at
        // NodeMatrix(3). Without the reset, the first build would already hold the moved pose and
        // the difference check could not fail.
        NextFrame();
        *GeFrameGetMatrix(nodeFrames[1]) = NodeMatrix(1);
        GeFrameUpdateObjects(nodeFrames[1]);
        if (hierarchy->pMatrixArray)
            hierarchy->pMatrixArray[1] = NodeMatrix(1);
        prepare(atomic, skin, hierarchy);
        const GeMatrix before = _gpSkinGetAlignedMatrixCache()[1];
        *GeFrameGetMatrix(nodeFrames[1]) = NodeMatrix(3);
        GeFrameUpdateObjects(nodeFrames[1]);
        if (hierarchy->pMatrixArray)
            hierarchy->pMatrixArray[1] = NodeMatrix(3);
        // Bumping the update count marks the hierarchy as posed again, which forces a rebuild
        // within the same render frame.
        _gpHAnimUpdateCount++;
        prepare(atomic, skin, hierarchy);
        EXPECT_NE(memcmp(&_gpSkinGetAlignedMatrixCache()[1], &before, sizeof(GeMatrix)), 0);
    }
}

TEST_P(SkinMatrixTest, MovingTheAtomicLeavesWorldFixedBonesInPlace)
{
    const GeV3d bindPosition = {0.25f, 0.5f, -0.75f}, bindNormal = {0, 1, 0};
    // The blend takes an array of indices, so the single index is held as a variable whose address
    // can be passed.
    const GeUInt32 index = 2; // bone 2 alone
    GeV3d world[2];
    for (int move = 0; move < 2; move++)
    {
        if (move)
            MoveAtomic({-4.0f, 2.0f, 1.0f});
        NextFrame();
        const GeMatrix *bones = _geD3D9SkinPrepareMatrix(atomic, skin, hierarchy);
        GeV3d position, normal;
        // The blend runs for one vertex with a stride of one GeV3d, moving the bind position by
        // bone 2 alone. The result is then carried into the world by the atomic's LTM.
        _gpSkinIntelSSEMatrixBlend1Weight(1, &index, bones, &position, &bindPosition, &normal,
                                          &bindNormal, sizeof(GeV3d));
        GeV3dTransformPoint(&world[move], &position, GeFrameGetLTM(GpAtomicGetFrame(atomic)));
    }
    // The atomic moves from (3, −1, 0.5) to (−4, 2, 1) with the same 40-degree turn, so its world
    // x shifts by 7. For world matrices and frames, the inverse world inside the bone matrix
    // cancels the LTM, leaving the point fixed.
    if (GetParam() & gpHANIMHIERARCHYLOCALSPACEMATRICES)
    {
        // Local-space matrices move with the atomic.
        EXPECT_GT(std::fabs(world[0].x - world[1].x), 1.0f);
        return;
    }
    EXPECT_NEAR(world[0].x, world[1].x, 1e-4f);
    EXPECT_NEAR(world[0].y, world[1].y, 1e-4f);
    EXPECT_NEAR(world[0].z, world[1].z, 1e-4f);
}

// World-space slots should equal Expected times the atomic's LTM. For world matrices and frames,
// the inverse world cancels, leaving skin-to-bone times the node matrix. Local-space matrices are
// instead carried by the atomic's frame.
TEST_P(SkinMatrixTest, WorldSpaceMatricesAreTheAtomicSpaceOnesCarriedIntoTheWorld)
{
    const GeMatrix *atomicWorld = GeFrameGetLTM(GpAtomicGetFrame(atomic));
    const GeMatrix *cache = _gpSkinPrepareAtomicMatrixWorldSpace(atomic, skin, hierarchy);
    ASSERT_EQ(cache, _gpSkinGetAlignedMatrixCache());
    for (GeInt32 i = 0; i < numNodes; i++)
    {
        if (i >= (GeInt32)skinBones)
        {
            GeMatrix identity;
            GeMatrixSetIdentity(&identity);
            ExpectRowsNear(cache[i], identity, i);
            continue;
        }
        // Local-space matrices are carried by the atomic's frame; the others
        // are in the world already, as the atomic-space ones undo.
        ExpectRowsNear(cache[i], Product(Expected(i), *atomicWorld), i);
    }
    // A null hierarchy yields null. The next line also checks that it raises no report.
    EXPECT_EQ(_gpSkinPrepareAtomicMatrixWorldSpace(atomic, skin, nullptr), nullptr);
    EXPECT_TRUE(reports.All().empty());
}

// The three flag values name the instances WorldMatrices, LocalSpace and Frames. Any value other
// than 0 and the no-matrix-array flag is named LocalSpace.
INSTANTIATE_TEST_SUITE_P(Hierarchies, SkinMatrixTest,
                         ::testing::Values(0, gpHANIMHIERARCHYLOCALSPACEMATRICES,
                                           gpHANIMHIERARCHYNOMATRIXARRAY),
                         [](const ::testing::TestParamInfo<GeInt32> &info) {
                             return info.param == 0 ? std::string("WorldMatrices")
                                    : info.param == gpHANIMHIERARCHYNOMATRIXARRAY
                                        ? std::string("Frames")
                                        : std::string("LocalSpace");
                         });

} // namespace
