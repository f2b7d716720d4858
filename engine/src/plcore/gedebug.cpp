// gedebug.cpp - the debug channel: formats reports as
// "file(line): TYPE: function: message" and hands them to the installed
// handler; the handler banner, the trace state and two operating-system
// helpers (absolute paths, the local time text).
#include "plcore/gedebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "geengine.h"

GeChar _geDebugTextBuffer[geDEBUGTEXTBUFFERSIZE];

static const GeChar *const debugTypeNames[] = {"ASSERT", "ERROR", "MESSAGE", "TRACE"};

// Texts from callers may be NULL; printf must never see one.
static const GeChar *TextOrNull(const GeChar *text)
{
    return text ? text : "(null)";
}

void _geDebugReport(GeDebugMessageType type, const GeChar *file, GeInt32 line,
                    const GeChar *funcName, const GeChar *message)
{
    GeChar text[geDEBUGREPORTBUFFERSIZE];

    if (type >= geDEBUGMESSAGETYPEASSERT && type <= geDEBUGMESSAGETYPETRACE)
    {
        // Bounded: file names and messages may come from data.
        snprintf(text, sizeof(text), "%s(%d): %s: %s: %s", TextOrNull(file), (int)line,
                 debugTypeNames[type - geDEBUGMESSAGETYPEASSERT], TextOrNull(funcName),
                 TextOrNull(message));
    }
    else
    {
        snprintf(text, sizeof(text), "Invalid Type");
    }

    GeDebugHandler handler = GESRCGLOBAL(debugHandler);
    if (handler)
        handler(type, text);
}

GeDebugHandler GeDebugSetHandler(GeDebugHandler handler)
{
    GeDebugHandler oldHandler = GESRCGLOBAL(debugHandler);
    if (!handler || handler == oldHandler)
        return oldHandler;

    GESRCGLOBAL(debugHandler) = handler;

    GeChar timeText[256];
    if (_geOsGetTimeString(timeText, (GeInt32)sizeof(timeText)))
        timeText[strlen(timeText) - 1] = '\0'; // drop the line feed
    else
        timeText[0] = '\0';

    GeChar banner[320];
    snprintf(banner, sizeof(banner), "Gelvane %x debug output, %s", geLIBRARYVERSION,
             timeText);
    GeChar dashes[sizeof(banner)];
    size_t length = strlen(banner);
    memset(dashes, '-', length);
    dashes[length] = '\0';

    handler(geDEBUGMESSAGETYPEMESSAGE, " ");
    handler(geDEBUGMESSAGETYPEMESSAGE, banner);
    handler(geDEBUGMESSAGETYPEMESSAGE, dashes);
    handler(geDEBUGMESSAGETYPEMESSAGE, " ");
    return oldHandler;
}

GeInt32 GeDebugSetTraceState(GeInt32 state)
{
    GESRCGLOBAL(traceState) = state;
    return state;
}

const GeChar *_geDebugPrintf(const GeChar *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(_geDebugTextBuffer, sizeof(_geDebugTextBuffer), format, args);
    va_end(args);
    return _geDebugTextBuffer;
}

BOOL _geDebugOpen(void)
{
    GESRCGLOBAL(traceState) = 0;
    return TRUE;
}

BOOL _geDebugClose(void)
{
    return TRUE;
}

BOOL _geOsPathIsAbsolute(const GeChar *path)
{
    if (!path)
        return FALSE;
    // Both separators start a path at the root: a backslash, as the engine's
    // own paths are written, and a slash, as this system's are.
    if (path[0] == '\\' || path[0] == '/')
        return TRUE;
    GeChar c = path[0];
    return (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':') ? TRUE
                                                                                 : FALSE;
}

GeChar *_geOsGetTimeString(GeChar *buffer, GeInt32 bufferSize)
{
    // ctime's text is 24 characters and a line feed; the copy needs room for
    // those and the terminator.
    GeChar text[64];
    time_t now = time(NULL);
    if (!buffer || !ctime_r(&now, text))
        return NULL;
    size_t length = strlen(text);
    if (bufferSize <= 0 || length + 1 > (size_t)bufferSize)
        return NULL;
    memcpy(buffer, text, length + 1);
    return buffer;
}
