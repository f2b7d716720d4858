// gtquatrotate.cpp - quaternions as rotations: conversion from and to
// rotation matrices (row vectors), axis-angle rotations with the three
// combine operations, the query of a rotation's axis and angle, and the
// rotation of vectors.
#include "tool/quat/gtquat.h"

#include <cmath>

// Scales degrees to half-angle radians and back: 90 degrees times pi/360 gives a half angle of
// pi/4.
static const GeReal quatPi = (GeReal)3.14159265358979323846;

static BOOL QuatMatrixOrthonormal(const GeMatrix *matrix);
static void QuatFromPositiveDiagMatrix(GtQuat *q, const GeMatrix *m, GeReal trace);
static void QuatFromXDiagDomMatrix(GtQuat *q, const GeMatrix *m);
static void QuatFromYDiagDomMatrix(GtQuat *q, const GeMatrix *m);
static void QuatFromZDiagDomMatrix(GtQuat *q, const GeMatrix *m);
static void QuatSetMatrix(GeMatrix *matrix, GeReal xx, GeReal yy, GeReal zz, GeReal xy,
                          GeReal xz, GeReal yz, GeReal wx, GeReal wy, GeReal wz);

// Picks the larger of the trace and the diagonal entries, so the square root in the chosen helper
// stays at least 1 for a rotation matrix and the divisor never gets small. Returns FALSE only for
// null pointers. Example: the identity has trace 3, so s = 2, real = 1 and imag = 0; a half turn
// about x has diagonal (1, -1, -1) and trace -1, so the x helper gives s = 2, imag.x = 1 and real
// = 0.
BOOL GtQuatConvertFromMatrix(GtQuat *q, const GeMatrix *matrix)
{
    GEASSERT(q);
    GEASSERT(matrix);
    if (!q || !matrix)
        return FALSE;
    // Orthonormality is only asserted; without asserts any matrix goes through the same formulas.
    GEASSERT(QuatMatrixOrthonormal(matrix));

    const GeReal rx = matrix->right.x;
    const GeReal uy = matrix->up.y;
    const GeReal az = matrix->at.z;
    const GeReal trace = uy + rx + az;
    if (trace > (GeReal)0)
        QuatFromPositiveDiagMatrix(q, matrix, trace);
    else if (rx > uy)
    {
        // Ties go to z.
        if (rx > az)
            QuatFromXDiagDomMatrix(q, matrix);
        else
            QuatFromZDiagDomMatrix(q, matrix);
    }
    else if (uy > az)
        QuatFromYDiagDomMatrix(q, matrix);
    else
        QuatFromZDiagDomMatrix(q, matrix);
    return TRUE;
}

// Example: q = {(0, 0, 2), 0} has |q|^2 = 4 and k = 0.5, so zz = 2, at.z = 1 and right.x = up.y =
// -1, a half turn about z, the same as for the unit {(0, 0, 1), 0}.
GtQuat *GtQuatConvertToMatrix(const GtQuat *q, GeMatrix *matrix)
{
    GEASSERT(q);
    GEASSERT(matrix);
    // The doubled products scaled by 1 / |q|^2 remove any length.
    const GeReal k = (GeReal)2 / GtQuatModulusSquared(q);
    const GeReal x = q->imag.x, y = q->imag.y, z = q->imag.z, w = q->real;
    QuatSetMatrix(matrix, k * x * x, k * y * y, k * z * z, k * x * y, k * x * z, k * y * z,
                  k * w * x, k * w * y, k * w * z);
    // Returns the input quaternion, not the matrix, for chaining.
    return (GtQuat *)q;
}

// Skips the division by |q|^2, so a quaternion that is not unit length gives a scaled,
// non-rotation matrix that only the closing assert reports.
GtQuat *GtQuatUnitConvertToMatrix(const GtQuat *q, GeMatrix *matrix)
{
    GEASSERT(q);
    GEASSERT(matrix);
    const GeReal x = q->imag.x, y = q->imag.y, z = q->imag.z, w = q->real;
    const GeReal x2 = x + x, y2 = y + y, z2 = z + z;
    QuatSetMatrix(matrix, x * x2, y * y2, z * z2, x * y2, x * z2, y * z2, w * x2, w * y2,
                  w * z2);
    GEASSERT(QuatMatrixOrthonormal(matrix));
    return (GtQuat *)q;
}

