// d3d9skinmatrix.cpp - the bone matrices of processor skinning, in the
// atomic's own space: for node i, the bone's inverse binding matrix, then
// the node's world matrix (its frame's, or the hierarchy's matrix array),
// then the inverse of the atomic frame's world matrix, which local-space
// hierarchies leave out. Nodes past the skin's bones get the identity. The
// cache is rebuilt only when its key (hierarchy, render frame, atomic frame,
// hierarchy update count) changes.
#include <cstring>

#include "plugin/skin2/d3d9skin.h"

// Key of the matrices in the shared cache. A NULL hierarchy here never matches, because each
// caller returns before the check when it has no hierarchy.
GpSkinMatrixKey _gpSkinMatrixKey = {NULL, 0, NULL, 0};

static BOOL InverseAtomicMatrix(GpAtomic *atomic, GeMatrix *inverse);

// Matrices for the SSE blend: the cached set while the key holds, else a rebuild through
// _gpSkinPrepareAtomicMatrix, after which the key is stored. Returns NULL without a hierarchy or
// when the rebuild fails, and the key then stays as it was.
GeMatrix *_geD3D9SkinPrepareMatrix(GpAtomic *atomic, const GpSkin *skin,
                                   const GpHAnimHierarchy *hierarchy)
{
    GECHECK(atomic, NULL);
    if (!hierarchy)
        return NULL;
    GeMatrix *cache = _gpSkinGetAlignedMatrixCache();
    const GeFrame *frame = GpAtomicGetFrame(atomic);
    // Render frame counter, one of the key's four fields.
    const GeUInt16 stamp = GESRCGLOBAL(frameCounter);
    if (_gpSkinMatrixCacheHolds(hierarchy, stamp, frame))
        return cache;
    if (!_gpSkinPrepareAtomicMatrix(atomic, skin, hierarchy))
        return NULL;
    // Done only after a rebuild, so a cache hit returns matrices already cleared.
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        cache[i].flags = 0;
        cache[i].pad1 = cache[i].pad2 = cache[i].pad3 = 0;
    }
    _gpSkinMatrixKey = {hierarchy, stamp, frame, _gpHAnimUpdateCount};
    return cache;
}

// Uses the same key and cache as the SSE set, but stores each node's product transposed for the
// generic blends. Nodes past the skin's bones, and nodes whose factors cannot be got, keep both
// factors at identity and so get the identity.
GeMatrix *D3D9SkinPrepareAtomicMatrixTransposed(GpAtomic *atomic, const GpSkin *skin,
                                                const GpHAnimHierarchy *hierarchy)
{
    GECHECK(atomic, NULL);
    GECHECK(NULL != skin->boneData.invBoneToSkinMat, NULL);
    GeMatrix *cache = _gpSkinGetAlignedMatrixCache();
    const GeFrame *frame = GpAtomicGetFrame(atomic);
    const GeUInt16 stamp = GESRCGLOBAL(frameCounter);
    if (!hierarchy)
        return NULL;
    // The cache holds at most gpSKINMAXNUMBEROFMATRICES matrices.
    GECHECK(hierarchy->numNodes <= gpSKINMAXNUMBEROFMATRICES, NULL);
    if (_gpSkinMatrixCacheHolds(hierarchy, stamp, frame))
        return cache;
    GeMatrix inverseWorld, scratch, identity;
    if (!InverseAtomicMatrix(atomic, &inverseWorld))
        return NULL;
    GeMatrixSetIdentity(&identity);
    const GeInt32 numBoneNodes = _gpSkinNumBoneNodes(skin, hierarchy);
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        const GeMatrix *left = &identity, *right = &identity;
        if (i < numBoneNodes)
            _gpSkinNodeMatrixFactors(skin, hierarchy, i, &inverseWorld, &scratch, &left, &right);
        _geD3D9MatrixMultiplyTranspose(&cache[i], left, right);
    }
    _gpSkinMatrixKey = {hierarchy, stamp, frame, _gpHAnimUpdateCount};
    return cache;
}

