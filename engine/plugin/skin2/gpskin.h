// gpskin.h - skinning: per geometry, a skin that ties each vertex to up to
// four bones of a hierarchy with descending weights, one inverse binding
// matrix per bone and optional bone-split tables; per atomic, the hierarchy
// whose matrices drive it. The skin rides in the geometry's extension chunk
// of model files.
//
//   GpSkinPluginAttach();                        // after the world, before GeEngineOpen
//   ...
//   GpClump *clump = ... read from a model file ...
//   GpSkinAtomicSetHAnimHierarchy(atomic, GpHAnimFrameGetHierarchy(rootFrame));
//
//   GpSkin *skin = GpSkinCreate(numVertices, numBones, weights, indices, inverseMatrices);
//   GpSkinGeometrySetSkin(geometry, skin);       // sorts the weights; the geometry owns it
#ifndef GPSKIN_H
#define GPSKIN_H

#include "plugin/hanim/gphanim.h"
#include "world/baatomic.h"
#include "world/bageomet.h"

#define gpSKINPLUGINID 0x116
// The material-effects and toon plugins whose pipelines a skin type asks for.
#define gpSKINMATFXPLUGINID 0x120
#define gpSKINTOONPLUGINID 0x12E
// The most nodes of a hierarchy that drives a skinned atomic, and so the
// matrices of the shared matrix cache.
#define gpSKINMAXNUMBEROFMATRICES 256
#define gpSKINMATRIXCACHEBYTES (gpSKINMAXNUMBEROFMATRICES * 64)
// The most pipelines the plugin can hold, one per skin type.
#define gpSKINNUMPIPELINES 4

// "NAME : message" of a skin code, in the formatter's own static buffer;
// the plugin raises only common codes under its own id.
const GeChar *_gpSkinErrorFormatMessage(GeInt32 code, ...);
#define GPSKINERROR(...) GEMODULEERROR(gpSKINPLUGINID, _gpSkinErrorFormatMessage, __VA_ARGS__)

enum GpSkinType
{
    gpSKINTYPENATYPE = 0,
    gpSKINTYPEGENERIC = 1,
    gpSKINTYPEMATFX = 2,
    gpSKINTYPETOON = 3
};

// The weights of one vertex, w0 going with bone 0 of its index word.
struct GpSkinMatrixWeights
{
    GeReal w0;
    GeReal w1;
    GeReal w2;
    GeReal w3;
};

struct GpSkinBoneData
{
    GeUInt8 *usedBoneList;       // numUsedBones bone indices, ascending once set
    GeMatrix *invBoneToSkinMat;  // numBones matrices, 16-byte aligned
};

struct GpSkinVertexMaps
{
    GeUInt32 maxWeights;                // 1 to 4
    GeUInt32 *matrixIndices;            // per vertex: bone k in bits 8k to 8k+7
    GpSkinMatrixWeights *matrixWeights; // per vertex, descending once set
};

// Set when the geometry is instanced for drawing.
struct GpSkinPlatformData
{
    GeUInt32 maxNumBones;
    GeUInt32 useVertexShader;
};

// Bone batches of a skin split for a shader's bone palette; numMeshes 0
// means the skin is not split.
struct GpSkinSplitData
{
    GeUInt32 boneLimit;
    GeUInt32 numMeshes;
    GeUInt32 numRLE;
    GeUInt8 *matrixRemapIndices; // numBones: palette slot of each bone, 0xFF for none
    GeUInt8 *meshRLECount;       // per mesh {first run, number of runs}
    GeUInt8 *meshRLE;            // per run {first bone, number of bones}
};

struct GpSkin
{
    GeUInt32 numVertices; // of the geometry it was made for
    GeUInt32 numBones;
    GeUInt32 numUsedBones;
    GpSkinBoneData boneData;
    GpSkinVertexMaps vertexMaps;
    GpSkinPlatformData platformData;
    GpSkinSplitData skinSplitData;
    void *block; // the one allocation behind the bone data and vertex maps
};

struct GpSkinModule
{
    GeInt32 numInstances;
};

struct GpSkinMatrixCache
{
    void *unaligned;
    GeMatrix *aligned; // gpSKINMAXNUMBEROFMATRICES matrices, 16-byte aligned
};

// Device facts read when the skinned pipeline is made.
struct GpSkinPlatform
{
    GeUInt32 hardwareTnL;
    GeUInt32 useVertexShaders;
    GeUInt32 maxNumConstants;
    GeUInt32 maxNumBones; // bone matrices the shader constants can hold
};

struct GpSkinGlobals
{
    GeInt32 engineOffset;
    GeInt32 atomicOffset;
    GeInt32 geometryOffset;
    GpSkinModule module;
    GeFreeList *freeList;       // of GpSkin records; its descriptor is freeListSpace
    GeFreeList freeListSpace;
    GpSkinMatrixCache matrixCache;
    GxPipeline *pipelines[gpSKINNUMPIPELINES];
    GpSkinPlatform platform;
};

extern GpSkinGlobals _gpSkinGlobals;

BOOL GpSkinPluginAttach(void);
GeInt32 GpSkinSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

