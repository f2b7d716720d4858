// termination_bound.cpp - the time a termination request may wait. The
// program's loops take the request as their quit message at their next turn,
// but start-up, a screen's loads or a read that does not come back look at no
// messages for seconds, or for good. So once asked, the program has a second
// to take the quit; if its main thread has not taken it by then, the process
// ends at once, with the status its own end on the request has (the quit's
// code, 0). Ending there skips the shut-down, which is sound: the program
// writes no files while it plays, the message boxes' processes end on the
// request by themselves (box_process.cpp), and the system releases the rest.
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "internal.h"

namespace {

const auto kBound = std::chrono::seconds(1);
const int kEndStatus = 0;

// Posted by every request (sem_post may be called from a signal handler).
sem_t asked;
std::atomic<bool> watching{false};

void *Watch(void *)
{
    int waited;
    while ((waited = sem_wait(&asked)) != 0 && errno == EINTR) {
    }
    if (waited != 0)
        return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!win32::TerminationTaken()) {
        if (std::chrono::steady_clock::now() >= deadline)
            _exit(kEndStatus); // no buffers flushed: a stuck writer must not hold the end
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

} // namespace

namespace win32 {

void BoundTermination()
{
    if (watching.load() || sem_init(&asked, 0, 0) != 0)
        return;
    watching.store(true);
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, Watch, nullptr) == 0)
        pthread_detach(watcher);
    else
        watching.store(false); // no resources left: a request waits for the loop
}

void WakeTerminationBound()
{
    if (watching.load())
        sem_post(&asked);
}

} // namespace win32
