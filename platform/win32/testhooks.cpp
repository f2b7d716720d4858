// testhooks.cpp - the test hook of the Win32 stand-in: null in the product,
// set by the testing library (see testhooks.h).
#include "testhooks.h"

namespace win32 {

const TestHooks *testHooks = nullptr;

} // namespace win32
