// geresheap.cpp - the resident-memory heap: first-fit allocation, release
// with merging of free neighbours, resizing in place and statistics, all
// inside the one block of memory the heap was given. The free blocks are
// kept in an address-ordered tree whose nodes live in their own data.
#include "plcore/geresheap.h"

#include <cstring>

#include "plcore/gedebug.h"

// Every block header sits on a multiple of this, and every data size is a multiple of it, so each
// block's data also starts on a 32-byte boundary.
#define RESHEAPALIGN 32u
#define RESHEAPHEADERSIZE ((GeUInt32)sizeof(GeResHeapBlockHeader))
// A block is split only when at least this much would remain.
#define RESHEAPMINSPLIT 64u

// Incremented only inside IsFree, so it counts the free-or-used checks of neighbours made by
// release, resizing and splitting.
GeUInt64 _geResHeapBlockVisits = 0;

// The header size equals the alignment, so a header on a 32-byte boundary leaves its data on one
// as well.
static_assert(sizeof(GeResHeapBlockHeader) == 32, "block headers occupy 32 bytes");
// The smallest data area is 32 bytes, and a free block keeps its tree node there, so any block can
// become free.
static_assert(sizeof(GeAddressTreeNode) <= RESHEAPALIGN, "a free block's data holds its node");

static GeUInt64 RoundUp32(GeUInt64 size);
static BOOL IsFree(const GeResHeapBlockHeader *block);
static GeAddressTreeNode *NodeOf(GeResHeapBlockHeader *block);
static GeUInt32 FreeBlockSize(const GeAddressTreeNode *node);
static void AddFree(GeResHeapBlockHeader *block);
static void RemoveFree(GeResHeapBlockHeader *block);
static GeResHeapBlockHeader *SplitBlock(GeResHeapBlockHeader *block, GeUInt32 size);
static void AbsorbNext(GeResHeapBlockHeader *block);

// Lays the heap record at the start of the memory and one free block over the rest. Example with a
// 16-byte record: 1000 bytes at 0x1000 give first = 0x1020 and end = 0x13E0, so the block holds
// 960 - 32 = 928 bytes.
BOOL _geResHeapInit(void *resHeap, GeUInt32 size)
{
    GEASSERT(resHeap);
    GEASSERT(size);
    if (!resHeap)
        return FALSE;

    GeUIntPtr start = (GeUIntPtr)resHeap;
    GeUIntPtr first = (start + sizeof(GeResHeap) + RESHEAPALIGN - 1) & ~(GeUIntPtr)(RESHEAPALIGN - 1);
    GeUIntPtr end = (start + size) & ~(GeUIntPtr)(RESHEAPALIGN - 1);
    // Room is needed for one header and 32 data bytes, the least that can hold the free block's
    // tree node.
    if (end < first + RESHEAPHEADERSIZE + RESHEAPALIGN)
        return FALSE;

    GeResHeap *heap = (GeResHeap *)resHeap;
    GeResHeapBlockHeader *block = (GeResHeapBlockHeader *)first;
    memset(block, 0, sizeof(*block));
    block->heap = heap;
    block->size = (GeUInt32)(end - first - RESHEAPHEADERSIZE);
    block->flags = 0;
    heap->firstBlock = block;
    heap->freeBlocks = NULL;
    // AddFree reaches the tree through block->heap, so both heap fields must be set before this
    // call.
    AddFree(block);
    return TRUE;
}

// Nothing to release: the heap owns no memory beyond the block it was given, which the caller
// frees.
BOOL _geResHeapClose(void * /*resHeap*/)
{
    return TRUE;
}

void *_geResHeapAlloc(void *resHeap, GeUInt32 size)
{
    GEASSERT(resHeap);
    GEASSERT(size);
    if (!resHeap || !size)
        return NULL;

    GeResHeap *heap = (GeResHeap *)resHeap;
    // For example, 100 becomes 128; a size near 4 GiB rounds past 32 bits and is refused below.
    GeUInt64 wanted = RoundUp32(size);
    if (wanted > 0xFFFFFFFFu)
        return NULL;
    // Asks the free tree, with FreeBlockSize as its size key, for a block of at least wanted
    // bytes; NULL means no free block is large enough.
    GeAddressTreeNode *node =
        _geAddressTreeFirstAtLeast(heap->freeBlocks, (GeUInt32)wanted, FreeBlockSize);
    if (!node)
        return NULL;

    // The node is the block's first data bytes, so its header lies one header before it.
    GeResHeapBlockHeader *block = (GeResHeapBlockHeader *)node - 1;
    // The block leaves the tree before SplitBlock can change its size.
    RemoveFree(block);
    // For example, a 928-byte block with wanted 128 splits (928 > 192): it keeps 128 and a
    // 768-byte free block follows. A 192-byte block is handed out whole.
    if (block->size > wanted + RESHEAPMINSPLIT)
        SplitBlock(block, (GeUInt32)wanted);
    block->flags |= geRESHEAP_BLOCKUSED;
    return block + 1;
}

