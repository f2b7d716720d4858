// mmsystem.h - the multimedia calls of the Windows platform that the game
// makes: for now the millisecond clock.
#ifndef PLATFORM_MMSYSTEM_H
#define PLATFORM_MMSYSTEM_H

#include "platform/wintypes.h"

// Milliseconds of the same monotonic clock as QueryPerformanceCounter,
// wrapping after 2^32 ms.
DWORD WINAPI timeGetTime(void);

#endif
