// testing.h - hooks for tests only: inject input, drive the clocks, make chosen
// platform calls fail, choose a Direct3D 9 capability profile, log device calls
// and read back presented frames, drive the sound mixer, and refuse, fail or
// drop network connections. The library platform_testing defines them over
// the stand-ins' null hooks; the game and the engine never include it.
#ifndef PLATFORM_TESTING_H
#define PLATFORM_TESTING_H

#include "platform/testing_win32.h"
#include "platform/testing_d3d9.h"
#include "platform/testing_dinput.h"
#include "platform/testing_audio.h"
#include "platform/testing_winsock.h"

#endif
