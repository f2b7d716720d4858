// Skeletons: the matrix update over trees of push and pop flags, against
// products built independently; sub-hierarchies and their parent node; the
// frame writes (modelling matrices, world matrices, objects told by the
// synchronisation pass); attaching by id; and animations that do not fit.
#include <gtest/gtest.h>

#include <vector>

#include "animtest.h"

namespace {

// A pose node by node: a rotation of angle degrees about z and a position.
struct Pose
{
    // Degrees, passed as they are to GeMatrixRotate and GtQuatRotate.
    GeReal angle;
    GeV3d t;
};

// The pose's local matrix built with the matrix module alone.
GeMatrix Local(const Pose &pose)
{
    GeMatrix m;
    GeMatrixSetIdentity(&m);
    const GeV3d z = {0, 0, 1};
    GeMatrixRotate(&m, &z, pose.angle, geCOMBINEREPLACE);
    // The position is set after the rotation, so it is not turned by it. In this file a child's
    // matrix is Local(child) times its parent's.
    m.pos = pose.t;
    return m;
}

// Children are composed as Times(local, parent), so a product applies a's transform first and b's
// after, as every expectation in this file takes it.
GeMatrix Times(const GeMatrix &a, const GeMatrix &b)
{
    GeMatrix product;
    GeMatrixMultiply(&product, &a, &b);
    return product;
}

// Owns every hierarchy and frame tree a test makes, so an early ASSERT return still frees them and
// the leak check stays quiet.
class HAnimUpdateTest : public AnimTest
{
protected:
    void TearDown() override
    {
        // Each test unsets any hierarchy it put on a frame before it ends, so these destroys do
        // not clash with the frame destroys below.
        for (GpHAnimHierarchy *h : hierarchies)
            GpHAnimHierarchyDestroy(h);
        for (GeFrame *f : roots)
            GeFrameDestroyHierarchy(f);
        AnimTest::TearDown();
    }

    // Always uses the standard keyframe size and installs the standard keyframe callbacks, so
    // SetPose can write the interpolated frames directly. An empty ids list is passed as nullptr.
    GpHAnimHierarchy *Make(std::vector<GeInt32> flags, GeInt32 hierarchyFlags = 0,
                           std::vector<GeInt32> ids = {})
    {
        GpHAnimHierarchy *h = GpHAnimHierarchyCreate((GeInt32)flags.size(), flags.data(),
                                                     ids.empty() ? nullptr : ids.data(),
                                                     hierarchyFlags, gpHANIMSTDKEYFRAMESIZE);
        EXPECT_NE(h, nullptr);
        EXPECT_TRUE(GpHAnimHierarchySetKeyFrameCallBacks(h, gpHANIMSTDKEYFRAMETYPEID));
        hierarchies.insert(hierarchies.begin(), h); // destroyed before their parents
        return h;
    }

    // Writes the current animation's interpolated frames directly, so UpdateMatrices uses these
    // poses without any animation being played. Extra poses past numNodes are ignored, and nodes
    // with no pose keep what they had.
    static void SetPose(GpHAnimHierarchy *h, const std::vector<Pose> &poses)
    {
        for (size_t i = 0; i < poses.size() && (GeInt32)i < h->numNodes; i++)
        {
            GpHAnimInterpFrame *node = Node(h->currentAnim, (int)i);
            const GeV3d z = {0, 0, 1};
            // Replaces the whole quaternion, so an earlier pose leaves nothing behind.
            GtQuatRotate(&node->q, &z, poses[i].angle, geCOMBINEREPLACE);
            node->t = poses[i].t;
        }
    }

