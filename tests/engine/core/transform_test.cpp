// Processor-specific transform and multiply routines against the portable
// ones on the same inputs: every set, aligned and unaligned matrices, pad
// words holding any bits, the element count, and the x87 control word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plcore/gematrix.h"
#include "plcore/gevector.h"
#include "plcore/gex87.h"
#include "support/enginefixture.h"

#include "platform/cpu.h"

namespace {

// One processor family's four transform routines, run together by each test. needsAlignedMatrix
// marks a set whose matrix has to sit on a 16-byte boundary, so the loops give it offset 0, except
// where its alignment report is the subject.
struct RoutineSet
{
    const char *name;
    GeV3dTransformFn point;
    GeV3dTransformArrayFn points;
    GeV3dTransformFn vector;
    GeV3dTransformArrayFn vectors;
    bool needsAlignedMatrix;
};

// The alignment-report test takes the third entry by index and asserts that it needs an aligned
// matrix, so reordering this table stops that test.
const RoutineSet sets[] = {
    {"SSE", _geIntelSSEV3dTransformPoint, _geIntelSSEV3dTransformPoints,
     _geIntelSSEV3dTransformVector, _geIntelSSEV3dTransformVectors, false},
    {"SSE2", _geIntelSSEP4V3dTransformPoint, _geIntelSSEP4V3dTransformPoints,
     _geIntelSSEP4V3dTransformVector, _geIntelSSEP4V3dTransformVectors, false},
    {"SSE aligned", _geIntelSSEV3dTransformPointAlignedMatrix,
     _geIntelSSEV3dTransformPointsAlignedMatrix, _geIntelSSEV3dTransformVectorAlignedMatrix,
     _geIntelSSEV3dTransformVectorsAlignedMatrix, true},
    {"x87", _geX87V3dTransformPoint, _geX87V3dTransformPoints, _geX87V3dTransformVector,
     _geX87V3dTransformVectors, false},
};

// A deterministic source of values in [-10, 10).
struct Values
{
    // A fixed seed makes every run draw the same sequence.
    GeUInt32 state = 12345;
    GeReal Next()
    {
        // A linear congruential step; the 32-bit state wraps modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // Sixteen bits of the state give 0 to 65535. Dividing by 3276.8 gives 0 up to about
        // 19.9997, and subtracting 10 gives [-10, 10). For example, 32768 maps to 10 - 10 = 0.
        return (GeReal)((state >> 8) & 0xFFFF) / 3276.8f - 10.0f;
    }
};

void FillMatrix(GeMatrix *m, Values *values)
{
    // Fills right, up, at, then pos, three draws each, so every matrix takes twelve draws and
    // later draws stay deterministic.
    for (GeV3d *row : {&m->right, &m->up, &m->at, &m->pos})
        *row = GeV3d{values->Next(), values->Next(), values->Next()};
    // Only the rows and flags are set; flags starts at 0.
    m->flags = 0;
}

// Stores a matrix at a chosen distance from a 16-byte boundary, with its
// fourth words holding NaN bits.
struct PlacedMatrix
{
    // Sixteen spare bytes let the matrix start at any offset from 0 to 16 inside the aligned
    // buffer and still fit.
    alignas(16) GeUInt8 storage[sizeof(GeMatrix) + 16];
    GeMatrix *m;
    PlacedMatrix(const GeMatrix &source, size_t misalignment)
    {
        // misalignment is the byte offset from the 16-byte boundary; the tests use 0, 4, 8 or 12.
        m = (GeMatrix *)(storage + misalignment);
        memcpy(m, &source, sizeof(GeMatrix));
        const GeUInt32 nan = 0x7FC00001u;
        // All four fourth words get the NaN pattern, so a result that took in a pad word would
        // carry NaN and miss ExpectClose.
        m->flags = m->pad1 = m->pad2 = m->pad3 = nan;
    }
};

void ExpectClose(const GeV3d &a, const GeV3d &b)
{
    for (int i = 0; i < 3; i++)
    {
        // x, y and z are read as consecutive GeReal fields starting at x.
        GeReal x = (&a.x)[i], y = (&b.x)[i];
        // The tolerance grows with the expected value: for y = 10 it is 1e-5 x 11 = 1.1e-4, and it
        // is never below 1e-5.
        EXPECT_NEAR(x, y, 1e-5f * (1.0f + std::fabs(y)));
    }
}

class TransformTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Null clears any vector and matrix routines installed through these setters, as one test
        // below installs, so they do not reach the next test's expectations.
        _geVectorSetMultFn(nullptr, nullptr, nullptr, nullptr);
        _geMatrixSetMultFn(nullptr);
    }
};

