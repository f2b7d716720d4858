// gxheap.cpp - the pipeline heap (see gxheap.h). Every super block, once
// reset, holds a start sentinel, one free block and an end sentinel; the
// headers of all super blocks form one list, and since sentinels are never
// free, merging never crosses a super block's edge.
#include "pipe/p2/gxheap.h"

#include <cstring>

#include "geengine.h"

// Memory hints of the heap record, its super blocks and its free table.
#define gxHEAPRECORDHINT 0x40409u
#define gxHEAPSUPERBLOCKHINT 0x1040409u
#define gxHEAPTABLEHINT 0x1030409u

// A spare tail below this stays with the block instead of becoming free.
#define gxHEAPMINSPLIT 256u
// The free table grows by this many entries.
#define gxHEAPTABLEGROWTH 32u
// Requests above this are refused: their super block would not fit a u32.
#define gxHEAPMAXREQUEST 0x7FFF0000u

static GeUInt32 RoundUp32(GeUInt32 size);
static gxHeapBlockHeader *HeaderOf(void *payload);
static void *PayloadOf(gxHeapBlockHeader *header);
static GxHeapSuperBlock *SuperBlockCreate(GeUInt32 size);
static GeUInt32 TotalSize(const GxHeap *heap);
static GxHeapFreeEntry *HeapFreeBlocksNewEntry(GxHeap *heap);
static void HeapFreeBlocksDeleteEntry(GxHeap *heap, GxHeapFreeEntry *entry);
static BOOL HeapFreeTableReserve(GxHeap *heap, GeUInt32 entries);
static gxHeapBlockHeader *HeapSuperBlockReset(GxHeapSuperBlock *superBlock,
                                              gxHeapBlockHeader *previous, GxHeap *heap);
static void *HeapAllocFrom(GxHeap *heap, GxHeapFreeEntry *entry, GeUInt32 size);
static void *HeapAllocRounded(GxHeap *heap, GeUInt32 request);
static void HeapReallocSmaller(GxHeap *heap, gxHeapBlockHeader *header, GeUInt32 request);

GxHeap *GxHeapCreate(GeUInt32 size)
{
    GeUInt32 growSize = size < 1024u ? 1024u : size;
    if (growSize > gxHEAPMAXREQUEST)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)growSize);
        return NULL;
    }
    growSize = RoundUp32(growSize);

    GxHeap *heap = (GxHeap *)GeMalloc(sizeof(GxHeap), gxHEAPRECORDHINT);
    if (!heap)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)sizeof(GxHeap));
        return NULL;
    }
    memset(heap, 0, sizeof(GxHeap));
    heap->growSize = growSize;
    heap->head = SuperBlockCreate(growSize);
    if (!heap->head)
    {
        GeFree(heap);
        return NULL;
    }
    heap->dirty = TRUE;
    if (!_gxHeapReset(heap))
    {
        GxHeapDestroy(heap);
        return NULL;
    }
    return heap;
}

void GxHeapDestroy(GxHeap *heap)
{
    if (!heap)
        return;
    if (heap->freeTable)
        GeFree(heap->freeTable);
    GxHeapSuperBlock *superBlock = heap->head;
    while (superBlock)
    {
        GxHeapSuperBlock *older = superBlock->next;
        GeFree(superBlock);
        superBlock = older;
    }
    GeFree(heap);
}

void *GxHeapAlloc(GxHeap *heap, GeUInt32 size)
{
    GECHECK(heap, NULL);
    if (size > gxHEAPMAXREQUEST)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)size);
        return NULL;
    }
    GeUInt32 request = RoundUp32(size);
    void *payload = HeapAllocRounded(heap, request);
    if (!payload)
        GEERROR(E_GE_NOMEM, (GeInt32)request);
    return payload;
}

