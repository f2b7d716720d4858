// gematrix.h - the engine's matrix module: GeMatrix, a 4x3 affine transform of
// row vectors with a flags word of hints (normal, orthogonal, identity), and
// every operation on it: creation from a free list, multiplication through a
// replaceable routine, rotation, scaling, translation and general transforms
// with three combine modes, inversion, orthonormalisation, classification and
// the query of a matrix's rotation.
#ifndef GEMATRIX_H
#define GEMATRIX_H

#include "plcore/getypes.h"
#include "plcore/gevector.h"

// Four rows of four 32-bit words, so that a processor routine can load a row as
// one 16-byte vector. The word after right is the flags word; the other three
// fourth words carry nothing but travel with copies.
struct GeMatrix
{
    GeV3d right;
    GeUInt32 flags;
    GeV3d up;
    GeUInt32 pad1;
    GeV3d at;
    GeUInt32 pad2;
    GeV3d pos;
    GeUInt32 pad3;
};

enum GeMatrixType : GeInt32
{
    geMATRIXNORMAL = 0x00000001,
    geMATRIXORTHOGONAL = 0x00000002,
    geMATRIXORTHONORMAL = 0x00000003,
    geMATRIXIDENTITY = 0x00020000
};

// How a transform combines with the matrix it is applied to.
enum GeCombineMode : GeInt32
{
    geCOMBINEREPLACE = 0,     // the matrix becomes the new transform
    geCOMBINEPRECONCAT = 1,   // matrix := new x matrix (new applies first)
    geCOMBINEPOSTCONCAT = 2   // matrix := matrix x new (new applies last)
};

// Optimisation flag of the module: shortcuts for matrices flagged identity.
#define geMATRIXOPTIMIZEIDENTITY 0x00020000

struct GeMatrixTolerance
{
    GeReal Normal;
    GeReal Orthogonal;
    GeReal Identity;
};

// Matrices need only the alignment of their words.
#define GEMATRIXALIGNMENT(m) ((((GeUIntPtr)(m)) & 3) == 0)

// The multiply routine: dst := matA x matB (matA applies first), rows only.
typedef void (*GeMatrixMultiplyFn)(GeMatrix *dst, const GeMatrix *matA, const GeMatrix *matB);

// The module's block inside the engine instance.
struct GeMatrixGlobals
{
    GeFreeList *matrixFreeList;
    GeUInt32 optimizations;
    GeMatrixMultiplyFn multiplyMatrix;
    GeMatrixTolerance tolerance;
};

extern GeModuleInfo matrixModule;

#define GEMATRIXGLOBAL(var) (GEMODULEGLOBALS(GeMatrixGlobals, matrixModule)->var)

GeMatrix *GeMatrixCreate(void);
BOOL GeMatrixDestroy(GeMatrix *matrix);
// Entries per block and blocks preallocated of the matrix free list; takes
// effect at the module's next open.
BOOL GeMatrixSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);

GeMatrix *GeMatrixSetIdentity(GeMatrix *matrix);
GeMatrix *GeMatrixCopy(GeMatrix *dst, const GeMatrix *src);
GeV3d *GeMatrixGetRight(GeMatrix *matrix);
GeV3d *GeMatrixGetUp(GeMatrix *matrix);
GeV3d *GeMatrixGetAt(GeMatrix *matrix);
GeV3d *GeMatrixGetPos(GeMatrix *matrix);

GeMatrix *GeMatrixMultiply(GeMatrix *dst, const GeMatrix *src1, const GeMatrix *src2);
GeMatrix *GeMatrixRotate(GeMatrix *matrix, const GeV3d *axis, GeReal angle,
                         GeCombineMode combineOp);
GeMatrix *GeMatrixRotateOneMinusCosineSine(GeMatrix *matrix, const GeV3d *unitAxis,
                                           GeReal oneMinusCosine, GeReal sine,
                                           GeCombineMode combineOp);
GeMatrix *GeMatrixScale(GeMatrix *matrix, const GeV3d *scale, GeCombineMode combineOp);
GeMatrix *GeMatrixTranslate(GeMatrix *matrix, const GeV3d *translation, GeCombineMode combineOp);
GeMatrix *GeMatrixTransform(GeMatrix *matrix, const GeMatrix *transform, GeCombineMode combineOp);
GeMatrix *GeMatrixInvert(GeMatrix *dst, const GeMatrix *src);
GeMatrix *GeMatrixOrthoNormalize(GeMatrix *dst, const GeMatrix *src);
GeMatrix *GeMatrixOptimize(GeMatrix *matrix, const GeMatrixTolerance *tolerance);
GeMatrix *GeMatrixUpdate(GeMatrix *matrix);
const GeMatrix *GeMatrixQueryRotate(const GeMatrix *matrix, GeV3d *unitAxis, GeReal *angle,
                                    GeV3d *center);

BOOL GeEngineGetMatrixTolerances(GeMatrixTolerance *tolerance);
BOOL GeEngineSetMatrixTolerances(const GeMatrixTolerance *tolerance);

// Measures of the 3x3 part used by the classification.
GeReal _geMatrixDeterminant(const GeMatrix *matrix);
GeReal _geMatrixNormalError(const GeMatrix *matrix);
GeReal _geMatrixOrthogonalError(const GeMatrix *matrix);
GeReal _geMatrixIdentityError(const GeMatrix *matrix);

// Installs the multiply routine; NULL installs the portable one.
BOOL _geMatrixSetMultFn(GeMatrixMultiplyFn multMat);
BOOL _geMatrixSetOptimizations(GeInt32 optimizeFlags);

// Module open and close, called as engine plugin constructor and destructor.
void *_geMatrixOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geMatrixClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
