// The resident-memory heap: its one free block at the start, first-fit
// allocation with splitting, merging on release in any order, resizing in
// place or by moving, and statistics; it never writes outside its block,
// and first fit and release cost the same however many blocks it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plcore/geresheap.h"
#include "support/enginefixture.h"

namespace {

struct Stats
{
    GeUInt32 totalAllocated, totalFree, largestAllocated, largestFree, smallestAllocated,
        smallestFree;
};

Stats GetStats(void *heap)
{
    Stats s;
    EXPECT_TRUE(_geResHeapGetStats(heap, &s.totalAllocated, &s.totalFree, &s.largestAllocated,
                                   &s.largestFree, &s.smallestAllocated, &s.smallestFree));
    return s;
}

// A heap over a 32-byte-aligned block with guard bytes on both sides.
class ResHeapTest : public EngineTest
{
protected:
    static constexpr size_t guard = 64;

    void MakeHeap(GeUInt32 size)
    {
        heapSize = size;
        raw = (GeUInt8 *)aligned_alloc(32, size + 2 * guard);
        memset(raw, 0xA5, size + 2 * guard);
        heap = raw + guard;
        ASSERT_TRUE(_geResHeapInit(heap, size));
    }

    // Checks that the guard bytes are untouched and frees the block.
    void ReleaseHeap()
    {
        if (!raw)
            return;
        EXPECT_TRUE(std::all_of(raw, raw + guard, [](GeUInt8 b) { return b == 0xA5; }));
        EXPECT_TRUE(std::all_of(raw + guard + heapSize, raw + 2 * guard + heapSize,
                                [](GeUInt8 b) { return b == 0xA5; }));
        free(raw);
        raw = nullptr;
    }

    void TearDown() override
    {
        ReleaseHeap();
        EngineTest::TearDown();
    }

    GeUInt8 *raw = nullptr;
    void *heap = nullptr;
    GeUInt32 heapSize = 0;
};

TEST_F(ResHeapTest, FreshHeapIsOneFreeBlock)
{
    MakeHeap(2u << 20);
    Stats s = GetStats(heap);
    EXPECT_EQ(s.totalFree, 2097088u);
    EXPECT_EQ(s.largestFree, 2097088u);
    EXPECT_EQ(s.smallestFree, 2097088u);
    EXPECT_EQ(s.totalAllocated, 0u);
    EXPECT_EQ(s.largestAllocated, 0u);
    EXPECT_EQ(s.smallestAllocated, 0xFFFFFFFFu);
}

TEST_F(ResHeapTest, TooSmallBlockIsRefused)
{
    GeUInt8 *block = (GeUInt8 *)aligned_alloc(32, 64);
    EXPECT_FALSE(_geResHeapInit(block, 64));
    free(block);
}

TEST_F(ResHeapTest, AllocationSizesAndSplits)
{
    struct Case
    {
        GeUInt32 request;
        GeUInt32 taken;      // data bytes of the block handed out
    };
    const GeUInt32 whole = 4096 - 64;  // the free block of a 4 KiB heap
    const Case cases[] = {
        {1, 32},
        {32, 32},
        {33, 64},
        {whole, whole},
        {whole - 64, whole},       // the 64 bytes left are not worth a block
        {whole - 96, whole - 96},  // 96 left: split into a header and 64 bytes
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "request " << c.request);
        MakeHeap(4096);
        void *memory = _geResHeapAlloc(heap, c.request);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ((GeUIntPtr)memory % 32, 0u);
        Stats s = GetStats(heap);
        EXPECT_EQ(s.totalAllocated, c.taken);
        EXPECT_EQ(s.totalFree, c.taken == whole ? 0u : whole - c.taken - 32);
        memset(memory, 0x5A, c.request);
        _geResHeapFree(memory);
        EXPECT_EQ(GetStats(heap).largestFree, whole);
        ReleaseHeap();
    }
}

