// Free lists: entry layout and fills, blocks opened and released, refused
// frees, purging, walking the used entries, and plain allocation when free
// lists are switched off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/enginefixture.h"

namespace {

// Walks blockList from its first link up to the terminator, so a list that holds no blocks gives
// 0.
int BlockCount(GeFreeList *freelist)
{
    int count = 0;
    GeLink *end = GeLinkListGetTerminator(&freelist->blockList);
    for (GeLink *block = GeLinkListGetFirstLLLink(&freelist->blockList); block != end;
         block = block->next)
        count++;
    return count;
}

// An empty range (size 0) counts as matching.
bool AllBytesAre(const void *mem, size_t size, unsigned char value)
{
    const unsigned char *bytes = (const unsigned char *)mem;
    for (size_t i = 0; i < size; i++)
        if (bytes[i] != value)
            return false;
    return true;
}

std::string Hex(const void *address, const char *format)
{
    // Casts through unsigned long so the text matches the engine's "%lX" messages byte for byte.
    return _geDebugPrintf(format, (unsigned long)(GeUIntPtr)address);
}

class FreeListTest : public EngineTest
{
};

TEST_F(FreeListTest, EntriesAreRoundedToTheAlignmentAndFilled)
{
    // A 10-byte request with alignment 4 is rounded up to 12-byte entries. The bitmap needs one
    // bit for each of the 4 entries per block, which fits in 1 byte.
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(10, 4, 4, 0, nullptr, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entrySize, 12u);
    EXPECT_EQ(list->requestedEntrySize, 10u);
    EXPECT_EQ(list->bitmapBytes, 1u);
    EXPECT_EQ(GeFreeListGetFlags(list), geFREELISTFREEEMPTYBLOCKS);

    // keep holds the block in use, so freeing entry does not release the block while the test
    // still reads the freed bytes.
    unsigned char *keep = (unsigned char *)GeFreeListAlloc(list, 0);
    unsigned char *entry = (unsigned char *)GeFreeListAlloc(list, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry - keep, 12);
    // Fresh entries are filled with 0xDD across the whole rounded entry, here 12 bytes.
    EXPECT_TRUE(AllBytesAre(entry, 12, 0xDD));
    EXPECT_TRUE(GEFREELISTALIGNED(entry, list));
    memset(entry, 0x11, 12);
    EXPECT_EQ(GeFreeListFree(list, entry), list);
    // On free, only the requested 10 bytes are overwritten with 0xEE; the padding keeps the
    // caller's 0x11.
    EXPECT_TRUE(AllBytesAre(entry, 10, 0xEE));
    EXPECT_EQ(entry[10], 0x11) << "only the requested size is filled";
    EXPECT_EQ(GeFreeListAlloc(list, 0), entry) << "the first free entry is taken again";
    GeFreeListDestroy(list);
}

TEST_F(FreeListTest, AlignmentPlacesEveryEntry)
{
    struct Case
    {
        GeInt32 size;
        GeInt32 alignment;
        GeUInt32 entrySize;
    };
    // Each row is {size, alignment, expected entry size}, with the size rounded up to the
    // alignment: 10 with 8 gives 16, and 3 with 2 gives 4. With 9 entries per block, 20
    // allocations need 3 blocks (9 + 9 + 2).
    const Case cases[] = {{1, 1, 1}, {10, 8, 16}, {24, 16, 32}, {64, 64, 64}, {3, 2, 4}};
    for (const Case &c : cases)
    {
        GeFreeList *list = GeFreeListCreateAndPreallocateSpace(c.size, 9, c.alignment, 1,
                                                               nullptr, 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->entrySize, c.entrySize);
        for (int i = 0; i < 20; i++)
        {
            void *entry = GeFreeListAlloc(list, 0);
            EXPECT_EQ((GeUIntPtr)entry % (GeUIntPtr)c.alignment, 0u);
        }
        EXPECT_EQ(BlockCount(list), 3);
        GeFreeListDestroy(list);
    }
}

TEST_F(FreeListTest, MissingAlignmentDefaultsToFourWithAMessage)
{
    // An alignment of 0 falls back to 4 and logs a message, so a 6-byte request becomes 8-byte
    // entries.
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(6, 4, 0, 0, nullptr, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->alignment, 4u);
    EXPECT_EQ(list->entrySize, 8u);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeFreeListCreateAndPreallocateSpace",
                            "unspecified alignment, defaulting to 4, might be wasting space"));
    GeFreeListDestroy(list);
}

