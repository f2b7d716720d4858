// gpskin.cpp - the skin plugin: its registration and engine module (the skin
// free list and the shared matrix cache), the atomic's hierarchy and the
// geometry's skin in their objects, skin creation, and setting a skin on a
// geometry, which puts each vertex's weights in descending order. The
// extension chunks are in gpskinstream.cpp, the split tables in bsplit.cpp.
#include "plugin/skin2/gpskin.h"

#include <cstdint>
#include <cstring>

#include "pipe/p2/gepipeline.h"
#include "plugin/skin2/d3d9skin.h"
#include "plugin/skin2/d3d9skinpipe.h"

#define gpSKINOBJECTHINT (geMEMHINTOBJECT | gpSKINPLUGINID)
#define gpSKINENGINEHINT (geMEMHINTENGINE | gpSKINPLUGINID)

// Module state.
GpSkinGlobals _gpSkinGlobals = {-1, -1, -1, {0}, NULL, {}, {NULL, NULL}, {NULL}, {0, 0, 0, 0}};
// The skin free list's defaults, 20 records a block with one block made up front. They are read
// only when the first engine instance opens the module, so GpSkinSetFreeListCreateParams must be
// called before then to have any effect.
static GeInt32 skinFreeListBlockSize = 20;
static GeInt32 skinFreeListPreallocBlocks = 1;

static void *SkinOpen(void *instance, GeInt32 offset, GeInt32 size);
static void *SkinClose(void *instance, GeInt32 offset, GeInt32 size);
static void *SkinAtomicConstructor(void *object, GeInt32 offset, GeInt32 size);
static void *SkinAtomicDestructor(void *object, GeInt32 offset, GeInt32 size);
static void *SkinAtomicCopy(void *dstObject, const void *srcObject, GeInt32 offset,
                            GeInt32 size);
static BOOL SkinAtomicAlways(void *object, GeInt32 offset, GeInt32 size);
static GeInt32 SkinAtomicRights(void *object, GeInt32 offset, GeInt32 size, GeUInt32 extraData);
static void *SkinGeometryConstructor(void *object, GeInt32 offset, GeInt32 size);
static void *SkinGeometryDestructor(void *object, GeInt32 offset, GeInt32 size);
static void *SkinGeometryCopy(void *dstObject, const void *srcObject, GeInt32 offset,
                              GeInt32 size);
static GpHAnimHierarchy **AtomicSlot(const GpAtomic *atomic);
static void SkinAtomicSetup(GpAtomic *atomic, GpSkinType type);
static GpSkinType AttachBestPipeForAttachedPlugins(GpSkinType type);
static BOOL PluginAttached(GeUInt32 pluginID);
static void SkinInitialize(GpSkin *skin);
static GeInt32 WeightBits(GeReal weight);

// Registers the engine, atomic and geometry extensions and their stream callbacks. The atomic
// extension holds a hierarchy pointer and the geometry extension a skin pointer; both are reached
// through the offsets stored here. Each offset must be set before any atomic or geometry is made,
// since the constructors write through them.
BOOL GpSkinPluginAttach(void)
{
    _gpSkinGlobals.engineOffset = GeEngineRegisterPlugin(0, gpSKINPLUGINID, SkinOpen, SkinClose);
    GEASSERT(0 < _gpSkinGlobals.engineOffset);
    _gpSkinGlobals.atomicOffset =
        GpAtomicRegisterPlugin((GeInt32)sizeof(GpHAnimHierarchy *), gpSKINPLUGINID,
                               SkinAtomicConstructor, SkinAtomicDestructor, SkinAtomicCopy);
    GEASSERT(0 < _gpSkinGlobals.atomicOffset);
    GeInt32 success = GpAtomicRegisterPluginStream(gpSKINPLUGINID, _gpSkinAtomicRead,
                                                   _gpSkinAtomicWrite, _gpSkinAtomicGetSize);
    GEASSERT(0 < success);
    success = GpAtomicSetStreamAlwaysCallBack(gpSKINPLUGINID, SkinAtomicAlways);
    GEASSERT(0 < success);
    success = GpAtomicSetStreamRightsCallBack(gpSKINPLUGINID, SkinAtomicRights);
    GEASSERT(0 < success);
    _gpSkinGlobals.geometryOffset = GpGeometryRegisterPlugin(
        (GeInt32)sizeof(GpSkin *), gpSKINPLUGINID, SkinGeometryConstructor,
        SkinGeometryDestructor, SkinGeometryCopy);
    GEASSERT(0 < _gpSkinGlobals.geometryOffset);
    success = GpGeometryRegisterPluginStream(gpSKINPLUGINID, _gpSkinGeometryRead,
                                             _gpSkinGeometryWrite, _gpSkinGeometrySize);
    GEASSERT(0 < success);
    return TRUE;
}