TEST_F(ResHeapTest, CallocZeroesItsBlockAndRefusesAnOverflowingProduct)
{
    MakeHeap(4096);
    void *used = _geResHeapAlloc(heap, 96);
    ASSERT_NE(used, nullptr);
    memset(used, 0x5A, 96);
    _geResHeapFree(used);

    GeUInt8 *zeroed = (GeUInt8 *)_geResHeapCalloc(heap, 3, 30);
    ASSERT_EQ((void *)zeroed, used) << "first fit takes the block just freed";
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 90, [](GeUInt8 b) { return b == 0; }));
    _geResHeapFree(zeroed);

    // 0x8000001 x 32 is 2^32 + 32: no block, rather than one of 32 bytes.
    EXPECT_EQ(_geResHeapCalloc(heap, 0x8000001, 32), nullptr);
    EXPECT_EQ(GetStats(heap).totalAllocated, 0u);
}

TEST_F(ResHeapTest, FreeingNeighboursInAnyOrderMergesThem)
{
    int order[3] = {0, 1, 2};
    do
    {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        MakeHeap(4096);
        void *blocks[4];
        for (void *&block : blocks)
            block = _geResHeapAlloc(heap, 100);
        // The fourth block keeps the three apart from the free rest.
        for (int i : order)
            _geResHeapFree(blocks[i]);
        Stats s = GetStats(heap);
        EXPECT_EQ(s.largestFree, s.totalFree - s.smallestFree);
        EXPECT_EQ(s.smallestFree, 3 * 128u + 2 * 32u);
        _geResHeapFree(blocks[3]);
        EXPECT_EQ(GetStats(heap).largestFree, 4096u - 64u);
        ReleaseHeap();
    } while (std::next_permutation(order, order + 3));
}

GeUInt64 HeapWork()
{
    return _geResHeapBlockVisits + _geAddressTreeVisits;
}

TEST_F(ResHeapTest, FirstFitAndReleaseCostTheSameHoweverManyBlocksTheHeapHolds)
{
    // 40,000 blocks of 32 bytes (64 with their headers), then every other
    // one freed: 20,000 holes too small for 64 bytes before the free rest.
    MakeHeap(4u << 20);
    std::vector<void *> blocks;
    for (int i = 0; i < 40000; i++)
        blocks.push_back(_geResHeapAlloc(heap, 32));
    ASSERT_NE(blocks.back(), nullptr);
    for (size_t i = 0; i < blocks.size(); i += 2)
        _geResHeapFree(blocks[i]);
    // An operation on the tree of 20,001 free blocks: a descent, a removal
    // and an insertion, each along one path of a balanced tree.
    const double bound = 4 * (1.45 * std::log2(20001.0 + 2) + 1) + 4;

    GeUInt64 before = HeapWork();
    void *large = _geResHeapAlloc(heap, 64);
    GeUInt64 work = HeapWork() - before;
    EXPECT_EQ(large, (GeUInt8 *)blocks.back() + 64) << "first fit passes every hole";
    EXPECT_GT(work, 0u);
    EXPECT_LE(work, bound);

    before = HeapWork();
    EXPECT_EQ(_geResHeapAlloc(heap, 32), blocks[0]) << "the first hole fits";
    EXPECT_LE(HeapWork() - before, bound);

    // Between two holes: the three become one.
    before = HeapWork();
    _geResHeapFree(blocks[3]);
    EXPECT_LE(HeapWork() - before, bound);
    EXPECT_EQ(_geResHeapAlloc(heap, 32 * 3 + 64), blocks[2]) << "the merged hole fits";
}

TEST_F(ResHeapTest, FirstFitReusesTheFirstHole)
{
    MakeHeap(4096);
    void *a = _geResHeapAlloc(heap, 64);
    void *b = _geResHeapAlloc(heap, 64);
    void *c = _geResHeapAlloc(heap, 64);
    _geResHeapFree(a);
    EXPECT_EQ(_geResHeapAlloc(heap, 32), a);
    _geResHeapFree(a);
    _geResHeapFree(b);
    _geResHeapFree(c);
    EXPECT_EQ(GetStats(heap).largestFree, 4096u - 64u);
}

