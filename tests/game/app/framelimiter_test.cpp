// framelimiter_test.cpp - the fixed step: which passes update and which
// draw, from the limiter's single-precision accumulator; and the frame
// timer that measures the passes.
#include <gtest/gtest.h>

#include <string>

#include "app/cframelimiter.h"
#include "app/cframetimer.h"
#include "platform/testing.h"

namespace
{
// 'U' for a pass that updates, 'R' for one that then draws.
std::string Passes(float seconds, int count)
{
    CFrameLimiter limiter;
    std::string passes;
    for (int i = 0; i < count; ++i)
    {
        if (limiter.Step(seconds))
        {
            passes += 'U';
        }
        if (!limiter.IsStepPending())
        {
            passes += 'R';
        }
    }
    return passes;
}

struct PassCase
{
    float seconds;
    int count;
    const char *passes;
};

class FrameLimiterTest : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(FrameLimiterTest, UpdatesAndDrawsAsTheAccumulatorAllows)
{
    EXPECT_EQ(Passes(GetParam().seconds, GetParam().count), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FrameLimiterTest,
    ::testing::Values(
        // 120 passes a second: every pass draws, every second one updates
        // (the second pass meets an accumulator of exactly 0 and updates too).
        PassCase{1.0f / 120.0f, 6, "URURRURRUR"},
        // Passes of 1/30 s each add more than the one update takes out, so
        // the accumulator never goes negative and nothing is drawn; at real
        // low rates the quick update-only passes let it fall again.
        PassCase{1.0f / 30.0f, 4, "UUUU"},
        // Quick passes: one update, then drawing until a step has built up.
        PassCase{0.001f, 3, "URRR"},
        // A pass of exactly one step leaves the accumulator at 0, which still
        // counts as pending: such passes update and never draw.
        PassCase{1.0f / 60.0f, 3, "UUU"},
        // Longer passes still run one update each.
        PassCase{0.1f, 3, "UUU"}));

TEST(FrameLimiter, ResetGoesBackToSixtyStepsAndAnEmptyAccumulator)
{
    CFrameLimiter limiter;
    limiter.SetRate(10.0f);
    EXPECT_TRUE(limiter.Step(0.05f));
    EXPECT_FLOAT_EQ(limiter.GetAccumulator(), -0.05f);
    limiter.Reset();
    EXPECT_EQ(limiter.GetAccumulator(), 0.0f);
    EXPECT_TRUE(limiter.IsStepPending());
    EXPECT_TRUE(limiter.Step(0.0f));
    EXPECT_EQ(limiter.GetAccumulator(), -1.0f / 60.0f);
}

TEST(FrameTimer, MeasuresFromTheCounterOriginFirstThenBetweenTicks)
{
    Win32TestReset();
    Win32TestSetClock(7000000000LL);
    CFrameTimer timer;
    timer.Init();
    EXPECT_DOUBLE_EQ(timer.Tick(), 7.0);
    Win32TestAdvanceClock(8333333);
    EXPECT_DOUBLE_EQ(timer.Tick(), 0.008333333);
    EXPECT_DOUBLE_EQ(timer.GetDelta(), 0.008333333);
    Win32TestReset();
}

TEST(FrameTimer, WithoutACounterItReadsTheMillisecondClock)
{
    Win32TestReset();
    Win32TestFailCall(WIN32_TEST_QUERY_PERFORMANCE_FREQUENCY, ERROR_NOT_SUPPORTED, -1);
    Win32TestSetClock(3000000000LL);
    CFrameTimer timer;
    timer.Init();
    EXPECT_DOUBLE_EQ(timer.Tick(), 3.0);
    Win32TestAdvanceClock(16999999); // whole milliseconds only
    EXPECT_NEAR(timer.Tick(), 0.016, 1e-12);
    Win32TestReset();
}
} // namespace