// Only stores the values, and returns the block size as given. A free list that already exists
// keeps its sizes.
GeInt32 GpSkinSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    skinFreeListBlockSize = blockSize;
    skinFreeListPreallocBlocks = numBlocksToPreallocate;
    return blockSize;
}

// A NULL hierarchy clears the slot. A hierarchy of too many nodes fails the check, and the atomic
// is returned with its old hierarchy still in place.
GpAtomic *GpSkinAtomicSetHAnimHierarchy(GpAtomic *atomic, GpHAnimHierarchy *hierarchy)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != atomic, NULL);
    GECHECK((!hierarchy) || (hierarchy->numNodes <= gpSKINMAXNUMBEROFMATRICES), atomic);
    *AtomicSlot(atomic) = hierarchy;
    return atomic;
}

GpHAnimHierarchy *GpSkinAtomicGetHAnimHierarchy(const GpAtomic *atomic)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != atomic, NULL);
    return *AtomicSlot(atomic);
}

GpSkin *GpSkinGeometryGetSkin(const GpGeometry *geometry)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != geometry, NULL);
    return *_gpSkinGeometrySlot(geometry);
}

GpGeometry *GpSkinGeometrySetSkin(GpGeometry *geometry, GpSkin *skin)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != geometry, NULL);
    GpSkin **slot = _gpSkinGeometrySlot(geometry);
    // Setting the skin that is already there returns at once, so its weights are not sorted a
    // second time.
    if (*slot == skin)
        return geometry;
    // The skin's arrays hold one entry per vertex of the geometry it was made for.
    GECHECK(!skin || skin->numVertices == (GeUInt32)geometry->numVertices, NULL);
    // The old skin is only let go of: whoever set it still owns it.
    *slot = skin;
    // Setting NULL only detaches; sorting runs just for a new skin.
    if (skin)
        SkinInitialize(skin);
    return geometry;
}

GpSkin *GpSkinCreate(GeUInt32 numVertices, GeUInt32 numBones,
                     const GpSkinMatrixWeights *vertexWeights, const GeUInt32 *vertexIndices,
                     const GeMatrix *inverseMatrices)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(0 < numVertices, NULL);
    // Bone indices are bytes, so more bones could never be reached.
    GECHECK(0 < numBones && numBones <= gpSKINMAXNUMBEROFMATRICES, NULL);
    GECHECK(NULL != vertexWeights, NULL);
    GECHECK(NULL != vertexIndices, NULL);
    GECHECK(NULL != inverseMatrices, NULL);
    // Passes 0 for both numUsedBones and maxWeights, so _gpSkinCreate finds both from the weights
    // and indices.
    return _gpSkinCreate(numVertices, numBones, 0, 0, vertexWeights, vertexIndices,
                         inverseMatrices);
}

// Frees the block, split tables and record, and returns NULL so the caller can clear its pointer.
// The skin must be set on no geometry, because SkinGeometryDestructor frees whatever skin its
// geometry's slot holds.
GpSkin *GpSkinDestroy(GpSkin *skin)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != skin, NULL);
    _gpSkinFree(skin);
    return NULL;
}

GeUInt32 GpSkinGetNumBones(const GpSkin *skin)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != skin, 0);
    return skin->numBones;
}

