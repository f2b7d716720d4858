// geresheap.h - the resident-memory heap: a first-fit heap that lives wholly
// inside one block given to it (its record at the start, then a chain of
// 32-byte-aligned blocks with 32-byte headers). The resource arena keeps its
// entries in one; the heap itself never allocates.
//
// Every free block holds, in its own data, a node of the heap's tree of free
// blocks, ordered by address and summarised by size: the first fit is found
// by one descent of that tree rather than a walk of the blocks, however many
// the heap holds.
#ifndef GERESHEAP_H
#define GERESHEAP_H

#include "plcore/geaddrtree.h"
#include "plcore/getypes.h"

#define geRESHEAP_BLOCKUSED 0x01

struct GeResHeap;

// Every block starts with this header at a multiple of 32; its data follows
// directly, and the next block follows the data.
struct GeResHeapBlockHeader
{
    GeResHeap *heap;
    GeResHeapBlockHeader *next;  // neighbours in address order
    GeResHeapBlockHeader *prev;
    GeUInt32 size;               // usable bytes after the header, a multiple of 32
    GeUInt32 flags;
#if UINTPTR_MAX == 0xFFFFFFFFu
    GeUInt8 pad[12];             // keep the header at 32 bytes on 32-bit hosts
#endif
};

// The heap's record, at the start of the memory it manages.
struct GeResHeap
{
    GeResHeapBlockHeader *firstBlock;
    GeAddressTreeNode *freeBlocks;  // every free block, by address, summarised by size
};

// Block headers that allocation, release and resizing looked at since the
// start: with _geAddressTreeVisits, the measure of their cost that tests read.
extern GeUInt64 _geResHeapBlockVisits;

BOOL _geResHeapInit(void *resHeap, GeUInt32 size);
BOOL _geResHeapClose(void *resHeap);
void *_geResHeapAlloc(void *resHeap, GeUInt32 size);
void *_geResHeapCalloc(void *resHeap, GeUInt32 num, GeUInt32 size);
void _geResHeapFree(void *memory);
void *_geResHeapRealloc(void *memory, GeUInt32 size);
BOOL _geResHeapGetStats(void *resHeap, GeUInt32 *totalAllocated, GeUInt32 *totalFree,
                        GeUInt32 *largestAllocated, GeUInt32 *largestFree,
                        GeUInt32 *smallestAllocated, GeUInt32 *smallestFree);

#endif
