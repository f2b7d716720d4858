// The resource arena: entries survive frame purges, a full arena evicts the
// least recently used entries (older frames first, this frame's with a
// thrashing report), using an entry saves it, emptying and resizing, entries
// made outside the arena, and a request larger than the whole arena.
#include <gtest/gtest.h>

#include <vector>

#include "plcore/geresheap.h"
#include "plcore/geresource.h"
#include "support/streamtest.h"

namespace {

// An owner of one entry: its reference and how often the entry was destroyed.
struct Owner
{
    GeResEntry *entry = nullptr;
    int destroyed = 0;
};

std::vector<Owner *> destroyOrder;

void DestroyNotify(GeResEntry *entry)
{
    Owner *owner = (Owner *)entry->owner;
    owner->destroyed++;
    destroyOrder.push_back(owner);
}

// Entries of 64 KiB: about thirty fit the game's 2 MiB arena.
constexpr GeInt32 entrySize = 64 * 1024;

class ResourceTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        destroyOrder.clear();
    }

    // Allocates for owners in turn until an allocation evicts something;
    // returns how many were allocated.
    size_t FillUntilEviction(std::vector<Owner> *owners)
    {
        for (size_t i = 0; i < owners->size(); i++)
        {
            Owner &owner = (*owners)[i];
            EXPECT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, entrySize, DestroyNotify),
                      nullptr);
            if (!destroyOrder.empty())
                return i + 1;
        }
        ADD_FAILURE() << "the arena never filled";
        return owners->size();
    }

    // Owners outlive the test body: the arena is emptied at engine stop.
    std::vector<Owner> earlier = std::vector<Owner>(10);
    std::vector<Owner> current = std::vector<Owner>(40);
    std::vector<Owner> many;
    Owner owner;
};

TEST_F(ResourceTest, EntriesSurviveFramePurges)
{
    std::vector<Owner> &owners = earlier;
    for (Owner &owner : owners)
        ASSERT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, 1000, DestroyNotify), nullptr);
    for (int frame = 0; frame < 3; frame++)
        _geResourcesPurge();
    for (Owner &owner : owners)
    {
        ASSERT_NE(owner.entry, nullptr);
        EXPECT_EQ(owner.entry->owner, &owner);
        EXPECT_EQ(owner.destroyed, 0);
    }
    EXPECT_EQ(GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule)->currentSize, 10 * 1000);
    EXPECT_EQ(GeResourcesGetArenaUsage(), 0);
    GeResourcesUseResEntry(owners[3].entry);
    EXPECT_EQ(GeResourcesGetArenaUsage(), 1000);
}

TEST_F(ResourceTest, FullArenaEvictsTheOldestEntryOfAnEarlierFrame)
{
    for (Owner &owner : earlier)
        ASSERT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, entrySize, DestroyNotify),
                  nullptr);
    _geResourcesPurge();
    reports.Clear();

    FillUntilEviction(&current);

    ASSERT_EQ(destroyOrder.size(), 1u);
    EXPECT_EQ(destroyOrder[0], &earlier[0]);
    EXPECT_EQ(earlier[0].entry, nullptr);
    EXPECT_NE(earlier[1].entry, nullptr);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).empty());
}

TEST_F(ResourceTest, WithoutAPurgeTheArenaThrashes)
{
    std::vector<Owner> &owners = current;
    size_t allocated = FillUntilEviction(&owners);

    ASSERT_EQ(destroyOrder.size(), 1u);
    EXPECT_EQ(destroyOrder[0], &owners[0]);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeResourcesAllocateResEntry",
                            "Resource Arena memory thrashing."));
    // This frame's use counts the evicted entry too.
    EXPECT_EQ(GeResourcesGetArenaUsage(), (GeInt32)allocated * entrySize);
    _geResourcesPurge();
    EXPECT_EQ(GeResourcesGetArenaUsage(), 0);
}

// A frame that needs more than the arena, as a level of many small sectors
// does: once the arena is full every allocation evicts the oldest entry and
// takes its place, at a cost that does not grow with the entries it holds.
TEST_F(ResourceTest, AllocationInAFullArenaCostsTheSameHoweverManyEntriesItHolds)
{
    // Entries of 32 bytes, 128 with the entry's and the block's headers:
    // 16,383 fill 2 MiB and the next evicts.
    std::vector<Owner> &owners = many;
    owners.resize(20000);
    size_t filled = 0;
    while (destroyOrder.empty() && filled < owners.size())
    {
        Owner &next = owners[filled++];
        ASSERT_NE(GeResourcesAllocateResEntry(&next, &next.entry, 32, DestroyNotify), nullptr);
    }
    ASSERT_FALSE(destroyOrder.empty()) << "the arena filled";
    ASSERT_EQ(filled, 16384u);
    _geResourcesPurge();

    GeUInt64 before = _geResHeapBlockVisits + _geAddressTreeVisits;
    for (size_t i = filled; i < owners.size(); i++)
        ASSERT_NE(GeResourcesAllocateResEntry(&owners[i], &owners[i].entry, 32, DestroyNotify),
                  nullptr);
    double perAllocation = (double)(_geResHeapBlockVisits + _geAddressTreeVisits - before) /
                           (double)(owners.size() - filled);
    EXPECT_EQ(destroyOrder.size(), owners.size() - filled + 1) << "one eviction each";
    // A failed first fit, one release and one allocation in a tree of a few
    // free blocks, rather than a walk of the 16,383 entries' blocks.
    EXPECT_GT(perAllocation, 0.0);
    EXPECT_LE(perAllocation, 40.0);
}