const GpSkinMatrixWeights *GpSkinGetVertexBoneWeights(const GpSkin *skin)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != skin, NULL);
    return skin->vertexMaps.matrixWeights;
}

const GeUInt32 *GpSkinGetVertexBoneIndices(const GpSkin *skin)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != skin, NULL);
    return skin->vertexMaps.matrixIndices;
}

const GeMatrix *GpSkinGetSkinToBoneMatrices(const GpSkin *skin)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != skin, NULL);
    return skin->boneData.invBoneToSkinMat;
}

BOOL GpSkinIsSplit(const GpSkin *skin)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != skin, FALSE);
    return skin->skinSplitData.numMeshes > 0 ? TRUE : FALSE;
}

GpAtomic *GpSkinAtomicSetType(GpAtomic *atomic, GpSkinType type)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != atomic, NULL);
    // Unattached material-effects or toon types are demoted before the pipeline is chosen.
    return _gpSkinPipelinesAttach(atomic, AttachBestPipeForAttachedPlugins(type));
}

GpSkinType GpSkinAtomicGetType(GpAtomic *atomic)
{
    GEASSERT(0 < _gpSkinGlobals.module.numInstances);
    GECHECK(NULL != atomic, gpSKINTYPENATYPE);
    GxPipeline *pipeline = NULL;
    GpAtomicGetPipeline(atomic, &pipeline);
    // No pipeline of its own: the atomic draws through the default one.
    if (!pipeline || pipeline->pluginId != gpSKINPLUGINID)
        return gpSKINTYPENATYPE;
    // The skin pipeline records its skin type in pluginExtraData, so the type is read back from
    // the pipeline rather than stored on the atomic.
    return (GpSkinType)pipeline->pluginExtraData;
}

const GeUInt8 *_gpSkinGetMeshBoneRemapIndices(const GpSkin *skin)
{
    GECHECK(NULL != skin, NULL);
    return skin->skinSplitData.matrixRemapIndices;
}

const GeUInt8 *_gpSkinGetMeshBoneRLECount(const GpSkin *skin)
{
    GECHECK(NULL != skin, NULL);
    return skin->skinSplitData.meshRLECount;
}

const GeUInt8 *_gpSkinGetMeshBoneRLE(const GpSkin *skin)
{
    GECHECK(NULL != skin, NULL);
    return skin->skinSplitData.meshRLE;
}

GeMatrix *_gpSkinGetAlignedMatrixCache(void)
{
    return _gpSkinGlobals.matrixCache.aligned;
}

