// gememory.cpp - the memory-function table and free lists: pools of
// fixed-size entries in blocks with a usage bitmap, new entries filled with
// 0xDD and freed ones with 0xEE, or one heap block per entry while free lists
// are switched off.
//
// A block is one heap allocation: its header (links in the list's block list
// and space list, its node in the list's address tree, its count of used
// entries), its space map (bit b of word b / 64 set while bitmap byte b has
// a free entry), the usage bitmap, then the entries from the first multiple
// of the alignment. A block is in the space list while it has a free entry;
// allocation fills the space list's first block, so it never looks at a
// full one, and finds the block's first free entry through the space map,
// so it does not read the bitmap from its start; release finds its block in
// the address tree.
#include "plcore/gememory.h"

#include <cstdlib>
#include <cstring>

#include "geengine.h"

const GeChar *_geMemoryLastAllocFile = NULL;
GeInt32 _geMemoryLastAllocLine = 0;
GeUInt64 _geFreeListBlockVisits = 0;

struct FreeListBlock
{
    GeLink link;                 // in blockList; first, so that the link is the block
    GeLink spaceLink;            // in spaceList while an entry is free
    GeAddressTreeNode node;      // in blockTree
    GeUInt32 usedEntries;
    GeUInt32 firstSpaceWord;     // every space map word before it is 0
};

// Module state.
static BOOL _freeListModuleOpen = FALSE;
static GeLinkList allFreeLists;
static BOOL freeListsEnabled = TRUE;
// Descriptors of free lists created without space of their own.
static GeFreeList descriptorListSpace;
static GeFreeList *descriptorList = NULL;

static const GeMemoryFunctions defaultMemoryFunctions = {HMalloc, free, HRealloc, HCalloc};

static FreeListBlock *BlockOfLink(GeLink *link);
static FreeListBlock *BlockOfSpaceLink(GeLink *link);
static GeUInt32 SpaceWords(const GeFreeList *freelist);
static GeUInt64 *BlockSpace(FreeListBlock *block);
static GeUInt8 *BlockBitmap(const GeFreeList *freelist, FreeListBlock *block);
static GeUInt8 FullByte(const GeFreeList *freelist, GeUInt32 byte);
static GeUIntPtr BlockFirstEntry(const GeFreeList *freelist, FreeListBlock *block);
static FreeListBlock *AddBlock(GeFreeList *freelist, GeUInt32 hint);
static void ReleaseBlock(GeFreeList *freelist, FreeListBlock *block);
static void FreeBlocks(GeFreeList *freelist);
static void *TakeEntry(GeFreeList *freelist, FreeListBlock *block);
static FreeListBlock *FindBlock(GeFreeList *freelist, GeUIntPtr address);

void *HMalloc(size_t size, GeUInt32 hint)
{
    (void)hint;
    return malloc(size);
}

void *HRealloc(void *mem, size_t newSize, GeUInt32 hint)
{
    (void)hint;
    return realloc(mem, newSize);
}

void *HCalloc(size_t numObj, size_t sizeObj, GeUInt32 hint)
{
    (void)hint;
    return calloc(numObj, sizeObj);
}

GeMemoryFunctions *GeOsGetMemoryInterface(void)
{
    return &GESRCGLOBAL(memoryFunctions);
}

const GeChar *GeMemoryGetLastAllocFile(void)
{
    return _geMemoryLastAllocFile;
}

GeInt32 GeMemoryGetLastAllocLine(void)
{
    return _geMemoryLastAllocLine;
}

