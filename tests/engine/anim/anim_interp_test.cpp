// Interpolators: the time and callback rules of adding, subtracting and
// setting time, the refusal of animations that do not fit, the walk's
// report on bad predecessors, blends and sub-interpolators, and delta
// animations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animtest.h"
#include "support/reportcapture.h"

namespace {

// Two nodes over duration 1, keyframes at 0, 0.5 and 1; node i moves along x
// by 0.25 a keyframe, so that its x is time / 2.
class InterpTest : public AnimTest
{
protected:
    // The animation callback fires at time 0.99 and counts into calls. The loop callback counts
    // into loops. The Case tables below assume both.
    void SetUp() override
    {
        AnimTest::SetUp();
        animation = BuildAnimation(SampleKeys(2, 3, 1.0f, true), 1.0f);
        interpolator = GtAnimInterpolatorCreate(2, gpHANIMSTDKEYFRAMESIZE);
        ASSERT_TRUE(animation && interpolator);
        ASSERT_TRUE(GtAnimInterpolatorSetCurrentAnim(interpolator, animation));
        GtAnimInterpolatorSetAnimCallBack(interpolator, CountCall, 0.99f, &calls);
        GtAnimInterpolatorSetAnimLoopCallBack(interpolator, CountCall, &loops);
    }
    void TearDown() override
    {
        GtAnimInterpolatorDestroy(interpolator);
        GtAnimAnimationDestroy(animation);
        AnimTest::TearDown();
    }

    // Returning the interpolator keeps the callback installed. CallOnce returns null instead,
    // which the test below shows removes it after its first call.
    static GtAnimInterpolator *CountCall(GtAnimInterpolator *interpolator, void *data)
    {
        ++*(int *)data;
        return interpolator;
    }
    static GtAnimInterpolator *CallOnce(GtAnimInterpolator *, void *data)
    {
        ++*(int *)data;
        return nullptr;
    }

