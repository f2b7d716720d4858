// The random-number plugin: the sequence after a start and after seeding,
// compared with the additive recurrence worked out here on plain arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "plugin/random/gprandom.h"
#include "support/enginefixture.h"

namespace {

// The first `count` numbers after seeding, from the recurrence written out:
// 31 words from the linear congruential fill, then
// x[n] = x[n - 31] + x[n - 3], 310 discarded, each output x[n] >> 1. The
// sequence starts at the first word summed into, word 3 of the fill.
std::vector<GeUInt32> ReferenceSequence(GeUInt32 seed, int count)
{
    GeUInt32 fill[31];
    fill[0] = seed;
    for (int i = 1; i < 31; i++)
        fill[i] = fill[i - 1] * 1103515245u + 12345u;
    std::vector<GeUInt32> x;
    for (int i = 0; i < 31; i++)
        x.push_back(fill[(3 + i) % 31]);
    std::vector<GeUInt32> out;
    for (int n = 31; (int)out.size() < count; n++)
    {
        x.push_back(x[n - 31] + x[n - 3]);
        if (n - 31 >= 310)
            out.push_back(x[n] >> 1);
    }
    return out;
}

std::vector<GeUInt32> Draw(int count)
{
    std::vector<GeUInt32> out;
    for (int i = 0; i < count; i++)
        out.push_back(GpRandom());
    return out;
}

class RandomTest : public EngineTest
{
protected:
    void RegisterPlugins() override { ASSERT_TRUE(GpRandomPluginAttach()); }
};

TEST_F(RandomTest, StartBeginsTheFixedSeedsSequence)
{
    EXPECT_EQ(Draw(200), ReferenceSequence(gpRANDOMDEFAULTSEED, 200));
}

TEST_F(RandomTest, SeedingRestartsTheSequenceWhereverItWas)
{
    for (GeUInt32 seed : {0u, 1u, 0x9A319039u, 0xFFFFFFFFu})
    {
        Draw(17); // leaves front and rear mid-state
        GpRandomSeed(seed);
        EXPECT_EQ(Draw(100), ReferenceSequence(seed, 100)) << "seed " << seed;
    }
}

TEST_F(RandomTest, NumbersStayBelowTwoToThe31AndDifferBySeed)
{
    GpRandomSeed(1);
    std::vector<GeUInt32> one = Draw(1000);
    GpRandomSeed(2);
    std::vector<GeUInt32> two = Draw(1000);
    EXPECT_NE(one, two);
    for (GeUInt32 value : one)
        EXPECT_LT(value, 0x80000000u);
}

TEST_F(RandomTest, ZeroSeedStillVaries)
{
    GpRandomSeed(0);
    std::vector<GeUInt32> values = Draw(50);
    int zeros = 0;
    for (GeUInt32 value : values)
        zeros += value == 0;
    EXPECT_LT(zeros, 2);
}

TEST_F(RandomTest, EveryStartRestartsTheSameSequence)
{
    GpRandomSeed(42);
    Draw(3);
    ASSERT_TRUE(GeEngineStop());
    GeModuleInfo block = {GeEngineGetPluginOffset(gpRANDOMPLUGINID), 0};
    EXPECT_EQ(GEMODULEGLOBALS(GpRandomGlobals, block)->state, nullptr);
    ASSERT_TRUE(GeEngineStart());
    EXPECT_EQ(Draw(40), ReferenceSequence(gpRANDOMDEFAULTSEED, 40));
}

// An allocator that refuses the plugin's state, recognised by its hint.
void *RefuseRandomState(size_t size, GeUInt32 hint)
{
    return (hint & 0xFFFF) == gpRANDOMPLUGINID ? nullptr : malloc(size);
}
void *Realloc(void *mem, size_t size, GeUInt32) { return realloc(mem, size); }
void *Calloc(size_t count, size_t size, GeUInt32) { return calloc(count, size); }

TEST(RandomStartTest, RefusedStateFailsTheStart)
{
    TakeError();
    ScopedNullDriver driver;
    ReportCapture reports;
    GeMemoryFunctions refusing = {RefuseRandomState, free, Realloc, Calloc};
    ASSERT_TRUE(GeEngineInit(&refusing, geENGINEINITNOFREELISTS, 2u << 20));
    ASSERT_TRUE(GpRandomPluginAttach());
    GeEngineOpenParams params = {nullptr};
    ASSERT_TRUE(GeEngineOpen(&params));
    EXPECT_FALSE(GeEngineStart());
    EXPECT_TRUE(GeEngineClose());
    EXPECT_TRUE(GeEngineTerm());
}

TEST(RandomStartTest, AttachAfterOpenIsRefused)
{
    TakeError();
    ScopedNullDriver driver;
    ReportCapture reports;
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 2u << 20));
    GeEngineOpenParams params = {nullptr};
    ASSERT_TRUE(GeEngineOpen(&params));
    EXPECT_FALSE(GpRandomPluginAttach());
    EXPECT_TRUE(GeEngineClose());
    EXPECT_TRUE(GeEngineTerm());
}

} // namespace
