// gematriximpl.h - what the matrix module's source files share: the tolerance
// tests behind its assertions, the generic inverse and the argument check that
// reports and leaves a function.
#ifndef GEMATRIXIMPL_H
#define GEMATRIXIMPL_H

#include "plcore/gematrix.h"
#include "plcore/gedebug.h"

// The module's tolerances, named as the assertions print them.
#define _NORMAL_TOL (GEMATRIXGLOBAL(tolerance).Normal)
#define _ORTHOGONAL_TOL (GEMATRIXGLOBAL(tolerance).Orthogonal)
#define _IDENTITY_TOL (GEMATRIXGLOBAL(tolerance).Identity)

#define geMatrixIsNormal(m, tol) (_geMatrixNormalError(m) <= (tol))
#define geMatrixIsOrthogonal(m, tol) (_geMatrixOrthogonalError(m) <= (tol))
#define geMatrixIsIdentity(m, tol) (_geMatrixIdentityError(m) <= (tol))

// The inverse of any matrix by its adjugate; a zero determinant divides by 1.
// Leaves dst's flags 0; dst may not be src.
void _geMatrixInvertGeneric(GeMatrix *dst, const GeMatrix *src);

#endif
