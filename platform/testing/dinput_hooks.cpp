// dinput_hooks.cpp - the tests' switches of the DirectInput 8 stand-in:
// failing creation of objects and devices, and the count of live ones. The
// hook is installed when the program starts, so that every object is counted.
#include <atomic>

#include "dinput/testhooks.h"
#include "platform/testing_dinput.h"

namespace {

std::atomic<bool> failCreate{false};
std::atomic<bool> failCreateDevice{false};
std::atomic<int> liveObjects{0};

bool FailCreate() { return failCreate.load(); }
bool FailCreateDevice() { return failCreateDevice.load(); }
void ObjectsChanged(int delta) { liveObjects += delta; }

const dinput::TestHooks hooks = {FailCreate, FailCreateDevice, ObjectsChanged};
const bool installed = (dinput::testHooks = &hooks, true);

} // namespace

void DInputTestFailCreate(BOOL fail) { failCreate.store(fail != FALSE); }
void DInputTestFailCreateDevice(BOOL fail) { failCreateDevice.store(fail != FALSE); }
int DInputTestLiveObjects(void) { return liveObjects.load(); }

void DInputTestReset(void)
{
    failCreate.store(false);
    failCreateDevice.store(false);
}
