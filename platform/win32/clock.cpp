// clock.cpp - the performance counter and the millisecond clock: one
// monotonic count in nanoseconds since the host started, or the test
// hook's clock.
#include <ctime>

#include "internal.h"
#include "platform/mmsystem.h"

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency)
{
    if (!lpFrequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (win32::ShouldFail(WIN32_TEST_QUERY_PERFORMANCE_FREQUENCY)) {
        lpFrequency->QuadPart = 0;
        return FALSE;
    }
    lpFrequency->QuadPart = 1000000000LL;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount)
{
    if (!lpPerformanceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpPerformanceCount->QuadPart = win32::NowNanoseconds();
    if (win32::testHooks)
        win32::testHooks->counterRead();
    return TRUE;
}

DWORD WINAPI timeGetTime(void) { return (DWORD)(uint64_t)(win32::NowNanoseconds() / 1000000); }

namespace win32 {

int64_t NowNanoseconds()
{
    int64_t now;
    if (testHooks && testHooks->clock(&now))
        return now;
    // CLOCK_BOOTTIME counts from the host's start, so the count is never
    // near 0 (the game's frame timer relies on a large first delta).
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

} // namespace win32
