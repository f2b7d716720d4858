// gpskinstream.cpp - the skin in model files: the geometry's extension chunk
// (packed counts, used bones, index words, weights, inverse matrices, split
// data) and the older atomic chunk that files of earlier versions carry.
// The chunk length, every count, bone index and first weight are checked
// before the skin is set on its object; a skin made for a failed read is
// destroyed. Matrices travel as 32-bit words so that their flags and pad
// words keep their bit patterns.
#include <cstring>

#include "plcore/gechunk.h"
#include "plugin/skin2/gpskin.h"

// Bytes of one vertex: its index word and four weights.
#define SKINVERTEXBYTES 20
// Bytes of one matrix in both chunks.
#define SKINMATRIXBYTES 64
// The old atomic chunk's bytes before each matrix.
#define OLDSKINBONEPADBYTES 12

static GeStream *ReadVertexMaps(GeStream *stream, GpSkin *skin);
static GeStream *ReadMatrix(GeStream *stream, GeMatrix *matrix);
static BOOL VertexMapsValid(const GpSkin *skin);
static GpSkin *SkinOf(const void *geometry);
static GeStream *Discard(GpSkin *skin);
static GeStream *Refuse(GpSkin *skin);

GeStream *_gpSkinGeometryRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                              GeInt32 size)
{
    GpGeometry *geometry = (GpGeometry *)object;
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
        return _gpSkinGeometryNativeRead(stream, length, object, offset, size);
    // A second skin chunk, or a skin for a geometry without vertices, has
    // nothing sound to attach to.
    if (SkinOf(geometry) || geometry->numVertices <= 0 || length < 4)
        return Refuse(NULL);
    GeInt32 packed;
    if (!GeStreamReadInt32(stream, &packed, sizeof(packed)))
        return NULL;
    const GeUInt32 numBones = (GeUInt32)packed & 0xFF;
    const GeUInt32 numUsedBones = ((GeUInt32)packed >> 8) & 0xFF;
    GeUInt32 maxWeights = ((GeUInt32)packed >> 16) & 0xFF;
    maxWeights = maxWeights < 1 ? 1 : maxWeights > 4 ? 4 : maxWeights;
    const GeUInt32 numVertices = (GeUInt32)geometry->numVertices;
    const GeInt64 fixedBytes = 4 + (GeInt64)numUsedBones + (GeInt64)SKINVERTEXBYTES * numVertices +
                               (GeInt64)SKINMATRIXBYTES * numBones;
    if (0 == numBones || 0 == numUsedBones || numUsedBones > numBones ||
        length - fixedBytes < 12)
        return Refuse(NULL);

    GpSkin *skin = _gpSkinCreate(numVertices, numBones, numUsedBones, maxWeights, NULL, NULL, NULL);
    if (!skin)
    {
        GEASSERT(NULL != skin);
        return NULL;
    }
    if (GeStreamRead(stream, skin->boneData.usedBoneList, numUsedBones) != numUsedBones)
    {
        GEERROR(E_GE_READ);
        return Discard(skin);
    }
    for (GeUInt32 i = 0; i < numUsedBones; i++)
        if (skin->boneData.usedBoneList[i] >= numBones)
            return Refuse(skin);
    if (!ReadVertexMaps(stream, skin))
        return Discard(skin);
    skin->vertexMaps.maxWeights = maxWeights;
    for (GeUInt32 i = 0; i < numBones; i++)
        if (!ReadMatrix(stream, &skin->boneData.invBoneToSkinMat[i]))
            return Discard(skin);
    if (!_gpSkinSplitDataStreamRead(stream, skin, (GeInt32)(length - fixedBytes)))
        return Discard(skin);
    if (!GpSkinGeometrySetSkin(geometry, skin))
    {
        GEASSERT(NULL != geometry);
        return Discard(skin);
    }
    return stream;
}

GeStream *_gpSkinGeometryWrite(GeStream *stream, GeInt32 length, const void *object,
                               GeInt32 offset, GeInt32 size)
{
    const GpGeometry *geometry = (const GpGeometry *)object;
    const GpSkin *skin = SkinOf(geometry);
    if (!skin)
        return stream;
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
        return _gpSkinGeometryNativeWrite(stream, length, object, offset, size);
    // The counts travel as bytes: a larger skin would come back as another.
    if (skin->numBones > 0xFF || skin->numUsedBones > 0xFF)
        return NULL;
    const GeInt32 packed = (GeInt32)(skin->numBones | skin->numUsedBones << 8 |
                                     skin->vertexMaps.maxWeights << 16);
    const GeUInt32 numVertices = skin->numVertices;
    if (!GeStreamWriteInt32(stream, &packed, sizeof(packed)) ||
        (skin->numUsedBones &&
         !GeStreamWrite(stream, skin->boneData.usedBoneList, skin->numUsedBones)) ||
        !GeStreamWriteInt32(stream, (const GeInt32 *)skin->vertexMaps.matrixIndices,
                            numVertices * (GeUInt32)sizeof(GeUInt32)) ||
        !GeStreamWriteReal(stream, &skin->vertexMaps.matrixWeights[0].w0,
                           numVertices * (GeUInt32)sizeof(GpSkinMatrixWeights)) ||
        !GeStreamWriteInt32(stream, (const GeInt32 *)skin->boneData.invBoneToSkinMat,
                            skin->numBones * SKINMATRIXBYTES))
        return NULL;
    return _gpSkinSplitDataStreamWrite(stream, skin);
}

