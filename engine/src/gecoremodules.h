// gecoremodules.h - registration of the core's modules as plugins of the
// engine instance, in their fixed order.
#ifndef GECOREMODULES_H
#define GECOREMODULES_H

#include "plcore/getypes.h"

// Registers every core module; FALSE if any registration was refused.
BOOL _geEngineAttachCoreModules(void);

#endif
