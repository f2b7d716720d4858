// Quaternions: rotations by axis and angle and their query, the product's
// order, matrices to quaternions through each branch and back, square roots,
// the reciprocal of zero, and vector rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "animtest.h"

namespace {

using QuatTest = AnimTest;

// cos 45° = sin 45°, so a quarter turn about an axis is (r2 times the axis, r2).
const GeReal r2 = 0.70710678f;

TEST_F(QuatTest, RotateAndQuery)
{
    // The 9s show that replace overwrites every component. The length-2 axis still yields a unit
    // result.
    GtQuat q = {{9, 9, 9}, 9};
    GeV3d axis = {0, 0, 2};
    ASSERT_EQ(GtQuatRotate(&q, &axis, 90, geCOMBINEREPLACE), &q);
    ExpectQuatNear(q, {{0, 0, r2}, r2});

    struct Case
    {
        GtQuat q;
        GeV3d axis;
        GeReal angle;
    };
    // The negated quaternion reports the same axis and angle, 90 about +z. The identity reports a
    // zero axis and 0 degrees.
    const Case cases[] = {
        {{{0, 0, r2}, r2}, {0, 0, 1}, 90},
        {{{0, 0, -r2}, -r2}, {0, 0, 1}, 90},
        {{{0, 0, 0}, 1}, {0, 0, 0}, 0},
    };
    for (const Case &c : cases)
    {
        GeV3d unitAxis;
        GeReal angle;
        ASSERT_EQ(GtQuatQueryRotate(&c.q, &unitAxis, &angle), &c.q);
        EXPECT_NEAR(unitAxis.x, c.axis.x, 1e-3f);
        EXPECT_NEAR(unitAxis.y, c.axis.y, 1e-3f);
        EXPECT_NEAR(unitAxis.z, c.axis.z, 1e-3f);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
    }
}

TEST_F(QuatTest, CombineOrderMatters)
{
    GeV3d x = {1, 0, 0}, y = {0, 1, 0};
    GtQuat pre, post;
    GtQuatRotate(&pre, &x, 90, geCOMBINEREPLACE);
    GtQuatRotate(&pre, &y, 90, geCOMBINEPRECONCAT);
    GtQuatRotate(&post, &x, 90, geCOMBINEREPLACE);
    GtQuatRotate(&post, &y, 90, geCOMBINEPOSTCONCAT);
    // q r and r q of the two quarter turns.
    ExpectQuatNear(pre, {{0.5f, 0.5f, 0.5f}, 0.5f});
    ExpectQuatNear(post, {{0.5f, 0.5f, -0.5f}, 0.5f});
}

TEST_F(QuatTest, RotateRefusesBadArguments)
{
    GtQuat q = {{1, 2, 3}, 4};
    GeV3d axis = {0, 0, 1};
    // Mode 3 is not a combine mode: the call returns null, reports BADPARAM and leaves q exactly
    // as it was.
    EXPECT_EQ(GtQuatRotate(&q, &axis, 90, (GeCombineMode)3), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_BADPARAM));
    ExpectQuatNear(q, {{1, 2, 3}, 4}, 0);
    EXPECT_EQ(GtQuatRotate(&q, nullptr, 90, geCOMBINEREPLACE), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NULLP));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GtQuatRotate",
                            "E_GE_NULLP : NULL pointer passed to library routine"));
}

