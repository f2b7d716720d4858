// testhooks.h - the one hook through which the testing library
// (platform/testing) makes DirectInput objects and devices fail to be made
// and counts the live ones; null in the product.
#ifndef PLATFORM_DINPUT_TESTHOOKS_H
#define PLATFORM_DINPUT_TESTHOOKS_H

namespace dinput {

struct TestHooks {
    bool (*failCreate)();       // DirectInput8Create fails
    bool (*failCreateDevice)(); // CreateDevice fails
    void (*objectsChanged)(int delta); // an object or device made (+1) or freed (-1)
};

extern const TestHooks *testHooks;

} // namespace dinput

#endif