TEST_F(ResourceTest, UsedEntrySurvivesEviction)
{
    for (Owner &owner : earlier)
        ASSERT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, entrySize, DestroyNotify),
                  nullptr);
    _geResourcesPurge();
    GeResourcesUseResEntry(earlier[0].entry);

    FillUntilEviction(&current);

    ASSERT_EQ(destroyOrder.size(), 1u);
    EXPECT_EQ(destroyOrder[0], &earlier[1]);
    EXPECT_NE(earlier[0].entry, nullptr);
}

TEST_F(ResourceTest, EmptyArenaDestroysEverything)
{
    std::vector<Owner> &owners = earlier;
    owners.resize(5);
    for (Owner &owner : owners)
        ASSERT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, 500, DestroyNotify), nullptr);
    _geResourcesPurge();
    GeResourcesAllocateResEntry(&owners[0], &owners[0].entry, 10, DestroyNotify);

    EXPECT_TRUE(GeResourcesEmptyArena());
    EXPECT_EQ(GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule)->currentSize, 0);
    EXPECT_EQ(destroyOrder.size(), 6u);
    for (Owner &owner : owners)
        EXPECT_EQ(owner.entry, nullptr);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(ResourceTest, RequestLargerThanTheArena)
{
    std::vector<Owner> &owners = earlier;
    owners.resize(3);
    for (Owner &owner : owners)
        ASSERT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, 100, DestroyNotify), nullptr);
    owner.entry = (GeResEntry *)&owner; // a stale reference, cleared by the failure

    EXPECT_EQ(GeResourcesAllocateResEntry(&owner, &owner.entry, 3 << 20, DestroyNotify), nullptr);

    EXPECT_EQ(owner.entry, nullptr);
    EXPECT_EQ(destroyOrder.size(), 3u);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeResourcesAllocateResEntry",
                            "Resource Arena memory exhausion."));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeResourcesAllocateResEntry",
                            "E_GE_INSUFFICIENTRESOURCES : Insufficient resources to satisfy "
                            "the allocation of 3145728 bytes."));
    EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_INSUFFICIENTRESOURCES));
}

TEST_F(ResourceTest, EntryWithoutOwnerReference)
{
    GeResEntry *entry = GeResourcesAllocateResEntry(&owner, nullptr, 64, DestroyNotify);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(GeResourcesFreeResEntry(entry));
    EXPECT_EQ(owner.destroyed, 1);
}

TEST_F(ResourceTest, EntryMadeOutsideTheArenaIsFreedPlainly)
{
    owner.entry = (GeResEntry *)GeMalloc(sizeof(GeResEntry) + 100, 0);
    GeResEntry *entry = owner.entry;
    entry->link.next = nullptr;
    entry->link.prev = nullptr;
    entry->size = 100;
    entry->owner = &owner;
    entry->ownerRef = &owner.entry;
    entry->destroyNotify = DestroyNotify;

    // Using it changes nothing; freeing it runs its callback and frees the
    // block (the leak checker sees it otherwise).
    EXPECT_EQ(GeResourcesUseResEntry(entry), entry);
    EXPECT_TRUE(GeResourcesFreeResEntry(entry));
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_EQ(owner.entry, nullptr);
    EXPECT_EQ(GEMODULEGLOBALS(GeResourcesGlobals, resourcesModule)->currentSize, 0);
}

TEST_F(ResourceTest, ResizingEmptiesAndReplacesTheArena)
{
    ASSERT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, 100, DestroyNotify), nullptr);
    EXPECT_EQ(GeResourcesGetArenaSize(), 2 << 20);

    ASSERT_TRUE(GeResourcesSetArenaSize(4096));
    EXPECT_EQ(owner.entry, nullptr);
    EXPECT_EQ(GeResourcesGetArenaSize(), 4096);
    EXPECT_NE(GeResourcesAllocateResEntry(&owner, &owner.entry, 1000, DestroyNotify), nullptr);
    EXPECT_EQ(GeResourcesAllocateResEntry(&owner, &owner.entry, 8192, DestroyNotify), nullptr);
    TakeError();

    // Without an arena every request fails.
    ASSERT_TRUE(GeResourcesSetArenaSize(0));
    EXPECT_EQ(GeResourcesAllocateResEntry(&owner, &owner.entry, 1, DestroyNotify), nullptr);
    TakeError();
}

} // namespace