GeFreeList *GeFreeListCreateAndPreallocateSpace(GeInt32 entrySize, GeInt32 entriesPerBlock,
                                                GeInt32 alignment,
                                                GeInt32 numBlocksToPreallocate,
                                                GeFreeList *inPlaceSpace, GeUInt32 hint)
{
    GEASSERT(_freeListModuleOpen);
    GEASSERT(entrySize > 0);
    GEASSERT(entriesPerBlock > 0);
    GEASSERT(alignment >= 0 && (alignment & (alignment - 1)) == 0);
    // Without the module there is nowhere to take a descriptor from; the
    // other refusals would give blocks of a nonsensical layout.
    if (!_freeListModuleOpen || entrySize <= 0 || entriesPerBlock <= 0 || alignment < 0 ||
        (alignment & (alignment - 1)) != 0)
        return NULL;

    if (!freeListsEnabled)
        numBlocksToPreallocate = 0;

    if (alignment == 0)
    {
        GEMESSAGE("unspecified alignment, defaulting to %d, might be wasting space", 4);
        alignment = 4;
    }

    GeFreeList *freelist;
    if (inPlaceSpace)
    {
        freelist = inPlaceSpace;
        freelist->flags = geFREELISTSTATIC | geFREELISTFREEEMPTYBLOCKS;
    }
    else
    {
        freelist = (GeFreeList *)_geFreeListAllocReal(descriptorList,
                                                      hint & geMEMHINTDURATIONMASK);
        if (!freelist)
            return NULL;
        freelist->flags = geFREELISTFREEEMPTYBLOCKS;
    }

    freelist->entrySize =
        ((GeUInt32)entrySize + (GeUInt32)alignment - 1) & ~((GeUInt32)alignment - 1);
    freelist->requestedEntrySize = (GeUInt32)entrySize;
    freelist->entriesPerBlock = (GeUInt32)entriesPerBlock;
    freelist->alignment = (GeUInt32)alignment;
    freelist->bitmapBytes = ((GeUInt32)entriesPerBlock + 7) / 8;
    freelist->fileCreate = NULL;
    freelist->lineCreate = 0;
    GeLinkListInitialize(&freelist->blockList);
    GeLinkListInitialize(&freelist->spaceList);
    freelist->blockTree = NULL;
    // Not in the global list until it is complete.
    freelist->globalLink.next = freelist->globalLink.prev = &freelist->globalLink;

    for (GeInt32 i = 0; i < numBlocksToPreallocate; i++)
    {
        if (!AddBlock(freelist, hint))
        {
            GeFreeListDestroy(freelist);
            return NULL;
        }
    }

    GeLinkListAddLLLink(&allFreeLists, &freelist->globalLink);
    return freelist;
}

GeFreeList *_geFreeListCreate(GeInt32 entrySize, GeInt32 entriesPerBlock, GeInt32 alignment,
                              GeUInt32 hint, const GeChar *fileCreate, GeInt32 lineCreate)
{
    GeFreeList *freelist = GeFreeListCreateAndPreallocateSpace(entrySize, entriesPerBlock,
                                                               alignment, 1, NULL, hint);
    if (freelist)
    {
        freelist->fileCreate = fileCreate;
        freelist->lineCreate = lineCreate;
    }
    return freelist;
}

BOOL GeFreeListDestroy(GeFreeList *freelist)
{
    GEASSERT(freelist);
    if (!freelist)
        return FALSE;

    GeLLLinkRemove(&freelist->globalLink);
    freelist->globalLink.next = freelist->globalLink.prev = &freelist->globalLink;
    FreeBlocks(freelist);

    if (!(freelist->flags & geFREELISTSTATIC))
    {
        GEASSERT(descriptorList);
        if (descriptorList)
            _geFreeListFreeReal(descriptorList, freelist);
    }
    return TRUE;
}

GeInt32 GeFreeListSetFlags(GeFreeList *freelist, GeInt32 flags)
{
    GEASSERT(freelist);
    if (!freelist)
        return 0;
    // Flags are only ever added; whether the descriptor is the creator's is
    // fixed at creation.
    freelist->flags |= flags & ~geFREELISTSTATIC;
    return freelist->flags;
}

GeInt32 GeFreeListGetFlags(GeFreeList *freelist)
{
    GEASSERT(freelist);
    return freelist ? freelist->flags : 0;
}

void *_geFreeListAllocReal(GeFreeList *freelist, GeUInt32 hint)
{
    GEASSERT(freelist);
    if (!freelist)
        return NULL;

    FreeListBlock *block;
    if (GeLinkListEmpty(&freelist->spaceList))
    {
        block = AddBlock(freelist, hint);
        if (!block)
            return NULL;
    }
    else
        block = BlockOfSpaceLink(GeLinkListGetFirstLLLink(&freelist->spaceList));

    void *entry = TakeEntry(freelist, block);
    memset(entry, 0xDD, freelist->entrySize);
    return entry;
}

