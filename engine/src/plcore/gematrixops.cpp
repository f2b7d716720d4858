// gematrixops.cpp - the matrix module's transforming operations: rotation,
// scaling, translation and general transforms, each combined with the matrix
// by replacing it, applying first (pre-concatenate) or applying last
// (post-concatenate).
#include "plcore/gematrix.h"

#include <cmath>

#include "plcore/gematriximpl.h"

// pi / 180 as a GeReal.
#define DEGTORAD ((GeReal)0.017453292)

static BOOL CombineModeValid(GeCombineMode combineOp);
static void CombineWith(GeMatrix *matrix, const GeMatrix *transform, GeCombineMode combineOp);

// Takes the angle in degrees and an axis of any nonzero length, normalizes the axis, and hands one
// minus cosine and the sine to GeMatrixRotateOneMinusCosineSine, which checks combineOp and does
// the combining. For example, 90 degrees gives about 1.5708 radians, cosine 0 and sine 1, so
// oneMinusCosine is 1.
GeMatrix *GeMatrixRotate(GeMatrix *matrix, const GeV3d *axis, GeReal angle,
                         GeCombineMode combineOp)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(matrix, NULL);
    GECHECK(axis, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));

    GeV3d unitAxis;
    _geV3dNormalize(&unitAxis, axis);
    const GeReal radians = angle * DEGTORAD;
    const GeReal cosine = std::cos(radians);
    const GeReal sine = std::sin(radians);
    // A refused combine mode is reported by the call; the matrix is returned as is.
    GeMatrixRotateOneMinusCosineSine(matrix, &unitAxis, (GeReal)1 - cosine, sine, combineOp);
    return matrix;
}

// Serves callers that already hold the cosine and sine. unitAxis must already be unit length,
// because the row formulas below use its components without normalizing; the debug asserts after
// them catch a non-unit axis or a k and s not taken from one angle.
GeMatrix *GeMatrixRotateOneMinusCosineSine(GeMatrix *matrix, const GeV3d *unitAxis,
                                           GeReal oneMinusCosine, GeReal sine,
                                           GeCombineMode combineOp)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(matrix, NULL);
    GECHECK(unitAxis, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    if (!CombineModeValid(combineOp))
    {
        GEERROR(E_GE_BADPARAM, "Invalid combination type");
        return NULL;
    }

    const GeReal x = unitAxis->x;
    const GeReal y = unitAxis->y;
    const GeReal z = unitAxis->z;
    const GeReal k = oneMinusCosine;
    const GeReal s = sine;

    GeMatrix rotation;
    // For axis (0,0,1) with k 1 and s 1, right becomes (0,1,0), up becomes (-1,0,0) and at stays
    // (0,0,1), so the x axis turns onto y.
    rotation.right = { (GeReal)1 - ((GeReal)1 - x * x) * k, x * y * k + z * s, x * z * k - y * s };
    rotation.up = { x * y * k - z * s, (GeReal)1 - ((GeReal)1 - y * y) * k, y * z * k + x * s };
    rotation.at = { x * z * k + y * s, y * z * k - x * s, (GeReal)1 - ((GeReal)1 - z * z) * k };
    // A zero position makes the rotation turn about the origin, so combining it adds no
    // translation of its own.
    rotation.pos = { (GeReal)0, (GeReal)0, (GeReal)0 };
    rotation.flags = geMATRIXORTHONORMAL;
    rotation.pad1 = rotation.pad2 = rotation.pad3 = 0;

    GEASSERT(geMatrixIsNormal(&rotation, _NORMAL_TOL));
    GEASSERT(geMatrixIsOrthogonal(&rotation, _ORTHOGONAL_TOL));
    // Requiring a determinant near 1 rather than -1 rules out a reflection that would pass the
    // orthogonality check.
    GEASSERT(_geMatrixDeterminant(&rotation) >= ((GeReal)1 - _IDENTITY_TOL));

    CombineWith(matrix, &rotation, combineOp);
    return matrix;
}