void *_geResHeapCalloc(void *resHeap, GeUInt32 num, GeUInt32 size)
{
    GEASSERT(num);
    GEASSERT(size);
    // The product is taken in 64 bits, so a num*size past 32 bits is refused instead of wrapping.
    GeUInt64 total = (GeUInt64)num * size;
    if (!num || !size || total > 0xFFFFFFFFu)
        return NULL;
    void *memory = _geResHeapAlloc(resHeap, (GeUInt32)total);
    if (memory)
        memset(memory, 0, (size_t)total);
    return memory;
}

void _geResHeapFree(void *memory)
{
    GEASSERT(memory);
    if (!memory)
        return;

    GeResHeapBlockHeader *block = (GeResHeapBlockHeader *)memory - 1;
    GEASSERT(block->flags & geRESHEAP_BLOCKUSED);
    GEASSERT(block->heap);
    if (!(block->flags & geRESHEAP_BLOCKUSED) || !block->heap)
        return;
    // The header must be linked into the chain, as the first block or its predecessor's successor;
    // otherwise the pointer is reported and left alone.
    if (block != block->heap->firstBlock && (!block->prev || block != block->prev->next))
    {
        _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__,
                       "(block == block->heap->firstBlock) || (block == block->prev->next)");
        return;
    }

    block->flags &= ~geRESHEAP_BLOCKUSED;
    GeResHeapBlockHeader *prev = block->prev;
    // A free predecessor leaves the tree and absorbs this block, and the merge continues from it.
    if (prev && IsFree(prev))
    {
        RemoveFree(prev);
        AbsorbNext(prev);
        block = prev;
    }
    // Read after the predecessor merge, so it is the successor of the merged block.
    GeResHeapBlockHeader *next = block->next;
    if (next && IsFree(next))
    {
        RemoveFree(next);
        AbsorbNext(block);
    }
    // One insertion, with the final merged size.
    AddFree(block);
}

void *_geResHeapRealloc(void *memory, GeUInt32 size)
{
    GEASSERT(memory);
    GEASSERT(size);
    if (!memory || !size)
        return NULL;

    GeResHeapBlockHeader *block = (GeResHeapBlockHeader *)memory - 1;
    GEASSERT(block->flags & geRESHEAP_BLOCKUSED);
    if (!(block->flags & geRESHEAP_BLOCKUSED))
        return NULL;
    GeUInt64 wanted = RoundUp32(size);

    // Shrinking stays in place; SplitBlock returns a big enough tail as free space, merged with a
    // free successor.
    if (wanted <= block->size)
    {
        if (block->size > wanted + RESHEAPMINSPLIT)
            SplitBlock(block, (GeUInt32)wanted);
        return memory;
    }

    GeUInt64 growth = wanted - block->size;
    GeResHeapBlockHeader *next = block->next;
    // Growth in place needs the free successor's data plus its header. For example, 128 bytes
    // grown to 224 need 96, which a 64-byte free successor supplies exactly (64 + 32).
    GeUInt64 room = (next && IsFree(next)) ? (GeUInt64)next->size + RESHEAPHEADERSIZE : 0;
    if (room < growth)
    {
        // Allocates the requested size, copies the old data bytes and frees the old block; on
        // failure the old memory stays valid and unchanged.
        void *moved = _geResHeapAlloc(block->heap, size);
        if (!moved)
            return NULL;
        memcpy(moved, memory, block->size);
        _geResHeapFree(memory);
        return moved;
    }

    // Grown over the successor; what is left of it stays a free block when
    // it is worth one.
    RemoveFree(next);
    // The block is in use and so is not in the tree; only next had to leave before the sizes
    // changed.
    AbsorbNext(block);
    if (block->size > wanted + RESHEAPMINSPLIT)
        SplitBlock(block, (GeUInt32)wanted);
    return memory;
}