    GtAnimAnimation *animation = nullptr;
    GtAnimInterpolator *interpolator = nullptr;
    int calls = 0;
    int loops = 0;
};

TEST_F(InterpTest, StartsBetweenTheFirstTwoKeyFrames)
{
    EXPECT_EQ(interpolator->currentTime, 0.0f);
    // Node 1 holds keyframes 1 and 3, so keyframe 4 is the next one the walk hands to a node.
    EXPECT_EQ(Node(interpolator, 1)->keyFrame1, KeyFrame(animation, 1));
    EXPECT_EQ(Node(interpolator, 1)->keyFrame2, KeyFrame(animation, 3));
    EXPECT_EQ(interpolator->pNextFrame, (void *)KeyFrame(animation, 4));
    EXPECT_EQ(GtAnimInterpolatorGetCurrentAnim(interpolator), animation);
}

TEST_F(InterpTest, AddingTimeFollowsTheCallbackRules)
{
    struct Case
    {
        GeReal start, add, end;
        int calls, loops;
    };
    // Worked cases: 0.5 + 0.6 = 1.1 wraps to 0.1, passing both 0.99 and the end, so one call and
    // one loop. 0.5 + 0.5 lands exactly on 1.0, which calls but does not loop. 0 + 2.5 passes the
    // end twice yet counts one call and one loop for the single add.
    const Case cases[] = {
        {0.5f, 0.6f, 0.1f, 1, 1},   {0.5f, 0.4f, 0.9f, 0, 0}, {0.5f, 0.495f, 0.995f, 1, 0},
        {0.0f, 2.5f, 0.5f, 1, 1},   {0.5f, 0.0f, 0.5f, 0, 0}, {0.5f, 0.5f, 1.0f, 1, 0},
    };
    for (const Case &c : cases)
    {
        // Reattaching the animation is relied on to put each case back at time 0 before its start
        // is added.
        GtAnimInterpolatorSetCurrentAnim(interpolator, animation);
        GtAnimInterpolatorAddAnimTime(interpolator, c.start);
        calls = loops = 0;
        EXPECT_TRUE(GtAnimInterpolatorAddAnimTime(interpolator, c.add));
        EXPECT_NEAR(interpolator->currentTime, c.end, 1e-5f) << c.start << " + " << c.add;
        EXPECT_EQ(calls, c.calls) << c.start << " + " << c.add;
        EXPECT_EQ(loops, c.loops) << c.start << " + " << c.add;
        // Since x is time / 2, this checks that the pose follows the wrapped time and not the raw
        // sum.
        EXPECT_NEAR(Node(interpolator, 0)->t.x, c.end / 2, 1e-5f);
    }
}

TEST_F(InterpTest, CallbackReturningNullIsRemoved)
{
    int once = 0;
    GtAnimInterpolatorSetAnimCallBack(interpolator, CallOnce, 0.25f, &once);
    // Eight adds of 0.3 reach 2.4 and pass 0.25 three times, yet the callback runs only once.
    // Passing the end twice gives at least two loops.
    for (int i = 0; i < 8; i++)
        GtAnimInterpolatorAddAnimTime(interpolator, 0.3f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(interpolator->pAnimCallBack, nullptr);
    EXPECT_GE(loops, 2);
}

TEST_F(InterpTest, SubtractingAndSettingTime)
{
    GtAnimInterpolatorAddAnimTime(interpolator, 0.5f);
    // 0.5 - 0.7 = -0.2 wraps to 0.8 and counts one loop. Node 1's x is then 0.8 / 2 = 0.4.
    EXPECT_TRUE(GtAnimInterpolatorSubAnimTime(interpolator, 0.7f));
    EXPECT_NEAR(interpolator->currentTime, 0.8f, 1e-5f);
    EXPECT_EQ(loops, 1);
    EXPECT_NEAR(Node(interpolator, 1)->t.x, 0.4f, 1e-5f);

    // Back within the animation: each node steps back along its keyframes.
    EXPECT_TRUE(GtAnimInterpolatorSubAnimTime(interpolator, 0.6f));
    EXPECT_NEAR(interpolator->currentTime, 0.2f, 1e-5f);
    EXPECT_EQ(Node(interpolator, 0)->keyFrame1, KeyFrame(animation, 0));
    EXPECT_NEAR(Node(interpolator, 0)->t.x, 0.1f, 1e-5f);
    EXPECT_EQ(interpolator->pNextFrame, nullptr);

    GtAnimInterpolatorSetCurrentAnim(interpolator, animation);
    // Setting a time past the end wraps it the same way: 1.5 becomes 0.5.
    EXPECT_TRUE(GtAnimInterpolatorSetCurrentTime(interpolator, 1.5f));
    EXPECT_NEAR(interpolator->currentTime, 0.5f, 1e-5f);
}

TEST_F(InterpTest, SubtractingZeroRestartsTheWalk)
{
    GtAnimInterpolatorAddAnimTime(interpolator, 0.7f);
    const GpHAnimInterpFrame before = *Node(interpolator, 1);
    // Subtracting nothing keeps the pose but drops the walk's next keyframe.
    EXPECT_TRUE(GtAnimInterpolatorSubAnimTime(interpolator, 0.0f));
    EXPECT_EQ(interpolator->pNextFrame, nullptr);
    ExpectQuatNear(Node(interpolator, 1)->q, before.q, 1e-6f);
    GtAnimInterpolatorAddAnimTime(interpolator, 0.1f);
    GtAnimInterpolatorSubAnimTime(interpolator, 0.1f);
    ExpectQuatNear(Node(interpolator, 1)->q, before.q, 1e-5f);
    // 0.7 + 0.1 - 0.1 returns to 0.7, so x is 0.7 / 2 = 0.35 with the same rotation as before.
    EXPECT_NEAR(Node(interpolator, 1)->t.x, 0.35f, 1e-5f);
}

TEST_F(InterpTest, NoTimeStepHangsOrBreaksTheTime)
{
    const GeReal steps[] = {1e30f, 3e7f, std::numeric_limits<GeReal>::infinity(),
                            std::numeric_limits<GeReal>::quiet_NaN()};
    for (GeReal step : steps)
    {
        // Each step must return and leave the time within [0, 1], even infinite or NaN steps.
        EXPECT_TRUE(GtAnimInterpolatorAddAnimTime(interpolator, step));
        EXPECT_GE(interpolator->currentTime, 0.0f) << step;
        EXPECT_LE(interpolator->currentTime, 1.0f) << step;
        EXPECT_TRUE(GtAnimInterpolatorSubAnimTime(interpolator, step));
        EXPECT_GE(interpolator->currentTime, 0.0f) << step;
        EXPECT_LE(interpolator->currentTime, 1.0f) << step;
    }
    // An animation without a positive duration does not move.
    GtAnimInterpolatorSetCurrentAnim(interpolator, animation);
    // The duration is changed on the shared fixture animation, so it is put back to 1 after the
    // check.
    animation->duration = 0;
    EXPECT_TRUE(GtAnimInterpolatorAddAnimTime(interpolator, 0.5f));
    EXPECT_EQ(interpolator->currentTime, 0.0f);
    animation->duration = 1;
}

TEST_F(InterpTest, AnimationsThatDoNotFitAreRefused)
{
    GtAnimAnimation *threeNodes = BuildAnimation(SampleKeys(3, 2, 1.0f, false), 1.0f);
    GtAnimAnimation *oneNode = BuildAnimation(SampleKeys(1, 4, 1.0f, false), 1.0f);
    GtAnimInterpolator *small = GtAnimInterpolatorCreate(2, 20);
    GtAnimInterpolatorAddAnimTime(interpolator, 0.25f);
    // The animation and the skeleton come from different files: a mismatch
    // is told as a message, never as an assertion.
    ReportCapture reports;
    // Too few keyframes for the nodes, too many nodes, too few nodes (enough
    // keyframes), too little room per node.
    EXPECT_FALSE(GtAnimInterpolatorSetCurrentAnim(small, animation));
    // The snapshot shows that a refused animation leaves the current animation, the time and the
    // walk untouched.
    const GtAnimInterpolator before = *interpolator;
    for (GtAnimAnimation *other : {threeNodes, oneNode})
        EXPECT_FALSE(GtAnimInterpolatorSetCurrentAnim(interpolator, other));
    EXPECT_EQ(interpolator->pCurrentAnim, before.pCurrentAnim);
    EXPECT_EQ(interpolator->currentTime, before.currentTime);
    EXPECT_EQ(interpolator->pNextFrame, before.pNextFrame);
    GtAnimInterpolator *three = GtAnimInterpolatorCreate(3, gpHANIMSTDKEYFRAMESIZE);
    EXPECT_FALSE(GtAnimInterpolatorSetCurrentAnim(three, animation));
    EXPECT_EQ(three->pCurrentAnim, nullptr);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    // The four refusals each produce one plain message and no assertion.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).size(), 4u);
    GtAnimInterpolatorDestroy(three);
    GtAnimInterpolatorDestroy(small);
    GtAnimAnimationDestroy(oneNode);
    GtAnimAnimationDestroy(threeNodes);
}

TEST_F(InterpTest, BadPredecessorIsReportedOnceAndTheWalkStops)
{
    // Keyframe 4 follows keyframe 2; make it claim a keyframe no node waits on.
    KeyFrame(animation, 4)->prevFrame = KeyFrame(animation, 1);
    GtAnimInterpolatorAddAnimTime(interpolator, 0.75f);
    // The walk reaches keyframe 4 during these adds. Exactly one report is expected, although time
    // is added twice.
    GtAnimInterpolatorAddAnimTime(interpolator, 0.1f);
    const std::string text = "Infinite loop. Either an GtAnimInterpFrameHeader or "
                             "GtAnimAnimation previous frame pointer is probably invalid.";
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE), std::vector<std::string>{text});
    // A predecessor outside the array is the same report, never followed.
    GtAnimInterpolatorSetCurrentAnim(interpolator, animation);
    reports.Clear();
    KeyFrame(animation, 4)->prevFrame = KeyFrame(animation, 5);
    GtAnimInterpolatorAddAnimTime(interpolator, 0.75f);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE), std::vector<std::string>{text});
}