    std::vector<GpHAnimHierarchy *> hierarchies;
    std::vector<GeFrame *> roots;
};

// Each node gets a different angle and a translation along a different axis, so taking the wrong
// parent changes the product.
const std::vector<Pose> fourPoses = {
    {30, {1, 0, 0}}, {90, {0, 2, 0}}, {-45, {0, 0, 3}}, {10, {4, 0, 0}}};

TEST_F(HAnimUpdateTest, ParentsFollowThePushAndPopFlags)
{
    struct Case
    {
        std::vector<GeInt32> flags;
        std::vector<int> parent; // -1: the root matrix
    };
    // Push saves the current parent and pop returns to it. In {0,2,1,1}, node 1 pushes node 0 and
    // node 2 is its child; node 2's pop sends node 3 back to node 0, giving parents -1, 0, 1, 0.
    const Case cases[] = {
        {{0, 0, 1}, {-1, 0, 1}},       // a chain
        {{0, 3, 1}, {-1, 0, 0}},       // a root with two leaves
        {{0, 2, 1, 1}, {-1, 0, 1, 0}}, // a node with one child, then its sibling
    };
    for (const Case &c : cases)
    {
        GpHAnimHierarchy *h = Make(c.flags);
        SetPose(h, fourPoses);
        ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(h));
        const GeMatrix *m = GpHAnimHierarchyGetMatrixArray(h);
        // The matrix array must be 16-byte aligned.
        EXPECT_EQ(((GeUIntPtr)m) & 15, 0u);
        GeMatrix identity;
        GeMatrixSetIdentity(&identity);
        for (size_t i = 0; i < c.flags.size(); i++)
        {
            // No frame is attached, so a root's parent is the identity and each expected matrix is
            // a plain product of local matrices.
            const GeMatrix &parent = c.parent[i] < 0 ? identity : m[c.parent[i]];
            ExpectMatrixNear(m[i], Times(Local(fourPoses[i]), parent), 1e-5f);
        }
    }
    // Valid trees produce no debug reports at all.
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(HAnimUpdateTest, BadFlagsAreReportedNotFollowed)
{
    // Node 0 pops with nothing pushed, so the update fails with one message.
    GpHAnimHierarchy *early = Make({1, 0, 1});
    SetPose(early, fourPoses);
    EXPECT_FALSE(GpHAnimHierarchyUpdateMatrices(early));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              std::vector<std::string>{"Invalid hierarchy node flags."});
    // 31 pushes outstanding fit the stack, 32 do not.
    for (int pushes : {31, 32})
    {
        // Nodes 1 to pushes each push; the remaining pushes + 1 nodes pop. The first of those is
        // the innermost leaf, and the last one ends the tree.
        std::vector<GeInt32> nested(2 * pushes + 2, gpHANIMNODEPOP);
        nested[0] = 0;
        for (int i = 1; i <= pushes; i++)
            nested[i] = gpHANIMNODEPUSH;
        GpHAnimHierarchy *h = Make(nested);
        SetPose(h, std::vector<Pose>(nested.size(), Pose{0, {1, 0, 0}}));
        // Only 32 pushes overflow the stack, and that failure is the single assert checked below.
        EXPECT_EQ(GpHAnimHierarchyUpdateMatrices(h), pushes == 31 ? TRUE : FALSE);
    }
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              std::vector<std::string>{"depth < HANIMMATRIXSTACKHEIGHT"});
}

TEST_F(HAnimUpdateTest, SubHierarchiesFindTheirParentNode)
{
    // Same tree as the third case above: node 1 has child node 2, and node 3 is a sibling of node
    // 1.
    GpHAnimHierarchy *main = Make({0, 2, 1, 1});
    struct Case
    {
        GeInt32 start, count, rootParent;
    };
    // A sub-hierarchy from node 1 takes nodes 1 and 2, since node 2's pop closes it; nodes 2 and 3
    // are leaves. rootParentOffset matches the index of the start node's parent in main: 0, 0 and
    // 1.
    for (const Case &c : {Case{3, 1, 0}, Case{1, 2, 0}, Case{2, 1, 1}})
    {
        GpHAnimHierarchy *sub = GpHAnimHierarchyCreateSubHierarchy(main, c.start, 0, -1);
        ASSERT_NE(sub, nullptr);
        hierarchies.insert(hierarchies.begin(), sub);
        EXPECT_EQ(sub->numNodes, c.count);
        EXPECT_EQ(sub->rootParentOffset, c.rootParent);
        EXPECT_EQ(sub->flags, gpHANIMHIERARCHYSUBHIERARCHY);
        // The sub-hierarchy points into main's arrays rather than having its own, so its updates
        // land in main's matrices.
        EXPECT_EQ(sub->pMatrixArray, main->pMatrixArray + c.start);
        EXPECT_EQ(sub->pNodeInfo, main->pNodeInfo + c.start);
    }

    // The sub-hierarchy from node 1 writes its matrices into the main array
    // over node 0's matrix as the main update left it.
    SetPose(main, fourPoses);
    ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(main));
    // Each sub-hierarchy was put at the front, so the list reads starts 2, 1, 3, then main.
    GpHAnimHierarchy *arm = hierarchies[1]; // the one starting at node 1
    ASSERT_EQ(arm->numNodes, 2);
    // Sub-hierarchies are not made through Make, so the standard callbacks are installed here
    // before SetPose.
    GpHAnimHierarchySetKeyFrameCallBacks(arm, gpHANIMSTDKEYFRAMETYPEID);
    const std::vector<Pose> armPoses = {{-60, {1, 1, 0}}, {20, {0, 1, 1}}};
    SetPose(arm, armPoses);
    ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(arm));
    const GeMatrix *m = main->pMatrixArray;
    // The arm's root is multiplied by m[0], the parent found through rootParentOffset, as the main
    // update left it.
    ExpectMatrixNear(m[1], Times(Local(armPoses[0]), m[0]), 1e-5f);
    ExpectMatrixNear(m[2], Times(Local(armPoses[1]), m[1]), 1e-5f);

    // A subtree that never closes is refused.
    GpHAnimHierarchy *open = Make({0, 2, 0, 0});
    EXPECT_EQ(GpHAnimHierarchyCreateSubHierarchy(open, 1, 0, -1), nullptr);
    EXPECT_EQ(GpHAnimHierarchyCreateSubHierarchy(open, 4, 0, -1), nullptr);
}

