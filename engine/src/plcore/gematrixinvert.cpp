// gematrixinvert.cpp - the matrix module's operations that take a matrix apart:
// inversion (identity, orthonormal and generic paths), orthonormalisation, and
// the query of the rotation axis, angle and centre.
#include "plcore/gematrix.h"

#include <cmath>

#include "plcore/gematriximpl.h"

// 180 / pi as a GeReal.
#define RADTODEG ((GeReal)57.29578)

// Below this length the rotation query treats the sine part as zero.
#define QUERYROTATEDEGENERATE ((GeReal)0.01)

static void MatrixInvertOrthoNormalized(GeMatrix *dst, const GeMatrix *src);
static void MatrixOrthoNormalize(GeMatrix *dst, const GeMatrix *src);
static void MatrixQueryRotateDegenerateUnitAxis(const GeMatrix *matrix, GeV3d *unitAxis);

GeMatrix *GeMatrixInvert(GeMatrix *dst, const GeMatrix *src)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(dst, NULL);
    GECHECK(src, NULL);
    GEASSERT(GEMATRIXALIGNMENT(dst));
    GEASSERT(GEMATRIXALIGNMENT(src));
    GEASSERT(dst != src);

    GeMatrix result = *dst;
    if ((GEMATRIXGLOBAL(optimizations) & geMATRIXOPTIMIZEIDENTITY) &&
        (src->flags & geMATRIXIDENTITY))
    {
        GEASSERT(geMatrixIsIdentity(src, _IDENTITY_TOL));
        result = *src;
    }
    else if ((src->flags & geMATRIXORTHONORMAL) == geMATRIXORTHONORMAL)
    {
        MatrixInvertOrthoNormalized(&result, src);
    }
    else
    {
        _geMatrixInvertGeneric(&result, src);
    }
    // Built aside so that an aliased destination, though reported, is still right.
    *dst = result;
    return dst;
}

GeMatrix *GeMatrixOrthoNormalize(GeMatrix *dst, const GeMatrix *src)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(dst, NULL);
    GECHECK(src, NULL);
    GEASSERT(GEMATRIXALIGNMENT(dst));
    GEASSERT(GEMATRIXALIGNMENT(src));
    MatrixOrthoNormalize(dst, src);
    return dst;
}

const GeMatrix *GeMatrixQueryRotate(const GeMatrix *matrix, GeV3d *unitAxis, GeReal *angle,
                                    GeV3d *center)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(matrix, NULL);
    GECHECK(unitAxis, NULL);
    GECHECK(angle, NULL);
    GECHECK(center, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));

    // Twice the cosine, and twice the sine times the axis.
    const GeReal c = matrix->right.x + matrix->up.y + matrix->at.z - (GeReal)1;
    const GeV3d v = { matrix->up.z - matrix->at.y, matrix->at.x - matrix->right.z,
                      matrix->right.y - matrix->up.x };
    const GeReal l = GeV3dLength(&v);

    if (l > (GeReal)0)
    {
        GeV3dScale(unitAxis, &v, (GeReal)1 / l);
    }
    else
    {
        *unitAxis = { (GeReal)0, (GeReal)0, (GeReal)0 };
    }
    *angle = std::atan2(l, c) * RADTODEG;

    if (l <= QUERYROTATEDEGENERATE && c <= (GeReal)0)
    {
        // A half turn: the sine part vanishes, the axis comes from the diagonal.
        MatrixQueryRotateDegenerateUnitAxis(matrix, unitAxis);
    }

    // The centre is the point the transform keeps: pos x (I - M)^-1.
    GeMatrix iMinusM;
    iMinusM.right = { (GeReal)1 - matrix->right.x, -matrix->right.y, -matrix->right.z };
    iMinusM.up = { -matrix->up.x, (GeReal)1 - matrix->up.y, -matrix->up.z };
    iMinusM.at = { -matrix->at.x, -matrix->at.y, (GeReal)1 - matrix->at.z };
    iMinusM.pos = { (GeReal)0, (GeReal)0, (GeReal)0 };
    iMinusM.flags = iMinusM.pad1 = iMinusM.pad2 = iMinusM.pad3 = 0;
    GeMatrix inverse = iMinusM;
    _geMatrixInvertGeneric(&inverse, &iMinusM);
    GeV3dTransformVector(center, &matrix->pos, &inverse);
    return matrix;
}

