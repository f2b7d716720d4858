// nodeD3D9VertexShaderAllInOne.h - the vertex-shader bodies of the Direct3D 9
// atomic and world-sector all-in-one nodes: each instances its object like
// its fixed-function sister, then draws every mesh with a generated shader,
// uploading the world-view-projection matrix and the lights once and the
// material, fog and morph constants when they change. A node using one keeps
// a GxD3D9VertexShaderAllInOneCallbacks as its private data; no pipeline of
// the engine installs them.
#ifndef NODED3D9VERTEXSHADERALLINONE_H
#define NODED3D9VERTEXSHADERALLINONE_H

#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"

BOOL _gxD3D9VertexShaderAtomicAllInOneNode(GxPipelineNode *self, const GxNodeBodyParams *params);
// Sector vertices are in world space: the active world is the identity.
BOOL _gxD3D9VertexShaderWorldSectorAllInOneNode(GxPipelineNode *self, const GxNodeBodyParams *params);

#endif
