// win32_hooks.cpp - the tests' side of the Win32 stand-in's hook: failing
// calls, the version record, the test clock, CPUID answers and the window
// frame, installed on first use; and Win32TestReset, which undoes every
// hook of the stand-in.
#include <atomic>
#include <map>
#include <mutex>

#include "platform/testing_win32.h"
#include "win32/internal.h"

namespace {

// Each Win32TestCall has one rule. `times` is the count of failures left, and 0 means the call
// runs normally. `error` is what GetLastError reports on every failure.
struct FailRule {
    int times; // < 0: every call
    DWORD error;
};

// The four registers of one CPUID leaf, in the order eax, ebx, ecx, edx in which Win32TestSetCpuid
// stores them.
struct Registers {
    DWORD r[4];
};

// hookLock guards the fail rules, the version record, the CPUID answers and the frame. The test
// clock is kept in atomics instead and is read and moved without the lock.
std::mutex hookLock;
// A namespace-scope array is zero-initialised, so every call starts with times 0 and none fails.
FailRule failRules[WIN32_TEST_CALL_COUNT];
bool versionSet = false;
bool versionExtendedAccepted = false;
OSVERSIONINFOEXA version;
// Only while this is true does Cpuid answer in place of the processor. noCpuid then reports the
// instruction absent.
bool cpuidSet = false; // the answers below replace the processor's
bool noCpuid = false;
std::map<DWORD, Registers> cpuidLeaves;
RECT frame = {0, 0, 0, 0};
// clockOn picks the test clock, clockNs is its reading, and clockStep is added after each counter
// read.
std::atomic<bool> clockOn{false};
std::atomic<int64_t> clockNs{0};
std::atomic<int64_t> clockStep{0};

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

const OSVERSIONINFOEXA *Version(bool *extendedAccepted)
{
    std::lock_guard<std::mutex> lock(hookLock);
    *extendedAccepted = versionExtendedAccepted;
    // NULL when no record is set; Win32TestSetVersion(NULL, ...) and Win32TestReset both bring
    // that back.
    return versionSet ? &version : NULL;
}

bool Clock(int64_t *nanoseconds)
{
    if (!clockOn.load())
        return false;
    *nanoseconds = clockNs.load();
    return true;
}

// Runs after each QueryPerformanceCounter read; with a step of 0 the clock stays where it is.
void CounterRead()
{
    if (clockOn.load())
        clockNs.fetch_add(clockStep.load());
}

// Moves the test clock forward to the target, never back. A failed exchange reloads `seen`, and
// the loop ends once `seen` is already at or past the target. A clock at 10 ms waiting for 16 ms
// ends at 16 ms; one at 20 ms stays at 20 ms.
bool WaitUntil(int64_t nanoseconds)
{
    if (!clockOn.load())
        return false;
    int64_t seen = clockNs.load();
    while (seen < nanoseconds && !clockNs.compare_exchange_weak(seen, nanoseconds)) {
    }
    // True tells Win32WaitForRefresh not to sleep.
    return true;
}

// Once any answer is set, every leaf is answered here: zeros unless that leaf was set, and all
// zeros with present false after Win32TestSetNoCpuid.
bool Cpuid(DWORD leaf, DWORD regs[4], bool *present)
{
    std::lock_guard<std::mutex> lock(hookLock);
    if (!cpuidSet)
        return false;
    *present = !noCpuid;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    auto it = cpuidLeaves.find(leaf);
    if (!noCpuid && it != cpuidLeaves.end())
        for (int i = 0; i < 4; ++i)
            regs[i] = it->second.r[i];
    return true;
}

RECT Frame()
{
    std::lock_guard<std::mutex> lock(hookLock);
    return frame;
}

// A positional initialiser, so the order follows the fields of win32::TestHooks.
const win32::TestHooks hooks = {ShouldFail, Version, Clock, CounterRead, WaitUntil, Cpuid, Frame};

void Install() { win32::testHooks = &hooks; }

} // namespace

void Win32TestFailCall(Win32TestCall call, DWORD error, int times)
{
    // A call outside the enum is ignored, which keeps the failRules index in bounds.
    if (call < 0 || call >= WIN32_TEST_CALL_COUNT)
        return;
    Install();
    std::lock_guard<std::mutex> lock(hookLock);
    failRules[call].times = times;
    failRules[call].error = error;
}

void Win32TestSetVersion(const OSVERSIONINFOEXA *record, BOOL extendedAccepted)
{
    Install();
    std::lock_guard<std::mutex> lock(hookLock);
    versionSet = record != NULL;
    if (record)
        version = *record;
    versionExtendedAccepted = extendedAccepted != FALSE;
}

void Win32TestSetClock(LONGLONG nanoseconds)
{
    Install();
    // The count is stored before the clock is switched on, so a reader that sees it on reads the
    // new count.
    clockNs.store(nanoseconds);
    clockOn.store(true);
}

void Win32TestAdvanceClock(LONGLONG nanoseconds) { clockNs.fetch_add(nanoseconds); }

void Win32TestUseRealClock(void)
{
    clockOn.store(false);
    // The step is cleared too, so a later Win32TestSetClock starts without one.
    clockStep.store(0);
}

void Win32TestSetClockStep(LONGLONG step) { clockStep.store(step); }

void Win32TestSetFrame(LONG left, LONG top, LONG right, LONG bottom)
{
    Install();
    std::lock_guard<std::mutex> lock(hookLock);
    frame = RECT{left, top, right, bottom};
}

void Win32TestSetCpuid(DWORD leaf, DWORD eax, DWORD ebx, DWORD ecx, DWORD edx)
{
    Install();
    std::lock_guard<std::mutex> lock(hookLock);
    // The first leaf set after no answers, or after Win32TestSetNoCpuid, drops the earlier leaves.
    // Later leaves add to the set, and setting a leaf again replaces its registers.
    if (!cpuidSet || noCpuid)
        cpuidLeaves.clear();
    cpuidSet = true;
    noCpuid = false;
    cpuidLeaves[leaf] = Registers{{eax, ebx, ecx, edx}};
}

void Win32TestSetNoCpuid(void)
{
    Install();
    std::lock_guard<std::mutex> lock(hookLock);
    cpuidSet = true;
    noCpuid = true;
    cpuidLeaves.clear();
}

int Win32TestComInitCount(void) { return win32::ComInitCount(); }

void Win32TestReset(void)
{
    {
        std::lock_guard<std::mutex> lock(hookLock);
        for (FailRule &rule : failRules)
            rule = FailRule{0, 0};
        versionSet = false;
        cpuidSet = false;
        noCpuid = false;
        cpuidLeaves.clear();
        frame = RECT{0, 0, 0, 0};
    }
    // Outside the lock, because the clock uses only atomics.
    Win32TestUseRealClock();
    win32::ResetWindowHooks();
    win32::ResetEventHooks();
    win32::ResetTermination();
}

void Win32TestRequestTermination(void) { win32::RequestTermination(); }
