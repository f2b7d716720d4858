// d3d9vertexshaderutils.cpp - the active world matrix and what is derived
// from it. Derivatives are cached through pointers cleared by every set of
// the active world; the view-projection product is cached through the
// driver's pointer, which its camera begin-update clears. Absent and
// identity worlds copy instead of multiplying; orthonormal worlds invert by
// transposition.
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"

#include "driver/d3d9/d3d9frame.h"
#include "plcore/gedebug.h"
#include "plcore/gematriximpl.h"
#include "platform/d3dx9.h"

// Module state.
namespace
{
// Pointers compared against this object's address mean the identity: callers then copy the input
// instead of transforming it.
const D3DXMATRIX IdentityMatrix = {{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}};

// The caller's matrix itself, not a copy. Its flags are read on every query, so it must outlive
// its time as the active world. NULL stands for the identity world.
const GeMatrix *D3D9ActiveTransform = NULL;
// Written only when a non-NULL world is set. It is read only while D3D9ActiveTransform is
// non-NULL, so a stale value is never used.
D3DXMATRIX ActiveWorld = IdentityMatrix; // the active world in Direct3D form
// These three pointers are the per-world caches. NULL means not yet derived.
const D3DXMATRIX *InverseWorld = NULL;   // NULL, the identity or InverseWorldStorage
const D3DXMATRIX *LocalNormal = NULL;    // NULL, the identity, InverseWorldStorage or OrthoInverseStorage
const D3DXMATRIX *OrthoWorld = NULL;     // NULL or OrthoWorldStorage
D3DXMATRIX InverseWorldStorage = IdentityMatrix;
D3DXMATRIX OrthoInverseStorage = IdentityMatrix;
D3DXMATRIX OrthoWorldStorage = IdentityMatrix;
// Backing storage for the driver's view-projection cache pointer.
D3DXMATRIX ViewProjection = IdentityMatrix;

BOOL WorldAbsentOrIdentity(void);
BOOL WorldOrthonormal(void);
void ToDirect3D(D3DMATRIX *out, const GeMatrix *matrix);
void ToEngine(GeMatrix *out, const D3DMATRIX *matrix);
D3DXMATRIX *AsD3DX(D3DMATRIX *matrix);
const D3DXMATRIX *ViewProjectionMatrix(void);
const D3DXMATRIX *NormalizedWorld(void);
void ReportOffIdentity(void);
void DeriveInverseWorld(BOOL withLocalNormal);
void TransposeProduct(D3DMATRIX *out, const D3DXMATRIX *left, const GeMatrix *matrix);
} // namespace

// All three derived caches are cleared even when the same pointer is set again. Re-setting
// therefore picks up an edited matrix.
void _geD3D9VSSetActiveWorldMatrix(const GeMatrix *matrix)
{
    D3D9ActiveTransform = matrix;
    if (matrix)
        ToDirect3D(&ActiveWorld, matrix);
    InverseWorld = NULL;
    LocalNormal = NULL;
    OrthoWorld = NULL;
}

// With no world the result is (V P)^T, the world taken as the identity. Otherwise W is multiplied
// with the cached V P and the product transposed in one call.
void _geD3D9VSGetComposedTransformMatrix(D3DMATRIX *worldViewMatrix)
{
    GECHECK(worldViewMatrix != NULL, );
    const D3DXMATRIX *viewProjection = ViewProjectionMatrix();
    if (!D3D9ActiveTransform)
        D3DXMatrixTranspose(AsD3DX(worldViewMatrix), viewProjection);
    else
        D3DXMatrixMultiplyTranspose(AsD3DX(worldViewMatrix), &ActiveWorld, viewProjection);
}

void _geD3D9VSGetWorldViewTransposedMatrix(D3DMATRIX *worldViewMatrix)
{
    GECHECK(worldViewMatrix != NULL, );
    if (!D3D9ActiveTransform)
        D3DXMatrixTranspose(AsD3DX(worldViewMatrix), AsD3DX(&_geD3D9ViewMatrix));
    else
        D3DXMatrixMultiplyTranspose(AsD3DX(worldViewMatrix), &ActiveWorld, AsD3DX(&_geD3D9ViewMatrix));
}

