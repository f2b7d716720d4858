// testhooks.h - the one hook through which the testing library
// (platform/testing) changes what the Win32 stand-in answers: calls that
// fail, the Windows version, the clock, the processor's CPUID answers and
// the window frame. The product leaves it null and answers from the host.
#ifndef PLATFORM_WIN32_TESTHOOKS_H
#define PLATFORM_WIN32_TESTHOOKS_H

#include <cstdint>

#include "platform/win32.h"

// The calls a test can make fail.
typedef enum Win32TestCall {
    WIN32_TEST_REGISTER_CLASS,
    WIN32_TEST_CREATE_WINDOW,
    WIN32_TEST_CHANGE_DISPLAY_SETTINGS,
    WIN32_TEST_DIALOG_BOX,
    WIN32_TEST_QUERY_PERFORMANCE_FREQUENCY,
    WIN32_TEST_CREATE_FILE,
    WIN32_TEST_READ_FILE,
    WIN32_TEST_WRITE_FILE,
    WIN32_TEST_CREATE_THREAD,
    WIN32_TEST_CREATE_EVENT,
    WIN32_TEST_CALL_COUNT
} Win32TestCall;

namespace win32 {

struct TestHooks {
    // True when the call is to fail now; the hook has set the last error.
    bool (*shouldFail)(Win32TestCall call);
    // The version record GetVersionExA answers with, or NULL to refuse.
    const OSVERSIONINFOEXA *(*version)(bool *extendedAccepted);
    // True, with the count set, while a test clock replaces the host's.
    bool (*clock)(int64_t *nanoseconds);
    // After every performance-counter read (a test clock's step).
    void (*counterRead)();
    // True, with a test clock moved forward to the count at once, while a
    // test clock replaces the host's (waits take no time in tests).
    bool (*waitUntil)(int64_t nanoseconds);
    // True when the answers are the test's: *present says whether the
    // instruction exists, regs the leaf's registers (zeros without).
    bool (*cpuid)(DWORD leaf, DWORD regs[4], bool *present);
    // The frame of windows with a caption or a sizing border.
    RECT (*frame)();
};

// NULL unless the testing library installed its hooks.
extern const TestHooks *testHooks;

} // namespace win32

#endif
