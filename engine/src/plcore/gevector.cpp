// gevector.cpp - the vector module: 2D and 3D vector arithmetic, lengths and
// normalisation through the table roots, and the four transform slots with their
// portable routines. The module block holds the tables and the slots; the driver
// replaces the slots with routines for the processor once the engine has started.
#include "plcore/gevector.h"

#include "plcore/gematrix.h"
#include "plcore/gedebug.h"
#include "plcore/gesqrt.h"

GeModuleInfo vectorModule;

// The portable transform routines: they fill the four slots when the module opens, replace any
// NULL argument of _geVectorSetMultFn, and are called directly when no instance is open.
static void VectorMultPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix);
static void VectorMultPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                             const GeMatrix *matrix);
static void VectorMultVector(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix);
static void VectorMultVectors(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                              const GeMatrix *matrix);

// --- 2D vectors ---------------------------------------------------------------

GeV2d *GeV2dAssign(GeV2d *target, const GeV2d *source)
{
    // Every function asserts that an instance is open; the second argument of each GECHECK is what
    // the function gives back when its pointer check fails.
    GEASSERT(vectorModule.numInstances);
    GECHECK(target, NULL);
    GECHECK(source, NULL);
    *target = *source;
    return target;
}

GeV2d *GeV2dAdd(GeV2d *out, const GeV2d *ina, const GeV2d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(ina, NULL);
    GECHECK(inb, NULL);
    out->x = ina->x + inb->x;
    out->y = ina->y + inb->y;
    return out;
}

GeV2d *GeV2dSub(GeV2d *out, const GeV2d *ina, const GeV2d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(ina, NULL);
    GECHECK(inb, NULL);
    out->x = ina->x - inb->x;
    out->y = ina->y - inb->y;
    return out;
}

GeV2d *GeV2dScale(GeV2d *out, const GeV2d *in, GeReal scalar)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(in, NULL);
    out->x = in->x * scalar;
    out->y = in->y * scalar;
    return out;
}

GeReal GeV2dDotProduct(const GeV2d *ina, const GeV2d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(ina, (GeReal)0);
    GECHECK(inb, (GeReal)0);
    return ina->x * inb->x + ina->y * inb->y;
}

GeV2d *GeV2dPerp(GeV2d *out, const GeV2d *in)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(in, NULL);
    // x is saved before out->x is written, so out may be the same vector as in; (1, 2) becomes
    // (-2, 1), a quarter turn counter-clockwise.
    const GeReal x = in->x;
    out->x = -in->y;
    out->y = x;
    return out;
}

GeReal GeV2dLength(const GeV2d *in)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(in, (GeReal)0);
    // The root comes from the table, so the length carries the 11-bit mantissa rounding of
    // _geSqrt.
    return _geSqrt(in->x * in->x + in->y * in->y);
}

GeReal GeV2dNormalize(GeV2d *out, const GeV2d *in)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, (GeReal)0);
    GECHECK(in, (GeReal)0);
    // Both roots come from the same squared length; for (3, 4) the squared length is 25, recip
    // about 0.2, out about (0.6, 0.8), and the return about 5.
    const GeReal lengthSq = in->x * in->x + in->y * in->y;
    const GeReal recip = _geInvSqrt(lengthSq);
    const GeReal length = _geSqrt(lengthSq);
    out->x = in->x * recip;
    out->y = in->y * recip;
    // out is written before this test, so a zero vector leaves out at (0, 0), because
    // _geInvSqrt(0) gives 0, and then reports E_GE_ZEROLENGTH and returns 0.
    if (length <= (GeReal)0)
    {
        GEERROR(E_GE_ZEROLENGTH);
        return (GeReal)0;
    }
    return length;
}

void GeV2dLineNormal(GeV2d *out, const GeV2d *ina, const GeV2d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, );
    GECHECK(ina, );
    GECHECK(inb, );
    // (x, y) is the direction from ina to inb turned a quarter counter-clockwise; ina (0, 0) and
    // inb (2, 0) give (0, 2), recip 0.5 and out (0, 1). Equal points give (0, 0) with no error.
    const GeReal x = ina->y - inb->y;
    const GeReal y = inb->x - ina->x;
    const GeReal recip = _geInvSqrt(x * x + y * y);
    out->x = x * recip;
    out->y = y * recip;
}

// --- 3D vectors ---------------------------------------------------------------

GeV3d *GeV3dAssign(GeV3d *target, const GeV3d *source)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(target, NULL);
    GECHECK(source, NULL);
    *target = *source;
    return target;
}

GeV3d *GeV3dAdd(GeV3d *out, const GeV3d *ina, const GeV3d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(ina, NULL);
    GECHECK(inb, NULL);
    out->x = ina->x + inb->x;
    out->y = ina->y + inb->y;
    out->z = ina->z + inb->z;
    return out;
}

GeV3d *GeV3dSub(GeV3d *out, const GeV3d *ina, const GeV3d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(ina, NULL);
    GECHECK(inb, NULL);
    out->x = ina->x - inb->x;
    out->y = ina->y - inb->y;
    out->z = ina->z - inb->z;
    return out;
}

