// box_process.cpp - the process a message box is shown in, ended alone when
// the program is asked to end. SDL starts it (fork) and waits for it deaf to
// signals, and tells no one its id: fork's own handlers on the showing thread
// learn it, the new process writing its id into a pipe as it starts and the
// parent reading it before fork returns. A pidfd taken there, before SDL can
// have waited for the process, names it and no other for good, so the end
// cannot reach a process that took its id later, nor another child of the
// program (one a thread left to the showing thread when it ended, say).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "internal.h"

namespace {

// The thread showing a box (0 when none; the program shows one box at a
// time), the pipe its forked process tells its id through, and the pidfd of
// that process (-1 until it is started, or on a kernel without pidfds, where
// the box then stays until it is answered).
std::atomic<pid_t> showingThread{0};
int idPipe[2] = {-1, -1};
std::mutex processLock;
int boxProcess = -1;

// Whether the fork under way is the showing thread's. The new process is a
// copy of that thread, so it reads the same answer.
thread_local bool forkingForBox = false;

// How long the parent waits for the id: the new process writes it at once,
// so only a fork that failed (which runs the parent's handler too) waits.
constexpr int idWaitMs = 5000;

void BeforeFork()
{
    forkingForBox = idPipe[1] >= 0 && gettid() == showingThread.load();
}

// In the new process, before fork returns there: only calls that are safe
// after a fork of a program with threads.
void AfterForkInChild()
{
    if (!forkingForBox)
        return;
    forkingForBox = false;
    const pid_t self = getpid();
    // Should it fail, the parent goes without the id and the box stays until
    // it is answered.
    const ssize_t written = write(idPipe[1], &self, sizeof self);
    (void)written;
    close(idPipe[0]);
    close(idPipe[1]);
}

// In the parent after the showing thread's fork, before fork returns.
void AfterForkInParent()
{
    if (!forkingForBox)
        return;
    forkingForBox = false;
    pollfd readable = {idPipe[0], POLLIN, 0};
    pid_t child = 0;
    if (poll(&readable, 1, idWaitMs) != 1 || read(idPipe[0], &child, sizeof child) != (ssize_t)sizeof child)
        return;
    std::lock_guard<std::mutex> hold(processLock);
    if (boxProcess >= 0)
        close(boxProcess);
    boxProcess = (int)syscall(SYS_pidfd_open, child, 0);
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
    close(idPipe[0]);
    close(idPipe[1]);
    idPipe[0] = idPipe[1] = -1;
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
    std::call_once(handlerInstalled, [] { pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild); });
    if (TerminationRequested())
        return -1;
    if (pipe2(idPipe, O_CLOEXEC) != 0)
        idPipe[0] = idPipe[1] = -1;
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