// The fourth column is reset to 0, 0, 0, 1 only on the multiplied path. The no-world branch
// returns the view matrix with its own fourth column as it stands.
void _geD3D9VSGetWorldViewMatrix(D3DMATRIX *worldViewMatrix)
{
    GECHECK(worldViewMatrix != NULL, );
    if (!D3D9ActiveTransform)
    {
        *worldViewMatrix = _geD3D9ViewMatrix;
        return;
    }
    D3DXMatrixMultiply(AsD3DX(worldViewMatrix), &ActiveWorld, AsD3DX(&_geD3D9ViewMatrix));
    for (int row = 0; row < 4; row++)
        worldViewMatrix->m[row][3] = row == 3 ? 1.0f : 0.0f;
}

// Passing TRUE also fixes LocalNormal in the identity case, so a later normal query skips its own
// identity test.
void _geD3D9VSGetInverseWorldMatrix(D3DMATRIX *worldMatrix)
{
    GECHECK(worldMatrix != NULL, );
    DeriveInverseWorld(TRUE);
    *worldMatrix = *InverseWorld;
}

void _geD3D9VSGetWorldMultiplyMatrix(GeMatrix *worldMatrix, const GeMatrix *matrix)
{
    GECHECK(worldMatrix != NULL, );
    if (!D3D9ActiveTransform)
        GeMatrixCopy(worldMatrix, matrix);
    else
        GeMatrixMultiply(worldMatrix, D3D9ActiveTransform, matrix);
}

// A world flagged identity passes a NULL left, so the result is just m transposed with its fourth
// column forced.
void _geD3D9VSGetWorldMultiplyTransposeMatrix(D3DMATRIX *worldMatrix, const GeMatrix *matrix)
{
    GECHECK(worldMatrix != NULL, );
    TransposeProduct(worldMatrix, WorldAbsentOrIdentity() ? NULL : &ActiveWorld, matrix);
}

void _geD3D9VSGetWorldViewMultiplyTransposeMatrix(D3DMATRIX *worldViewMatrix, const GeMatrix *matrix)
{
    GECHECK(worldViewMatrix != NULL, );
    // Starts as V and becomes W V unless the world is absent or flagged identity.
    D3DXMATRIX left = *AsD3DX(&_geD3D9ViewMatrix);
    if (!WorldAbsentOrIdentity())
        D3DXMatrixMultiply(&left, &ActiveWorld, AsD3DX(&_geD3D9ViewMatrix));
    TransposeProduct(worldViewMatrix, &left, matrix);
}

void _geD3D9VSGetWorldNormalizedMultiplyTransposeMatrix(D3DMATRIX *worldMatrix, const GeMatrix *matrix)
{
    GECHECK(worldMatrix != NULL, );
    TransposeProduct(worldMatrix, WorldAbsentOrIdentity() ? NULL : NormalizedWorld(), matrix);
}

void _geD3D9VSGetWorldNormalizedViewMultiplyTransposeMatrix(D3DMATRIX *worldViewMatrix, const GeMatrix *matrix)
{
    GECHECK(worldViewMatrix != NULL, );
    D3DXMATRIX left = *AsD3DX(&_geD3D9ViewMatrix);
    if (!WorldAbsentOrIdentity())
        D3DXMatrixMultiply(&left, NormalizedWorld(), AsD3DX(&_geD3D9ViewMatrix));
    TransposeProduct(worldViewMatrix, &left, matrix);
}

void _geD3D9VSGetWorldNormalizedTransposeMatrix(D3DMATRIX *worldMatrix)
{
    GECHECK(worldMatrix != NULL, );
    if (WorldAbsentOrIdentity())
        *worldMatrix = IdentityMatrix;
    else
        D3DXMatrixTranspose(AsD3DX(worldMatrix), NormalizedWorld());
}

void _geD3D9VSGetProjectionTransposedMatrix(D3DMATRIX *projMatrix)
{
    GECHECK(projMatrix != NULL, );
    D3DXMatrixTranspose(AsD3DX(projMatrix), AsD3DX(&_geD3D9ProjectionMatrix));
}

