// d3d9skin.h - processor skinning: the bone matrices of a skinned atomic in
// its own space, built once per hierarchy, render frame and atomic frame
// into the plugin's aligned matrix cache, and the loops that blend each
// vertex's position and normal by up to four of them. The SSE loops take
// whole GeMatrix rows (fourth column zero); the generic loops take three rows
// (right[r], up[r], at[r], pos[r]) per 64-byte slot.
//
//   GeMatrix *bones = _geD3D9SkinPrepareMatrix(atomic, skin, hierarchy);
//   _gpSkinIntelSSEMatrixBlend(numVertices, skin->vertexMaps.matrixWeights,
//                              skin->vertexMaps.matrixIndices, bones, outPositions,
//                              inPositions, outNormals, inNormals, stride);
#ifndef D3D9SKIN_H
#define D3D9SKIN_H

#include "plugin/skin2/gpskin.h"

// The key of the matrices in the cache. The processor paths stamp them with
// the render-frame counter, the shader path with its complement, so that a
// cache filled in one layout is never taken for the other. The hierarchy's
// update count tells apart two poses of one shared hierarchy in one frame.
struct GpSkinMatrixKey
{
    const GpHAnimHierarchy *hierarchy;
    GeUInt16 frameStamp;
    const GeFrame *atomicFrame;
    GeUInt32 updateCount;
};
extern GpSkinMatrixKey _gpSkinMatrixKey;

// Whether the cache holds the matrices of this key.
BOOL _gpSkinMatrixCacheHolds(const GpHAnimHierarchy *hierarchy, GeUInt16 stamp,
                             const GeFrame *frame);
// Forgets the key, so that the cache holds no one's matrices: a new cache
// starts so, since the hierarchies and frames of a closed engine session may
// come back at the same addresses, with the same render frames, as others.
void _gpSkinMatrixCacheEmpty(void);
// Node i's matrix in the atomic's space is left x right (inverseWorld
// inverts the atomic's world matrix). The inverse binding matrix enters
// without its flags word, so that a file's flags cannot claim an identity
// the matrix is not. FALSE, reported, when the node has no frame or the
// hierarchy no matrices.
BOOL _gpSkinNodeMatrixFactors(const GpSkin *skin, const GpHAnimHierarchy *hierarchy,
                              GeInt32 node, const GeMatrix *inverseWorld, GeMatrix *scratch,
                              const GeMatrix **left, const GeMatrix **right);
// The nodes that have a bone: only the skin's bones have inverse matrices,
// and a hierarchy may have more nodes.
GeInt32 _gpSkinNumBoneNodes(const GpSkin *skin, const GpHAnimHierarchy *hierarchy);

// Matrix preparation; each returns the aligned cache, filled for the
// hierarchy's nodes (identity past the skin's bones), or NULL without a
// hierarchy.
GeMatrix *_geD3D9SkinPrepareMatrix(GpAtomic *atomic, const GpSkin *skin,
                                   const GpHAnimHierarchy *hierarchy);
GeMatrix *D3D9SkinPrepareAtomicMatrixTransposed(GpAtomic *atomic, const GpSkin *skin,
                                                const GpHAnimHierarchy *hierarchy);
GeMatrix *_gpSkinPrepareAtomicMatrix(GpAtomic *atomic, const GpSkin *skin,
                                     const GpHAnimHierarchy *hierarchy);
// Full matrices in world space, no key: for node i, the inverse binding
// matrix, then the node's world matrix (its frame's, or the hierarchy's
// matrix array, which local-space hierarchies follow with the atomic
// frame's world matrix). Nothing in the engine draws with them.
GeMatrix *_gpSkinPrepareAtomicMatrixWorldSpace(GpAtomic *atomic, const GpSkin *skin,
                                               const GpHAnimHierarchy *hierarchy);
// The product a x b in the generic three-row layout.
void _geD3D9MatrixMultiplyTranspose(GeMatrix *dstMat, const GeMatrix *matA,
                                    const GeMatrix *matB);
// The matrix itself in the generic three-row layout.
void _geD3D9MatrixCopyTranspose(GeMatrix *dstMat, const GeMatrix *mat);