GeV3d *GeV3dScale(GeV3d *out, const GeV3d *in, GeReal scalar)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(in, NULL);
    out->x = in->x * scalar;
    out->y = in->y * scalar;
    out->z = in->z * scalar;
    return out;
}

GeV3d *GeV3dIncrementScaled(GeV3d *out, const GeV3d *in, GeReal scalar)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(in, NULL);
    // out is read as well as written: it is an accumulator, out += in * scalar.
    out->x += in->x * scalar;
    out->y += in->y * scalar;
    out->z += in->z * scalar;
    return out;
}

GeV3d *GeV3dNegate(GeV3d *out, const GeV3d *in)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(in, NULL);
    out->x = -in->x;
    out->y = -in->y;
    out->z = -in->z;
    return out;
}

GeReal GeV3dDotProduct(const GeV3d *ina, const GeV3d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(ina, (GeReal)0);
    GECHECK(inb, (GeReal)0);
    return ina->x * inb->x + ina->y * inb->y + ina->z * inb->z;
}

GeV3d *GeV3dCrossProduct(GeV3d *out, const GeV3d *ina, const GeV3d *inb)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, NULL);
    GECHECK(ina, NULL);
    GECHECK(inb, NULL);
    GEASSERT(ina != out);
    GEASSERT(inb != out);
    // Computed into locals so that an aliased output, though reported, still
    // receives the true product.
    const GeReal x = ina->y * inb->z - ina->z * inb->y;
    const GeReal y = ina->z * inb->x - ina->x * inb->z;
    const GeReal z = ina->x * inb->y - ina->y * inb->x;
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

GeReal GeV3dLength(const GeV3d *in)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(in, (GeReal)0);
    return _geSqrt(in->x * in->x + in->y * in->y + in->z * in->z);
}

GeReal GeV3dNormalize(GeV3d *out, const GeV3d *in)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, (GeReal)0);
    GECHECK(in, (GeReal)0);
    const GeReal lengthSq = in->x * in->x + in->y * in->y + in->z * in->z;
    const GeReal recip = _geInvSqrt(lengthSq);
    const GeReal length = _geSqrt(lengthSq);
    out->x = in->x * recip;
    out->y = in->y * recip;
    out->z = in->z * recip;
    if (length <= (GeReal)0)
    {
        GEERROR(E_GE_ZEROLENGTH);
        return (GeReal)0;
    }
    return length;
}

// Unlike GeV3dNormalize this returns the reciprocal length and reports nothing for a zero vector;
// (0, 3, 4) gives out about (0, 0.6, 0.8) and returns about 0.2, and a zero vector gives out (0,
// 0, 0) and returns 0.
GeReal _geV3dNormalize(GeV3d *out, const GeV3d *in)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(out, (GeReal)0);
    GECHECK(in, (GeReal)0);
    const GeReal recip = _geInvSqrt(in->x * in->x + in->y * in->y + in->z * in->z);
    out->x = in->x * recip;
    out->y = in->y * recip;
    out->z = in->z * recip;
    return recip;
}

// --- Transforms through the slots -----------------------------------------------

GeV3d *GeV3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(pointOut, NULL);
    GECHECK(pointIn, NULL);
    GECHECK(matrix, NULL);
    // The slots live in the instance block, which GEVECTORGLOBAL finds through the module's
    // globalsOffset; with no instance open the portable routine is called instead.
    if (vectorModule.numInstances)
    {
        GEVECTORGLOBAL(multPoint)(pointOut, pointIn, matrix);
    }
    else
    {
        VectorMultPoint(pointOut, pointIn, matrix);
    }
    return pointOut;
}

GeV3d *GeV3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                            const GeMatrix *matrix)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(pointsOut, NULL);
    GECHECK(pointsIn, NULL);
    GECHECK(matrix, NULL);
    GEASSERT(numPoints > 0);
    // A count below 1 calls no routine at all, because the routines a processor supplies need
    // numPoints >= 1; pointsOut is returned untouched.
    if (numPoints >= 1)
    {
        if (vectorModule.numInstances)
        {
            GEVECTORGLOBAL(multPoints)(pointsOut, pointsIn, numPoints, matrix);
        }
        else
        {
            VectorMultPoints(pointsOut, pointsIn, numPoints, matrix);
        }
    }
    return pointsOut;
}

GeV3d *GeV3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn, const GeMatrix *matrix)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(vectorOut, NULL);
    GECHECK(vectorIn, NULL);
    GECHECK(matrix, NULL);
    if (vectorModule.numInstances)
    {
        GEVECTORGLOBAL(multVector)(vectorOut, vectorIn, matrix);
    }
    else
    {
        VectorMultVector(vectorOut, vectorIn, matrix);
    }
    return vectorOut;
}

