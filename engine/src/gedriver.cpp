// gedriver.cpp - the installed rendering driver and the core's two calls into
// it. The Direct3D 9 driver becomes the default here once it exists; until
// then no driver is installed, init attaches nothing and open fails.
#include "gedriver.h"

#include "geengine.h"

static const GeDriverEntry *installedDriver = NULL;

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
