// gesse.cpp - the SSE transform and multiply routines (declared in gex87.h).
// Matrix rows are loaded as 16-byte vectors and kept in registers for a whole
// array; the third lane of each row is copied into the fourth so that the
// row's fourth word (flags or pad, any bit pattern) never reaches a result.
#include "plcore/gex87.h"

#include "plcore/gedebug.h"

#if defined(__SSE__)

#include <xmmintrin.h>

namespace
{

// The four rows of a matrix held in registers, each as (x, y, z, z) after SSELoadRows.
struct SSERows
{
    __m128 right, up, at, pos;
};

// Duplicates lane 2 into lane 3.
inline __m128 SSEClearFourth(__m128 row)
{
    // Lanes become (x, y, z, z), so the row's fourth word is dropped whatever its bits, and lane 3
    // of every product is computed from z values only.
    return _mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 2, 1, 0));
}

// Reads the matrix as 16 floats, four per row. The aligned loads require a 16-byte boundary; the
// unaligned ones do not.
inline SSERows SSELoadRows(const GeMatrix *matrix, bool aligned)
{
    const float *m = reinterpret_cast<const float *>(matrix);
    SSERows rows;
    if (aligned)
    {
        rows.right = _mm_load_ps(m + 0);
        rows.up = _mm_load_ps(m + 4);
        rows.at = _mm_load_ps(m + 8);
        rows.pos = _mm_load_ps(m + 12);
    }
    else
    {
        rows.right = _mm_loadu_ps(m + 0);
        rows.up = _mm_loadu_ps(m + 4);
        rows.at = _mm_loadu_ps(m + 8);
        rows.pos = _mm_loadu_ps(m + 12);
    }
    rows.right = SSEClearFourth(rows.right);
    rows.up = SSEClearFourth(rows.up);
    rows.at = SSEClearFourth(rows.at);
    rows.pos = SSEClearFourth(rows.pos);
    return rows;
}

inline bool SSEIsAligned(const void *address)
{
    return (reinterpret_cast<GeUIntPtr>(address) & 15) == 0;
}

// The aligned routines' precondition: a matrix off a 16-byte boundary is
// reported, then served with unaligned loads and stores instead of faulting.
#define SSEALIGNEDCHECK(address, text)                                                             \
    (SSEIsAligned(address) ||                                                                      \
     (_geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__, text), false))

inline __m128 SSEDirection(const SSERows &rows, const GeV3d *in)
{
    // Computes x*right + y*up + z*at lane by lane, with no translation, as a direction needs.
    __m128 r = _mm_mul_ps(_mm_set1_ps(in->x), rows.right);
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(in->y), rows.up));
    return _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(in->z), rows.at));
}

inline __m128 SSEPoint(const SSERows &rows, const GeV3d *in)
{
    // Adds the translation row. For example, with identity rows and pos (5, 6, 7), the point (1,
    // 2, 3) gives (6, 8, 10), while SSEDirection alone gives (1, 2, 3).
    return _mm_add_ps(SSEDirection(rows, in), rows.pos);
}

// 8-byte store of x and y, 4-byte store of z.
inline void SSEStorePair(GeV3d *out, __m128 v)
{
    // Only 12 bytes are written, so packed GeV3d arrays are never overrun by a 16-byte store.
    _mm_storel_pi(reinterpret_cast<__m64 *>(out), v);
    _mm_store_ss(&out->z, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)));
}

// Three 4-byte stores.
inline void SSEStoreSingles(GeV3d *out, __m128 v)
{
    // Writes the same 12 bytes as SSEStorePair, as three single-float stores.
    _mm_store_ss(&out->x, v);
    _mm_store_ss(&out->y, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ss(&out->z, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)));
}

// Passed as template arguments, so the product and the store are inlined into the loop.
typedef __m128 (*SSEProduct)(const SSERows &rows, const GeV3d *in);
typedef void (*SSEStore)(GeV3d *out, __m128 v);

// The count-down loop of every array routine: one vector before each test.
template <SSEProduct product, SSEStore store>
inline void SSETransformArray(GeV3d *out, const GeV3d *in, GeInt32 count, const SSERows &rows)
{
    // The do-while transforms one vector before testing the count, so a count of 0 or below still
    // writes one output; in and out advance one GeV3d per pass.
    do
    {
        store(out++, product(rows, in++));
    } while (--count > 0);
}

// Computes dst = A x B with row vectors: each row of A is transformed through B, the first three
// as directions and pos as a point.
inline void SSEMultiply(GeMatrix *dst, const GeMatrix *matA, const GeMatrix *matB, bool aligned)
{
    // All of B's rows and A's rows are read before any store, so dst may be the same matrix as
    // matA or matB.
    const SSERows b = SSELoadRows(matB, aligned);
    const GeV3d r = matA->right, u = matA->up, a = matA->at, p = matA->pos;
    __m128 rows[4] = {SSEDirection(b, &r), SSEDirection(b, &u), SSEDirection(b, &a),
                      SSEPoint(b, &p)};
    // Read before the stores overwrite dst, which may be matA or matB.
    const GeUInt32 flags = matA->flags & matB->flags;
    float *d = reinterpret_cast<float *>(dst);
    // Whole 16-byte rows are stored, fourth lanes included, so each row's fourth word receives its
    // z.
    if (aligned)
    {
        for (int i = 0; i < 4; i++)
            _mm_store_ps(d + 4 * i, rows[i]);
    }
    else
    {
        for (int i = 0; i < 4; i++)
            _mm_storeu_ps(d + 4 * i, rows[i]);
    }
    // The stores put each row's z into its fourth word; the first row's
    // fourth word is the flags word.
    dst->flags = flags;
}

} // namespace

