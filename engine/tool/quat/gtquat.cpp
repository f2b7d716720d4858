// gtquat.cpp - quaternion arithmetic: construction, sums, products,
// reciprocal, square and square root, logarithm, exponential and power, and
// the toolkit's error formatter. Conversions and rotations are in
// gtquatrotate.cpp.
#include "tool/quat/gtquat.h"

#include <cmath>

// The toolkit has no codes of its own; the formatter still gives a text for
// any code it is handed.
static GeChar quatMessageBuffer[geDEBUGTEXTBUFFERSIZE];

static BOOL QuatArgumentsValid(const void *result, const void *q);

// Fills the imaginary part from x, y, z and the real part from w, and returns result so that calls
// can be nested.
GtQuat *GtQuatInit(GtQuat *result, GeReal x, GeReal y, GeReal z, GeReal w)
{
    GEASSERT(result);
    result->imag.x = x;
    result->imag.y = y;
    result->imag.z = z;
    result->real = w;
    return result;
}

GtQuat *GtQuatAssign(GtQuat *to, const GtQuat *from)
{
    GEASSERT(to);
    GEASSERT(from);
    *to = *from;
    return to;
}

GtQuat *GtQuatAdd(GtQuat *result, const GtQuat *q1, const GtQuat *q2)
{
    GEASSERT(result);
    GEASSERT(q1);
    GEASSERT(q2);
    GeV3dAdd(&result->imag, &q1->imag, &q2->imag);
    result->real = q1->real + q2->real;
    return result;
}

GtQuat *GtQuatSub(GtQuat *result, const GtQuat *q1, const GtQuat *q2)
{
    GEASSERT(result);
    GEASSERT(q1);
    GEASSERT(q2);
    GeV3dSub(&result->imag, &q1->imag, &q2->imag);
    result->real = q1->real - q2->real;
    return result;
}

// Adds dq to result in place; this works because GtQuatAdd combines its operands component by
// component.
GtQuat *GtQuatIncrement(GtQuat *result, const GtQuat *dq)
{
    return GtQuatAdd(result, result, dq);
}

// Adds s to the real part of q only; result may be q itself.
GtQuat *GtQuatIncrementRealPart(GtQuat *result, GeReal s, const GtQuat *q)
{
    GEASSERT(result);
    GEASSERT(q);
    result->imag = q->imag;
    result->real = q->real + s;
    return result;
}

GtQuat *GtQuatDecrementRealPart(GtQuat *result, GeReal s, const GtQuat *q)
{
    GEASSERT(result);
    GEASSERT(q);
    result->imag = q->imag;
    result->real = q->real - s;
    return result;
}

GtQuat *GtQuatNegate(GtQuat *result, const GtQuat *q)
{
    GEASSERT(result);
    GEASSERT(q);
    GeV3dNegate(&result->imag, &q->imag);
    result->real = -q->real;
    return result;
}

GtQuat *GtQuatConjugate(GtQuat *result, const GtQuat *q)
{
    GEASSERT(result);
    GEASSERT(q);
    GeV3dNegate(&result->imag, &q->imag);
    result->real = q->real;
    return result;
}

GtQuat *GtQuatScale(GtQuat *result, const GtQuat *q, GeReal s)
{
    GEASSERT(result);
    GEASSERT(q);
    GeV3dScale(&result->imag, &q->imag, s);
    result->real = q->real * s;
    return result;
}

GeReal GtQuatModulusSquared(const GtQuat *q)
{
    GEASSERT(q);
    return GeV3dDotProduct(&q->imag, &q->imag) + q->real * q->real;
}

GeReal GtQuatModulus(const GtQuat *q)
{
    return _geSqrt(GtQuatModulusSquared(q));
}

// Computes the Hamilton product: real = w1 w2 - a·b and imag = a × b + w1 b + w2 a. For example, i
// times j (a = (1,0,0), b = (0,1,0), both w = 0) gives real 0 and imag.z = 1, which is k.
GtQuat *GtQuatMultiply(GtQuat *result, const GtQuat *q1, const GtQuat *q2)
{
    GEASSERT(result);
    GEASSERT(q1);
    GEASSERT(q2);
    // Result is written while q1 and q2 are still being read, so an aliased result would corrupt
    // the later components.
    GEASSERT(result != q1 && result != q2);
    const GeV3d &a = q1->imag;
    const GeV3d &b = q2->imag;
    result->real = q1->real * q2->real - (a.x * b.x + a.y * b.y + a.z * b.z);
    result->imag.x = a.y * b.z - a.z * b.y + q1->real * b.x + q2->real * a.x;
    result->imag.y = a.z * b.x - a.x * b.z + q1->real * b.y + q2->real * a.y;
    result->imag.z = a.x * b.y - a.y * b.x + q1->real * b.z + q2->real * a.z;
    return result;
}

// Computes conj(q) / |q|²; for example, q = (0,0,0,2) gives a real part of 0.5.
GtQuat *GtQuatReciprocal(GtQuat *result, const GtQuat *q)
{
    GEASSERT(result);
    GEASSERT(q);
    const GeReal modulusSquared = GtQuatModulusSquared(q);
    // A zero q fails this test, and result is returned as it was, unwritten.
    if (modulusSquared > (GeReal)0)
    {
        const GeReal recip = (GeReal)1 / modulusSquared;
        GtQuatConjugate(result, q);
        GtQuatScale(result, result, recip);
    }
    return result;
}

