// d3d9vertexbuffer.cpp - the shared static vertex buffers (see
// d3d9vertexbuffer.h) and the opening and closing of the whole vertex-buffer
// manager at device start and stop. A range given back must be one the manager
// handed out: it has to lie inside a buffer of its stride and overlap no free
// range, or the same bytes would later be handed out twice.
#include "driver/d3d9/d3d9vertexbuffer.h"

#include "driver/d3d9/d3d9device.h"
#include "plcore/gememory.h"

// Module state, for the static and the dynamic buffers alike: zero at load but
// for the default size of a shared buffer.
static GeD3D9VertexBufferManager D3D9VertexBufferManagerDefaults(void)
{
    // Value-initialised, so every list is empty, every free list NULL and every counter zero; only
    // the default size needs a value.
    GeD3D9VertexBufferManager state = {};
    // Bytes asked for when a stride needs a new shared buffer, before AddBuffer rounds them up to
    // whole vertices; GeD3D9VertexBufferManagerChangeDefaultSize replaces the value.
    state.defaultSize = 0x20000;
    return state;
}

GeD3D9VertexBufferManager _geD3D9VertexBuffers = D3D9VertexBufferManagerDefaults();

namespace
{
// Memory hint passed with every free-list creation and allocation in this module.
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;

GeD3D9VertexBufferStride *FindStride(GeUInt32 stride);
GeD3D9VertexBufferStride *AddStride(GeUInt32 stride);
GeD3D9VertexBufferFreeRange *AddBuffer(GeD3D9VertexBufferStride *entry, GeUInt32 size);
BOOL RangeWasHandedOut(const GeD3D9VertexBufferStride *entry, GeUInt32 size, IDirect3DVertexBuffer9 *vertexBuffer,
                       GeUInt32 offset);
GeD3D9VertexBufferFreeRange *FindTouching(GeD3D9VertexBufferFreeRange *list, const GeD3D9VertexBufferFreeRange *skip,
                                          IDirect3DVertexBuffer9 *vertexBuffer, GeUInt32 offset, GeUInt32 size);
void MergeInto(GeD3D9VertexBufferFreeRange *range, GeUInt32 offset, GeUInt32 size);
void LinkRange(GeD3D9VertexBufferStride *entry, GeD3D9VertexBufferFreeRange *range);
void UnlinkRange(GeD3D9VertexBufferStride *entry, GeD3D9VertexBufferFreeRange *range);
BOOL ArgumentsValid(GeUInt32 stride, GeUInt32 size);
void FreeStrides(void);
} // namespace

// Hands out size bytes of a shared buffer for the stride. It finds or makes the stride's entry and
// takes the first free range that is big enough (first fit, not best fit). It makes a new buffer
// only when no range fits. The bytes come off the front of the range. Example: stride 32, size
// 320, and a free range at offset 0 of 1024 bytes: the caller gets offset 0, and the range becomes
// offset 320, size 704.
BOOL GeD3D9CreateVertexBuffer(GeUInt32 stride, GeUInt32 size, IDirect3DVertexBuffer9 **vertexBuffer, GeUInt32 *offset)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    if (!ArgumentsValid(stride, size))
    {
        return FALSE;
    }
    if (vertexBuffer == NULL || offset == NULL)
    {
        // Only the first NULL argument is named in the report.
        GED3D9ASSERTTEXT(vertexBuffer == NULL ? "vertexBuffer != NULL" : "offset != NULL");
        return FALSE;
    }
    GeD3D9VertexBufferStride *entry = FindStride(stride);
    if (entry == NULL)
    {
        entry = AddStride(stride);
        if (entry == NULL)
        {
            return FALSE;
        }
    }

    GeD3D9VertexBufferFreeRange *range = entry->freeRanges;
    while (range != NULL && range->size < size)
    {
        range = range->next;
    }
    if (range == NULL)
    {
        range = AddBuffer(entry, size);
        if (range == NULL)
        {
            return FALSE;
        }
    }

    *vertexBuffer = range->vertexBuffer;
    *offset = range->offset;
    range->offset += size;
    range->size -= size;
    // A range used up entirely leaves the list and goes back to its free list, so no free range of
    // size zero is ever kept.
    if (range->size == 0)
    {
        UnlinkRange(entry, range);
        GeFreeListFree(vbm->rangeFreeList, range);
    }
    // The counters go back down only through GeD3D9DestroyVertexBuffer; close reports them when
    // they are not zero.
    vbm->blocksCreated++;
    vbm->bytesReserved += size;
    return TRUE;
}

