// testing_dinput.h - test hooks of the DirectInput 8 stand-in (see
// testing.h): make object and device creation fail, and count live devices.
#ifndef PLATFORM_TESTING_DINPUT_H
#define PLATFORM_TESTING_DINPUT_H

#include "platform/dinput.h"

// The next DirectInput8Create / CreateDevice calls fail (every call while
// the switch is on).
void DInputTestFailCreate(BOOL fail);
void DInputTestFailCreateDevice(BOOL fail);
// DirectInput objects and devices not yet released.
int DInputTestLiveObjects(void);
// Turns both switches off.
void DInputTestReset(void);

#endif