// A hierarchy of more nodes than gpSKINMAXNUMBEROFMATRICES is reported and
// not stored: the matrix cache could not hold its matrices.
GpAtomic *GpSkinAtomicSetHAnimHierarchy(GpAtomic *atomic, GpHAnimHierarchy *hierarchy);
GpHAnimHierarchy *GpSkinAtomicGetHAnimHierarchy(const GpAtomic *atomic);
GpSkin *GpSkinGeometryGetSkin(const GpGeometry *geometry);
GpGeometry *GpSkinGeometrySetSkin(GpGeometry *geometry, GpSkin *skin);

GpSkin *GpSkinCreate(GeUInt32 numVertices, GeUInt32 numBones,
                     const GpSkinMatrixWeights *vertexWeights, const GeUInt32 *vertexIndices,
                     const GeMatrix *inverseMatrices);
GpSkin *GpSkinDestroy(GpSkin *skin);
GeUInt32 GpSkinGetNumBones(const GpSkin *skin);
const GpSkinMatrixWeights *GpSkinGetVertexBoneWeights(const GpSkin *skin);
const GeUInt32 *GpSkinGetVertexBoneIndices(const GpSkin *skin);
const GeMatrix *GpSkinGetSkinToBoneMatrices(const GpSkin *skin);
BOOL GpSkinIsSplit(const GpSkin *skin);

GpAtomic *GpSkinAtomicSetType(GpAtomic *atomic, GpSkinType type);
GpSkinType GpSkinAtomicGetType(GpAtomic *atomic);

const GeUInt8 *_gpSkinGetMeshBoneRemapIndices(const GpSkin *skin);
const GeUInt8 *_gpSkinGetMeshBoneRLECount(const GpSkin *skin);
const GeUInt8 *_gpSkinGetMeshBoneRLE(const GpSkin *skin);
GeMatrix *_gpSkinGetAlignedMatrixCache(void);

// Shared by the plugin's files.
// A zeroed skin with its block laid out for the counts; maxWeights and
// numUsedBones of 0 are found from the weights and indices, which must then
// be given. NULL when memory runs out.
GpSkin *_gpSkinCreate(GeUInt32 numVertices, GeUInt32 numBones, GeUInt32 numUsedBones,
                      GeUInt32 maxWeights, const GpSkinMatrixWeights *weights,
                      const GeUInt32 *indices, const GeMatrix *matrices);
// Frees the skin's block, split tables and record.
void _gpSkinFree(GpSkin *skin);
// The largest number of leading non-zero weights, stored in the skin.
void _gpSkinFindMaxWeights(GpSkin *skin, const GpSkinMatrixWeights *weights,
                           GeUInt32 numVertices);
// Appends to list (room for 256) every bone some vertex uses with a non-zero
// weight among its first maxWeights, in order of first use; returns the count.
GeUInt32 _gpSkinFindNumUsedBones(const GpSkin *skin, const GeUInt32 *indices,
                                 const GpSkinMatrixWeights *weights, GeUInt8 *list,
                                 GeUInt32 numVertices);
GpAtomic *_gpSkinPipelinesAttach(GpAtomic *atomic, GpSkinType type);
GpSkin **_gpSkinGeometrySlot(const GpGeometry *geometry);

// Split tables (bsplit.cpp). Create frees earlier tables and returns the
// skin, or NULL when memory runs out.
GpSkin *_gpSkinSplitDataCreate(GpSkin *skin, GeUInt32 boneLimit, GeUInt32 numBones,
                               GeUInt32 numMeshes, GeUInt32 numRLE);
void _gpSkinSplitDataDestroy(GpSkin *skin);
GeInt32 _gpSkinSplitDataStreamGetSize(const GpSkin *skin);
GeStream *_gpSkinSplitDataStreamWrite(GeStream *stream, const GpSkin *skin);
// Reads the split data of a skin whose chunk has remaining bytes left;
// refuses counts, runs and pairs that do not fit the skin or the chunk, and
// tables the stream does not hold before they are made.
GeStream *_gpSkinSplitDataStreamRead(GeStream *stream, GpSkin *skin, GeInt32 remaining);

// Stream callbacks (gpskinstream.cpp).
GeStream *_gpSkinGeometryRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                              GeInt32 size);
GeStream *_gpSkinGeometryWrite(GeStream *stream, GeInt32 length, const void *object,
                               GeInt32 offset, GeInt32 size);
GeInt32 _gpSkinGeometrySize(const void *object, GeInt32 offset, GeInt32 size);
GeStream *_gpSkinAtomicRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                            GeInt32 size);
GeStream *_gpSkinAtomicWrite(GeStream *stream, GeInt32 length, const void *object,
                             GeInt32 offset, GeInt32 size);
GeInt32 _gpSkinAtomicGetSize(const void *object, GeInt32 offset, GeInt32 size);

// The skin of a geometry in device form (gpskinnative.cpp), reached through
// the geometry callbacks above: size 0, so nothing is written for it; the
// write would give a struct chunk {platform id 9, numBones}; the read takes
// such a chunk and gives the geometry a skin that holds its bone count only.
GeInt32 _gpSkinGeometryNativeSize(const void *object, GeInt32 offset, GeInt32 size);
GeStream *_gpSkinGeometryNativeWrite(GeStream *stream, GeInt32 length, const void *object,
                                     GeInt32 offset, GeInt32 size);
GeStream *_gpSkinGeometryNativeRead(GeStream *stream, GeInt32 length, void *object,
                                    GeInt32 offset, GeInt32 size);

#endif