// Gives a range back: stride, size, buffer and offset must be those the range was created with and
// handed out as. A stride with no entry is ignored without a report.
void GeD3D9DestroyVertexBuffer(GeUInt32 stride, GeUInt32 size, IDirect3DVertexBuffer9 *vertexBuffer, GeUInt32 offset)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    if (!ArgumentsValid(stride, size))
    {
        return;
    }
    if (vertexBuffer == NULL)
    {
        GED3D9ASSERTTEXT("vertexBuffer != NULL");
        return;
    }
    GeD3D9VertexBufferStride *entry = FindStride(stride);
    if (entry == NULL)
    {
        return;
    }
    if (!RangeWasHandedOut(entry, size, vertexBuffer, offset))
    {
        GED3D9ASSERTTEXT("the range lies in a buffer of its stride and is not free");
        return;
    }

    // A range is merged with a neighbour in the same buffer when one exists, so free space stays
    // in as few ranges as possible and later large requests can still fit.
    GeD3D9VertexBufferFreeRange *range = FindTouching(entry->freeRanges, NULL, vertexBuffer, offset, size);
    if (range == NULL)
    {
        // With no neighbour, the range becomes a free range of its own at the head of the stride's
        // list.
        range = (GeD3D9VertexBufferFreeRange *)GeFreeListAlloc(vbm->rangeFreeList, MEMHINTDRIVER);
        if (range == NULL)
        {
            return;
        }
        range->offset = offset;
        range->size = size;
        range->vertexBuffer = vertexBuffer;
        LinkRange(entry, range);
    }
    else
    {
        MergeInto(range, offset, size);
        // The grown range may now touch a second one: fold it into that one,
        // until no neighbour is left.
        GeD3D9VertexBufferFreeRange *other;
        // Example: with [0,100) and [200,300) free, giving back [100,200) grows [0,100) to
        // [0,200). The loop then finds [200,300), folds [0,200) into it and frees the grown node,
        // leaving the single range [0,300).
        while ((other = FindTouching(entry->freeRanges, range, vertexBuffer, range->offset, range->size)) != NULL)
        {
            // The grown node is unlinked before it is freed and `other` carries on, so the list
            // never holds a freed node.
            UnlinkRange(entry, range);
            MergeInto(other, range->offset, range->size);
            GeFreeListFree(vbm->rangeFreeList, range);
            range = other;
        }
    }
    vbm->blocksCreated--;
    vbm->bytesReserved -= size;
}

// Affects only buffers made afterwards. With 0, AddBuffer rounds the default to 0, so each new
// buffer is exactly the size requested.
void GeD3D9VertexBufferManagerChangeDefaultSize(GeUInt32 size)
{
    _geD3D9VertexBuffers.defaultSize = size;
}

// Opens the manager at device start: the free lists for stride entries, free ranges,
// created-buffer records and dynamic records, then the dynamic buffers and ring.
BOOL _geD3D9VertexBufferManagerOpen(void)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    // Closing first means a second open releases every buffer and list an earlier open made.
    _geD3D9VertexBufferManagerClose();
    vbm->strideFreeList =
        GeFreeListCreate(sizeof(GeD3D9VertexBufferStride), 16, alignof(GeD3D9VertexBufferStride), MEMHINTDRIVER);
    vbm->rangeFreeList =
        GeFreeListCreate(sizeof(GeD3D9VertexBufferFreeRange), 100, alignof(GeD3D9VertexBufferFreeRange), MEMHINTDRIVER);
    vbm->createdFreeList =
        GeFreeListCreate(sizeof(GeD3D9CreatedVertexBuffer), 100, alignof(GeD3D9CreatedVertexBuffer), MEMHINTDRIVER);
    vbm->dynamicFreeList =
        GeFreeListCreate(sizeof(GeD3D9DynamicVertexBuffer), 42, alignof(GeD3D9DynamicVertexBuffer), MEMHINTDRIVER);
    D3D9DynamicVertexBufferManagerCreate();
    return TRUE;
}

