// failalloc.h - makes the engine's allocations fail from a chosen one on,
// for the tests of what the world layer does when memory runs out.
#ifndef TESTS_ENGINE_WORLD_FAILALLOC_H
#define TESTS_ENGINE_WORLD_FAILALLOC_H

#include "geengine.h"

// While alive, allocations (malloc, realloc, calloc of the engine instance)
// succeed `allowed` times and then fail; the previous functions come back at
// the end.
class FailingAllocations
{
public:
    explicit FailingAllocations(int allowed);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;

    // Whether an allocation was refused.
    bool Refused() const;

private:
    GeMemoryFunctions saved;
};

#endif
