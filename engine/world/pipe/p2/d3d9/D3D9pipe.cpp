// D3D9pipe.cpp - building the Direct3D 9 instance data of a mesh header: one
// 16-bit index buffer for all meshes with each mesh's indices rebased to its
// lowest vertex, inefficient strips turned into sorted triangle lists, the
// per-mesh draw ranges, then the caller's callback for the vertex streams.
// The entry's destroy callback gives every device resource back.
#include "world/pipe/p2/d3d9/D3D9pipe.h"

#include <algorithm>
#include <cstring>

#include "driver/d3d9/d3d9vertexbuffer.h"
#include "plcore/gedebug.h"
#include "plcore/gememory.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/baworld.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"

namespace
{
// Meshes under a header with this bit get no index buffer and are given consecutive vertex ranges
// instead.
constexpr GeUInt32 gpMESHHEADERUNINDEXED = 0x100;
constexpr GeUInt32 MEMHINTINSTANCE = 0x3050D;
// Compared with the owner's GeObject type when the entry is destroyed.
constexpr GeUInt8 OBJECTGEOMETRY = 8;

// Laid over three consecutive 16-bit indices, so a list of 3n indices can be sorted as n items.
struct Triangle
{
    GeUInt16 index[3];
};

GeUInt32 ObjectNumTriangles(void *object, GeUInt8 type);
GeUInt32 TriListIndexCount(const GeUInt16 *strip, GeUInt32 numIndices);
D3DPRIMITIVETYPE PrimTypeFromMeshHeader(const GpMeshHeader *meshHeader);
GeUInt32 NumPrimitives(D3DPRIMITIVETYPE primType, GeUInt32 numIndices);
} // namespace

