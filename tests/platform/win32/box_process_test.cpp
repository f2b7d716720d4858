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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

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

// Waits for the child at most the given time, then kills it: a box the
// request missed fails the test instead of hanging it.
int WaitAtMostFor(pid_t pid, std::chrono::milliseconds most, bool *timedOut)
{
    const auto end = std::chrono::steady_clock::now() + most;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            *timedOut = true;
            kill(pid, SIGKILL);
            return WaitFor(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// The live children of a thread of this program.
std::vector<pid_t> ChildrenOf(pid_t thread)
{
    std::vector<pid_t> children;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/children", (int)thread);
    if (FILE *file = fopen(path, "r")) {
        int pid;
        while (fscanf(file, "%d", &pid) == 1)
            children.push_back((pid_t)pid);
        fclose(file);
    }
    return children;
}

// While armed, a fork on the armed thread makes another thread start a
// child and end before the fork returns: the child passes to the forking
// thread, right behind the process that fork just started.
std::atomic<pid_t> leaveChildOnForkBy{0};
pid_t childLeft = -1;

void LeaveAChildBehindTheFork()
{
    if (gettid() != leaveChildOnForkBy.load())
        return;
    leaveChildOnForkBy.store(0);
    std::thread leaver([] { childLeft = StartWaitingChild(); });
    leaver.join();
    // The kernel hands the ended thread's children on just after the join.
    for (int i = 0; i < 1000; ++i) {
        const std::vector<pid_t> now = ChildrenOf(gettid());
        if (std::find(now.begin(), now.end(), childLeft) != now.end())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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

// The box's process is the one the showing thread's fork started, not a
// child another thread left to the showing thread as that fork ran.
TEST_F(BoxProcessTest, AChildLeftToTheShowingThreadDuringTheForkIsNotTakenForTheBox)
{
    // Ahead of the platform's handlers, which the first box installs.
    static std::once_flag installed;
    std::call_once(installed, [] { pthread_atfork(nullptr, LeaveAChildBehindTheFork, nullptr); });
    std::thread asker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        win32::RequestTermination();
    });
    int boxStatus = 0;
    bool timedOut = false;
    win32::RunBoxProcess([&] {
        leaveChildOnForkBy.store(gettid());
        const pid_t box = StartWaitingChild();
        boxStatus = WaitAtMostFor(box, std::chrono::seconds(5), &timedOut);
        return 0;
    });
    asker.join();
    EXPECT_FALSE(timedOut) << "the box's process was not ended";
    EXPECT_TRUE(WIFSIGNALED(boxStatus) && WTERMSIG(boxStatus) == SIGKILL) << boxStatus;
    ASSERT_GT(childLeft, 0);
    EXPECT_TRUE(StillRunning(childLeft));
    kill(childLeft, SIGKILL);
    WaitFor(childLeft);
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
