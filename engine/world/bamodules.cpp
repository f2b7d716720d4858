// bamodules.cpp - open and close of the world-layer modules that so far only
// record their block offset and count their instances.
#include "world/bamodules.h"

#include "world/pipe/p2/bapipew.h"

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
COUNTINGMODULE(worldObjModule, WorldObjectOpen, WorldObjectClose)
COUNTINGMODULE(usageFlagModule, _gpD3D9UsageFlagOpen, _gpD3D9UsageFlagClose)

// The world module's open makes the platform pipelines.
GeModuleInfo worldModule;

void *WorldOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    worldModule.globalsOffset = offset;
    if (!_gpWorldPipelineOpen())
        return NULL;
    worldModule.numInstances++;
    return instance;
}

void *WorldClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    _gpWorldPipelineClose();
    worldModule.numInstances--;
    return instance;
}