TEST_F(ResHeapTest, ReallocInPlaceAndByMoving)
{
    MakeHeap(4096);
    GeUInt8 *a = (GeUInt8 *)_geResHeapAlloc(heap, 256);
    for (int i = 0; i < 256; i++)
        a[i] = (GeUInt8)i;

    // Shrinking keeps the block and frees the rest.
    EXPECT_EQ(_geResHeapRealloc(a, 64), a);
    // Growing into the free successor stays in place.
    EXPECT_EQ(_geResHeapRealloc(a, 512), a);
    EXPECT_EQ(a[63], 63);

    // A used successor makes growth move the data.
    void *b = _geResHeapAlloc(heap, 32);
    GeUInt8 *moved = (GeUInt8 *)_geResHeapRealloc(a, 1024);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(moved[i], i);

    // Growing beyond the heap fails and keeps the block.
    EXPECT_EQ(_geResHeapRealloc(moved, 8192), nullptr);
    EXPECT_EQ(moved[10], 10);

    _geResHeapFree(moved);
    _geResHeapFree(b);
    EXPECT_EQ(GetStats(heap).largestFree, 4096u - 64u);
}

TEST_F(ResHeapTest, GrowingAbsorbsASmallSuccessorWhole)
{
    MakeHeap(4096);
    void *a = _geResHeapAlloc(heap, 64);
    void *b = _geResHeapAlloc(heap, 64);
    void *c = _geResHeapAlloc(heap, 64);
    _geResHeapFree(b);
    // b's 64 bytes and header: growing a by 64 leaves too little to split.
    EXPECT_EQ(_geResHeapRealloc(a, 128), a);
    EXPECT_EQ(GetStats(heap).largestAllocated, 160u);
    _geResHeapFree(a);
    _geResHeapFree(c);
    EXPECT_EQ(GetStats(heap).largestFree, 4096u - 64u);
}

TEST_F(ResHeapTest, DoubleFreeIsReportedAndHarmless)
{
    MakeHeap(4096);
    void *a = _geResHeapAlloc(heap, 64);
    void *b = _geResHeapAlloc(heap, 64);
    _geResHeapFree(a);
    _geResHeapFree(a);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_geResHeapFree",
                            "block->flags & geRESHEAP_BLOCKUSED"));
    _geResHeapFree(b);
    EXPECT_EQ(GetStats(heap).largestFree, 4096u - 64u);
}

// What a walk of the blocks in address order gives for a first fit: the
// data of the first free block of at least size bytes rounded up to 32.
void *WalkedFirstFit(void *heap, GeUInt32 size)
{
    GeUInt32 wanted = (size + 31) & ~31u;
    for (GeResHeapBlockHeader *block = ((GeResHeap *)heap)->firstBlock; block; block = block->next)
        if (!(block->flags & geRESHEAP_BLOCKUSED) && block->size >= wanted)
            return block + 1;
    return nullptr;
}

TEST_F(ResHeapTest, RandomUseStaysInsideTheBlockAndFitsFirst)
{
    MakeHeap(16384);
    std::vector<std::pair<GeUInt8 *, GeUInt32>> live;
    unsigned seed = 12345;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int step = 0; step < 2000; step++)
    {
        GeUInt32 choice = next() % 3;
        if (choice == 0 && !live.empty())
        {
            size_t i = next() % live.size();
            _geResHeapFree(live[i].first);
            live.erase(live.begin() + (long)i);
        }
        else if (choice == 1 && !live.empty())
        {
            size_t i = next() % live.size();
            GeUInt32 size = 1 + next() % 600;
            GeUInt8 *grown = (GeUInt8 *)_geResHeapRealloc(live[i].first, size);
            if (grown)
            {
                live[i] = {grown, size};
                memset(grown, 0x77, size);
            }
        }
        else
        {
            GeUInt32 size = 1 + next() % 600;
            void *expected = WalkedFirstFit(heap, size);
            GeUInt8 *memory = (GeUInt8 *)_geResHeapAlloc(heap, size);
            ASSERT_EQ(memory, expected) << "step " << step;
            if (memory)
            {
                memset(memory, 0x66, size);
                live.push_back({memory, size});
            }
        }
    }
    for (auto &entry : live)
        _geResHeapFree(entry.first);
    EXPECT_EQ(GetStats(heap).largestFree, 16384u - 64u);
}

} // namespace
