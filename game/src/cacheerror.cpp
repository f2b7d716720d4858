// cacheerror.cpp - the caches' reports on standard error.
#include "src/cacheerror.h"

#include <cstdio>

#include "plcore/geerror.h"

void CacheClearEngineError()
{
    // The pending error is fetched and dropped, which is how the header clears it before a read.
    GeError pending;
    GeErrorGet(&pending);
}

void CacheReportUnreadable(const char *what, const char *path)
{
    GeError error;
    GeErrorGet(&error);
    fprintf(stderr, "PiloTumbo: %s \"%s\" cannot be read (engine error 0x%08X of plugin 0x%X)\n", what, path,
            (unsigned)error.errorCode, (unsigned)error.pluginID);
}

void CacheReportRefused(const char *what, const char *path, const char *reason)
{
    // The path is printed with at most 300 characters, so an overlong path still gives a bounded
    // line.
    fprintf(stderr, "PiloTumbo: %s \"%.*s\" is refused: %s\n", what, 300, path, reason);
}
