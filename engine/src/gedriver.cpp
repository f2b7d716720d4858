// gedriver.cpp - the installed rendering driver and the core's two calls into
// it. The Direct3D 9 driver is installed from the start; tests may install
// another. With none installed, init attaches nothing and open fails.
#include "gedriver.h"

#include "driver/d3d9/d3d9device.h"
#include "geengine.h"

static const GeDriverEntry *installedDriver = &geD3D9DriverEntry;

const GeDriverEntry *_geDriverInstall(const GeDriverEntry *entry)
{
    const GeDriverEntry *previous = installedDriver;
    installedDriver = entry;
    return previous;
}

const GeDriverEntry *_geDriverGetInstalled(void)
{
    return installedDriver;
}

GeDevice *_geDeviceGetHandle(void)
{
    if (!installedDriver || !installedDriver->getHandle)
        return NULL;
    return installedDriver->getHandle();
}

BOOL _geDeviceRegisterPlugin(void)
{
    // Without a driver there is no extension to attach.
    if (!installedDriver || !installedDriver->registerPlugin)
        return TRUE;
    return installedDriver->registerPlugin();
}