TEST_F(QuatTest, MatrixRoundTripThroughEveryBranch)
{
    // Trace above 0, then half turns about x, y and z (the X, Y and Z branches).
    struct Case
    {
        GeV3d axis;
        GeReal angle;
    };
    const Case cases[] = {{{1, 2, 3}, 50}, {{1, 0, 0}, 180}, {{0, 1, 0}, 180}, {{0, 0, 1}, 180},
                          {{1, 1, 0}, 170}};
    for (const Case &c : cases)
    {
        GeMatrix m;
        GeMatrixSetIdentity(&m);
        GeMatrixRotate(&m, &c.axis, c.angle, geCOMBINEREPLACE);
        GtQuat q;
        ASSERT_TRUE(GtQuatConvertFromMatrix(&q, &m));
        GeMatrix back;
        GtQuatUnitConvertToMatrix(&q, &back);
        ExpectMatrixNear(back, m, 2e-3f);
        // The rebuilt matrix is flagged orthonormal in every branch.
        EXPECT_EQ(back.flags, (GeUInt32)geMATRIXORTHONORMAL);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(QuatTest, ConvertToMatrixIgnoresLength)
{
    const GtQuat unit = AxisAngle({1, 2, 2}, 70);
    GtQuat twice;
    // A length-2 quaternion must give the same matrix as the unit one.
    GtQuatScale(&twice, &unit, 2);
    GeMatrix a, b;
    GtQuatConvertToMatrix(&twice, &a);
    GtQuatUnitConvertToMatrix(&unit, &b);
    ExpectMatrixNear(a, b, 1e-5f);
}

TEST_F(QuatTest, SquareRootsAndReciprocalOfZero)
{
    struct Case
    {
        GtQuat q;
        GtQuat root;
    };
    // (2i)² = -4, so -4's root is purely imaginary; the root of 4 is 2.
    const Case cases[] = {{{{0, 0, 0}, -4}, {{2, 0, 0}, 0}}, {{{0, 0, 0}, 4}, {{0, 0, 0}, 2}}};
    for (const Case &c : cases)
    {
        GtQuat root;
        GtQuatSquareRoot(&root, &c.q);
        ExpectQuatNear(root, c.root, 2e-3f);
    }
    const GtQuat q = AxisAngle({0, 1, 0}, 100);
    GtQuat root, square;
    GtQuatSquareRoot(&root, &q);
    GtQuatSquare(&square, &root);
    ExpectQuatNear(square, q, 2e-3f);

    GtQuat zero = {{0, 0, 0}, 0}, result = {{1, 2, 3}, 4};
    GtQuatReciprocal(&result, &zero);
    // The reciprocal of zero leaves the destination exactly as it was.
    ExpectQuatNear(result, {{1, 2, 3}, 4}, 0);
}

TEST_F(QuatTest, TransformVectorsByRowConvention)
{
    const GtQuat q = AxisAngle({0, 0, 1}, 90);
    const GeV3d in[2] = {{1, 0, 0}, {0, 0, 3}};
    GeV3d out[2];
    // A 90-degree turn about z takes x to y and leaves z alone.
    ASSERT_EQ(GtQuatTransformVectors(out, in, 2, &q), out);
    EXPECT_NEAR(out[0].x, 0, 1e-6f);
    EXPECT_NEAR(out[0].y, 1, 1e-6f);
    EXPECT_NEAR(out[1].z, 3, 1e-6f);
    // The same as the matrix applied to the row vector.
    GeMatrix m;
    GtQuatUnitConvertToMatrix(&q, &m);
    GeV3d viaMatrix;
    GeV3dTransformVector(&viaMatrix, &in[0], &m);
    EXPECT_NEAR(viaMatrix.y, 1, 1e-6f);
}

TEST_F(QuatTest, LogExpAndPower)
{
    const GtQuat q = AxisAngle({1, 0, 0}, 120);
    GtQuat log, back, half, twice;
    GtQuatUnitLog(&log, &q);
    GtQuatUnitExp(&back, &log);
    ExpectQuatNear(back, q, 1e-4f);
    // Half power halves the angle, 120 to 60.
    GtQuatUnitPow(&half, &q, 0.5f);
    ExpectQuatNear(half, AxisAngle({1, 0, 0}, 60), 1e-4f);
    GtQuat scaled;
    GtQuatScale(&scaled, &q, 3);
    // |3q|² is 9 and squaring doubles the angle, so (3q)² is 9 times the unit turn of 240.
    GtQuatPow(&twice, &scaled, 2);
    const GtQuat unit240 = AxisAngle({1, 0, 0}, 240);
    GtQuat expected;
    GtQuatScale(&expected, &unit240, 9);
    ExpectQuatNear(twice, expected, 1e-3f);
    EXPECT_EQ(GtQuatLog(nullptr, &q), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NULLP));
}

TEST_F(QuatTest, ProductAndReciprocal)
{
    const GtQuat a = AxisAngle({0, 1, 0}, 30), b = AxisAngle({1, 0, 0}, 45);
    GtQuat ab, recip, back;
    GtQuatMultiply(&ab, &a, &b);
    GtQuatReciprocal(&recip, &a);
    // For unit a, a⁻¹(ab) gives back b.
    GtQuatMultiply(&back, &recip, &ab);
    ExpectQuatNear(back, b, 1e-6f);
    EXPECT_NEAR(GtQuatModulus(&ab), 1, 1e-3f);
}

} // namespace
