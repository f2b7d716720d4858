// Matrices: creation, products with the identity shortcuts, the transforming
// operations and their combine modes, inversion, orthonormalisation,
// classification and the rotation query, on a started engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "plcore/gematrix.h"
#include "plcore/gevector.h"
#include "support/enginefixture.h"

namespace {

// Default tolerance for float comparisons; tests that expect exact arithmetic pass 0 instead.
const GeReal kTol = 1e-5f;

// Zeroes every byte first, padding words included, so that two matrices built with the same rows
// compare equal under memcmp.
GeMatrix Rows(GeV3d right, GeV3d up, GeV3d at, GeV3d pos, GeUInt32 flags = 0)
{
    GeMatrix m;
    memset(&m, 0, sizeof(m));
    m.right = right;
    m.up = up;
    m.at = at;
    m.pos = pos;
    m.flags = flags;
    return m;
}

// The default flags are the value that GeMatrixCreate gives a new matrix (checked below), so the
// identity shortcuts are taken for this matrix.
GeMatrix Identity(GeUInt32 flags = 0x20003)
{
    return Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, flags);
}

void ExpectV3dNear(const GeV3d &expected, const GeV3d &actual, GeReal tol = kTol)
{
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

// Compares only the four rows; flags and padding are not checked.
void ExpectRowsNear(const GeMatrix &expected, const GeMatrix &actual, GeReal tol = kTol)
{
    ExpectV3dNear(expected.right, actual.right, tol);
    ExpectV3dNear(expected.up, actual.up, tol);
    ExpectV3dNear(expected.at, actual.at, tol);
    ExpectV3dNear(expected.pos, actual.pos, tol);
}

// Transforms p as a point, so pos is added after the 3x3 part.
GeV3d Point(const GeMatrix &m, GeV3d p)
{
    GeV3d out;
    GeV3dTransformPoint(&out, &p, &m);
    return out;
}

// A general transform: rotation, unequal scale and translation.
GeMatrix General()
{
    // Flags are 0, so multiply and invert use their computed paths on it rather than any identity
    // shortcut.
    return Rows({0, 2, 0}, {-1, 0, 0}, {0, 0, 3}, {1, 2, 3}, 0);
}

using MatrixTest = EngineTest;

TEST_F(MatrixTest, CreateGivesAFlaggedIdentityFromTheFreeList)
{
    // All the matrices are kept alive together, so the list must hand out entries from more than
    // one block.
    std::vector<GeMatrix *> matrices;
    for (int i = 0; i < 300; i++)  // more than one block of the free list
    {
        GeMatrix *m = GeMatrixCreate();
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(0x20003u, m->flags);
        // An exact zero: the created rows are the identity with no rounding.
        ASSERT_EQ(0.0f, _geMatrixIdentityError(m));
        matrices.push_back(m);
    }
    for (GeMatrix *m : matrices)
    {
        EXPECT_TRUE(GeMatrixDestroy(m));
    }
    // No assert, error or message was reported across all 300 creations and destructions.
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatrixTest, SetIdentityKeepsOtherFlagBitsAndRowAccessorsPointInside)
{
    GeMatrix m = General();
    // 0x100 is a bit outside the 0x20003 set; SetIdentity ORs the set in, so 0x100 | 0x20003 gives
    // 0x20103.
    m.flags = 0x100;
    EXPECT_EQ(&m, GeMatrixSetIdentity(&m));
    EXPECT_EQ(0x20103u, m.flags);
    // The accessors return the addresses of the fields themselves, so a write through them changes
    // the matrix.
    EXPECT_EQ(&m.right, GeMatrixGetRight(&m));
    EXPECT_EQ(&m.up, GeMatrixGetUp(&m));
    EXPECT_EQ(&m.at, GeMatrixGetAt(&m));
    EXPECT_EQ(&m.pos, GeMatrixGetPos(&m));
}

TEST_F(MatrixTest, MultiplyByAFlaggedIdentityCopiesTheOtherBitForBit)
{
    GeMatrix other = General();
    other.flags = 0x1234;
    // Patterns in the padding make the memcmp show that the shortcut copies the padding too.
    other.pad1 = 0xAAAAAAAA;
    other.pad3 = 0x55555555;
    const GeMatrix identity = Identity();

    GeMatrix dst;
    GeMatrixMultiply(&dst, &identity, &other);
    EXPECT_EQ(0, memcmp(&dst, &other, sizeof(GeMatrix)));
    // Cleared so that the second check cannot pass on the first result.
    memset(&dst, 0, sizeof(dst));
    GeMatrixMultiply(&dst, &other, &identity);
    EXPECT_EQ(0, memcmp(&dst, &other, sizeof(GeMatrix)));

    // Without the optimisation the product is computed and the flags combined.
    ASSERT_TRUE(_geMatrixSetOptimizations(0));
    // Cleared so that the pad1 check shows the computed product does not carry other's pattern
    // across.
    memset(&dst, 0, sizeof(dst));
    GeMatrixMultiply(&dst, &identity, &other);
    // Combined flags are the AND of the operands: 0x1234 & 0x20003 is 0.
    EXPECT_EQ(0x1234u & 0x20003u, dst.flags);
    EXPECT_EQ(0u, dst.pad1);
    // Tolerance 0: multiplying by ones and zeros gives the rows exactly.
    ExpectRowsNear(other, dst, 0);
    // Puts the default optimisation back so later tests take the shortcut again.
    ASSERT_TRUE(_geMatrixSetOptimizations(geMATRIXOPTIMIZEIDENTITY));
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatrixTest, IdentityShortcutAssertsThatTheFlagTellsTheTruth)
{
    // General's rows with the identity flag set, so a shortcut that trusts the flag would give a
    // wrong result.
    const GeMatrix liar = General();
    GeMatrix flagged = liar;
    flagged.flags = geMATRIXIDENTITY;
    GeMatrix dst;
    // Both operand orders are tried so that each of the two asserts fires.
    GeMatrixMultiply(&dst, &flagged, &liar);
    GeMatrixMultiply(&dst, &liar, &flagged);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeMatrixMultiply",
                              "geMatrixIsIdentity((src1), _IDENTITY_TOL)"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeMatrixMultiply",
                              "geMatrixIsIdentity((src2), _IDENTITY_TOL)"));
    GeMatrixInvert(&dst, &flagged);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeMatrixInvert",
                              "geMatrixIsIdentity(src, _IDENTITY_TOL)"));
}