GeInt32 _gpSkinGeometrySize(const void *object, GeInt32 offset, GeInt32 size)
{
    const GpGeometry *geometry = (const GpGeometry *)object;
    const GpSkin *skin = SkinOf(geometry);
    if (!skin)
        return 0;
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
        return _gpSkinGeometryNativeSize(object, offset, size);
    return (GeInt32)(4 + skin->numUsedBones + SKINVERTEXBYTES * skin->numVertices +
                     SKINMATRIXBYTES * skin->numBones) +
           _gpSkinSplitDataStreamGetSize(skin);
}

GeStream *_gpSkinAtomicRead(GeStream *stream, GeInt32 length, void *object, GeInt32 /*offset*/,
                            GeInt32 /*size*/)
{
    GpGeometry *geometry = ((GpAtomic *)object)->geometry;
    // The geometry's own chunk wins; the unread chunk is skipped.
    if (geometry && SkinOf(geometry))
        return stream;
    if (!geometry || geometry->numVertices <= 0 || length < 4)
        return Refuse(NULL);
    GeInt32 numBones;
    if (!GeStreamReadInt32(stream, &numBones, sizeof(numBones)))
        return NULL;
    const GeUInt32 numVertices = (GeUInt32)geometry->numVertices;
    if (numBones < 1 || numBones > gpSKINMAXNUMBEROFMATRICES ||
        length != 8 + (GeInt64)SKINVERTEXBYTES * numVertices +
                      (GeInt64)(OLDSKINBONEPADBYTES + SKINMATRIXBYTES) * numBones)
        return Refuse(NULL);
    GpSkin *skin =
        _gpSkinCreate(numVertices, (GeUInt32)numBones, (GeUInt32)numBones, 4, NULL, NULL, NULL);
    if (!skin)
    {
        GEASSERT(NULL != skin);
        return NULL;
    }
    if (!GeStreamSkip(stream, 4) || !ReadVertexMaps(stream, skin))
        return Discard(skin);
    for (GeInt32 i = 0; i < numBones; i++)
        if (!GeStreamSkip(stream, OLDSKINBONEPADBYTES) ||
            !ReadMatrix(stream, &skin->boneData.invBoneToSkinMat[i]))
            return Discard(skin);
    _gpSkinFindMaxWeights(skin, skin->vertexMaps.matrixWeights, numVertices);
    skin->numUsedBones =
        _gpSkinFindNumUsedBones(skin, skin->vertexMaps.matrixIndices,
                                skin->vertexMaps.matrixWeights, skin->boneData.usedBoneList,
                                numVertices);
    GpSkinGeometrySetSkin(geometry, skin);
    return stream;
}

// Atomics carry no skin of their own in files this engine writes.
GeStream *_gpSkinAtomicWrite(GeStream *stream, GeInt32 /*length*/, const void * /*object*/,
                             GeInt32 /*offset*/, GeInt32 /*size*/)
{
    return stream;
}

GeInt32 _gpSkinAtomicGetSize(const void * /*object*/, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    return 0;
}

// The index words and the weights, checked.
static GeStream *ReadVertexMaps(GeStream *stream, GpSkin *skin)
{
    const GeUInt32 numVertices = skin->numVertices;
    if (!GeStreamReadInt32(stream, (GeInt32 *)skin->vertexMaps.matrixIndices,
                           numVertices * (GeUInt32)sizeof(GeUInt32)) ||
        !GeStreamReadReal(stream, &skin->vertexMaps.matrixWeights[0].w0,
                          numVertices * (GeUInt32)sizeof(GpSkinMatrixWeights)))
        return NULL;
    if (!VertexMapsValid(skin))
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    return stream;
}

static GeStream *ReadMatrix(GeStream *stream, GeMatrix *matrix)
{
    return GeStreamReadInt32(stream, (GeInt32 *)matrix, SKINMATRIXBYTES);
}

// Every bone byte names a bone of the skin, and every first weight is above
// zero, as sorting and blending rely on.
static BOOL VertexMapsValid(const GpSkin *skin)
{
    for (GeUInt32 v = 0; v < skin->numVertices; v++)
    {
        const GeUInt32 indices = skin->vertexMaps.matrixIndices[v];
        for (GeInt32 k = 0; k < 4; k++)
            if (((indices >> (8 * k)) & 0xFF) >= skin->numBones)
                return FALSE;
        GeInt32 firstWeight;
        memcpy(&firstWeight, &skin->vertexMaps.matrixWeights[v].w0, sizeof(firstWeight));
        if (firstWeight <= 0)
            return FALSE;
    }
    return TRUE;
}

static GpSkin *SkinOf(const void *geometry)
{
    return *_gpSkinGeometrySlot((const GpGeometry *)geometry);
}

// Fails the read after a stream failure, which has set its error: a skin
// made for the read is destroyed.
static GeStream *Discard(GpSkin *skin)
{
    if (skin)
        _gpSkinFree(skin);
    return NULL;
}

// Fails the read of input that does not describe a sound skin: a count,
// size or bone out of range.
static GeStream *Refuse(GpSkin *skin)
{
    GEERROR(E_GE_RANGE);
    return Discard(skin);
}
