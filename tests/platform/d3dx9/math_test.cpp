// The D3DX9 matrix and vector helpers: row-major products for row vectors,
// transposes, coordinate and normal transforms, with outputs aliasing inputs.
#include <gtest/gtest.h>

#include "platform/d3dx9.h"

namespace {

// Builds a non-symmetric matrix so that a missing or extra transpose shows: for base 1, m[0][1] =
// 1 + 1 × 0.5 − 1 = 0.5 but m[1][0] = 1 + 4 × 0.5 = 3, and diagonal terms are scaled by 2 rather
// than 0.5.
D3DXMATRIX matrix(float base)
{
    D3DXMATRIX m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = base + float(i * 4 + j) * (j == i ? 2.0f : 0.5f) - float(j);
    return m;
}

// Reference product of row i of a with column j of b, so a row vector times the result meets a
// first and b second.
D3DXMATRIX product(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = 0.0f;
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    return r;
}

void expectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected, bool transposed = false)
{
    // With transposed set, actual[i][j] is checked against expected[j][i]; each failure prints its
    // index pair.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(actual.m[i][j], transposed ? expected.m[j][i] : expected.m[i][j]) << i << "," << j;
}

TEST(D3DXMath, MultiplyIsTheRowVectorProduct)
{
    D3DXMATRIX a = matrix(1.0f), b = matrix(-2.0f), out;
    EXPECT_EQ(D3DXMatrixMultiply(&out, &a, &b), &out);
    expectMatrix(out, product(a, b));
    // A translation applied after a scale: the row vector (1, 1, 1, 1) goes to (2 + 5, 2, 2, 1).
    D3DXMATRIX scale = {}, move = {};
    scale._11 = scale._22 = scale._33 = 2.0f, scale._44 = 1.0f;
    move._11 = move._22 = move._33 = move._44 = 1.0f, move._41 = 5.0f;
    D3DXMatrixMultiply(&out, &scale, &move);
    // The translation stays 5, not 10, because the scale's fourth row is (0, 0, 0, 1); taking the
    // factors the other way round would give 10.
    EXPECT_FLOAT_EQ(out._41, 5.0f);
    EXPECT_FLOAT_EQ(out._11, 2.0f);
}

TEST(D3DXMath, OutputsMayAliasInputs)
{
    D3DXMATRIX a = matrix(1.0f), b = matrix(-2.0f), expected = product(a, b);
    D3DXMATRIX x = a;
    // The output aliases the first input, then the second; a product that wrote into out while
    // still reading the inputs would spoil later entries.
    D3DXMatrixMultiply(&x, &x, &b);
    expectMatrix(x, expected);
    x = b;
    D3DXMatrixMultiply(&x, &a, &x);
    expectMatrix(x, expected);
    x = a;
    D3DXMatrixMultiplyTranspose(&x, &x, &b);
    expectMatrix(x, expected, true);
    x = a;
    D3DXMatrixTranspose(&x, &x);
    expectMatrix(x, a, true);
    D3DXVECTOR3 v;
    v.x = 1.0f, v.y = 2.0f, v.z = 3.0f;
    D3DXMATRIX m = {};
    m._11 = m._22 = m._33 = 1.0f, m._44 = 1.0f, m._41 = 4.0f;
    // With w = 1 the coordinate transform adds _41, so x = 1 + 4 = 5; the normal transform of that
    // result drops the translation, so x stays 5.
    D3DXVec3TransformCoord(&v, &v, &m);
    EXPECT_FLOAT_EQ(v.x, 5.0f);
    D3DXVec3TransformNormal(&v, &v, &m);
    EXPECT_FLOAT_EQ(v.x, 5.0f);
}

TEST(D3DXMath, MultiplyTransposeIsTheTransposedProduct)
{
    D3DXMATRIX a = matrix(0.5f), b = matrix(3.0f), out;
    EXPECT_EQ(D3DXMatrixMultiplyTranspose(&out, &a, &b), &out);
    expectMatrix(out, product(a, b), true);
    EXPECT_EQ(D3DXMatrixTranspose(&out, &a), &out);
    expectMatrix(out, a, true);
}

TEST(D3DXMath, CoordinatesDivideByWAndNormalsIgnoreTheTranslation)
{
    D3DXMATRIX m = {};
    m._11 = 2.0f, m._22 = 3.0f, m._33 = 4.0f;
    m._41 = 1.0f, m._42 = -1.0f, m._43 = 0.5f;
    m._14 = 0.5f, m._44 = 1.5f;   // w = 0.5 x + 1.5
    D3DXVECTOR3 v, out;
    v.x = 1.0f, v.y = 2.0f, v.z = 3.0f;
    EXPECT_EQ(D3DXVec3TransformCoord(&out, &v, &m), &out);
    // Here w = 0.5 × 1 + 1.5 = 2, and x = 2 × 1 + 1 = 3, y = 3 × 2 − 1 = 5 and z = 4 × 3 + 0.5 =
    // 12.5 are each divided by it.
    EXPECT_FLOAT_EQ(out.x, 3.0f / 2.0f);
    EXPECT_FLOAT_EQ(out.y, 5.0f / 2.0f);
    EXPECT_FLOAT_EQ(out.z, 12.5f / 2.0f);
    EXPECT_EQ(D3DXVec3TransformNormal(&out, &v, &m), &out);
    // Normals use only the upper 3×3, with neither translation nor the divide by w: 2 × 1, 3 × 2,
    // 4 × 3.
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 6.0f);
    EXPECT_FLOAT_EQ(out.z, 12.0f);
}

}  // namespace