GtQuat *GtQuatRotate(GtQuat *q, const GeV3d *axis, GeReal angle, GeCombineMode combineOp)
{
    GEASSERT(q);
    GEASSERT(axis);
    if (!q || !axis)
    {
        GEMODULEERROR(gtQUATPLUGINID, _gtQuatErrorFormatMessage, E_GE_NULLP);
        return NULL;
    }
    if (combineOp != geCOMBINEREPLACE && combineOp != geCOMBINEPRECONCAT &&
        combineOp != geCOMBINEPOSTCONCAT)
    {
        GEMODULEERROR(gtQUATPLUGINID, _gtQuatErrorFormatMessage, E_GE_BADPARAM,
                      "The combine operation must be 0, 1 or 2.");
        return NULL;
    }

    // The angle arrives in degrees; 180 degrees gives a half angle of pi/2, so the rotation is
    // {axis, cos(pi/2)}, a real part of about 0.
    const GeReal halfAngle = angle * (quatPi / (GeReal)360);
    GtQuat rotation;
    GeV3dNormalize(&rotation.imag, axis);
    GeV3dScale(&rotation.imag, &rotation.imag, std::sin(halfAngle));
    rotation.real = std::cos(halfAngle);

    // The temporary exists because GtQuatMultiply must not write into either of its inputs, and q
    // is one of them. PRECONCAT gives q * rotation, POSTCONCAT gives rotation * q.
    GtQuat product;
    switch (combineOp)
    {
    case geCOMBINEREPLACE:
        *q = rotation;
        break;
    case geCOMBINEPRECONCAT:
        *q = *GtQuatMultiply(&product, q, &rotation);
        break;
    case geCOMBINEPOSTCONCAT:
        *q = *GtQuatMultiply(&product, &rotation, q);
        break;
    }
    return q;
}

const GtQuat *GtQuatQueryRotate(const GtQuat *q, GeV3d *unitAxis, GeReal *angle)
{
    GEASSERT(q);
    GEASSERT(unitAxis);
    GEASSERT(angle);
    if (!q || !unitAxis || !angle)
    {
        GEMODULEERROR(gtQUATPLUGINID, _gtQuatErrorFormatMessage, E_GE_NULLP);
        return NULL;
    }
    // atan2 of |imag| and real yields the half angle in [0, pi] for any length of q, since the
    // length cancels. For the identity, s is 0, recip is 0, and the axis comes out zero with angle
    // 0.
    const GeReal s = GeV3dLength(&q->imag);
    const GeReal halfAngle = std::atan2(s, q->real);
    const GeReal recip = (s > (GeReal)0) ? (GeReal)1 / s : (GeReal)0;
    // At most 180 degrees: a longer way round is the shorter one about -axis.
    if (halfAngle > quatPi / 2)
    {
        // Example: real -0.7071 and imag (0, 0, 0.7071) give a half angle of 3pi/4, so the axis
        // becomes (0, 0, -1) and the angle (pi - 3pi/4) * 360/pi = 90.
        GeV3dScale(unitAxis, &q->imag, -recip);
        *angle = (quatPi - halfAngle) * ((GeReal)360 / quatPi);
    }
    else
    {
        GeV3dScale(unitAxis, &q->imag, recip);
        *angle = halfAngle * ((GeReal)360 / quatPi);
    }
    return q;
}