// An object on a frame that records the frame's world matrix when told.
struct Watcher
{
    // Kept first, so a Watcher pointer can stand for its GeObjectHasFrame and WatchSync can cast
    // back.
    GeObjectHasFrame header;
    int syncs;
    GeMatrix seen;
};

GeObjectHasFrame *WatchSync(GeObjectHasFrame *object)
{
    Watcher *watcher = (Watcher *)object;
    watcher->syncs++;
    // Records the world matrix as the frame holds it when the sync pass calls back.
    watcher->seen = *GeFrameGetLTM((GeFrame *)geObjectGetParent(object));
    return object;
}

TEST_F(HAnimUpdateTest, FrameWritesKeepWorldMatricesAndTellObjects)
{
    // top (moved by 10 along x) > skeleton frame (node 100) > 101 > 102.
    GeFrame *top = GeFrameCreate();
    roots.push_back(top);
    const GeV3d shift = {10, 0, 0};
    GeFrameTranslate(top, &shift, geCOMBINEREPLACE);
    // Siblings of the skeleton's frame before and after it in the child
    // list, never linked whatever their ids.
    GeFrame *after = GeFrameCreate(), *before = GeFrameCreate();
    GpHAnimFrameSetID(after, 101);
    GpHAnimFrameSetID(before, 102);
    GeFrameAddChild(top, after);
    GeFrame *frames[3];
    GeFrame *parent = top;
    for (int i = 0; i < 3; i++)
    {
        frames[i] = GeFrameCreate();
        GeFrameAddChild(parent, frames[i]);
        GpHAnimFrameSetID(frames[i], 100 + i);
        parent = frames[i];
    }
    GeFrameAddChild(top, before);
    // Each new child goes ahead of earlier ones, so top's list reads before, frames[0], after.
    // This pins one sibling on each side of the skeleton's frame.
    ASSERT_EQ(frames[0]->next, after);
    // Syncs before and after the object is attached, then resets the count, so only syncs caused
    // by an update are counted.
    _geFrameSyncDirty();
    Watcher watcher = {};
    watcher.header.object.type = 1;
    watcher.header.syncCallback = WatchSync;
    _geObjectHasFrameSetFrame(&watcher, frames[2]);
    _geFrameSyncDirty();
    watcher.syncs = 0;

    struct Case
    {
        GeInt32 flags;
        bool localSpace;
    };
    // Cases with 0x1000 also check each frame's modelling matrix against its local pose. The case
    // with 0x4000 expects the array to hold matrices without top's transform.
    for (const Case &c : {Case{0x1000 | 0x2000, false}, Case{0x2000, false},
                          Case{0x1000 | 0x2000 | 0x4000, true}})
    {
        GpHAnimHierarchy *h = Make({0, 0, 1}, c.flags, {100, 101, 102});
        GpHAnimFrameSetHierarchy(frames[0], h);
        GpHAnimHierarchyAttach(h);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(h->pNodeInfo[i].pFrame, frames[i]);
        _geFrameSyncDirty();
        SetPose(h, fourPoses);
        watcher.syncs = 0;
        ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(h));
        _geFrameSyncDirty();

        const GeMatrix root = *GeFrameGetLTM(top);
        const GeMatrix *m = h->pMatrixArray;
        for (int i = 0; i < 3; i++)
        {
            // In the local-space case, world = m[i] times top's world matrix (a 10 shift along x).
            // Otherwise the array already holds world matrices.
            const GeMatrix world = c.localSpace ? Times(m[i], root) : m[i];
            ExpectMatrixNear(*GeFrameGetLTM(frames[i]), world, 1e-5f);
            if (c.flags & 0x1000)
                ExpectMatrixNear(*GeFrameGetMatrix(frames[i]), Local(fourPoses[i]), 1e-5f);
        }
        // Local({0, {}}) is the identity, built by the same module as the other expected matrices.
        ExpectMatrixNear(m[0], Times(Local(fourPoses[0]), c.localSpace ? Local({0, {}}) : root),
                         1e-5f);
        // One update must reach the watcher exactly once through the sync pass.
        EXPECT_EQ(watcher.syncs, 1);
        ExpectMatrixNear(watcher.seen, *GeFrameGetLTM(frames[2]), 0);
        // Unsetting the hierarchy clears its parentFrame. The frames go back to identity and are
        // synced, so each case starts from the same state; TearDown frees h.
        GpHAnimFrameSetHierarchy(frames[0], nullptr);
        EXPECT_EQ(h->parentFrame, nullptr);
        for (int i = 0; i < 3; i++)
            GeFrameSetIdentity(frames[i]);
        _geFrameSyncDirty();
    }
    _geObjectHasFrameReleaseFrame(&watcher);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(HAnimUpdateTest, ModellingWritesAloneMarkTheFrames)
{
    GeFrame *root = GeFrameCreate();
    roots.push_back(root);
    GeFrame *child = GeFrameCreate();
    GeFrameAddChild(root, child);
    GpHAnimFrameSetID(root, 7);
    GpHAnimFrameSetID(child, 8);
    // With this flag no matrix array is allocated, so the update can only write the frames'
    // modelling matrices.
    GpHAnimHierarchy *h = Make({0, 1}, 0x1000 | gpHANIMHIERARCHYNOMATRIXARRAY, {7, 8});
    EXPECT_EQ(h->pMatrixArray, nullptr);
    GpHAnimFrameSetHierarchy(root, h);
    // Attaches node 1 alone, by matching id 8 under the root.
    GpHAnimHierarchyAttachFrameIndex(h, 1);
    EXPECT_EQ(h->pNodeInfo[0].pFrame, nullptr);
    EXPECT_EQ(h->pNodeInfo[1].pFrame, child);
    GpHAnimHierarchyAttachFrameIndex(h, 0);
    _geFrameSyncDirty();
    SetPose(h, fourPoses);
    ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(h));
    // The written modelling matrix leaves the child dirty until the next sync.
    EXPECT_NE(GeFrameDirty(child), 0u);
    // The root frame has no parent, so the child's world matrix is its pose times the root's.
    ExpectMatrixNear(*GeFrameGetLTM(child), Times(Local(fourPoses[1]), Local(fourPoses[0])),
                     1e-5f);
    GpHAnimHierarchyDetachFrameIndex(h, 1);
    EXPECT_EQ(h->pNodeInfo[1].pFrame, nullptr);
    GpHAnimHierarchyDetach(h);
    EXPECT_EQ(h->pNodeInfo[0].pFrame, nullptr);
    GpHAnimFrameSetHierarchy(root, nullptr);
}

