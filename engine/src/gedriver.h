// gedriver.h - the core's door to the rendering driver. A driver offers two
// entry points: the device handle (its GeDevice block, read at engine open)
// and the plugin attach (run at engine init). One driver is installed at a
// time; it must be installed before GeEngineInit. Not for game code: the
// default driver is chosen here, tests install their own.
#ifndef GEDRIVER_H
#define GEDRIVER_H

#include "gedevice.h"

struct GeDriverEntry
{
    GeDevice *(*getHandle)(void);
    BOOL (*registerPlugin)(void);
};

// Installs a driver (NULL: none) and returns the one installed before.
const GeDriverEntry *_geDriverInstall(const GeDriverEntry *entry);
const GeDriverEntry *_geDriverGetInstalled(void);

#endif
