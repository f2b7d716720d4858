// cpu.cpp - the CPUID instruction and the x87 and SSE control words (see
// platform/cpu.h), with the test hook's CPUID answers in place of the
// processor's when it has them.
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

#if !defined(__i386__)
// Where float arithmetic does not run on the x87 unit its control word is
// only remembered, per thread, from the platform's default.
thread_local DWORD x87ControlWord = 0x037F;
#endif

// True when the test hook answers for the processor.
bool TestAnswer(DWORD leaf, DWORD regs[4], bool *present)
{
    return win32::testHooks && win32::testHooks->cpuid(leaf, regs, present);
}

} // namespace

BOOL CpuHasCpuid(void)
{
    DWORD regs[4];
    bool present;
    if (TestAnswer(0, regs, &present))
        return present;
#if HAVE_X86
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return FALSE;
#endif
}

void CpuCpuid(DWORD leaf, DWORD regs[4])
{
    bool present;
    if (TestAnswer(leaf, regs, &present))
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
