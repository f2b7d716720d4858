// d3d9skinnode.cpp - the skinned node body: instancing, then either the
// shader draw or processor skinning into stream 0 and the fixed-function
// draw. Stream 0 is taken from the
// shared dynamic ring each frame when the device transforms in hardware; with
// software vertex processing it is the managed stream, locked in place.
#include "plugin/skin2/d3d9skinnode.h"

#include <cstring>

#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "plugin/skin2/d3d9skin.h"

namespace {

// Squared axis lengths within these (0.9 and 1.1 as bit patterns) keep
// normals at unit length.
constexpr GeInt32 UNITLENGTHLOW = 0x3F666666;
// Compared against the bits of a squared length; for positive floats, the integer order of bit
// patterns is the float order.
constexpr GeInt32 UNITLENGTHHIGH = 0x3F8CCCCD;
// What the blend writes. These bits are cleared from lockedSinceLastInst after each blend so the
// reinstance does not overwrite them.
constexpr GeUInt32 POSITIONSANDNORMALS = gpGEOMETRYLOCKPOSITIONS | gpGEOMETRYLOCKVERTEXNORMALS;

BOOL BlendIntoStream0(GpAtomic *atomic, GxD3D9ResEntryHeader *header, const GpSkin *skin,
                      const GpHAnimHierarchy *hierarchy);
void Blend(GpAtomic *atomic, const GpSkin *skin, const GpHAnimHierarchy *hierarchy,
           GeUInt8 *vertices, GeUInt32 stride);
void FFPAtomicRender(const GpSkinD3D9NodeCallbacks *callbacks, GeResEntry *entry,
                     GpAtomic *atomic, GeUInt32 flags);
BOOL NormalizeNormals(const GeMatrix *matrix);
GeInt32 Bits(GeReal value);

} // namespace

// Node body per atomic. It finds or builds the atomic's entry, blends stream 0 on the processor
// path, writes the arrays locked since the last instancing, then draws through the shader or
// fixed-function path. Returns FALSE only when instancing or stream re-creation fails.
BOOL _geSkinD3D9AtomicAllInOneNode(GxPipelineNode *self, const GxNodeBodyParams *params)
{
    GECHECK(NULL != self, FALSE);
    GECHECK(NULL != params, FALSE);
    GpAtomic *atomic = (GpAtomic *)params->data;
    GECHECK(NULL != atomic, FALSE);
    GpGeometry *geometry = atomic->geometry;
    GECHECK(NULL != geometry, FALSE);
    GpMeshHeader *meshHeader = geometry->meshHeader;
    // No vertices or meshes means nothing to draw, and that is no error.
    if (geometry->numVertices < 1 || !meshHeader || meshHeader->meshCount == 0)
        return TRUE;

    // With one morph target, the entry hangs on the geometry and is shared by the atomics using
    // it; otherwise each atomic holds its own.
    const BOOL ownedByGeometry = geometry->numMorphTargets == 1;
    void *owner = ownedByGeometry ? (void *)geometry : (void *)atomic;
    GeResEntry **ownerRef = ownedByGeometry ? &geometry->repEntry : &atomic->repEntry;
    GeResEntry *entry = *ownerRef;
    // A changed mesh header serial number means the entry describes old meshes, so it is freed and
    // built again.
    if (entry && GxD3D9ResEntryGetHeader(entry)->serialNumber != meshHeader->serialNumber)
    {
        GeResourcesFreeResEntry(entry);
        entry = NULL;
    }
    if (!entry)
    {
        entry = _gxD3D9SkinInstance(atomic, owner, ownerRef, meshHeader);
        if (!entry)
            return FALSE;
        // Fresh instancing wrote every array, so pending locks are dropped.
        geometry->lockedSinceLastInst = 0;
    }
    else
        GeResourcesUseResEntry(entry);

    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    const GpSkin *skin = GpSkinGeometryGetSkin(geometry);
    const GpHAnimHierarchy *hierarchy = GpSkinAtomicGetHAnimHierarchy(atomic);
    // Only the processor path with a hierarchy blends per frame.
    if (skin && !skin->platformData.useVertexShader && hierarchy &&
        !BlendIntoStream0(atomic, header, skin, hierarchy))
    {
        // The streams could not be made again: drop the entry and retry.
        GeResourcesFreeResEntry(entry);
        return FALSE;
    }
    // Runs after the blend because BlendIntoStream0 adds bits here. They cover stream 0 arrays
    // that a ring lock or discard lost, or every array after the streams were re-created.
    if (geometry->lockedSinceLastInst)
    {
        _gpD3D9SkinGeometryReinstance(atomic, header, hierarchy, geometry->lockedSinceLastInst);
        geometry->lockedSinceLastInst = 0;
    }
    atomic->interpolator.flags &= ~gpINTERPOLATORDIRTYINSTANCE;

    const GpSkinD3D9NodeCallbacks *callbacks = (const GpSkinD3D9NodeCallbacks *)self->privateData;
    // The shader path also needs a skin and a hierarchy; it draws through the vertex shader
    // callbacks.
    if (skin && skin->platformData.useVertexShader && hierarchy)
    {
        _gpD3D9SkinVertexShaderAtomicRender(&callbacks->vertexShader, atomic, entry, skin,
                                            hierarchy);
        return TRUE;
    }
    // Skins without a hierarchy, and atomics without a skin, draw their
    // binding pose.
    FFPAtomicRender(callbacks, entry, atomic, geometry->flags);
    return TRUE;
}