// Alpha 0 must reproduce the first input and alpha 1 the second, node by node, in both rotation
// and translation.
TEST_F(InterpTest, BlendAtTheEndsGivesEachInput)
{
    GtAnimAnimation *other = BuildAnimation(SampleKeys(2, 2, 1.0f, false), 1.0f);
    GtAnimInterpolator *second = GtAnimInterpolatorCreate(2, gpHANIMSTDKEYFRAMESIZE);
    GtAnimInterpolator *out = GtAnimInterpolatorCreate(2, gpHANIMSTDKEYFRAMESIZE);
    ASSERT_TRUE(GtAnimInterpolatorSetCurrentAnim(second, other));
    ASSERT_TRUE(GtAnimInterpolatorSetKeyFrameCallBacks(out, gpHANIMSTDKEYFRAMETYPEID));
    GtAnimInterpolatorAddAnimTime(interpolator, 0.3f);
    GtAnimInterpolatorAddAnimTime(second, 0.6f);
    struct Case
    {
        GeReal alpha;
        GtAnimInterpolator *expected;
    };
    for (const Case &c : {Case{0, interpolator}, Case{1, second}})
    {
        ASSERT_TRUE(GtAnimInterpolatorBlend(out, interpolator, second, c.alpha));
        for (int i = 0; i < 2; i++)
        {
            ExpectQuatNear(Node(out, i)->q, Node(c.expected, i)->q, 1e-5f);
            EXPECT_NEAR(Node(out, i)->t.x, Node(c.expected, i)->t.x, 1e-6f);
        }
    }
    // Adding combines each node's rotations as a quaternion product and its translations as a sum.
    ASSERT_TRUE(GtAnimInterpolatorAddTogether(out, interpolator, second));
    GtQuat sum;
    GtQuatMultiply(&sum, &Node(interpolator, 1)->q, &Node(second, 1)->q);
    ExpectQuatNear(Node(out, 1)->q, sum, 1e-6f);
    EXPECT_NEAR(Node(out, 1)->t.x, Node(interpolator, 1)->t.x + Node(second, 1)->t.x, 1e-6f);
    ASSERT_TRUE(GtAnimInterpolatorCopy(out, second));
    EXPECT_EQ(Node(out, 1)->keyFrame2, Node(second, 1)->keyFrame2);
    // The keyframe type id 77 is refused here, unlike the standard id.
    EXPECT_FALSE(GtAnimInterpolatorSetKeyFrameCallBacks(out, 77));
    GtAnimInterpolatorDestroy(out);
    GtAnimInterpolatorDestroy(second);
    GtAnimAnimationDestroy(other);
}

