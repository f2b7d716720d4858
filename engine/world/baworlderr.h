// baworlderr.h - the world layer's error codes (plugin id 2) and their texts.
// A world-layer error site records and reports in one statement:
//
//   GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);        // a common code
//   GPWORLDERROR(E_GP_WORLD_TOOMANYVERTICES);        // a world code
#ifndef BAWORLDERR_H
#define BAWORLDERR_H

#include "plcore/geerror.h"

// Plugin id under which the world layer records its own codes.
#define gpWORLDPLUGINID 2

enum GpWorldError : GeInt32
{
    E_GP_WORLD_INVSPHERE = 0,
    E_GP_WORLD_INVINTERSECTION,
    E_GP_WORLD_MATRANGE,
    E_GP_WORLD_CLUMPINWORLD,
    E_GP_WORLD_CLUMPNOTINWORLD,
    E_GP_WORLD_ATOMICNOFRAME,
    E_GP_WORLD_TOOMANYVERTICES,
    E_GE_LAST
};

// "NAME : message" of a world code, in the formatter's own static buffer.
const GeChar *_gpWorldErrorFormatMessage(GeInt32 code, ...);

#define GPWORLDERROR(...) GEMODULEERROR(gpWORLDPLUGINID, _gpWorldErrorFormatMessage, __VA_ARGS__)

#endif