// Together with the check below, this shows the row-vector convention: the product applies a
// first, then b.
TEST_F(MatrixTest, ProductAppliesTheFirstOperandFirst)
{
    const GeMatrix a = General();
    // A quarter turn about x plus a shift of 5 along x, flagged 0x3.
    const GeMatrix b = Rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {5, 0, 0}, 0x3);
    GeMatrix ab;
    EXPECT_EQ(&ab, GeMatrixMultiply(&ab, &a, &b));
    for (GeV3d p : {GeV3d{1, 2, 3}, GeV3d{-4, 0, 0.5f}})
    {
        ExpectV3dNear(Point(b, Point(a, p)), Point(ab, p));
    }
    // 0 & 0x3: a has no flags, so the product has none.
    EXPECT_EQ(0u, ab.flags);

    GeMatrix self = a;
    // Output aliased with the first operand: an assert is reported, yet the expected result is the
    // full product, as if src1 were not overwritten part-way.
    GeMatrixMultiply(&self, &self, &b);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeMatrixMultiply", "dst != src1"));
    ExpectRowsNear(ab, self);  // still the true product
}

TEST_F(MatrixTest, RotateBuildsACounterClockwiseOrthonormalRotation)
{
    GeMatrix m = Identity();
    const GeV3d z = {0, 0, 1};
    // A quarter turn about +z sends right (1, 0, 0) to (0, 1, 0), x toward y.
    EXPECT_EQ(&m, GeMatrixRotate(&m, &z, 90, geCOMBINEREPLACE));
    ExpectRowsNear(Rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}), m);
    // Replace leaves 0x3, dropping the 0x20000 bit of the identity it started from.
    EXPECT_EQ(0x3u, m.flags);

    // The axis is normalised first: length 2 gives the same rotation.
    const GeV3d axis = {1, 1, 1}, longAxis = {2, 2, 2};
    GeMatrix unit = Identity(), scaled = Identity();
    GeMatrixRotate(&unit, &axis, 37, geCOMBINEREPLACE);
    GeMatrixRotate(&scaled, &longAxis, 37, geCOMBINEREPLACE);
    // Tighter than kTol: normalising the axis first leaves only rounding between the two.
    ExpectRowsNear(unit, scaled, 1e-6f);
    // A third of a turn about (1, 1, 1) cycles the axes.
    GeMatrixRotate(&m, &axis, 120, geCOMBINEREPLACE);
    // Looser tolerance, since 120 degrees goes through float trigonometry.
    ExpectV3dNear({0, 1, 0}, m.right, 1e-3f);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatrixTest, CombineModesOrderTheNewTransform)
{
    // A shift by (10, 0, 0) combined with a quarter turn about z; (1, 0, 0) goes
    // to (0, 11, 0) when the shift applies first and to (10, 1, 0) when it applies
    // last.
    const GeV3d z = {0, 0, 1};
    const GeV3d shift = {10, 0, 0};
    const GeV3d p = {1, 0, 0};
    // rotated is the result of combining the turn into a shift; translated is the result of
    // combining the shift into a turn.
    struct Case { GeCombineMode mode; GeV3d rotated, translated; };
    const Case cases[] = {
        {geCOMBINEREPLACE, {0, 1, 0}, {11, 0, 0}},
        {geCOMBINEPRECONCAT, {10, 1, 0}, {0, 11, 0}},
        {geCOMBINEPOSTCONCAT, {0, 11, 0}, {10, 1, 0}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        GeMatrix m;
        // SetIdentity returns its argument, so the calls chain.
        GeMatrixTranslate(GeMatrixSetIdentity(&m), &shift, geCOMBINEREPLACE);
        // Replace keeps only the turn: (0, 1, 0). Pre puts the turn before the shift: (0, 1, 0) +
        // (10, 0, 0) = (10, 1, 0). Post shifts first: (11, 0, 0) turned gives (0, 11, 0).
        GeMatrixRotate(&m, &z, 90, c.mode);
        ExpectV3dNear(c.rotated, Point(m, p));

        GeMatrixRotate(GeMatrixSetIdentity(&m), &z, 90, geCOMBINEREPLACE);
        // Replace keeps only the shift: (11, 0, 0). Pre shifts before the existing turn: (0, 11,
        // 0). Post turns first: (10, 1, 0).
        GeMatrixTranslate(&m, &shift, c.mode);
        ExpectV3dNear(c.translated, Point(m, p));

        GeMatrix t;
        GeMatrixTranslate(GeMatrixSetIdentity(&t), &shift, geCOMBINEREPLACE);
        GeMatrixRotate(GeMatrixSetIdentity(&m), &z, 90, geCOMBINEREPLACE);
        // Transform with a pure shift must agree with Translate in the same mode, so it uses the
        // same expected points.
        EXPECT_EQ(&m, GeMatrixTransform(&m, &t, c.mode));
        ExpectV3dNear(c.translated, Point(m, p));
    }
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatrixTest, ScaleAndTranslateKeepTheFlagsTheyMay)
{
    const GeV3d s = {2, 3, 4};
    const GeV3d t = {1, 2, 3};
    struct Case { GeCombineMode mode; GeMatrix scaled, translated; };
    const GeMatrix g = General();
    // Pre translate moves pos by 1*right + 2*up + 3*at = (0,2,0) + (-2,0,0) + (0,0,9) = (-2,2,9),
    // so pos becomes (-1,4,12). Post scale multiplies each column, pos (1,2,3) included, giving
    // (2,6,12).
    const Case cases[] = {
        {geCOMBINEREPLACE, Rows({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}),
         Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3})},
        // Pre: rows scaled, pos kept; pos moves along the matrix's own axes.
        {geCOMBINEPRECONCAT, Rows({0, 4, 0}, {-3, 0, 0}, {0, 0, 12}, {1, 2, 3}),
         Rows({0, 2, 0}, {-1, 0, 0}, {0, 0, 3}, {-1, 4, 12})},
        // Post: columns scaled, pos included; pos moves by t.
        {geCOMBINEPOSTCONCAT, Rows({0, 6, 0}, {-2, 0, 0}, {0, 0, 12}, {2, 6, 12}),
         Rows({0, 2, 0}, {-1, 0, 0}, {0, 0, 3}, {2, 4, 6})},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        GeMatrix m = g;
        // 0x100 stands in for a bit that the operations must not touch.
        m.flags = 0x20103;
        EXPECT_EQ(&m, GeMatrixScale(&m, &s, c.mode));
        // Tolerance 0: scaling and shifting by whole numbers is exact.
        ExpectRowsNear(c.scaled, m, 0);
        // Scale clears all of 0x20003 and keeps 0x100.
        EXPECT_EQ(0x100u, m.flags);

        m = g;
        m.flags = 0x20103;
        EXPECT_EQ(&m, GeMatrixTranslate(&m, &t, c.mode));
        ExpectRowsNear(c.translated, m, 0);
        // Translate clears only 0x20000, so 0x20103 becomes 0x103.
        EXPECT_EQ(0x103u, m.flags);
    }
}