// There are three cases, all cached in LocalNormal. An identity world uses the identity sentinel.
// An orthonormal world uses its inverse directly, which DeriveInverseWorld already set. A general
// world uses its inverse orthonormalised, so scaling does not change the normal's length.
void _geD3D9VSGetNormalInLocalSpace(const GeV3d *normalWorldSpace, GeV3d *normalLocalSpace)
{
    GECHECK(normalWorldSpace != NULL, );
    GECHECK(normalLocalSpace != NULL, );
    if (!LocalNormal && WorldAbsentOrIdentity())
    {
        ReportOffIdentity();
        LocalNormal = &IdentityMatrix;
    }
    else if (!LocalNormal)
    {
        DeriveInverseWorld(TRUE);
        // Still NULL only for a general world, because DeriveInverseWorld sets LocalNormal in its
        // other two cases. This also holds when the inverse was derived earlier by a point query.
        if (!LocalNormal)
        {
            // The orthonormalised general inverse.
            GeMatrix inverse, orthonormal;
            ToEngine(&inverse, InverseWorld);
            GeMatrixOrthoNormalize(&orthonormal, &inverse);
            ToDirect3D(&OrthoInverseStorage, &orthonormal);
            LocalNormal = &OrthoInverseStorage;
        }
    }
    // TransformNormal uses only the upper 3x3, so the inverse's translation row is ignored.
    if (LocalNormal == &IdentityMatrix)
        *normalLocalSpace = *normalWorldSpace;
    else
        D3DXVec3TransformNormal((D3DXVECTOR3 *)normalLocalSpace, (const D3DXVECTOR3 *)normalWorldSpace,
                                LocalNormal);
}

void _geD3D9VSGetPointInLocalSpace(const GeV3d *pointWorldSpace, GeV3d *pointLocalSpace)
{
    GECHECK(pointWorldSpace != NULL, );
    GECHECK(pointLocalSpace != NULL, );
    // FALSE leaves LocalNormal alone in the identity case, because a point needs only the inverse.
    // TransformCoord below also applies the translation.
    DeriveInverseWorld(FALSE);
    if (InverseWorld == &IdentityMatrix)
        *pointLocalSpace = *pointWorldSpace;
    else
        D3DXVec3TransformCoord((D3DXVECTOR3 *)pointLocalSpace, (const D3DXVECTOR3 *)pointWorldSpace, InverseWorld);
}

void _geD3D9VSGetRadiusInLocalSpace(GeReal radiusWorldSpace, GeReal *radiusLocalSpace)
{
    GECHECK(radiusLocalSpace != NULL, );
    // The NULL test must come first, because WorldOrthonormal dereferences the world unchecked.
    // Absent and orthonormal worlds do not scale, so the radius is kept.
    if (!D3D9ActiveTransform || WorldOrthonormal())
    {
        *radiusLocalSpace = radiusWorldSpace;
        return;
    }
    // A world-space length becomes its length through the inverse: the radius
    // times the inverse's scale along the unit diagonal.
    DeriveInverseWorld(TRUE);
    // A unit vector along x = y = z. With a world scaling x by 2, the inverse gives (0.289, 0.577,
    // 0.577), length² 0.75, so a radius of 10 becomes 8.66.
    const D3DXVECTOR3 diagonal = {{0.57735026f, 0.57735026f, 0.57735026f}};
    D3DXVECTOR3 scaled;
    D3DXVec3TransformNormal(&scaled, &diagonal, InverseWorld);
    const GeReal length2 = scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z;
    *radiusLocalSpace = radiusWorldSpace * _geSqrt(length2);
}