// Builds untransposed matrices without reading or setting the key: each node gets the product of
// its two factors, or the identity. Fails when the atomic's frame, its LTM or that matrix's
// inverse is missing.
GeMatrix *_gpSkinPrepareAtomicMatrix(GpAtomic *atomic, const GpSkin *skin,
                                     const GpHAnimHierarchy *hierarchy)
{
    GECHECK(atomic, NULL);
    GECHECK(NULL != skin->boneData.invBoneToSkinMat, NULL);
    if (!hierarchy)
        return NULL;
    GECHECK(hierarchy->numNodes <= gpSKINMAXNUMBEROFMATRICES, NULL);
    GeMatrix *cache = _gpSkinGetAlignedMatrixCache();
    GeMatrix inverseWorld, scratch;
    if (!InverseAtomicMatrix(atomic, &inverseWorld))
        return NULL;
    const GeInt32 numBoneNodes = _gpSkinNumBoneNodes(skin, hierarchy);
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        const GeMatrix *left, *right;
        if (i < numBoneNodes &&
            _gpSkinNodeMatrixFactors(skin, hierarchy, i, &inverseWorld, &scratch, &left, &right))
            GeMatrixMultiply(&cache[i], left, right);
        else
            GeMatrixSetIdentity(&cache[i]);
    }
    return cache;
}

// Bone matrices that take the skin straight to world space rather than the atomic's space; the key
// is neither read nor set.
GeMatrix *_gpSkinPrepareAtomicMatrixWorldSpace(GpAtomic *atomic, const GpSkin *skin,
                                               const GpHAnimHierarchy *hierarchy)
{
    GECHECK(atomic, NULL);
    GECHECK(NULL != skin && NULL != skin->boneData.invBoneToSkinMat, NULL);
    if (!hierarchy)
        return NULL;
    GECHECK(hierarchy->numNodes <= gpSKINMAXNUMBEROFMATRICES, NULL);
    // Matrices relative to the skeleton's top reach the world through the
    // atomic's frame; the others are in the world already.
    const GeMatrix *atomicWorld = NULL;
    if (!(hierarchy->flags & gpHANIMHIERARCHYNOMATRIXARRAY) &&
        (hierarchy->flags & gpHANIMHIERARCHYLOCALSPACEMATRICES))
    {
        GeFrame *frame = GpAtomicGetFrame(atomic);
        GECHECK(NULL != frame, NULL);
        atomicWorld = GeFrameGetLTM(frame);
        GECHECK(NULL != atomicWorld, NULL);
    }
    GeMatrix *cache = _gpSkinGetAlignedMatrixCache();
    // The factors of the atomic's space, with the identity for the inverse
    // of the atomic's world matrix.
    GeMatrix identity, scratch, bone;
    GeMatrixSetIdentity(&identity);
    const GeInt32 numBoneNodes = _gpSkinNumBoneNodes(skin, hierarchy);
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        const GeMatrix *left, *right;
        // Passing the identity for the inverse world leaves the product in world space.
        // Local-space matrices are left relative to the skeleton's top until multiplied by the
        // atomic's LTM below.
        if (i < numBoneNodes &&
            _gpSkinNodeMatrixFactors(skin, hierarchy, i, &identity, &scratch, &left, &right))
        {
            GeMatrixMultiply(&bone, left, right);
            if (atomicWorld)
                GeMatrixMultiply(&cache[i], &bone, atomicWorld);
            else
                cache[i] = bone;
        }
        else
            GeMatrixSetIdentity(&cache[i]);
    }
    return cache;
}

// Writes three rows of four, where row r holds component r of right, up, at and pos. rows[0..3]
// are right.x, up.x, at.x and pos.x, and only the first twelve reals of dstMat are written.
void _geD3D9MatrixCopyTranspose(GeMatrix *dstMat, const GeMatrix *mat)
{
    GECHECK(dstMat, );
    GECHECK(mat, );
    const GeV3d *vectors[4] = {&mat->right, &mat->up, &mat->at, &mat->pos};
    GeReal *rows = (GeReal *)dstMat;
    for (GeInt32 r = 0; r < 3; r++)
        for (GeInt32 v = 0; v < 4; v++)
            rows[4 * r + v] = (&vectors[v]->x)[r];
}