TEST_F(TransformTest, EverySetTransformsTheReferencePoint)
{
    // The rows turn x into y and y into -x, then add 10 in x. As a point, (1, 2, 3) gives 1 x
    // right + 2 x up + 3 x at + pos = (0,1,0) + (-2,0,0) + (0,0,3) + (10,0,0) = (8, 1, 3). As a
    // vector, without pos, it gives (-2, 1, 3).
    GeMatrix m = {};
    m.right = {0, 1, 0};
    m.up = {-1, 0, 0};
    m.at = {0, 0, 1};
    m.pos = {10, 0, 0};
    const GeV3d in = {1, 2, 3};
    for (const RoutineSet &set : sets)
    {
        for (size_t misalignment : {0, 4, 8, 12})
        {
            // The aligned set only gets a matrix on the boundary here; its misaligned case has its
            // own test.
            if (set.needsAlignedMatrix && misalignment)
                continue;
            PlacedMatrix placed(m, misalignment);
            GeV3d out[2] = {};
            set.point(&out[0], &in, placed.m);
            set.vector(&out[1], &in, placed.m);
            // Exact equality holds because every product and sum here involves small integers,
            // which floats represent exactly.
            EXPECT_EQ(out[0].x, 8.0f) << set.name;
            EXPECT_EQ(out[0].y, 1.0f) << set.name;
            EXPECT_EQ(out[0].z, 3.0f) << set.name;
            EXPECT_EQ(out[1].x, -2.0f) << set.name;
            EXPECT_EQ(out[1].y, 1.0f) << set.name;
            EXPECT_EQ(out[1].z, 3.0f) << set.name;
        }
    }
}

TEST_F(TransformTest, ArraysMatchThePortableRoutinesAndWriteOnlyTheirCount)
{
    Values values;
    for (const RoutineSet &set : sets)
    {
        for (GeInt32 count : {1, 2, 7})
        {
            GeMatrix source;
            FillMatrix(&source, &values);
            // Offset 4 misaligns the matrix for the sets that allow it; the aligned set gets 0.
            PlacedMatrix placed(source, set.needsAlignedMatrix ? 0 : 4);
            std::vector<GeV3d> in(count);
            for (GeV3d &v : in)
                v = GeV3d{values.Next(), values.Next(), values.Next()};

            std::vector<GeV3d> expectPoints(count), expectVectors(count);
            // Expectations come from the public routines applied to source itself, not to the
            // placed copy.
            GeV3dTransformPoints(expectPoints.data(), in.data(), count, &source);
            GeV3dTransformVectors(expectVectors.data(), in.data(), count, &source);

            const GeV3d sentinel = {1234.5f, -1.0f, 99.0f};
            // One extra slot holding the sentinel past the count outputs shows whether a routine
            // writes beyond count.
            std::vector<GeV3d> points(count + 1, sentinel), vectors(count + 1, sentinel);
            set.points(points.data(), in.data(), count, placed.m);
            set.vectors(vectors.data(), in.data(), count, placed.m);
            for (GeInt32 i = 0; i < count; i++)
            {
                ExpectClose(points[i], expectPoints[i]);
                ExpectClose(vectors[i], expectVectors[i]);
            }
            // Only one field of each extra slot is checked: x for points and z for vectors.
            EXPECT_EQ(points[count].x, sentinel.x) << set.name;
            EXPECT_EQ(vectors[count].z, sentinel.z) << set.name;

            GeV3d one;
            // The single-element routines must agree with the first array result.
            set.point(&one, &in[0], placed.m);
            ExpectClose(one, expectPoints[0]);
            set.vector(&one, &in[0], placed.m);
            ExpectClose(one, expectVectors[0]);
        }
    }
}

TEST_F(TransformTest, InstalledRoutinesServeThePublicFunctions)
{
    Values values;
    GeMatrix m;
    FillMatrix(&m, &values);
    GeV3d in[3] = {{1, 2, 3}, {-4, 5, 0.5f}, {0, 0, 0}};
    GeV3d expect[3], got[3];
    GeV3dTransformPoints(expect, in, 3, &m);
    // Installs the SSE2 set behind the public transform functions, so the public call that follows
    // runs through it.
    _geVectorSetMultFn(_geIntelSSEP4V3dTransformPoint, _geIntelSSEP4V3dTransformPoints,
                       _geIntelSSEP4V3dTransformVector, _geIntelSSEP4V3dTransformVectors);
    GeV3dTransformPoints(got, in, 3, &m);
    for (int i = 0; i < 3; i++)
        ExpectClose(got[i], expect[i]);
}