TEST_F(MatrixTest, BadCombineModeIsRefusedAndLeavesTheMatrix)
{
    const GeV3d v = {1, 2, 3};
    const GeMatrix other = General();
    const char *text = "E_GE_BADPARAM : Invalid Parameter passed. Invalid combination type";
    struct Case
    {
        const char *function;
        // One signature for all the operations so a single table drives them; each lambda ignores
        // the arguments it does not need.
        GeMatrix *(*call)(GeMatrix *, const GeV3d *, const GeMatrix *, GeCombineMode);
        // Whether the refusal returns the matrix pointer rather than null.
        bool returnsMatrix;
    };
    const Case cases[] = {
        {"GeMatrixScale", [](GeMatrix *m, const GeV3d *arg, const GeMatrix *, GeCombineMode mode) {
             return GeMatrixScale(m, arg, mode); }, false},
        {"GeMatrixTranslate", [](GeMatrix *m, const GeV3d *arg, const GeMatrix *, GeCombineMode mode) {
             return GeMatrixTranslate(m, arg, mode); }, false},
        {"GeMatrixTransform", [](GeMatrix *m, const GeV3d *, const GeMatrix *o, GeCombineMode mode) {
             return GeMatrixTransform(m, o, mode); }, false},
        {"GeMatrixRotateOneMinusCosineSine",
         [](GeMatrix *m, const GeV3d *arg, const GeMatrix *, GeCombineMode mode) {
             return GeMatrixRotateOneMinusCosineSine(m, arg, 1, 1, mode); }, false},
        // Rotate passes the refusal on from the call above but returns the matrix.
        {"GeMatrixRotateOneMinusCosineSine",
         [](GeMatrix *m, const GeV3d *arg, const GeMatrix *, GeCombineMode mode) {
             return GeMatrixRotate(m, arg, 30, mode); }, true},
    };
    for (const Case &c : cases)
    {
        // Both values are refused: one above the valid modes and one negative.
        for (GeInt32 mode : {3, -1})
        {
            SCOPED_TRACE(c.function);
            // Cleared each time, so Has only sees this call's reports.
            reports.Clear();
            GeMatrix m = General();
            // A nonzero flag word, so the memcmp also shows that the flags were left alone.
            m.flags = 0x5;
            const GeMatrix before = m;
            GeMatrix *result = c.call(&m, &v, &other, (GeCombineMode)mode);
            EXPECT_EQ(c.returnsMatrix ? &m : nullptr, result);
            // Byte-for-byte: neither the rows, the flags nor the padding were written.
            EXPECT_EQ(0, memcmp(&before, &m, sizeof(GeMatrix)));
            EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, c.function, text));
            const GeError error = TakeError();
            EXPECT_EQ(0, error.pluginID);  // common codes are stored without a plugin
            EXPECT_EQ(E_GE_BADPARAM, error.errorCode);
        }
    }
}

