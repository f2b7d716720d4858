// box_process.cpp - the process a message box is shown in, ended alone when
// the program is asked to end. SDL starts it (fork) and waits for it deaf to
// signals, and tells no one its id: the id is heard in fork's own handler in
// the parent, the new entry among the showing thread's children. A pidfd
// taken there, before SDL can have waited for the process, names it and no
// other for good, so the end cannot reach a process that took its id later.
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "internal.h"

namespace {

// The thread showing a box (0 when none; the program shows one box at a
// time), the children it had before, and the pidfd of the process started
// for the box (-1 until it is started, or on a kernel without pidfds, where
// the box then stays until it is answered).
std::atomic<pid_t> showingThread{0};
std::vector<pid_t> childrenBefore;
std::mutex processLock;
int boxProcess = -1;

// The live children this thread started.
std::vector<pid_t> ThreadChildren()
{
    std::vector<pid_t> children;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/children", (int)gettid());
    if (FILE *file = fopen(path, "r")) {
        int pid;
        while (fscanf(file, "%d", &pid) == 1)
            children.push_back((pid_t)pid);
        fclose(file);
    }
    return children;
}

// Runs in the parent after every fork of the program, before fork returns:
// on the showing thread, the child it does not know is the box's process.
void AfterForkInParent()
{
    if (gettid() != showingThread.load())
        return;
    for (pid_t child : ThreadChildren()) {
        if (std::find(childrenBefore.begin(), childrenBefore.end(), child) != childrenBefore.end())
            continue;
        std::lock_guard<std::mutex> hold(processLock);
        if (boxProcess >= 0)
            close(boxProcess);
        boxProcess = (int)syscall(SYS_pidfd_open, child, 0);
        childrenBefore.push_back(child);
    }
}

// Ends the box's process if it has been started; it shares the program's
// handlers, so only a kill ends it.
void EndBoxProcess()
{
    std::lock_guard<std::mutex> hold(processLock);
    if (boxProcess >= 0)
        syscall(SYS_pidfd_send_signal, boxProcess, SIGKILL, nullptr, 0);
}

void ForgetBoxProcess()
{
    showingThread.store(0);
    std::lock_guard<std::mutex> hold(processLock);
    if (boxProcess >= 0)
        close(boxProcess);
    boxProcess = -1;
}

} // namespace

namespace win32 {

int RunBoxProcess(const std::function<int()> &show)
{
    static std::once_flag handlerInstalled;
    std::call_once(handlerInstalled, [] { pthread_atfork(nullptr, AfterForkInParent, nullptr); });
    if (TerminationRequested())
        return -1;
    childrenBefore = ThreadChildren();
    showingThread.store(gettid());

    std::mutex lock;
    std::condition_variable closed;
    bool shown = false;
    std::thread watcher([&] {
        std::unique_lock<std::mutex> hold(lock);
        // Looked at again until the box returns: its process may not exist
        // yet when the request comes.
        while (!closed.wait_for(hold, std::chrono::milliseconds(10), [&] { return shown; }))
            if (TerminationRequested())
                EndBoxProcess();
    });
    int result = show();
    {
        std::lock_guard<std::mutex> hold(lock);
        shown = true;
    }
    closed.notify_all();
    watcher.join();
    ForgetBoxProcess();
    return TerminationRequested() ? -1 : result;
}

} // namespace win32