TEST_F(InterpTest, SubInterpolatorBlendsItsRunOfNodes)
{
    GtAnimAnimation *mainAnimation = BuildAnimation(SampleKeys(8, 2, 1.0f, false), 1.0f);
    GtAnimAnimation *subAnimation = BuildAnimation(SampleKeys(3, 2, 1.0f, true), 1.0f);
    GtAnimInterpolator *main = GtAnimInterpolatorCreate(8, gpHANIMSTDKEYFRAMESIZE);
    GtAnimInterpolator *out = GtAnimInterpolatorCreate(8, gpHANIMSTDKEYFRAMESIZE);
    // The sub-interpolator covers main's nodes 3 to 5 and takes main's keyframe size, as the next
    // check shows.
    GtAnimInterpolator *sub = GtAnimInterpolatorCreateSubInterpolator(main, 3, 3, -1);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->maxInterpKeyFrameSize, gpHANIMSTDKEYFRAMESIZE);
    ASSERT_TRUE(GtAnimInterpolatorSetCurrentAnim(main, mainAnimation));
    ASSERT_TRUE(GtAnimInterpolatorSetCurrentAnim(sub, subAnimation));
    GtAnimInterpolatorSetKeyFrameCallBacks(out, gpHANIMSTDKEYFRAMETYPEID);
    GtAnimInterpolatorAddAnimTime(main, 0.5f);
    GtAnimInterpolatorAddAnimTime(sub, 0.25f);

    ASSERT_TRUE(GtAnimInterpolatorBlendSubInterpolator(out, main, sub, 1.0f));
    for (int i = 0; i < 8; i++)
    {
        // At alpha 1, nodes 3 to 5 take the sub's nodes 0 to 2, and the other nodes keep main's
        // pose and keyframe pointers.
        const bool inRun = i >= 3 && i <= 5;
        const GpHAnimInterpFrame *expected = inRun ? Node(sub, i - 3) : Node(main, i);
        ExpectQuatNear(Node(out, i)->q, expected->q, 1e-5f);
        EXPECT_NEAR(Node(out, i)->t.y, expected->t.y, 1e-6f) << i;
        if (!inRun)
        {
            EXPECT_EQ(Node(out, i)->keyFrame1, Node(main, i)->keyFrame1);
        }
    }

    // Add: the run's nodes become main x sub, the rest stay.
    ASSERT_TRUE(GtAnimInterpolatorAddSubInterpolator(out, main, sub));
    GtQuat product;
    GtQuatMultiply(&product, &Node(main, 4)->q, &Node(sub, 1)->q);
    ExpectQuatNear(Node(out, 4)->q, product, 1e-5f);

    // Runs that leave the parent are refused.
    EXPECT_EQ(GtAnimInterpolatorCreateSubInterpolator(main, 6, 3, -1), nullptr);
    EXPECT_EQ(GtAnimInterpolatorCreateSubInterpolator(main, 8, 1, -1), nullptr);
    GtAnimInterpolator *two = GtAnimInterpolatorCreate(2, gpHANIMSTDKEYFRAMESIZE);
    GtAnimInterpolatorSetKeyFrameCallBacks(two, gpHANIMSTDKEYFRAMETYPEID);
    // A 2-node output cannot hold main's 8 nodes, so every combination into it is refused.
    EXPECT_FALSE(GtAnimInterpolatorBlendSubInterpolator(two, main, sub, 0.5f));
    EXPECT_FALSE(GtAnimInterpolatorAddSubInterpolator(two, main, sub));
    EXPECT_FALSE(GtAnimInterpolatorBlend(two, main, main, 0.5f));
    GtAnimInterpolatorDestroy(two);
    GtAnimInterpolatorDestroy(sub);
    GtAnimInterpolatorDestroy(out);
    GtAnimInterpolatorDestroy(main);
    GtAnimAnimationDestroy(subAnimation);
    GtAnimAnimationDestroy(mainAnimation);
}