GeFreeList *_geFreeListFreeReal(GeFreeList *freelist, void *entry)
{
    GEASSERT(freelist);
    if (!freelist)
        return NULL;

    // Only the exact start of an entry inside a block's entry area counts;
    // anything else is refused before a byte is written.
    GeUIntPtr address = (GeUIntPtr)entry;
    FreeListBlock *block = FindBlock(freelist, address);
    if (!block)
    {
        GEMESSAGE("Entry 0x%08lX was not allocated from this FreeList", (unsigned long)address);
        GEASSERT(FALSE);
        return NULL;
    }

    GeUIntPtr heapElementIndex = (address - BlockFirstEntry(freelist, block)) / freelist->entrySize;
    GeUInt8 *heap = BlockBitmap(freelist, block);
    GeUIntPtr heapElement = heapElementIndex / 8;
    GeUInt8 mask = (GeUInt8)(0x80u >> (heapElementIndex % 8));
    if (!(heap[heapElement] & mask))
    {
        GEMESSAGE("entry 0x%lX was not previously allocated", (unsigned long)address);
        GEASSERT(heap[heapElement] & mask);
    }
    else
    {
        // A full block has space again: it is the next to fill.
        if (block->usedEntries == freelist->entriesPerBlock)
            GeLinkListAddLLLink(&freelist->spaceList, &block->spaceLink);
        block->usedEntries--;
    }

    heap[heapElement] &= (GeUInt8)~mask;
    GeUInt32 word = (GeUInt32)(heapElement / 64);
    BlockSpace(block)[word] |= (GeUInt64)1 << (heapElement % 64);
    if (word < block->firstSpaceWord)
        block->firstSpaceWord = word;
    memset(entry, 0xEE, freelist->requestedEntrySize);

    if ((freelist->flags & geFREELISTFREEEMPTYBLOCKS) && block->usedEntries == 0)
        ReleaseBlock(freelist, block);
    return freelist;
}

GeInt32 GeFreeListPurge(GeFreeList *freelist)
{
    GEASSERT(freelist);
    if (!freelist)
        return 0;

    if (GeLinkListEmpty(&freelist->blockList))
        return 0;

    // Move the blocks to a list of their own, put the used ones back and
    // release the rest.
    GeLinkList blocks = freelist->blockList;
    GeInt32 released = 0;
    blocks.link.next->prev = &blocks.link;
    blocks.link.prev->next = &blocks.link;
    GeLinkListInitialize(&freelist->blockList);

    while (!GeLinkListEmpty(&blocks))
    {
        FreeListBlock *block = BlockOfLink(GeLinkListGetFirstLLLink(&blocks));
        GeLLLinkRemove(&block->link);
        GeLinkListAddLLLink(&freelist->blockList, &block->link);
        if (block->usedEntries == 0)
        {
            ReleaseBlock(freelist, block);
            released++;
        }
    }
    return released * (GeInt32)freelist->entrySize;
}

GeInt32 GeFreeListPurgeAllFreeLists(void)
{
    GeInt32 total = 0;
    GeLink *terminator = GeLinkListGetTerminator(&allFreeLists);
    for (GeLink *link = GeLinkListGetFirstLLLink(&allFreeLists); link != terminator;
         link = link->next)
    {
        GeInt32 purged = GeFreeListPurge(GELLLINKGETDATA(link, GeFreeList, globalLink));
        if (purged > 0)
            total += purged;
    }
    return total;
}