TEST_F(HAnimUpdateTest, PlayingAnAnimationDrivesTheMatrices)
{
    GpHAnimHierarchy *h = Make({0, 3, 1});
    GtAnimAnimation *animation = BuildAnimation(SampleKeys(3, 4, 1.0f, true), 1.0f);
    ASSERT_TRUE(GpHAnimHierarchySetCurrentAnim(h, animation));
    EXPECT_EQ(GpHAnimHierarchyGetCurrentAnim(h), animation);
    ASSERT_TRUE(GpHAnimHierarchySetCurrentAnimTime(h, 0.5f));
    ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(h));
    GeMatrix local0;
    // With no parent, node 0's matrix is its interpolated keyframe applied alone.
    GpHAnimKeyFrameApply(&local0, Node(h->currentAnim, 0));
    ExpectMatrixNear(h->pMatrixArray[0], local0, 1e-6f);
    EXPECT_TRUE(GpHAnimHierarchySubAnimTime(h, 0.25f));
    EXPECT_TRUE(GpHAnimHierarchyAddAnimTime(h, 0.25f));

    // A 20-node animation on a 30-node skeleton leaves it as it was.
    std::vector<GeInt32> flags(30, 3);
    flags[0] = 0;
    flags.back() = 1;
    GpHAnimHierarchy *big = Make(flags);
    GtAnimAnimation *twenty = BuildAnimation(SampleKeys(20, 2, 1.0f, false), 1.0f);
    GtAnimAnimation *twentyLong = BuildAnimation(SampleKeys(20, 4, 1.0f, false), 1.0f);
    for (GtAnimAnimation *other : {twenty, twentyLong})
    {
        // A node-count mismatch is refused whatever the key count, and no animation is left
        // current.
        EXPECT_FALSE(GpHAnimHierarchySetCurrentAnim(big, other));
        EXPECT_EQ(GpHAnimHierarchyGetCurrentAnim(big), nullptr);
    }
    GtAnimAnimationDestroy(twentyLong);
    GtAnimAnimationDestroy(twenty);
    GtAnimAnimationDestroy(animation);
}

