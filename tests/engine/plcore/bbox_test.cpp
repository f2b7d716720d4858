// Axis-aligned bounding boxes: building, growing and containment.
#include <gtest/gtest.h>

#include <limits>

#include "plcore/gebbox.h"
#include "support/enginefixture.h"

namespace {

// Each axis is compared exactly. Every expected value is one the box takes unchanged from an input
// point.
void ExpectCorner(const GeV3d &expected, const GeV3d &actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

using BBoxTest = EngineTest;

TEST_F(BBoxTest, CalculateGivesTheSmallestBoxHoldingThePoints)
{
    GeBBox box;
    const GeV3d one = {1, 2, 3};
    // A single point makes a degenerate box with both corners on it.
    EXPECT_EQ(&box, GeBBoxCalculate(&box, &one, 1));
    ExpectCorner(one, box.inf);
    ExpectCorner(one, box.sup);

    const GeV3d two[] = {{1, 5, -1}, {3, 2, 0}};
    // On each axis the minimum goes to inf and the maximum to sup. For y that gives 2 and 5, and
    // for z -1 and 0.
    GeBBoxCalculate(&box, two, 2);
    ExpectCorner({1, 2, -1}, box.inf);
    ExpectCorner({3, 5, 0}, box.sup);

    // A NaN coordinate never moves a bound.
    const GeReal nan = std::numeric_limits<GeReal>::quiet_NaN();
    const GeV3d withNan[] = {{0, 0, 0}, {nan, 4, nan}, {-1, nan, 1}};
    // The first point sets both corners at the origin. The second raises sup.y to 4, and its NaNs
    // are skipped. The third lowers inf.x to -1 and raises sup.z to 1.
    GeBBoxCalculate(&box, withNan, 3);
    ExpectCorner({-1, 0, 0}, box.inf);
    ExpectCorner({0, 4, 1}, box.sup);
    // NaN input is passed over quietly, with no assertion report.
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(BBoxTest, CalculateWithoutPointsLeavesTheBox)
{
    GeBBox box;
    const GeV3d p = {1, 2, 3};
    // The box is initialised first, so it has known corners that a zero-point call must leave
    // untouched.
    GeBBoxInitialize(&box, &p);
    EXPECT_EQ(&box, GeBBoxCalculate(&box, &p, 0));
    ExpectCorner(p, box.inf);
    ExpectCorner(p, box.sup);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeBBoxCalculate", "numVerts > 0"));
}

TEST_F(BBoxTest, AddPointGrowsOnlyTheAxesItMust)
{
    GeBBox box;
    const GeV3d start = {0, 0, 0};
    EXPECT_EQ(&box, GeBBoxInitialize(&box, &start));
    // On x, sup grows to 2, then inf falls to -3. On y, inf goes to -1 and sup to 1. On z, sup
    // rises to 1, and the third point's 0.5 changes nothing.
    const GeV3d points[] = {{2, -1, 0}, {1, 1, 1}, {-3, 0, 0.5f}};
    for (const GeV3d &p : points)
    {
        EXPECT_EQ(&box, GeBBoxAddPoint(&box, &p));
    }
    ExpectCorner({-3, -1, 0}, box.inf);
    ExpectCorner({2, 1, 1}, box.sup);
}

TEST_F(BBoxTest, ContainsIncludesTheBoundsAndNothingPastThem)
{
    const GeBBox box = {{1, 2, 3}, {-1, -2, -3}};
    // Near 3, float steps are far smaller than 1e-4, so every offset point is a distinct value
    // just outside a face.
    const GeReal e = 1e-4f;
    struct Case { GeV3d p; BOOL inside; };
    const Case cases[] = {
        {{0, 0, 0}, TRUE},
        {{1, 0, 0}, TRUE}, {{0, -2, 0}, TRUE}, {{0, 0, 3}, TRUE},  // faces
        {{1, 2, 3}, TRUE}, {{-1, -2, -3}, TRUE}, {{-1, 2, -3}, TRUE},  // corners
        {{1 + e, 0, 0}, FALSE}, {{-1 - e, 0, 0}, FALSE},
        {{0, 2 + e, 0}, FALSE}, {{0, -2 - e, 0}, FALSE},
        {{0, 0, 3 + e}, FALSE}, {{0, 0, -3 - e}, FALSE},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z);
        // Points on faces and corners count as inside. The trace names the point that failed.
        EXPECT_EQ(c.inside, GeBBoxContainsPoint(&box, &c.p));
    }
}

TEST_F(BBoxTest, NullArgumentsAreReportedAndRefused)
{
    const GeV3d p = {0, 0, 0};
    // A null box makes the call return null after an assertion that names the argument.
    EXPECT_EQ(nullptr, GeBBoxCalculate(nullptr, &p, 1));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeBBoxCalculate", "boundBox"));
    GeBBox box;
    EXPECT_FALSE(GeBBoxContainsPoint(&box, nullptr));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeBBoxContainsPoint", "vertex"));
}

}  // namespace
