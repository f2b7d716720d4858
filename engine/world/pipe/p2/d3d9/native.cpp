// native.cpp - the layout of native Direct3D 9 data, its size and its
// writer. Index and vertex bytes are copied from the locked device buffers
// as they lie; everything else is written field by field.
#include "world/pipe/p2/d3d9/native.h"

#include <vector>

#include "plcore/gechunk.h"
#include "plcore/gedebug.h"
#include "world/bamatlst.h"
#include "world/baworlderr.h"
#include "world/pipe/p2/d3d9/nativelayout.h"

namespace
{
// Put32, Get32 and Get16 fix the byte order to little-endian whatever the host's, and move the
// pointer past the bytes.
void Put32(GeUInt8 *&p, GeUInt32 v);
GeUInt32 Get32(const GeUInt8 *&p);
GeUInt16 Get16(const GeUInt8 *&p);
BOOL DeclarationElements(const GxD3D9ResEntryHeader *header, D3DVERTEXELEMENT9 *elements, GeUInt32 *count);
GeUInt32 StoredIndices(const GxD3D9ResEntryHeader *header);
GeUInt64 StreamBytes(const GxD3D9ResEntryHeader *header, const GxD3D9VertexStream &stream);
} // namespace

// Counts the 64-byte header, 36 bytes per mesh, 24 bytes for the struct chunk header's three words
// plus the identifier, instance-size and element-count words, 8 bytes per element, 2 per stored
// index, both 16-byte stream records and each stream's vertex bytes. Example: one mesh, 4
// elements, 300 indices and one stream of 100 vertices at stride 32 give 64+36+24+32+600+32+3200 =
// 3988.
GeInt32 _gpD3D9NativeDataSize(GeResEntry *entry)
{
    GECHECK(NULL != entry, 0);
    const GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    D3DVERTEXELEMENT9 elements[gpNATIVEMAXELEMENTS];
    GeUInt32 numElements;
    // Without a readable declaration the size is 0, which the writer takes as failure.
    if (!DeclarationElements(header, elements, &numElements))
        return 0;
    GeUInt64 size = gpNATIVEHEADERBYTES + (GeUInt64)gpNATIVEMESHBYTES * header->numMeshes + 24 +
                    (GeUInt64)gpNATIVEELEMENTBYTES * numElements + 2ull * StoredIndices(header) +
                    2ull * gpNATIVESTREAMBYTES;
    for (const GxD3D9VertexStream &stream : header->vertexStream)
        size += StreamBytes(header, stream);
    // Sizes past the largest GeInt32 become 0 rather than wrap.
    return size > 0x7FFFFFFF ? 0 : (GeInt32)size;
}

