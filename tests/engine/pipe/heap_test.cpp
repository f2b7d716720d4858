// The pipeline heap: sizes, splitting, growth by super blocks, merging on
// free, reallocation in place and by moving, and resets.
#include <gtest/gtest.h>

#include <cstring>

#include "pipe/p2/gxheap.h"
#include "support/enginefixture.h"

namespace {

// Tests that make a heap store it in heap, and TearDown destroys it before the engine's own
// teardown.
class HeapTest : public EngineTest
{
protected:
    void TearDown() override
    {
        GxHeapDestroy(heap);
        EngineTest::TearDown();
    }
    GxHeap *heap = nullptr;
};

// Each block's header takes the 32 bytes just before its payload.
gxHeapBlockHeader *HeaderOf(void *payload)
{
    return (gxHeapBlockHeader *)((GeUInt8 *)payload - 32);
}

// Sizes under 1024 become 1024, and others round up to a multiple of 32, so 1025 becomes 1056. The
// first free block is the size less 96, and the start is 128-byte aligned.
TEST_F(HeapTest, CreationRoundsTheSizeUpToAtLeast1024Bytes)
{
    struct Case
    {
        GeUInt32 asked, growSize;
    };
    for (const Case &c : {Case{0, 1024}, Case{1000, 1024}, Case{1025, 1056}, Case{4096, 4096}})
    {
        GxHeap *made = GxHeapCreate(c.asked);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->growSize, c.growSize) << c.asked;
        ASSERT_EQ(made->entriesUsed, 1u);
        EXPECT_EQ(made->freeTable[0].size, c.growSize - 96) << "three headers";
        EXPECT_EQ((GeUIntPtr)made->head->start % 128, 0u);
        EXPECT_FALSE(made->dirty);
        GxHeapDestroy(made);
    }
}

// Requests round up to 32 bytes, so 1 gives 32 and 33 gives 64. The first alloc also marks the
// heap dirty.
TEST_F(HeapTest, AllocationsAre32ByteGranularAndAligned)
{
    heap = GxHeapCreate(4096);
    void *one = GxHeapAlloc(heap, 1);
    void *two = GxHeapAlloc(heap, 33);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(HeaderOf(one)->size, 32u);
    EXPECT_EQ(HeaderOf(two)->size, 64u);
    EXPECT_EQ((GeUIntPtr)one % 32, 0u);
    EXPECT_EQ((GeUInt8 *)two - (GeUInt8 *)one, 64) << "32 payload bytes and a header";
    EXPECT_TRUE(heap->dirty);
    // From 4000 free, the two blocks and their two headers take 32 + 32 + 64 + 32, leaving 3840.
    EXPECT_EQ(heap->freeTable[0].size, 4000u - 32 - 32 - 64 - 32);
}

// 3745 rounds to 3776, leaving 224 of the 4000. That is under 256, so the whole block is handed
// out and the free table is empty.
TEST_F(HeapTest, ARemainderUnder256BytesIsNotSplitOff)
{
    heap = GxHeapCreate(4096);
    void *block = GxHeapAlloc(heap, 3745);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeaderOf(block)->size, 4000u) << "the whole free block, 224 bytes over the 3776 asked";
    EXPECT_EQ(heap->entriesUsed, 0u);
}

// 2000 does not fit in 928 free bytes, so a super block of 2016 + 96 = 2112 bytes is chained in
// front of the first. The total becomes 1024 + 2112 = 3136.
TEST_F(HeapTest, ARequestNoBlockHoldsGrowsTheHeapByASuperBlock)
{
    heap = GxHeapCreate(1024);
    GxHeapSuperBlock *first = heap->head;
    void *big = GxHeapAlloc(heap, 2000);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(heap->head, first);
    EXPECT_EQ(heap->head->next, first);
    EXPECT_EQ(heap->head->size, 2000u + 16 + 96) << "request rounded to 2016, plus three headers";
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "HeapAllocRounded",
                            "Heap resized from 1024 to 3136 bytes"));
    // The new block comes from the new super block.
    EXPECT_GT((GeUInt8 *)big, (GeUInt8 *)heap->head->start);
    EXPECT_LT((GeUInt8 *)big, (GeUInt8 *)heap->head->start + heap->head->size);

    void *small = GxHeapAlloc(heap, 100);
    ASSERT_NE(small, nullptr);
    // The head super block keeps its 2112 bytes.
    EXPECT_EQ(heap->head->size, 3136u - 1024u) << "a request the first block holds needs no growth";
}

// a and c free apart, as two entries. Freeing b joins all three into one 256-byte block owned by
// a's header, leaving one entry fewer.
TEST_F(HeapTest, FreeingThreeNeighboursInTheOrderFirstThirdSecondLeavesOneBlock)
{
    heap = GxHeapCreate(4096);
    void *a = GxHeapAlloc(heap, 64);
    void *b = GxHeapAlloc(heap, 64);
    void *c = GxHeapAlloc(heap, 64);
    void *rest = GxHeapAlloc(heap, 3000); // keeps c's successor in use
    ASSERT_NE(rest, nullptr);
    const GeUInt32 entriesBefore = heap->entriesUsed;
    GxHeapFree(heap, a);
    GxHeapFree(heap, c);
    EXPECT_EQ(heap->entriesUsed, entriesBefore + 2);
    GxHeapFree(heap, b);
    EXPECT_EQ(heap->entriesUsed, entriesBefore + 1);
    EXPECT_EQ(HeaderOf(a)->size, 3 * 64u + 64) << "three payloads and the two inner headers";
    ASSERT_NE(HeaderOf(a)->freeEntry, nullptr);
    EXPECT_EQ(HeaderOf(a)->freeEntry->size, 256u);
    EXPECT_EQ(HeaderOf(a)->freeEntry->block, HeaderOf(a));
    EXPECT_EQ(HeaderOf(a)->next, HeaderOf(rest));
}

