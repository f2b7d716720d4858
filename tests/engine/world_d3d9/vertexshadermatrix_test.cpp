// Matrices for vertex-shader constants: the composed transform with and
// without a world, the view-projection product cached until the next camera
// update, inverses of orthonormal, general and identity-flagged worlds, and
// lights' normals, points and radii in the object's space.
#include <gtest/gtest.h>

#include "driver/d3d9/d3d9frame.h"
#include "support/enginefixture.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"

namespace
{
// Fills rows in order, four values to a row, so values 13 to 15 land in row 3, the translation row
// of D3D's row-vector layout; every call here passes all sixteen.
D3DMATRIX Matrix(std::initializer_list<float> values)
{
    D3DMATRIX m;
    int i = 0;
    for (float v : values)
        m.m[i / 4][i % 4] = v, i++;
    return m;
}

// Row-by-column product a times b; with row vectors, Product(world, Product(view, projection))
// applies the world first, which is how the expected composed transforms are built.
D3DMATRIX Product(const D3DMATRIX &a, const D3DMATRIX &b)
{
    D3DMATRIX p;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
        {
            p.m[r][c] = 0;
            for (int k = 0; k < 4; k++)
                p.m[r][c] += a.m[r][k] * b.m[k][c];
        }
    return p;
}

// The matrix getters under test are checked against transposes of these row-vector products.
D3DMATRIX Transposed(const D3DMATRIX &a)
{
    D3DMATRIX t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            t.m[r][c] = a.m[c][r];
    return t;
}

// Compares element by element within 1e-5 and names the failing row and column.
void ExpectNear(const D3DMATRIX &actual, const D3DMATRIX &expected)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
}

// Unit axes with a chosen position; the flags are stored as given whatever the contents, so a test
// can claim orthonormal or identity freely.
GeMatrix Translation(GeReal x, GeReal y, GeReal z, GeUInt32 flags)
{
    GeMatrix m = {};
    m.right = {1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, 1};
    m.pos = {x, y, z};
    m.flags = flags;
    return m;
}

const D3DMATRIX Identity = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

class VertexShaderMatrixTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The view only moves z by 5: row 3 is (0, 0, 5, 1).
        _geD3D9ViewMatrix = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});
        // The projection scales x by 2 and y by 3, copies z into w through m[2][3] and offsets z
        // by -0.5.
        _geD3D9ProjectionMatrix = Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 1, 0, 0, -0.5f, 0});
        // A NULL cache makes each test's first composed-transform call compute the view-projection
        // product afresh.
        _geD3D9ViewProjectionCache = NULL;
    }

    void TearDown() override
    {
        // Clears the active world so no pointer to a test's local GeMatrix is left behind.
        _geD3D9VSSetActiveWorldMatrix(NULL);
        _geD3D9ViewProjectionCache = NULL;
        EngineTest::TearDown();
    }
};

