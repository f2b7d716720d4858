// animtest.h - fixtures of the animation tests: the engine with the
// animation toolkit and the hierarchical-animation plugin attached, and
// standard-keyframe animations built in memory in playing order.
#ifndef TESTS_ENGINE_ANIM_ANIMTEST_H
#define TESTS_ENGINE_ANIM_ANIMTEST_H

#include <vector>

#include "plugin/hanim/gphanim.h"
#include "support/streamtest.h"

// The engine on the null driver with both attached before it opens.
class AnimTest : public EngineTest
{
protected:
    void RegisterPlugins() override;
};

// The same with the game's file set-up, for .anm files.
class AnimFileTest : public FileSystemTest
{
protected:
    void RegisterPlugins() override;
};

// One keyframe of one node before it is placed in an animation.
struct NodeKey
{
    GeReal time;
    GtQuat q;
    GeV3d t;
};

// keys[node] holds each node's keyframes in time order, the first at 0 and
// the last at duration. The animation stores them as playing needs them:
// the first keyframes, then the second ones, then the rest ordered by the
// time of the keyframe each follows.
GtAnimAnimation *BuildAnimation(const std::vector<std::vector<NodeKey>> &keys, GeReal duration);

// numNodes nodes of keysPerNode evenly spaced keyframes: node i turns about
// its own axis by 40 degrees a keyframe and moves along x; with signFlips
// every other keyframe stores the negated rotation.
std::vector<std::vector<NodeKey>> SampleKeys(int numNodes, int keysPerNode, GeReal duration,
                                             bool signFlips);

// The unit quaternion of angle degrees about axis.
GtQuat AxisAngle(GeV3d axis, GeReal angle);

// The bytes GtAnimAnimationStreamWrite writes.
Bytes WriteAnimation(const GtAnimAnimation *animation);

// The standard keyframe i of an animation and interpolated node i.
GpHAnimKeyFrame *KeyFrame(const GtAnimAnimation *animation, int index);
GpHAnimInterpFrame *Node(const GtAnimInterpolator *interpolator, int index);

void ExpectQuatNear(const GtQuat &actual, const GtQuat &expected, GeReal tolerance = 1e-4f);
void ExpectMatrixNear(const GeMatrix &actual, const GeMatrix &expected,
                      GeReal tolerance = 1e-4f);

#endif
