// animtest.cpp - fixtures of the animation tests.
#include "animtest.h"

#include <algorithm>
#include <cmath>

// The toolkit is initialized before the plugin is attached. The closing-table test shows the
// standard scheme exists only once the attach runs.
void AnimTest::RegisterPlugins()
{
    ASSERT_TRUE(GtAnimInitialize());
    ASSERT_TRUE(GpHAnimPluginAttach());
}

void AnimFileTest::RegisterPlugins()
{
    ASSERT_TRUE(GtAnimInitialize());
    ASSERT_TRUE(GpHAnimPluginAttach());
}

// Places every node's first keyframe, then every second one, then the rest sorted by the time of
// the keyframe each follows. The stable sort keeps node order on ties. For example, 2 nodes with
// keys at 0, 0.5 and 1 give n0k0, n1k0, n0k1, n1k1, n0k2, n1k2.
GtAnimAnimation *BuildAnimation(const std::vector<std::vector<NodeKey>> &keys, GeReal duration)
{
    struct Slot
    {
        int node;
        int key;
    };
    const int numNodes = (int)keys.size();
    std::vector<Slot> order;
    // Each node needs at least two keyframes, since slots for keys 0 and 1 are added for every
    // node.
    for (int key = 0; key < 2; key++)
        for (int node = 0; node < numNodes; node++)
            order.push_back({node, key});
    std::vector<Slot> rest;
    for (int node = 0; node < numNodes; node++)
        for (int key = 2; key < (int)keys[node].size(); key++)
            rest.push_back({node, key});
    std::stable_sort(rest.begin(), rest.end(), [&](const Slot &a, const Slot &b) {
        return keys[a.node][a.key - 1].time < keys[b.node][b.key - 1].time;
    });
    order.insert(order.end(), rest.begin(), rest.end());

    GtAnimAnimation *animation =
        GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, (GeInt32)order.size(), 0, duration);
    if (!animation)
        return nullptr;
    // Maps each node's key to its slot, so a predecessor can point to the previous key of the same
    // node wherever it landed.
    std::vector<std::vector<int>> indexOf(numNodes);
    for (int node = 0; node < numNodes; node++)
        indexOf[node].resize(keys[node].size());
    for (size_t i = 0; i < order.size(); i++)
        indexOf[order[i].node][order[i].key] = (int)i;
    for (size_t i = 0; i < order.size(); i++)
    {
        GpHAnimKeyFrame *frame = KeyFrame(animation, (int)i);
        const NodeKey &key = keys[order[i].node][order[i].key];
        frame->time = key.time;
        frame->q = key.q;
        frame->t = key.t;
        // A node's key 0 has no predecessor; every later key points to the same node's key before
        // it.
        frame->prevFrame =
            order[i].key ? KeyFrame(animation, indexOf[order[i].node][order[i].key - 1]) : nullptr;
    }
    return animation;
}

std::vector<std::vector<NodeKey>> SampleKeys(int numNodes, int keysPerNode, GeReal duration,
                                             bool signFlips)
{
    std::vector<std::vector<NodeKey>> keys(numNodes);
    for (int node = 0; node < numNodes; node++)
    {
        // Node % 3 picks x, y or z, and z always gets 0.5 more, so node 0's axis is (1, 0, 0.5).
        // The axis is not unit length, and AxisAngle scales it down.
        const GeV3d axis = {(GeReal)(node % 3 == 0), (GeReal)(node % 3 == 1),
                            (GeReal)(node % 3 == 2) + (GeReal)0.5};
        for (int k = 0; k < keysPerNode; k++)
        {
            NodeKey key;
            // The last keyframe lands exactly on the duration.
            key.time = k == keysPerNode - 1 ? duration
                                            : duration * (GeReal)k / (GeReal)(keysPerNode - 1);
            key.q = AxisAngle(axis, (GeReal)(40 * k + 7 * node));
            // The negated quaternion is the same rotation, so odd keyframes test sign handling
            // without changing the pose.
            if (signFlips && (k % 2))
                GtQuatNegate(&key.q, &key.q);
            key.t = {(GeReal)k * (GeReal)0.25, (GeReal)node, (GeReal)0};
            keys[node].push_back(key);
        }
    }
    return keys;
}

GtQuat AxisAngle(GeV3d axis, GeReal angle)
{
    const GeReal length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Half the angle in radians: degrees × π / 360.
    const GeReal half = angle * (GeReal)(M_PI / 360.0);
    // Dividing by the axis length makes the result a unit quaternion for any nonzero axis.
    const GeReal s = std::sin(half) / length;
    return GtQuat{{axis.x * s, axis.y * s, axis.z * s}, std::cos(half)};
}

Bytes WriteAnimation(const GtAnimAnimation *animation)
{
    GeStream *stream = OpenWriter();
    // A failed write is recorded as a test failure, but whatever was written is still returned.
    EXPECT_TRUE(GtAnimAnimationStreamWrite(animation, stream));
    return TakeWritten(stream);
}

GpHAnimKeyFrame *KeyFrame(const GtAnimAnimation *animation, int index)
{
    // Steps in standard keyframe size, so the index is right only for schemes whose keyframes have
    // that size.
    return (GpHAnimKeyFrame *)animation->pFrames + index;
}

GpHAnimInterpFrame *Node(const GtAnimInterpolator *interpolator, int index)
{
    return (GpHAnimInterpFrame *)_gtAnimInterpFrame(interpolator, index);
}

void ExpectQuatNear(const GtQuat &actual, const GtQuat &expected, GeReal tolerance)
{
    EXPECT_NEAR(actual.imag.x, expected.imag.x, tolerance);
    EXPECT_NEAR(actual.imag.y, expected.imag.y, tolerance);
    EXPECT_NEAR(actual.imag.z, expected.imag.z, tolerance);
    EXPECT_NEAR(actual.real, expected.real, tolerance);
}

void ExpectMatrixNear(const GeMatrix &actual, const GeMatrix &expected, GeReal tolerance)
{
    // Compares the x, y and z of the right, up, at and pos rows, naming the row on a failure.
    const GeV3d *a[4] = {&actual.right, &actual.up, &actual.at, &actual.pos};
    const GeV3d *e[4] = {&expected.right, &expected.up, &expected.at, &expected.pos};
    for (int row = 0; row < 4; row++)
    {
        EXPECT_NEAR(a[row]->x, e[row]->x, tolerance) << "row " << row;
        EXPECT_NEAR(a[row]->y, e[row]->y, tolerance) << "row " << row;
        EXPECT_NEAR(a[row]->z, e[row]->z, tolerance) << "row " << row;
    }
}
