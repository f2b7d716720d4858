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

// Either signal asks, unless the program was started with it ignored (a
// background job's Ctrl+C, nohup): that stays ignored.
TEST_F(TerminationTest, BothSignalsAskTheProgramToEndUnlessIgnoredFromTheStart)
{
    const struct {
        int signal;
        bool ignored;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}, {SIGINT, true}};
    for (const auto &c : cases) {
        Win32TestReset();
        signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
        win32::CatchTermination();
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) << c.signal;
        ASSERT_EQ(raise(c.signal), 0);
        EXPECT_EQ(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE) && msg.message == WM_QUIT, !c.ignored)
            << c.signal << (c.ignored ? " ignored" : "");
        signal(c.signal, SIG_DFL);
    }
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
