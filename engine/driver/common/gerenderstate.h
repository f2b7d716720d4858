// gerenderstate.h - the engine's device-independent render states: thirty
// numbered states set and read through the driver block of the open device.
#ifndef GERENDERSTATE_H
#define GERENDERSTATE_H

#include "gedevice.h"

// Engine render states.
enum GeRenderStateId
{
    geRENDERSTATETEXTURERASTER = 1,
    geRENDERSTATETEXTUREADDRESS = 2,
    geRENDERSTATETEXTUREADDRESSU = 3,
    geRENDERSTATETEXTUREADDRESSV = 4,
    geRENDERSTATETEXTUREPERSPECTIVE = 5,
    geRENDERSTATEZTESTENABLE = 6,
    geRENDERSTATESHADEMODE = 7,
    geRENDERSTATEZWRITEENABLE = 8,
    geRENDERSTATETEXTUREFILTER = 9,
    geRENDERSTATESRCBLEND = 10,
    geRENDERSTATEDESTBLEND = 11,
    geRENDERSTATEVERTEXALPHAENABLE = 12,
    geRENDERSTATEBORDERCOLOR = 13,
    geRENDERSTATEFOGENABLE = 14,
    geRENDERSTATEFOGCOLOR = 15,
    geRENDERSTATEFOGTYPE = 16,
    geRENDERSTATEFOGDENSITY = 17,
    geRENDERSTATECULLMODE = 20,
    geRENDERSTATESTENCILENABLE = 21,
    geRENDERSTATESTENCILFAIL = 22,
    geRENDERSTATESTENCILZFAIL = 23,
    geRENDERSTATESTENCILPASS = 24,
    geRENDERSTATESTENCILFUNCTION = 25,
    geRENDERSTATESTENCILFUNCTIONREF = 26,
    geRENDERSTATESTENCILFUNCTIONMASK = 27,
    geRENDERSTATESTENCILFUNCTIONWRITEMASK = 28,
    geRENDERSTATEALPHATESTFUNCTION = 29,
    geRENDERSTATEALPHATESTFUNCTIONREF = 30
};

// The value is one pointer-sized word (an integer, a pointer, a colour or the
// bits of a GeReal). Setting asserts that a camera is current.
BOOL GeRenderStateSet(GeRenderState state, void *value);
BOOL GeRenderStateGet(GeRenderState state, void *value);

#endif
