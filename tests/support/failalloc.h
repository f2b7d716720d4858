// failalloc.h - makes the engine's allocations fail from a chosen one on,
// for the tests of what the engine does when memory runs out.
#ifndef TESTS_SUPPORT_FAILALLOC_H
#define TESTS_SUPPORT_FAILALLOC_H

#include <climits>

#include "geengine.h"

// While alive, allocations (malloc, realloc, calloc of the engine instance)
// succeed `allowed` times and then fail: every one after, or only the next
// `refusals` ones; the previous functions come back at the end.
class FailingAllocations
{
public:
    explicit FailingAllocations(int allowed, int refusals = INT_MAX);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;

    // Whether an allocation was refused.
    bool Refused() const;

private:
    GeMemoryFunctions saved;
};

#endif