TEST_F(MatrixTest, InvertUndoesTheTransformOnEachPath)
{
    GeMatrix rotation;
    const GeV3d axis = {1, 2, 3}, t = {4, -5, 6};
    // The odd axis (1, 2, 3) and odd angle give a rotation with no zero entries.
    GeMatrixRotate(GeMatrixSetIdentity(&rotation), &axis, 33, geCOMBINEREPLACE);
    GeMatrixTranslate(&rotation, &t, geCOMBINEPOSTCONCAT);
    // A post-concatenated shift keeps the orthonormal flags, so the first case takes the
    // orthonormal path.
    ASSERT_EQ(0x3u, rotation.flags);

    struct Case { const char *name; GeMatrix src; GeUInt32 flags; };
    // Output flags follow the source: the flagged rotation gives 0x3, the two unflagged sources
    // give 0.
    const Case cases[] = {
        {"orthonormal", rotation, 0x3},
        {"generic", General(), 0x0},
        {"orthonormal rows without the flags", [&] { GeMatrix m = rotation; m.flags = 0; return m; }(), 0x0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GeMatrix inverse, product;
        EXPECT_EQ(&inverse, GeMatrixInvert(&inverse, &c.src));
        EXPECT_EQ(c.flags, inverse.flags);
        // Both orders must give the identity within kTol.
        GeMatrixMultiply(&product, &c.src, &inverse);
        ExpectRowsNear(Identity(), product);
        GeMatrixMultiply(&product, &inverse, &c.src);
        ExpectRowsNear(Identity(), product);
    }

    const GeMatrix identity = Identity();
    GeMatrix copy;
    GeMatrixInvert(&copy, &identity);
    // A flagged identity inverts to an exact byte-for-byte copy of itself.
    EXPECT_EQ(0, memcmp(&copy, &identity, sizeof(GeMatrix)));
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatrixTest, SingularMatricesInvertWithoutDividingByZero)
{
    struct Case { const char *name; GeMatrix src; };
    const Case cases[] = {
        {"zero 3x3", Rows({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3})},
        // Its determinant comes out as negative zero.
        {"negative zero determinant", Rows({-1, -1, -1}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1})},
        {"rank two", Rows({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0})},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GeMatrix inverse;
        // Each entry must stay finite; for a singular source the inverse is not a true inverse,
        // and the test does not check its values.
        GeMatrixInvert(&inverse, &c.src);
        for (GeReal value : {inverse.right.x, inverse.right.y, inverse.right.z, inverse.up.x,
                             inverse.up.y, inverse.up.z, inverse.at.x, inverse.at.y,
                             inverse.at.z, inverse.pos.x, inverse.pos.y, inverse.pos.z})
        {
            EXPECT_TRUE(std::isfinite(value));
        }
        // A singular inverse carries no flags.
        EXPECT_EQ(0u, inverse.flags);
    }
    GeMatrix inverse;
    GeMatrixInvert(&inverse, &cases[0].src);
    // With a zero 3x3 part even pos comes out zero, not negated.
    ExpectRowsNear(Rows({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}), inverse, 0);
    EXPECT_TRUE(reports.All().empty());
    // A singular matrix sets no error code.
    EXPECT_EQ(E_GE_NOERROR, TakeError().errorCode);
}

