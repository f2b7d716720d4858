// nulldriver.cpp - the device-less driver of the engine tests.
#include "support/nulldriver.h"

#include "support/null_driver_im3d.h"

#include <cstring>

// Both are reset each time a ScopedNullDriver is constructed.
static NullDriverSettings settings;
static std::vector<GeInt32> requests;

// NullDriverSystem is the device's system function; the whole struct is handed to the engine on
// the register request.
static GeDevice nullDevice = {
    1.0f, NullDriverSystem, 0.0f, 1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

static GeDevice *NullDriverGetHandle()
{
    return &nullDevice;
}

static BOOL NullDriverRegisterPlugin()
{
    return settings.failRegisterPlugin ? FALSE : TRUE;
}

static const GeDriverEntry nullDriverEntry = {NullDriverGetHandle,
                                              NullDriverRegisterPlugin,
                                              NullIm3DCreateTransformPipeline,
                                              NullIm3DDestroyTransformPipeline,
                                              NullIm3DCreateRenderPipelines,
                                              NullIm3DDestroyRenderPipelines};

ScopedNullDriver::ScopedNullDriver()
{
    settings = NullDriverSettings();
    requests.clear();
    NullDriverIm3DDraws().clear();
    // The device struct outlives each scope, so its gamma is set back to 1.
    nullDevice.gammaValue = 1.0f;
    // The destructor reinstalls the driver returned here, so scopes must end in the reverse order
    // of their creation.
    previous = _geDriverInstall(&nullDriverEntry);
}

ScopedNullDriver::~ScopedNullDriver()
{
    _geDriverInstall(previous);
}

NullDriverSettings &NullDriverConfig()
{
    return settings;
}

std::vector<GeInt32> &NullDriverRequests()
{
    return requests;
}

GeDevice *NullDriverDevice()
{
    return &nullDevice;
}

BOOL NullDriverSystem(GeInt32 request, void *out, void *inOut, GeInt32 in)
{
    (void)inOut;
    // Every request is logged before it is handled, including unknown ones, which return FALSE.
    requests.push_back(request);
    switch (request)
    {
    case geDEVICESYSTEMOPEN:
        return settings.failOpen ? FALSE : TRUE;
    case geDEVICESYSTEMCLOSE:
        return settings.failClose ? FALSE : TRUE;
    case geDEVICESYSTEMSTART:
        return settings.failStart ? FALSE : TRUE;
    case geDEVICESYSTEMSTOP:
        return settings.failStop ? FALSE : TRUE;
    case geDEVICESYSTEMREGISTER:
        memcpy(out, &nullDevice, sizeof(GeDevice));
        return TRUE;
    case geDEVICESYSTEMGETID:
        *(GeInt32 *)out = settings.deviceId;
        return TRUE;
    case geDEVICESYSTEMSTANDARDS:
    {
        GeStandardFunc *slots = (GeStandardFunc *)out;
        // At most in slots are filled, and never more than geSTANDARDNUMOFSTANDARD. Each gets the
        // stub below, which fails every call, until NullDriverInstallRasterFunctions replaces some
        // of them.
        for (GeInt32 i = 0; i < in && i < geSTANDARDNUMOFSTANDARD; i++)
            slots[i] = NullDriverStandard;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL NullDriverStandard(void *out, void *inOut, GeInt32 in)
{
    (void)out;
    (void)inOut;
    (void)in;
    return FALSE;
}
