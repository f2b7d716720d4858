// gedevice.cpp - requests to the driver through its system-request function,
// with the core's defaults for requests the driver declines, and the engine
// functions that query and choose sub-systems, video modes and focus.
#include "gedevice.h"

#include "geengine.h"

// Accepts both the opened and the started state. The set functions assert opened alone, and the
// texture, focus and metrics calls assert started alone.
#define ENGINEOPENEDORSTARTED                                   \
    ((GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED) ||     \
     (GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED))

static BOOL DefaultSystemRequest(GeInt32 requestID, void *out, GeInt32 in);
static BOOL OpenDeviceRequest(GeInt32 requestID, void *out, GeInt32 in);

// The driver is asked first, and its TRUE is final. Only a NULL function or a FALSE answer reaches
// the core's default. Only when that also declines is E_GE_SYSTEMREQUEST raised with the request
// code.
BOOL _geDeviceSystemRequest(GeDevice *device, GeInt32 requestID, void *out, void *inOut,
                            GeInt32 in)
{
    GEASSERT(device);
    if (!device)
        return FALSE;

    if (device->fpSystemRequest && device->fpSystemRequest(requestID, out, inOut, in))
        return TRUE;

    if (DefaultSystemRequest(requestID, out, in))
        return TRUE;

    GEERROR(E_GE_SYSTEMREQUEST, requestID);
    return FALSE;
}

GeInt32 GeEngineGetNumSubSystems(void)
{
    GEASSERT(ENGINEOPENEDORSTARTED);
    GeInt32 numSubSystems = 0;
    if (!OpenDeviceRequest(geDEVICESYSTEMGETNUMSUBSYSTEMS, &numSubSystems, 0))
    {
        GEMESSAGE("Device does not know about rendering sub systems");
        return 1;
    }
    return numSubSystems;
}

GeSubSystemInfo *GeEngineGetSubSystemInfo(GeSubSystemInfo *subSystemInfo,
                                          GeInt32 subSystemIndex)
{
    GEASSERT(ENGINEOPENEDORSTARTED);
    GEASSERT(subSystemInfo);
    GEASSERT(subSystemIndex >= 0);
    if (!subSystemInfo)
        return NULL;
    // The default answers only index 0, so when the driver declines, any other index gets a
    // request error and NULL.
    if (!OpenDeviceRequest(geDEVICESYSTEMGETSUBSYSTEMINFO, subSystemInfo, subSystemIndex))
        return NULL;
    return subSystemInfo;
}

GeInt32 GeEngineGetCurrentSubSystem(void)
{
    GEASSERT(ENGINEOPENEDORSTARTED);
    GeInt32 subSystemIndex = 0;
    if (!OpenDeviceRequest(geDEVICESYSTEMGETCURRENTSUBSYSTEM, &subSystemIndex, 0))
        return -1;
    return subSystemIndex;
}

BOOL GeEngineSetSubSystem(GeInt32 subSystemIndex)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED);
    GEASSERT(subSystemIndex >= 0);
    // Once started, the core's default must not report a change the driver
    // refused to make under its device.
    if (GESRCGLOBAL(engineStatus) != geENGINESTATUSOPENED)
        return FALSE;
    // The default accepts index 0 and refuses any other. So with a declining driver, selecting
    // index 0 succeeds without any change being made.
    return OpenDeviceRequest(geDEVICESYSTEMSETSUBSYSTEM, NULL, subSystemIndex);
}

GeInt32 GeEngineGetNumVideoModes(void)
{
    GEASSERT(ENGINEOPENEDORSTARTED);
    GeInt32 numVideoModes = 0;
    // The mode, texture-memory, max-texture-size and focus requests have no default. A declining
    // driver gives -1, or FALSE for the set and focus calls, along with the request error.
    if (!OpenDeviceRequest(geDEVICESYSTEMGETNUMMODES, &numVideoModes, 0))
        return -1;
    return numVideoModes;
}

GeVideoMode *GeEngineGetVideoModeInfo(GeVideoMode *modeinfo, GeInt32 modeIndex)
{
    GEASSERT(ENGINEOPENEDORSTARTED);
    GEASSERT(modeinfo);
    if (!modeinfo)
        return NULL;
    if (!OpenDeviceRequest(geDEVICESYSTEMGETMODEINFO, modeinfo, modeIndex))
        return NULL;
    return modeinfo;
}

GeInt32 GeEngineGetCurrentVideoMode(void)
{
    GEASSERT(ENGINEOPENEDORSTARTED);
    GeInt32 modeIndex = 0;
    if (!OpenDeviceRequest(geDEVICESYSTEMGETMODE, &modeIndex, 0))
        return -1;
    return modeIndex;
}

BOOL GeEngineSetVideoMode(GeInt32 modeIndex)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED);
    GEASSERT(modeIndex >= 0);
    if (GESRCGLOBAL(engineStatus) != geENGINESTATUSOPENED)
        return FALSE;
    return OpenDeviceRequest(geDEVICESYSTEMUSEMODE, NULL, modeIndex);
}

GeInt32 GeEngineGetTextureMemorySize(void)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED);
    GeInt32 size = 0;
    if (!OpenDeviceRequest(geDEVICESYSTEMGETTEXMEMSIZE, &size, 0))
        return -1;
    return size;
}

GeInt32 GeEngineGetMaxTextureSize(void)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED);
    GeInt32 size = 0;
    if (!OpenDeviceRequest(geDEVICESYSTEMGETMAXTEXTURESIZE, &size, 0))
        return -1;
    return size;
}

BOOL GeEngineSetFocus(BOOL enable)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED);
    return OpenDeviceRequest(geDEVICESYSTEMFOCUS, NULL, enable);
}

void *GeEngineGetMetrics(void)
{
    GEASSERT(GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED);
    // Returns the stored pointer without sending any request to the driver.
    return GESRCGLOBAL(driverMetrics);
}

// What the core answers for a request that the driver declined.
static BOOL DefaultSystemRequest(GeInt32 requestID, void *out, GeInt32 in)
{
    // Only the sub-system requests and the start/stop notifications have defaults. A NULL out
    // makes the default decline rather than write.
    switch (requestID)
    {
    case geDEVICESYSTEMGETNUMSUBSYSTEMS:
        if (!out)
            return FALSE;
        *(GeInt32 *)out = 1;
        return TRUE;
    case geDEVICESYSTEMGETSUBSYSTEMINFO:
        if (in != 0 || !out)
            return FALSE;
        // Only the name is filled; the other fields keep what the caller passed.
        geStrcpy(((GeSubSystemInfo *)out)->name, "Only rendering sub system");
        return TRUE;
    case geDEVICESYSTEMGETCURRENTSUBSYSTEM:
        if (!out)
            return FALSE;
        *(GeInt32 *)out = 0;
        return TRUE;
    case geDEVICESYSTEMSETSUBSYSTEM:
        return in == 0 ? TRUE : FALSE;
    // Both notifications succeed without doing any work, so a driver may leave them unhandled.
    case geDEVICESYSTEMFINALIZESTART:
    case geDEVICESYSTEMINITIATESTOP:
        return TRUE;
    default:
        return FALSE;
    }
}

// A request to the device block of the instance.
static BOOL OpenDeviceRequest(GeInt32 requestID, void *out, GeInt32 in)
{
    // Always targets the engine instance's device copy with a NULL inOut. DefaultSystemRequest
    // never reads inOut either.
    return _geDeviceSystemRequest(&GESRCGLOBAL(dOpenDevice), requestID, out, NULL, in);
}
