// clock.cpp - the performance counter and the millisecond clock: one
// monotonic count in nanoseconds since the host started, or the test
// hook's clock; and waiting on that clock for the display's refresh.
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

void Win32WaitForRefresh(UINT hz)
{
    if (hz == 0)
        return;
    // The first refresh strictly after now: refresh k falls at k / hz seconds.
    const int64_t now = win32::NowNanoseconds();
    const __int128 k = (__int128)now * hz / 1000000000 + 1;
    const int64_t next = (int64_t)((k * 1000000000 + hz - 1) / hz);
    if (win32::testHooks && win32::testHooks->waitUntil(next))
        return;
    for (int64_t left = next - now; left > 0; left = next - win32::NowNanoseconds()) {
        timespec wait = {(time_t)(left / 1000000000), (long)(left % 1000000000)};
        nanosleep(&wait, nullptr);
    }
}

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