TEST_F(MatrixTest, OrthoNormalizeKeepsTheAxisOfTheMostPerpendicularPair)
{
    struct Case { const char *name; GeMatrix src; int kept; };
    // The kept axis is the first of the best pair in the cycle right, up, at: up and at keep up
    // (1), at and right keep at (2), right and up keep right (0); a zero row leaves the other two
    // as the pair.
    const Case cases[] = {
        {"up and at", Rows({1, 0.2f, 0.3f}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}), 1},
        {"at and right", Rows({1, 0, 0}, {0.2f, 1, 0.3f}, {0, 0, 1}, {1, 2, 3}), 2},
        {"up and right", Rows({1, 0, 0}, {0, 1, 0}, {0.2f, 0.3f, 1}, {1, 2, 3}), 0},
        {"no right", Rows({0, 0, 0}, {0, 2, 0}, {0, 0.5f, 3}, {1, 2, 3}), 1},
        {"no up", Rows({2, 0, 0}, {0, 0, 0}, {0.5f, 0, 3}, {1, 2, 3}), 2},
        {"no at", Rows({2, 0, 0}, {0.5f, 3, 0}, {0, 0, 0}, {1, 2, 3}), 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GeMatrix dst;
        // Prefilled so the result shows 0x100 kept, 0x3 set and 0x20000 cleared.
        dst.flags = 0x20100;
        EXPECT_EQ(&dst, GeMatrixOrthoNormalize(&dst, &c.src));
        EXPECT_EQ(0x103u, dst.flags);
        EXPECT_LT(_geMatrixNormalError(&dst), 1e-6f);
        EXPECT_LT(_geMatrixOrthogonalError(&dst), 1e-6f);
        // Near +1, so the result is a rotation, not a reflection.
        EXPECT_NEAR(1.0f, _geMatrixDeterminant(&dst), 1e-3f);
        // Tolerance 0: pos is copied unchanged.
        ExpectV3dNear(c.src.pos, dst.pos, 0);

        const GeV3d *srcAxes[3] = {&c.src.right, &c.src.up, &c.src.at};
        const GeV3d *dstAxes[3] = {&dst.right, &dst.up, &dst.at};
        GeV3d kept;
        _geV3dNormalize(&kept, srcAxes[c.kept]);
        // Tolerance 0: the kept axis is exactly the normalised source axis.
        ExpectV3dNear(kept, *dstAxes[c.kept], 0);
    }

    // In place.
    GeMatrix m = cases[0].src;
    // Source and destination are the same matrix here.
    GeMatrixOrthoNormalize(&m, &m);
    EXPECT_LT(_geMatrixOrthogonalError(&m), 1e-6f);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(MatrixTest, OptimizeMeasuresTheFlags)
{
    struct Case { const char *name; GeMatrix m; GeUInt32 flags; };
    const Case cases[] = {
        {"identity", Identity(0), 0x20003},
        {"rotation and shift", Rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0}), 0x3},
        {"nearly identity", Rows({1.01f, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.05f, 0, 0}), 0x20003},
        {"uniform scale", Rows({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}), 0x2},
        {"shear", Rows({1, 0, 0}, {0.6f, 0.8f, 0}, {0, 0, 1}, {0, 0, 0}), 0x1},
        {"zero", Rows({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}), 0x2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GeMatrix m = c.m;
        m.flags = 0x20003 | 0x400;  // stale hints and a bit of someone else's
        // A null tolerance means the module tolerances are used.
        EXPECT_EQ(&m, GeMatrixOptimize(&m, nullptr));
        EXPECT_EQ(c.flags | 0x400, m.flags);
    }

    // A caller's tolerance replaces the module's.
    GeMatrix nearly = cases[2].m;
    const GeMatrixTolerance strict = {1e-6f, 1e-6f, 1e-6f};
    GeMatrixOptimize(&nearly, &strict);
    // Under tight tolerances the 1.01 and 0.05 no longer pass as identity and only 0x2 is set.
    EXPECT_EQ(0x2u, nearly.flags);

    GeMatrix edited = Identity(0x20403);
    EXPECT_EQ(&edited, GeMatrixUpdate(&edited));
    // Update clears the 0x20003 bits without measuring again: identity rows still leave only the
    // 0x400 bit.
    EXPECT_EQ(0x400u, edited.flags);
}

