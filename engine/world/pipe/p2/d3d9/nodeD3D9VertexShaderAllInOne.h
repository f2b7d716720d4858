// nodeD3D9VertexShaderAllInOne.h - the vertex-shader body of the Direct3D 9
// atomic all-in-one node: instances the atomic like the fixed-function node,
// then draws every mesh with a generated shader, uploading the
// world-view-projection matrix and the lights once and the material, fog and
// morph constants when they change. A node using it keeps a
// GxD3D9VertexShaderAllInOneCallbacks as its private data; no pipeline of
// the engine installs it.
#ifndef NODED3D9VERTEXSHADERALLINONE_H
#define NODED3D9VERTEXSHADERALLINONE_H

#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"

BOOL _gxD3D9VertexShaderAtomicAllInOneNode(GxPipelineNode *self, const GxNodeBodyParams *params);

#endif
