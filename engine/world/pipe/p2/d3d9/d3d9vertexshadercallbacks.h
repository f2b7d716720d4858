// d3d9vertexshadercallbacks.h - the callback set of a vertex-shader
// all-in-one node and its defaults: begin fills the descriptor from the
// object, lighting gathers the object's lights into constant registers from
// c4 on, get-material-shader asks the cache, mesh render binds the material's
// texture and the shader and draws one mesh, end does nothing. Called per
// object in the order begin, lighting, (get-material-shader, mesh render) per
// mesh, end; the object type is 1 for an atomic and 0xFF for a world sector.
#ifndef D3D9VERTEXSHADERCALLBACKS_H
#define D3D9VERTEXSHADERCALLBACKS_H

#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"

typedef void (*GxD3D9VertexShaderBeginCallBack)(void *object, GeUInt32 type, GpD3D9VertexShaderDesc *desc);
// constants points at register 4; returns the address just past the last
// register written.
typedef GeReal *(*GxD3D9VertexShaderLightingCallBack)(void *object, GeUInt32 type, GeReal *constants,
                                                      GpD3D9VertexShaderDesc *desc);
typedef IDirect3DVertexShader9 *(*GxD3D9VertexShaderGetMaterialShaderCallBack)(
    const GpMaterial *material, GpD3D9VertexShaderDesc *desc, GpD3D9VertexShaderDispatch *dispatch);
typedef void (*GxD3D9VertexShaderMeshRenderCallBack)(GxD3D9ResEntryHeader *resEntryHeader,
                                                     GxD3D9InstanceData *instancedMesh,
                                                     const GpD3D9VertexShaderDesc *desc,
                                                     const GpD3D9VertexShaderDispatch *dispatch);
typedef void (*GxD3D9VertexShaderEndCallBack)(void *object, GeUInt32 type, GpD3D9VertexShaderDesc *desc);

// The private data of a vertex-shader all-in-one node.
struct GxD3D9VertexShaderAllInOneCallbacks
{
    GxD3D9AllInOneInstanceCallBack instance;
    GxD3D9VertexShaderBeginCallBack beginCallback;
    GxD3D9VertexShaderLightingCallBack lightingCallback;
    GxD3D9VertexShaderGetMaterialShaderCallBack getmaterialshaderCallback;
    GxD3D9VertexShaderMeshRenderCallBack meshRenderCallback;
    GxD3D9VertexShaderEndCallBack endCallback;
};

void _gxD3D9VertexShaderDefaultBeginCallBack(void *object, GeUInt32 type, GpD3D9VertexShaderDesc *desc);
GeReal *_gxD3D9VertexShaderDefaultLightingCallBack(void *object, GeUInt32 type, GeReal *constants,
                                                   GpD3D9VertexShaderDesc *desc);
IDirect3DVertexShader9 *_gxD3D9VertexShaderDefaultGetMaterialShaderCallBack(const GpMaterial *material,
                                                                            GpD3D9VertexShaderDesc *desc,
                                                                            GpD3D9VertexShaderDispatch *dispatch);
void _gxD3D9VertexShaderDefaultMeshRenderCallBack(GxD3D9ResEntryHeader *resEntryHeader,
                                                  GxD3D9InstanceData *instancedMesh,
                                                  const GpD3D9VertexShaderDesc *desc,
                                                  const GpD3D9VertexShaderDispatch *dispatch);
void _gxD3D9VertexShaderDefaultEndCallBack(void *object, GeUInt32 type, GpD3D9VertexShaderDesc *desc);

#endif