void GxHeapFree(GxHeap *heap, void *block)
{
    GECHECK(heap, );
    GECHECK(block, );
    gxHeapBlockHeader *header = HeaderOf(block);
    // A block that already has a free entry was freed before.
    GECHECK(header->freeEntry == NULL, );
    gxHeapBlockHeader *prev = header->prev;
    gxHeapBlockHeader *next = header->next;
    const BOOL prevFree = prev->freeEntry != NULL;
    const BOOL nextFree = next->freeEntry != NULL;

    if (!prevFree && !nextFree)
    {
        // Without a table entry the block stays lost until the next reset.
        GxHeapFreeEntry *entry = HeapFreeBlocksNewEntry(heap);
        if (entry)
        {
            entry->size = header->size;
            entry->block = header;
            header->freeEntry = entry;
        }
    }
    else if (!prevFree)
    {
        GxHeapFreeEntry *entry = next->freeEntry;
        header->size += next->size + gxHEAPHEADERSIZE;
        header->freeEntry = entry;
        entry->block = header;
        entry->size = header->size;
        header->next = next->next;
        next->next->prev = header;
    }
    else if (!nextFree)
    {
        prev->size += header->size + gxHEAPHEADERSIZE;
        prev->freeEntry->size = prev->size;
        prev->next = next;
        next->prev = prev;
    }
    else
    {
        // Deleting next's entry may move prev's entry into its slot, so
        // prev's entry is read only afterwards.
        HeapFreeBlocksDeleteEntry(heap, next->freeEntry);
        prev->size += header->size + next->size + 2 * gxHEAPHEADERSIZE;
        prev->freeEntry->size = prev->size;
        prev->next = next->next;
        next->next->prev = prev;
    }
}

void *GxHeapRealloc(GxHeap *heap, void *block, GeUInt32 newSize)
{
    GECHECK(heap, NULL);
    GECHECK(block, NULL);
    GECHECK(newSize > 0, NULL);
    if (newSize > gxHEAPMAXREQUEST)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)newSize);
        return NULL;
    }
    gxHeapBlockHeader *header = HeaderOf(block);
    const GeUInt32 request = RoundUp32(newSize);
    const GeUInt32 oldSize = header->size;
    if (request <= oldSize)
    {
        HeapReallocSmaller(heap, header, request);
        return block;
    }

    const GeUInt32 growth = request - oldSize;
    gxHeapBlockHeader *next = header->next;
    if (next->freeEntry && next->size + gxHEAPHEADERSIZE >= growth)
    {
        heap->dirty = TRUE;
        if (next->size + gxHEAPHEADERSIZE + oldSize - request < gxHEAPMINSPLIT)
        {
            HeapFreeBlocksDeleteEntry(heap, next->freeEntry);
            header->size = oldSize + next->size + gxHEAPHEADERSIZE;
            header->next = next->next;
            next->next->prev = header;
        }
        else
        {
            // The free successor's header moves forward by the growth.
            GxHeapFreeEntry *entry = next->freeEntry;
            gxHeapBlockHeader *after = next->next;
            const GeUInt32 remaining = next->size - growth;
            gxHeapBlockHeader *moved =
                (gxHeapBlockHeader *)((GeUInt8 *)block + request);
            moved->size = remaining;
            moved->prev = header;
            moved->next = after;
            moved->freeEntry = entry;
            after->prev = moved;
            entry->block = moved;
            entry->size = remaining;
            header->next = moved;
            header->size = request;
        }
        return block;
    }

    void *moved = HeapAllocRounded(heap, request);
    if (!moved)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)newSize);
        return NULL;
    }
    memcpy(moved, block, oldSize);
    GxHeapFree(heap, block);
    return moved;
}