TEST_F(VertexShaderMatrixTest, WithoutAWorldEverythingPassesThrough)
{
    _geD3D9VSSetActiveWorldMatrix(NULL);
    D3DMATRIX out;
    _geD3D9VSGetComposedTransformMatrix(&out);
    // With no world the composed transform is just the transposed product of view and projection.
    ExpectNear(out, Transposed(Product(_geD3D9ViewMatrix, _geD3D9ProjectionMatrix)));
    _geD3D9VSGetInverseWorldMatrix(&out);
    ExpectNear(out, Identity);

    const GeV3d v = {1, -2, 3};
    GeV3d local;
    // Normals, points and radii come back unchanged when no world is active.
    _geD3D9VSGetNormalInLocalSpace(&v, &local);
    EXPECT_EQ(local.x, 1);
    EXPECT_EQ(local.z, 3);
    _geD3D9VSGetPointInLocalSpace(&v, &local);
    EXPECT_EQ(local.y, -2);
    GeReal radius = 0;
    _geD3D9VSGetRadiusInLocalSpace(7.5f, &radius);
    EXPECT_EQ(radius, 7.5f);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(VertexShaderMatrixTest, TheViewProjectionProductIsComputedOncePerCameraUpdate)
{
    const GeMatrix world = Translation(1, 2, 3, geMATRIXORTHONORMAL);
    _geD3D9VSSetActiveWorldMatrix(&world);
    D3DMATRIX first, second;
    // This first call fills the cache that the assertion below checks.
    _geD3D9VSGetComposedTransformMatrix(&first);
    ASSERT_NE(_geD3D9ViewProjectionCache, nullptr);
    // The Translation(1, 2, 3) world in D3D layout, with the position in row 3.
    D3DMATRIX worldD3D = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    ExpectNear(first, Transposed(Product(worldD3D, Product(_geD3D9ViewMatrix, _geD3D9ProjectionMatrix))));

    // A changed view is not seen until the driver's begin-update clears the cache.
    _geD3D9ViewMatrix.m[3][2] = 9;
    _geD3D9VSGetComposedTransformMatrix(&second);
    ExpectNear(second, first);
    _geD3D9ViewProjectionCache = NULL;
    _geD3D9VSGetComposedTransformMatrix(&second);
    // Once the cache is cleared, the product picks up the view's new z of 9 in place of 5.
    ExpectNear(second, Transposed(Product(worldD3D, Product(_geD3D9ViewMatrix, _geD3D9ProjectionMatrix))));
}

TEST_F(VertexShaderMatrixTest, AnOrthonormalWorldIsInvertedByTransposition)
{
    const GeMatrix world = Translation(1, 2, 3, geMATRIXORTHONORMAL);
    _geD3D9VSSetActiveWorldMatrix(&world);
    D3DMATRIX inverse;
    _geD3D9VSGetInverseWorldMatrix(&inverse);
    // The axes are unchanged, so the inverse is the translation negated: (-1, -2, -3).
    ExpectNear(inverse, Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));

    const GeV3d point = {1, 2, 3}, normal = {0, 0.6f, 0.8f};
    GeV3d local;
    // The point (1, 2, 3) is the world's position, so it maps to the local origin.
    _geD3D9VSGetPointInLocalSpace(&point, &local);
    EXPECT_NEAR(local.x, 0, 1e-6f);
    EXPECT_NEAR(local.y, 0, 1e-6f);
    EXPECT_NEAR(local.z, 0, 1e-6f);
    // A translation leaves normals as they are.
    _geD3D9VSGetNormalInLocalSpace(&normal, &local);
    EXPECT_NEAR(local.y, 0.6f, 1e-6f);
    EXPECT_NEAR(local.z, 0.8f, 1e-6f);
    GeReal radius = 0;
    // An orthonormal world has no scale, so the radius keeps its value of 4.
    _geD3D9VSGetRadiusInLocalSpace(4, &radius);
    EXPECT_EQ(radius, 4);

    // A new world drops what was derived from the old one.
    const GeMatrix moved = Translation(5, 0, 0, geMATRIXORTHONORMAL);
    _geD3D9VSSetActiveWorldMatrix(&moved);
    _geD3D9VSGetPointInLocalSpace(&point, &local);
    // With the world at x 5, the point's x of 1 becomes 1 - 5 = -4, so the inverse was recomputed.
    EXPECT_NEAR(local.x, -4, 1e-6f);
}

