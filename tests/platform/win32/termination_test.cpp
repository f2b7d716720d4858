// termination_test.cpp - the program's termination request (SIGTERM or
// SIGINT once caught): the main thread's message loops end on WM_QUIT after
// what is queued, every one of them, for good; other threads' queues do not
// hear of it; a request that the main thread does not take in time ends the
// process.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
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

// In a process of its own (a death test's child): the bound set, the
// request made by the signal, the quit taken or not, then a long wait that
// ends with 3, the process's own end.
void AskAndWait(bool takeTheQuit)
{
    win32::BoundTermination();
    win32::CatchTermination();
    raise(SIGTERM);
    if (takeTheQuit) {
        MSG msg;
        PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    }
    std::this_thread::sleep_for(std::chrono::seconds(takeTheQuit ? 3 : 30));
    _exit(3);
}

// Start-up, or a read that does not come back, looks at no messages: a
// second after the request the process ends, with 0, as the program's own
// end on a request. A main thread that took the quit goes on to its end.
TEST_F(TerminationTest, ARequestNotTakenWithinASecondEndsTheProcess)
{
    EXPECT_EXIT(AskAndWait(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(AskAndWait(true), ::testing::ExitedWithCode(3), "");
}

} // namespace