TEST_F(TransformTest, MultipliesMatchThePortableProduct)
{
    Values values;
    for (int round = 0; round < 4; round++)
    {
        GeMatrix a, b, expect;
        FillMatrix(&a, &values);
        FillMatrix(&b, &values);
        // Different flag values on a and b show which one a routine carries into the result.
        a.flags = 0x3;
        b.flags = 0x1;
        GeMatrixMultiply(&expect, &a, &b); // portable routine

        struct Case
        {
            const char *name;
            GeMatrixMultiplyFn multiply;
            bool aligned;
            bool writesFlags;
        } cases[] = {
            {"x87", _geX87MatrixMultiply, false, false},
            {"x87 alt", _geX87MatrixMultiplyAlt, false, false},
            {"SSE", _geIntelSSEMatrixMultiply, false, true},
            {"SSE aligned", _geIntelSSEAlignedMatrixMultiply, true, true},
        };
        for (const Case &c : cases)
        {
            // In the misaligned cases, a and the destination sit 4 bytes off the boundary and b
            // sits 8 off, so the two inputs differ in alignment.
            size_t shift = c.aligned ? 0 : 4;
            PlacedMatrix pa(a, shift), pb(b, c.aligned ? 0 : 8), pd(GeMatrix{}, shift);
            // PlacedMatrix overwrote flags with the NaN pattern, so the flag values are set again
            // on the placed copies.
            pa.m->flags = 0x3;
            pb.m->flags = 0x1;
            // A marker value shows whether a routine leaves the destination's flags alone.
            pd.m->flags = 0xABCD;
            c.multiply(pd.m, pa.m, pb.m);
            ExpectClose(pd.m->right, expect.right);
            ExpectClose(pd.m->up, expect.up);
            ExpectClose(pd.m->at, expect.at);
            ExpectClose(pd.m->pos, expect.pos);
            if (c.writesFlags)
            {
                // Routines that write flags give the result b's 0x1, not a's 0x3.
                EXPECT_EQ(pd.m->flags, 0x1u) << c.name;
                GeUInt32 upZ;
                // memcpy takes up.z's bit pattern as an integer, so it can be compared with the
                // integer pad word bit for bit.
                memcpy(&upZ, &pd.m->up.z, 4);
                EXPECT_EQ(pd.m->pad1, upZ) << c.name;
            }
            else
                EXPECT_EQ(pd.m->flags, 0xABCDu) << c.name;
        }
    }
}

TEST_F(TransformTest, AlignedRoutinesReportAnUnalignedMatrixAndStillTransform)
{
    GeMatrix m = {};
    m.right = {0, 1, 0};
    m.up = {-1, 0, 0};
    m.at = {0, 0, 1};
    m.pos = {10, 0, 0};
    const GeV3d in[2] = {{1, 2, 3}, {1, 2, 3}};
    const RoutineSet &set = sets[2];
    ASSERT_TRUE(set.needsAlignedMatrix);
    // Offset 4 misaligns the matrix. Each of the four calls below must report once and still give
    // the reference results.
    PlacedMatrix placed(m, 4);
    // Clears earlier reports so the count covers only these four calls.
    reports.Clear();
    GeV3d out[4] = {};
    set.point(&out[0], &in[0], placed.m);
    set.vector(&out[1], &in[0], placed.m);
    set.points(&out[2], in, 1, placed.m);
    set.vectors(&out[3], in, 1, placed.m);
    ExpectClose(out[0], GeV3d{8, 1, 3});
    ExpectClose(out[1], GeV3d{-2, 1, 3});
    ExpectClose(out[2], GeV3d{8, 1, 3});
    ExpectClose(out[3], GeV3d{-2, 1, 3});
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              std::vector<std::string>(4, "GEMATRIXALIGNMENT( matrix )"));

    GeMatrix b = m;
    GeMatrix expect;
    GeMatrixMultiply(&expect, &m, &b);
    // Only a sits on the boundary. The destination at 4 and b at 8 each draw a report, destination
    // first.
    PlacedMatrix pa(m, 0), pb(b, 8), pd(GeMatrix{}, 4);
    reports.Clear();
    _geIntelSSEAlignedMatrixMultiply(pd.m, pa.m, pb.m);
    ExpectClose(pd.m->right, expect.right);
    ExpectClose(pd.m->pos, expect.pos);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              (std::vector<std::string>{"GEMATRIXALIGNMENT( dstMat )", "GEMATRIXALIGNMENT( matB )"}));
}

TEST_F(TransformTest, ControlWordIsSetForcedAndRestored)
{
    // Saves the word in force so it can be compared after the restore.
    const DWORD before = CpuGetX87ControlWord();
    _geX87SetSinglePrecision();
    DWORD set = CpuGetX87ControlWord();
    // In the x87 control word, bits 8-9 choose precision (00 is single), bits 0-5 mask the
    // exceptions and bits 10-11 choose rounding.
    EXPECT_EQ(set & 0x0300u, 0u);
    EXPECT_EQ(set & 0x003Fu, 0x003Fu);
    EXPECT_EQ(set & 0x0C00u, before & 0x0C00u); // rounding untouched

    // Sets the precision bits to extended so the forced call has something to clear.
    CpuSetX87ControlWord(before | 0x0300u);
    _geX87ForceSinglePrecision();
    EXPECT_EQ(CpuGetX87ControlWord() & 0x0300u, 0u);
    _geX87RestoreControlWord();
    // Restore gives back the word from before SetSinglePrecision, not the before | 0x0300 written
    // since. Forcing therefore does not replace the saved word.
    EXPECT_EQ(CpuGetX87ControlWord(), before);
}

} // namespace
