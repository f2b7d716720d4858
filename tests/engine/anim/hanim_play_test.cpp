// A skeleton as a model brings it: frames with the hierarchy read from a
// frame-list chunk, attached, playing an animation read from an .anm chunk;
// the node and frame matrices are the products of the keyframes' poses.
#include <gtest/gtest.h>

#include "animtest.h"
#include "geframelist.h"

namespace {

using HAnimPlayTest = AnimTest;

// Node i at keyframe k: turned about z by 10 (i + 1) k degrees, placed at
// (k, i, 0).
GeMatrix PoseMatrix(int node, int key)
{
    GeMatrix m;
    GeMatrixSetIdentity(&m);
    const GeV3d z = {0, 0, 1};
    GeMatrixRotate(&m, &z, (GeReal)(10 * (node + 1) * key), geCOMBINEREPLACE);
    m.pos = {(GeReal)key, (GeReal)node, 0};
    return m;
}

GeMatrix Times(const GeMatrix &a, const GeMatrix &b)
{
    GeMatrix product;
    GeMatrixMultiply(&product, &a, &b);
    return product;
}

TEST_F(HAnimPlayTest, ReadSkeletonPlaysAReadAnimation)
{
    // Root (id 10) with a child of one child (ids 11, 12) and a later leaf
    // (id 13): flags 0, 2, 1, 1. Each node has its own frame below the root's.
    const GeInt32 flags[4] = {0, 2, 1, 1}, ids[4] = {10, 11, 12, 13};
    const int parentOf[4] = {-1, 0, 1, 0};
    GeFrame *frames[4];
    for (int i = 0; i < 4; i++)
    {
        frames[i] = GeFrameCreate();
        GpHAnimFrameSetID(frames[i], ids[i]);
        if (parentOf[i] >= 0)
            GeFrameAddChild(frames[parentOf[i]], frames[i]);
    }
    GpHAnimFrameSetHierarchy(frames[0], GpHAnimHierarchyCreate(4, flags, ids, 0, 36));
    GeFrameList list;
    _geFrameListInitialize(&list, frames[0]);
    GeStream *stream = OpenWriter();
    ASSERT_NE(_geFrameListStreamWrite(&list, stream), nullptr);
    _geFrameListDeinitialize(&list);
    const Bytes model = TakeWritten(stream);
    GeFrameDestroyHierarchy(frames[0]);

    // Keyframes at 0, 0.5 and 1.
    std::vector<std::vector<NodeKey>> keys(4);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
        {
            NodeKey key;
            key.time = 0.5f * (GeReal)k;
            key.q = AxisAngle({0, 0, 1}, (GeReal)(10 * (i + 1) * k));
            key.t = {(GeReal)k, (GeReal)i, 0};
            keys[i].push_back(key);
        }
    GtAnimAnimation *written = BuildAnimation(keys, 1.0f);
    const Bytes anm = WriteAnimation(written);
    GtAnimAnimationDestroy(written);

    MemoryReader modelReader(model);
    ASSERT_TRUE(GeStreamFindChunk(modelReader.stream(), geID_FRAMELIST, nullptr, nullptr));
    GeFrameList read;
    ASSERT_NE(_geFrameListStreamRead(modelReader.stream(), &read), nullptr);
    GeFrame *root = read.frames[0];
    MemoryReader anmReader(anm);
    ASSERT_TRUE(GeStreamFindChunk(anmReader.stream(), gtID_ANIMANIMATION, nullptr, nullptr));
    GtAnimAnimation *animation = GtAnimAnimationStreamRead(anmReader.stream());
    ASSERT_NE(animation, nullptr);

    GpHAnimHierarchy *skeleton = GpHAnimFrameGetHierarchy(root);
    ASSERT_NE(skeleton, nullptr);
    GpHAnimHierarchySetFlags(skeleton, 0x1000 | 0x2000);
    GpHAnimHierarchyAttach(skeleton);
    for (int i = 0; i < 4; i++)
        ASSERT_NE(skeleton->pNodeInfo[i].pFrame, nullptr);
    ASSERT_TRUE(GpHAnimHierarchySetCurrentAnim(skeleton, animation));

    for (int key : {1, 2})
    {
        GpHAnimHierarchySetCurrentAnimTime(skeleton, 0.5f * (GeReal)key);
        ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(skeleton));
        _geFrameSyncDirty();
        const GeMatrix *m = GpHAnimHierarchyGetMatrixArray(skeleton);
        GeMatrix expected[4];
        for (int i = 0; i < 4; i++)
        {
            expected[i] = PoseMatrix(i, key);
            if (parentOf[i] >= 0)
                expected[i] = Times(expected[i], expected[parentOf[i]]);
            ExpectMatrixNear(m[i], expected[i], 2e-4f);
            ExpectMatrixNear(*GeFrameGetLTM(skeleton->pNodeInfo[i].pFrame), expected[i], 2e-4f);
        }
    }

    // The sub-hierarchy of the root's child moves its two nodes alone.
    GpHAnimHierarchy *arm = GpHAnimHierarchyCreateSubHierarchy(skeleton, 1, 0, -1);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parentFrame, skeleton->pNodeInfo[1].pFrame);
    GtAnimAnimation *armAnimation = BuildAnimation({keys[1], keys[2]}, 1.0f);
    ASSERT_TRUE(GpHAnimHierarchySetCurrentAnim(arm, armAnimation));
    GpHAnimHierarchySetCurrentAnimTime(arm, 0.5f);
    ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(arm));
    const GeMatrix *m = GpHAnimHierarchyGetMatrixArray(skeleton);
    const GeMatrix node1 = Times(PoseMatrix(1, 1), m[0]);
    ExpectMatrixNear(m[1], node1, 2e-4f);
    ExpectMatrixNear(m[2], Times(PoseMatrix(2, 1), node1), 2e-4f);
    GpHAnimHierarchyDestroy(arm);
    GtAnimAnimationDestroy(armAnimation);

    GtAnimAnimationDestroy(animation);
    GeFrameDestroyHierarchy(root);
    _geFrameListDeinitialize(&read);
}

} // namespace