TEST_F(VertexShaderMatrixTest, AScaledWorldShrinksPointsAndRadiiInLocalSpace)
{
    GeMatrix world = Translation(10, 0, 0, 0);
    world.right = {2, 0, 0};
    world.up = {0, 2, 0};
    world.at = {0, 0, 2};
    _geD3D9VSSetActiveWorldMatrix(&world);
    const GeV3d point = {14, 2, 0}, normal = {0, 1, 0};
    GeV3d local;
    _geD3D9VSGetPointInLocalSpace(&point, &local);
    // The local point is (p - (10, 0, 0)) / 2, so (14, 2, 0) gives (2, 1, 0).
    EXPECT_NEAR(local.x, 2, 1e-5f);
    EXPECT_NEAR(local.y, 1, 1e-5f);
    GeReal radius = 0;
    _geD3D9VSGetRadiusInLocalSpace(6, &radius);
    // The radius of 6 shrinks by the scale of 2 to 3, checked only within 1e-2.
    EXPECT_NEAR(radius, 3, 1e-2f);
    // Normals go through the orthonormalised inverse: still unit length.
    _geD3D9VSGetNormalInLocalSpace(&normal, &local);
    EXPECT_NEAR(local.y, 1, 1e-5f);

    D3DMATRIX normalized;
    _geD3D9VSGetWorldNormalizedTransposeMatrix(&normalized);
    // The normalised axes have unit length, and because the matrix is transposed the position's x
    // of 10 sits in row 0, column 3.
    EXPECT_NEAR(normalized.m[0][0], 1, 1e-5f);
    EXPECT_NEAR(normalized.m[0][3], 10, 1e-5f);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(VertexShaderMatrixTest, AnIdentityFlagOffTheIdentityIsReportedAndTakenAsTheIdentity)
{
    const GeMatrix world = Translation(0, 0, 0.5f, geMATRIXIDENTITY | geMATRIXORTHONORMAL);
    _geD3D9VSSetActiveWorldMatrix(&world);
    D3DMATRIX inverse;
    _geD3D9VSGetInverseWorldMatrix(&inverse);
    // The identity flag wins over the 0.5 offset in z: the inverse is the identity, and an assert
    // names the check that failed.
    ExpectNear(inverse, Identity);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "ReportOffIdentity",
                            "D3D9ActiveTransform == NULL || geMatrixIsIdentity(D3D9ActiveTransform, 0.01f)"));
    const GeV3d point = {1, 1, 1};
    GeV3d local;
    _geD3D9VSGetPointInLocalSpace(&point, &local);
    // The point's z stays 1 rather than 0.5, so the world is again taken as the identity.
    EXPECT_EQ(local.z, 1);

    // The composed transform still multiplies by it.
    D3DMATRIX composed;
    _geD3D9VSGetComposedTransformMatrix(&composed);
    const D3DMATRIX worldD3D = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1});
    ExpectNear(composed, Transposed(Product(worldD3D, Product(_geD3D9ViewMatrix, _geD3D9ProjectionMatrix))));
}

TEST_F(VertexShaderMatrixTest, ProductsWithACallersMatrix)
{
    const GeMatrix world = Translation(1, 2, 3, geMATRIXORTHONORMAL);
    const GeMatrix m = Translation(0, 0, 1, geMATRIXORTHONORMAL);
    _geD3D9VSSetActiveWorldMatrix(&world);
    D3DMATRIX out;
    // The world at (1, 2, 3) times m at (0, 0, 1) gives a translation of (1, 2, 4), returned
    // transposed.
    _geD3D9VSGetWorldMultiplyTransposeMatrix(&out, &m);
    ExpectNear(out, Transposed(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 4, 1})));
    // Adding the view's z of 5 gives (1, 2, 9).
    _geD3D9VSGetWorldViewMultiplyTransposeMatrix(&out, &m);
    ExpectNear(out, Transposed(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 9, 1})));
    GeMatrix product;
    _geD3D9VSGetWorldMultiplyMatrix(&product, &m);
    EXPECT_EQ(product.pos.z, 4);
    // The active world's flags are left unchanged by the products.
    EXPECT_EQ(world.flags, (GeUInt32)geMATRIXORTHONORMAL);
    // The projection alone, transposed.
    _geD3D9VSGetProjectionTransposedMatrix(&out);
    ExpectNear(out, Transposed(_geD3D9ProjectionMatrix));
}
} // namespace
