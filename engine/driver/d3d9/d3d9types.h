// d3d9types.h - what every file of the Direct3D 9 driver includes: the platform's
// Direct3D 9 interfaces, the engine's base types and colours, the debug channel
// and the driver's two report shorthands.
#ifndef D3D9TYPES_H
#define D3D9TYPES_H

#include "platform/d3d9.h"
#include "plcore/getypes.h"
#include "plcore/gecolor.h"
#include "plcore/gedebug.h"
#include "plcore/geerror.h"

// An assertion whose condition the caller tests itself (to refuse afterwards):
// the report carries the condition's text as given.
#define GED3D9ASSERTTEXT(text) \
    _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__, text)

// A MESSAGE report under a function name of the caller's choice, printf-style.
#define GED3D9MESSAGE(function, ...) \
    _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, function, _geDebugPrintf(__VA_ARGS__))

// All bits set: the "never sent" value of the shadows that hold interfaces.
#define GED3D9UNKNOWNPOINTER ((void *)~(uintptr_t)0)

#endif
