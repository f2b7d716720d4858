// termination.cpp - the program's termination request: SIGTERM, and SIGINT
// (Ctrl+C), ask the program to end, as the session's end does on the
// platform. The request is kept for good, so that no loop can lose it: the
// main thread's message queue reports WM_QUIT whenever nothing else is
// queued (messages.cpp), and the message boxes close (message_box.cpp, their
// processes ended in box_process.cpp). Where no loop looks, a bound ends the
// program (termination_bound.cpp).
#include <signal.h>

#include <atomic>

#include "internal.h"

namespace {

// Lock-free, so the signal handler may set it.
std::atomic<bool> requested{false};
// The main thread's queue reported the quit that the request makes.
std::atomic<bool> taken{false};

void OnTerminationSignal(int) { win32::RequestTermination(); }

} // namespace

namespace win32 {

void CatchTermination()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits go on (the stand-ins retry them); the loops look at
    // the request at their next turn.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT}) {
        // A signal ignored from the start stays ignored, as the starter meant
        // (a background job's Ctrl+C, nohup).
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

void RequestTermination()
{
    requested.store(true);
    WakeTerminationBound();
}

bool TerminationRequested() { return requested.load(); }

void TakeTermination() { taken.store(true); }

bool TerminationTaken() { return taken.load(); }

void ResetTermination()
{
    requested.store(false);
    taken.store(false);
}

} // namespace win32
