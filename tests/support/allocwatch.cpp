// allocwatch.cpp - the engine's allocations measured on their way through.
#include "allocwatch.h"

#include <algorithm>

// These are kept at file scope because the Watched functions get no pointer to a watch, so the
// figures belong to whichever watch was constructed last.
static GeMemoryFunctions real;
static size_t largest = 0;
static size_t total = 0;

// A realloc is recorded at its full new size, and total only ever grows, since freed memory is
// never subtracted.
static void Record(size_t bytes)
{
    largest = std::max(largest, bytes);
    total += bytes;
}

static void *WatchedMalloc(size_t size, GeUInt32 hint)
{
    Record(size);
    return real.memMalloc(size, hint);
}

static void *WatchedRealloc(void *mem, size_t size, GeUInt32 hint)
{
    Record(size);
    return real.memRealloc(mem, size, hint);
}

static void *WatchedCalloc(size_t count, size_t size, GeUInt32 hint)
{
    // A product that overflows is as large as anything can be.
    size_t bytes = (size && count > (size_t)-1 / size) ? (size_t)-1 : count * size;
    // For example, with count 2 and size just over half of SIZE_MAX, count exceeds SIZE_MAX /
    // size, which is 1, so SIZE_MAX is recorded; a size of 0 records 0.
    Record(bytes);
    return real.memCalloc(count, size, hint);
}

AllocationWatch::AllocationWatch()
{
    // The functions in place are saved before being replaced, so the watched ones forward to them
    // and the destructor can put them all back.
    saved = GESRCGLOBAL(memoryFunctions);
    real = saved;
    largest = 0;
    total = 0;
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

size_t AllocationWatch::Total() const
{
    return total;
}
