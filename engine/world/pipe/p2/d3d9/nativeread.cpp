// nativeread.cpp - reading native Direct3D 9 data. Nothing in the chunk is
// trusted: the instance-data size must match its mesh count, the element
// list must end with its end marker, every mesh's ranges, material and
// indices must lie within the totals, every stream the declaration reads
// must be present, and the chunk must be consumed exactly and held by the
// stream before anything is made. Index and vertex bytes go straight from
// the stream into the locked device buffers.
#include <cstring>
#include <vector>

#include "driver/d3d9/d3d9vertexbuffer.h"
#include "plcore/gechunk.h"
#include "plcore/gedebug.h"
#include "plcore/gememory.h"
#include "world/bamatlst.h"
#include "world/baworlderr.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"
#include "world/pipe/p2/d3d9/native.h"
#include "world/pipe/p2/d3d9/nativelayout.h"

namespace
{
constexpr GeUInt32 MEMHINTNATIVE = 0x3050D;
// Stream records announce at most this many vertex bytes each.
constexpr GeUInt64 MAXSTREAMBYTES = 0x7FFFFFFF;

// The bytes of the sub-chunk not read yet.
struct Source
{
    GeStream *stream;
    GeUInt32 remaining;
};

BOOL Take(Source *source, void *buffer, GeUInt32 bytes);
BOOL Refuse(void);
BOOL ReadStructHeader(Source *source);
GeResEntry *AllocateEntry(const GpD3D9NativeOwner *owner, GeUInt32 numMeshes);
BOOL ReadDeclaration(Source *source, GxD3D9ResEntryHeader *header, D3DVERTEXELEMENT9 *elements);
BOOL MeshesFit(const GxD3D9ResEntryHeader *header, const GeUInt32 *materialIndices, GeInt32 numMaterials);
BOOL ReadIndices(Source *source, GxD3D9ResEntryHeader *header);
BOOL ReadStreams(Source *source, GxD3D9ResEntryHeader *header, BOOL dynamicBuffers);
BOOL ElementsFitStreams(const GxD3D9ResEntryHeader *header, const D3DVERTEXELEMENT9 *elements);
void SetBaseIndices(GxD3D9ResEntryHeader *header);
} // namespace

GeStream *_gpD3D9NativeDataRead(GeStream *stream, GeInt32 length, const GpD3D9NativeOwner *owner)
{
    GECHECK(NULL != stream, NULL);
    GECHECK(NULL != owner && NULL != owner->entryRef && NULL != owner->materials, NULL);
    // Buffers are made at sizes the chunk claims before their bytes are read:
    // the stream must hold the whole chunk first.
    if (length > 0 && (GeUInt64)length > _geStreamGetRemaining(stream))
    {
        GEERROR(_geStreamShortfallError(stream, (GeUInt64)length));
        return NULL;
    }
    Source source = {stream, length > 0 ? (GeUInt32)length : 0};
    GeUInt32 head[2];
    if (!ReadStructHeader(&source) || !Take(&source, head, sizeof(head)))
        return NULL;
    GeMemNative32(head, sizeof(head));
    const GeUInt32 id = head[0], instanceBytes = head[1];
    // Another platform's data is a file this driver cannot use, not a
    // broken caller.
    if (id != geID_PCD3D9)
    {
        Refuse();
        return NULL;
    }

    // The instance data, whose size must be that of its mesh count.
    if (instanceBytes < gpNATIVEHEADERBYTES || instanceBytes > source.remaining)
    {
        Refuse();
        return NULL;
    }
    std::vector<GeUInt8> instance(instanceBytes);
    if (!Take(&source, instance.data(), instanceBytes))
        return NULL;
    const GeUInt8 *p = instance.data();
    GxD3D9ResEntryHeader decoded;
    _gpNativeGetHeader(p, &decoded);
    if (instanceBytes != gpNATIVEHEADERBYTES + (GeUInt64)gpNATIVEMESHBYTES * decoded.numMeshes)
    {
        Refuse();
        return NULL;
    }

    GeResEntry *entry = AllocateEntry(owner, decoded.numMeshes);
    if (!entry)
        return NULL;
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    *header = decoded;
    GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    std::vector<GeUInt32> materialIndices(header->numMeshes);
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
        _gpNativeGetMesh(p, &mesh[m], &materialIndices[m]);
    // The header's stream records are replaced by the copies that come with
    // the vertex bytes.
    memset(header->vertexStream, 0, sizeof(header->vertexStream));

    D3DVERTEXELEMENT9 elements[gpNATIVEMAXELEMENTS];
    BOOL ok = ReadDeclaration(&source, header, elements) &&
              MeshesFit(header, materialIndices.data(), owner->materials->numMaterials) &&
              ReadIndices(&source, header) && ReadStreams(&source, header, owner->dynamicBuffers) &&
              ElementsFitStreams(header, elements);
    // The chunk must end where its data does.
    if (ok && source.remaining != 0)
        ok = Refuse();
    if (!ok)
    {
        GeResourcesFreeResEntry(entry);
        return NULL;
    }
    SetBaseIndices(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
        mesh[m].material = _gpMaterialListGetMaterial(owner->materials, (GeInt32)materialIndices[m]);
    return stream;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
BOOL Take(Source *source, void *buffer, GeUInt32 bytes)
{
    if (bytes > source->remaining)
        return Refuse();
    source->remaining -= bytes;
    if (GeStreamRead(source->stream, buffer, bytes) == bytes)
        return TRUE;
    GPWORLDERROR(E_GE_READ);
    return FALSE;
}

// A count, size, index or identifier the reader refuses.
BOOL Refuse(void)
{
    GPWORLDERROR(E_GE_RANGE);
    return FALSE;
}

// The struct chunk that holds the data fills the sub-chunk exactly.
BOOL ReadStructHeader(Source *source)
{
    GeUInt32 words[3];
    if (!Take(source, words, sizeof(words)))
        return FALSE;
    GeMemNative32(words, sizeof(words));
    const GeUInt32 version = _geChunkStampVersion(words[2]);
    if (words[0] != geID_STRUCT)
        return Refuse();
    if (version < geLIBRARYBASEVERSION || version > geLIBRARYCURRENTVERSION)
    {
        GPWORLDERROR(E_GE_BADVERSION);
        return FALSE;
    }
    return words[1] == source->remaining || Refuse();
}

// Outside the arena, owned by the object, never purged.
GeResEntry *AllocateEntry(const GpD3D9NativeOwner *owner, GeUInt32 numMeshes)
{
    const size_t size = sizeof(GxD3D9ResEntryHeader) + sizeof(GxD3D9InstanceData) * (size_t)numMeshes;
    GeResEntry *entry = (GeResEntry *)GeMalloc(sizeof(GeResEntry) + size, MEMHINTNATIVE);
    if (!entry)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)size);
        return NULL;
    }
    memset(entry, 0, sizeof(GeResEntry) + size);
    if (*owner->entryRef)
        GeResourcesFreeResEntry(*owner->entryRef);
    entry->size = (GeInt32)size;
    entry->owner = owner->object;
    entry->ownerRef = owner->entryRef;
    entry->destroyNotify = _geD3D9ResourceEntryInstanceDataDestroy;
    *owner->entryRef = entry;
    return entry;
}

