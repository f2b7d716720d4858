// Vectors, the table square roots and the transform slots, on a started engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "plcore/gematrix.h"
#include "plcore/gevector.h"
#include "support/enginefixture.h"

namespace {

// Copies the float's bit pattern unchanged; memcpy does this without the aliasing that a pointer
// cast would need.
GeUInt32 Bits(GeReal value)
{
    GeUInt32 bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

GeReal FromBits(GeUInt32 bits)
{
    GeReal value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// The input as the tables see it: its mantissa rounded to the top 11 bits.
GeReal RoundedTo11Bits(GeReal value)
{
    // Adding 2048, half the weight of the 12 dropped mantissa bits, rounds to nearest before the
    // mask clears them: 0x3F800800 becomes 0x3F801000, and a carry out of the mantissa raises the
    // exponent.
    return FromBits((Bits(value) + 2048) & ~0xFFFu);
}

// right (0, 1, 0), up (-1, 0, 0), at (0, 0, 1), pos (10, 0, 0)
GeMatrix QuarterTurnAndShift()
{
    // Zeroing first gives flags and the pad words a defined value, because only the four vectors
    // are assigned afterwards.
    GeMatrix m;
    memset(&m, 0, sizeof(m));
    m.right = {0, 1, 0};
    m.up = {-1, 0, 0};
    m.at = {0, 0, 1};
    m.pos = {10, 0, 0};
    return m;
}

// Counts exact matches, so each repeat of the same assert expression adds one.
size_t CountOf(const ReportCapture &capture, GeDebugMessageType type, const std::string &message)
{
    const std::vector<std::string> messages = capture.Messages(type);
    return (size_t)std::count(messages.begin(), messages.end(), message);
}

using VectorTest = EngineTest;

TEST_F(VectorTest, TableRootsOfExactSquaresAreExact)
{
    struct Case { GeReal in, root, invRoot; };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {4.0f, 2.0f, 0.5f},
        {0.25f, 0.5f, 2.0f}, {16.0f, 4.0f, 0.25f}, {25.0f, 5.0f, 0.2f},
        {1048576.0f, 1024.0f, 1.0f / 1024.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.root, _geSqrt(c.in));
        if (c.in != 25.0f)  // 1/5 is not exact in binary
        {
            EXPECT_EQ(c.invRoot, _geInvSqrt(c.in));
        }
    }
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(VectorTest, TableRootsAreTheRootsOfTheRoundedInputWithoutRefinement)
{
    // Every input from tiny to huge, both exponent parities, mantissas near the
    // top of an octave (where rounding carries into the exponent) included.
    for (GeUInt32 bits = 0x00800000; bits < 0x7F000000; bits += 0x0001F3A7)
    {
        const GeReal x = FromBits(bits);
        const GeReal rounded = RoundedTo11Bits(x);
        // Bit equality with the root of the rounded input shows that the result is a pure table
        // lookup; any refinement step would move it toward std::sqrt of the unrounded value.
        ASSERT_EQ(Bits(std::sqrt(rounded)), Bits(_geSqrt(x))) << std::hexfloat << x;
        ASSERT_EQ(Bits(1.0f / std::sqrt(rounded)), Bits(_geInvSqrt(x))) << std::hexfloat << x;
        // Rounding to 11 mantissa bits changes the input by at most 2^-12 relative, and the square
        // root halves that to about 1/8192, which is inside the 1/8000 bound.
        ASSERT_NEAR(std::sqrt((double)x), _geSqrt(x), std::sqrt((double)x) / 8000.0);
    }
    // These values sit at octave tops and near ties: 0x3FFFF800 plus 2048 carries into the
    // exponent and rounds to exactly 2.0, so its root must equal std::sqrt(2.0f).
    for (GeUInt32 bits : {0x3FFFFFFFu, 0x407FFFFFu, 0x3F800001u, 0x3FFFF800u})
    {
        const GeReal x = FromBits(bits);
        EXPECT_EQ(std::sqrt(RoundedTo11Bits(x)), _geSqrt(x)) << std::hexfloat << x;
    }
}

TEST_F(VectorTest, RootsBetweenTableEntriesAreWithinTheTablePrecision)
{
    EXPECT_NEAR(1.41421356, _geSqrt(2.0f), 1.41421356 / 8000.0);
    // Halfway between two entries the lookup is off by the most.
    const GeReal x = FromBits(0x40000800);
    EXPECT_NE(std::sqrt(x), _geSqrt(x));  // no Newton step after the lookup
    EXPECT_NEAR(std::sqrt((double)x), _geSqrt(x), std::sqrt((double)x) / 8000.0);
}

TEST_F(VectorTest, NegativeInputIsAssertedNotTrusted)
{
    // Both routines carry on after the assert; only the two reports are checked, not the values
    // they return.
    _geSqrt(-4.0f);
    _geInvSqrt(-4.0f);
    EXPECT_EQ(2u, CountOf(reports, geDEBUGMESSAGETYPEASSERT, "num >= ((GeReal)0)"));
}

TEST_F(VectorTest, NormalizeReturnsTheLengthAndScalesToUnit)
{
    const GeV3d in = {3, 0, 4};
    GeV3d out;
    // The 3-4-5 triangle gives a length of exactly 5, while 0.6 and 0.8 carry the table's lookup
    // error and are checked to about 1/8000.
    EXPECT_EQ(5.0f, GeV3dNormalize(&out, &in));
    EXPECT_NEAR(0.6f, out.x, 0.6f / 8000);
    EXPECT_EQ(0.0f, out.y);
    EXPECT_NEAR(0.8f, out.z, 0.8f / 8000);

    GeV2d in2 = {0, -2}, out2;
    EXPECT_EQ(2.0f, GeV2dNormalize(&out2, &in2));
    EXPECT_EQ(0.0f, out2.x);
    EXPECT_EQ(-1.0f, out2.y);

    // In place.
    GeV3d v = {0, 0, 8};
    // The same vector may serve as input and output here, unlike the output of GeV3dCrossProduct.
    EXPECT_EQ(8.0f, GeV3dNormalize(&v, &v));
    EXPECT_EQ(1.0f, v.z);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(VectorTest, NormalizingZeroGivesZeroAndReportsZeroLength)
{
    const char *expected = "E_GE_ZEROLENGTH : A Vector of Zero Length was passed for normalizing";

    const GeV3d zero3 = {0, 0, 0};
    GeV3d out3 = {7, 7, 7};
    // A zero vector returns 0, overwrites the 7s in the output with zeros and raises
    // E_GE_ZEROLENGTH under the core plugin id, which TakeError collects before the 2D case
    // repeats the check.
    EXPECT_EQ(0.0f, GeV3dNormalize(&out3, &zero3));
    EXPECT_EQ(0.0f, out3.x);
    EXPECT_EQ(0.0f, out3.y);
    EXPECT_EQ(0.0f, out3.z);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeV3dNormalize", expected));
    GeError error = TakeError();
    EXPECT_EQ(geCOREPLUGINID, error.pluginID);
    EXPECT_EQ(E_GE_ZEROLENGTH, error.errorCode);

    const GeV2d zero2 = {0, 0};
    GeV2d out2 = {7, 7};
    EXPECT_EQ(0.0f, GeV2dNormalize(&out2, &zero2));
    EXPECT_EQ(0.0f, out2.x);
    EXPECT_EQ(0.0f, out2.y);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeV2dNormalize", expected));
    error = TakeError();
    EXPECT_EQ(geCOREPLUGINID, error.pluginID);
    EXPECT_EQ(E_GE_ZEROLENGTH, error.errorCode);
}

TEST_F(VectorTest, QuietNormalizersWriteZerosWithoutError)
{
    const GeV3d zero3 = {0, 0, 0};
    GeV3d out3 = {7, 7, 7};
    // The underscored normalizer returns the reciprocal length rather than the length, and for a
    // zero vector it writes zeros without any report.
    EXPECT_EQ(0.0f, _geV3dNormalize(&out3, &zero3));
    EXPECT_EQ(0.0f, out3.x + out3.y + out3.z);

    const GeV3d in = {0, 4, 0};
    EXPECT_EQ(0.25f, _geV3dNormalize(&out3, &in));  // the reciprocal length
    EXPECT_EQ(1.0f, out3.y);

    const GeV2d p = {2, 2};
    GeV2d out2 = {7, 7};
    // Equal endpoints give a line with no direction, so the normal comes out as zero and no error
    // is raised.
    GeV2dLineNormal(&out2, &p, &p);
    EXPECT_EQ(0.0f, out2.x);
    EXPECT_EQ(0.0f, out2.y);
    EXPECT_TRUE(reports.All().empty());
    EXPECT_EQ(E_GE_NOERROR, TakeError().errorCode);
}

TEST_F(VectorTest, LineNormalIsTheLeftHandUnitNormal)
{
    struct Case { GeV2d a, b, normal; };
    // The normal is the direction b - a turned a quarter turn counterclockwise and scaled to unit
    // length: (0,0) to (0,3) has direction (0,3), which gives (-1,0).
    const Case cases[] = {
        {{0, 0}, {1, 0}, {0, 1}},
        {{0, 0}, {0, 3}, {-1, 0}},
        {{5, 5}, {1, 5}, {0, -1}},
    };
    for (const Case &c : cases)
    {
        GeV2d out;
        GeV2dLineNormal(&out, &c.a, &c.b);
        EXPECT_EQ(c.normal.x, out.x);
        EXPECT_EQ(c.normal.y, out.y);
    }
}

TEST_F(VectorTest, ArithmeticMayWriteOverAnInput)
{
    GeV3d v = {1, 2, 3};
    const GeV3d w = {10, 20, 30};
    // Traced: (1,2,3) plus w is (11,22,33), minus w is (1,2,3), doubled is (2,4,6), plus half of w
    // is (7,14,21), and negated is (-7,-14,-21).
    GeV3dAdd(&v, &v, &w);
    GeV3dSub(&v, &v, &w);
    GeV3dScale(&v, &v, 2);
    GeV3dIncrementScaled(&v, &w, 0.5f);
    GeV3dNegate(&v, &v);
    EXPECT_EQ(-7.0f, v.x);
    EXPECT_EQ(-14.0f, v.y);
    EXPECT_EQ(-21.0f, v.z);
    const GeV3d ones = {1, 2, 3};
    EXPECT_EQ(10.0f * 1 + 20.0f * 2 + 30.0f * 3, GeV3dDotProduct(&w, &ones));

    GeV2d p = {1, 2};
    // The perpendicular of (x, y) is (-y, x), so (1,2) becomes (-2,1) even when written over
    // itself.
    GeV2dPerp(&p, &p);
    EXPECT_EQ(-2.0f, p.x);
    EXPECT_EQ(1.0f, p.y);
    const GeV2d v2 = {3, 4};
    const GeV3d v3 = {3, 4, 12};
    EXPECT_EQ(5.0f, GeV2dLength(&v2));
    EXPECT_EQ(13.0f, GeV3dLength(&v3));
}

TEST_F(VectorTest, CrossProductRefusesAliasingButStillComputes)
{
    const GeV3d x = {1, 0, 0}, y = {0, 1, 0};
    GeV3d z;
    GeV3dCrossProduct(&z, &x, &y);
    EXPECT_EQ(0.0f, z.x);
    EXPECT_EQ(0.0f, z.y);
    EXPECT_EQ(1.0f, z.z);
    EXPECT_TRUE(reports.All().empty());

    GeV3d a = {1, 0, 0};
    // Writing over an input is asserted, but the result is still computed: x cross y gives z = 1.
    GeV3dCrossProduct(&a, &a, &y);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeV3dCrossProduct", "ina != out"));
    EXPECT_EQ(1.0f, a.z);
}

TEST_F(VectorTest, NullArgumentsAreReportedAndRefused)
{
    const GeV3d v = {1, 2, 3};
    // Each null is asserted by its parameter name and answered with NULL or 0 instead of being
    // used.
    EXPECT_EQ(nullptr, GeV3dAdd(nullptr, &v, &v));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeV3dAdd", "out"));
    EXPECT_EQ(0.0f, GeV3dLength(nullptr));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeV3dLength", "in"));
    EXPECT_EQ(nullptr, GeV3dTransformPoints(nullptr, &v, 1, nullptr));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeV3dTransformPoints", "pointsOut"));
}

TEST_F(VectorTest, TransformsMapPointsWithPosAndDirectionsWithout)
{
    // For (1,2,3), 1*right + 2*up + 3*at is (-2,1,3) for a direction, and adding pos (10,0,0)
    // gives the point (8,1,3).
    GeMatrix m = QuarterTurnAndShift();
    // The fourth words carry nothing, whatever they hold.
    const GeUInt32 nan = 0x7FC00000;
    // A NaN pattern in the fourth word of each row would spoil any sum that read it, so the exact
    // results show that those words are ignored.
    m.flags = nan;
    m.pad1 = m.pad2 = m.pad3 = nan;

    const GeV3d in = {1, 2, 3};
    GeV3d out;
    EXPECT_EQ(&out, GeV3dTransformPoint(&out, &in, &m));
    EXPECT_EQ(8.0f, out.x);
    EXPECT_EQ(1.0f, out.y);
    EXPECT_EQ(3.0f, out.z);
    EXPECT_EQ(&out, GeV3dTransformVector(&out, &in, &m));
    EXPECT_EQ(-2.0f, out.x);
    EXPECT_EQ(1.0f, out.y);
    EXPECT_EQ(3.0f, out.z);

    GeV3d points[3] = {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}};
    // The array is transformed in place: the origin maps to pos, so points[1].x is 10, and (0,1,0)
    // maps to up plus pos, giving x = 9.
    EXPECT_EQ(points, GeV3dTransformPoints(points, points, 3, &m));
    EXPECT_EQ(8.0f, points[0].x);
    EXPECT_EQ(10.0f, points[1].x);
    EXPECT_EQ(9.0f, points[2].x);
    GeV3d vectors[2] = {{1, 2, 3}, {0, 1, 0}};
    EXPECT_EQ(vectors, GeV3dTransformVectors(vectors, vectors, 2, &m));
    EXPECT_EQ(-2.0f, vectors[0].x);
    EXPECT_EQ(-1.0f, vectors[1].x);
    EXPECT_EQ(0.0f, vectors[1].y);
    EXPECT_TRUE(reports.All().empty());
}

// A routine for the slots that counts its calls.
int slotCalls;
void CountingPoints(GeV3d *, const GeV3d *, GeInt32 numPoints, const GeMatrix *)
{
    // Adds the count rather than 1, so two calls over two points each give a total of 4.
    slotCalls += numPoints;
}

TEST_F(VectorTest, SlotsTakeReplacementsAndEmptyArraysNeverReachThem)
{
    slotCalls = 0;
    // A null argument selects the portable routine for its slot, so only the two array slots count
    // calls.
    ASSERT_TRUE(_geVectorSetMultFn(nullptr, CountingPoints, nullptr, CountingPoints));
    const GeMatrix m = QuarterTurnAndShift();
    GeV3d points[2] = {{1, 2, 3}, {4, 5, 6}};
    const GeV3d before = points[0];

    GeV3dTransformPoints(points, points, 2, &m);
    GeV3dTransformVectors(points, points, 2, &m);
    EXPECT_EQ(4, slotCalls);

    // Zero and negative counts are asserted and stop before the slot, which gives four asserts and
    // no more calls.
    for (GeInt32 count : {0, -1})
    {
        GeV3dTransformPoints(points, points, count, &m);
        GeV3dTransformVectors(points, points, count, &m);
    }
    EXPECT_EQ(4, slotCalls);
    EXPECT_EQ(4u, CountOf(reports, geDEBUGMESSAGETYPEASSERT, "numPoints > 0"));
    // The counting slot writes nothing, so the first point still holds its starting value.
    EXPECT_EQ(before.x, points[0].x);

    // NULL puts the portable routines back.
    ASSERT_TRUE(_geVectorSetMultFn(nullptr, nullptr, nullptr, nullptr));
    GeV3dTransformPoints(points, points, 1, &m);
    EXPECT_EQ(4, slotCalls);
    // With the portable routine back, (1,2,3) maps to x = 8 and the counter stays at 4.
    EXPECT_EQ(8.0f, points[0].x);
}

// A malloc that fails from a chosen call on.
int mallocsBeforeFailure;
void *(*realMalloc)(size_t, GeUInt32);
void *FailingMalloc(size_t size, GeUInt32 hint)
{
    // Post-decrement: with 0 the first call fails, with 1 the first succeeds and the second fails,
    // and every later call fails too.
    return mallocsBeforeFailure-- > 0 ? realMalloc(size, hint) : nullptr;
}

TEST_F(VectorTest, OpenFailsCleanlyWhenATableCannotBeAllocated)
{
    struct Case { int mallocsBeforeFailure; const char *function; };
    // The square root table is allocated first, so failing the first allocation hits
    // SqrtTableCreate and failing the second hits InvSqrtTableCreate.
    const Case cases[] = {{0, "SqrtTableCreate"}, {1, "InvSqrtTableCreate"}};
    GeVectorGlobals *block = GEMODULEGLOBALS(GeVectorGlobals, vectorModule);
    // The running module's globals and module info are saved so that each case can restore the
    // block after opening the module again over it.
    const GeVectorGlobals running = *block;
    const GeModuleInfo info = vectorModule;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.function);
        reports.Clear();
        realMalloc = GESRCGLOBAL(memoryFunctions).memMalloc;
        GESRCGLOBAL(memoryFunctions).memMalloc = FailingMalloc;
        mallocsBeforeFailure = c.mallocsBeforeFailure;
        void *opened = _geVectorOpen(geEngineInstance, info.globalsOffset,
                                     (GeInt32)sizeof(GeVectorGlobals));
        // The real allocator goes back right after the open, so only the open's allocations pass
        // through FailingMalloc.
        GESRCGLOBAL(memoryFunctions).memMalloc = realMalloc;

        EXPECT_EQ(nullptr, opened);
        // A failed open leaves the instance count as it was.
        EXPECT_EQ(info.numInstances, vectorModule.numInstances);
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, c.function,
                                "E_GE_NOMEM : Unable to allocate 16384 bytes of memory"));
        const GeError error = TakeError();
        // The out-of-memory error carries plugin id 0, unlike the core plugin id of the
        // zero-length error.
        EXPECT_EQ(0, error.pluginID);
        EXPECT_EQ(E_GE_NOMEM, error.errorCode);
        // Nothing is left behind: a failed open gets no close.
        EXPECT_EQ(nullptr, block->sqrtTable);
        EXPECT_EQ(nullptr, block->invSqrtTable);
        *block = running;
    }
}

TEST_F(VectorTest, WithoutAnOpenModuleRootsAndTransformsStillAnswer)
{
    // Stopping the engine closes the vector module; roots then assert on the instance count but
    // still answer exactly, 5 for the 3-4-5 vector and 0.5 for 1/sqrt(4).
    ASSERT_TRUE(GeEngineStop());
    reports.Clear();

    const GeV3d v = {3, 4, 0};
    EXPECT_EQ(5.0f, GeV3dLength(&v));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeV3dLength", "vectorModule.numInstances"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_geSqrt", "vectorModule.numInstances"));
    EXPECT_EQ(0.5f, _geInvSqrt(4.0f));

    const GeMatrix m = QuarterTurnAndShift();
    const GeV3d in = {1, 2, 3};
    GeV3d out;
    GeV3dTransformPoint(&out, &in, &m);
    EXPECT_EQ(8.0f, out.x);
    // Replacing the slots needs an open module, so after the stop it fails.
    EXPECT_FALSE(_geVectorSetMultFn(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
