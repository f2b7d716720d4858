// testhooks.cpp - the test hook of the Windows Sockets stand-in: null in the
// product, set by the testing library (see internal.h).
#include "internal.h"

namespace winsock {

const TestHooks *testHooks = nullptr;

} // namespace winsock