// Writes in the order the reader takes: chunk header, one block of identifier, instance size,
// header, mesh records and elements, then the indices, then each stream's record followed by its
// vertex bytes.
GeStream *_gpD3D9NativeDataWrite(GeStream *stream, GeResEntry *entry, const GpMaterialList *materials)
{
    GECHECK(NULL != stream, NULL);
    GECHECK(NULL != entry, NULL);
    GECHECK(NULL != materials, NULL);
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    D3DVERTEXELEMENT9 elements[gpNATIVEMAXELEMENTS];
    GeUInt32 numElements;
    // Needed first, since the chunk header carries the length before any data.
    const GeInt32 size = _gpD3D9NativeDataSize(entry);
    if (!size || !DeclarationElements(header, elements, &numElements))
        return NULL;

    // Header, mesh records and elements in one block.
    const GeUInt32 instanceBytes = gpNATIVEHEADERBYTES + gpNATIVEMESHBYTES * header->numMeshes;
    // 8 bytes for the identifier and instance size, 4 for the element count.
    std::vector<GeUInt8> block(8 + instanceBytes + 4 + gpNATIVEELEMENTBYTES * numElements);
    GeUInt8 *p = block.data();
    Put32(p, geID_PCD3D9);
    Put32(p, instanceBytes);
    // The header records 0 indices when there is no index buffer, matching the index bytes that
    // follow.
    _gpNativePutHeader(p, *header, StoredIndices(header));
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
    {
        // Meshes store their material as an index into the owner's list, which the reader turns
        // back into the material.
        const GeInt32 index = _gpMaterialListFindMaterialIndex(materials, mesh[m].material);
        if (index < 0)
        {
            // A material the owner's list does not hold could not be read back.
            GPWORLDERROR(E_GE_WRITE);
            // The block has not reached the stream yet, so nothing partial is written here.
            return NULL;
        }
        _gpNativePutMesh(p, mesh[m], (GeUInt32)index);
    }
    Put32(p, numElements);
    for (GeUInt32 e = 0; e < numElements; e++)
        _gpNativePutElement(p, elements[e]);
    // The chunk's length leaves out its own header.
    if (!GeStreamWriteChunkHeader(stream, geID_STRUCT, size - geCHUNKHEADERSIZE) ||
        !GeStreamWrite(stream, block.data(), (GeUInt32)block.size()))
        return NULL;

    if (const GeUInt32 numIndices = StoredIndices(header))
    {
        GeInt16 *indices = NULL;
        // A length of 0 locks the whole buffer.
        if (FAILED(header->indexBuffer->Lock(0, 0, (void **)&indices, 0)) || !indices)
            return NULL;
        const BOOL written = GeStreamWriteInt16(stream, indices, numIndices * 2) != NULL;
        // Unlocked before the result is checked, so a failed write leaves no lock behind.
        header->indexBuffer->Unlock();
        if (!written)
            return NULL;
    }

    for (const GxD3D9VertexStream &vertexStream : header->vertexStream)
    {
        GeUInt8 record[gpNATIVESTREAMBYTES];
        GeUInt8 *r = record;
        _gpNativePutStream(r, vertexStream);
        // The record is written even for a stream without a buffer; its 0 marker tells the reader
        // that no bytes follow.
        if (!GeStreamWrite(stream, record, sizeof(record)))
            return NULL;
        if (!vertexStream.vertexBuffer)
            continue;
        const GeUInt32 bytes = (GeUInt32)StreamBytes(header, vertexStream);
        void *vertices = NULL;
        // Locked from the stream's offset for totalNumVertex vertices of its stride, the same
        // count StreamBytes added to the size.
        if (FAILED(vertexStream.vertexBuffer->Lock(vertexStream.offset, bytes, &vertices, D3DLOCK_NOSYSLOCK)) ||
            !vertices)
            return NULL;
        const BOOL written = GeStreamWrite(stream, vertices, bytes) != NULL;
        // As with the indices, unlocked before the write's result is checked.
        vertexStream.vertexBuffer->Unlock();
        if (!written)
            return NULL;
    }
    return stream;
}

// 16 bytes: buffer marker, offset and stride as words, the low 16 bits of elementFlags, then the
// managed and shared bytes.
void _gpNativePutStream(GeUInt8 *&p, const GxD3D9VertexStream &stream)
{
    Put32(p, stream.vertexBuffer ? 1 : 0);
    Put32(p, stream.offset);
    Put32(p, stream.stride);
    *p++ = (GeUInt8)stream.elementFlags;
    *p++ = (GeUInt8)(stream.elementFlags >> 8);
    *p++ = stream.managed;
    *p++ = stream.sharedBuffer;
}

void _gpNativeGetStream(const GeUInt8 *&p, GxD3D9VertexStream *stream, GeUInt32 *marker)
{
    *marker = Get32(p);
    // The reader makes a new buffer from the bytes that follow the record.
    stream->vertexBuffer = NULL;
    stream->offset = Get32(p);
    stream->stride = Get32(p);
    stream->elementFlags = Get16(p);
    stream->managed = *p++;
    stream->sharedBuffer = *p++;
}

// 64 bytes: four words, the two 16-byte stream records, then four more words.
void _gpNativePutHeader(GeUInt8 *&p, const GxD3D9ResEntryHeader &header, GeUInt32 totalNumIndex)
{
    Put32(p, header.serialNumber);
    Put32(p, header.numMeshes);
    // Handles become 1/0 markers.
    Put32(p, header.indexBuffer ? 1 : 0);
    Put32(p, header.primType);
    for (const GxD3D9VertexStream &stream : header.vertexStream)
        _gpNativePutStream(p, stream);
    Put32(p, header.useOffsets ? 1 : 0);
    Put32(p, header.vertexDeclaration ? 1 : 0);
    Put32(p, totalNumIndex);
    Put32(p, header.totalNumVertex);
}

void _gpNativeGetHeader(const GeUInt8 *&p, GxD3D9ResEntryHeader *header)
{
    header->serialNumber = Get32(p);
    header->numMeshes = Get32(p);
    Get32(p); // the index buffer's marker: the indices' count decides
    header->indexBuffer = NULL;
    header->primType = Get32(p);
    for (GxD3D9VertexStream &stream : header->vertexStream)
    {
        GeUInt32 marker;
        _gpNativeGetStream(p, &stream, &marker);
    }
    header->useOffsets = Get32(p) != 0;
    Get32(p); // the declaration's marker: the elements follow
    header->vertexDeclaration = NULL;
    header->totalNumIndex = Get32(p);
    header->totalNumVertex = Get32(p);
}

