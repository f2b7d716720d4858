// termination_test.cpp - the program's termination request (SIGTERM or
// SIGINT once caught): the main thread's message loops end on WM_QUIT after
// what is queued, every one of them, for good; other threads' queues do not
// hear of it.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "../../../platform/win32/internal.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

class TerminationTest : public ::testing::Test
{
protected:
    void SetUp() override { Win32TestReset(); }
    void TearDown() override { Win32TestReset(); }
};

TEST_F(TerminationTest, BothSignalsAskTheProgramToEnd)
{
    win32::CatchTermination();
    for (int signal : {SIGTERM, SIGINT}) {
        Win32TestReset();
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) << signal;
        ASSERT_EQ(raise(signal), 0);
        ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) << signal;
        EXPECT_EQ(msg.message, (UINT)WM_QUIT) << signal;
    }
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

TEST_F(TerminationTest, EveryLoopOfTheMainThreadEndsAfterWhatIsQueued)
{
    PostMessageA(NULL, WM_USER, 7, 0);
    Win32TestRequestTermination();
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, NULL, 0, 0));
    EXPECT_EQ(msg.message, (UINT)WM_USER);
    // One loop takes the quit; the next one (the main loop after a modal
    // one) still finds it.
    for (int loop = 0; loop < 2; ++loop) {
        EXPECT_FALSE(GetMessageA(&msg, NULL, 0, 0)) << loop;
        EXPECT_EQ(msg.message, (UINT)WM_QUIT) << loop;
        EXPECT_EQ(msg.wParam, 0u) << loop;
    }
    EXPECT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    bool workerHeard = true;
    std::thread worker([&] {
        MSG mine;
        workerHeard = PeekMessageA(&mine, NULL, 0, 0, PM_REMOVE) != FALSE;
    });
    worker.join();
    EXPECT_FALSE(workerHeard);
}

} // namespace
