// gematrix.cpp - the matrix module: its block (free list, optimisation flags,
// multiply routine, tolerances), creation and destruction, identity and copy,
// multiplication with the identity shortcuts, and the measures that classify a
// matrix as normal, orthogonal or identity.
#include "plcore/gematrix.h"

#include "plcore/gematriximpl.h"

GeModuleInfo matrixModule;

// Free-list shape, settable before the module opens.
static GeInt32 matrixFreeListBlockSize = 256;
// Both free-list settings are read only by _geMatrixOpen, so a change made while the module is
// open waits for the next open.
static GeInt32 matrixFreeListPreallocBlocks = 1;

// Allocation hints: 0x0D is the matrix's object id.
#define MATRIXFREELISTHINT (geMEMHINTENGINE | 0x0D)
#define MATRIXHINT (geMEMHINTOBJECT | 0x0D)

// Declared ahead because _geMatrixOpen installs it as the default routine and _geMatrixSetMultFn
// falls back to it.
static void MatrixMultiply(GeMatrix *dst, const GeMatrix *matA, const GeMatrix *matB);

GeMatrix *GeMatrixCreate(void)
{
    // Before the module opens, or after it fails to open, numInstances is 0 and creation reports
    // an assertion and yields NULL.
    GECHECK(matrixModule.numInstances, NULL);

    GeMatrix *matrix = (GeMatrix *)GeFreeListAlloc(GEMATRIXGLOBAL(matrixFreeList), MATRIXHINT);
    if (matrix == NULL)
    {
        // The failure is recorded with the byte size asked for, and the caller gets NULL.
        GEERROR(E_GE_NOMEM, (GeInt32)sizeof(GeMatrix));
        return NULL;
    }
    GEASSERT(GEFREELISTALIGNED(matrix, GEMATRIXGLOBAL(matrixFreeList)));
    // Cleared first because GeMatrixSetIdentity ORs its bits into flags, so any bits left in a
    // reused free-list block would otherwise survive.
    matrix->flags = 0;
    matrix->pad1 = 0;
    matrix->pad2 = 0;
    matrix->pad3 = 0;
    return GeMatrixSetIdentity(matrix);
}

BOOL GeMatrixDestroy(GeMatrix *matrix)
{
    GECHECK(matrixModule.numInstances, FALSE);
    GECHECK(matrix, FALSE);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    // Returns the block to the module's free list; the matrix must have come from GeMatrixCreate.
    GeFreeListFree(GEMATRIXGLOBAL(matrixFreeList), matrix);
    return TRUE;
}

BOOL GeMatrixSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    // Only asserted, so the values are still stored in release builds, but the open free list
    // keeps its shape.
    GEASSERT(!matrixModule.numInstances);
    matrixFreeListBlockSize = blockSize;
    matrixFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