// Nine words, 36 bytes; the material becomes its index and the shader a 1/0 marker.
void _gpNativePutMesh(GeUInt8 *&p, const GxD3D9InstanceData &mesh, GeUInt32 materialIndex)
{
    Put32(p, mesh.numIndex);
    Put32(p, mesh.minVert);
    Put32(p, materialIndex);
    Put32(p, mesh.vertexAlpha ? 1 : 0);
    Put32(p, mesh.vertexShader ? 1 : 0);
    Put32(p, mesh.baseIndex);
    Put32(p, mesh.numVertices);
    Put32(p, mesh.startIndex);
    Put32(p, mesh.numPrimitives);
}

void _gpNativeGetMesh(const GeUInt8 *&p, GxD3D9InstanceData *mesh, GeUInt32 *materialIndex)
{
    mesh->numIndex = Get32(p);
    mesh->minVert = Get32(p);
    *materialIndex = Get32(p);
    // Left NULL until the reader has checked the index against the owner's list.
    mesh->material = NULL;
    mesh->vertexAlpha = Get32(p) != 0;
    Get32(p); // a shader handle means nothing once written
    mesh->vertexShader = NULL;
    mesh->baseIndex = Get32(p);
    mesh->numVertices = Get32(p);
    mesh->startIndex = Get32(p);
    mesh->numPrimitives = Get32(p);
}

// 8 bytes: Stream and Offset as 16-bit little-endian values, then the four one-byte fields.
void _gpNativePutElement(GeUInt8 *&p, const D3DVERTEXELEMENT9 &element)
{
    *p++ = (GeUInt8)element.Stream;
    *p++ = (GeUInt8)(element.Stream >> 8);
    *p++ = (GeUInt8)element.Offset;
    *p++ = (GeUInt8)(element.Offset >> 8);
    *p++ = element.Type;
    *p++ = element.Method;
    *p++ = element.Usage;
    *p++ = element.UsageIndex;
}

void _gpNativeGetElement(const GeUInt8 *&p, D3DVERTEXELEMENT9 *element)
{
    element->Stream = Get16(p);
    element->Offset = Get16(p);
    element->Type = *p++;
    element->Method = *p++;
    element->Usage = *p++;
    element->UsageIndex = *p++;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Example: 0x0102 is written as 02 01 00 00.
void Put32(GeUInt8 *&p, GeUInt32 v)
{
    for (int i = 0; i < 4; i++)
        *p++ = (GeUInt8)(v >> (8 * i));
}

GeUInt32 Get32(const GeUInt8 *&p)
{
    const GeUInt32 v = (GeUInt32)p[0] | (GeUInt32)p[1] << 8 | (GeUInt32)p[2] << 16 | (GeUInt32)p[3] << 24;
    p += 4;
    return v;
}

GeUInt16 Get16(const GeUInt8 *&p)
{
    // p[1] is promoted to int before the shift, so its bits are kept.
    const GeUInt16 v = (GeUInt16)(p[0] | p[1] << 8);
    p += 2;
    return v;
}

// The declaration's elements, end marker included.
BOOL DeclarationElements(const GxD3D9ResEntryHeader *header, D3DVERTEXELEMENT9 *elements, GeUInt32 *count)
{
    GECHECK(NULL != header->vertexDeclaration, FALSE);
    UINT numElements = 0;
    // A NULL array asks only for the count, end marker included.
    if (FAILED(header->vertexDeclaration->GetDeclaration(NULL, &numElements)))
        return FALSE;
    // Checked before the second call fills the caller's array of gpNATIVEMAXELEMENTS entries.
    GECHECK(numElements < gpNATIVEMAXELEMENTS, FALSE);
    if (FAILED(header->vertexDeclaration->GetDeclaration(elements, &numElements)))
        return FALSE;
    *count = numElements;
    return TRUE;
}

// Indices are stored only when the entry has its index buffer.
GeUInt32 StoredIndices(const GxD3D9ResEntryHeader *header)
{
    return header->indexBuffer ? header->totalNumIndex : 0;
}

GeUInt64 StreamBytes(const GxD3D9ResEntryHeader *header, const GxD3D9VertexStream &stream)
{
    // Counted in 64 bits: 100 vertices at stride 32 give 3200; a stream with no buffer adds
    // nothing.
    return stream.vertexBuffer ? (GeUInt64)header->totalNumVertex * stream.stride : 0;
}
} // namespace