// The upper 3x3 is the transpose of the axes, written by indexing x, y and z as consecutive
// floats. Row 3 is minus pos dotted with each axis. For example, identity axes with pos (1, 2, 3)
// give the translation row (-1, -2, -3).
void D3D9MatrixInvertOrthoNormalized(D3DMATRIX *dst, const GeMatrix *src)
{
    GECHECK(dst != NULL && GEMATRIXALIGNMENT(dst), );
    GECHECK(src != NULL && GEMATRIXALIGNMENT(src), );
    GEASSERT(geMatrixIsNormal(src, 0.01f) && geMatrixIsOrthogonal(src, 0.01f));
    const GeV3d *axes[3] = {&src->right, &src->up, &src->at};
    for (int k = 0; k < 3; k++)
    {
        dst->m[k][0] = (&src->right.x)[k];
        dst->m[k][1] = (&src->up.x)[k];
        dst->m[k][2] = (&src->at.x)[k];
        dst->m[3][k] = -(src->pos.x * axes[k]->x + src->pos.y * axes[k]->y + src->pos.z * axes[k]->z);
    }
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
BOOL WorldAbsentOrIdentity(void)
{
    return !D3D9ActiveTransform || (D3D9ActiveTransform->flags & geMATRIXIDENTITY);
}

BOOL WorldOrthonormal(void)
{
    // Every bit of geMATRIXORTHONORMAL must be set, not merely any of them.
    return (D3D9ActiveTransform->flags & geMATRIXORTHONORMAL) == geMATRIXORTHONORMAL;
}

// Rows copied; the fourth column 0, 0, 0, 1.
void ToDirect3D(D3DMATRIX *out, const GeMatrix *matrix)
{
    // Engine rows right, up, at and pos become Direct3D rows 0 to 3. Row-vector order is kept, so
    // no transpose happens here.
    const GeV3d *rows[4] = {&matrix->right, &matrix->up, &matrix->at, &matrix->pos};
    for (int row = 0; row < 4; row++)
    {
        out->m[row][0] = rows[row]->x;
        out->m[row][1] = rows[row]->y;
        out->m[row][2] = rows[row]->z;
        out->m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
}

// Rows copied, no flags: the engine classifies nothing it was not told.
void ToEngine(GeMatrix *out, const D3DMATRIX *matrix)
{
    *out = GeMatrix{};
    GeV3d *rows[4] = {&out->right, &out->up, &out->at, &out->pos};
    for (int row = 0; row < 4; row++)
        *rows[row] = {matrix->m[row][0], matrix->m[row][1], matrix->m[row][2]};
}

// D3DXMATRIX adds nothing to D3DMATRIX.
D3DXMATRIX *AsD3DX(D3DMATRIX *matrix)
{
    return static_cast<D3DXMATRIX *>(matrix);
}

// Computed only when the driver's pointer is NULL. The pointer then refers to this file's storage
// until the camera clears it.
const D3DXMATRIX *ViewProjectionMatrix(void)
{
    if (!_geD3D9ViewProjectionCache)
    {
        D3DXMatrixMultiply(&ViewProjection, AsD3DX(&_geD3D9ViewMatrix), AsD3DX(&_geD3D9ProjectionMatrix));
        _geD3D9ViewProjectionCache = &ViewProjection;
    }
    return AsD3DX(_geD3D9ViewProjectionCache);
}

// N: the world itself when orthonormal, else its orthonormalised copy.
const D3DXMATRIX *NormalizedWorld(void)
{
    // Not cached: the active world is returned as it is.
    if (WorldOrthonormal())
        return &ActiveWorld;
    if (!OrthoWorld)
    {
        GeMatrix orthonormal;
        GeMatrixOrthoNormalize(&orthonormal, D3D9ActiveTransform);
        ToDirect3D(&OrthoWorldStorage, &orthonormal);
        OrthoWorld = &OrthoWorldStorage;
    }
    return OrthoWorld;
}

// A world flagged identity is taken as the identity; say so when it is not.
void ReportOffIdentity(void)
{
    // Reports through the debug channel and carries on, so the identity is still used.
    if (D3D9ActiveTransform && !geMatrixIsIdentity(D3D9ActiveTransform, 0.01f))
        _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__,
                       "D3D9ActiveTransform == NULL || geMatrixIsIdentity(D3D9ActiveTransform, 0.01f)");
}

// Returns at once once InverseWorld is set. In the general case LocalNormal stays NULL, leaving
// the normal query to orthonormalise this inverse.
void DeriveInverseWorld(BOOL withLocalNormal)
{
    if (InverseWorld)
        return;
    if (WorldAbsentOrIdentity())
    {
        ReportOffIdentity();
        InverseWorld = &IdentityMatrix;
        if (withLocalNormal)
            LocalNormal = &IdentityMatrix;
    }
    else if (WorldOrthonormal())
    {
        D3D9MatrixInvertOrthoNormalized(&InverseWorldStorage, D3D9ActiveTransform);
        InverseWorld = &InverseWorldStorage;
        LocalNormal = &InverseWorldStorage;
    }
    else
    {
        GeMatrix inverse;
        GeMatrixInvert(&inverse, D3D9ActiveTransform);
        ToDirect3D(&InverseWorldStorage, &inverse);
        InverseWorld = &InverseWorldStorage;
    }
}

// out = (left x m) transposed, or m transposed when left is NULL; the
// product's fourth column (the result's fourth row) 0, 0, 0, 1.
void TransposeProduct(D3DMATRIX *out, const D3DXMATRIX *left, const GeMatrix *matrix)
{
    D3DXMATRIX product;
    ToDirect3D(&product, matrix);
    if (left)
    {
        // m is copied out, so the multiply reads it from a separate matrix while writing product.
        const D3DXMATRIX right = product;
        D3DXMatrixMultiply(&product, left, &right);
    }
    // The left matrix may be the view with its own fourth column. Forcing 0, 0, 0, 1 gives a
    // transposed fourth row of 0, 0, 0, 1.
    for (int row = 0; row < 4; row++)
        product.m[row][3] = row == 3 ? 1.0f : 0.0f;
    D3DXMatrixTranspose(AsD3DX(out), &product);
}
} // namespace