// Computes q² = (w² - v·v, 2 w v). Both values that depend on q are taken before result is
// written, so result may be q.
GtQuat *GtQuatSquare(GtQuat *result, const GtQuat *q)
{
    GEASSERT(result);
    GEASSERT(q);
    const GeReal w = q->real;
    const GeReal imagSquared = GeV3dDotProduct(&q->imag, &q->imag);
    GeV3dScale(&result->imag, &q->imag, 2 * w);
    result->real = w * w - imagSquared;
    return result;
}

// Takes the root with real part sqrt((|q| + w) / 2) and imaginary part v / (2 · root). For
// example, q = 4 gives modulus 4, a = 4 and the root 2.
GtQuat *GtQuatSquareRoot(GtQuat *result, const GtQuat *q)
{
    GEASSERT(result);
    GEASSERT(q);
    const GeReal modulus = GtQuatModulus(q);
    const GeReal a = (modulus + q->real) * (GeReal)0.5;
    // When a is not positive, q is real and at or below zero. For example, q = -4 gives a = 0 and
    // the root 2i, since (2i)² = -4.
    if (a > (GeReal)0)
    {
        const GeReal root = _geSqrt(a);
        GeV3dScale(&result->imag, &q->imag, (GeReal)0.5 / root);
        result->real = root;
    }
    else
    {
        // A real number at or below zero: its root lies on the x axis.
        GtQuatInit(result, _geSqrt(-q->real), 0, 0, 0);
    }
    return result;
}

// Gives ln|q| as the real part (half the log of the squared modulus) and v · atan2(|v|, w) / |v|
// as the imaginary part.
GtQuat *GtQuatLog(GtQuat *result, const GtQuat *q)
{
    if (!QuatArgumentsValid(result, q))
        return NULL;
    const GeReal s = GeV3dLength(&q->imag);
    // When the imaginary part is zero, f is 0 instead of 0/0, so the imaginary result is zero.
    const GeReal f = (s > (GeReal)0) ? std::atan2(s, q->real) / s : (GeReal)0;
    const GeReal modulusSquared = GtQuatModulusSquared(q);
    GeV3dScale(&result->imag, &q->imag, f);
    result->real = (GeReal)0.5 * std::log(modulusSquared);
    return result;
}

// Gives e^w (cos|v|, v sin|v| / |v|). For example, v = (π/2, 0, 0) with w = 0 gives the imaginary
// part (1, 0, 0) and a real part of 0.
GtQuat *GtQuatExp(GtQuat *result, const GtQuat *q)
{
    if (!QuatArgumentsValid(result, q))
        return NULL;
    const GeReal e = std::exp(q->real);
    const GeReal s = GeV3dLength(&q->imag);
    const GeReal f = (s > (GeReal)0) ? e * std::sin(s) / s : (GeReal)0;
    GeV3dScale(&result->imag, &q->imag, f);
    result->real = e * std::cos(s);
    return result;
}

// Computes exp(e · log q). For example, q = i with e = 2 gives log q = (π/2, 0, 0), scaled to π,
// and exp gives a real part of cos π = -1, so i² = -1.
GtQuat *GtQuatPow(GtQuat *result, const GtQuat *q, GeReal e)
{
    if (!QuatArgumentsValid(result, q))
        return NULL;
    GtQuat log;
    GtQuatLog(&log, q);
    GtQuatScale(&log, &log, e);
    return GtQuatExp(result, &log);
}

// Behaves like GtQuatLog but sets the real part to 0, which is ln 1 for a unit q; the modulus of q
// is never read.
GtQuat *GtQuatUnitLog(GtQuat *result, const GtQuat *q)
{
    if (!QuatArgumentsValid(result, q))
        return NULL;
    const GeReal s = GeV3dLength(&q->imag);
    const GeReal f = (s > (GeReal)0) ? std::atan2(s, q->real) / s : (GeReal)0;
    GeV3dScale(&result->imag, &q->imag, f);
    result->real = (GeReal)0;
    return result;
}

// Behaves like GtQuatExp with q's real part ignored, so the result has unit modulus whenever v is
// finite.
GtQuat *GtQuatUnitExp(GtQuat *result, const GtQuat *q)
{
    if (!QuatArgumentsValid(result, q))
        return NULL;
    const GeReal s = GeV3dLength(&q->imag);
    const GeReal f = (s > (GeReal)0) ? std::sin(s) / s : (GeReal)0;
    GeV3dScale(&result->imag, &q->imag, f);
    result->real = std::cos(s);
    return result;
}

// Computes the power from the unit forms, so a q that is not of unit modulus is treated as if it
// were.
GtQuat *GtQuatUnitPow(GtQuat *result, const GtQuat *q, GeReal e)
{
    if (!QuatArgumentsValid(result, q))
        return NULL;
    GtQuat log;
    GtQuatUnitLog(&log, q);
    GtQuatScale(&log, &log, e);
    return GtQuatUnitExp(result, &log);
}

// With an empty table, every code is formatted by _geErrorFormatFromTable's generic path. The
// returned text lives in one static buffer that each call overwrites.
const GeChar *_gtQuatErrorFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(quatMessageBuffer, sizeof(quatMessageBuffer), NULL, 0,
                            (GeUInt32)code, args);
    va_end(args);
    return quatMessageBuffer;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The run-time check of the logarithm, exponential and power forms: a NULL
// argument is recorded under the toolkit's id and nothing is written.
static BOOL QuatArgumentsValid(const void *result, const void *q)
{
    GEASSERT(result);
    GEASSERT(q);
    if (!result || !q)
    {
        GEMODULEERROR(gtQUATPLUGINID, _gtQuatErrorFormatMessage, E_GE_NULLP);
        return FALSE;
    }
    return TRUE;
}
