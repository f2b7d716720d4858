// d3d9vertexshaderutils.h - matrices for vertex-shader constants. The node
// drawing an object makes its world matrix the active one; the helpers then
// derive, each at most once per active world, the transposed products a shader
// takes one register per column (world-view-projection, world-view, the
// orthonormalised world, products with a caller's matrix), the inverse world,
// and lights' normals, points and radii in the object's local space. Results
// are Direct3D-form matrices in the caller's storage; an engine matrix is
// never written with a Direct3D fourth column.
//
//   _geD3D9VSSetActiveWorldMatrix(GeFrameGetLTM(GpAtomicGetFrame(atomic)));
//   _geD3D9VSGetComposedTransformMatrix(&constants[0]);  // c0-c3
//   _geD3D9VSGetPointInLocalSpace(&lightPos, &localPos);
#ifndef D3D9VERTEXSHADERUTILS_H
#define D3D9VERTEXSHADERUTILS_H

#include "driver/d3d9/d3d9device.h"
#include "plcore/gematrix.h"

// NULL makes the identity world (world sectors).
void _geD3D9VSSetActiveWorldMatrix(const GeMatrix *matrix);

void _geD3D9VSGetComposedTransformMatrix(D3DMATRIX *worldViewMatrix);     // (W V P)^T
void _geD3D9VSGetWorldViewTransposedMatrix(D3DMATRIX *worldViewMatrix);   // (W V)^T
void _geD3D9VSGetWorldViewMatrix(D3DMATRIX *worldViewMatrix);             // W V
void _geD3D9VSGetInverseWorldMatrix(D3DMATRIX *worldMatrix);              // W^-1
void _geD3D9VSGetWorldMultiplyMatrix(GeMatrix *worldMatrix, const GeMatrix *matrix); // W m
void _geD3D9VSGetWorldMultiplyTransposeMatrix(D3DMATRIX *worldMatrix, const GeMatrix *matrix); // (W m)^T
void _geD3D9VSGetWorldViewMultiplyTransposeMatrix(D3DMATRIX *worldViewMatrix,
                                                  const GeMatrix *matrix); // (W V m)^T
void _geD3D9VSGetWorldNormalizedMultiplyTransposeMatrix(D3DMATRIX *worldMatrix,
                                                        const GeMatrix *matrix); // (N m)^T
void _geD3D9VSGetWorldNormalizedViewMultiplyTransposeMatrix(D3DMATRIX *worldViewMatrix,
                                                            const GeMatrix *matrix); // (N V m)^T
void _geD3D9VSGetWorldNormalizedTransposeMatrix(D3DMATRIX *worldMatrix); // N^T
void _geD3D9VSGetProjectionTransposedMatrix(D3DMATRIX *projMatrix);      // P^T

void _geD3D9VSGetNormalInLocalSpace(const GeV3d *normalWorldSpace, GeV3d *normalLocalSpace);
void _geD3D9VSGetPointInLocalSpace(const GeV3d *pointWorldSpace, GeV3d *pointLocalSpace);
void _geD3D9VSGetRadiusInLocalSpace(GeReal radiusWorldSpace, GeReal *radiusLocalSpace);

// dst = the inverse of the orthonormal src, by transposition; dst's fourth
// column is left as it is.
void D3D9MatrixInvertOrthoNormalized(D3DMATRIX *dst, const GeMatrix *src);

#endif
