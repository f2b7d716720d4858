// bamodules.cpp - open and close of the world-layer modules that only
// record their block offset and count their instances.
#include "world/bamodules.h"

// Defines a module record with an open that keeps the offset and counts the
// instance, and a close that uncounts it.
#define COUNTINGMODULE(record, openName, closeName)                         \
    GeModuleInfo record;                                                    \
    void *openName(void *instance, GeInt32 offset, GeInt32 size)            \
    {                                                                       \
        (void)size;                                                         \
        record.globalsOffset = offset;                                      \
        record.numInstances++;                                              \
        return instance;                                                    \
    }                                                                       \
    void *closeName(void *instance, GeInt32 offset, GeInt32 size)           \
    {                                                                       \
        (void)offset;                                                       \
        (void)size;                                                         \
        record.numInstances--;                                              \
        return instance;                                                    \
    }

COUNTINGMODULE(sectorModule, _gpSectorOpen, _gpSectorClose)
COUNTINGMODULE(binWorldModule, _gpBinaryWorldOpen, _gpBinaryWorldClose)
COUNTINGMODULE(usageFlagModule, _gpD3D9UsageFlagOpen, _gpD3D9UsageFlagClose)