void _geIntelSSEV3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix)
{
    // The unchecked routines choose aligned or unaligned loads from the matrix address. The output
    // always goes through the 12-byte stores, so the output needs no alignment.
    SSEStorePair(pointOut, SSEPoint(SSELoadRows(matrix, SSEIsAligned(matrix)), pointIn));
}

void _geIntelSSEV3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                                   const GeMatrix *matrix)
{
    // The rows are loaded once and serve the whole array.
    SSETransformArray<SSEPoint, SSEStorePair>(pointsOut, pointsIn, numPoints,
                                              SSELoadRows(matrix, SSEIsAligned(matrix)));
}

void _geIntelSSEV3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn,
                                   const GeMatrix *matrix)
{
    SSEStorePair(vectorOut, SSEDirection(SSELoadRows(matrix, SSEIsAligned(matrix)), vectorIn));
}

void _geIntelSSEV3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn,
                                    GeInt32 numPoints, const GeMatrix *matrix)
{
    SSETransformArray<SSEDirection, SSEStorePair>(vectorsOut, vectorsIn, numPoints,
                                                  SSELoadRows(matrix, SSEIsAligned(matrix)));
}

void _geIntelSSEP4V3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn,
                                    const GeMatrix *matrix)
{
    // The P4 variants compute the same values as the routines above and differ only in writing the
    // output with three single-float stores.
    SSEStoreSingles(pointOut, SSEPoint(SSELoadRows(matrix, SSEIsAligned(matrix)), pointIn));
}

void _geIntelSSEP4V3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn,
                                     GeInt32 numPoints, const GeMatrix *matrix)
{
    SSETransformArray<SSEPoint, SSEStoreSingles>(pointsOut, pointsIn, numPoints,
                                                 SSELoadRows(matrix, SSEIsAligned(matrix)));
}

void _geIntelSSEP4V3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn,
                                     const GeMatrix *matrix)
{
    SSEStoreSingles(vectorOut,
                    SSEDirection(SSELoadRows(matrix, SSEIsAligned(matrix)), vectorIn));
}

void _geIntelSSEP4V3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn,
                                      GeInt32 numPoints, const GeMatrix *matrix)
{
    SSETransformArray<SSEDirection, SSEStoreSingles>(vectorsOut, vectorsIn, numPoints,
                                                     SSELoadRows(matrix, SSEIsAligned(matrix)));
}

void _geIntelSSEV3dTransformPointAlignedMatrix(GeV3d *pointOut, const GeV3d *pointIn,
                                               const GeMatrix *matrix)
{
    // A misaligned matrix is reported, then served with unaligned loads instead of faulting.
    const bool aligned = SSEALIGNEDCHECK(matrix, "GEMATRIXALIGNMENT( matrix )");
    SSEStorePair(pointOut, SSEPoint(SSELoadRows(matrix, aligned), pointIn));
}

void _geIntelSSEV3dTransformPointsAlignedMatrix(GeV3d *pointsOut, const GeV3d *pointsIn,
                                                GeInt32 numPoints, const GeMatrix *matrix)
{
    const bool aligned = SSEALIGNEDCHECK(matrix, "GEMATRIXALIGNMENT( matrix )");
    SSETransformArray<SSEPoint, SSEStorePair>(pointsOut, pointsIn, numPoints,
                                              SSELoadRows(matrix, aligned));
}

void _geIntelSSEV3dTransformVectorAlignedMatrix(GeV3d *vectorOut, const GeV3d *vectorIn,
                                                const GeMatrix *matrix)
{
    const bool aligned = SSEALIGNEDCHECK(matrix, "GEMATRIXALIGNMENT( matrix )");
    SSEStorePair(vectorOut, SSEDirection(SSELoadRows(matrix, aligned), vectorIn));
}

void _geIntelSSEV3dTransformVectorsAlignedMatrix(GeV3d *vectorsOut, const GeV3d *vectorsIn,
                                                 GeInt32 numPoints, const GeMatrix *matrix)
{
    const bool aligned = SSEALIGNEDCHECK(matrix, "GEMATRIXALIGNMENT( matrix )");
    // The aligned array routines check the matrix once and use that choice for every vector.
    SSETransformArray<SSEDirection, SSEStorePair>(vectorsOut, vectorsIn, numPoints,
                                                  SSELoadRows(matrix, aligned));
}