// Blend loops. Positions and normals are written at stride bytes apart;
// outNormals and inNormals are NULL for a geometry without normals.
typedef void (*GpSkinBlendFunc)(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                const GeUInt32 *indices, const GeMatrix *matrices,
                                GeV3d *outPositions, const GeV3d *inPositions,
                                GeV3d *outNormals, const GeV3d *inNormals, GeUInt32 stride);
typedef void (*GpSkinBlend1WeightFunc)(GeInt32 numVertices, const GeUInt32 *indices,
                                       const GeMatrix *matrices, GeV3d *outPositions,
                                       const GeV3d *inPositions, GeV3d *outNormals,
                                       const GeV3d *inNormals, GeUInt32 stride);
typedef void (*GpSkinBlend1MatrixFunc)(GeInt32 numVertices, const GeMatrix *matrix,
                                       GeV3d *outPositions, const GeV3d *inPositions,
                                       GeV3d *outNormals, const GeV3d *inNormals,
                                       GeUInt32 stride);

void _gpD3D9SkinGenericMatrixBlend(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                   const GeUInt32 *indices, const GeMatrix *matrices,
                                   GeV3d *outPositions, const GeV3d *inPositions,
                                   GeV3d *outNormals, const GeV3d *inNormals, GeUInt32 stride);
void _gpD3D9SkinGenericMatrixBlend2Weights(GeInt32 numVertices,
                                           const GpSkinMatrixWeights *weights,
                                           const GeUInt32 *indices, const GeMatrix *matrices,
                                           GeV3d *outPositions, const GeV3d *inPositions,
                                           GeV3d *outNormals, const GeV3d *inNormals,
                                           GeUInt32 stride);
void _gpD3D9SkinGenericMatrixBlend1Weight(GeInt32 numVertices, const GeUInt32 *indices,
                                          const GeMatrix *matrices, GeV3d *outPositions,
                                          const GeV3d *inPositions, GeV3d *outNormals,
                                          const GeV3d *inNormals, GeUInt32 stride);
void _gpD3D9SkinGenericMatrixBlend1Matrix(GeInt32 numVertices, const GeMatrix *matrix,
                                          GeV3d *outPositions, const GeV3d *inPositions,
                                          GeV3d *outNormals, const GeV3d *inNormals,
                                          GeUInt32 stride);

void _gpSkinIntelSSEMatrixBlend(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                const GeUInt32 *indices, const GeMatrix *matrices,
                                GeV3d *outPositions, const GeV3d *inPositions,
                                GeV3d *outNormals, const GeV3d *inNormals, GeUInt32 stride);
void _gpSkinIntelSSEMatrixBlend2Weights(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                        const GeUInt32 *indices, const GeMatrix *matrices,
                                        GeV3d *outPositions, const GeV3d *inPositions,
                                        GeV3d *outNormals, const GeV3d *inNormals,
                                        GeUInt32 stride);
void _gpSkinIntelSSEMatrixBlend1Weight(GeInt32 numVertices, const GeUInt32 *indices,
                                       const GeMatrix *matrices, GeV3d *outPositions,
                                       const GeV3d *inPositions, GeV3d *outNormals,
                                       const GeV3d *inNormals, GeUInt32 stride);
void _gpSkinIntelSSEMatrixBlend1Matrix(GeInt32 numVertices, const GeMatrix *matrix,
                                       GeV3d *outPositions, const GeV3d *inPositions,
                                       GeV3d *outNormals, const GeV3d *inNormals,
                                       GeUInt32 stride);

// The processor-specific blend, in GeMatrix layout (16-byte aligned, as the
// SSE loops take them; the fourth column is never read into a result). It
// walks the vertices from the last to the first and takes bones 0 to 3 while
// their weight, read as a signed integer, is above 0, transforming by each
// and adding the weighted results; a vertex whose first weight is not above
// 0 is not written. Nothing in the engine calls it.
void _gpSkinIntelx86MatrixBlend(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                const GeUInt32 *indices, const GeMatrix *matrices,
                                GeV3d *outPositions, const GeV3d *inPositions,
                                GeV3d *outNormals, const GeV3d *inNormals, GeUInt32 stride);
// The blend needs no constants set up beforehand: it does nothing.
void _gpSkinIntelx86ConfirmConstants(void);

#endif