BOOL _gxHeapReset(GxHeap *heap)
{
    GECHECK(heap, FALSE);
    GEASSERT(heap->dirty);

    // Every super block needs one entry; reserving first means the layout
    // below cannot stop half way.
    GeUInt32 superBlocks = 0;
    for (GxHeapSuperBlock *superBlock = heap->head; superBlock; superBlock = superBlock->next)
        superBlocks++;
    if (!HeapFreeTableReserve(heap, superBlocks))
        return FALSE;

    heap->entriesUsed = 0;
    heap->firstBlock = NULL;
    gxHeapBlockHeader *previous = NULL;
    // The older super blocks first and the newest last, so that the backward
    // search of the free table tries the newest first.
    for (GxHeapSuperBlock *superBlock = heap->head->next; superBlock; superBlock = superBlock->next)
    {
        previous = HeapSuperBlockReset(superBlock, previous, heap);
        if (!heap->firstBlock)
            heap->firstBlock = superBlock->start;
    }
    HeapSuperBlockReset(heap->head, previous, heap);
    if (!heap->firstBlock)
        heap->firstBlock = heap->head->start;
    heap->dirty = FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeUInt32 RoundUp32(GeUInt32 size)
{
    return (size + 31u) & ~31u;
}

static gxHeapBlockHeader *HeaderOf(void *payload)
{
    return (gxHeapBlockHeader *)((GeUInt8 *)payload - gxHEAPHEADERSIZE);
}

static void *PayloadOf(gxHeapBlockHeader *header)
{
    return (GeUInt8 *)header + gxHEAPHEADERSIZE;
}

// The record and its memory in one allocation; start is the first 128-byte
// boundary past the record. Reports its own failure.
static GxHeapSuperBlock *SuperBlockCreate(GeUInt32 size)
{
    const size_t bytes = sizeof(GxHeapSuperBlock) + (gxHEAPSUPERBLOCKALIGN - 1) + size;
    GxHeapSuperBlock *superBlock = (GxHeapSuperBlock *)GeMalloc(bytes, gxHEAPSUPERBLOCKHINT);
    if (!superBlock)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    GeUIntPtr start = (GeUIntPtr)(superBlock + 1);
    start = (start + gxHEAPSUPERBLOCKALIGN - 1) & ~(GeUIntPtr)(gxHEAPSUPERBLOCKALIGN - 1);
    superBlock->start = (gxHeapBlockHeader *)start;
    superBlock->size = size;
    superBlock->next = NULL;
    return superBlock;
}

static GeUInt32 TotalSize(const GxHeap *heap)
{
    GeUInt32 total = 0;
    for (const GxHeapSuperBlock *superBlock = heap->head; superBlock; superBlock = superBlock->next)
        total += superBlock->size;
    return total;
}

// Makes room for `entries` table entries in all; on failure the table is as
// it was.
static BOOL HeapFreeTableReserve(GxHeap *heap, GeUInt32 entries)
{
    if (entries <= heap->entriesAllocated)
        return TRUE;
    GeUInt32 allocated = heap->entriesAllocated;
    while (allocated < entries)
        allocated += gxHEAPTABLEGROWTH;
    const size_t bytes = (size_t)allocated * sizeof(GxHeapFreeEntry);
    GxHeapFreeEntry *table =
        heap->freeTable ? (GxHeapFreeEntry *)GeRealloc(heap->freeTable, bytes, gxHEAPTABLEHINT)
                        : (GxHeapFreeEntry *)GeMalloc(bytes, gxHEAPTABLEHINT);
    if (!table)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return FALSE;
    }
    if (table != heap->freeTable)
    {
        for (GeUInt32 i = 0; i < heap->entriesUsed; i++)
            table[i].block->freeEntry = &table[i];
    }
    heap->freeTable = table;
    heap->entriesAllocated = allocated;
    return TRUE;
}

static GxHeapFreeEntry *HeapFreeBlocksNewEntry(GxHeap *heap)
{
    if (!HeapFreeTableReserve(heap, heap->entriesUsed + 1))
        return NULL;
    return &heap->freeTable[heap->entriesUsed++];
}

// The last entry moves into the deleted one's place.
static void HeapFreeBlocksDeleteEntry(GxHeap *heap, GxHeapFreeEntry *entry)
{
    GxHeapFreeEntry *last = &heap->freeTable[heap->entriesUsed - 1];
    entry->block->freeEntry = NULL;
    if (entry != last)
    {
        *entry = *last;
        entry->block->freeEntry = entry;
    }
    heap->entriesUsed--;
}