// Fewer than 20 elements, the end marker last and only there.
BOOL ReadDeclaration(Source *source, GxD3D9ResEntryHeader *header, D3DVERTEXELEMENT9 *elements)
{
    GeUInt32 numElements;
    if (!Take(source, &numElements, 4))
        return FALSE;
    GeMemNative32(&numElements, 4);
    if (numElements < 1 || numElements >= gpNATIVEMAXELEMENTS)
        return Refuse();
    GeUInt8 bytes[gpNATIVEMAXELEMENTS * gpNATIVEELEMENTBYTES];
    if (!Take(source, bytes, numElements * gpNATIVEELEMENTBYTES))
        return FALSE;
    const GeUInt8 *p = bytes;
    for (GeUInt32 e = 0; e < numElements; e++)
    {
        _gpNativeGetElement(p, &elements[e]);
        const BOOL last = e + 1 == numElements;
        const BOOL end = elements[e].Stream == 0xFF && elements[e].Type == D3DDECLTYPE_UNUSED;
        if (last != end || (!last && (elements[e].Stream > 1 || elements[e].Type >= D3DDECLTYPE_UNUSED)))
            return Refuse();
    }
    return _gpD3D9FindVertexDeclaration(elements, &header->vertexDeclaration) || Refuse();
}

// Every mesh draws within the totals, from a material of the owner's list.
BOOL MeshesFit(const GxD3D9ResEntryHeader *header, const GeUInt32 *materialIndices, GeInt32 numMaterials)
{
    // Checked as a number: only a known value may become the enumeration.
    if (header->primType < D3DPT_POINTLIST || header->primType > D3DPT_TRIANGLEFAN || header->totalNumVertex == 0)
        return Refuse();
    const D3DPRIMITIVETYPE primType = (D3DPRIMITIVETYPE)header->primType;
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes((GxD3D9ResEntryHeader *)header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++, mesh++)
    {
        BOOL fits = materialIndices[m] < (GeUInt32)numMaterials &&
                    (GeUInt64)mesh->minVert + mesh->numVertices <= header->totalNumVertex;
        if (header->totalNumIndex)
            fits = fits && (GeUInt64)mesh->startIndex + mesh->numIndex <= header->totalNumIndex &&
                   mesh->numPrimitives <= _geD3D9PrimitiveCount(primType, mesh->numIndex);
        else
            fits = fits && mesh->numIndex == 0 &&
                   mesh->numPrimitives <= _geD3D9PrimitiveCount(primType, mesh->numVertices);
        if (!fits)
            return Refuse();
    }
    return TRUE;
}

