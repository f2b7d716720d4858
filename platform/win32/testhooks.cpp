// testhooks.cpp - the failure switch and the version record that tests set,
// and Win32TestReset, which undoes every hook of the stand-in.
#include <mutex>

#include "internal.h"

namespace {

struct FailRule {
    int times; // < 0: every call
    DWORD error;
};

std::mutex hookLock;
FailRule failRules[WIN32_TEST_CALL_COUNT];
bool versionSet = false;
bool versionExtendedAccepted = false;
OSVERSIONINFOEXA version;

} // namespace

void Win32TestFailCall(Win32TestCall call, DWORD error, int times)
{
    if (call < 0 || call >= WIN32_TEST_CALL_COUNT)
        return;
    std::lock_guard<std::mutex> lock(hookLock);
    failRules[call].times = times;
    failRules[call].error = error;
}

void Win32TestSetVersion(const OSVERSIONINFOEXA *record, BOOL extendedAccepted)
{
    std::lock_guard<std::mutex> lock(hookLock);
    versionSet = record != NULL;
    if (record)
        version = *record;
    versionExtendedAccepted = extendedAccepted != FALSE;
}

void Win32TestReset(void)
{
    {
        std::lock_guard<std::mutex> lock(hookLock);
        for (FailRule &rule : failRules)
            rule = FailRule{0, 0};
        versionSet = false;
    }
    Win32TestUseRealClock();
    win32::ResetWindowHooks();
    win32::ResetEventHooks();
    win32::ResetCpuHooks();
}

namespace win32 {

bool ShouldFail(Win32TestCall call)
{
    std::lock_guard<std::mutex> lock(hookLock);
    FailRule &rule = failRules[call];
    if (rule.times == 0)
        return false;
    if (rule.times > 0)
        --rule.times;
    SetLastError(rule.error);
    return true;
}

const OSVERSIONINFOEXA *TestVersion(bool *extendedAccepted)
{
    std::lock_guard<std::mutex> lock(hookLock);
    *extendedAccepted = versionExtendedAccepted;
    return versionSet ? &version : NULL;
}

} // namespace win32