void _geMatrixInvertGeneric(GeMatrix *dst, const GeMatrix *src)
{
    GeV3d upCrossAt;
    GeV3d atCrossRight;
    GeV3d rightCrossUp;
    GeV3dCrossProduct(&upCrossAt, &src->up, &src->at);
    GeV3dCrossProduct(&atCrossRight, &src->at, &src->right);
    GeV3dCrossProduct(&rightCrossUp, &src->right, &src->up);

    // A singular matrix yields its adjugate: no division by zero (of either sign).
    GeReal determinant = GeV3dDotProduct(&src->right, &upCrossAt);
    if (determinant == (GeReal)0)
    {
        determinant = (GeReal)1;
    }
    const GeReal recip = (GeReal)1 / determinant;

    GeMatrix inverse;
    inverse.right = { upCrossAt.x * recip, atCrossRight.x * recip, rightCrossUp.x * recip };
    inverse.up = { upCrossAt.y * recip, atCrossRight.y * recip, rightCrossUp.y * recip };
    inverse.at = { upCrossAt.z * recip, atCrossRight.z * recip, rightCrossUp.z * recip };

    const GeV3d &p = src->pos;
    dst->pos.x = -(p.x * inverse.right.x + p.y * inverse.up.x + p.z * inverse.at.x);
    dst->pos.y = -(p.x * inverse.right.y + p.y * inverse.up.y + p.z * inverse.at.y);
    dst->pos.z = -(p.x * inverse.right.z + p.y * inverse.up.z + p.z * inverse.at.z);
    dst->right = inverse.right;
    dst->up = inverse.up;
    dst->at = inverse.at;
    dst->flags = 0;
}

// The inverse of a rotation is its transpose; the translation is undone along
// the source's axes.
static void MatrixInvertOrthoNormalized(GeMatrix *dst, const GeMatrix *src)
{
    const GeV3d &r = src->right;
    const GeV3d &u = src->up;
    const GeV3d &a = src->at;
    const GeV3d &p = src->pos;
    dst->right = { r.x, u.x, a.x };
    dst->up = { r.y, u.y, a.y };
    dst->at = { r.z, u.z, a.z };
    dst->pos = { -GeV3dDotProduct(&p, &r), -GeV3dDotProduct(&p, &u), -GeV3dDotProduct(&p, &a) };
    dst->flags = geMATRIXORTHONORMAL;
}

static void MatrixOrthoNormalize(GeMatrix *dst, const GeMatrix *src)
{
    GeV3d axes[3];  // right, up, at in cyclic order
    const GeReal rr = _geV3dNormalize(&axes[0], &src->right);
    const GeReal ru = _geV3dNormalize(&axes[1], &src->up);
    const GeReal ra = _geV3dNormalize(&axes[2], &src->at);

    // Keep the axis of the most nearly perpendicular pair, or the axis after a
    // missing one; the other two are rebuilt from it.
    int keep;
    if (!(rr > (GeReal)0))
    {
        keep = 1;
    }
    else if (!(ru > (GeReal)0))
    {
        keep = 2;
    }
    else if (!(ra > (GeReal)0))
    {
        keep = 0;
    }
    else
    {
        const GeReal dAU = std::fabs(GeV3dDotProduct(&axes[2], &axes[1]));
        const GeReal dAR = std::fabs(GeV3dDotProduct(&axes[2], &axes[0]));
        const GeReal dUR = std::fabs(GeV3dDotProduct(&axes[1], &axes[0]));
        if (dAU < dAR)
        {
            keep = (dAU < dUR) ? 1 : 0;
        }
        else
        {
            keep = (dAR < dUR) ? 2 : 0;
        }
    }

    GeV3d *kept = &axes[keep];
    GeV3d *second = &axes[(keep + 1) % 3];
    GeV3d *third = &axes[(keep + 2) % 3];
    GeV3d cross;
    GeV3dCrossProduct(&cross, kept, second);
    _geV3dNormalize(third, &cross);
    GeV3dCrossProduct(&cross, third, kept);
    _geV3dNormalize(second, &cross);

    const GeUInt32 flags = (dst->flags | geMATRIXORTHONORMAL) & ~(GeUInt32)geMATRIXIDENTITY;
    dst->right = axes[0];
    dst->up = axes[1];
    dst->at = axes[2];
    dst->pos = src->pos;
    dst->flags = flags;

    GEASSERT(geMatrixIsNormal(dst, _NORMAL_TOL));
    GEASSERT(geMatrixIsOrthogonal(dst, _ORTHOGONAL_TOL));
    GEASSERT(_geMatrixDeterminant(dst) >= ((GeReal)1 - _IDENTITY_TOL));
}

static void MatrixQueryRotateDegenerateUnitAxis(const GeMatrix *matrix, GeV3d *unitAxis)
{
    const GeV3d &r = matrix->right;
    const GeV3d &u = matrix->up;
    const GeV3d &a = matrix->at;
    GeV3d axis;
    // The largest diagonal entry is the best conditioned; a later entry wins a tie.
    if (r.x > u.y && r.x > a.z)
    {
        axis = { (GeReal)2 * (r.x + (GeReal)1), u.x + r.y, a.x + r.z };
    }
    else if (u.y > a.z)
    {
        axis = { u.x + r.y, (GeReal)2 * (u.y + (GeReal)1), a.y + u.z };
    }
    else
    {
        axis = { a.x + r.z, a.y + u.z, (GeReal)2 * (a.z + (GeReal)1) };
    }
    _geV3dNormalize(unitAxis, &axis);
}
