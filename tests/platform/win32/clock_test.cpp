// clock_test.cpp - the performance counter and the millisecond clock: real
// and monotonic, far from 0, and driven by the test clock when set.
#include <gtest/gtest.h>

#include "platform/mmsystem.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// Each test starts and ends with Win32TestReset, so a test clock, step or injected failure set in
// one test does not carry over into the next.
class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override { Win32TestReset(); }
    void TearDown() override { Win32TestReset(); }
};

TEST_F(ClockTest, TheRealClocksNeverGoBackAndAgree)
{
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // The counter ticks 1,000,000,000 times a second, so a count divided by 1,000,000 is in
    // milliseconds. The last check of this test relies on that scale.
    EXPECT_EQ(frequency.QuadPart, 1000000000LL);

    LARGE_INTEGER previous;
    ASSERT_TRUE(QueryPerformanceCounter(&previous));
    // The game's frame timer starts from 0 and relies on a first delta of
    // well over a second.
    EXPECT_GT(previous.QuadPart, frequency.QuadPart);
    // Equal readings are allowed (ASSERT_GE), so a counter that returns the same value on two
    // reads in a row still passes. Only a step backwards fails.
    for (int i = 0; i < 1000; ++i) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        ASSERT_GE(now.QuadPart, previous.QuadPart);
        previous = now;
    }
    DWORD before = timeGetTime();
    Sleep(2);
    DWORD after = timeGetTime();
    // The difference is taken as a DWORD, so it stays right if the millisecond clock wraps between
    // the two reads. For example, before 0xFFFFFFFF and after 1 gives 2.
    EXPECT_GE((DWORD)(after - before), 2u);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Both read one clock: the counter read later is not behind.
    EXPECT_GE((DWORD)(counter.QuadPart / 1000000), after);
}

TEST_F(ClockTest, TheTestClockDrivesBothClocksAndWrapsTheMilliseconds)
{
    // Each case sets the test clock in counter ticks and advances it. The counter must then read
    // set plus advance, and timeGetTime must read that divided by 1,000,000 and cut to 32 bits.
    // For example, 5016666667 gives 5016, and 2^32 * 1,000,000 + 1,500,000 gives 2^32 + 1 ms,
    // which wraps to 1.
    struct Case {
        LONGLONG set;
        LONGLONG advance;
        LONGLONG counter;
        DWORD milliseconds;
    } cases[] = {
        {5000000000LL, 0, 5000000000LL, 5000},
        {5000000000LL, 16666667, 5016666667LL, 5016},
        {4294967296LL * 1000000LL, 1500000, 4294967296LL * 1000000LL + 1500000, 1},
    };
    for (const Case &c : cases) {
        Win32TestSetClock(c.set);
        Win32TestAdvanceClock(c.advance);
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        EXPECT_EQ(counter.QuadPart, c.counter);
        EXPECT_EQ(timeGetTime(), c.milliseconds);
    }
    // Once switched back, the counter reads the host time, which is not the last value the test
    // clock was given.
    Win32TestUseRealClock();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    EXPECT_NE(counter.QuadPart, cases[2].counter);
}

TEST_F(ClockTest, AMissingCounterIsReported)
{
    // With a count of -1, both calls after it fail, not just one, and the call works again only
    // after Win32TestReset.
    Win32TestFailCall(WIN32_TEST_QUERY_PERFORMANCE_FREQUENCY, ERROR_NOT_SUPPORTED, -1);
    LARGE_INTEGER frequency;
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    Win32TestReset();
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
}

TEST_F(ClockTest, AStepMovesTheTestClockAfterEachCounterRead)
{
    Win32TestSetClock(2000000000LL);
    // With a step set, each counter read returns the clock and then moves it on by 8333333 ticks.
    // timeGetTime sees the moved clock (2008 ms) but does not move it, so the second read is
    // exactly one step on.
    Win32TestSetClockStep(8333333);
    LARGE_INTEGER first, second;
    QueryPerformanceCounter(&first);
    EXPECT_EQ(timeGetTime(), 2008u); // the millisecond clock reads without moving it
    QueryPerformanceCounter(&second);
    EXPECT_EQ(first.QuadPart, 2000000000LL);
    EXPECT_EQ(second.QuadPart, 2008333333LL);
    // A step of 0 stops the movement, so two reads in a row return the same value.
    Win32TestSetClockStep(0);
    QueryPerformanceCounter(&first);
    QueryPerformanceCounter(&second);
    EXPECT_EQ(first.QuadPart, second.QuadPart);
    Win32TestReset();
}

// This is not a fixture test, so nothing resets the count first. COM may already be initialised in
// this process, so every expectation is written relative to the count found at the start.
TEST(Com, TheFirstInitialisationIsOkLaterOnesFalseAndEachIsBalanced)
{
    int before = Win32TestComInitCount();
    EXPECT_EQ(CoInitialize(NULL), before == 0 ? S_OK : S_FALSE);
    EXPECT_EQ(CoInitialize(NULL), S_FALSE);
    EXPECT_EQ(Win32TestComInitCount(), before + 2);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(Win32TestComInitCount(), before);
    // An extra CoUninitialize is tested only when the count began at 0, so it cannot undo an
    // initialisation that other code holds.
    if (before == 0) {
        CoUninitialize(); // one too many is ignored
        EXPECT_EQ(Win32TestComInitCount(), 0);
    }
}

} // namespace
