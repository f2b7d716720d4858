// gprandom.h - the random-number plugin: a seeded additive lagged generator
// (lags 31 and 3 over 31 words) per engine instance, giving 31-bit numbers.
//
//   GpRandomPluginAttach();   // before GeEngineOpen
//   ...                       // after GeEngineStart
//   GpRandomSeed(1234);
//   GeUInt32 roll = GpRandom() % 6;
#ifndef GPRANDOM_H
#define GPRANDOM_H

#include "geengine.h"

#define gpRANDOMPLUGINID 0x10C
// The generator restarts from this value whenever the engine starts.
#define gpRANDOMDEFAULTSEED 0x9A319039u
#define gpRANDOMSTATEWORDS 31

// The plugin's block in the engine instance.
struct GpRandomGlobals
{
    GeUInt32 *state; // gpRANDOMSTATEWORDS words; NULL while the engine is stopped
    GeUInt32 *front; // receives the next sum
    GeUInt32 *rear;  // added to it; always 3 words behind front
    GeUInt32 *end;   // one past the last word of state
};

BOOL GpRandomPluginAttach(void);
// Both need a started engine.
void GpRandomSeed(GeUInt32 seed);
GeUInt32 GpRandom(void);

#endif