// b absorbs the free rest (3808) plus its own 64 and header, giving 3904. a then absorbs b the
// same way, giving 4000.
TEST_F(HeapTest, FreeingBesideAFreeBlockMergesIntoIt)
{
    heap = GxHeapCreate(4096);
    void *a = GxHeapAlloc(heap, 64);
    void *b = GxHeapAlloc(heap, 64);
    // b's successor is the free rest of the super block: b takes it over.
    GxHeapFree(heap, b);
    EXPECT_EQ(heap->entriesUsed, 1u);
    EXPECT_EQ(heap->freeTable[0].block, HeaderOf(b));
    EXPECT_EQ(heap->freeTable[0].size, 4000u - 64 - 32);
    // a's successor is free now too.
    GxHeapFree(heap, a);
    EXPECT_EQ(heap->entriesUsed, 1u);
    EXPECT_EQ(heap->freeTable[0].size, 4000u);
}

// A shrink by 224 keeps the spare bytes. A shrink by 256 splits off a tail of 256 bytes, one
// header and 224 of payload, as its own entry beside the free successor.
TEST_F(HeapTest, ShrinkingSplitsOffATailOfAtLeast256Bytes)
{
    heap = GxHeapCreate(4096);
    void *block = GxHeapAlloc(heap, 1024);
    void *after = GxHeapAlloc(heap, 2000);
    GxHeapFree(heap, after); // the successor is free
    const GeUInt32 entries = heap->entriesUsed;
    EXPECT_EQ(GxHeapRealloc(heap, block, 1024 - 224), block);
    EXPECT_EQ(HeaderOf(block)->size, 1024u) << "224 spare bytes stay with the block";
    EXPECT_EQ(GxHeapRealloc(heap, block, 1024 - 256), block);
    EXPECT_EQ(HeaderOf(block)->size, 768u);
    EXPECT_EQ(heap->entriesUsed, entries + 1) << "the tail is a free block of its own, not merged";
    EXPECT_EQ(HeaderOf(block)->next->size, 256u - 32);
}

// The block grows into the free rest in place, leaving 4000 - 512 - 32 = 3456 free. The first 64
// bytes stay as they were.
TEST_F(HeapTest, GrowingIntoAFreeSuccessorKeepsTheBlock)
{
    heap = GxHeapCreate(4096);
    void *block = GxHeapAlloc(heap, 64);
    memset(block, 0x5A, 64);
    EXPECT_EQ(GxHeapRealloc(heap, block, 512), block);
    EXPECT_EQ(HeaderOf(block)->size, 512u);
    EXPECT_EQ(heap->freeTable[0].size, 4000u - 512 - 32);
    EXPECT_EQ(((GeUInt8 *)block)[63], 0x5A);
    // Nearly all of the rest: the successor is absorbed whole.
    EXPECT_EQ(GxHeapRealloc(heap, block, 4000 - 100), block);
    EXPECT_EQ(HeaderOf(block)->size, 4000u);
    EXPECT_EQ(heap->entriesUsed, 0u);
}

// The used neighbour blocks growth in place, so the data moves to a new block and the old block
// becomes free.
TEST_F(HeapTest, GrowingPastAUsedSuccessorMovesTheBlock)
{
    heap = GxHeapCreate(4096);
    GeUInt8 *block = (GeUInt8 *)GxHeapAlloc(heap, 64);
    void *neighbour = GxHeapAlloc(heap, 64);
    ASSERT_NE(neighbour, nullptr);
    for (int i = 0; i < 64; i++)
        block[i] = (GeUInt8)i;
    GeUInt8 *moved = (GeUInt8 *)GxHeapRealloc(heap, block, 256);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(moved[i], i);
    EXPECT_NE(HeaderOf(block)->freeEntry, nullptr) << "the old block is free";
}

// The first 900-byte request fills the first super block's 928 bytes, so each of the next two adds
// a super block.
TEST_F(HeapTest, AResetLeavesOneFreeBlockPerSuperBlock)
{
    heap = GxHeapCreate(1024);
    ASSERT_NE(GxHeapAlloc(heap, 900), nullptr);
    ASSERT_NE(GxHeapAlloc(heap, 900), nullptr);
    ASSERT_NE(GxHeapAlloc(heap, 900), nullptr);
    GxHeapSuperBlock *newest = heap->head;
    EXPECT_TRUE(_gxHeapReset(heap));
    EXPECT_FALSE(heap->dirty);
    EXPECT_EQ(heap->entriesUsed, 3u);
    EXPECT_EQ(heap->head, newest);
    // The newest super block is laid out last and so tried first.
    EXPECT_EQ(heap->freeTable[2].block, (gxHeapBlockHeader *)((GeUInt8 *)newest->start + 32));
    EXPECT_EQ(heap->firstBlock, newest->next->start) << "the older ones first, in chain order";
    void *again = GxHeapAlloc(heap, 900);
    // The reused block's header sits 32 bytes into the newest super block, and its payload 32
    // bytes after that.
    EXPECT_EQ(again, (GeUInt8 *)newest->start + 64);
}

} // namespace