namespace {

// Locks stream 0 as the path needs it, blends into it and leaves in
// lockedSinceLastInst what else must be written; FALSE when the streams had
// to be made again and could not be.
BOOL BlendIntoStream0(GpAtomic *atomic, GxD3D9ResEntryHeader *header, const GpSkin *skin,
                      const GpHAnimHierarchy *hierarchy)
{
    GpGeometry *geometry = atomic->geometry;
    GxD3D9VertexStream &stream = header->vertexStream[0];
    const GeUInt32 numVertices = header->totalNumVertex;
    GeUInt8 *vertices = NULL;
    BOOL fromRing = FALSE;
    // Without the need for a managed buffer, stream 0 is rewritten each frame from the ring or its
    // own dynamic buffer. With it, stream 0 is the managed stream, locked in place.
    if (!_geD3D9SkinNeedsAManagedVertexBuffer(atomic))
    {
        if (stream.managed)
        {
            // A managed stream 0 here means the layout was built for the other case, so the
            // streams are rebuilt and every array is written again.
            if (!_gpD3D9SkinAtomicCreateVertexBuffer(atomic, header, TRUE))
                return FALSE;
            geometry->lockedSinceLastInst = gpGEOMETRYLOCKALL;
        }
        // Anything other than a buffer the stream owns at offset 0 is taken from the ring,
        // including a stream that got the ring last frame.
        if (!stream.vertexBuffer || stream.offset != 0 || stream.sharedBuffer)
        {
            IDirect3DVertexBuffer9 *buffer = NULL;
            GeUInt32 baseVertex = 0;
            if (GeD3D9DynamicVertexBufferLock(stream.stride, numVertices, &buffer,
                                              (void **)&vertices, &baseVertex))
            {
                fromRing = TRUE;
                stream.vertexBuffer = buffer;
                stream.sharedBuffer = TRUE;
                // The offset is in bytes: baseVertex 500 with stride 24 gives 12000.
                stream.offset = baseVertex * stream.stride;
                // Without stream offsets, the ring position is added to each mesh's baseIndex:
                // baseVertex 500 and minVert 20 give 520.
                if (!header->useOffsets)
                {
                    GxD3D9InstanceData *meshes = GxD3D9ResEntryHeaderGetMeshes(header);
                    for (GeUInt32 m = 0; m < header->numMeshes; m++)
                        meshes[m].baseIndex = meshes[m].minVert + baseVertex;
                }
            }
        }
        else if (FAILED(stream.vertexBuffer->Lock(0, 0, (void **)&vertices,
                                                  D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)))
            vertices = NULL;
        // Colours or texture sets that share stream 0 are lost with the ring or the discard and
        // must be written again.
        geometry->lockedSinceLastInst |= stream.elementFlags;
    }
    else
    {
        if (!stream.managed)
        {
            // The same rebuild the other way, because this skin now needs stream 0 managed.
            if (!_gpD3D9SkinAtomicCreateVertexBuffer(atomic, header, TRUE))
                return FALSE;
            geometry->lockedSinceLastInst = gpGEOMETRYLOCKALL;
        }
        // Locks only the entry's range, so neighbours in the shared managed buffer stay intact.
        if (!stream.vertexBuffer ||
            FAILED(stream.vertexBuffer->Lock(stream.offset, numVertices * stream.stride,
                                             (void **)&vertices, D3DLOCK_NOSYSLOCK)))
            vertices = NULL;
    }

    // A lock without memory skips the blend; the frame goes on.
    if (vertices)
    {
        Blend(atomic, skin, hierarchy, vertices, stream.stride);
        // A ring lock is released through the ring's own unlock; any other buffer is unlocked
        // directly.
        if (fromRing)
            GeD3D9DynamicVertexBufferUnlock(stream.vertexBuffer);
        else
            stream.vertexBuffer->Unlock();
    }
    // Cleared even when the blend was skipped.
    geometry->lockedSinceLastInst &= (GeUInt16)~POSITIONSANDNORMALS;
    return TRUE;
}

// Positions at offset 0 and normals at 12 of each vertex, by the loop the
// weight count and the processor call for.
void Blend(GpAtomic *atomic, const GpSkin *skin, const GpHAnimHierarchy *hierarchy,
           GeUInt8 *vertices, GeUInt32 stride)
{
    const GpGeometry *geometry = atomic->geometry;
    const GpMorphTarget &shape = geometry->morphTargets[0];
    const GeV3d *inNormals =
        (geometry->flags & gpGEOMETRYVERTEXNORMALS) ? shape.normals : (const GeV3d *)NULL;
    GeV3d *outPositions = (GeV3d *)vertices;
    GeV3d *outNormals = inNormals ? (GeV3d *)(vertices + sizeof(GeV3d)) : NULL;
    const GeInt32 numVertices = geometry->numVertices;
    // With SSE, the cached untransposed matrices are used; otherwise the transposed set built for
    // the generic blends.
    const BOOL sse = _geIntelSSEsupported();
    const GeMatrix *bones = sse ? _geD3D9SkinPrepareMatrix(atomic, skin, hierarchy)
                                : D3D9SkinPrepareAtomicMatrixTransposed(atomic, skin, hierarchy);
    // Without matrices, the locked vertices are left unwritten.
    if (!bones)
        return;
    const GpSkinMatrixWeights *weights = skin->vertexMaps.matrixWeights;
    const GeUInt32 *indices = skin->vertexMaps.matrixIndices;
    // The kernel is chosen by weight count: three or more, exactly two, one weight with a single
    // used bone, or one weight per vertex picked by index.
    if (skin->vertexMaps.maxWeights >= 3)
        (sse ? _gpSkinIntelSSEMatrixBlend : _gpD3D9SkinGenericMatrixBlend)(
            numVertices, weights, indices, bones, outPositions, shape.verts, outNormals,
            inNormals, stride);
    else if (skin->vertexMaps.maxWeights == 2)
        (sse ? _gpSkinIntelSSEMatrixBlend2Weights : _gpD3D9SkinGenericMatrixBlend2Weights)(
            numVertices, weights, indices, bones, outPositions, shape.verts, outNormals,
            inNormals, stride);
    else if (skin->numUsedBones == 1)
        (sse ? _gpSkinIntelSSEMatrixBlend1Matrix : _gpD3D9SkinGenericMatrixBlend1Matrix)(
            numVertices, &bones[skin->boneData.usedBoneList[0]], outPositions, shape.verts,
            outNormals, inNormals, stride);
    else
        (sse ? _gpSkinIntelSSEMatrixBlend1Weight : _gpD3D9SkinGenericMatrixBlend1Weight)(
            numVertices, indices, bones, outPositions, shape.verts, outNormals, inNormals,
            stride);
}

void FFPAtomicRender(const GpSkinD3D9NodeCallbacks *callbacks, GeResEntry *entry,
                     GpAtomic *atomic, GeUInt32 flags)
{
    // The lighting callback runs before NormalizeNormals reads D3DRS_LIGHTING, so any change it
    // makes is seen.
    if (callbacks->lighting)
        callbacks->lighting(atomic);
    const GeMatrix *matrix = GeFrameGetLTM(GpAtomicGetFrame(atomic));
    GeD3D9SetTransformWorld(matrix);
    GeD3D9SetRenderState(D3DRS_NORMALIZENORMALS, NormalizeNormals(matrix));
    if (callbacks->render)
        callbacks->render(entry, atomic, gxD3D9OBJECTATOMIC, flags);
}

// Blended normals are not unit length, so with lighting on hardware always
// renormalises; otherwise only a frame that scales needs it.
BOOL NormalizeNormals(const GeMatrix *matrix)
{
    DWORD lighting = FALSE;
    GeD3D9GetRenderState(D3DRS_LIGHTING, &lighting);
    if (!lighting)
        return FALSE;
    if (_gpSkinGlobals.platform.hardwareTnL)
        return TRUE;
    // Matrices flagged geMATRIXIDENTITY or geMATRIXNORMAL skip the axis test.
    if (matrix->flags & (geMATRIXIDENTITY | geMATRIXNORMAL))
        return FALSE;
    const GeV3d *axes[3] = {&matrix->right, &matrix->up, &matrix->at};
    for (const GeV3d *axis : axes)
    {
        // For example, an axis scaled by 2 has a squared length of 4.0, above the high bound, so
        // normalising is turned on.
        const GeInt32 length2 = Bits(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
        if (length2 < UNITLENGTHLOW || length2 > UNITLENGTHHIGH)
            return TRUE;
    }
    return FALSE;
}

GeInt32 Bits(GeReal value)
{
    GeInt32 bits;
    // memcpy reads the float's bits without breaking type aliasing.
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace
