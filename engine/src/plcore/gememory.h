// gememory.h - all engine memory: the replaceable memory-function table of
// the engine instance, the allocation hints, the record of the last
// allocation site, and free lists of fixed-size entries.
//
// Allocating (the macros record __FILE__ and __LINE__ first):
//
//   buffer = (GeUInt8 *)GeMalloc(bytes, geMEMHINTTEMPORARY | geID_STREAMMODULE);
//   if (!buffer) { GEERROR(E_GE_NOMEM, (GeInt32)bytes); return NULL; }
//   GeFree(buffer);
//
// An object module keeps its free list in its module block, created at its
// open and destroyed at its close, and takes entries only through the
// instance's functions so that the "no free lists" switch reaches it:
//
//   globals->frameFreeList = GeFreeListCreate(frameRegistry.objectSize, 50, 16,
//                                             geMEMHINTOBJECT | geID_FRAMEMODULE);
//   frame = (GeFrame *)GeFreeListAlloc(globals->frameFreeList,
//                                      geMEMHINTOBJECT | geID_FRAMEMODULE);
//   GEASSERT(GEFREELISTALIGNED(frame, globals->frameFreeList));
//   GeFreeListFree(globals->frameFreeList, frame);
#ifndef GEMEMORY_H
#define GEMEMORY_H

#include "plcore/getypes.h"
#include "plcore/geaddrtree.h"
#include "plcore/gelinklist.h"

// Memory hints: bits 0-15 the allocating object type or module id, bits
// 16-23 the lifetime, bit 24 "may be reallocated". Nothing reads them beyond
// passing them on.
#define geMEMHINTTEMPORARY 0x00010000u
#define geMEMHINTOBJECT 0x00030000u
#define geMEMHINTENGINE 0x00040000u
#define geMEMHINTGROWABLE 0x01000000u
#define geMEMHINTDURATIONMASK 0x00FF0000u

// The instance's memory functions. Sizes are size_t: callers compute them
// from sizeof and counts, and a narrower type would silently truncate.
struct GeMemoryFunctions
{
    void *(*memMalloc)(size_t size, GeUInt32 hint);
    void (*memFree)(void *mem);
    void *(*memRealloc)(void *mem, size_t newSize, GeUInt32 hint);
    void *(*memCalloc)(size_t numObj, size_t sizeObj, GeUInt32 hint);
};

// The defaults: the C runtime's functions with the hint dropped.
void *HMalloc(size_t size, GeUInt32 hint);
void *HRealloc(void *mem, size_t newSize, GeUInt32 hint);
void *HCalloc(size_t numObj, size_t sizeObj, GeUInt32 hint);

GeMemoryFunctions *GeOsGetMemoryInterface(void);

// The last allocation site; every allocation sets both just before it calls
// the table.
extern const GeChar *_geMemoryLastAllocFile;
extern GeInt32 _geMemoryLastAllocLine;
const GeChar *GeMemoryGetLastAllocFile(void);
GeInt32 GeMemoryGetLastAllocLine(void);

#define _GEMEMORYSITE() \
    (_geMemoryLastAllocFile = __FILE__, _geMemoryLastAllocLine = __LINE__)

#define GeMalloc(size, hint) \
    (_GEMEMORYSITE(), GESRCGLOBAL(memoryFunctions).memMalloc((size), (hint)))
#define GeRealloc(mem, size, hint) \
    (_GEMEMORYSITE(), GESRCGLOBAL(memoryFunctions).memRealloc((mem), (size), (hint)))
#define GeCalloc(numObj, sizeObj, hint) \
    (_GEMEMORYSITE(),                   \
     GESRCGLOBAL(memoryFunctions).memCalloc((numObj), (sizeObj), (hint)))
#define GeFree(mem) (GESRCGLOBAL(memoryFunctions).memFree((mem)))

// Free-list flags.
#define geFREELISTSTATIC 0x01          // descriptor in the creator's memory
#define geFREELISTFREEEMPTYBLOCKS 0x02 // release a block when it empties

// A pool of fixed-size entries kept in blocks, each block a header (its link
// in blockList first), a usage bitmap (entry i is bit 0x80 >> (i % 8) of
// byte i / 8) and the entries. Allocation takes the first block of
// spaceList and release finds an entry's block through blockTree, so
// neither walks the blocks.
struct GeFreeList
{
    GeUInt32 entrySize;          // requested size rounded up to the alignment
    GeUInt32 requestedEntrySize;
    GeUInt32 entriesPerBlock;
    GeUInt32 bitmapBytes;        // (entriesPerBlock + 7) / 8
    GeUInt32 alignment;          // a power of two
    GeLinkList blockList;        // newest block first
    GeInt32 flags;
    GeLink globalLink;           // in the list of all free lists
    const GeChar *fileCreate;
    GeInt32 lineCreate;
    GeLinkList spaceList;        // the blocks with a free entry, the next to fill first
    GeAddressTreeNode *blockTree; // every block, by address
};

// Blocks and space-map words that allocation and release looked at since the
// start: the measure of their cost that tests read (with _geAddressTreeVisits).
extern GeUInt64 _geFreeListBlockVisits;

GeFreeList *GeFreeListCreateAndPreallocateSpace(GeInt32 entrySize,
                                                GeInt32 entriesPerBlock,
                                                GeInt32 alignment,
                                                GeInt32 numBlocksToPreallocate,
                                                GeFreeList *inPlaceSpace,
                                                GeUInt32 hint);
// One block preallocated; records the creating file and line.
GeFreeList *_geFreeListCreate(GeInt32 entrySize, GeInt32 entriesPerBlock,
                              GeInt32 alignment, GeUInt32 hint,
                              const GeChar *fileCreate, GeInt32 lineCreate);
#define GeFreeListCreate(entrySize, entriesPerBlock, alignment, hint) \
    _geFreeListCreate((entrySize), (entriesPerBlock), (alignment), (hint), __FILE__, __LINE__)

BOOL GeFreeListDestroy(GeFreeList *freelist);
GeInt32 GeFreeListSetFlags(GeFreeList *freelist, GeInt32 flags);
GeInt32 GeFreeListGetFlags(GeFreeList *freelist);
GeInt32 GeFreeListPurge(GeFreeList *freelist);
GeInt32 GeFreeListPurgeAllFreeLists(void);

typedef void (*GeFreeListCallBack)(void *entry, void *data);
GeFreeList *GeFreeListForAllUsed(GeFreeList *freelist, GeFreeListCallBack fpCallBack,
                                 void *data);

// Entry allocate and free: the instance's freeListAlloc and freeListFree are
// these, or MallocWrapper and FreeWrapper while free lists are switched off.
typedef void *(*GeFreeListAllocFunc)(GeFreeList *freelist, GeUInt32 hint);
typedef GeFreeList *(*GeFreeListFreeFunc)(GeFreeList *freelist, void *entry);
void *_geFreeListAllocReal(GeFreeList *freelist, GeUInt32 hint);
GeFreeList *_geFreeListFreeReal(GeFreeList *freelist, void *entry);
void *MallocWrapper(GeFreeList *freelist, GeUInt32 hint);
GeFreeList *FreeWrapper(GeFreeList *freelist, void *entry);

#define GeFreeListAlloc(freelist, hint) (GESRCGLOBAL(freeListAlloc)((freelist), (hint)))
#define GeFreeListFree(freelist, entry) (GESRCGLOBAL(freeListFree)((freelist), (entry)))
#define GEFREELISTALIGNED(entry, freelist) \
    ((((GeUIntPtr)(entry)) & ((GeUIntPtr)(freelist)->alignment - 1)) == 0)

void _geFreeListEnable(BOOL enable);
BOOL _geMemoryOpen(const GeMemoryFunctions *memFuncs);
void _geMemoryClose(void);

#endif

// The macros above reach the engine instance.
#include "geengine.h"
