// cpu.h - the processor facilities the engine probes and sets: the CPUID
// instruction and the x87 and SSE control words. On a machine without them
// the probes report absence and the control words are kept as plain values.
#ifndef PLATFORM_CPU_H
#define PLATFORM_CPU_H

#include "platform/wintypes.h"

// TRUE when the processor has the CPUID instruction.
BOOL CpuHasCpuid(void);
// Runs CPUID for a leaf (sub-leaf 0): regs receives EAX, EBX, ECX, EDX.
// A leaf past the processor's highest gives zeros; so does every leaf
// without CPUID.
void CpuCpuid(DWORD leaf, DWORD regs[4]);

// The x87 control word of the calling thread (precision bits 8-9, exception
// masks 0-5). On x86-64, where float arithmetic runs on SSE, it is a stored
// per-thread value starting at the platform default 0x037F, so setting it
// changes no result.
DWORD CpuGetX87ControlWord(void);
void CpuSetX87ControlWord(DWORD controlWord);

// The SSE control and status register of the calling thread (bit 15 is
// flush-to-zero); 0 and no effect without SSE.
DWORD CpuGetMxcsr(void);
void CpuSetMxcsr(DWORD value);

#endif