// Tears down what open made, in an order where each step can still use the free lists it needs:
// the ring first, then the dynamic records and their free list, then the stride entries with their
// ranges and buffers, and last the remaining free lists.
void _geD3D9VertexBufferManagerClose(void)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    // Non-zero counters mean ranges were handed out and never given back; they are reported, and
    // the buffers are released anyway.
    if (vbm->blocksCreated != 0)
    {
        GED3D9ASSERTTEXT("BlocksCreated == 0");
    }
    if (vbm->bytesReserved != 0)
    {
        GED3D9ASSERTTEXT("BytesReserved == 0");
    }

    for (GeD3D9DynamicRingSlot &slot : vbm->ring)
    {
        GeD3D9DynamicVertexBufferDestroy(slot.vertexBuffer);
        // Each slot is zeroed, so a later close or open finds no buffer left in it.
        slot = GeD3D9DynamicRingSlot{};
    }
    vbm->currentRingSlot = 0;
    while (vbm->dynamicBuffers != NULL)
    {
        GeD3D9DynamicVertexBuffer *record = vbm->dynamicBuffers;
        vbm->dynamicBuffers = record->next;
        if (record->vertexBuffer != NULL)
        {
            record->vertexBuffer->Release();
        }
        // The caller's variable is cleared, so it does not keep a released buffer.
        if (record->owner != NULL)
        {
            *record->owner = NULL;
        }
        GeFreeListFree(vbm->dynamicFreeList, record);
    }
    if (vbm->dynamicFreeList != NULL)
    {
        GeFreeListDestroy(vbm->dynamicFreeList);
        vbm->dynamicFreeList = NULL;
    }
    vbm->numDynamicBuffers = 0;

    // Must run before the free lists are destroyed, since it gives every node back to them.
    FreeStrides();
    GeFreeList **lists[] = {&vbm->strideFreeList, &vbm->rangeFreeList, &vbm->createdFreeList};
    for (GeFreeList **list : lists)
    {
        if (*list != NULL)
        {
            GeFreeListDestroy(*list);
            *list = NULL;
        }
    }
    vbm->blocksCreated = 0;
    vbm->numVertexBuffersCreated = 0;
    vbm->bytesReserved = 0;
}

namespace
{
// Zero sizes are refused: a range of no bytes, or a stride that every size
// is rounded to, means nothing.
BOOL ArgumentsValid(GeUInt32 stride, GeUInt32 size)
{
    // The checks run in order, and only the first failing condition is reported.
    const GeChar *failed = NULL;
    if (stride == 0)
    {
        failed = "stride > 0";
    }
    else if (!(stride <= size))
    {
        // A size smaller than one vertex is refused.
        failed = "stride <= size";
    }
    else if ((stride & 0x3) != 0)
    {
        // Strides must be multiples of 4 bytes: 12 passes, 14 fails.
        failed = "(stride & 0x3) == 0";
    }
    if (failed != NULL)
    {
        GED3D9ASSERTTEXT(failed);
        return FALSE;
    }
    return TRUE;
}

GeD3D9VertexBufferStride *FindStride(GeUInt32 stride)
{
    // Linear search. There is at most one entry per stride, because GeD3D9CreateVertexBuffer calls
    // AddStride only after this finds none.
    GeD3D9VertexBufferStride *entry = _geD3D9VertexBuffers.strides;
    while (entry != NULL && entry->stride != stride)
    {
        entry = entry->next;
    }
    return entry;
}

GeD3D9VertexBufferStride *AddStride(GeUInt32 stride)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    // New entries go to the head of the list, with no free ranges and no buffers yet.
    GeD3D9VertexBufferStride *entry = (GeD3D9VertexBufferStride *)GeFreeListAlloc(vbm->strideFreeList, MEMHINTDRIVER);
    if (entry == NULL)
    {
        return NULL;
    }
    entry->stride = stride;
    entry->freeRanges = NULL;
    entry->createdBuffers = NULL;
    entry->next = vbm->strides;
    vbm->strides = entry;
    return entry;
}

// A new managed buffer of the default size (rounded up to whole vertices) or
// of the requested size when that is larger, as one free range.
GeD3D9VertexBufferFreeRange *AddBuffer(GeD3D9VertexBufferStride *entry, GeUInt32 size)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    // Rounded up to whole vertices in 64 bits: the default 0x20000 (131072) with stride 24 gives
    // 5462 vertices, or 131088 bytes. A larger request gets a buffer of exactly its own size.
    GeUInt64 bufferSize = ((GeUInt64)vbm->defaultSize + entry->stride - 1) / entry->stride * entry->stride;
    if (bufferSize < size)
    {
        bufferSize = size;
    }
    // Direct3D takes the length as UINT, so a size that does not fit in 32 bits is refused.
    if (bufferSize > 0xFFFFFFFFu)
    {
        return NULL;
    }
    GeD3D9VertexBufferFreeRange *range =
        (GeD3D9VertexBufferFreeRange *)GeFreeListAlloc(vbm->rangeFreeList, MEMHINTDRIVER);
    GeD3D9CreatedVertexBuffer *created =
        (GeD3D9CreatedVertexBuffer *)GeFreeListAlloc(vbm->createdFreeList, MEMHINTDRIVER);
    IDirect3DVertexBuffer9 *vertexBuffer = NULL;
    // Both records are taken before the buffer is made, so a failure at any step gives back what
    // was taken. Managed-pool buffers are kept by Direct3D across a device reset, so these need no
    // restore.
    if (range == NULL || created == NULL ||
        FAILED(_GeD3DDevice->CreateVertexBuffer((UINT)bufferSize, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertexBuffer,
                                                NULL)))
    {
        if (range != NULL)
        {
            GeFreeListFree(vbm->rangeFreeList, range);
        }
        if (created != NULL)
        {
            GeFreeListFree(vbm->createdFreeList, created);
        }
        return NULL;
    }
    // The whole new buffer becomes one free range, and the caller carves its bytes from the front.
    range->offset = 0;
    range->size = (GeUInt32)bufferSize;
    range->vertexBuffer = vertexBuffer;
    LinkRange(entry, range);
    created->vertexBuffer = vertexBuffer;
    created->size = (GeUInt32)bufferSize;
    created->next = entry->createdBuffers;
    entry->createdBuffers = created;
    vbm->numVertexBuffersCreated++;
    return range;
}