GeResEntry *_gxD3D9Instance(void *object, void *owner, GeUInt8 type, GeResEntry **ownerRef,
                            GpMeshHeader *meshHeader, GxD3D9AllInOneInstanceCallBack instanceCallback,
                            BOOL allocateNative)
{
    GECHECK(meshHeader && ownerRef, NULL);
    // Room for the header plus one GxD3D9InstanceData per mesh; two meshes need the header and two
    // instance records.
    const GeInt32 size =
        (GeInt32)(sizeof(GxD3D9ResEntryHeader) + sizeof(GxD3D9InstanceData) * meshHeader->meshCount);
    GeResEntry *entry;
    if (allocateNative)
    {
        // Outside the arena: never purged, freed only by its owner.
        entry = (GeResEntry *)GeMalloc(sizeof(GeResEntry) + size, MEMHINTINSTANCE);
        GECHECK(NULL != entry, NULL);
        entry->link.next = NULL;
        entry->link.prev = NULL;
        entry->size = size;
        entry->owner = NULL;
        // Kept so that freeing clears the owner's reference, as in the arena.
        entry->ownerRef = ownerRef;
        entry->destroyNotify = _geD3D9ResourceEntryInstanceDataDestroy;
        *ownerRef = entry;
    }
    else
    {
        // The arena allocator links the entry to owner and ownerRef itself.
        entry = GeResourcesAllocateResEntry(owner, ownerRef, size, _geD3D9ResourceEntryInstanceDataDestroy);
        GECHECK(NULL != entry, NULL);
    }

    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    // Zeroing leaves the index buffer, vertex streams, declaration and counts NULL or 0 until set
    // below.
    memset(header, 0, size);
    header->serialNumber = meshHeader->serialNumber;
    header->numMeshes = meshHeader->meshCount;

    BOOL convert = FALSE;
    GeUInt16 *lockedIndices = NULL;
    if (!(meshHeader->flags & gpMESHHEADERUNINDEXED))
    {
        const GpMesh *meshes = GpMeshHeaderGetMeshes(meshHeader);
        for (GeUInt32 i = 0; i < meshHeader->meshCount; i++)
            header->totalNumIndex += meshes[i].numIndices;
        if (header->totalNumIndex)
        {
            if ((meshHeader->flags & gpMESHHEADERPRIMMASK) == gpMESHHEADERTRISTRIP)
            {
                const GeUInt32 triangles = ObjectNumTriangles(object, type);
                // For example, 100 triangles drawn by a 320-index strip gives 300 < 320, so the
                // strip is converted. The product is taken in 64 bits.
                if (3ull * triangles < header->totalNumIndex)
                {
                    GEMESSAGE("Detected inefficient triangle strip, converting to triangle list. Saved %d "
                              "indices.",
                              (int)(header->totalNumIndex - 3 * triangles));
                    convert = TRUE;
                    // Sized by the windows the conversion keeps, which the
                    // triangle count does not bound.
                    header->totalNumIndex = 0;
                    for (GeUInt32 i = 0; i < meshHeader->meshCount; i++)
                        header->totalNumIndex += TriListIndexCount(meshes[i].indices, meshes[i].numIndices);
                }
            }
            // If creation fails, or there are no indices, or the lock fails, no buffer is kept.
            // lockedIndices then stays NULL, so start indices are not written.
            if (header->totalNumIndex && GeD3D9IndexBufferCreate(header->totalNumIndex, &header->indexBuffer) &&
                FAILED(header->indexBuffer->Lock(0, 0, (void **)&lockedIndices, 0)))
            {
                header->indexBuffer->Release();
                header->indexBuffer = NULL;
                lockedIndices = NULL;
            }
        }
    }

    header->primType = convert ? D3DPT_TRIANGLELIST : PrimTypeFromMeshHeader(meshHeader);

    GxD3D9InstanceData *instance = GxD3D9ResEntryHeaderGetMeshes(header);
    const GpMesh *mesh = GpMeshHeaderGetMeshes(meshHeader);
    const BOOL indexed = !(meshHeader->flags & gpMESHHEADERUNINDEXED);
    GeUInt32 firstVertex = 0, startIndex = 0;
    for (GeUInt32 i = 0; i < header->numMeshes; i++, instance++, mesh++)
    {
        // Indexed meshes take their range from their own indices: 10, 12, 11 gives minVert 10 and
        // 3 vertices.
        if (indexed)
            _geD3D9MeshGetNumVerticesMinIndex(mesh->indices, mesh->numIndices, &instance->numVertices,
                                              &instance->minVert);
        else
        {
            // Unindexed meshes sit one after another: meshes of 6 and 9 vertices get minVert 0 and
            // 6.
            instance->numVertices = mesh->numIndices;
            instance->minVert = firstVertex;
            firstVertex += mesh->numIndices;
        }
        instance->material = mesh->material;
        GeUInt32 numIndices = mesh->numIndices;
        if (lockedIndices)
        {
            instance->startIndex = startIndex;
            // Each mesh's indices follow the previous mesh's in the shared buffer.
            GeUInt16 *write = lockedIndices + startIndex;
            if (convert)
                instance->numIndex =
                    _geD3D9ConvertToTriList(write, mesh->indices, mesh->numIndices, instance->minVert);
            else
            {
                for (GeUInt32 k = 0; k < mesh->numIndices; k++)
                    write[k] = (GeUInt16)(mesh->indices[k] - instance->minVert);
                instance->numIndex = mesh->numIndices;
            }
            // Both converted lists and lists that were already triangle lists are sorted.
            if (header->primType == D3DPT_TRIANGLELIST)
                _geD3D9SortTriListIndices(write, instance->numIndex);
            startIndex += instance->numIndex;
            // The primitive count uses the written count, because conversion can drop windows;
            // without a buffer it uses the mesh's own count.
            numIndices = instance->numIndex;
        }
        instance->numPrimitives = NumPrimitives((D3DPRIMITIVETYPE)header->primType, numIndices);
    }

    if (lockedIndices)
    {
        header->indexBuffer->Unlock();
        // Conversion and TriListIndexCount apply the same degenerate test, so the written total
        // matches the size the buffer was created with.
        GEASSERT(header->totalNumIndex == startIndex);
    }

    // The callback builds the vertex streams. If it returns FALSE, the entry is freed and NULL is
    // returned.
    if (instanceCallback && !instanceCallback(object, header, FALSE))
    {
        GeResourcesFreeResEntry(entry);
        return NULL;
    }
    return entry;
}

