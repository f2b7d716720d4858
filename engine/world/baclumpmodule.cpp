// baclumpmodule.cpp - the clump module (0x504): the clump plugin registry,
// the free-list parameters, and the module's open, which makes the atomic
// and clump free lists, and close, which destroys the clumps and then the
// atomics still alive at stop.
#include "world/baclump.h"

#include "world/bamodules.h"
#include "world/baworldplugin.h"

// Module state.
static GeInt32 clumpFreeListBlockSize = 128;
// These parameters are read only in _gpClumpOpen, so a change made while the module is open takes
// effect at the next open.
static GeInt32 clumpFreeListPreallocBlocks = 1;

static void ClumpTidyDestroyClump(void *clump, void *data);
static void ClumpTidyDestroyAtomic(void *atomic, void *data);

// ---------------------------------------------------------------------------
// Plugins and free-list parameters

GeInt32 GpClumpRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB)
{
    // Registration is only allowed while the module is closed, because the free-list entry size is
    // fixed from clumpTKList at open.
    GEASSERT(!clumpModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&clumpTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GpClumpRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&clumpTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GpClumpSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&clumpTKList, pluginID, alwaysCB);
}

GeInt32 GpClumpGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&clumpTKList, pluginID);
}

BOOL GpClumpValidatePlugins(const GpClump *clump)
{
    CLUMPASSERTS(clump);
    return _gePluginRegistryValidateObject(&clumpTKList, clump);
}

GeInt32 GpClumpSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    clumpFreeListBlockSize = blockSize;
    clumpFreeListPreallocBlocks = numBlocksToPreallocate;
    // Returns the block size it was given, not a status code.
    return blockSize;
}

// ---------------------------------------------------------------------------
// Module open and close

void *_gpClumpOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    clumpModule.globalsOffset = offset;
    GeInt32 atomicBlockSize, atomicPrealloc;
    _gpAtomicGetFreeListCreateParams(&atomicBlockSize, &atomicPrealloc);
    // The atomic free list is made here as well, sized by atomicTKList.objectSize with the atomic
    // module's parameters, so atomic plugins must also be registered before this open.
    GPCLUMPGLOBAL(atomicFreeList) = GeFreeListCreateAndPreallocateSpace(
        atomicTKList.objectSize, atomicBlockSize, (GeInt32)alignof(GpAtomic), atomicPrealloc, NULL,
        geMEMHINTENGINE | gpID_ATOMIC);
    if (!GPCLUMPGLOBAL(atomicFreeList))
        return NULL;
    GPCLUMPGLOBAL(clumpFreeList) = GeFreeListCreateAndPreallocateSpace(
        clumpTKList.objectSize, clumpFreeListBlockSize, (GeInt32)alignof(GpClump),
        clumpFreeListPreallocBlocks, NULL, geMEMHINTENGINE | gpID_CLUMP);
    // If the clump list cannot be made, the atomic list is destroyed and its global cleared, so a
    // failed open leaves no free list behind and the instance count unchanged.
    if (!GPCLUMPGLOBAL(clumpFreeList))
    {
        GeFreeListDestroy(GPCLUMPGLOBAL(atomicFreeList));
        GPCLUMPGLOBAL(atomicFreeList) = NULL;
        return NULL;
    }
    // Counted only on full success; CLUMPASSERTS and GpClumpCreate assert that this count is
    // nonzero.
    clumpModule.numInstances++;
    return instance;
}

void *_gpClumpClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // Clumps first (they destroy their atomics), then atomics in no clump.
    GeFreeListForAllUsed(GPCLUMPGLOBAL(clumpFreeList), ClumpTidyDestroyClump, NULL);
    GeFreeListForAllUsed(GPCLUMPGLOBAL(atomicFreeList), ClumpTidyDestroyAtomic, NULL);
    // Both lists are destroyed only after their live objects are gone, and then cleared.
    GeFreeListDestroy(GPCLUMPGLOBAL(atomicFreeList));
    GeFreeListDestroy(GPCLUMPGLOBAL(clumpFreeList));
    GPCLUMPGLOBAL(atomicFreeList) = NULL;
    GPCLUMPGLOBAL(clumpFreeList) = NULL;
    // After this, any clump call trips the module assert until the next open.
    clumpModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void ClumpTidyDestroyClump(void *clump, void *data)
{
    (void)data;
    // Adapts GpClumpDestroy to the free-list walk's callback shape, and likewise for atomics
    // below.
    GpClumpDestroy((GpClump *)clump);
}

static void ClumpTidyDestroyAtomic(void *atomic, void *data)
{
    (void)data;
    GpAtomicDestroy((GpAtomic *)atomic);
}
