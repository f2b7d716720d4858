// gpskinerr.cpp - the skin plugin's error texts: it raises only common
// codes, so its own table holds the closing entry alone.
#include <cstdarg>

#include "plugin/skin2/gpskin.h"

static const GeErrorText skinErrors[] = {{"E_GE_LAST", "Last Error"}};
static GeChar skinMessageBuffer[geDEBUGTEXTBUFFERSIZE];

const GeChar *_gpSkinErrorFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(skinMessageBuffer, sizeof(skinMessageBuffer), skinErrors,
                            sizeof(skinErrors) / sizeof(skinErrors[0]), (GeUInt32)code, args);
    va_end(args);
    return skinMessageBuffer;
}