// dstMat gets matA times matB in the same transposed layout. Each of matA's vectors goes through
// matB's rotation part, and matB's pos is added to the position only.
void _geD3D9MatrixMultiplyTranspose(GeMatrix *dstMat, const GeMatrix *matA,
                                    const GeMatrix *matB)
{
    GECHECK(dstMat, );
    GECHECK(matA, );
    GECHECK(matB, );
    const GeV3d *a[4] = {&matA->right, &matA->up, &matA->at, &matA->pos};
    const GeV3d &br = matB->right, &bu = matB->up, &ba = matB->at, &bp = matB->pos;
    // Row r of the product's columns: the product's right, up, at and pos
    // vectors, component r each.
    GeReal product[4][3];
    for (GeInt32 v = 0; v < 4; v++)
    {
        product[v][0] = a[v]->x * br.x + a[v]->y * bu.x + a[v]->z * ba.x;
        product[v][1] = a[v]->x * br.y + a[v]->y * bu.y + a[v]->z * ba.y;
        product[v][2] = a[v]->x * br.z + a[v]->y * bu.z + a[v]->z * ba.z;
    }
    // Right, up and at are directions and take no translation.
    product[3][0] += bp.x;
    product[3][1] += bp.y;
    product[3][2] += bp.z;
    GeReal *rows = (GeReal *)dstMat;
    for (GeInt32 r = 0; r < 3; r++)
        for (GeInt32 v = 0; v < 4; v++)
            rows[4 * r + v] = product[v][r];
}

// All four fields must match, so a hierarchy update, a new render frame or a different atomic
// frame forces a rebuild.
BOOL _gpSkinMatrixCacheHolds(const GpHAnimHierarchy *hierarchy, GeUInt16 stamp,
                             const GeFrame *frame)
{
    return _gpSkinMatrixKey.hierarchy == hierarchy && _gpSkinMatrixKey.frameStamp == stamp &&
                   _gpSkinMatrixKey.atomicFrame == frame &&
                   _gpSkinMatrixKey.updateCount == _gpHAnimUpdateCount
               ? TRUE
               : FALSE;
}

// Resets the key so the next prepare call rebuilds.
void _gpSkinMatrixCacheEmpty(void)
{
    _gpSkinMatrixKey = {NULL, 0, NULL, 0};
}

// Gives the two matrices whose product is the node's bone matrix, without multiplying them.
// Frames: the inverse binding times the frame's LTM, then inverseWorld. Local-space arrays: the
// inverse binding, then the array's matrix. Other arrays: the inverse binding times the array's
// matrix, then inverseWorld. scratch holds the left factor, and FALSE leaves left and right
// unwritten.
BOOL _gpSkinNodeMatrixFactors(const GpSkin *skin, const GpHAnimHierarchy *hierarchy, GeInt32 node,
                        const GeMatrix *inverseWorld, GeMatrix *scratch, const GeMatrix **left,
                        const GeMatrix **right)
{
    GeMatrix skinToBone = skin->boneData.invBoneToSkinMat[node];
    // Only the copy's flags are cleared; the skin's array is not changed.
    skinToBone.flags = 0;
    if (hierarchy->flags & gpHANIMHIERARCHYNOMATRIXARRAY)
    {
        GeFrame *frame = hierarchy->pNodeInfo[node].pFrame;
        GECHECK(NULL != frame, FALSE);
        const GeMatrix *ltm = GeFrameGetLTM(frame);
        GECHECK(NULL != ltm, FALSE);
        GeMatrixMultiply(scratch, &skinToBone, ltm);
        *left = scratch;
        *right = inverseWorld;
        return TRUE;
    }
    GECHECK(NULL != hierarchy->pMatrixArray, FALSE);
    if (hierarchy->flags & gpHANIMHIERARCHYLOCALSPACEMATRICES)
    {
        *scratch = skinToBone;
        *left = scratch;
        *right = &hierarchy->pMatrixArray[node];
    }
    else
    {
        GeMatrixMultiply(scratch, &skinToBone, &hierarchy->pMatrixArray[node]);
        *left = scratch;
        *right = inverseWorld;
    }
    return TRUE;
}

// The smaller of the hierarchy's node count and the skin's bone count; nodes at or past it get the
// identity.
GeInt32 _gpSkinNumBoneNodes(const GpSkin *skin, const GpHAnimHierarchy *hierarchy)
{
    return hierarchy->numNodes < (GeInt32)skin->numBones ? hierarchy->numNodes
                                                         : (GeInt32)skin->numBones;
}

// FALSE when the frame or its LTM is missing or the LTM does not invert.
static BOOL InverseAtomicMatrix(GpAtomic *atomic, GeMatrix *inverse)
{
    GeFrame *frame = GpAtomicGetFrame(atomic);
    GECHECK(NULL != frame, FALSE);
    const GeMatrix *ltm = GeFrameGetLTM(frame);
    GECHECK(NULL != ltm, FALSE);
    return GeMatrixInvert(inverse, ltm) ? TRUE : FALSE;
}