TEST_F(HAnimUpdateTest, MatricesStartAsIdentitiesBeforeTheFirstUpdate)
{
    GpHAnimHierarchy *h = Make({0, 3, 1}, 0, {1, 2, 3});
    const GeMatrix *matrices = GpHAnimHierarchyGetMatrixArray(h);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(_geMatrixIdentityError(&matrices[i]), 0.0f) << "node " << i;
}

TEST_F(HAnimUpdateTest, IdsAndCopies)
{
    GpHAnimHierarchy *h = Make({0, 3, 1}, 0x1000, {5, 9, 5});
    // Ids 5 and 5 repeat, and the lookup returns the first index. An absent id gives -1.
    EXPECT_EQ(GpHAnimIDGetIndex(h, 5), 0);
    EXPECT_EQ(GpHAnimIDGetIndex(h, 9), 1);
    EXPECT_EQ(GpHAnimIDGetIndex(h, 4), -1);
    // The copy keeps the node table but takes the new flags and keyframe size, here 48.
    GpHAnimHierarchy *copy = GpHAnimHierarchyCreateFromHierarchy(h, 0x2000, 48);
    hierarchies.insert(hierarchies.begin(), copy);
    EXPECT_EQ(GpHAnimHierarchyGetFlags(copy), 0x2000);
    EXPECT_EQ(copy->currentAnim->maxInterpKeyFrameSize, 48);
    EXPECT_EQ(copy->pNodeInfo[2].nodeID, 5);
    EXPECT_EQ(copy->pNodeInfo[1].flags, 3);
    GpHAnimHierarchySetFlags(copy, 0x1000);
    EXPECT_EQ(GpHAnimHierarchyGetFlags(copy), 0x1000);

    // Cloning a frame duplicates the hierarchy it owns; destroying the
    // frames destroys both (the leak checker sees the rest).
    GeFrame *frame = GeFrameCreate();
    GpHAnimFrameSetID(frame, 5);
    GpHAnimHierarchy *owned = GpHAnimHierarchyCreateFromHierarchy(h, 0x1000, 36);
    GpHAnimFrameSetHierarchy(frame, owned);
    GeFrame *clone = GeFrameCloneHierarchy(frame);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(GpHAnimFrameGetID(clone), 5);
    GpHAnimHierarchy *cloned = GpHAnimFrameGetHierarchy(clone);
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, owned);
    // The clone owns its own hierarchy, whose parentFrame is the clone and not the original frame.
    EXPECT_EQ(cloned->parentFrame, clone);
    EXPECT_EQ(cloned->numNodes, 3);
    EXPECT_EQ(cloned->pNodeInfo[1].nodeID, 9);
    GeFrameDestroy(clone);
    GeFrameDestroy(frame);
}

} // namespace
