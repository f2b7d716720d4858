// The pipeline module's open: its global heap and its pipeline free list, and
// what a start does when either cannot be made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pipe/p2/gepipeline.h"
#include "support/nulldriver.h"
#include "support/reportcapture.h"

namespace {

// Allocations with the module's engine-lifetime hint fail from the given one on.
int moduleAllocations = 0;
// Counts calls only from allocations that carry the module's hint, so the count starts at 1 for
// the first such call and other allocations never move it.
int failModuleAllocationFrom = 0;

void *FailingMalloc(size_t size, GeUInt32 hint)
{
    // Because of the pre-increment, failModuleAllocationFrom 1 fails the first hinted allocation
    // and 2 lets the first succeed but fails the second, so each case fails a different step of
    // the open.
    if (hint == 0x40409u && ++moduleAllocations >= failModuleAllocationFrom)
        return nullptr;
    return std::malloc(size);
}

void *PlainRealloc(void *mem, size_t size, GeUInt32)
{
    return std::realloc(mem, size);
}

void *PlainCalloc(size_t count, size_t size, GeUInt32)
{
    return std::calloc(count, size);
}

TEST(PipelineModuleTest, AStartFailsWhenTheHeapOrTheFreeListCannotBeMade)
{
    struct Case
    {
        int failFrom;
        const char *message;
    };
    for (const Case &c : {Case{1, "Could not create global pipeline heap."},
                          Case{2, "Could not create GxPipeline freelist."}})
    {
        ScopedNullDriver driver;
        ReportCapture reports;
        moduleAllocations = 0;
        // 1000 keeps every hinted allocation succeeding through init and open, so only the start's
        // allocations are under test.
        failModuleAllocationFrom = 1000;
        GeMemoryFunctions table = {FailingMalloc, std::free, PlainRealloc, PlainCalloc};
        ASSERT_TRUE(GeEngineInit(&table, 0, 0));
        GeEngineOpenParams params = {nullptr};
        ASSERT_TRUE(GeEngineOpen(&params));
        // The count restarts so that failFrom counts only the allocations made by this start.
        moduleAllocations = 0;
        failModuleAllocationFrom = c.failFrom;
        EXPECT_FALSE(GeEngineStart()) << c.message;
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_gxPipelineOpen", c.message)) << c.message;
        // Lifting the limit checks that a failed start leaves the module able to open on the next
        // start.
        failModuleAllocationFrom = 1000;
        EXPECT_TRUE(GeEngineStart()) << "the module opens again";
        EXPECT_NE(GxHeapGetGlobalHeap(), nullptr);
        EXPECT_TRUE(GeEngineStop());
        EXPECT_TRUE(GeEngineClose());
        EXPECT_TRUE(GeEngineTerm());
    }
}

} // namespace