// TRUE when [offset, offset+size) lies inside one of the stride's created buffers and overlaps no
// free range of that buffer; the 64-bit end cannot wrap. Example: a buffer of 1024 bytes with
// [320,1024) free. Giving back [0,320) passes, but [256,384) fails because it overlaps the free
// range.
BOOL RangeWasHandedOut(const GeD3D9VertexBufferStride *entry, GeUInt32 size, IDirect3DVertexBuffer9 *vertexBuffer,
                       GeUInt32 offset)
{
    const GeUInt64 end = (GeUInt64)offset + size;
    const GeD3D9CreatedVertexBuffer *created = entry->createdBuffers;
    while (created != NULL && created->vertexBuffer != vertexBuffer)
    {
        created = created->next;
    }
    if (created == NULL || end > created->size)
    {
        return FALSE;
    }
    for (const GeD3D9VertexBufferFreeRange *range = entry->freeRanges; range != NULL; range = range->next)
    {
        if (range->vertexBuffer == vertexBuffer && offset < (GeUInt64)range->offset + range->size &&
            range->offset < end)
        {
            return FALSE;
        }
    }
    return TRUE;
}

// A free range of the buffer that ends where the given range starts or starts
// where it ends, other than `skip`.
GeD3D9VertexBufferFreeRange *FindTouching(GeD3D9VertexBufferFreeRange *list, const GeD3D9VertexBufferFreeRange *skip,
                                          IDirect3DVertexBuffer9 *vertexBuffer, GeUInt32 offset, GeUInt32 size)
{
    for (GeD3D9VertexBufferFreeRange *range = list; range != NULL; range = range->next)
    {
        if (range != skip && range->vertexBuffer == vertexBuffer &&
            (range->offset + range->size == offset || offset + size == range->offset))
        {
            return range;
        }
    }
    return NULL;
}

// When the given bytes end where the range starts, the range starts earlier; otherwise they are
// taken to follow it. Example: a range at 100 of size 50, with offset 60 and size 40, becomes
// offset 60, size 90.
void MergeInto(GeD3D9VertexBufferFreeRange *range, GeUInt32 offset, GeUInt32 size)
{
    if (offset + size == range->offset)
    {
        range->offset = offset;
    }
    range->size += size;
}

// Pushes the range onto the head of the stride's doubly linked free list.
void LinkRange(GeD3D9VertexBufferStride *entry, GeD3D9VertexBufferFreeRange *range)
{
    range->previous = NULL;
    range->next = entry->freeRanges;
    if (entry->freeRanges != NULL)
    {
        entry->freeRanges->previous = range;
    }
    entry->freeRanges = range;
}

// Fixes the neighbours or the head but leaves the range's own links as they were; callers free the
// range right after.
void UnlinkRange(GeD3D9VertexBufferStride *entry, GeD3D9VertexBufferFreeRange *range)
{
    if (range->previous != NULL)
    {
        range->previous->next = range->next;
    }
    else
    {
        entry->freeRanges = range->next;
    }
    if (range->next != NULL)
    {
        range->next->previous = range->previous;
    }
}

// Empties every stride entry: frees its free ranges, releases each buffer it made, then frees the
// entry. Handed-out ranges need no work of their own, since they only point into those buffers.
void FreeStrides(void)
{
    GeD3D9VertexBufferManager *vbm = &_geD3D9VertexBuffers;
    while (vbm->strides != NULL)
    {
        GeD3D9VertexBufferStride *entry = vbm->strides;
        vbm->strides = entry->next;
        while (entry->freeRanges != NULL)
        {
            GeD3D9VertexBufferFreeRange *range = entry->freeRanges;
            entry->freeRanges = range->next;
            GeFreeListFree(vbm->rangeFreeList, range);
        }
        while (entry->createdBuffers != NULL)
        {
            GeD3D9CreatedVertexBuffer *created = entry->createdBuffers;
            entry->createdBuffers = created->next;
            created->vertexBuffer->Release();
            GeFreeListFree(vbm->createdFreeList, created);
        }
        GeFreeListFree(vbm->strideFreeList, entry);
    }
}
} // namespace