GeMatrix *GeMatrixScale(GeMatrix *matrix, const GeV3d *scale, GeCombineMode combineOp)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(matrix, NULL);
    GECHECK(scale, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    if (!CombineModeValid(combineOp))
    {
        GEERROR(E_GE_BADPARAM, "Invalid combination type");
        return NULL;
    }

    // Applied first, the scale stretches only the basis rows and leaves pos alone. Applied last,
    // it scales the x, y and z of every row, pos included, so a scale of (2,1,1) turns pos (3,4,0)
    // into (6,4,0).
    switch (combineOp)
    {
    case geCOMBINEREPLACE:
        GeMatrixSetIdentity(matrix);
        matrix->right.x = scale->x;
        matrix->up.y = scale->y;
        matrix->at.z = scale->z;
        break;
    case geCOMBINEPRECONCAT:
        GeV3dScale(&matrix->right, &matrix->right, scale->x);
        GeV3dScale(&matrix->up, &matrix->up, scale->y);
        GeV3dScale(&matrix->at, &matrix->at, scale->z);
        break;
    case geCOMBINEPOSTCONCAT:
    {
        GeV3d *rows[4] = { &matrix->right, &matrix->up, &matrix->at, &matrix->pos };
        for (GeV3d *row : rows)
        {
            row->x *= scale->x;
            row->y *= scale->y;
            row->z *= scale->z;
        }
        break;
    }
    }
    // Cleared for any scale, even (1,1,1), since the factors are never examined.
    matrix->flags &= ~(GeUInt32)(geMATRIXORTHONORMAL | geMATRIXIDENTITY);
    return matrix;
}

GeMatrix *GeMatrixTranslate(GeMatrix *matrix, const GeV3d *translation, GeCombineMode combineOp)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(matrix, NULL);
    GECHECK(translation, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    if (!CombineModeValid(combineOp))
    {
        GEERROR(E_GE_BADPARAM, "Invalid combination type");
        return NULL;
    }

    switch (combineOp)
    {
    case geCOMBINEREPLACE:
        GeMatrixSetIdentity(matrix);
        matrix->pos = *translation;
        break;
    case geCOMBINEPRECONCAT:
        // The translation applies first, so it moves along the matrix's axes.
        GeV3dIncrementScaled(&matrix->pos, &matrix->right, translation->x);
        GeV3dIncrementScaled(&matrix->pos, &matrix->up, translation->y);
        GeV3dIncrementScaled(&matrix->pos, &matrix->at, translation->z);
        break;
    case geCOMBINEPOSTCONCAT:
        // Applied last, the translation is added as it is: with right (2,0,0), a translation x of
        // 1 adds (1,0,0) here but (2,0,0) in the preconcat case.
        GeV3dAdd(&matrix->pos, &matrix->pos, translation);
        break;
    }
    // A translation leaves the axes untouched, so the orthonormal flag stays; the identity flag is
    // cleared even for a zero translation.
    matrix->flags &= ~(GeUInt32)geMATRIXIDENTITY;
    return matrix;
}

GeMatrix *GeMatrixTransform(GeMatrix *matrix, const GeMatrix *transform, GeCombineMode combineOp)
{
    GECHECK(matrixModule.numInstances, NULL);
    GECHECK(matrix, NULL);
    GECHECK(transform, NULL);
    GEASSERT(GEMATRIXALIGNMENT(matrix));
    GEASSERT(GEMATRIXALIGNMENT(transform));
    GEASSERT(matrix != transform);
    if (!CombineModeValid(combineOp))
    {
        GEERROR(E_GE_BADPARAM, "Invalid combination type");
        return NULL;
    }
    CombineWith(matrix, transform, combineOp);
    return matrix;
}

static BOOL CombineModeValid(GeCombineMode combineOp)
{
    return combineOp == geCOMBINEREPLACE || combineOp == geCOMBINEPRECONCAT ||
           combineOp == geCOMBINEPOSTCONCAT;
}

// Preconcat multiplies transform by matrix and postconcat multiplies matrix by transform. Each
// writes into a separate product that is then copied back, so the multiply never writes into a
// matrix it is reading.
static void CombineWith(GeMatrix *matrix, const GeMatrix *transform, GeCombineMode combineOp)
{
    // The product starts as the matrix so that its fourth words stay as they were.
    GeMatrix product = *matrix;
    switch (combineOp)
    {
    case geCOMBINEREPLACE:
        *matrix = *transform;
        break;
    case geCOMBINEPRECONCAT:
        GeMatrixMultiply(&product, transform, matrix);
        *matrix = product;
        break;
    case geCOMBINEPOSTCONCAT:
        GeMatrixMultiply(&product, matrix, transform);
        *matrix = product;
        break;
    }
}
