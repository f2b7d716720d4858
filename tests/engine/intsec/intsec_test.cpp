// The triangle tests against a segment, a sphere and a box: tables of cases
// around the edges of each test's acceptance region.
#include <gtest/gtest.h>

#include "support/enginefixture.h"
#include "tool/intsec/gtintsec.h"

namespace {

// The unit right triangle in z = 0, front side +z.
const GeV3d A = {0, 0, 0}, B = {1, 0, 0}, C = {0, 1, 0};

// Adds nothing to EngineTest; the tests read its reports member to check which asserts and
// messages a call raised.
class IntersectionTest : public EngineTest
{
};

// One segment against the fixed triangle ABC, with the expected answer.
struct LineCase
{
    const char *name;
    // The segment runs from start to start + delta, and the front side is +z, so a delta with
    // negative z is needed to enter from the front.
    GeV3d start, delta;
    bool hit;
    // The hit's position as a fraction of delta, not a length. For "through the front", z = 1 - 2t
    // reaches 0 at t = 0.5. With delta z of -1, as in "ends on the face", t is 1.0.
    GeReal distance;
};

TEST_F(IntersectionTest, LineTriangle)
{
    // The cases sit on the edges of acceptance. A hit is taken from the front only, both ends of
    // the segment count, and a point 5e-6 outside an edge is still taken while 1e-4 is not. For
    // "slanted", t = 0.5 lands at (0.25, 0.125, 0), which is inside the triangle.
    const LineCase cases[] = {
        {"through the front", {0.2f, 0.2f, 1}, {0, 0, -2}, true, 0.5f},
        {"through the back", {0.2f, 0.2f, -1}, {0, 0, 2}, false, 0},
        {"ends on the face", {0.2f, 0.2f, 1}, {0, 0, -1}, true, 1.0f},
        {"starts on the face", {0.2f, 0.2f, 0}, {0, 0, -1}, true, 0.0f},
        {"stops short", {0.2f, 0.2f, 1}, {0, 0, -0.5f}, false, 0},
        {"a hair outside an edge", {0.2f, -5e-6f, 1}, {0, 0, -2}, true, 0.5f},
        {"clearly outside an edge", {0.2f, -1e-4f, 1}, {0, 0, -2}, false, 0},
        {"outside the hypotenuse", {0.6f, 0.6f, 1}, {0, 0, -2}, false, 0},
        {"in the plane", {-1, 0.2f, 0}, {2, 0, 0}, false, 0},
        {"slanted", {0, 0, 1}, {0.5f, 0.25f, -2}, true, 0.5f},
    };
    for (const LineCase &c : cases)
    {
        // A sentinel, so a hit that never writes the distance fails the near check.
        GeReal distance = -99;
        // The function returns the engine's TRUE/FALSE, so the expected bool is mapped onto those
        // values before comparing.
        EXPECT_EQ(GtIntersectionLineTriangle(&c.start, &c.delta, &A, &B, &C, &distance),
                  c.hit ? TRUE : FALSE)
            << c.name;
        // The distance is only compared on a hit, because its value on a miss is not part of the
        // contract.
        if (c.hit)
        {
            EXPECT_NEAR(distance, c.distance, 1e-6f) << c.name;
        }
    }
}

// A null pointer argument makes the call return false and raise an assert naming that parameter,
// whether it is the out distance or the segment start.
TEST_F(IntersectionTest, LineTriangleReportsANullArgumentAndMisses)
{
    GeV3d start = {0.2f, 0.2f, 1}, delta = {0, 0, -2};
    EXPECT_FALSE(GtIntersectionLineTriangle(&start, &delta, &A, &B, &C, nullptr));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GtIntersectionLineTriangle", "distance"));
    EXPECT_FALSE(GtIntersectionLineTriangle(nullptr, &delta, &A, &B, &C, nullptr));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GtIntersectionLineTriangle", "lineStart"));
}

// One sphere against triangle ABC. On a touch, distance is the signed distance of the centre from
// the triangle's plane; "centre inside r behind" expects -0.9.
struct SphereCase
{
    const char *name;
    GeV3d center;
    GeReal radius;
    bool touch;
    GeReal distance;
};

TEST_F(IntersectionTest, SphereTriangle)
{
    // A centre exactly r in front touches, but one exactly r behind does not. A radius of 0 never
    // touches, even right over the face.
    const SphereCase cases[] = {
        {"centre r in front", {0.2f, 0.2f, 1}, 1, true, 1},
        {"centre r behind: every z offset is r", {0.2f, 0.2f, -1}, 1, false, 0},
        {"centre inside r behind", {0.2f, 0.2f, -0.9f}, 1, true, -0.9f},
        {"out of reach of the plane", {0.2f, 0.2f, 1.01f}, 1, false, 0},
        {"holds a corner", {1.1f, 0, 0.1f}, 0.5f, true, 0.1f},
        {"beside the hypotenuse", {0.8f, 0.8f, 0}, 0.2f, false, 0},
        {"over the hypotenuse", {0.55f, 0.55f, 0.1f}, 0.2f, true, 0.1f},
        {"beyond a corner", {-0.5f, -0.5f, 0}, 0.6f, false, 0},
        {"far off in the plane", {2, 2, 0}, 0.5f, false, 0},
        {"a point off the plane", {0, 0.2f, 0.2f}, 0, false, 0},
    };
    for (const SphereCase &c : cases)
    {
        GeSphere sphere = {c.center, c.radius};
        // Filled with 9s, so a touch must overwrite the normal before it can pass the z check.
        GeV3d normal = {9, 9, 9};
        GeReal distance = -99;
        EXPECT_EQ(GtIntersectionSphereTriangle(&sphere, &A, &B, &C, &normal, &distance),
                  c.touch ? TRUE : FALSE)
            << c.name;
        if (c.touch)
        {
            EXPECT_NEAR(distance, c.distance, 1e-3f) << c.name;
            // The expected normal is +z even for centres behind the plane, so it is the triangle's
            // own facing and does not point toward the centre.
            EXPECT_NEAR(normal.z, 1, 1e-3f) << c.name;
        }
    }
}

TEST_F(IntersectionTest, SphereRejectsOffsetsOfExactlyRButNotMinusR)
{
    // The triangle lies in the plane x = 1 with the sphere of radius 1 at the
    // origin: every x offset equals r.
    GeV3d p = {1, 0, 0}, q = {1, 1, 0}, s = {1, 0, 1};
    // The centre (0, 0.2, 0.2) with radius 1 lies exactly 1 from both the plane x = 1 and the
    // plane x = -1.
    GeSphere sphere = {{0, 0.2f, 0.2f}, 1};
    GeV3d normal;
    GeReal distance;
    EXPECT_FALSE(GtIntersectionSphereTriangle(&sphere, &p, &q, &s, &normal, &distance));
    // At x = -1 every offset equals -r, which counts as inside: the plane test
    // then finds the centre exactly r from the plane.
    GeV3d p2 = {-1, 0, 0}, q2 = {-1, 0, 1}, s2 = {-1, 1, 0};
    // This triangle's vertices are listed in a different order, and the touch reports the centre 1
    // behind its plane.
    EXPECT_TRUE(GtIntersectionSphereTriangle(&sphere, &p2, &q2, &s2, &normal, &distance));
    EXPECT_NEAR(distance, -1, 1e-3f);
}

// Three collinear points have no normal. The call misses, zeroes the normal and leaves the
// distance at its sentinel.
TEST_F(IntersectionTest, SphereOnADegenerateTriangleMissesWithAZeroNormal)
{
    GeV3d p = {0, 0, 0}, q = {1, 0, 0}, s = {2, 0, 0};
    GeSphere sphere = {{0.5f, 0, 0}, 1};
    GeV3d normal = {9, 9, 9};
    GeReal distance = -99;
    EXPECT_FALSE(GtIntersectionSphereTriangle(&sphere, &p, &q, &s, &normal, &distance));
    EXPECT_EQ(normal.x, 0);
    EXPECT_EQ(normal.y, 0);
    EXPECT_EQ(normal.z, 0);
    EXPECT_EQ(distance, -99);
}

struct BoxCase
{
    const char *name;
    GeV3d v0, v1, v2;
    bool overlap;
};

TEST_F(IntersectionTest, BoxTriangle)
{
    // The box spans -0.1 .. 0.1 on every axis.
    const GeBBox box = {{0.1f, 0.1f, 0.1f}, {-0.1f, -0.1f, -0.1f}};
    // Overlap ignores facing, since "facing down" reuses the "slicing" vertices in reverse order.
    // The tilted cases lie in the plane x + y + z = 0.2 (10.2 - 5 - 5). The box corner (0.1, 0.1,
    // 0.1) sums to 0.3, so that plane cuts the box, while x + y + z = 0.5 passes it. The
    // degenerate case is three collinear points, all outside.
    const BoxCase cases[] = {
        {"a corner inside", {0, 0, 0}, {5, 0, 0}, {0, 5, 0}, true},
        {"a corner on the surface", {0.1f, 0.05f, 0}, {5, 0, 0}, {5, 5, 0}, true},
        {"beyond one face", {0.2f, -5, -5}, {0.2f, 5, -5}, {3, 0, 5}, false},
        {"an edge through two faces", {-5, 0, 0}, {5, 0, 0.01f}, {5, 0, 5}, true},
        {"slicing through the middle", {-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, true},
        {"slicing through, facing down", {-10, -10, 0}, {0, 10, 0}, {10, -10, 0}, true},
        {"tilted plane cutting a corner", {10.2f, -5, -5}, {-5, 10.2f, -5}, {-5, -5, 10.2f}, true},
        {"tilted plane missing the box", {10.5f, -5, -5}, {-5, 10.5f, -5}, {-5, -5, 10.5f}, false},
        {"degenerate, all outside", {-5, -5, 0}, {0, 5, 5}, {5, 15, 10}, false},
    };
    for (const BoxCase &c : cases)
    {
        EXPECT_EQ(GtIntersectionBBoxTriangle(&box, &c.v0, &c.v1, &c.v2), c.overlap ? TRUE : FALSE)
            << c.name;
    }
    // None of the box cases may raise any report.
    EXPECT_TRUE(reports.All().empty());
}

} // namespace
