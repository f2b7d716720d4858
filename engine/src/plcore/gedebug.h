// gedebug.h - the engine's one debug channel: reports of assertions, errors
// and messages, formatted as "file(line): TYPE: function: message" and handed
// to the installed handler (dropped while none is installed).
//
// How a module reports (each is one statement at the site; execution goes on):
//
//   GEASSERT(size >= 0);                      // ASSERT "size >= 0" when false
//   GEMESSAGE("unspecified alignment, defaulting to %d", 4);
//   GEERROR(E_GE_NOMEM, (GeInt32)bytes);      // see geerror.h: records and
//   return NULL;                              // reports, then fail your way
#ifndef GEDEBUG_H
#define GEDEBUG_H

#include "plcore/getypes.h"

enum GeDebugMessageType : GeInt32
{
    geNADEBUGMESSAGETYPE = 0,
    geDEBUGMESSAGETYPEASSERT = 1,
    geDEBUGMESSAGETYPEERROR = 2,
    geDEBUGMESSAGETYPEMESSAGE = 3,
    geDEBUGMESSAGETYPETRACE = 4
};

// The handler receives the type as it was passed in and the formatted text.
typedef void (*GeDebugHandler)(GeDebugMessageType type, const GeChar *message);

// Size of the buffer a report is formatted into; longer texts are truncated.
#define geDEBUGREPORTBUFFERSIZE 512

void _geDebugReport(GeDebugMessageType type, const GeChar *file, GeInt32 line,
                    const GeChar *funcName, const GeChar *message);
GeDebugHandler GeDebugSetHandler(GeDebugHandler handler);
GeInt32 GeDebugSetTraceState(GeInt32 state);

// The static text buffer of _geDebugPrintf and _geErrorFormatMessage.
#define geDEBUGTEXTBUFFERSIZE 1024
extern GeChar _geDebugTextBuffer[geDEBUGTEXTBUFFERSIZE];

// Formats into the static text buffer shared with _geErrorFormatMessage and
// returns it; the text is valid until the next call of either.
const GeChar *_geDebugPrintf(const GeChar *format, ...)
    __attribute__((format(printf, 1, 2)));

BOOL _geDebugOpen(void);
BOOL _geDebugClose(void);

// Operating-system helpers of the debug module.
BOOL _geOsPathIsAbsolute(const GeChar *path);
GeChar *_geOsGetTimeString(GeChar *buffer, GeInt32 bufferSize);

// Report macros. The function name comes from __func__, the message of an
// assertion is the text of the condition.
#define GEASSERT(condition)                                                  \
    do {                                                                     \
        if (!(condition))                                                    \
            _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__,     \
                           __func__, #condition);                            \
    } while (0)

// An assertion whose failure also returns failValue from the calling function,
// for checks where going on would touch invalid memory.
#define GECHECK(condition, failValue)                                        \
    do {                                                                     \
        if (!(condition))                                                    \
        {                                                                    \
            _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__,     \
                           __func__, #condition);                            \
            return failValue;                                                \
        }                                                                    \
    } while (0)

#define GEMESSAGE(...)                                                       \
    _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, __func__,  \
                   _geDebugPrintf(__VA_ARGS__))

#endif