// The indices, each below the vertex count of the mesh that draws it.
BOOL ReadIndices(Source *source, GxD3D9ResEntryHeader *header)
{
    if (header->totalNumIndex == 0)
        return TRUE;
    if (2ull * header->totalNumIndex > source->remaining)
        return Refuse();
    GeUInt16 *indices = NULL;
    if (!GeD3D9IndexBufferCreate(header->totalNumIndex, &header->indexBuffer))
        return FALSE;
    if (FAILED(header->indexBuffer->Lock(0, 0, (void **)&indices, 0)) || !indices)
        return FALSE;
    BOOL ok = Take(source, indices, header->totalNumIndex * 2);
    if (ok)
    {
        GeMemNative16(indices, header->totalNumIndex * 2);
        const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
        for (GeUInt32 m = 0; ok && m < header->numMeshes; m++, mesh++)
            for (GeUInt32 i = 0; ok && i < mesh->numIndex; i++)
                ok = indices[mesh->startIndex + i] < mesh->numVertices || Refuse();
    }
    header->indexBuffer->Unlock();
    return ok;
}

// Each stream that announces vertex bytes gets a buffer of its own kind,
// filled completely; stream 0 always has data.
BOOL ReadStreams(Source *source, GxD3D9ResEntryHeader *header, BOOL dynamicBuffers)
{
    for (GeUInt32 s = 0; s < 2; s++)
    {
        GeUInt8 record[gpNATIVESTREAMBYTES];
        if (!Take(source, record, sizeof(record)))
            return FALSE;
        const GeUInt8 *p = record;
        GxD3D9VertexStream &stream = header->vertexStream[s];
        GeUInt32 marker;
        _gpNativeGetStream(p, &stream, &marker);
        if (!marker)
        {
            if (s == 0)
                return Refuse();
            memset(&stream, 0, sizeof(stream));
            continue;
        }
        // Every element type is a whole number of 32-bit words.
        const GeUInt64 bytes = (GeUInt64)header->totalNumVertex * stream.stride;
        if (stream.stride == 0 || (stream.stride & 3) != 0 || bytes > MAXSTREAMBYTES || bytes > source->remaining)
            return Refuse();
        // The buffers made here belong to the entry, wherever the data
        // came from.
        stream.sharedBuffer = FALSE;
        stream.managed = !dynamicBuffers;
        DWORD lockFlags = D3DLOCK_NOSYSLOCK;
        BOOL created;
        if (dynamicBuffers)
        {
            stream.offset = 0;
            lockFlags |= D3DLOCK_DISCARD;
            created = GeD3D9DynamicVertexBufferCreate((GeUInt32)bytes, &stream.vertexBuffer);
        }
        else
            created = GeD3D9CreateVertexBuffer(stream.stride, (GeUInt32)bytes, &stream.vertexBuffer, &stream.offset);
        if (!created)
            return FALSE;
        void *vertices = NULL;
        if (FAILED(stream.vertexBuffer->Lock(stream.offset, (GeUInt32)bytes, &vertices, lockFlags)) || !vertices)
            return FALSE;
        const BOOL filled = Take(source, vertices, (GeUInt32)bytes);
        stream.vertexBuffer->Unlock();
        if (!filled)
            return FALSE;
    }
    return TRUE;
}

// The declaration reads only streams that have data, within their strides.
BOOL ElementsFitStreams(const GxD3D9ResEntryHeader *header, const D3DVERTEXELEMENT9 *elements)
{
    for (; elements->Type < D3DDECLTYPE_UNUSED; elements++)
    {
        const GxD3D9VertexStream &stream = header->vertexStream[elements->Stream];
        if (!stream.vertexBuffer ||
            (GeUInt32)elements->Offset + _gpD3D9VertexDeclarationGetSize(elements->Type) > stream.stride)
            return Refuse();
    }
    return TRUE;
}

// Two streams are bound at their offsets when the device can; one stream
// folds its offset into every mesh's base vertex.
void SetBaseIndices(GxD3D9ResEntryHeader *header)
{
    GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    if (header->vertexStream[1].vertexBuffer)
    {
        if (GeD3D9GetCaps()->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET)
            header->useOffsets = TRUE;
        for (GeUInt32 m = 0; m < header->numMeshes; m++)
            mesh[m].baseIndex = mesh[m].minVert;
    }
    else
    {
        header->useOffsets = FALSE;
        const GxD3D9VertexStream &stream = header->vertexStream[0];
        for (GeUInt32 m = 0; m < header->numMeshes; m++)
            mesh[m].baseIndex = mesh[m].minVert + stream.offset / stream.stride;
    }
}
} // namespace