GeFreeList *GeFreeListForAllUsed(GeFreeList *freelist, GeFreeListCallBack fpCallBack,
                                 void *data)
{
    GEASSERT(freelist);
    GEASSERT(fpCallBack);
    if (!freelist || !fpCallBack)
        return NULL;

    GeLink *terminator = GeLinkListGetTerminator(&freelist->blockList);
    GeLink *link = GeLinkListGetFirstLLLink(&freelist->blockList);
    while (link != terminator)
    {
        // The callback may free entries and release this block: work from a
        // copy of the bitmap and remember the next block first.
        GeUInt8 *used = (GeUInt8 *)GeMalloc(freelist->bitmapBytes, geMEMHINTTEMPORARY);
        if (!used)
            return NULL;
        FreeListBlock *block = BlockOfLink(link);
        memcpy(used, BlockBitmap(freelist, block), freelist->bitmapBytes);
        GeLink *next = link->next;
        GeUIntPtr first = BlockFirstEntry(freelist, block);

        for (GeUInt32 i = 0; i < freelist->entriesPerBlock; i++)
        {
            if (used[i / 8] & (0x80u >> (i % 8)))
                fpCallBack((void *)(first + (GeUIntPtr)i * freelist->entrySize), data);
        }
        GeFree(used);
        link = next;
    }
    return freelist;
}

void *MallocWrapper(GeFreeList *freelist, GeUInt32 hint)
{
    GEASSERT(freelist);
    if (!freelist)
        return NULL;
    void *entry = GeMalloc(freelist->entrySize, hint);
    // The same fill as a free-list entry, so that both modes behave alike.
    if (entry)
        memset(entry, 0xDD, freelist->entrySize);
    return entry;
}

GeFreeList *FreeWrapper(GeFreeList *freelist, void *entry)
{
    GeFree(entry);
    return freelist;
}

void _geFreeListEnable(BOOL enable)
{
    freeListsEnabled = enable;
}

BOOL _geMemoryOpen(const GeMemoryFunctions *memFuncs)
{
    GEASSERT(FALSE == _freeListModuleOpen);
    if (_freeListModuleOpen)
        return FALSE;

    GESRCGLOBAL(memoryFunctions) = memFuncs ? *memFuncs : defaultMemoryFunctions;

    GeLinkListInitialize(&allFreeLists);
    _freeListModuleOpen = TRUE;

    // Descriptors hold pointers: aligned for them, not to 4 bytes.
    descriptorList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GeFreeList), 16, (GeInt32)alignof(GeFreeList), 0,
        &descriptorListSpace, geMEMHINTENGINE);
    if (!descriptorList)
    {
        _freeListModuleOpen = FALSE;
        return FALSE;
    }
    GeLLLinkRemove(&descriptorList->globalLink);
    descriptorList->globalLink.next = descriptorList->globalLink.prev =
        &descriptorList->globalLink;
    return TRUE;
}

void _geMemoryClose(void)
{
    if (!_freeListModuleOpen)
        return;
    while (!GeLinkListEmpty(&allFreeLists))
        GeFreeListDestroy(
            GELLLINKGETDATA(GeLinkListGetFirstLLLink(&allFreeLists), GeFreeList, globalLink));
    GeFreeListDestroy(descriptorList);
    descriptorList = NULL;
    _freeListModuleOpen = FALSE;
}

static FreeListBlock *BlockOfLink(GeLink *link)
{
    return GELLLINKGETDATA(link, FreeListBlock, link);
}

static FreeListBlock *BlockOfSpaceLink(GeLink *link)
{
    return GELLLINKGETDATA(link, FreeListBlock, spaceLink);
}

static GeUInt32 SpaceWords(const GeFreeList *freelist)
{
    return (freelist->bitmapBytes + 63) / 64;
}

static GeUInt64 *BlockSpace(FreeListBlock *block)
{
    return (GeUInt64 *)(block + 1);
}

static GeUInt8 *BlockBitmap(const GeFreeList *freelist, FreeListBlock *block)
{
    return (GeUInt8 *)(BlockSpace(block) + SpaceWords(freelist));
}

// The bitmap byte with every entry it covers in use.
static GeUInt8 FullByte(const GeFreeList *freelist, GeUInt32 byte)
{
    GeUInt32 entries = freelist->entriesPerBlock - byte * 8;
    return entries >= 8 ? 0xFF : (GeUInt8)(0xFF00u >> entries);
}

static GeUIntPtr BlockFirstEntry(const GeFreeList *freelist, FreeListBlock *block)
{
    GeUIntPtr afterBitmap = (GeUIntPtr)BlockBitmap(freelist, block) + freelist->bitmapBytes;
    GeUIntPtr alignMask = (GeUIntPtr)freelist->alignment - 1;
    return (afterBitmap + alignMask) & ~alignMask;
}