GeMatrix *GeMatrixSetIdentity(GeMatrix *matrix)
{
    GEASSERT(matrixModule.numInstances);
    GECHECK(matrix, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    matrix->right = { (GeReal)1, (GeReal)0, (GeReal)0 };
    matrix->up = { (GeReal)0, (GeReal)1, (GeReal)0 };
    matrix->at = { (GeReal)0, (GeReal)0, (GeReal)1 };
    matrix->pos = { (GeReal)0, (GeReal)0, (GeReal)0 };
    // ORed rather than assigned, so hint bits outside these two stay as they were.
    matrix->flags |= geMATRIXIDENTITY | geMATRIXORTHONORMAL;
    return matrix;
}

GeMatrix *GeMatrixCopy(GeMatrix *dst, const GeMatrix *src)
{
    GEASSERT(matrixModule.numInstances);
    GECHECK(dst, NULL);
    GECHECK(src, NULL);
    GEASSERT(GEMATRIXALIGNMENT(dst));
    GEASSERT(GEMATRIXALIGNMENT(src));
    *dst = *src;
    // The whole struct was copied, flags and pad words included, so dst takes src's hints.
    return dst;
}

GeV3d *GeMatrixGetRight(GeMatrix *matrix)
{
    GEASSERT(matrixModule.numInstances);
    GECHECK(matrix, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    // Writing through the returned pointer leaves flags unchanged, so an identity hint stays until
    // GeMatrixUpdate or GeMatrixOptimize resets it.
    return &matrix->right;
}

GeV3d *GeMatrixGetUp(GeMatrix *matrix)
{
    GEASSERT(matrixModule.numInstances);
    GECHECK(matrix, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    return &matrix->up;
}

GeV3d *GeMatrixGetAt(GeMatrix *matrix)
{
    GEASSERT(matrixModule.numInstances);
    GECHECK(matrix, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    return &matrix->at;
}

GeV3d *GeMatrixGetPos(GeMatrix *matrix)
{
    GEASSERT(matrixModule.numInstances);
    GECHECK(matrix, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    return &matrix->pos;
}

GeMatrix *GeMatrixMultiply(GeMatrix *dst, const GeMatrix *src1, const GeMatrix *src2)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(dst, NULL);
    GECHECK(src1, NULL);
    GECHECK(src2, NULL);
    GEASSERT(GEMATRIXALIGNMENT(dst));
    GEASSERT(GEMATRIXALIGNMENT(src1));
    GEASSERT(GEMATRIXALIGNMENT(src2));
    GEASSERT(dst != src1);
    GEASSERT(dst != src2);
    // The shortcut trusts the flag: an identity src1 makes the product equal src2, copied with
    // src2's flags. The assertion only checks the flag against the tolerance in debug builds.
    if ((GEMATRIXGLOBAL(optimizations) & geMATRIXOPTIMIZEIDENTITY) &&
        (src1->flags & geMATRIXIDENTITY))
    {
        GEASSERT(geMatrixIsIdentity((src1), _IDENTITY_TOL));
        *dst = *src2;
    }
    else if ((GEMATRIXGLOBAL(optimizations) & geMATRIXOPTIMIZEIDENTITY) &&
             (src2->flags & geMATRIXIDENTITY))
    {
        GEASSERT(geMatrixIsIdentity((src2), _IDENTITY_TOL));
        *dst = *src1;
    }
    else
    {
        // Goes through the installed routine, which is the portable MatrixMultiply unless
        // _geMatrixSetMultFn replaced it.
        GEMATRIXGLOBAL(multiplyMatrix)(dst, src1, src2);
        // A hint survives only if both sources carry it: flags 0x3 and 0x1 give 0x1.
        dst->flags = src1->flags & src2->flags;
    }
    return dst;
}

GeMatrix *GeMatrixOptimize(GeMatrix *matrix, const GeMatrixTolerance *tolerance)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(matrix, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    // A NULL tolerance falls back to the module's, as set by GeEngineSetMatrixTolerances.
    const GeMatrixTolerance *tol = tolerance ? tolerance : &GEMATRIXGLOBAL(tolerance);

    // The two classified bits are recomputed from scratch, and other bits pass through. A
    // translation by (0.2,0,0) has normal and orthogonal errors of 0 but an identity error of
    // 0.04, so with the default 0.01 tolerances it gets 0x3 without identity.
    GeUInt32 flags = matrix->flags & ~(GeUInt32)(geMATRIXORTHONORMAL | geMATRIXIDENTITY);
    const BOOL normal = _geMatrixNormalError(matrix) <= tol->Normal;
    const BOOL orthogonal = _geMatrixOrthogonalError(matrix) <= tol->Orthogonal;
    if (normal)
    {
        flags |= geMATRIXNORMAL;
    }
    if (orthogonal)
    {
        flags |= geMATRIXORTHOGONAL;
    }
    // The identity error is computed only when both other tests pass.
    if (normal && orthogonal && _geMatrixIdentityError(matrix) <= tol->Identity)
    {
        flags |= geMATRIXIDENTITY;
    }
    matrix->flags = flags;
    return matrix;
}

GeMatrix *GeMatrixUpdate(GeMatrix *matrix)
{
    GEASSERT(matrixModule.numInstances);
    GECHECK(matrix, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    // Clears hints without measuring, so identity shortcuts stay off for this matrix until
    // GeMatrixOptimize runs.
    matrix->flags &= ~(GeUInt32)(geMATRIXORTHONORMAL | geMATRIXIDENTITY);
    return matrix;
}

BOOL GeEngineGetMatrixTolerances(GeMatrixTolerance *tolerance)
{
    GECHECK(matrixModule.numInstances, FALSE);
    GECHECK(tolerance, FALSE);
    *tolerance = GEMATRIXGLOBAL(tolerance);
    return TRUE;
}

BOOL GeEngineSetMatrixTolerances(const GeMatrixTolerance *tolerance)
{
    GECHECK(matrixModule.numInstances, FALSE);
    GECHECK(tolerance, FALSE);
    // Changes the default for GeMatrixOptimize and the bounds used by the module's debug
    // assertions.
    GEMATRIXGLOBAL(tolerance) = *tolerance;
    return TRUE;
}

GeReal _geMatrixDeterminant(const GeMatrix *matrix)
{
    GECHECK(matrix, (GeReal)0);
    const GeV3d &r = matrix->right;
    const GeV3d &u = matrix->up;
    const GeV3d &a = matrix->at;
    // The scalar triple product right · (up × at). Identity gives 1.
    return r.x * (u.y * a.z - u.z * a.y) + r.y * (u.z * a.x - u.x * a.z) +
           r.z * (u.x * a.y - u.y * a.x);
}

// Sums (length² − 1)² over the three axes, with pos ignored. An axis scaled by 2 adds (4 − 1)² =
// 9.
GeReal _geMatrixNormalError(const GeMatrix *matrix)
{
    GECHECK(matrix, (GeReal)0);
    const GeV3d *axes[3] = { &matrix->right, &matrix->up, &matrix->at };
    GeReal error = (GeReal)0;
    for (const GeV3d *axis : axes)
    {
        const GeReal lengthSqMinusOne = axis->x * axis->x + axis->y * axis->y +
                                        axis->z * axis->z - (GeReal)1;
        error += lengthSqMinusOne * lengthSqMinusOne;
    }
    return error;
}

// Sums the squared pairwise dot products. Lengths are not divided out, so a skewed pair of long
// axes scores higher than the same angle between unit axes.
GeReal _geMatrixOrthogonalError(const GeMatrix *matrix)
{
    GECHECK(matrix, (GeReal)0);
    const GeV3d &r = matrix->right;
    const GeV3d &u = matrix->up;
    const GeV3d &a = matrix->at;
    const GeReal ru = r.x * u.x + r.y * u.y + r.z * u.z;
    const GeReal ra = r.x * a.x + r.y * a.y + r.z * a.z;
    const GeReal ua = u.x * a.x + u.y * a.y + u.z * a.z;
    return ru * ru + ra * ra + ua * ua;
}

// Squared distance of all twelve entries from the identity, so unlike the other measures a
// translation counts.
GeReal _geMatrixIdentityError(const GeMatrix *matrix)
{
    GECHECK(matrix, (GeReal)0);
    const GeReal entries[12] = {
        matrix->right.x - (GeReal)1, matrix->right.y, matrix->right.z,
        matrix->up.x, matrix->up.y - (GeReal)1, matrix->up.z,
        matrix->at.x, matrix->at.y, matrix->at.z - (GeReal)1,
        matrix->pos.x, matrix->pos.y, matrix->pos.z,
    };
    GeReal error = (GeReal)0;
    for (GeReal entry : entries)
    {
        error += entry * entry;
    }
    return error;
}

BOOL _geMatrixSetMultFn(GeMatrixMultiplyFn multMat)
{
    GECHECK(matrixModule.numInstances, FALSE);
    // NULL restores the portable routine.
    GEMATRIXGLOBAL(multiplyMatrix) = multMat ? multMat : MatrixMultiply;
    return TRUE;
}

BOOL _geMatrixSetOptimizations(GeInt32 optimizeFlags)
{
    GECHECK(matrixModule.numInstances, FALSE);
    // Replaces the whole set, so 0 turns off the identity shortcuts in multiplication and
    // inversion.
    GEMATRIXGLOBAL(optimizations) = (GeUInt32)optimizeFlags;
    return TRUE;
}

void *_geMatrixOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // Stored first, because every GEMATRIXGLOBAL access below finds the block through
    // matrixModule.
    matrixModule.globalsOffset = offset;
    GEMATRIXGLOBAL(matrixFreeList) = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GeMatrix), matrixFreeListBlockSize, 4, matrixFreeListPreallocBlocks,
        NULL, MATRIXFREELISTHINT);
    if (GEMATRIXGLOBAL(matrixFreeList) == NULL)
    {
        // numInstances is left unchanged on failure, so every call guarded by GECHECK keeps
        // failing.
        return NULL;
    }
    GEMATRIXGLOBAL(optimizations) = geMATRIXOPTIMIZEIDENTITY;
    GEMATRIXGLOBAL(multiplyMatrix) = MatrixMultiply;
    GEMATRIXGLOBAL(tolerance).Normal = (GeReal)0.01;
    GEMATRIXGLOBAL(tolerance).Orthogonal = (GeReal)0.01;
    GEMATRIXGLOBAL(tolerance).Identity = (GeReal)0.01;
    matrixModule.numInstances++;
    return instance;
}

void *_geMatrixClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (GEMATRIXGLOBAL(matrixFreeList) != NULL)
    {
        GeFreeListDestroy(GEMATRIXGLOBAL(matrixFreeList));
        GEMATRIXGLOBAL(matrixFreeList) = NULL;
    }
    // Decremented even when no free list was held.
    matrixModule.numInstances--;
    return instance;
}

// The portable product, rows only. Computed into locals first so that an
// aliased destination still receives the true product.
static void MatrixMultiply(GeMatrix *dst, const GeMatrix *matA, const GeMatrix *matB)
{
    // Each row of A is multiplied by B's 3×3 part. Only the pos row then gets B's pos added,
    // treating it as a point and the other rows as directions.
    const GeV3d *rowsA[4] = { &matA->right, &matA->up, &matA->at, &matA->pos };
    GeV3d product[4];
    for (int i = 0; i < 4; i++)
    {
        const GeV3d *r = rowsA[i];
        product[i].x = r->x * matB->right.x + r->y * matB->up.x + r->z * matB->at.x;
        product[i].y = r->x * matB->right.y + r->y * matB->up.y + r->z * matB->at.y;
        product[i].z = r->x * matB->right.z + r->y * matB->up.z + r->z * matB->at.z;
    }
    // With A = identity plus pos (1,0,0) and B = identity plus pos (0,2,0), the result pos is
    // (1,2,0).
    product[3].x += matB->pos.x;
    product[3].y += matB->pos.y;
    product[3].z += matB->pos.z;
    // Only the four rows are written; dst's flags and pad words are left for the caller, which
    // sets flags itself.
    dst->right = product[0];
    dst->up = product[1];
    dst->at = product[2];
    dst->pos = product[3];
}