// Rotates each p as (w^2 - v.v) p + 2 (v.p) v + 2w (v x p). Every term is quadratic in q, so a q
// of length k also scales the results by k^2. p is a reference into the input, so writing into the
// same array would change p.x before y and z are computed.
GeV3d *GtQuatTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn, GeInt32 numPoints,
                              const GtQuat *q)
{
    GEASSERT(vectorsOut);
    GEASSERT(vectorsIn);
    GEASSERT(q);
    const GeV3d &v = q->imag;
    const GeReal w = q->real;
    const GeReal scale = w * w - GeV3dDotProduct(&v, &v);
    for (GeInt32 i = 0; i < numPoints; i++)
    {
        const GeV3d &p = vectorsIn[i];
        GeV3d cross;
        GeV3dCrossProduct(&cross, &v, &p);
        const GeReal dot2 = 2 * GeV3dDotProduct(&v, &p);
        vectorsOut[i].x = scale * p.x + dot2 * v.x + 2 * w * cross.x;
        vectorsOut[i].y = scale * p.y + dot2 * v.y + 2 * w * cross.y;
        vectorsOut[i].z = scale * p.z + dot2 * v.z + 2 * w * cross.z;
    }
    return vectorsOut;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL QuatMatrixOrthonormal(const GeMatrix *matrix)
{
    // The determinant bound has no upper limit and rejects reflections, whose determinant is near
    // -1.
    GeMatrixTolerance tolerance;
    GeEngineGetMatrixTolerances(&tolerance);
    return _geMatrixNormalError(matrix) <= tolerance.Normal &&
           _geMatrixOrthogonalError(matrix) <= tolerance.Orthogonal &&
           _geMatrixDeterminant(matrix) >= (GeReal)1 - tolerance.Identity;
}

static void QuatFromPositiveDiagMatrix(GtQuat *q, const GeMatrix *m, GeReal trace)
{
    // trace > 0 makes trace + 1 > 1, so s > 1 and f = 1 / (4w) stays finite.
    const GeReal s = _geSqrt(trace + (GeReal)1);
    const GeReal f = (GeReal)0.5 / s;
    q->real = s * (GeReal)0.5;
    q->imag.x = (m->up.z - m->at.y) * f;
    q->imag.y = (m->at.x - m->right.z) * f;
    q->imag.z = (m->right.y - m->up.x) * f;
}

static void QuatFromXDiagDomMatrix(GtQuat *q, const GeMatrix *m)
{
    // Here right.x is the largest diagonal entry and the trace is at most 0, so for a rotation the
    // argument is at least 1. x comes from the root; w, y and z come from off-diagonal differences
    // and sums times f.
    const GeReal s = _geSqrt(m->right.x - (m->at.z + m->up.y) + (GeReal)1);
    const GeReal f = (GeReal)0.5 / s;
    q->imag.x = s * (GeReal)0.5;
    q->real = (m->up.z - m->at.y) * f;
    q->imag.y = (m->up.x + m->right.y) * f;
    q->imag.z = (m->at.x + m->right.z) * f;
}

static void QuatFromYDiagDomMatrix(GtQuat *q, const GeMatrix *m)
{
    const GeReal s = _geSqrt(m->up.y - (m->at.z + m->right.x) + (GeReal)1);
    const GeReal f = (GeReal)0.5 / s;
    q->imag.y = s * (GeReal)0.5;
    q->real = (m->at.x - m->right.z) * f;
    q->imag.z = (m->at.y + m->up.z) * f;
    q->imag.x = (m->up.x + m->right.y) * f;
}

static void QuatFromZDiagDomMatrix(GtQuat *q, const GeMatrix *m)
{
    const GeReal s = _geSqrt(m->at.z - (m->up.y + m->right.x) + (GeReal)1);
    const GeReal f = (GeReal)0.5 / s;
    q->imag.z = s * (GeReal)0.5;
    q->real = (m->right.y - m->up.x) * f;
    q->imag.x = (m->at.x + m->right.z) * f;
    q->imag.y = (m->at.y + m->up.z) * f;
}

// The rotation rows from the doubled products (xx = 2x^2, xy = 2xy, ...),
// position zero, flagged orthonormal.
static void QuatSetMatrix(GeMatrix *matrix, GeReal xx, GeReal yy, GeReal zz, GeReal xy,
                          GeReal xz, GeReal yz, GeReal wx, GeReal wy, GeReal wz)
{
    // Rows are the images of the x, y and z axes for row vectors. Example: 90 degrees about z has
    // z = w = 0.7071, so zz = 1 and wz = 1, and right = (0, 1, 0): x maps onto y.
    matrix->right.x = (GeReal)1 - (yy + zz);
    matrix->right.y = xy + wz;
    matrix->right.z = xz - wy;
    matrix->up.x = xy - wz;
    matrix->up.y = (GeReal)1 - (xx + zz);
    matrix->up.z = yz + wx;
    matrix->at.x = xz + wy;
    matrix->at.y = yz - wx;
    matrix->at.z = (GeReal)1 - (xx + yy);
    matrix->pos.x = (GeReal)0;
    matrix->pos.y = (GeReal)0;
    matrix->pos.z = (GeReal)0;
    // The flag lets GpAtomicGetWorldBoundingSphere keep the radius unscaled for such a matrix.
    matrix->flags = geMATRIXORTHONORMAL;
}
