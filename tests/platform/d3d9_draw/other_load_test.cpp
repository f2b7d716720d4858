// The drawing pool shares its jobs among the processors other programs
// leave: their use is read from the system's per-processor times, less this
// process's own.
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "../../../platform/d3d9/other_load.h"

namespace {

cpu_set_t cpus(std::initializer_list<int> list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : list) CPU_SET(cpu, &set);
    return set;
}

const char* const kStat =
    "cpu  1000 10 500 9000 100 5 5 0 0 0\n"
    "cpu0 100 1 50 900 10 1 1 0 0 0\n"
    "cpu1 200 2 100 800 20 1 1 3 7 0\n"
    "cpu2 300 3 150 700 30 1 1 0 0 0\n"
    "intr 12345 0 1\n"
    "ctxt 999\n";

TEST(OtherLoad, BusyTicksAreTheMaskProcessorsAllButIdleAndWaiting)
{
    struct Case {
        const char* stat;
        cpu_set_t mask;
        bool ok;
        long long busy;
    } cases[] = {
        {kStat, cpus({0}), true, 153},
        {kStat, cpus({1, 2}), true, 307 + 455},  // guest time is in user already, steal counts
        {kStat, cpus({0, 1, 2}), true, 153 + 307 + 455},
        {kStat, cpus({3}), false, 0},            // a processor without a line
        {"cpu0 1 2 3\n", cpus({0}), false, 0},   // too few fields
        {"cpu0 1 2 3 4\n", cpus({0}), true, 6},  // an old kernel's four
        {"cpux 1 2 3 4\n", cpus({0}), false, 0},
    };
    for (const Case& c : cases) {
        long long busy = -1;
        EXPECT_EQ(sw::cpuBusyTicks(c.stat, c.mask, &busy), c.ok) << c.stat;
        EXPECT_EQ(busy, c.ok ? c.busy : -1) << c.stat;
    }
}

TEST(OtherLoad, ThreadsAreTheProcessorsLeftWithAQuarterCounting)
{
    struct Case {
        int most, processors;
        double others;
        int threads;
    } cases[] = {
        {4, 4, 0.0, 4},  {4, 4, 4.0, 1}, {4, 4, 1.0, 3}, {4, 4, 2.2, 2}, {4, 4, 3.3, 1},
        {2, 2, 0.6, 2},  // a display server's share
        {2, 2, 1.0, 1},  // a program that never sleeps
        {2, 64, 40.0, 2},  // a quota of two on a large, busy machine
        {8, 8, 12.0, 1}, {8, 8, 0.3, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sw::threadsBeside(c.most, c.processors, c.others), c.threads)
            << c.most << " threads, " << c.processors << " processors, others " << c.others;
}

TEST(OtherLoad, MeasuresOncePerWindowTheProcessorsOfTheMask)
{
    sw::OtherLoad load;
    double others = -1;
    int processors = 0;
    EXPECT_FALSE(load.measure(&others, &processors));  // the window starts
    EXPECT_FALSE(load.measure(&others, &processors));
    std::this_thread::sleep_for(sw::OtherLoad::kWindow + std::chrono::milliseconds(20));
    ASSERT_TRUE(load.measure(&others, &processors));
    cpu_set_t mask;
    sched_getaffinity(0, sizeof mask, &mask);
    EXPECT_EQ(processors, CPU_COUNT(&mask));
    EXPECT_GE(others, 0.0);
    EXPECT_FALSE(load.measure(&others, &processors));
}

}  // namespace
