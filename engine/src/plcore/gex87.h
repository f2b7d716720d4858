// gex87.h - processor-specific transform and multiply routines that the
// driver installs in place of the portable ones at engine start (SSE, SSE
// with 4-byte stores for SSE2 processors, and plain floating-point "x87"
// routines), and the floating-point control-word routines.
//
// Every transform routine computes x*right + y*up + z*at (+ pos for points)
// over GeV3d arrays with a 12-byte stride; the fourth word of a matrix row is
// never used. Array routines require numPoints >= 1.
#ifndef GEX87_H
#define GEX87_H

#include "plcore/getypes.h"
#include "plcore/gematrix.h"
#include "plcore/gevector.h"

// SSE set: row loads (aligned when the matrix is 16-byte aligned), 8-byte
// store of x, y and 4-byte store of z.
void _geIntelSSEV3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix);
void _geIntelSSEV3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                                   const GeMatrix *matrix);
void _geIntelSSEV3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn,
                                   const GeMatrix *matrix);
void _geIntelSSEV3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn,
                                    GeInt32 numPoints, const GeMatrix *matrix);

// SSE2 set: as the SSE set with three separate 4-byte stores per vector.
void _geIntelSSEP4V3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn,
                                    const GeMatrix *matrix);
void _geIntelSSEP4V3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn,
                                     GeInt32 numPoints, const GeMatrix *matrix);
void _geIntelSSEP4V3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn,
                                     const GeMatrix *matrix);
void _geIntelSSEP4V3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn,
                                      GeInt32 numPoints, const GeMatrix *matrix);

// Aligned-matrix variants: the matrix must be 16-byte aligned.
void _geIntelSSEV3dTransformPointAlignedMatrix(GeV3d *pointOut, const GeV3d *pointIn,
                                               const GeMatrix *matrix);
void _geIntelSSEV3dTransformPointsAlignedMatrix(GeV3d *pointsOut, const GeV3d *pointsIn,
                                                GeInt32 numPoints, const GeMatrix *matrix);
void _geIntelSSEV3dTransformVectorAlignedMatrix(GeV3d *vectorOut, const GeV3d *vectorIn,
                                                const GeMatrix *matrix);
void _geIntelSSEV3dTransformVectorsAlignedMatrix(GeV3d *vectorsOut, const GeV3d *vectorsIn,
                                                 GeInt32 numPoints, const GeMatrix *matrix);

// dst = matA x matB with flags matA.flags AND matB.flags; each of the first
// three rows' fourth word receives that row's z.
void _geIntelSSEMatrixMultiply(GeMatrix *dstMat, const GeMatrix *matA, const GeMatrix *matB);
// As above; all three matrices must be 16-byte aligned.
void _geIntelSSEAlignedMatrixMultiply(GeMatrix *dstMat, const GeMatrix *matA,
                                      const GeMatrix *matB);

// Plain floating-point set.
void _geX87V3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix);
void _geX87V3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                              const GeMatrix *matrix);
void _geX87V3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn, const GeMatrix *matrix);
void _geX87V3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn, GeInt32 numPoints,
                               const GeMatrix *matrix);

// dst = matA x matB, the twelve reals only (no flags, no fourth words).
void _geX87MatrixMultiply(GeMatrix *dstMat, const GeMatrix *matA, const GeMatrix *matB);
// The same product, three rows in a loop and the position row after.
void _geX87MatrixMultiplyAlt(GeMatrix *dstMat, const GeMatrix *matA, const GeMatrix *matB);

// x87 control word: set 24-bit precision with all six exceptions masked,
// saving the word first; restore the saved word; force the setting again
// without saving. The rounding bits are left as they are.
void _geX87SetSinglePrecision(void);
void _geX87RestoreControlWord(void);
void _geX87ForceSinglePrecision(void);

#endif
