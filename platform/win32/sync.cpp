// sync.cpp - threads, events and waiting on them, and Sleep. A thread is
// signalled once it has ended; an event is signalled by SetEvent and, when
// it resets automatically, unsignalled again by the wait it releases.
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "internal.h"

namespace {

// Holds the state shared by waits and signals. signalled is read and written under lock, and
// changed is notified when it becomes true. When manualReset is false, the wait that succeeds
// clears signalled. Threads keep the default of true, so an ended thread stays signalled for every
// waiter.
struct Waitable : win32::KernelObject {
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;
    bool manualReset = true;
};

struct Thread : Waitable {
    LPTHREAD_START_ROUTINE entry = nullptr;
    LPVOID parameter = nullptr;
    // Stays STILL_ACTIVE until entry returns; GetExitCodeThread reads it under lock.
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
};

// Lives on the creating thread's stack. It is the handshake by which the creator learns the new
// thread's id before returning.
struct ThreadStart {
    std::shared_ptr<Thread> thread;
    std::mutex lock;
    std::condition_variable started;
    bool idKnown = false;
};

std::shared_ptr<Waitable> FindWaitable(HANDLE handle)
{
    std::shared_ptr<win32::KernelObject> object = win32::FindAnyObject(handle);
    if (!object)
        return nullptr;
    // Only threads and events are made as Waitable, which is what makes the static_pointer_cast
    // below valid. File objects are refused.
    if (object->kind != win32::ObjectKind::Thread && object->kind != win32::ObjectKind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<Waitable>(object);
}

void *RunThread(void *argument)
{
    ThreadStart *start = (ThreadStart *)argument;
    // This copy keeps the Thread alive through entry and the final signal, even if its handle is
    // closed meanwhile.
    std::shared_ptr<Thread> thread = start->thread;
    {
        // Notified under the lock: start lives on the creator's stack and is
        // gone once the creator sees idKnown.
        std::lock_guard<std::mutex> lock(start->lock);
        thread->id = GetCurrentThreadId();
        start->idKnown = true;
        start->started.notify_one();
    }
    // entry runs without any lock held.
    DWORD code = thread->entry(thread->parameter);
    {
        std::lock_guard<std::mutex> lock(thread->lock);
        thread->exitCode = code;
        // signalled is set under the lock, so a waiter that checks it under the same lock cannot
        // miss the change.
        thread->signalled = true;
    }
    thread->changed.notify_all();
    return nullptr;
}

} // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    (void)lpThreadAttributes;
    // Only creation flags of 0 are accepted; any other flag is refused.
    if (!lpStartAddress || dwCreationFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    if (win32::ShouldFail(WIN32_TEST_CREATE_THREAD))
        return NULL;
    ThreadStart start;
    start.thread = std::make_shared<Thread>();
    start.thread->kind = win32::ObjectKind::Thread;
    start.thread->entry = lpStartAddress;
    start.thread->parameter = lpParameter;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The thread is detached and never joined; its end is seen only through signalled.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (dwStackSize > 0)
        pthread_attr_setstacksize(&attributes, dwStackSize < 65536 ? 65536 : dwStackSize);
    pthread_t host;
    int error = pthread_create(&host, &attributes, RunThread, &start);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    // The id is the thread's own; wait until it has read it.
    std::unique_lock<std::mutex> lock(start.lock);
    // The predicate covers a notify that came before this wait began. The wait must finish before
    // returning, because start is destroyed then.
    start.started.wait(lock, [&] { return start.idKnown; });
    if (lpThreadId)
        *lpThreadId = start.thread->id;
    // The handle is made only after the thread runs, so entry may already have ended; waiting on
    // the handle then returns at once.
    return win32::NewHandle(start.thread);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    std::shared_ptr<win32::KernelObject> object = win32::FindObject(hThread, win32::ObjectKind::Thread);
    // When the handle is bad, FindObject has already set ERROR_INVALID_HANDLE. Only a null
    // lpExitCode sets ERROR_INVALID_PARAMETER.
    if (!object || !lpExitCode) {
        if (object)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Thread *thread = (Thread *)object.get();
    std::lock_guard<std::mutex> lock(thread->lock);
    *lpExitCode = thread->exitCode;
    return TRUE;
}

// This is the host thread id, which is why CreateThread reads the new thread's id from inside that
// thread.
DWORD WINAPI GetCurrentThreadId(void) { return (DWORD)syscall(SYS_gettid); }

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName)
{
    (void)lpEventAttributes;
    // Named events are refused.
    if (lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return NULL;
    }
    if (win32::ShouldFail(WIN32_TEST_CREATE_EVENT))
        return NULL;
    std::shared_ptr<Waitable> event = std::make_shared<Waitable>();
    event->kind = win32::ObjectKind::Event;
    event->manualReset = bManualReset != FALSE;
    event->signalled = bInitialState != FALSE;
    return win32::NewHandle(event);
}

BOOL WINAPI SetEvent(HANDLE hEvent)
{
    std::shared_ptr<win32::KernelObject> object = win32::FindObject(hEvent, win32::ObjectKind::Event);
    if (!object)
        return FALSE;
    Waitable *event = (Waitable *)object.get();
    {
        std::lock_guard<std::mutex> lock(event->lock);
        event->signalled = true;
    }
    // One notify is enough for an auto-reset event, because the one wait it releases clears
    // signalled again.
    if (event->manualReset)
        event->changed.notify_all();
    else
        event->changed.notify_one();
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    std::shared_ptr<win32::KernelObject> object = win32::FindObject(hEvent, win32::ObjectKind::Event);
    if (!object)
        return FALSE;
    Waitable *event = (Waitable *)object.get();
    std::lock_guard<std::mutex> lock(event->lock);
    // No notify is needed here, since waiters only wait for signalled to become true.
    event->signalled = false;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    std::shared_ptr<Waitable> object = FindWaitable(hHandle);
    if (!object)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(object->lock);
    // The predicate form re-checks signalled after spurious wakeups and after another waiter has
    // taken an auto-reset signal.
    auto isSignalled = [&] { return object->signalled; };
    if (dwMilliseconds == INFINITE)
        object->changed.wait(lock, isSignalled);
    else if (!object->changed.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), isSignalled))
        return WAIT_TIMEOUT;
    // The clearing happens under the lock, so only one waiter takes each signal of an auto-reset
    // event. Threads are never cleared.
    if (!object->manualReset)
        object->signalled = false;
    return WAIT_OBJECT_0;
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        // A zero wait only yields the processor.
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec wait = {(time_t)(dwMilliseconds / 1000), (long)(dwMilliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into wait, so the loop sleeps only for the
    // rest.
    while (nanosleep(&wait, &wait) != 0) {
    }
}
