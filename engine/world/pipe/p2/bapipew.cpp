// bapipew.cpp - default and platform pipelines of the world layer. The
// platform pipelines carry the world's plugin id; a default set by a caller
// stays the caller's, only the platform pipelines are made and destroyed here.
#include "world/pipe/p2/bapipew.h"

#include "plcore/gedebug.h"
#include "world/baworld.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "world/pipe/p2/d3d9/nodeD3D9AtomicAllInOne.h"
#include "world/pipe/p2/d3d9/nodeD3D9WorldSectorAllInOne.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"

// Module state.
namespace
{
constexpr GeUInt32 WORLDPLUGINID = 2;

// The current slots hold what the getters return, a caller's pipeline or a platform one. The
// platform slots hold the pipelines this file makes and destroys.
struct PipelineSlots
{
    GxPipeline *currentAtomicPipeline;
    GxPipeline *currentWorldSectorPipeline;
    GxPipeline *currentMaterialPipeline;
    GxPipeline *platformAtomicPipeline;
    GxPipeline *platformWorldSectorPipeline;
    GxPipeline *platformMaterialPipeline;
};

PipelineSlots slots;

GxPipeline *CreatePlatformPipeline(GxNodeDefinition *definition);
} // namespace

GxPipeline *GpAtomicSetDefaultPipeline(GxPipeline *pipeline)
{
    // NULL brings back the platform pipeline. Before the platform pipeline is made, or after it is
    // destroyed, that is NULL too, and the assert fires.
    slots.currentAtomicPipeline = pipeline ? pipeline : slots.platformAtomicPipeline;
    GEASSERT(NULL != slots.currentAtomicPipeline);
    return slots.currentAtomicPipeline;
}

GxPipeline *GpAtomicGetDefaultPipeline(void)
{
    return slots.currentAtomicPipeline;
}

GxPipeline *GpWorldSetDefaultSectorPipeline(GxPipeline *pipeline)
{
    slots.currentWorldSectorPipeline = pipeline ? pipeline : slots.platformWorldSectorPipeline;
    GEASSERT(NULL != slots.currentWorldSectorPipeline);
    return slots.currentWorldSectorPipeline;
}

GxPipeline *GpWorldGetDefaultSectorPipeline(void)
{
    return slots.currentWorldSectorPipeline;
}

GxPipeline *GpMaterialSetDefaultPipeline(GxPipeline *pipeline)
{
    slots.currentMaterialPipeline = pipeline ? pipeline : slots.platformMaterialPipeline;
    GEASSERT(NULL != slots.currentMaterialPipeline);
    return slots.currentMaterialPipeline;
}

GxPipeline *GpMaterialGetDefaultPipeline(void)
{
    return slots.currentMaterialPipeline;
}

GpWorldSector *GpWorldSectorSetPipeline(GpWorldSector *sector, GxPipeline *pipeline)
{
    GECHECK(sector, NULL);
    // Only a world sector takes a pipeline here; any other sector type trips the assert.
    GEASSERT(gpWORLDSECTORTYPE == sector->type);
    sector->pipeline = pipeline;
    return sector;
}

GpWorldSector *GpWorldSectorGetPipeline(GpWorldSector *sector, GxPipeline **pipeline)
{
    GECHECK(sector, NULL);
    GEASSERT(gpWORLDSECTORTYPE == sector->type);
    GECHECK(pipeline, NULL);
    *pipeline = sector->pipeline;
    return sector;
}

GpWorld *GpWorldSetSectorPipeline(GpWorld *world, GxPipeline *pipeline)
{
    GECHECK(world, NULL);
    world->pipeline = pipeline;
    return world;
}

GpWorld *GpWorldGetSectorPipeline(GpWorld *world, GxPipeline **pipeline)
{
    GECHECK(world, NULL);
    GECHECK(pipeline, NULL);
    *pipeline = world->pipeline;
    return world;
}

BOOL _gpWorldPipelineOpen(void)
{
    // All six slots start as NULL, so on the failure path the destroy functions see NULL for any
    // pipeline not yet made.
    slots = PipelineSlots();
    // The order is material, atomic, then sector, and the first FALSE stops the chain.
    if (_gpCreatePlatformMaterialPipelines() && _gpCreatePlatformAtomicPipelines() &&
        _gpCreatePlatformWorldSectorPipelines())
        return TRUE;
    GEMESSAGE("Failed to create platform-specific default atomic/world-sector/material pipelines");
    // Teardown runs in the reverse order of creation, and each destroy function skips a slot still
    // NULL.
    _gpDestroyPlatformWorldSectorPipelines();
    _gpDestroyPlatformAtomicPipelines();
    _gpDestroyPlatformMaterialPipelines();
    return FALSE;
}

void _gpWorldPipelineClose(void)
{
    // Close tears down in the same reverse order as the failure path of _gpWorldPipelineOpen.
    _gpDestroyPlatformWorldSectorPipelines();
    _gpDestroyPlatformAtomicPipelines();
    _gpDestroyPlatformMaterialPipelines();
}

BOOL _gpWorldPipeAttach(void)
{
    return TRUE;
}

BOOL _gpCreatePlatformAtomicPipelines(void)
{
    GxPipeline *pipeline = CreatePlatformPipeline(GxNodeDefinitionGetD3D9AtomicAllInOne());
    if (!pipeline)
        return FALSE;
    slots.platformAtomicPipeline = pipeline;
    // The new platform pipeline also becomes the current atomic default.
    GpAtomicSetDefaultPipeline(pipeline);
    // The shader cache opens only after the lights did.
    if (!_geD3D9LightsOpen())
        return FALSE;
    _gpD3D9VertexShaderCacheOpen();
    return TRUE;
}

BOOL _gpCreatePlatformWorldSectorPipelines(void)
{
    GxPipeline *pipeline = CreatePlatformPipeline(GxNodeDefinitionGetD3D9WorldSectorAllInOne());
    if (!pipeline)
        return FALSE;
    slots.platformWorldSectorPipeline = pipeline;
    GpWorldSetDefaultSectorPipeline(pipeline);
    return TRUE;
}

BOOL _gpCreatePlatformMaterialPipelines(void)
{
    return TRUE;
}

void _gpDestroyPlatformAtomicPipelines(void)
{
    // The lights and the shader cache that creation opened are closed here, and so is the dynamic
    // geometry list.
    _gpD3D9DynamicGeometryListClose();
    _gpD3D9VertexShaderCachePurge();
    _geD3D9LightsClose();
    slots.currentAtomicPipeline = slots.platformAtomicPipeline;
    // The check is needed because the failure path of the open may run before this pipeline was
    // made.
    if (slots.platformAtomicPipeline)
        _gxPipelineDestroy(slots.platformAtomicPipeline);
    slots.platformAtomicPipeline = NULL;
}

void _gpDestroyPlatformWorldSectorPipelines(void)
{
    slots.currentWorldSectorPipeline = slots.platformWorldSectorPipeline;
    if (slots.platformWorldSectorPipeline)
        _gxPipelineDestroy(slots.platformWorldSectorPipeline);
    slots.platformWorldSectorPipeline = NULL;
}

void _gpDestroyPlatformMaterialPipelines(void)
{
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
GxPipeline *CreatePlatformPipeline(GxNodeDefinition *definition)
{
    GxPipeline *pipeline = GxPipelineCreate();
    if (!pipeline)
        return NULL;
    // The plugin id is set before the pipeline is locked and built.
    pipeline->pluginId = WORLDPLUGINID;
    GxPipeline *locked = GxPipelineLock(pipeline);
    // The pipeline is a single node from the definition. If the lock or the fragment fails, the
    // half-built pipeline is destroyed and NULL returned.
    if (!locked || !GxLockedPipeAddFragment(locked, NULL, definition, (GxNodeDefinition *)NULL))
    {
        _gxPipelineDestroy(pipeline);
        return NULL;
    }
    GxPipeline *unlocked = GxLockedPipeUnlock(locked);
    // Unlocking should give back the pipeline that was locked. In a build without asserts, NULL
    // still leads to the pipeline being destroyed.
    GEASSERT(pipeline == unlocked);
    if (!unlocked)
    {
        _gxPipelineDestroy(pipeline);
        return NULL;
    }
    return pipeline;
}
} // namespace
