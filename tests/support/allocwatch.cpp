// allocwatch.cpp - the engine's allocations measured on their way through.
#include "allocwatch.h"

#include <algorithm>

static GeMemoryFunctions real;
static size_t largest = 0;

static void *WatchedMalloc(size_t size, GeUInt32 hint)
{
    largest = std::max(largest, size);
    return real.memMalloc(size, hint);
}

static void *WatchedRealloc(void *mem, size_t size, GeUInt32 hint)
{
    largest = std::max(largest, size);
    return real.memRealloc(mem, size, hint);
}

static void *WatchedCalloc(size_t count, size_t size, GeUInt32 hint)
{
    // A product that overflows is as large as anything can be.
    size_t bytes = (size && count > (size_t)-1 / size) ? (size_t)-1 : count * size;
    largest = std::max(largest, bytes);
    return real.memCalloc(count, size, hint);
}

AllocationWatch::AllocationWatch()
{
    saved = GESRCGLOBAL(memoryFunctions);
    real = saved;
    largest = 0;
    GESRCGLOBAL(memoryFunctions).memMalloc = WatchedMalloc;
    GESRCGLOBAL(memoryFunctions).memRealloc = WatchedRealloc;
    GESRCGLOBAL(memoryFunctions).memCalloc = WatchedCalloc;
}

AllocationWatch::~AllocationWatch()
{
    GESRCGLOBAL(memoryFunctions) = saved;
}

size_t AllocationWatch::Largest() const
{
    return largest;
}
