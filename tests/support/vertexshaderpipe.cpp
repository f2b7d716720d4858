// vertexshaderpipe.cpp - the test's node definitions around the atomic and
// world-sector vertex-shader bodies.
#include "support/vertexshaderpipe.h"

#include "world/pipe/p2/d3d9/nodeD3D9AtomicAllInOne.h"
#include "world/pipe/p2/d3d9/nodeD3D9VertexShaderAllInOne.h"
#include "world/pipe/p2/d3d9/nodeD3D9WorldSectorAllInOne.h"

namespace
{
// The node's privateData is treated as a GxD3D9VertexShaderAllInOneCallbacks. The definitions
// below reserve that size as private data. Every callback slot is filled: the given instance
// callback plus the vertex-shader defaults.
void SetDefaults(GxPipelineNode *node, GxD3D9AllInOneInstanceCallBack instance)
{
    GxD3D9VertexShaderAllInOneCallbacks *callbacks = (GxD3D9VertexShaderAllInOneCallbacks *)node->privateData;
    callbacks->instance = instance;
    callbacks->beginCallback = _gxD3D9VertexShaderDefaultBeginCallBack;
    callbacks->lightingCallback = _gxD3D9VertexShaderDefaultLightingCallBack;
    callbacks->getmaterialshaderCallback = _gxD3D9VertexShaderDefaultGetMaterialShaderCallBack;
    callbacks->meshRenderCallback = _gxD3D9VertexShaderDefaultMeshRenderCallBack;
    callbacks->endCallback = _gxD3D9VertexShaderDefaultEndCallBack;
}

// Returning TRUE lets node set-up continue. The two init functions differ only in the instance
// callback they pass.
BOOL AtomicNodeInit(GxPipelineNode *node)
{
    SetDefaults(node, D3D9AtomicDefaultInstanceCallback);
    return TRUE;
}

BOOL SectorNodeInit(GxPipelineNode *node)
{
    SetDefaults(node, D3D9WorldSectorDefaultInstanceCallback);
    return TRUE;
}

// The second member is the node's method table. The vertex-shader body comes first and the init
// function fourth; the other slots are NULL.
GxNodeDefinition atomicNode = {"nodeD3D9VertexShaderAtomicAllInOne.gvl",
                               {_gxD3D9VertexShaderAtomicAllInOneNode, NULL, NULL, AtomicNodeInit, NULL, NULL, NULL},
                               {},
                               sizeof(GxD3D9VertexShaderAllInOneCallbacks),
                               FALSE,
                               0};

GxNodeDefinition sectorNode = {"nodeD3D9VertexShaderWorldSectorAllInOne.gvl",
                               {_gxD3D9VertexShaderWorldSectorAllInOneNode, NULL, NULL, SectorNodeInit, NULL, NULL,
                                NULL},
                               {},
                               sizeof(GxD3D9VertexShaderAllInOneCallbacks),
                               FALSE,
                               0};

// The three calls are chained by &&, so a fragment is added only to a locked pipeline, and the
// pipeline is unlocked only after the fragment was added.
GxPipeline *CreatePipeline(GxNodeDefinition *definition)
{
    GxPipeline *pipeline = GxPipelineCreate();
    if (!pipeline)
        return NULL;
    if (GxPipelineLock(pipeline) && GxLockedPipeAddFragment(pipeline, NULL, definition, (GxNodeDefinition *)NULL) &&
        GxLockedPipeUnlock(pipeline))
        return pipeline;
    // Any failure after creation destroys the pipeline, so callers get either a usable pipeline or
    // NULL.
    _gxPipelineDestroy(pipeline);
    return NULL;
}
} // namespace

GxPipeline *CreateVertexShaderAtomicPipeline(void)
{
    return CreatePipeline(&atomicNode);
}

GxPipeline *CreateVertexShaderSectorPipeline(void)
{
    return CreatePipeline(&sectorNode);
}