GpSkin *_gpSkinCreate(GeUInt32 numVertices, GeUInt32 numBones, GeUInt32 numUsedBones,
                      GeUInt32 maxWeights, const GpSkinMatrixWeights *weights,
                      const GeUInt32 *indices, const GeMatrix *matrices)
{
    GECHECK(0 < numVertices, NULL);
    GECHECK(0 < numBones, NULL);
    GpSkin *skin = (GpSkin *)GeFreeListAlloc(_gpSkinGlobals.freeList, gpSKINOBJECTHINT);
    GECHECK(NULL != skin, NULL);
    // Zeroing leaves every pointer NULL and numMeshes 0. That is what lets _gpSkinFree run on a
    // record whose block or split tables were never made.
    memset(skin, 0, sizeof(GpSkin));

    GeUInt8 usedBones[gpSKINMAXNUMBEROFMATRICES];
    if (0 == maxWeights)
    {
        // The comma expression frees the half-made record before the check returns NULL.
        GECHECK(NULL != weights, (_gpSkinFree(skin), (GpSkin *)NULL));
        _gpSkinFindMaxWeights(skin, weights, numVertices);
    }
    const BOOL findUsedBones = 0 == numUsedBones;
    if (findUsedBones)
    {
        GECHECK(NULL != weights && NULL != indices, (_gpSkinFree(skin), (GpSkin *)NULL));
        // usedBones is a 256-byte stack buffer, which is enough because bone indices are bytes and
        // so at most 256 distinct values exist.
        numUsedBones = _gpSkinFindNumUsedBones(skin, indices, weights, usedBones, numVertices);
    }

    const size_t vertexBytes = sizeof(GeUInt32) + sizeof(GpSkinMatrixWeights);
    // The block holds, in order: the used-bone bytes, padding up to 16 bytes, the bone matrices,
    // one 32-bit index word per vertex, then one weight record per vertex. The 15 extra bytes
    // cover the largest possible padding.
    const size_t blockSize = (size_t)numBones * sizeof(GeMatrix) +
                             (size_t)numVertices * vertexBytes + numUsedBones + 15;
    skin->block = GeMalloc(blockSize, gpSKINOBJECTHINT);
    if (!skin->block)
    {
        GeFreeListFree(_gpSkinGlobals.freeList, skin);
        return NULL;
    }
    memset(skin->block, 0, blockSize);
    skin->numVertices = numVertices;
    skin->numBones = numBones;
    skin->numUsedBones = numUsedBones;
    GeUInt8 *at = (GeUInt8 *)skin->block;
    skin->boneData.usedBoneList = at;
    // Rounds up to the next 16-byte boundary for the matrices. For example, a block at 0x1000 with
    // 5 used bones gives 0x1005, and (0x1005 + 15) & ~15 is 0x1010, so 11 bytes are padding.
    at = (GeUInt8 *)(((uintptr_t)(at + numUsedBones) + 15) & ~(uintptr_t)15);
    skin->boneData.invBoneToSkinMat = (GeMatrix *)at;
    at += (size_t)numBones * sizeof(GeMatrix);
    skin->vertexMaps.matrixIndices = (GeUInt32 *)at;
    at += (size_t)numVertices * sizeof(GeUInt32);
    skin->vertexMaps.matrixWeights = (GpSkinMatrixWeights *)at;

    if (findUsedBones)
        memcpy(skin->boneData.usedBoneList, usedBones, numUsedBones);
    // NULL matrices, indices or weights leave those arrays zeroed, for a caller such as a stream
    // reader to fill in afterwards.
    if (matrices)
        for (GeUInt32 i = 0; i < numBones; i++)
            GeMatrixCopy(&skin->boneData.invBoneToSkinMat[i], &matrices[i]);
    if (indices)
        memcpy(skin->vertexMaps.matrixIndices, indices, (size_t)numVertices * sizeof(GeUInt32));
    if (weights)
        memcpy(skin->vertexMaps.matrixWeights, weights,
               (size_t)numVertices * sizeof(GpSkinMatrixWeights));
    return skin;
}

void _gpSkinFree(GpSkin *skin)
{
    if (skin->block)
        GeFree(skin->block);
    // Destroys the split tables before the record returns to the free list, since the record holds
    // their pointers.
    _gpSkinSplitDataDestroy(skin);
    GeFreeListFree(_gpSkinGlobals.freeList, skin);
}

void _gpSkinFindMaxWeights(GpSkin *skin, const GpSkinMatrixWeights *weights,
                           GeUInt32 numVertices)
{
    GeUInt32 maxWeights = 1;
    // The scan stops early once the count reaches 4, because no vertex can raise it further.
    for (GeUInt32 v = 0; v < numVertices && maxWeights < 4; v++)
    {
        const GeReal *w = &weights[v].w0;
        GEASSERT(0 != WeightBits(w[0]));
        // Only weights past the current count are tested, and the test stops at the first zero.
        // For example, {0.5, 0.5, 0, 0} gives 2; a later {1, 0, 0, 0} leaves it at 2; {0.4, 0.3,
        // 0.3, 0} raises it to 3.
        while (maxWeights < 4 && 0 != WeightBits(w[maxWeights]))
            maxWeights++;
    }
    skin->vertexMaps.maxWeights = maxWeights;
}