TEST_F(MatrixTest, ModuleTolerancesStartAtOneHundredthAndCanBeChanged)
{
    GeMatrixTolerance tol;
    ASSERT_TRUE(GeEngineGetMatrixTolerances(&tol));
    EXPECT_EQ(0.01f, tol.Normal);
    EXPECT_EQ(0.01f, tol.Orthogonal);
    EXPECT_EQ(0.01f, tol.Identity);

    // Normal and orthogonal tolerances of 0.5 and an identity tolerance of 100.
    const GeMatrixTolerance loose = {0.5f, 0.5f, 100.0f};
    ASSERT_TRUE(GeEngineSetMatrixTolerances(&loose));
    GeMatrix m = Rows({1.2f, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 0, 0});
    GeMatrixOptimize(&m, nullptr);
    // Under these tolerances a right.x of 1.2 and a shift of 3 still count as identity.
    EXPECT_EQ(0x20003u, m.flags);
    // The module tolerances are put back, since later tests depend on them.
    ASSERT_TRUE(GeEngineSetMatrixTolerances(&tol));
}

TEST_F(MatrixTest, MeasuresOfTheThreeByThreePart)
{
    const GeMatrix m = Rows({2, 0, 0}, {1, 1, 0}, {0, 0, 3}, {1, 0, 2});
    // Rows (2,0,0), (1,1,0), (0,0,3): 2 * 1 * 3 = 6.
    EXPECT_EQ(6.0f, _geMatrixDeterminant(&m));
    // Sum of (squared length - 1) squared per axis: right (4-1)^2 = 9, up (2-1)^2 = 1, at (9-1)^2
    // = 64.
    EXPECT_EQ(9.0f + 1.0f + 64.0f, _geMatrixNormalError(&m));
    // Sum of squared dot products between the axes: only right.up = 2 is nonzero, giving 4.
    EXPECT_EQ(4.0f, _geMatrixOrthogonalError(&m));
    // Sum of squared differences from the identity over all four rows: right 1, up 1 + 1... right
    // x 1, up x 1, at z 4, pos x 1 and z 4, for 11.
    EXPECT_EQ(1.0f + 1.0f + 4.0f + 1.0f + 4.0f, _geMatrixIdentityError(&m));
}

TEST_F(MatrixTest, QueryRotateFindsAxisAngleAndFixedPoint)
{
    struct Case { const char *name; GeV3d axis; GeReal angle; };
    const Case cases[] = {
        {"quarter turn about z", {0, 0, 1}, 90},
        {"about a diagonal", {0.57735027f, 0.57735027f, 0.57735027f}, 45},
        {"half turn about y", {0, 1, 0}, 180},
        {"half turn about x", {1, 0, 0}, 180},
        {"half turn about a diagonal", {0.70710678f, 0, 0.70710678f}, 180},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GeMatrix m;
        GeMatrixRotate(GeMatrixSetIdentity(&m), &c.axis, c.angle, geCOMBINEREPLACE);
        GeV3d axis, center;
        GeReal angle;
        EXPECT_EQ(&m, GeMatrixQueryRotate(&m, &axis, &angle, &center));
        // The angle is read back in degrees and compared within 0.05.
        EXPECT_NEAR(c.angle, angle, 0.05f);
        // A half turn is the same about the axis and its negative.
        const GeReal sign = GeV3dDotProduct(&axis, &c.axis) < 0 ? -1.0f : 1.0f;
        ExpectV3dNear({sign * c.axis.x, sign * c.axis.y, sign * c.axis.z}, axis, 1e-3f);
    }

    GeMatrix identity = Identity();
    GeV3d axis, center;
    GeReal angle;
    GeMatrixQueryRotate(&identity, &axis, &angle, &center);
    // The identity reads as no rotation: angle 0 and a zero axis.
    EXPECT_EQ(0.0f, angle);
    ExpectV3dNear({0, 0, 0}, axis, 0);

    // Doubling about the point (-1, -2, -3) keeps that point in place.
    GeMatrix doubling = Rows({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 2, 3});
    GeMatrixQueryRotate(&doubling, &axis, &angle, &center);
    // The fixed point c solves 2c + (1, 2, 3) = c.
    ExpectV3dNear({-1, -2, -3}, center);
    EXPECT_TRUE(reports.All().empty());
}

