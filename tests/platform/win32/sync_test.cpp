// sync_test.cpp - threads, events, waits with and without time-outs, and
// critical sections.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// go is a manual-reset event the test sets to release the thread; done is auto-reset and set by
// the thread after writing value, so value is read only after waiting on done.
struct Gate {
    HANDLE go;
    HANDLE done;
    std::atomic<int> value{0};
};

DWORD WINAPI WaitThenSignal(LPVOID parameter)
{
    Gate *gate = (Gate *)parameter;
    // A failed wait ends the thread with 1; otherwise it ends with 7, the exit code the test
    // checks.
    if (WaitForSingleObject(gate->go, INFINITE) != WAIT_OBJECT_0)
        return 1;
    gate->value = 42;
    SetEvent(gate->done);
    return 7;
}

TEST(SyncTest, AThreadRunsAtOnceAndIsSignalledWhenItEnds)
{
    Gate gate;
    gate.go = CreateEventA(NULL, TRUE, FALSE, NULL);
    gate.done = CreateEventA(NULL, FALSE, FALSE, NULL);
    ASSERT_NE(gate.go, (HANDLE)NULL);
    HANDLE thread = CreateThread(NULL, 0, WaitThenSignal, &gate, 0, NULL);
    ASSERT_NE(thread, (HANDLE)NULL);

    // Blocked on the event: the thread has not ended.
    EXPECT_EQ(WaitForSingleObject(thread, 20), (DWORD)WAIT_TIMEOUT);
    DWORD code;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);

    SetEvent(gate.go);
    // Waiting on done before reading value orders the thread's write of 42 before the check.
    EXPECT_EQ(WaitForSingleObject(gate.done, INFINITE), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(gate.value.load(), 42);
    EXPECT_EQ(WaitForSingleObject(thread, 1000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_OBJECT_0) << "an ended thread stays signalled";
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(gate.go));
    EXPECT_TRUE(CloseHandle(gate.done));
}

TEST(SyncTest, EventsResetAsCreated)
{
    struct Case {
        BOOL manual;
        DWORD secondWait;
    } cases[] = {{TRUE, WAIT_OBJECT_0}, {FALSE, WAIT_TIMEOUT}};
    for (const Case &c : cases) {
        HANDLE event = CreateEventA(NULL, c.manual, TRUE, NULL);
        EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
        EXPECT_TRUE(ResetEvent(event));
        // After ResetEvent both kinds time out; after SetEvent both satisfy a zero wait again.
        EXPECT_EQ(WaitForSingleObject(event, 5), (DWORD)WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0);
        CloseHandle(event);
    }
}

TEST(SyncTest, ClosedAndWrongHandlesFail)
{
    HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
    ASSERT_TRUE(CloseHandle(event));
    // Closing the same handle twice fails with ERROR_INVALID_HANDLE, and the closed handle then
    // fails waits and SetEvent as well.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(SetEvent(INVALID_HANDLE_VALUE));
    // Events with a name are refused here and come back NULL.
    EXPECT_EQ(CreateEventA(NULL, TRUE, FALSE, "named"), (HANDLE)NULL);

    // Makes the next single CreateThread fail with the given error; Win32TestReset clears any such
    // setting.
    Win32TestFailCall(WIN32_TEST_CREATE_THREAD, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(CreateThread(NULL, 0, WaitThenSignal, NULL, 0, NULL), (HANDLE)NULL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    Win32TestReset();
}

struct Counter {
    CRITICAL_SECTION lock;
    long value = 0; // read-modify-write with a pause: lost updates without the lock
};

DWORD WINAPI AddMany(LPVOID parameter)
{
    Counter *counter = (Counter *)parameter;
    // Four threads of 2000 increments must reach 8000; Sleep(0) between the read and the write on
    // every 64th pass gives other threads a chance to run inside that window.
    for (int i = 0; i < 2000; ++i) {
        EnterCriticalSection(&counter->lock);
        long v = counter->value;
        if (i % 64 == 0)
            Sleep(0);
        counter->value = v + 1;
        LeaveCriticalSection(&counter->lock);
    }
    return 0;
}

TEST(SyncTest, CriticalSectionsExcludeAndNest)
{
    Counter counter;
    InitializeCriticalSection(&counter.lock);
    HANDLE threads[4];
    for (HANDLE &t : threads)
        t = CreateThread(NULL, 0, AddMany, &counter, 0, NULL);
    for (HANDLE t : threads) {
        EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
        CloseHandle(t);
    }
    EXPECT_EQ(counter.value, 8000);

    // The owner may enter again, as on the platform.
    EnterCriticalSection(&counter.lock);
    EnterCriticalSection(&counter.lock);
    LeaveCriticalSection(&counter.lock);
    LeaveCriticalSection(&counter.lock);
    DeleteCriticalSection(&counter.lock);
}

} // namespace