void _geIntelSSEMatrixMultiply(GeMatrix *dstMat, const GeMatrix *matA, const GeMatrix *matB)
{
    // A prefetch hint only; it changes no result.
    _mm_prefetch(reinterpret_cast<const char *>(matA), _MM_HINT_T0);
    // Aligned loads and stores are used only when all three matrices sit on 16-byte boundaries;
    // otherwise all of them go unaligned.
    const bool aligned = SSEIsAligned(dstMat) && SSEIsAligned(matA) && SSEIsAligned(matB);
    SSEMultiply(dstMat, matA, matB, aligned);
}

void _geIntelSSEAlignedMatrixMultiply(GeMatrix *dstMat, const GeMatrix *matA,
                                      const GeMatrix *matB)
{
    // Each matrix is checked and reported on its own; any misaligned one makes every load and
    // store unaligned.
    const bool dstAligned = SSEALIGNEDCHECK(dstMat, "GEMATRIXALIGNMENT( dstMat )");
    const bool aAligned = SSEALIGNEDCHECK(matA, "GEMATRIXALIGNMENT( matA )");
    const bool bAligned = SSEALIGNEDCHECK(matB, "GEMATRIXALIGNMENT( matB )");
    SSEMultiply(dstMat, matA, matB, dstAligned && aAligned && bAligned);
}

#else // no SSE: the routines compute the same products in plain code

void _geIntelSSEV3dTransformPoint(GeV3d *o, const GeV3d *i, const GeMatrix *m)
{
    // Without SSE, each routine forwards to the x87 routine for the same product. The P4 and
    // aligned variants forward to the same routines, since store pattern and alignment then make
    // no difference.
    _geX87V3dTransformPoint(o, i, m);
}
void _geIntelSSEV3dTransformPoints(GeV3d *o, const GeV3d *i, GeInt32 n, const GeMatrix *m)
{
    _geX87V3dTransformPoints(o, i, n, m);
}
void _geIntelSSEV3dTransformVector(GeV3d *o, const GeV3d *i, const GeMatrix *m)
{
    _geX87V3dTransformVector(o, i, m);
}
void _geIntelSSEV3dTransformVectors(GeV3d *o, const GeV3d *i, GeInt32 n, const GeMatrix *m)
{
    _geX87V3dTransformVectors(o, i, n, m);
}
void _geIntelSSEP4V3dTransformPoint(GeV3d *o, const GeV3d *i, const GeMatrix *m)
{
    _geX87V3dTransformPoint(o, i, m);
}
void _geIntelSSEP4V3dTransformPoints(GeV3d *o, const GeV3d *i, GeInt32 n, const GeMatrix *m)
{
    _geX87V3dTransformPoints(o, i, n, m);
}
void _geIntelSSEP4V3dTransformVector(GeV3d *o, const GeV3d *i, const GeMatrix *m)
{
    _geX87V3dTransformVector(o, i, m);
}
void _geIntelSSEP4V3dTransformVectors(GeV3d *o, const GeV3d *i, GeInt32 n, const GeMatrix *m)
{
    _geX87V3dTransformVectors(o, i, n, m);
}
void _geIntelSSEV3dTransformPointAlignedMatrix(GeV3d *o, const GeV3d *i, const GeMatrix *m)
{
    _geX87V3dTransformPoint(o, i, m);
}
void _geIntelSSEV3dTransformPointsAlignedMatrix(GeV3d *o, const GeV3d *i, GeInt32 n,
                                                const GeMatrix *m)
{
    _geX87V3dTransformPoints(o, i, n, m);
}
void _geIntelSSEV3dTransformVectorAlignedMatrix(GeV3d *o, const GeV3d *i, const GeMatrix *m)
{
    _geX87V3dTransformVector(o, i, m);
}
void _geIntelSSEV3dTransformVectorsAlignedMatrix(GeV3d *o, const GeV3d *i, GeInt32 n,
                                                 const GeMatrix *m)
{
    _geX87V3dTransformVectors(o, i, n, m);
}
// Leaves the same words as the SSE multiply: the flags both inputs share, and each later row's z
// bits in its pad word.
static void PlainMultiply(GeMatrix *dst, const GeMatrix *a, const GeMatrix *b)
{
    // Read before dst is written, since dst may be a or b.
    const GeUInt32 flags = a->flags & b->flags;
    _geX87MatrixMultiply(dst, a, b);
    dst->flags = flags;
    // The SSE stores leave each row's z in its fourth word; these three copies put the same bits
    // in the same places.
    dst->pad1 = *reinterpret_cast<const GeUInt32 *>(&dst->up.z);
    dst->pad2 = *reinterpret_cast<const GeUInt32 *>(&dst->at.z);
    dst->pad3 = *reinterpret_cast<const GeUInt32 *>(&dst->pos.z);
}
void _geIntelSSEMatrixMultiply(GeMatrix *d, const GeMatrix *a, const GeMatrix *b)
{
    // Both multiply entries share PlainMultiply, since alignment plays no part in the plain
    // product.
    PlainMultiply(d, a, b);
}
void _geIntelSSEAlignedMatrixMultiply(GeMatrix *d, const GeMatrix *a, const GeMatrix *b)
{
    PlainMultiply(d, a, b);
}

#endif
