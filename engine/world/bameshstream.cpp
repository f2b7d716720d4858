// bameshstream.cpp - writing, sizing and reading the mesh extension.
#include "world/bameshstream.h"

#include "plcore/gechunk.h"
#include "world/baworlderr.h"

// Indices are read through a small buffer and narrowed to 16 bits.
#define gpMESHREADBATCH 256u

struct MeshRecord
{
    GeUInt32 numIndices;
    GeUInt32 matIndex;
};

static BOOL MeshPrimTypeKnown(GeUInt32 flags);
static BOOL MeshReadMeshes(GeStream *stream, GpMeshHeader *header, const GpMeshOwner *owner,
                           const GpMaterialList *matList);
static BOOL MeshReadIndices(GeStream *stream, GeUInt16 *indices, GeUInt32 count,
                            GeUInt32 numVertices);

// Writes the three head words (flags, mesh count, total indices), then for each mesh its record of
// index count and material slot, then its indices unless the owner is native. The bytes written
// match what _gpMeshSize returns. NULL comes back at the first write that fails, with part of the
// data already in the stream.
GeStream *_gpMeshWrite(const GpMeshHeader *meshHeader, const GpMeshOwner *owner,
                       GeStream *stream, const GpMaterialList *matList)
{
    GECHECK(meshHeader, NULL);
    GECHECK(owner, NULL);
    GECHECK(stream, NULL);
    GeInt32 head[3] = {(GeInt32)meshHeader->flags, (GeInt32)meshHeader->meshCount,
                       (GeInt32)meshHeader->totalIndices};
    if (!GeStreamWriteInt32(stream, head, sizeof(head)))
        return NULL;
    const GpMesh *mesh = GpMeshHeaderGetMeshes((GpMeshHeader *)meshHeader);
    for (GeUInt32 m = 0; m < meshHeader->meshCount; m++)
    {
        // A material missing from the list is written as slot 0.
        GeInt32 slot = _gpMaterialListFindMaterialIndex(matList, mesh[m].material);
        // A negative result from the lookup becomes slot 0, so the record always holds a slot that
        // is not negative.
        GeInt32 record[2] = {(GeInt32)mesh[m].numIndices, slot < 0 ? 0 : slot};
        if (!GeStreamWriteInt32(stream, record, sizeof(record)))
            return NULL;
        if (owner->native)
            continue;
        // Each 16-bit index is widened to a 32-bit word in a stack batch of up to 256. For
        // example, 600 indices are written as 256, 256 and then 88 words.
        GeInt32 batch[gpMESHREADBATCH];
        for (GeUInt32 done = 0; done < mesh[m].numIndices;)
        {
            GeUInt32 count = mesh[m].numIndices - done;
            if (count > gpMESHREADBATCH)
                count = gpMESHREADBATCH;
            for (GeUInt32 i = 0; i < count; i++)
                batch[i] = mesh[m].indices[done + i];
            if (!GeStreamWriteInt32(stream, batch, count * (GeUInt32)sizeof(GeInt32)))
                return NULL;
            done += count;
        }
    }
    return stream;
}

GpMeshHeader *_gpMeshRead(GeStream *stream, GeInt32 length, const GpMeshOwner *owner,
                          const GpMaterialList *matList)
{
    GECHECK(stream, NULL);
    GECHECK(owner, NULL);
    GECHECK(matList, NULL);
    GeInt32 head[3];
    // The length must cover the 12 bytes of the head words before anything is read.
    if (length < (GeInt32)sizeof(head))
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }
    if (!GeStreamReadInt32(stream, head, sizeof(head)))
        return NULL;
    GeUInt32 flags = (GeUInt32)head[0];
    GeUInt32 meshCount = (GeUInt32)head[1];
    GeUInt32 totalIndices = (GeUInt32)head[2];
    // Every count must be backed by the sub-chunk before it sizes the block.
    GeUInt64 needed = sizeof(head) + 8ull * meshCount + (owner->native ? 0 : 4ull * totalIndices);
    // The limit keeps the count inside the 16-bit meshCount field that it is narrowed to below.
    // Flags of an unknown primitive type are refused here.
    if (meshCount > 0xFFFF || !MeshPrimTypeKnown(flags) || needed > (GeUInt64)length)
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }

    // A native owner's block reserves no room for indices.
    GeUInt32 storedIndices = owner->native ? 0 : totalIndices;
    size_t bytes = _gpMeshHeaderBlockSize(meshCount, storedIndices);
    GpMeshHeader *header = _gpMeshHeaderCreate(bytes);
    if (!header)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    header->flags = flags;
    header->meshCount = (GeUInt16)meshCount;
    header->totalIndices = totalIndices;
    header->meshOffset = 0;
    if (!MeshReadMeshes(stream, header, owner, matList))
    {
        // The header is freed on failure, so a failed read leaves nothing allocated.
        _gpMeshHeaderDestroy(header);
        return NULL;
    }
    // The serial number is taken only once the whole read has succeeded.
    header->serialNumber = _gpMeshGetNextSerialNumber();
    return header;
}

