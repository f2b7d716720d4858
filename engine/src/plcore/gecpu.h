// gecpu.h - probes of the machine the engine runs on: the processor's
// features (MMX, SSE, SSE2, 3DNow!), which decide the transform routines the
// driver installs, and two texts for the driver's machine report: the
// processor's name and the Windows version.
#ifndef GECPU_H
#define GECPU_H

#include "plcore/getypes.h"

// Size of a buffer that holds any processor name with its terminator.
#define geCPUNAMEBUFFERSIZE 49

// Each FALSE when the processor has no CPUID instruction.
BOOL _geCPUHaveMMX(void);
BOOL _geCPUHaveSSE(void);
BOOL _geCPUHaveSSE2(void);
BOOL _geCPUHave3DNow(void);

// Writes the processor's name (empty without CPUID) into buffer, which holds
// at least geCPUNAMEBUFFERSIZE characters.
void _geCPUGetCPUName(GeChar *buffer);

// Writes the Windows version text into buffer (a few dozen characters);
// FALSE with an empty text only when Windows gives no version information.
BOOL _geCPUGetWindowsVersion(GeChar *buffer);

#endif