GeUInt32 _gpSkinFindNumUsedBones(const GpSkin *skin, const GeUInt32 *indices,
                                 const GpSkinMatrixWeights *weights, GeUInt8 *list,
                                 GeUInt32 numVertices)
{
    GeUInt32 count = 0;
    for (GeUInt32 v = 0; v < numVertices; v++)
    {
        const GeReal *w = &weights[v].w0;
        // Only the first maxWeights slots are looked at, so _gpSkinFindMaxWeights must already
        // have stored the count.
        for (GeUInt32 k = 0; k < skin->vertexMaps.maxWeights; k++)
        {
            if (0 == WeightBits(w[k]))
                continue;
            // Bone k of a vertex is byte k of its index word. For example, 0x00030201 names bones
            // 1, 2, 3 and 0 for weights w0 to w3.
            const GeUInt8 bone = (GeUInt8)(indices[v] >> (8 * k));
            // Linear search over the bones found so far keeps each bone once, in order of first
            // use.
            if (!memchr(list, bone, count))
                list[count++] = bone;
        }
    }
    return count;
}

GpAtomic *_gpSkinPipelinesAttach(GpAtomic *atomic, GpSkinType /*type*/)
{
    // Every type draws through the one plain skinned pipeline; when it could
    // not be made the atomic keeps the pipeline it has. So does an atomic of
    // a geometry in device form: its skin holds no vertex maps to blend, and
    // its device data draws as stored.
    const GpGeometry *geometry = atomic->geometry;
    if (_gpSkinGlobals.pipelines[0] && !(geometry && (geometry->flags & gpGEOMETRYNATIVEDATA)))
        GpAtomicSetPipeline(atomic, _gpSkinGlobals.pipelines[0]);
    return atomic;
}

GpSkin **_gpSkinGeometrySlot(const GpGeometry *geometry)
{
    // The skin pointer lives inside the geometry at the offset returned at registration.
    return (GpSkin **)((GeUInt8 *)geometry + _gpSkinGlobals.geometryOffset);
}

static void *SkinOpen(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // Only the first instance builds the shared state, and only the last close tears it down.
    if (0 == _gpSkinGlobals.module.numInstances)
    {
        // Bit 1 asks for the plain skinned pipeline and is always set; bit 2 is added when the
        // material-effects plugin is registered and bit 4 when the toon plugin is. With both
        // registered the mask is 7.
        GeUInt32 pipes = 1;
        if (PluginAttached(gpSKINMATFXPLUGINID))
            pipes |= 2;
        if (PluginAttached(gpSKINTOONPLUGINID))
            pipes |= 4;
        const BOOL success = _gpSkinPipelinesCreate(pipes);
        GEASSERT(FALSE != success);
        _gpSkinGlobals.freeList = GeFreeListCreateAndPreallocateSpace(
            (GeInt32)sizeof(GpSkin), skinFreeListBlockSize, (GeInt32)alignof(GpSkin),
            skinFreeListPreallocBlocks, &_gpSkinGlobals.freeListSpace, gpSKINENGINEHINT);
        // Each failure undoes the earlier steps in reverse order and returns NULL without counting
        // the instance.
        if (!_gpSkinGlobals.freeList)
        {
            GEASSERT(NULL != _gpSkinGlobals.freeList);
            _gpSkinPipelinesDestroy();
            return NULL;
        }
        // 15 bytes more so that the cache can start on a 16-byte boundary
        // for the aligned loads of the blend loops.
        _gpSkinGlobals.matrixCache.unaligned =
            GeMalloc(gpSKINMATRIXCACHEBYTES + 15, gpSKINENGINEHINT);
        if (!_gpSkinGlobals.matrixCache.unaligned)
        {
            GEASSERT(NULL != _gpSkinGlobals.matrixCache.unaligned);
            GeFreeListDestroy(_gpSkinGlobals.freeList);
            _gpSkinGlobals.freeList = NULL;
            _gpSkinPipelinesDestroy();
            return NULL;
        }
        memset(_gpSkinGlobals.matrixCache.unaligned, 0, gpSKINMATRIXCACHEBYTES + 15);
        _gpSkinMatrixCacheEmpty();
        // Rounds the start up to a multiple of 16. An allocation ending in 0x8 moves forward 8
        // bytes, which stays inside the 15 spare bytes.
        _gpSkinGlobals.matrixCache.aligned =
            (GeMatrix *)(((uintptr_t)_gpSkinGlobals.matrixCache.unaligned + 15) &
                         ~(uintptr_t)15);
    }
    _gpSkinGlobals.module.numInstances++;
    return instance;
}

