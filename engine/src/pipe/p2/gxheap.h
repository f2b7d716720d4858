// gxheap.h - the pipeline heap: a fast allocator for short-lived data of
// pipeline execution (cluster arrays, immediate-mode index lists). It carves
// large 128-byte-aligned super blocks into 32-byte-granular blocks behind
// 32-byte headers, merges neighbours on free, and is usually recycled whole
// by a reset. It grows by whole super blocks and never shrinks.
//
//   GxHeap *heap = GxHeapCreate(4096);
//   void *indices = GxHeapAlloc(heap, 6);    // 32-byte aligned, 32 bytes
//   GxHeapFree(heap, indices);
//   _gxHeapReset(heap);                      // every block handed out is gone
//   GxHeapDestroy(heap);
#ifndef GXHEAP_H
#define GXHEAP_H

#include "plcore/getypes.h"

struct GxHeapFreeEntry;

// The header in front of every block's payload, padded to 32 bytes so that
// every payload is 32-byte aligned.
struct alignas(32) gxHeapBlockHeader
{
    gxHeapBlockHeader *prev;
    gxHeapBlockHeader *next;
    GeUInt32 size; // payload bytes, a multiple of 32
    GxHeapFreeEntry *freeEntry; // NULL while the block is in use
};
static_assert(sizeof(gxHeapBlockHeader) == 32, "heap block headers are 32 bytes");

// A super block: the record, alignment slack, then size bytes from start.
struct GxHeapSuperBlock
{
    gxHeapBlockHeader *start;
    GeUInt32 size;
    GxHeapSuperBlock *next; // the older super block
};

// One entry of the free table; it and its block point at each other.
struct GxHeapFreeEntry
{
    GeUInt32 size;
    gxHeapBlockHeader *block;
};

struct GxHeap
{
    GeUInt32 growSize;
    GxHeapSuperBlock *head; // newest super block
    gxHeapBlockHeader *firstBlock;
    GxHeapFreeEntry *freeTable;
    GeUInt32 entriesAllocated;
    GeUInt32 entriesUsed;
    BOOL dirty;
};

// Bytes of each block header and the alignment of super-block memory.
#define gxHEAPHEADERSIZE 32u
#define gxHEAPSUPERBLOCKALIGN 128u

GxHeap *GxHeapCreate(GeUInt32 size);
void GxHeapDestroy(GxHeap *heap);
void *GxHeapAlloc(GxHeap *heap, GeUInt32 size);
void GxHeapFree(GxHeap *heap, void *block);
void *GxHeapRealloc(GxHeap *heap, void *block, GeUInt32 newSize);
BOOL _gxHeapReset(GxHeap *heap);

#endif
