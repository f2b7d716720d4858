// baworlderr.cpp - the texts of the world layer's own error codes.
#include "world/baworlderr.h"

// The table is read by code, so entry i must hold the name and text of GpWorldError value i, in
// the enum's order and ending with the E_GE_LAST entry.
static const GeErrorText worldErrors[] = {
    {"E_GP_WORLD_INVSPHERE", "The sphere is invalid"},
    {"E_GP_WORLD_INVINTERSECTION", "Invalid Intersection type"},
    {"E_GP_WORLD_MATRANGE", "Material requested was not within a valid range"},
    {"E_GP_WORLD_CLUMPINWORLD", "Clump already in a World"},
    {"E_GP_WORLD_CLUMPNOTINWORLD", "Clump is not currently in a World"},
    {"E_GP_WORLD_ATOMICNOFRAME", "The atomic does not have a frame attached"},
    {"E_GP_WORLD_TOOMANYVERTICES", "There are too many vertices for this operation"},
    {"E_GE_LAST", "Last Error"},
};

// A code added to the enum without a text here, or a text without a code, stops the build.
static_assert(sizeof(worldErrors) / sizeof(worldErrors[0]) == (size_t)E_GE_LAST + 1,
              "one text per world code");

static GeChar worldMessageBuffer[geDEBUGTEXTBUFFERSIZE];

// Every call writes into the same static buffer, so each call overwrites the text that the
// previous call returned.
const GeChar *_gpWorldErrorFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(worldMessageBuffer, sizeof(worldMessageBuffer), worldErrors,
                            sizeof(worldErrors) / sizeof(worldErrors[0]), (GeUInt32)code, args);
    va_end(args);
    return worldMessageBuffer;
}