static void *SkinClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // Guards against a close without a matching open, so the count never goes below zero.
    GECHECK(0 < _gpSkinGlobals.module.numInstances, NULL);
    _gpSkinGlobals.module.numInstances--;
    if (0 == _gpSkinGlobals.module.numInstances)
    {
        // Teardown releases the pipelines, free list and cache that SkinOpen made on first open.
        _gpSkinPipelinesDestroy();
        GeFreeListDestroy(_gpSkinGlobals.freeList);
        _gpSkinGlobals.freeList = NULL;
        GeFree(_gpSkinGlobals.matrixCache.unaligned);
        _gpSkinGlobals.matrixCache.unaligned = NULL;
        _gpSkinGlobals.matrixCache.aligned = NULL;
    }
    return instance;
}

static void *SkinAtomicConstructor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    *AtomicSlot((GpAtomic *)object) = NULL;
    return object;
}

// The atomic does not own its hierarchy.
static void *SkinAtomicDestructor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    *AtomicSlot((GpAtomic *)object) = NULL;
    return object;
}

static void *SkinAtomicCopy(void *dstObject, const void *srcObject, GeInt32 /*offset*/,
                            GeInt32 /*size*/)
{
    *AtomicSlot((GpAtomic *)dstObject) = *AtomicSlot((const GpAtomic *)srcObject);
    return dstObject;
}

// Runs after every atomic's extension has been read: a skinned atomic gets
// the skin pipeline, asked for with the material-effects type when that
// plugin marks the atomic.
static BOOL SkinAtomicAlways(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GpAtomic *atomic = (GpAtomic *)object;
    GpSkinType type = gpSKINTYPEGENERIC;
    if (PluginAttached(gpSKINMATFXPLUGINID))
    {
        // The material-effects plugin's atomic extension is read by offset, and a non-zero first
        // byte there marks the atomic as using that plugin.
        const GeInt32 matFXOffset = GpAtomicGetPluginOffset(gpSKINMATFXPLUGINID);
        if (matFXOffset >= 0 && 0 != *((const GeUInt8 *)atomic + matFXOffset))
            type = gpSKINTYPEMATFX;
    }
    SkinAtomicSetup(atomic, type);
    return TRUE;
}

static GeInt32 SkinAtomicRights(void *object, GeInt32 /*offset*/, GeInt32 /*size*/,
                                GeUInt32 extraData)
{
    // extraData holds the skin type stored with the atomic's rights, and it is used as the
    // requested type.
    SkinAtomicSetup((GpAtomic *)object, (GpSkinType)extraData);
    return TRUE;
}

static void *SkinGeometryConstructor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    *_gpSkinGeometrySlot((GpGeometry *)object) = NULL;
    return object;
}

static void *SkinGeometryDestructor(void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // The geometry owns its skin, so destroying the geometry frees the skin.
    GpSkin **slot = _gpSkinGeometrySlot((GpGeometry *)object);
    if (*slot)
    {
        _gpSkinFree(*slot);
        *slot = NULL;
    }
    GEASSERT(NULL == *_gpSkinGeometrySlot((GpGeometry *)object));
    return object;
}

// Skins cannot be copied: the copy is left without one.
static void *SkinGeometryCopy(void *dstObject, const void * /*srcObject*/, GeInt32 /*offset*/,
                              GeInt32 /*size*/)
{
    GEASSERT(0);
    return dstObject;
}

static GpHAnimHierarchy **AtomicSlot(const GpAtomic *atomic)
{
    return (GpHAnimHierarchy **)((GeUInt8 *)atomic + _gpSkinGlobals.atomicOffset);
}

static void SkinAtomicSetup(GpAtomic *atomic, GpSkinType type)
{
    // Atomics with no geometry, or whose geometry has no skin, keep their pipeline.
    if (!atomic->geometry || !*_gpSkinGeometrySlot(atomic->geometry))
        return;
    type = AttachBestPipeForAttachedPlugins(type);
    GpAtomic *success = _gpSkinPipelinesAttach(atomic, type);
    GEASSERT(NULL != success);
}

