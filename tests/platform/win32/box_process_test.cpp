// box_process_test.cpp - the process a message box is shown in: once the
// program is asked to end, that process is ended, and no other child of the
// program, whether the showing thread started it before or another thread
// starts it while the box is up. The box here is a child that waits for a
// signal, waited for as SDL waits for its box.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../../../platform/win32/internal.h"
#include "platform/testing.h"

namespace {

pid_t StartWaitingChild()
{
    pid_t pid = fork();
    if (pid == 0) {
        for (;;)
            pause();
    }
    return pid;
}

// Waits for the child, through interruptions, and gives its status.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    return status;
}

bool StillRunning(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

class BoxProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { Win32TestReset(); }
    void TearDown() override { Win32TestReset(); }
};

TEST_F(BoxProcessTest, ATerminationRequestEndsTheBoxProcessAndNoOtherChild)
{
    const pid_t before = StartWaitingChild();
    ASSERT_GT(before, 0);
    pid_t beside = -1;
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        beside = StartWaitingChild();
        win32::RequestTermination();
    });
    int boxStatus = 0;
    const int result = win32::RunBoxProcess([&] {
        const pid_t box = StartWaitingChild();
        boxStatus = WaitFor(box);
        return 0;
    });
    asker.join();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(WIFSIGNALED(boxStatus) && WTERMSIG(boxStatus) == SIGKILL) << boxStatus;
    ASSERT_GT(beside, 0);
    for (pid_t other : {before, beside}) {
        EXPECT_TRUE(StillRunning(other)) << other;
        kill(other, SIGKILL);
        WaitFor(other);
    }
}

// A box closed by its answer gives the answer; one asked for after the
// request is not shown.
TEST_F(BoxProcessTest, AnAnsweredBoxGivesItsAnswerAndNoneIsShownOnceAsked)
{
    EXPECT_EQ(win32::RunBoxProcess([] { return 7; }), 7);
    win32::RequestTermination();
    bool shown = false;
    EXPECT_EQ(win32::RunBoxProcess([&] {
        shown = true;
        return 0;
    }),
              -1);
    EXPECT_FALSE(shown);
}

} // namespace
