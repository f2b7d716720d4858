// vertexshaderpipe.cpp - the test's node definition around the atomic
// vertex-shader body.
#include "vertexshaderpipe.h"

#include "world/pipe/p2/d3d9/nodeD3D9AtomicAllInOne.h"
#include "world/pipe/p2/d3d9/nodeD3D9VertexShaderAllInOne.h"

namespace
{
// Fills the node's private callbacks block, sized by the definition below, with the atomic
// instance callback and the vertex-shader defaults; returning TRUE lets initialisation succeed.
BOOL VertexShaderNodeInit(GxPipelineNode *node)
{
    GxD3D9VertexShaderAllInOneCallbacks *callbacks = (GxD3D9VertexShaderAllInOneCallbacks *)node->privateData;
    callbacks->instance = D3D9AtomicDefaultInstanceCallback;
    callbacks->beginCallback = _gxD3D9VertexShaderDefaultBeginCallBack;
    callbacks->lightingCallback = _gxD3D9VertexShaderDefaultLightingCallBack;
    callbacks->getmaterialshaderCallback = _gxD3D9VertexShaderDefaultGetMaterialShaderCallBack;
    callbacks->meshRenderCallback = _gxD3D9VertexShaderDefaultMeshRenderCallBack;
    callbacks->endCallback = _gxD3D9VertexShaderDefaultEndCallBack;
    return TRUE;
}

// The definition gives a body function and an init function but no other methods, and private data
// the size of the callbacks block.
GxNodeDefinition vertexShaderNode = {
    "nodeD3D9VertexShaderAtomicAllInOne.gvl",
    {_gxD3D9VertexShaderAtomicAllInOneNode, NULL, NULL, VertexShaderNodeInit, NULL, NULL, NULL},
    {},
    sizeof(GxD3D9VertexShaderAllInOneCallbacks),
    FALSE,
    0};
} // namespace

GxPipeline *CreateVertexShaderAtomicPipeline(void)
{
    GxPipeline *pipeline = GxPipelineCreate();
    if (!pipeline)
        return NULL;
    // Locks the pipeline, adds the single node as a fragment and unlocks it; the && chain stops at
    // the first step that fails, after which the pipeline is destroyed and NULL returned.
    if (GxPipelineLock(pipeline) && GxLockedPipeAddFragment(pipeline, NULL, &vertexShaderNode, (GxNodeDefinition *)NULL) &&
        GxLockedPipeUnlock(pipeline))
        return pipeline;
    _gxPipelineDestroy(pipeline);
    return NULL;
}