static GpSkinType AttachBestPipeForAttachedPlugins(GpSkinType type)
{
    // A type whose plugin is not registered falls back to the generic type with a message, rather
    // than failing the load.
    if (gpSKINTYPEMATFX == type && !PluginAttached(gpSKINMATFXPLUGINID))
    {
        GEMESSAGE("Attempting to load a SKINMATFX object without the GpMatFX plugin "
                  "attached. Object demoted to SKINGENERIC.");
        return gpSKINTYPEGENERIC;
    }
    if (gpSKINTYPETOON == type && !PluginAttached(gpSKINTOONPLUGINID))
    {
        GEMESSAGE("Attempting to load a SKINTOON object without the VuVizo plugin "
                  "attached. Object demoted to SKINGENERIC.");
        return gpSKINTYPEGENERIC;
    }
    return type;
}

static BOOL PluginAttached(GeUInt32 pluginID)
{
    // The engine reports -1 as the offset of a plugin that was never registered.
    return GeEngineGetPluginOffset(pluginID) != -1 ? TRUE : FALSE;
}

// Sorts each vertex's weights into descending order, the bone bytes moving
// with them, and the used-bone list into ascending order. Weights compare as
// their bit patterns, which orders the non-negative floats skins hold.
static void SkinInitialize(GpSkin *skin)
{
    const GeUInt32 numVertices = skin->numVertices;
    const GeInt32 one = WeightBits(1.0f);
    for (GeUInt32 v = 0; v < numVertices; v++)
    {
        GeReal *w = &skin->vertexMaps.matrixWeights[v].w0;
        GEASSERT(WeightBits(w[0]) > WeightBits(0.0f));
        // A first weight of 1 or more leaves nothing to sort, since the other slots can only hold
        // zeros.
        if (WeightBits(w[0]) >= one)
            continue;
        GeUInt8 bones[4];
        for (GeInt32 k = 0; k < 4; k++)
            bones[k] = (GeUInt8)(skin->vertexMaps.matrixIndices[v] >> (8 * k));
        // Bubble sort over four slots that repeats until a pass makes no swap. For example,
        // weights {0.2, 0.5, 0.3, 0} with bones {7, 3, 9, 0} become {0.5, 0.3, 0.2, 0} with bones
        // {3, 9, 7, 0} after one pass, and the second pass makes no swap.
        for (BOOL swapped = TRUE; swapped;)
        {
            swapped = FALSE;
            for (GeInt32 k = 0; k < 3; k++)
            {
                if (WeightBits(w[k]) >= WeightBits(w[k + 1]))
                    continue;
                const GeReal weight = w[k];
                w[k] = w[k + 1];
                w[k + 1] = weight;
                const GeUInt8 bone = bones[k];
                bones[k] = bones[k + 1];
                bones[k + 1] = bone;
                swapped = TRUE;
            }
        }
        // Repacks the sorted bones so that byte k again goes with weight k. The example above
        // gives 3 | 9 << 8 | 7 << 16.
        skin->vertexMaps.matrixIndices[v] = (GeUInt32)bones[0] | (GeUInt32)bones[1] << 8 |
                                            (GeUInt32)bones[2] << 16 | (GeUInt32)bones[3] << 24;
    }
    GeUInt8 *list = skin->boneData.usedBoneList;
    // Insertion sort puts the used-bone list in ascending order.
    for (GeUInt32 i = 1; i < skin->numUsedBones; i++)
        for (GeUInt32 j = i; j > 0 && list[j - 1] > list[j]; j--)
        {
            const GeUInt8 bone = list[j];
            list[j] = list[j - 1];
            list[j - 1] = bone;
        }
}

static GeInt32 WeightBits(GeReal weight)
{
    GeInt32 bits;
    // memcpy reads the float's bits without the aliasing problems of a pointer cast.
    memcpy(&bits, &weight, sizeof(bits));
    return bits;
}
