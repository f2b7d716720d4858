// cpu.cpp - the CPUID instruction and the x87 and SSE control words (see
// platform/cpu.h), with the CPUID answers a test may set instead.
#include <map>
#include <mutex>

#include "internal.h"
#include "platform/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <xmmintrin.h>
#define HAVE_X86 1
#endif
#if defined(__i386__)
#include <fpu_control.h>
#endif

namespace {

struct Registers {
    DWORD r[4];
};

std::mutex testLock;
bool testCpuidSet = false; // the answers below replace the processor's
bool testNoCpuid = false;
std::map<DWORD, Registers> testLeaves;

#if !defined(__i386__)
// Where float arithmetic does not run on the x87 unit its control word is
// only remembered, per thread, from the platform's default.
thread_local DWORD x87ControlWord = 0x037F;
#endif

bool TestAnswer(DWORD leaf, DWORD regs[4], bool *handled)
{
    std::lock_guard<std::mutex> lock(testLock);
    *handled = testCpuidSet;
    if (!testCpuidSet)
        return false;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (testNoCpuid)
        return false;
    auto it = testLeaves.find(leaf);
    if (it != testLeaves.end())
        for (int i = 0; i < 4; ++i)
            regs[i] = it->second.r[i];
    return true;
}

} // namespace

BOOL CpuHasCpuid(void)
{
    {
        std::lock_guard<std::mutex> lock(testLock);
        if (testCpuidSet)
            return !testNoCpuid;
    }
#if HAVE_X86
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return FALSE;
#endif
}

void CpuCpuid(DWORD leaf, DWORD regs[4])
{
    bool handled;
    TestAnswer(leaf, regs, &handled);
    if (handled)
        return;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if HAVE_X86
    unsigned int highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest == 0 || leaf > highest)
        return;
    unsigned int a, b, c, d;
    __cpuid_count(leaf, 0, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
#endif
}

DWORD CpuGetX87ControlWord(void)
{
#if defined(__i386__)
    fpu_control_t word;
    _FPU_GETCW(word);
    return word;
#else
    return x87ControlWord;
#endif
}

void CpuSetX87ControlWord(DWORD controlWord)
{
#if defined(__i386__)
    fpu_control_t word = (fpu_control_t)controlWord;
    _FPU_SETCW(word);
#else
    x87ControlWord = controlWord & 0xFFFF;
#endif
}

DWORD CpuGetMxcsr(void)
{
#if HAVE_X86
    return _mm_getcsr();
#else
    return 0;
#endif
}

void CpuSetMxcsr(DWORD value)
{
#if HAVE_X86
    _mm_setcsr(value);
#else
    (void)value;
#endif
}

void Win32TestSetCpuid(DWORD leaf, DWORD eax, DWORD ebx, DWORD ecx, DWORD edx)
{
    std::lock_guard<std::mutex> lock(testLock);
    if (!testCpuidSet || testNoCpuid)
        testLeaves.clear();
    testCpuidSet = true;
    testNoCpuid = false;
    testLeaves[leaf] = Registers{{eax, ebx, ecx, edx}};
}

void Win32TestSetNoCpuid(void)
{
    std::lock_guard<std::mutex> lock(testLock);
    testCpuidSet = true;
    testNoCpuid = true;
    testLeaves.clear();
}

namespace win32 {

void ResetCpuHooks()
{
    std::lock_guard<std::mutex> lock(testLock);
    testCpuidSet = false;
    testNoCpuid = false;
    testLeaves.clear();
}

} // namespace win32