TEST_F(FreeListTest, BadLayoutsAreRefused)
{
    // A zero size, zero entries per block, or an alignment of 3 each return null with one assert.
    // The alignments 1, 2, 4, 8, 16 and 64 above are accepted.
    EXPECT_EQ(GeFreeListCreateAndPreallocateSpace(0, 4, 4, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GeFreeListCreateAndPreallocateSpace(8, 0, 4, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GeFreeListCreateAndPreallocateSpace(8, 4, 3, 0, nullptr, 0), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 3u);
}

TEST_F(FreeListTest, AFullBlockOpensANewOneInFrontThatIsReleasedWhenEmpty)
{
    // With 10 entries per block the bitmap needs 10 bits, so it takes 2 bytes.
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(16, 10, 8, 1, nullptr, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->bitmapBytes, 2u);
    std::vector<void *> entries;
    for (int i = 0; i < 10; i++)
        entries.push_back(GeFreeListAlloc(list, 0));
    EXPECT_EQ(BlockCount(list), 1);
    GeLink *firstBlock = GeLinkListGetFirstLLLink(&list->blockList);

    // The first block is full, so a new block is opened and linked in front of it.
    void *eleventh = GeFreeListAlloc(list, 0);
    ASSERT_NE(eleventh, nullptr);
    EXPECT_EQ(BlockCount(list), 2);
    EXPECT_NE(GeLinkListGetFirstLLLink(&list->blockList), firstBlock) << "new block in front";

    // Freeing the only entry of the new block releases it, because geFREELISTFREEEMPTYBLOCKS is
    // set. Emptying the first block later releases it too, leaving 0 blocks.
    GeFreeListFree(list, eleventh);
    EXPECT_EQ(BlockCount(list), 1);
    EXPECT_EQ(GeLinkListGetFirstLLLink(&list->blockList), firstBlock);
    for (void *entry : entries)
        GeFreeListFree(list, entry);
    EXPECT_EQ(BlockCount(list), 0);
    GeFreeListDestroy(list);
}

TEST_F(FreeListTest, SetFlagsOnlyAddsBitsAndNeverTheStaticOne)
{
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(8, 4, 8, 0, nullptr, 0);
    ASSERT_NE(list, nullptr);
    // GeFreeListSetFlags ORs the given bits into the flags and returns the result. It neither sets
    // geFREELISTSTATIC nor clears any bit, including that one on a list built in caller space.
    EXPECT_EQ(GeFreeListSetFlags(list, geFREELISTSTATIC), geFREELISTFREEEMPTYBLOCKS)
        << "the static bit is fixed";
    EXPECT_EQ(GeFreeListSetFlags(list, 0), geFREELISTFREEEMPTYBLOCKS) << "nothing is cleared";
    EXPECT_EQ(GeFreeListSetFlags(list, 0x10), geFREELISTFREEEMPTYBLOCKS | 0x10);
    EXPECT_EQ(GeFreeListGetFlags(list), geFREELISTFREEEMPTYBLOCKS | 0x10);

    // Empty blocks are still released.
    void *entry = GeFreeListAlloc(list, 0);
    EXPECT_EQ(BlockCount(list), 1);
    GeFreeListFree(list, entry);
    EXPECT_EQ(BlockCount(list), 0);
    GeFreeListDestroy(list);

    GeFreeList space;
    // A descriptor placed in caller memory is returned as that address and carries
    // geFREELISTSTATIC from creation.
    GeFreeList *fixed = GeFreeListCreateAndPreallocateSpace(8, 4, 8, 0, &space, 0);
    ASSERT_EQ(fixed, &space);
    EXPECT_EQ(GeFreeListSetFlags(fixed, 0), geFREELISTSTATIC | geFREELISTFREEEMPTYBLOCKS)
        << "the static bit is not cleared either";
    GeFreeListDestroy(fixed);
}

TEST_F(FreeListTest, DoubleFreeIsReportedAndTheListStaysUsable)
{
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(8, 4, 8, 0, nullptr, 0);
    // keep stops the block from being released by the first free, so the second free hits a live
    // block.
    void *keep = GeFreeListAlloc(list, 0);
    void *entry = GeFreeListAlloc(list, 0);
    GeFreeListFree(list, entry);
    // Clears earlier reports so the count below holds only what the second free raised.
    reports.Clear();
    EXPECT_EQ(GeFreeListFree(list, entry), list);
    ASSERT_EQ(reports.All().size(), 2u);
    EXPECT_EQ(reports.All()[0].message,
              Hex(entry, "entry 0x%lX was not previously allocated"));
    EXPECT_EQ(reports.All()[0].function, "_geFreeListFreeReal");
    EXPECT_EQ(reports.All()[1].type, geDEBUGMESSAGETYPEASSERT);
    EXPECT_EQ(reports.All()[1].message, "heap[heapElement] & mask");

    // After the refused second free, the entry is handed out once, a third allocation gets a new
    // entry, and the list still has one block.
    EXPECT_EQ(GeFreeListAlloc(list, 0), entry);
    void *third = GeFreeListAlloc(list, 0);
    EXPECT_NE(third, entry);
    EXPECT_NE(third, keep);
    EXPECT_EQ(BlockCount(list), 1);
    GeFreeListDestroy(list);
}

TEST_F(FreeListTest, AddressesThatAreNoEntryAreRefusedWithoutWriting)
{
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(8, 4, 8, 0, nullptr, 0);
    unsigned char *first = (unsigned char *)GeFreeListAlloc(list, 0);
    for (int i = 1; i < 4; i++)
        GeFreeListAlloc(list, 0);
    long stackValue = 0x1234;
    // The rejected addresses are a stack variable, an address inside an entry (first + 3), the
    // address just past the full 4 × 8-byte block (first + 32), and the byte before the block.
    void *bad[] = {&stackValue, first + 3, first + 4 * 8, first - 1};
    for (void *address : bad)
    {
        reports.Clear();
        // Each is refused with null, a message naming the address, and an assert reading "FALSE".
        EXPECT_EQ(GeFreeListFree(list, address), nullptr);
        ASSERT_EQ(reports.All().size(), 2u);
        EXPECT_EQ(reports.All()[0].message,
                  Hex(address, "Entry 0x%08lX was not allocated from this FreeList"));
        EXPECT_EQ(reports.All()[1].message, "FALSE");
    }
    // Nothing was written through the bad addresses: the stack value and all 32 entry bytes are
    // unchanged.
    EXPECT_EQ(stackValue, 0x1234);
    EXPECT_TRUE(AllBytesAre(first, 32, 0xDD)) << "no entry was touched";
    GeFreeListDestroy(list);
}

TEST_F(FreeListTest, PurgeReleasesTheEmptyBlocks)
{
    // Three blocks are made up front; one allocation uses one of them, leaving two empty.
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(24, 4, 8, 3, nullptr, 0);
    ASSERT_EQ(BlockCount(list), 3);
    void *entry = GeFreeListAlloc(list, 0);
    // Purge releases the two empty blocks and reports 2 * 24; a second purge finds nothing and
    // reports 0.
    EXPECT_EQ(GeFreeListPurge(list), 2 * 24);
    EXPECT_EQ(BlockCount(list), 1);
    EXPECT_EQ(GeFreeListPurge(list), 0);

    // Clears the spare blocks the engine modules hold, so the next total covers only other's two
    // blocks.
    GeFreeListPurgeAllFreeLists(); // the engine modules' spare blocks
    GeFreeList *other = GeFreeListCreateAndPreallocateSpace(40, 4, 8, 2, nullptr, 0);
    EXPECT_EQ(GeFreeListPurgeAllFreeLists(), 2 * 40);
    EXPECT_EQ(BlockCount(other), 0);
    // The block holding entry is still in use, so purging leaves it in place.
    EXPECT_EQ(BlockCount(list), 1);
    GeFreeListFree(list, entry);
    GeFreeListDestroy(other);
    GeFreeListDestroy(list);
}

// Carries the list into the walk callback and records the visiting order.
struct Visit
{
    GeFreeList *list;
    std::vector<void *> seen;
};

// Frees each entry as it is visited, which shows the walk survives frees, including the one that
// empties and releases a block.
void FreeEachVisited(void *entry, void *data)
{
    Visit *visit = (Visit *)data;
    visit->seen.push_back(entry);
    GeFreeListFree(visit->list, entry);
}

TEST_F(FreeListTest, WalkingUsedEntriesAllowsFreeingThem)
{
    // 7 entries in 3-entry blocks fill blocks of 3, 3 and 1. entries[1] is freed first, so the
    // walk meets six used entries.
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(16, 3, 8, 0, nullptr, 0);
    std::vector<void *> entries;
    for (int i = 0; i < 7; i++)
        entries.push_back(GeFreeListAlloc(list, 0));
    GeFreeListFree(list, entries[1]);
    ASSERT_EQ(BlockCount(list), 3);

    Visit visit = {list, {}};
    EXPECT_EQ(GeFreeListForAllUsed(list, FreeEachVisited, &visit), list);
    // Newest block first, entries in order within a block.
    EXPECT_EQ(visit.seen, (std::vector<void *>{entries[6], entries[3], entries[4], entries[5],
                                               entries[0], entries[2]}));
    EXPECT_EQ(BlockCount(list), 0);
    GeFreeListDestroy(list);
}

TEST_F(FreeListTest, CallerSpaceHoldsTheDescriptor)
{
    GeFreeList space;
    // One block is preallocated, and Destroy still succeeds with an entry left allocated.
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(8, 4, 8, 1, &space, 0);
    EXPECT_EQ(list, &space);
    EXPECT_EQ(GeFreeListGetFlags(list), geFREELISTSTATIC | geFREELISTFREEEMPTYBLOCKS);
    GeFreeListAlloc(list, 0);
    EXPECT_TRUE(GeFreeListDestroy(list));
}

TEST_F(FreeListTest, CreateRecordsTheCreatingSiteAndPreallocatesOneBlock)
{
    GeFreeList *list = GeFreeListCreate(8, 4, 8, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->fileCreate, __FILE__);
    // The create call is three lines above this check, so lineCreate equals __LINE__ - 3.
    EXPECT_EQ(list->lineCreate, __LINE__ - 3);
    EXPECT_EQ(BlockCount(list), 1);
    GeFreeListDestroy(list);
}

// Blocks and tree nodes that allocation and release have looked at.
GeUInt64 Work()
{
    // Both counters are cumulative, so callers take the difference around the work they measure.
    return _geFreeListBlockVisits + _geAddressTreeVisits;
}

// Work per allocation and per release in a list of 16-entry blocks that
// holds the given number of full blocks, in the orders that made the walk
// longest: release of the oldest entries, whose blocks lie at the back of the
// list, and allocation while every newer block is full.
struct ListWork
{
    double perRelease;
    double perAllocation;
};

// The fill goes in order, so entries[b * 16] is the first entry of block b, oldest first. blocks
// must be at least the sample of 64 for these indexes to exist.
ListWork MeasureListWork(int blocks)
{
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(24, 16, 8, 0, nullptr, 0);
    std::vector<void *> entries;
    for (int i = 0; i < blocks * 16; i++)
        entries.push_back(GeFreeListAlloc(list, 0));

    // One entry of each of the oldest 64 blocks.
    const int sample = 64;
    GeUInt64 before = Work();
    for (int b = 0; b < sample; b++)
        GeFreeListFree(list, entries[(size_t)b * 16]);
    ListWork work;
    work.perRelease = (double)(Work() - before) / sample;

    before = Work();
    for (int b = 0; b < sample; b++)
        entries[(size_t)b * 16] = GeFreeListAlloc(list, 0);
    work.perAllocation = (double)(Work() - before) / sample;

    for (void *entry : entries)
        GeFreeListFree(list, entry);
    EXPECT_EQ(BlockCount(list), 0);
    GeFreeListDestroy(list);
    return work;
}

TEST_F(FreeListTest, AllocationAndReleaseCostTheSameHoweverManyBlocksTheListHolds)
{
    const ListWork few = MeasureListWork(64);
    const ListWork many = MeasureListWork(8192);
    // Release descends the tree of blocks: one level more for each doubling.
    EXPECT_GT(few.perRelease, 0.0) << "release finds its block through the tree";
    // 8192 blocks is 64 doubled 7 times. The bound allows about 1.45 visits per extra tree level,
    // plus 1 for slack.
    EXPECT_LE(many.perRelease, few.perRelease + 1.45 * 7 + 1);
    // Allocation takes a block that has space, without looking at full ones.
    EXPECT_GT(few.perAllocation, 0.0);
    // Each allocation may look at no more than one block on average, for both list sizes.
    EXPECT_LE(many.perAllocation, 1.0);
    EXPECT_LE(few.perAllocation, 1.0);
}

TEST_F(FreeListTest, AllocationFindsTheFirstFreeEntryOfALargeBlockWithoutReadingItsBitmap)
{
    // One block of 65,536 entries, as a list sized by a mesh's triangles.
    const int count = 65536;
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(8, count, 8, 1, nullptr, 0);
    std::vector<GeUInt8 *> entries;
    GeUInt64 before = Work();
    for (int i = 0; i < count; i++)
        entries.push_back((GeUInt8 *)GeFreeListAlloc(list, 0));
    // Filling one 65,536-entry block in order costs about one visit per allocation; the entries
    // are 8 bytes apart with no gaps.
    EXPECT_LE((double)(Work() - before) / count, 1.1) << "filling in order";
    EXPECT_EQ(entries.back() - entries.front(), (count - 1) * 8);
    EXPECT_EQ(BlockCount(list), 1);

    // Holes anywhere are found lowest first, as a scan of the bitmap would.
    for (int i : {40000, 9, 65535, 300})
        GeFreeListFree(list, entries[(size_t)i]);
    // Holes freed in the order 40000, 9, 65535, 300 come back lowest address first.
    for (int i : {9, 300, 40000, 65535})
        EXPECT_EQ(GeFreeListAlloc(list, 0), entries[(size_t)i]);
    EXPECT_EQ(BlockCount(list), 1);
    GeFreeListDestroy(list);
}

TEST_F(FreeListTest, AFreedEntryIsTakenAgainBeforeANewBlockOpens)
{
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(8, 4, 8, 0, nullptr, 0);
    std::vector<void *> entries;
    // 12 entries in 4-entry blocks fill exactly 3 blocks. Freeing entries[1] and entries[6] leaves
    // holes in the oldest and the middle block.
    for (int i = 0; i < 12; i++)
        entries.push_back(GeFreeListAlloc(list, 0));
    ASSERT_EQ(BlockCount(list), 3);
    // Holes in the oldest and the middle block.
    GeFreeListFree(list, entries[1]);
    GeFreeListFree(list, entries[6]);
    void *first = GeFreeListAlloc(list, 0);
    void *second = GeFreeListAlloc(list, 0);
    EXPECT_TRUE((first == entries[1] && second == entries[6]) ||
                (first == entries[6] && second == entries[1]));
    EXPECT_EQ(BlockCount(list), 3) << "no block opened while one had space";
    // Both holes were refilled, so every block is full and this allocation opens a fourth.
    GeFreeListAlloc(list, 0);
    EXPECT_EQ(BlockCount(list), 4);
    GeFreeListDestroy(list);
}

class NoFreeListTest : public EngineTest
{
protected:
    // geENGINEINITNOFREELISTS makes each free list pass every entry straight to the heap.
    GeUInt32 InitFlags() const override { return geENGINEINITNOFREELISTS; }
};

TEST_F(NoFreeListTest, EveryEntryIsItsOwnHeapBlock)
{
    EXPECT_EQ(GESRCGLOBAL(freeListAlloc), MallocWrapper);
    EXPECT_EQ(GESRCGLOBAL(freeListFree), FreeWrapper);
    // The preallocation of 4 makes no blocks, yet the entry is still rounded to 12 bytes and
    // filled with 0xDD.
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(10, 4, 4, 4, nullptr, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(BlockCount(list), 0);
    void *entry = GeFreeListAlloc(list, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(AllBytesAre(entry, 12, 0xDD));
    EXPECT_EQ(BlockCount(list), 0);
    EXPECT_EQ(GeFreeListFree(list, entry), list);
    GeFreeListDestroy(list);
}

// A memory-function table that counts its calls and remembers the hints.
int mallocCalls = 0;
int freeCalls = 0;
std::vector<GeUInt32> hints;
void *CountingMalloc(size_t size, GeUInt32 hint)
{
    mallocCalls++;
    hints.push_back(hint);
    return malloc(size);
}
// Only non-null frees are counted, so a free of null cannot upset the balance with mallocCalls.
void CountingFree(void *mem)
{
    if (mem)
        freeCalls++;
    free(mem);
}
// Realloc is not counted: resizing existing memory leaves the malloc/free balance unchanged.
void *CountingRealloc(void *mem, size_t size, GeUInt32 hint)
{
    hints.push_back(hint);
    return realloc(mem, size);
}
// Counted as a malloc, since its memory is later given back through CountingFree.
void *CountingCalloc(size_t count, size_t size, GeUInt32 hint)
{
    mallocCalls++;
    hints.push_back(hint);
    return calloc(count, size);
}

TEST(MemoryFunctionsTest, AGivenTableCarriesEveryEngineAllocation)
{
    ScopedNullDriver driver;
    ReportCapture reports;
    mallocCalls = freeCalls = 0;
    hints.clear();
    GeMemoryFunctions table = {CountingMalloc, CountingFree, CountingRealloc, CountingCalloc};
    ASSERT_TRUE(GeEngineInit(&table, 0, 0));
    EXPECT_EQ(GeOsGetMemoryInterface()->memMalloc, CountingMalloc);
    GeEngineOpenParams params = {nullptr};
    // Cleared after Init so hints[0] is the first allocation GeEngineOpen makes.
    hints.clear();
    ASSERT_TRUE(GeEngineOpen(&params));
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints[0], 0x40000u) << "the engine instance";
    ASSERT_TRUE(GeEngineStart());

    void *mem = GeMalloc(32, geMEMHINTTEMPORARY | 0x404);
    // The GeMalloc call is one line up, so the recorded allocation line is __LINE__ - 1.
    int line = __LINE__ - 1;
    EXPECT_STREQ(GeMemoryGetLastAllocFile(), __FILE__);
    EXPECT_EQ(GeMemoryGetLastAllocLine(), line);
    EXPECT_EQ(hints.back(), 0x10404u);
    mem = GeRealloc(mem, 64, geMEMHINTTEMPORARY | geMEMHINTGROWABLE);
    EXPECT_EQ(hints.back(), 0x1010000u);
    GeFree(mem);
    void *zeroed = GeCalloc(4, 4, geMEMHINTOBJECT);
    EXPECT_TRUE(AllBytesAre(zeroed, 16, 0));
    GeFree(zeroed);

    ASSERT_TRUE(GeEngineStop());
    ASSERT_TRUE(GeEngineClose());
    ASSERT_TRUE(GeEngineTerm());
    // Term must have freed, through CountingFree, every block that CountingMalloc or
    // CountingCalloc handed out.
    EXPECT_EQ(mallocCalls, freeCalls) << "everything the engine took was given back";
}

} // namespace