// The size is 12 bytes of head, 8 bytes per mesh record, and 4 bytes per index for an owner that
// is not native. This matches what _gpMeshWrite emits and what _gpMeshRead's length check
// requires.
GeInt32 _gpMeshSize(const GpMeshHeader *meshHeader, const GpMeshOwner *owner)
{
    GECHECK(meshHeader, 0);
    GECHECK(owner, 0);
    GeInt32 size = 12 + 8 * (GeInt32)meshHeader->meshCount;
    if (!owner->native)
        size += 4 * (GeInt32)meshHeader->totalIndices;
    return size;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL MeshPrimTypeKnown(GeUInt32 flags)
{
    switch (flags & gpMESHHEADERPRIMMASK)
    {
    case gpMESHHEADERTRILIST:
    case gpMESHHEADERTRISTRIP:
    case gpMESHHEADERTRIFAN:
    case gpMESHHEADERLINELIST:
    case gpMESHHEADERPOLYLINE:
    case gpMESHHEADERPOINTLIST:
        return TRUE;
    default:
        return FALSE;
    }
}

// The mesh records and, for an owner that is not native, their indices; the
// meshes' counts must add up to the header's total.
static BOOL MeshReadMeshes(GeStream *stream, GpMeshHeader *header, const GpMeshOwner *owner,
                           const GpMaterialList *matList)
{
    GpMesh *mesh = GpMeshHeaderGetMeshes(header);
    // Indices are stored directly after the mesh array in the same block. For a native owner the
    // pointer never moves, because the block holds no indices.
    GeUInt16 *indices = (GeUInt16 *)(mesh + header->meshCount);
    GeUInt32 used = 0;
    for (GeUInt32 m = 0; m < header->meshCount; m++)
    {
        GeInt32 record[2];
        if (!GeStreamReadInt32(stream, record, sizeof(record)))
            return FALSE;
        GeUInt32 numIndices = (GeUInt32)record[0];
        GeUInt32 matIndex = (GeUInt32)record[1];
        // Comparing against the remaining total cannot wrap, since used never passes the total.
        // Casting to unsigned turns a negative index count or slot into a large value, which is
        // then refused.
        if (numIndices > header->totalIndices - used ||
            matIndex >= (GeUInt32)matList->numMaterials)
        {
            GPWORLDERROR(E_GE_RANGE);
            return FALSE;
        }
        mesh[m].numIndices = numIndices;
        mesh[m].material = matList->materials[matIndex];
        mesh[m].indices = indices;
        used += numIndices;
        if (owner->native)
            continue;
        if (!MeshReadIndices(stream, indices, numIndices, owner->numVertices))
            return FALSE;
        indices += numIndices;
    }
    // The total sizes the written form: it must be what the meshes hold.
    if (used != header->totalIndices)
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    return TRUE;
}

// Reads count 32-bit words in batches of up to 256. Each word must be below numVertices and fit in
// 16 bits. The first bad word stops the read with E_GE_RANGE, and the indices before it are left
// already stored.
static BOOL MeshReadIndices(GeStream *stream, GeUInt16 *indices, GeUInt32 count,
                            GeUInt32 numVertices)
{
    GeInt32 batch[gpMESHREADBATCH];
    for (GeUInt32 done = 0; done < count;)
    {
        GeUInt32 step = count - done;
        if (step > gpMESHREADBATCH)
            step = gpMESHREADBATCH;
        if (!GeStreamReadInt32(stream, batch, step * (GeUInt32)sizeof(GeInt32)))
            return FALSE;
        for (GeUInt32 i = 0; i < step; i++)
        {
            // A negative word cast to unsigned is large, so it fails both tests.
            if ((GeUInt32)batch[i] >= numVertices || (GeUInt32)batch[i] > 0xFFFFu)
            {
                GPWORLDERROR(E_GE_RANGE);
                return FALSE;
            }
            indices[done + i] = (GeUInt16)batch[i];
        }
        done += step;
    }
    return TRUE;
}