// Lays the super block out as start sentinel, one free block and end
// sentinel, linked behind `previous`; returns the end sentinel. The caller
// has made room for the free entry.
static gxHeapBlockHeader *HeapSuperBlockReset(GxHeapSuperBlock *superBlock,
                                              gxHeapBlockHeader *previous, GxHeap *heap)
{
    GxHeapFreeEntry *entry = HeapFreeBlocksNewEntry(heap);
    gxHeapBlockHeader *start = superBlock->start;
    gxHeapBlockHeader *free = (gxHeapBlockHeader *)((GeUInt8 *)start + gxHEAPHEADERSIZE);
    gxHeapBlockHeader *end =
        (gxHeapBlockHeader *)((GeUInt8 *)start + superBlock->size - gxHEAPHEADERSIZE);

    start->prev = previous;
    start->next = free;
    start->size = 0;
    start->freeEntry = NULL;
    if (previous)
        previous->next = start;

    free->prev = start;
    free->next = end;
    free->size = superBlock->size - 3 * gxHEAPHEADERSIZE;
    free->freeEntry = entry;
    entry->size = free->size;
    entry->block = free;

    end->prev = free;
    end->next = NULL;
    end->size = 0;
    end->freeEntry = NULL;
    return end;
}

static void *HeapAllocFrom(GxHeap *heap, GxHeapFreeEntry *entry, GeUInt32 size)
{
    gxHeapBlockHeader *block = entry->block;
    const GeUInt32 rest = entry->size - size;
    if (rest >= gxHEAPMINSPLIT)
    {
        gxHeapBlockHeader *remainder = (gxHeapBlockHeader *)((GeUInt8 *)PayloadOf(block) + size);
        remainder->size = rest - gxHEAPHEADERSIZE;
        remainder->prev = block;
        remainder->next = block->next;
        remainder->freeEntry = entry;
        block->next->prev = remainder;
        block->next = remainder;
        block->size = size;
        entry->block = remainder;
        entry->size = remainder->size;
    }
    else
    {
        HeapFreeBlocksDeleteEntry(heap, entry);
    }
    block->freeEntry = NULL;
    return PayloadOf(block);
}

// Allocates a rounded request, growing the heap by a super block when no
// free block fits. NULL on failure (the cause already reported).
static void *HeapAllocRounded(GxHeap *heap, GeUInt32 request)
{
    for (GeUInt32 i = heap->entriesUsed; i-- > 0;)
    {
        if (heap->freeTable[i].size >= request)
        {
            heap->dirty = TRUE;
            return HeapAllocFrom(heap, &heap->freeTable[i], request);
        }
    }

    const GeUInt32 before = TotalSize(heap);
    const GeUInt32 wanted = request + 3 * gxHEAPHEADERSIZE;
    GxHeapSuperBlock *superBlock = SuperBlockCreate(wanted > heap->growSize ? wanted : heap->growSize);
    if (!superBlock)
        return NULL;
    if (!HeapFreeTableReserve(heap, heap->entriesUsed + 1))
    {
        GeFree(superBlock);
        return NULL;
    }
    // The newest super block always holds the last header of the list.
    gxHeapBlockHeader *lastEnd =
        (gxHeapBlockHeader *)((GeUInt8 *)heap->head->start + heap->head->size - gxHEAPHEADERSIZE);
    HeapSuperBlockReset(superBlock, lastEnd, heap);
    superBlock->next = heap->head;
    heap->head = superBlock;
    GEMESSAGE("Heap resized from %d to %d bytes", (GeInt32)before, (GeInt32)TotalSize(heap));
    heap->dirty = TRUE;
    return HeapAllocFrom(heap, &heap->freeTable[heap->entriesUsed - 1], request);
}

// A spare tail of at least the split size becomes a free block of its own.
static void HeapReallocSmaller(GxHeap *heap, gxHeapBlockHeader *header, GeUInt32 request)
{
    const GeUInt32 spare = header->size - request;
    if (spare < gxHEAPMINSPLIT)
        return;
    GxHeapFreeEntry *entry = HeapFreeBlocksNewEntry(heap);
    if (!entry)
        return;
    gxHeapBlockHeader *tail = (gxHeapBlockHeader *)((GeUInt8 *)PayloadOf(header) + request);
    tail->size = spare - gxHEAPHEADERSIZE;
    tail->prev = header;
    tail->next = header->next;
    tail->freeEntry = entry;
    header->next->prev = tail;
    header->next = tail;
    header->size = request;
    entry->size = tail->size;
    entry->block = tail;
}
