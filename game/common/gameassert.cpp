// gameassert.cpp - the report of a failed game assertion.
#include "common/gameassert.h"

#include <cstdio>

void GameAssertFailed(const char *expression, const char *file, int line)
{
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
}

bool CheckWorld(const GpWorld *world, const char *operation)
{
    if (world == nullptr)
    {
        fprintf(stderr, "PiloTumbo: %s: there is no world\n", operation);
    }
    // The report prints only when the world is missing, so a caller tests and reports with one
    // call.
    return world != nullptr;
}
