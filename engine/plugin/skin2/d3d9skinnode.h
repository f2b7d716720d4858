// d3d9skinnode.h - the skinned pipeline's one node: per skinned atomic it
// instances the geometry when needed, blends the vertices into stream 0 on
// the processor and draws them with the fixed-function pipeline, or draws a
// skin that fits the device's shader constants through a generated shader.
#ifndef D3D9SKINNODE_H
#define D3D9SKINNODE_H

#include "plugin/skin2/d3d9skinpipe.h"
#include "plugin/skin2/d3d9skinvs.h"

// The node's private data: the fixed-function callbacks, then the
// vertex-shader set.
struct GpSkinD3D9NodeCallbacks
{
    GxD3D9AllInOneRenderCallBack render;
    GxD3D9AllInOneLightingCallBack lighting;
    GpSkinD3D9VertexShaderCallbacks vertexShader;
};

// The atomic is params->data; FALSE when instancing failed (the next draw
// tries again).
BOOL _geSkinD3D9AtomicAllInOneNode(GxPipelineNode *self, const GxNodeBodyParams *params);

#endif