BOOL _geResHeapGetStats(void *resHeap, GeUInt32 *totalAllocated, GeUInt32 *totalFree,
                        GeUInt32 *largestAllocated, GeUInt32 *largestFree,
                        GeUInt32 *smallestAllocated, GeUInt32 *smallestFree)
{
    GEASSERT(resHeap);
    GEASSERT(totalAllocated);
    GEASSERT(totalFree);
    GEASSERT(largestAllocated);
    GEASSERT(largestFree);
    GEASSERT(smallestAllocated);
    GEASSERT(smallestFree);
    if (!resHeap || !totalAllocated || !totalFree || !largestAllocated || !largestFree ||
        !smallestAllocated || !smallestFree)
        return FALSE;

    *totalAllocated = 0;
    *totalFree = 0;
    *largestAllocated = 0;
    *largestFree = 0;
    *smallestAllocated = 0xFFFFFFFFu;
    *smallestFree = 0xFFFFFFFFu;
    // Walks every block in address order; sizes exclude headers. With no used (or no free) blocks,
    // the matching smallest stays 0xFFFFFFFF and the largest stays 0.
    for (GeResHeapBlockHeader *block = ((GeResHeap *)resHeap)->firstBlock; block; block = block->next)
    {
        BOOL used = (block->flags & geRESHEAP_BLOCKUSED) != 0;
        GeUInt32 *total = used ? totalAllocated : totalFree;
        GeUInt32 *largest = used ? largestAllocated : largestFree;
        GeUInt32 *smallest = used ? smallestAllocated : smallestFree;
        *total += block->size;
        if (block->size > *largest)
            *largest = block->size;
        if (block->size < *smallest)
            *smallest = block->size;
    }
    return TRUE;
}

static GeUInt64 RoundUp32(GeUInt64 size)
{
    // For example, 1 and 32 give 32, and 33 gives 64; 64-bit arithmetic keeps 0xFFFFFFFF from
    // wrapping to 0.
    return (size + RESHEAPALIGN - 1) & ~(GeUInt64)(RESHEAPALIGN - 1);
}

static BOOL IsFree(const GeResHeapBlockHeader *block)
{
    _geResHeapBlockVisits++;
    return !(block->flags & geRESHEAP_BLOCKUSED);
}

static GeAddressTreeNode *NodeOf(GeResHeapBlockHeader *block)
{
    return (GeAddressTreeNode *)(block + 1);
}

static GeUInt32 FreeBlockSize(const GeAddressTreeNode *node)
{
    // The tree's size key is the data size of the block whose node this is.
    return ((const GeResHeapBlockHeader *)node - 1)->size;
}

// A free block enters the tree with its final size and leaves it before its
// size changes, so that the tree's size summaries stay true.
static void AddFree(GeResHeapBlockHeader *block)
{
    _geAddressTreeInsert(&block->heap->freeBlocks, NodeOf(block), FreeBlockSize);
}

static void RemoveFree(GeResHeapBlockHeader *block)
{
    _geAddressTreeRemove(&block->heap->freeBlocks, NodeOf(block), FreeBlockSize);
}

// Cuts a block that is out of the tree down to size bytes; the rest becomes
// a free block, merged with a free successor, and enters the tree. Returns
// the free block.
static GeResHeapBlockHeader *SplitBlock(GeResHeapBlockHeader *block, GeUInt32 size)
{
    // The rest's header goes right after the kept bytes. Its size is what remains minus that
    // header, for example 928 - 128 - 32 = 768.
    GeResHeapBlockHeader *rest = (GeResHeapBlockHeader *)((GeUInt8 *)(block + 1) + size);
    rest->heap = block->heap;
    rest->prev = block;
    rest->next = block->next;
    rest->size = block->size - size - RESHEAPHEADERSIZE;
    rest->flags = 0;
    if (rest->next)
        rest->next->prev = rest;
    block->next = rest;
    block->size = size;

    GeResHeapBlockHeader *after = rest->next;
    // Merging here keeps two free blocks from ever lying side by side.
    if (after && IsFree(after))
    {
        RemoveFree(after);
        AbsorbNext(rest);
    }
    AddFree(rest);
    return rest;
}

// block takes over its successor and the successor's header.
static void AbsorbNext(GeResHeapBlockHeader *block)
{
    GeResHeapBlockHeader *next = block->next;
    // The successor's header becomes data of block, so the size grows by the successor's size plus
    // 32.
    block->size += RESHEAPHEADERSIZE + next->size;
    block->next = next->next;
    if (block->next)
        block->next->prev = block;
}
