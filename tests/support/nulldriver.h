// nulldriver.h - a driver without a device for engine tests: it accepts
// open, close, start, stop, register, the device id and the standard-function request and
// declines every other request, so that the core's defaults apply; its
// immediate-mode 3D pipelines record draws (null_driver_im3d.h). Tests
// can make chosen requests fail and read the requests in the order sent.
#ifndef TESTS_SUPPORT_NULLDRIVER_H
#define TESTS_SUPPORT_NULLDRIVER_H

#include <vector>

#include "gedriver.h"
#include "geengine.h"

struct NullDriverSettings
{
    bool failOpen = false;
    bool failClose = false;
    bool failStart = false;
    bool failStop = false;
    bool failRegisterPlugin = false;
    bool failIm3D = false; // the Im3D transform pipeline cannot be made
    GeInt32 deviceId = 0;  // the answer to the device-id request
};

// Installs the null driver for its lifetime, with fresh settings, a gamma
// of 1.0 and an empty request log, and puts the previous driver back at the end.
class ScopedNullDriver
{
public:
    ScopedNullDriver();
    ~ScopedNullDriver();
    ScopedNullDriver(const ScopedNullDriver &) = delete;
    ScopedNullDriver &operator=(const ScopedNullDriver &) = delete;

private:
    const GeDriverEntry *previous;
};

NullDriverSettings &NullDriverConfig();
// Request codes received, in order.
std::vector<GeInt32> &NullDriverRequests();
// The driver's own block, as request 4 copies it.
GeDevice *NullDriverDevice();
// The system-request function of the block.
BOOL NullDriverSystem(GeInt32 request, void *out, void *inOut, GeInt32 in);
// The operation in every standard-function slot: does nothing, FALSE.
BOOL NullDriverStandard(void *out, void *inOut, GeInt32 in);

#endif