// A new block with a clear bitmap, at the front of the block list so that
// walks meet the newest first, and of the space list so that it fills next.
static FreeListBlock *AddBlock(GeFreeList *freelist, GeUInt32 hint)
{
    const GeUInt32 words = SpaceWords(freelist);
    size_t size = sizeof(FreeListBlock) + words * sizeof(GeUInt64) + freelist->bitmapBytes +
                  (freelist->alignment - 1) + (size_t)freelist->entriesPerBlock * freelist->entrySize;
    FreeListBlock *block = (FreeListBlock *)GeMalloc(size, hint);
    if (!block)
        return NULL;
    memset(BlockBitmap(freelist, block), 0, freelist->bitmapBytes);
    // Every byte has space; the last word covers only the bytes there are.
    GeUInt64 *space = BlockSpace(block);
    for (GeUInt32 w = 0; w < words; w++)
    {
        GeUInt32 bytes = freelist->bitmapBytes - w * 64;
        space[w] = bytes >= 64 ? ~(GeUInt64)0 : ((GeUInt64)1 << bytes) - 1;
    }
    block->usedEntries = 0;
    block->firstSpaceWord = 0;
    GeLinkListAddLLLink(&freelist->blockList, &block->link);
    GeLinkListAddLLLink(&freelist->spaceList, &block->spaceLink);
    _geAddressTreeInsert(&freelist->blockTree, &block->node, NULL);
    return block;
}

// Unlinks an empty block from the lists and the tree and frees it.
static void ReleaseBlock(GeFreeList *freelist, FreeListBlock *block)
{
    GeLLLinkRemove(&block->link);
    GeLLLinkRemove(&block->spaceLink);
    _geAddressTreeRemove(&freelist->blockTree, &block->node, NULL);
    GeFree(block);
}

static void FreeBlocks(GeFreeList *freelist)
{
    while (!GeLinkListEmpty(&freelist->blockList))
    {
        GeLink *link = GeLinkListGetFirstLLLink(&freelist->blockList);
        GeLLLinkRemove(link);
        GeFree(BlockOfLink(link));
    }
    GeLinkListInitialize(&freelist->spaceList);
    freelist->blockTree = NULL;
}

// Marks the block's first free entry used and returns it; a block that is
// then full leaves the space list.
static void *TakeEntry(GeFreeList *freelist, FreeListBlock *block)
{
    _geFreeListBlockVisits++;
    GeUInt64 *space = BlockSpace(block);
    GeUInt32 word = block->firstSpaceWord;
    for (; !space[word]; word++)
        _geFreeListBlockVisits++;
    block->firstSpaceWord = word;
    GeUInt32 byte = word * 64 + (GeUInt32)__builtin_ctzll(space[word]);

    GeUInt8 *bitmap = BlockBitmap(freelist, block);
    GeUInt32 bit = 0;
    while (bitmap[byte] & (0x80u >> bit))
        bit++;
    bitmap[byte] |= (GeUInt8)(0x80u >> bit);
    if (bitmap[byte] == FullByte(freelist, byte))
        space[word] &= ~((GeUInt64)1 << (byte % 64));
    if (++block->usedEntries == freelist->entriesPerBlock)
        GeLLLinkRemove(&block->spaceLink);
    return (void *)(BlockFirstEntry(freelist, block) + (size_t)(byte * 8 + bit) * freelist->entrySize);
}

// The block whose entry area holds an entry starting exactly at address, or
// NULL.
static FreeListBlock *FindBlock(GeFreeList *freelist, GeUIntPtr address)
{
    GeAddressTreeNode *node = _geAddressTreeFloor(freelist->blockTree, (const void *)address);
    if (!node)
        return NULL;
    _geFreeListBlockVisits++;
    FreeListBlock *block = GELLLINKGETDATA(node, FreeListBlock, node);
    GeUIntPtr first = BlockFirstEntry(freelist, block);
    GeUIntPtr end = first + (GeUIntPtr)freelist->entriesPerBlock * freelist->entrySize;
    if (address < first || address >= end || (address - first) % freelist->entrySize != 0)
        return NULL;
    return block;
}