void _geD3D9ResourceEntryInstanceDataDestroy(GeResEntry *entry)
{
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    // The entry is dynamic when either stream holds a buffer that is not managed.
    const BOOL dynamic = (header->vertexStream[0].vertexBuffer && !header->vertexStream[0].managed) ||
                         (header->vertexStream[1].vertexBuffer && !header->vertexStream[1].managed);
    // Native entries have no owner, so they skip the removal from dynamic geometry.
    if (entry->owner && dynamic)
    {
        const GeUInt8 ownerType = ((GeObject *)entry->owner)->type;
        // A geometry owner is removed directly; for an atomic owner, its geometry is removed.
        if (ownerType == OBJECTGEOMETRY)
            _gpD3D9RemoveDynamicGeometry((GpGeometry *)entry->owner);
        else if (ownerType == gxD3D9OBJECTATOMIC && ((GpAtomic *)entry->owner)->geometry)
            _gpD3D9RemoveDynamicGeometry(((GpAtomic *)entry->owner)->geometry);
    }
    if (header->indexBuffer)
    {
        header->indexBuffer->Release();
        header->indexBuffer = NULL;
    }
    if (header->vertexDeclaration)
    {
        GeD3D9DeleteVertexDeclaration(header->vertexDeclaration);
        header->vertexDeclaration = NULL;
    }
    _geD3D9InstanceStreamsRelease(header);
}

void _geD3D9InstanceStreamsRelease(GxD3D9ResEntryHeader *header)
{
    for (GxD3D9VertexStream &stream : header->vertexStream)
    {
        if (stream.vertexBuffer)
        {
            // Managed buffers are given back with their stride, a size of totalNumVertex times the
            // stride, and their offset.
            if (stream.managed)
                GeD3D9DestroyVertexBuffer(stream.stride, header->totalNumVertex * stream.stride,
                                          stream.vertexBuffer, stream.offset);
            else if (stream.offset == 0 && !stream.sharedBuffer)
                GeD3D9DynamicVertexBufferDestroy(stream.vertexBuffer);
        }
        // Every stream is zeroed, so releasing again finds nothing to free.
        memset(&stream, 0, sizeof(stream));
    }
}

void _geD3D9MeshGetNumVerticesMinIndex(const GeUInt16 *indices, GeUInt32 numIndices,
                                       GeUInt32 *numVertices, GeUInt32 *minIndex)
{
    // No indices gives 0 vertices at minimum 0.
    if (numIndices == 0)
    {
        *numVertices = 0;
        *minIndex = 0;
        return;
    }
    // For example, indices 5, 3, 8 give low 3 and high 8, so 6 vertices starting at 3.
    GeUInt32 low = indices[0], high = indices[0];
    for (GeUInt32 i = 1; i < numIndices; i++)
    {
        low = std::min<GeUInt32>(low, indices[i]);
        high = std::max<GeUInt32>(high, indices[i]);
    }
    *numVertices = high - low + 1;
    *minIndex = low;
}

void _geD3D9SortTriListIndices(GeUInt16 *indices, GeUInt32 numIndices)
{
    Triangle *triangles = (Triangle *)indices;
    // Stable so that equal triangles keep their order and pictures repeat.
    std::stable_sort(triangles, triangles + numIndices / 3,
                     [](const Triangle &a, const Triangle &b) { return SortTriangles(&a, &b) < 0; });
}

GeUInt32 _geD3D9ConvertToTriList(GeUInt16 *destination, const GeUInt16 *strip, GeUInt32 numIndices,
                                 GeUInt32 minVert)
{
    GeUInt32 written = 0;
    // Each run of three consecutive strip indices is one window.
    for (GeUInt32 i = 0; i + 2 < numIndices; i++)
    {
        const GeUInt16 a = strip[i], b = strip[i + 1], c = strip[i + 2];
        // Windows with a repeated index have no area and are dropped.
        if (a == b || b == c || a == c)
            continue;
        // Odd windows swap their first and last index to keep the winding. Strip 0, 1, 2, 3
        // becomes (0,1,2) and (3,2,1), and 6 is returned.
        const GeUInt16 first = (i & 1) ? c : a, last = (i & 1) ? a : c;
        destination[written++] = (GeUInt16)(first - minVert);
        destination[written++] = (GeUInt16)(b - minVert);
        destination[written++] = (GeUInt16)(last - minVert);
    }
    return written;
}

int SortTriangles(const void *a, const void *b)
{
    GeUInt16 ta[3], tb[3];
    memcpy(ta, a, sizeof(ta));
    memcpy(tb, b, sizeof(tb));
    // Sorted copies make rotations of one triangle compare equal while the stored winding is left
    // alone. {2,0,1} against {1,2,0} gives 0; {0,1,3} against {0,2,3} gives -1.
    std::sort(ta, ta + 3);
    std::sort(tb, tb + 3);
    for (int i = 0; i < 3; i++)
        if (ta[i] != tb[i])
            return (int)ta[i] - (int)tb[i];
    return 0;
}