// A multiply routine that marks its product so that a test can see it ran.
void MarkingMultiply(GeMatrix *dst, const GeMatrix *, const GeMatrix *)
{
    // Only right is written, so the rest of dst is left as it was.
    dst->right = {42, 42, 42};
}

TEST_F(MatrixTest, MultiplySlotTakesAReplacement)
{
    const GeMatrix a = General(), b = General();
    GeMatrix dst;
    // Replaces the routine used by GeMatrixMultiply; a and b have flags 0, so the call reaches it.
    ASSERT_TRUE(_geMatrixSetMultFn(MarkingMultiply));
    GeMatrixMultiply(&dst, &a, &b);
    EXPECT_EQ(42.0f, dst.right.x);
    // Null restores the built-in routine.
    ASSERT_TRUE(_geMatrixSetMultFn(nullptr));
    GeMatrixMultiply(&dst, &a, &b);
    // right (0, 2, 0) takes twice the up row (-1, 0, 0).
    EXPECT_EQ(-2.0f, dst.right.x);
    EXPECT_EQ(0.0f, dst.right.y);
}

// The matrix free list shaped before the engine starts.
class MatrixFreeListTest : public EngineTest
{
protected:
    // Sets 2 entries per block and 3 blocks made in advance, before the engine opens the matrix
    // module.
    void RegisterPlugins() override { ASSERT_TRUE(GeMatrixSetFreeListCreateParams(2, 3)); }
    void TearDown() override
    {
        EngineTest::TearDown();
        // Runs after the engine has closed, setting 256 and 1 back for the fixtures that follow.
        GeMatrixSetFreeListCreateParams(256, 1);
    }
};

TEST_F(MatrixFreeListTest, FreeListTakesTheShapeSetBeforeOpen)
{
    // Reaches the module's own free list to inspect its shape.
    GeFreeList *list = GEMODULEGLOBALS(GeMatrixGlobals, matrixModule)->matrixFreeList;
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2u, list->entriesPerBlock);
    EXPECT_EQ(sizeof(GeMatrix), list->entrySize);
    // Three empty blocks were made in advance.
    EXPECT_EQ(3 * (GeInt32)sizeof(GeMatrix), GeFreeListPurge(list));

    // Five matrices at two per block need three blocks.
    GeMatrix *matrices[5];
    for (GeMatrix *&m : matrices)
    {
        m = GeMatrixCreate();
        ASSERT_NE(nullptr, m);
    }
    for (GeMatrix *m : matrices)
    {
        EXPECT_TRUE(GeMatrixDestroy(m));
    }
    EXPECT_TRUE(reports.All().empty());
}

}  // namespace
