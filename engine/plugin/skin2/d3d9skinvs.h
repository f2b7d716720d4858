// d3d9skinvs.h - vertex-shader skinning: the bone matrices go to the
// generated shader as constants (three registers per palette slot) and the
// vertex buffers stay static. The atomic is described to the world's shader
// generator with its weight count, its lights are fitted to the registers
// the bones leave, and the constants are uploaded mesh by mesh; a split skin
// uploads per mesh only the bones its runs name.
#ifndef D3D9SKINVS_H
#define D3D9SKINVS_H

#include "plugin/skin2/gpskin.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"

// The node's vertex-shader callbacks, all NULL on a device without the
// shader path.
struct GpSkinD3D9VertexShaderCallbacks
{
    GxD3D9VertexShaderBeginCallBack beginCallback;
    GxD3D9VertexShaderLightingCallBack lightingCallback;
    GxD3D9VertexShaderGetMaterialShaderCallBack getmaterialshaderCallback;
    GxD3D9VertexShaderMeshRenderCallBack meshRenderCallback;
    GxD3D9VertexShaderEndCallBack endCallback;
};

void _gpD3D9SkinVertexShaderBeginCallBack(void *object, GeUInt32 type,
                                          GpD3D9VertexShaderDesc *desc);
// Fills the matrix cache with the shader's rows (48 bytes per hierarchy
// node) unless it holds them for this hierarchy, frame and atomic frame.
void _gpD3D9SkinVertexShaderMatrixUpdate(GeReal *destination, GpAtomic *atomic,
                                         const GpSkin *skin);
// Draws the atomic's instanced meshes through generated shaders.
void _gpD3D9SkinVertexShaderAtomicRender(const GpSkinD3D9VertexShaderCallbacks *callbacks,
                                         GpAtomic *atomic, GeResEntry *entry, const GpSkin *skin,
                                         const GpHAnimHierarchy *hierarchy);

#endif