// For example, 10 strip indices give 8 triangles and 7 list indices give 2; types not listed give
// 0.
GeUInt32 _geD3D9PrimitiveCount(D3DPRIMITIVETYPE primType, GeUInt32 numIndices)
{
    switch (primType)
    {
    case D3DPT_LINELIST: return numIndices / 2;
    case D3DPT_LINESTRIP: return numIndices > 1 ? numIndices - 1 : 0;
    case D3DPT_TRIANGLELIST: return numIndices / 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return numIndices > 2 ? numIndices - 2 : 0;
    default: return 0;
    }
}

// Defines a Set/Get pair for one field of the GxD3D9AllInOneCallbacks held in the node's
// privateData. A missing node or privateData makes Set do nothing and Get return NULL.
#define CALLBACKACCESSORS(Name, Type, field)                                  \
    void GxD3D9AllInOneSet##Name##CallBack(GxPipelineNode *node, Type callback) \
    {                                                                         \
        GECHECK(node && node->privateData, );                                 \
        ((GxD3D9AllInOneCallbacks *)node->privateData)->field = callback;     \
    }                                                                         \
    Type GxD3D9AllInOneGet##Name##CallBack(GxPipelineNode *node)              \
    {                                                                         \
        GECHECK(node && node->privateData, NULL);                             \
        return ((GxD3D9AllInOneCallbacks *)node->privateData)->field;         \
    }

CALLBACKACCESSORS(Instance, GxD3D9AllInOneInstanceCallBack, instance)
CALLBACKACCESSORS(Reinstance, GxD3D9AllInOneReinstanceCallBack, reinstance)
CALLBACKACCESSORS(Lighting, GxD3D9AllInOneLightingCallBack, lighting)
CALLBACKACCESSORS(Render, GxD3D9AllInOneRenderCallBack, render)

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// The triangle count that decides whether a strip is worth keeping; an
// object of another kind gives a count no strip exceeds.
GeUInt32 ObjectNumTriangles(void *object, GeUInt8 type)
{
    // An atomic without geometry falls through to the default count.
    if (type == gxD3D9OBJECTATOMIC && object && ((GpAtomic *)object)->geometry)
        return (GeUInt32)((GpAtomic *)object)->geometry->numTriangles;
    if (type == gxD3D9OBJECTSECTOR && object)
        return ((GpWorldSector *)object)->numTriangles;
    return 0x55555555u;
}

// The indices _geD3D9ConvertToTriList writes for a strip.
GeUInt32 TriListIndexCount(const GeUInt16 *strip, GeUInt32 numIndices)
{
    GeUInt32 count = 0;
    // Counts 3 for each window _geD3D9ConvertToTriList keeps; strip 0, 1, 1, 2 has only degenerate
    // windows and gives 0.
    for (GeUInt32 i = 0; i + 2 < numIndices; i++)
        if (strip[i] != strip[i + 1] && strip[i + 1] != strip[i + 2] && strip[i] != strip[i + 2])
            count += 3;
    return count;
}

D3DPRIMITIVETYPE PrimTypeFromMeshHeader(const GpMeshHeader *meshHeader)
{
    switch (GpMeshHeaderGetPrimType(meshHeader))
    {
    case gePRIMTYPELINELIST: return D3DPT_LINELIST;
    case gePRIMTYPEPOLYLINE: return D3DPT_LINESTRIP;
    case gePRIMTYPETRILIST: return D3DPT_TRIANGLELIST;
    case gePRIMTYPETRISTRIP: return D3DPT_TRIANGLESTRIP;
    case gePRIMTYPETRIFAN: return D3DPT_TRIANGLEFAN;
    case gePRIMTYPEPOINTLIST: return D3DPT_POINTLIST;
    // An unknown type maps to 0, which _geD3D9PrimitiveCount turns into 0 primitives.
    default: return (D3DPRIMITIVETYPE)0;
    }
}

GeUInt32 NumPrimitives(D3DPRIMITIVETYPE primType, GeUInt32 numIndices)
{
    switch (primType)
    {
    // Asserts the fewest indices each type needs before counting.
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP: GEASSERT(numIndices > 1); break;
    case D3DPT_TRIANGLELIST:
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: GEASSERT(numIndices > 2); break;
    default: GEASSERT(FALSE && "Unknown primitive tipe."); break;
    }
    return _geD3D9PrimitiveCount(primType, numIndices);
}

} // namespace
