// gesqrt.h - building and releasing the vector module's square-root tables
// (the lookups themselves, _geSqrt and _geInvSqrt, are declared in gevector.h).
#ifndef GESQRT_H
#define GESQRT_H

#include "plcore/getypes.h"

// Builds the square-root table, then the inverse table, into the module block.
// FALSE when an allocation fails (reported); a table already built stays in the
// block for _geSqrtTablesDestroy.
BOOL _geSqrtTablesCreate(void);

// Frees the inverse table and then the square-root table, each if present.
void _geSqrtTablesDestroy(void);

#endif
