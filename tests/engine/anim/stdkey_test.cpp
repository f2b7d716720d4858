// Standard keyframes: interpolation at the ends, along the shorter arc
// (negating the stored rotation), spherical and linear weights, add and
// make-relative as inverses, and the matrix of a pose.
#include <gtest/gtest.h>

#include <cmath>

#include "animtest.h"

namespace {

using StdKeyTest = AnimTest;

GpHAnimKeyFrame Key(GeReal time, const GtQuat &q, GeV3d t = {0, 0, 0})
{
    return GpHAnimKeyFrame{nullptr, time, q, t};
}

GeReal Length(const GtQuat &q)
{
    return std::sqrt(q.imag.x * q.imag.x + q.imag.y * q.imag.y + q.imag.z * q.imag.z +
                     q.real * q.real);
}

TEST_F(StdKeyTest, EndsGiveTheKeyFrames)
{
    GpHAnimKeyFrame a = Key(1, AxisAngle({1, 2, 0}, 10), {1, 2, 3});
    GpHAnimKeyFrame b = Key(3, AxisAngle({0, 1, 1}, 130), {-1, 0, 5});
    GpHAnimInterpFrame out;
    // At the first key's own time the result equals that key bit for bit, so a zero weight copies
    // the rotation and translation rather than computing them.
    GpHAnimKeyFrameInterpolate(&out, &a, &b, 1, nullptr);
    EXPECT_EQ(memcmp(&out.q, &a.q, sizeof(GtQuat)), 0);
    EXPECT_EQ(memcmp(&out.t, &a.t, sizeof(GeV3d)), 0);
    GpHAnimKeyFrameInterpolate(&out, &a, &b, 3, nullptr);
    // At the later key's time the rotation only needs to match within 1e-4, which allows for the
    // spherical weights' rounding.
    ExpectQuatNear(out.q, b.q, 1e-4f);
    EXPECT_NEAR(out.t.z, 5, 1e-6f);
    // Halfway between times 1 and 3 the translation is linear: x goes from 1 to -1, so it is (1 +
    // -1) / 2 = 0.
    GpHAnimKeyFrameInterpolate(&out, &a, &b, 2, nullptr);
    EXPECT_NEAR(out.t.x, 0, 1e-6f);
}

TEST_F(StdKeyTest, OppositeSignsTakeTheShorterArc)
{
    const GtQuat q = AxisAngle({0, 0, 1}, 60);
    GtQuat minusQ;
    // minusQ is the same rotation with every component negated, so its dot product with q is -1.
    GtQuatNegate(&minusQ, &q);
    GpHAnimKeyFrame a = Key(0, q), b = Key(1, minusQ);
    // Every time, including both ends, must give q itself; a blend without the sign flip would
    // pass through the opposite rotation.
    for (GeReal time : {0.0f, 0.3f, 0.7f, 1.0f})
    {
        GpHAnimInterpFrame out;
        GpHAnimKeyFrameInterpolate(&out, &a, &b, time, nullptr);
        ExpectQuatNear(out.q, q, 1e-6f);
    }
    // The later keyframe now holds q itself.
    ExpectQuatNear(b.q, q, 0);
}

TEST_F(StdKeyTest, SphericalAndLinearWeights)
{
    GpHAnimKeyFrame a = Key(0, AxisAngle({0, 0, 1}, 0)), b = Key(1, AxisAngle({0, 0, 1}, 90));
    GpHAnimInterpFrame out;
    // A quarter turn about z split in half gives the 45-degree rotation, and the spherical weights
    // keep the result at unit length.
    GpHAnimKeyFrameInterpolate(&out, &a, &b, 0.5f, nullptr);
    ExpectQuatNear(out.q, AxisAngle({0, 0, 1}, 45), 2e-4f);
    EXPECT_NEAR(Length(out.q), 1, 2e-4f);

    // Keys only 2 degrees apart blend with plain linear weights. c's z part is 0, so out's z is
    // half of d's. The average of two unit quaternions one degree apart has length cos(0.5
    // degrees), about 0.99996, which is just under 1.
    GpHAnimKeyFrame c = Key(0, AxisAngle({0, 0, 1}, 0)), d = Key(1, AxisAngle({0, 0, 1}, 2));
    GpHAnimKeyFrameInterpolate(&out, &c, &d, 0.5f, nullptr);
    EXPECT_LT(Length(out.q), 1.0f);
    EXPECT_GT(Length(out.q), 0.9999f);
    EXPECT_NEAR(out.q.imag.z, 0.5f * d.q.imag.z, 1e-7f);
}

TEST_F(StdKeyTest, BlendNegatesTheSecondInputOnly)
{
    GpHAnimInterpFrame first = {}, second = {}, out;
    first.q = AxisAngle({1, 0, 0}, 20);
    GtQuatNegate(&second.q, &first.q);
    second.t = {2, 0, 0};
    // second holds -first.q, so the blend flips second in place to first.q, and blending equal
    // rotations gives first.q back.
    GpHAnimKeyFrameBlend(&out, &first, &second, 0.5f);
    ExpectQuatNear(out.q, first.q, 1e-6f);
    ExpectQuatNear(second.q, first.q, 0);
    // Translations blend linearly: (0 + 2) / 2 = 1.
    EXPECT_NEAR(out.t.x, 1, 1e-6f);
}

TEST_F(StdKeyTest, PlayedAnimationWritesTheNegatedRotations)
{
    GtAnimAnimation *animation = BuildAnimation(SampleKeys(2, 4, 1.0f, true), 1.0f);
    GtAnimInterpolator *player = GtAnimInterpolatorCreate(2, gpHANIMSTDKEYFRAMESIZE);
    ASSERT_TRUE(GtAnimInterpolatorSetCurrentAnim(player, animation));
    // Ten steps of 0.1 play the 1.0-long animation through to its end. Playing it is what rewrites
    // the stored rotations.
    for (int i = 0; i < 10; i++)
        GtAnimInterpolatorAddAnimTime(player, 0.1f);
    // Every keyframe now has a non-negative dot product with its predecessor.
    for (int i = 0; i < animation->numFrames; i++)
    {
        const GpHAnimKeyFrame *frame = KeyFrame(animation, i);
        // A keyframe with no predecessor has nothing to be compared with.
        if (!frame->prevFrame)
            continue;
        const GtQuat &p = frame->prevFrame->q;
        const GeReal dot = p.imag.x * frame->q.imag.x + p.imag.y * frame->q.imag.y +
                           p.imag.z * frame->q.imag.z + p.real * frame->q.real;
        EXPECT_GE(dot, 0) << i;
    }
    const Bytes bytes = WriteAnimation(animation);
    GeReal written;
    // The offset skips 32 leading bytes and two 36-byte keyframe records, then 16 bytes into the
    // third record.
    memcpy(&written, &bytes[32 + 2 * 36 + 16], sizeof(written)); // keyframe 2's w
    // Exact equality shows that the file gets the rotation as it now is in memory, after any flip.
    EXPECT_EQ(written, KeyFrame(animation, 2)->q.real);
    GtAnimInterpolatorDestroy(player);
    GtAnimAnimationDestroy(animation);
}

TEST_F(StdKeyTest, MakeRelativeUndoesAdd)
{
    GpHAnimInterpFrame start = {}, relative = {}, sum;
    start.q = AxisAngle({0, 1, 1}, 75);
    start.t = {1, -2, 3};
    relative.q = AxisAngle({1, 0, 0}, 25);
    relative.t = {0.5f, 0.25f, 0};
    // sum is start with relative added. MulRecip by start must give back relative's rotation and
    // its x offset of 0.5, while leaving the key's time alone.
    GpHAnimKeyFrameAdd(&sum, &start, &relative);
    GpHAnimKeyFrame key = Key(0.5f, sum.q, sum.t);
    GpHAnimKeyFrameMulRecip(&key, &start);
    ExpectQuatNear(key.q, relative.q, 1e-5f);
    EXPECT_NEAR(key.t.x, 0.5f, 1e-6f);
    EXPECT_EQ(key.time, 0.5f);
}

TEST_F(StdKeyTest, ApplyMakesTheRotationWithThePosition)
{
    GpHAnimInterpFrame frame = {};
    frame.q = AxisAngle({0, 0, 1}, 90);
    frame.t = {4, 5, 6};
    GeMatrix m;
    // The expected matrix is the identity rotated 90 degrees about z, with its position set to the
    // frame's translation.
    GpHAnimKeyFrameApply(&m, &frame);
    GeMatrix expected;
    GeMatrixSetIdentity(&expected);
    const GeV3d z = {0, 0, 1};
    GeMatrixRotate(&expected, &z, 90, geCOMBINEREPLACE);
    expected.pos = frame.t;
    ExpectMatrixNear(m, expected, 1e-6f);
}

} // namespace