GeV3d *GeV3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn, GeInt32 numPoints,
                             const GeMatrix *matrix)
{
    GEASSERT(vectorModule.numInstances);
    GECHECK(vectorsOut, NULL);
    GECHECK(vectorsIn, NULL);
    GECHECK(matrix, NULL);
    GEASSERT(numPoints > 0);
    if (numPoints >= 1)
    {
        if (vectorModule.numInstances)
        {
            GEVECTORGLOBAL(multVectors)(vectorsOut, vectorsIn, numPoints, matrix);
        }
        else
        {
            VectorMultVectors(vectorsOut, vectorsIn, numPoints, matrix);
        }
    }
    return vectorsOut;
}

BOOL _geVectorSetMultFn(GeV3dTransformFn multPoint, GeV3dTransformArrayFn multPoints,
                        GeV3dTransformFn multVector, GeV3dTransformArrayFn multVectors)
{
    // Slots exist only while an instance is open, so this fails with FALSE before the module is
    // opened.
    GECHECK(vectorModule.numInstances, FALSE);
    GEVECTORGLOBAL(multPoint) = multPoint ? multPoint : VectorMultPoint;
    GEVECTORGLOBAL(multPoints) = multPoints ? multPoints : VectorMultPoints;
    GEVECTORGLOBAL(multVector) = multVector ? multVector : VectorMultVector;
    GEVECTORGLOBAL(multVectors) = multVectors ? multVectors : VectorMultVectors;
    return TRUE;
}

// --- Module open and close ------------------------------------------------------

void *_geVectorOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // globalsOffset must be set first, because every GEVECTORGLOBAL write that follows finds the
    // block through it.
    vectorModule.globalsOffset = offset;
    // The table pointers start NULL before creation is attempted, and the slots start at the
    // portable routines.
    GEVECTORGLOBAL(sqrtTable) = NULL;
    GEVECTORGLOBAL(invSqrtTable) = NULL;
    GEVECTORGLOBAL(multPoint) = VectorMultPoint;
    GEVECTORGLOBAL(multPoints) = VectorMultPoints;
    GEVECTORGLOBAL(multVector) = VectorMultVector;
    GEVECTORGLOBAL(multVectors) = VectorMultVectors;
    if (!_geSqrtTablesCreate())
    {
        // A failed open gets no close, so a table already built goes now.
        _geSqrtTablesDestroy();
        return NULL;
    }
    // The count rises only on success, so after a failed open the functions keep asserting and the
    // transforms use the portable routines.
    vectorModule.numInstances++;
    return instance;
}

void *_geVectorClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // After the last close numInstances is zero again, and the transforms go back to calling the
    // portable routines directly.
    _geSqrtTablesDestroy();
    vectorModule.numInstances--;
    return instance;
}

// --- Portable transform routines --------------------------------------------------

static void VectorMultPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix)
{
    GECHECK(pointOut, );
    GECHECK(pointIn, );
    GECHECK(matrix, );
    const GeReal x = pointIn->x;
    const GeReal y = pointIn->y;
    const GeReal z = pointIn->z;
    // right, up and at are the images of the x, y and z axes, and pos is added as a translation;
    // (1, 0, 0) with an identity basis and pos (5, 0, 0) gives (6, 0, 0). The input is copied into
    // locals first, so pointOut may equal pointIn.
    pointOut->x = x * matrix->right.x + y * matrix->up.x + z * matrix->at.x + matrix->pos.x;
    pointOut->y = x * matrix->right.y + y * matrix->up.y + z * matrix->at.y + matrix->pos.y;
    pointOut->z = x * matrix->right.z + y * matrix->up.z + z * matrix->at.z + matrix->pos.z;
}

static void VectorMultPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                             const GeMatrix *matrix)
{
    GECHECK(pointsOut, );
    GECHECK(pointsIn, );
    GECHECK(matrix, );
    for (GeInt32 i = 0; i < numPoints; i++)
    {
        // Each element is read into locals before it is written, so the output array may be the
        // input array.
        VectorMultPoint(&pointsOut[i], &pointsIn[i], matrix);
    }
}

static void VectorMultVector(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix)
{
    GECHECK(pointOut, );
    GECHECK(pointIn, );
    GECHECK(matrix, );
    const GeReal x = pointIn->x;
    const GeReal y = pointIn->y;
    const GeReal z = pointIn->z;
    // The same sum without pos, so a direction ignores translation; (1, 0, 0) with pos (5, 0, 0)
    // stays (1, 0, 0).
    pointOut->x = x * matrix->right.x + y * matrix->up.x + z * matrix->at.x;
    pointOut->y = x * matrix->right.y + y * matrix->up.y + z * matrix->at.y;
    pointOut->z = x * matrix->right.z + y * matrix->up.z + z * matrix->at.z;
}

static void VectorMultVectors(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                              const GeMatrix *matrix)
{
    GECHECK(pointsOut, );
    GECHECK(pointsIn, );
    GECHECK(matrix, );
    for (GeInt32 i = 0; i < numPoints; i++)
    {
        VectorMultVector(&pointsOut[i], &pointsIn[i], matrix);
    }
}
