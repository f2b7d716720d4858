// failalloc.cpp - allocation failures on demand.
#include "support/failalloc.h"

// The hooks are plain functions with no context, so they share state through these statics; a
// second FailingAllocations would overwrite them.
static GeMemoryFunctions real;
static int remaining = 0;
static int refusalsLeft = 0;
static bool refused = false;

static bool Allow()
{
    // With allowed 2 and refusals 1, calls one and two succeed, call three fails, and later calls
    // succeed again; refusals 0 never fails.
    if (remaining > 0)
    {
        remaining--;
        return true;
    }
    if (refusalsLeft == 0)
        return true;
    refusalsLeft--;
    refused = true;
    return false;
}

static void *FailingMalloc(size_t size, GeUInt32 hint)
{
    return Allow() ? real.memMalloc(size, hint) : nullptr;
}

static void *FailingRealloc(void *mem, size_t size, GeUInt32 hint)
{
    return Allow() ? real.memRealloc(mem, size, hint) : nullptr;
}

static void *FailingCalloc(size_t count, size_t size, GeUInt32 hint)
{
    return Allow() ? real.memCalloc(count, size, hint) : nullptr;
}

FailingAllocations::FailingAllocations(int allowed, int refusals)
{
    saved = GESRCGLOBAL(memoryFunctions);
    // Allowed calls are forwarded to the functions that were installed before.
    real = saved;
    remaining = allowed;
    refusalsLeft = refusals;
    refused = false;
    GESRCGLOBAL(memoryFunctions).memMalloc = FailingMalloc;
    GESRCGLOBAL(memoryFunctions).memRealloc = FailingRealloc;
    GESRCGLOBAL(memoryFunctions).memCalloc = FailingCalloc;
}

FailingAllocations::~FailingAllocations()
{
    GESRCGLOBAL(memoryFunctions) = saved;
}

bool FailingAllocations::Refused() const
{
    return refused;
}