TEST_F(InterpTest, MakeDeltaIsRelativeToThePoseAtATime)
{
    GtAnimAnimation *copy = BuildAnimation(SampleKeys(2, 3, 1.0f, false), 1.0f);
    GtAnimInterpolator *pose = GtAnimInterpolatorCreate(2, gpHANIMSTDKEYFRAMESIZE);
    GtAnimInterpolatorSetCurrentAnim(pose, copy);
    GtAnimInterpolatorSetCurrentTime(pose, 0.5f);
    // The pose at 0.5 is captured before MakeDelta rewrites the keyframes in place, because the
    // expectations need the original values.
    const GpHAnimInterpFrame start = *Node(pose, 1);
    const GpHAnimKeyFrame last = *KeyFrame(copy, 5);

    ASSERT_TRUE(GtAnimAnimationMakeDelta(copy, 2, 0.5f));
    // The keyframe at 0.5 becomes the identity; the others start^-1 x key.
    ExpectQuatNear(KeyFrame(copy, 3)->q, {{0, 0, 0}, 1}, 1e-3f);
    GtQuat recip, expected;
    GtQuatReciprocal(&recip, &start.q);
    GtQuatMultiply(&expected, &recip, &last.q);
    ExpectQuatNear(KeyFrame(copy, 5)->q, expected, 1e-5f);
    EXPECT_NEAR(KeyFrame(copy, 5)->t.x, last.t.x - start.t.x, 1e-6f);
    EXPECT_FALSE(GtAnimAnimationMakeDelta(copy, 3, 0.5f));
    GtAnimInterpolatorDestroy(pose);
    GtAnimAnimationDestroy(copy);
}

} // namespace
