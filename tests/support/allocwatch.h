// allocwatch.h - records the largest single allocation the engine makes
// while it is alive, and the bytes of all of them, for the tests that a
// reader sizes memory by what a file holds rather than by what it claims.
#ifndef TESTS_SUPPORT_ALLOCWATCH_H
#define TESTS_SUPPORT_ALLOCWATCH_H

#include <cstddef>

#include "geengine.h"

// While alive, every malloc, realloc and calloc of the engine instance is
// measured; the previous functions come back at the end.
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch &) = delete;
    AllocationWatch &operator=(const AllocationWatch &) = delete;

    // The size in bytes of the largest allocation asked for so far.
    size_t Largest() const;
    // The bytes of every allocation asked for so far, added up.
    size_t Total() const;

private:
    GeMemoryFunctions saved;
};

#endif
