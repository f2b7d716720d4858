// helpers_test.cpp - the common helpers: the heap string, the geometric
// tests and the stopwatch on the test clock.
#include <gtest/gtest.h>

#include "common/cheapstring.h"
#include "common/cstopwatch.h"
#include "common/geomhelpers.h"
#include "platform/testing.h"

namespace
{
TEST(HeapString, CopiesAppendsAndSurvivesItself)
{
    CHeapString s("tree");
    s += "folk";
    EXPECT_TRUE(s == "treefolk");
    // Self-assignment keeps the text rather than freeing it before copying.
    s = s;
    EXPECT_TRUE(s == "treefolk");
    // Appending a string to itself doubles it, even though it reads from the buffer it grows.
    s += s;
    EXPECT_TRUE(s == "treefolktreefolk");
    EXPECT_EQ(s.GetLength(), 16);
    // GetAt gives the text from the index on: from index 4 of "treefolktreefolk" that is
    // "folktreefolk".
    EXPECT_STREQ(s.GetAt(4), "folktreefolk");
    CHeapString copy(s);
    // The copy owns its own text, so reassigning s leaves it whole.
    s = "x";
    EXPECT_TRUE(copy == "treefolktreefolk");
    s += "";
    // Appending an empty or a null string changes nothing.
    s += (const char *)nullptr;
    EXPECT_TRUE(s == "x");
}

TEST(HeapString, EmptyEqualsNullAndEmptyAndReadsAsZero)
{
    CHeapString empty;
    EXPECT_TRUE(empty == (const char *)nullptr);
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(empty == CHeapString(""));
    EXPECT_FALSE(empty == "a");
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.ToInt(), 0);
    empty = "";
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST(HeapString, NumbersBothWays)
{
    EXPECT_TRUE(CHeapString(-42) == "-42");
    CHeapString s;
    s = 7;
    EXPECT_TRUE(s == "7");
    // ToInt skips leading blanks, takes a sign and stops at the first non-digit: "  -12abc" gives
    // -12, "+5" gives 5.
    EXPECT_EQ(CHeapString("  -12abc").ToInt(), -12);
    EXPECT_EQ(CHeapString("+5").ToInt(), 5);
}

struct PointCase
{
    GeV3d point;
    GeV3d normal;
    BOOL inside;
};

class PointInTriangleTest : public ::testing::TestWithParam<PointCase>
{
};

TEST_P(PointInTriangleTest, ProjectsAlongTheNormalsLargestAxis)
{
    // A triangle in the plane x = 1 (dropping x) and the same in z = 1 and y = 1.
    const GeV3d *normal = &GetParam().normal;
    GeV3d triangle[3];
    // The triangle lies in the plane across the normal's nonzero axis, at 1 on that axis, with
    // legs of 4 on the other two.
    if (normal->x != 0.0f)
    {
        triangle[0] = {1, 0, 0};
        triangle[1] = {1, 4, 0};
        triangle[2] = {1, 0, 4};
    }
    else if (normal->y != 0.0f)
    {
        triangle[0] = {0, 1, 0};
        triangle[1] = {4, 1, 0};
        triangle[2] = {0, 1, 4};
    }
    else
    {
        triangle[0] = {0, 0, 1};
        triangle[1] = {4, 0, 1};
        triangle[2] = {0, 4, 1};
    }
    // Only the two axes left after dropping the normal's axis decide. {1, 1, -7} is inside though
    // it lies 8 off the plane z = 1, while {9, 3, 3} is outside because 3 + 3 passes the legs of
    // 4.
    EXPECT_EQ(PointInTriangle(&GetParam().point, triangle, normal), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Axes, PointInTriangleTest,
                         ::testing::Values(PointCase{{1, 1, 1}, {1, 0, 0}, TRUE},
                                           PointCase{{9, 3, 3}, {1, 0, 0}, FALSE},
                                           PointCase{{1, 5, 1}, {0, 1, 0}, TRUE},
                                           PointCase{{3, 1, 3}, {0, 1, 0}, FALSE},
                                           PointCase{{1, 1, -7}, {0, 0, 1}, TRUE},
                                           PointCase{{-1, 1, 1}, {0, 0, 1}, FALSE}));

TEST(GeomHelpers, ClosestPointOnSegmentClampsToTheEnds)
{
    GeV3d a = {0, 0, 0}, b = {10, 0, 0}, out;
    GeV3d before = {-5, 3, 0}, middle = {4, 3, 0}, after = {15, -3, 0};
    // -5 falls before a, so the result clamps to a's x = 0.
    ClosestPointOnSegment(&out, &before, &a, &b);
    EXPECT_EQ(out.x, 0.0f);
    ClosestPointOnSegment(&out, &middle, &a, &b);
    // The middle point projects to x = 4 and its y of 3 is dropped.
    EXPECT_EQ(out.x, 4.0f);
    EXPECT_EQ(out.y, 0.0f);
    ClosestPointOnSegment(&out, &after, &a, &b);
    EXPECT_EQ(out.x, 10.0f);
}

TEST(GeomHelpers, RayPlaneDistanceInUnitsOfTheDirection)
{
    GeV3d origin = {0, 0, 0}, direction = {0, 2, 0}, point = {5, 8, 5}, normal = {0, 1, 0};
    GeReal distance = -1.0f;
    // The plane y = 8 is 8 away along y, and the direction covers 2 per unit, so the distance is
    // 4.
    EXPECT_TRUE(RayPlaneDistance(&origin, &direction, &point, &normal, &distance));
    EXPECT_EQ(distance, 4.0f);
    GeV3d along = {1, 0, 0};
    // A direction parallel to the plane gives false and sets the distance to 0.
    EXPECT_FALSE(RayPlaneDistance(&origin, &along, &point, &normal, &distance));
    EXPECT_EQ(distance, 0.0f);
}

class Recorder : public CCallBackObject
{
public:
    void *OnCallBack(void *value) override
    {
        seen = value;
        return nullptr;
    }
    void *seen = nullptr;
};

TEST(GeomHelpers, CallObjectCallBackCallsTheObjectAndReturnsTheValue)
{
    Recorder object;
    int value = 3;
    // The value passed in is returned, not the nullptr the callback returns.
    EXPECT_EQ(CallObjectCallBack(&value, &object), &value);
    EXPECT_EQ(object.seen, &value);
}

TEST(Stopwatch, MeasuresRunningTimeAndAFrameRate)
{
    Win32TestReset();
    // The test clock counts in nanoseconds: 250000000 advances 0.25 s.
    Win32TestSetClock(10000000000LL);
    CStopwatch watch;
    watch.Start();
    Win32TestAdvanceClock(250000000LL);
    EXPECT_DOUBLE_EQ(watch.GetElapsed(), 0.25);
    // While stopped, the elapsed time stays at 0.25 through a 1 s advance, and Resume carries on
    // from it.
    watch.Stop();
    Win32TestAdvanceClock(1000000000LL);
    EXPECT_DOUBLE_EQ(watch.GetElapsed(), 0.25);
    watch.Resume();
    Win32TestAdvanceClock(250000000LL);
    EXPECT_DOUBLE_EQ(watch.GetElapsed(), 0.5);

    // Start begins again, and six updates 0.1 s apart give a frame time of 0.1 s, which is 10
    // frames a second.
    watch.Start();
    for (int i = 0; i < 6; ++i)
    {
        Win32TestAdvanceClock(100000000LL);
        watch.Update();
    }
    EXPECT_FLOAT_EQ(watch.GetFrameTime(), 0.1f);
    EXPECT_NEAR(watch.GetFramesPerSecond(), 10.0f, 1e-3f);
    // The clock is reset so its setting does not carry into later tests.
    Win32TestReset();
}
} // namespace
