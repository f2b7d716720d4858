// gtquat.h - quaternions: construction, arithmetic, logarithm, exponential
// and power, conversion to and from rotation matrices, axis-angle rotations
// and the rotation of vectors. Free functions without state; angles at the
// interface are in degrees, and matrices apply to row vectors.
#ifndef GTQUAT_H
#define GTQUAT_H

#include "plcore/gematrix.h"
#include "plcore/gevector.h"

// The plugin id under which the toolkit records its errors.
#define gtQUATPLUGINID 0x195

// Imaginary part first, then the real part. A rotation by angle a about the
// unit axis v is {v sin(a/2), cos(a/2)}.
struct GtQuat
{
    GeV3d imag;
    GeReal real;
};

GtQuat *GtQuatInit(GtQuat *result, GeReal x, GeReal y, GeReal z, GeReal w);
GtQuat *GtQuatAssign(GtQuat *to, const GtQuat *from);
GtQuat *GtQuatAdd(GtQuat *result, const GtQuat *q1, const GtQuat *q2);
GtQuat *GtQuatSub(GtQuat *result, const GtQuat *q1, const GtQuat *q2);
GtQuat *GtQuatIncrement(GtQuat *result, const GtQuat *dq);
GtQuat *GtQuatIncrementRealPart(GtQuat *result, GeReal s, const GtQuat *q);
GtQuat *GtQuatDecrementRealPart(GtQuat *result, GeReal s, const GtQuat *q);
GtQuat *GtQuatNegate(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatConjugate(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatScale(GtQuat *result, const GtQuat *q, GeReal s);
GeReal GtQuatModulusSquared(const GtQuat *q);
GeReal GtQuatModulus(const GtQuat *q);
// result must be neither input: it is written while they are read.
GtQuat *GtQuatMultiply(GtQuat *result, const GtQuat *q1, const GtQuat *q2);
// Leaves result as it was for a quaternion of length 0.
GtQuat *GtQuatReciprocal(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatSquare(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatSquareRoot(GtQuat *result, const GtQuat *q);

GtQuat *GtQuatLog(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatExp(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatPow(GtQuat *result, const GtQuat *q, GeReal e);
GtQuat *GtQuatUnitLog(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatUnitExp(GtQuat *result, const GtQuat *q);
GtQuat *GtQuatUnitPow(GtQuat *result, const GtQuat *q, GeReal e);

BOOL GtQuatConvertFromMatrix(GtQuat *q, const GeMatrix *matrix);
// Any non-zero length gives a pure rotation.
GtQuat *GtQuatConvertToMatrix(const GtQuat *q, GeMatrix *matrix);
// q must have unit length.
GtQuat *GtQuatUnitConvertToMatrix(const GtQuat *q, GeMatrix *matrix);

GtQuat *GtQuatRotate(GtQuat *q, const GeV3d *axis, GeReal angle, GeCombineMode combineOp);
const GtQuat *GtQuatQueryRotate(const GtQuat *q, GeV3d *unitAxis, GeReal *angle);
// The arrays must not overlap.
GeV3d *GtQuatTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn, GeInt32 numPoints,
                              const GtQuat *q);

const GeChar *_gtQuatErrorFormatMessage(GeInt32 code, ...);

#endif
