// gex87.cpp - the plain floating-point transform and multiply routines (the
// set installed on processors without SSE, and the multiply installed on
// every processor) and the x87 control-word routines.
#include "plcore/gex87.h"

#include "platform/cpu.h"

// The control word in force before _geX87SetSinglePrecision.
static DWORD x87SavedControlWord = 0;

// Precision-control bits (8 and 9) and the six exception masks (0 to 5).
static const DWORD X87PRECISIONMASK = 0x0300;
static const DWORD X87EXCEPTIONMASKS = 0x003F;

// The same formula as the portable routines; the input is copied into locals, so out may be in.
static inline void X87TransformPoint(GeV3d *out, const GeV3d *in, const GeMatrix *m)
{
    const GeReal x = in->x, y = in->y, z = in->z;
    out->x = x * m->right.x + y * m->up.x + z * m->at.x + m->pos.x;
    out->y = x * m->right.y + y * m->up.y + z * m->at.y + m->pos.y;
    out->z = x * m->right.z + y * m->up.z + z * m->at.z + m->pos.z;
}

static inline void X87TransformVector(GeV3d *out, const GeV3d *in, const GeMatrix *m)
{
    const GeReal x = in->x, y = in->y, z = in->z;
    out->x = x * m->right.x + y * m->up.x + z * m->at.x;
    out->y = x * m->right.y + y * m->up.y + z * m->at.y;
    out->z = x * m->right.z + y * m->up.z + z * m->at.z;
}

void _geX87V3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix)
{
    X87TransformPoint(pointOut, pointIn, matrix);
}

void _geX87V3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                              const GeMatrix *matrix)
{
    // Count-down loop: one vector before each test, so numPoints >= 1.
    do
    {
        // With numPoints 3 the test sees 2, 1 and then 0, so three elements are transformed.
        X87TransformPoint(pointsOut++, pointsIn++, matrix);
    } while (--numPoints > 0);
}

void _geX87V3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn, const GeMatrix *matrix)
{
    X87TransformVector(vectorOut, vectorIn, matrix);
}

void _geX87V3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn, GeInt32 numPoints,
                               const GeMatrix *matrix)
{
    do
    {
        X87TransformVector(vectorsOut++, vectorsIn++, matrix);
    } while (--numPoints > 0);
}

// The result applies matA and then matB: A's three axes are transformed by B as directions and A's
// pos as a point. A is copied into locals, so dstMat may be matA, but B is read while dstMat is
// written, so dstMat must not be matB.
void _geX87MatrixMultiply(GeMatrix *dstMat, const GeMatrix *matA, const GeMatrix *matB)
{
    const GeMatrix *b = matB;
    const GeV3d r = matA->right, u = matA->up, a = matA->at, p = matA->pos;
    dstMat->right.x = r.x * b->right.x + r.y * b->up.x + r.z * b->at.x;
    dstMat->right.y = r.x * b->right.y + r.y * b->up.y + r.z * b->at.y;
    dstMat->right.z = r.x * b->right.z + r.y * b->up.z + r.z * b->at.z;
    dstMat->up.x = u.x * b->right.x + u.y * b->up.x + u.z * b->at.x;
    dstMat->up.y = u.x * b->right.y + u.y * b->up.y + u.z * b->at.y;
    dstMat->up.z = u.x * b->right.z + u.y * b->up.z + u.z * b->at.z;
    dstMat->at.x = a.x * b->right.x + a.y * b->up.x + a.z * b->at.x;
    dstMat->at.y = a.x * b->right.y + a.y * b->up.y + a.z * b->at.y;
    dstMat->at.z = a.x * b->right.z + a.y * b->up.z + a.z * b->at.z;
    dstMat->pos.x = p.x * b->right.x + p.y * b->up.x + p.z * b->at.x + b->pos.x;
    dstMat->pos.y = p.x * b->right.y + p.y * b->up.y + p.z * b->at.y + b->pos.y;
    dstMat->pos.z = p.x * b->right.z + p.y * b->up.z + p.z * b->at.z + b->pos.z;
}

// The same product as _geX87MatrixMultiply, built from the transform helpers, with the same rule:
// dstMat may be matA but not matB.
void _geX87MatrixMultiplyAlt(GeMatrix *dstMat, const GeMatrix *matA, const GeMatrix *matB)
{
    const GeV3d rows[3] = {matA->right, matA->up, matA->at};
    const GeV3d pos = matA->pos;
    GeV3d *dstRows[3] = {&dstMat->right, &dstMat->up, &dstMat->at};
    for (int i = 0; i < 3; i++)
        X87TransformVector(dstRows[i], &rows[i], matB);
    X87TransformPoint(&dstMat->pos, &pos, matB);
}

void _geX87SetSinglePrecision(void)
{
    // There is only one saved word, so a second call before _geX87RestoreControlWord replaces the
    // word that would be restored.
    x87SavedControlWord = CpuGetX87ControlWord();
    // Clearing bits 8 and 9 selects 24-bit single precision, and setting bits 0 to 5 masks all six
    // exceptions.
    CpuSetX87ControlWord((x87SavedControlWord & ~X87PRECISIONMASK) | X87EXCEPTIONMASKS);
}

void _geX87RestoreControlWord(void)
{
    CpuSetX87ControlWord(x87SavedControlWord);
}

void _geX87ForceSinglePrecision(void)
{
    // Nothing is saved here, so a later _geX87RestoreControlWord returns to the word saved by the
    // last _geX87SetSinglePrecision.
    CpuSetX87ControlWord((CpuGetX87ControlWord() & ~X87PRECISIONMASK) | X87EXCEPTIONMASKS);
}
