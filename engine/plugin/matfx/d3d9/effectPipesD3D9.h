// effectPipesD3D9.h - the material effects on Direct3D 9: the atomic and
// sector effect pipelines (copies of the world's all-in-one pipelines with
// their own instance and render callbacks), the device capabilities the
// render paths consult,
// and the platform hooks of the effect set-up (dual-texture blend states,
// the bumped-texture build, which refuses compressed textures).
#ifndef EFFECTPIPESD3D9_H
#define EFFECTPIPESD3D9_H

#include "plugin/matfx/gpmatfx.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"

enum GpMatFXD3D9Pipeline
{
    gpNAMATFXD3D9PIPELINE = 0,
    gpMATFXD3D9ATOMICPIPELINE = 1,
    gpMATFXD3D9WORLDSECTORPIPELINE = 2,
    gpMATFXD3D9PIPELINEMAX = 3
};

// What the render paths know of the device, read when the pipelines are made.
struct MatFXD3D9Caps
{
    GeUInt32 maxTextureBlendStages;
    BOOL twoTextures;        // MaxSimultaneousTextures >= 2
    BOOL multiplyAdd;        // D3DTOP_MULTIPLYADD
    BOOL modulate2x;         // D3DTOP_MODULATE2X
    BOOL usePixelShaders;    // pixel-shader version 1.1 or later
    // One-time validations of doubtful single-pass set-ups.
    BOOL validateModulate2x;
    BOOL validateEnvAdd;
    BOOL envAddValidated;
};
extern MatFXD3D9Caps _gpMatFXD3D9Caps;

// The effects' ps_1_1 programs (effectShadersD3D9.cpp); NULL where not made.
struct MatFXPixelShaders
{
    IDirect3DPixelShader9 *BumpMapPixelShader;
    IDirect3DPixelShader9 *EnvMapPixelShader;
    IDirect3DPixelShader9 *EnvMapNoBasePixelShader;
    IDirect3DPixelShader9 *BumpEnvMapPixelShader;
    IDirect3DPixelShader9 *BumpEnvMapAlphaPixelShader;
    IDirect3DPixelShader9 *BumpEnvMapNoAlphaPixelShader;
};
extern MatFXPixelShaders _gpMatFXPixelShaders;
// TRUE when all six were made; those that fail stay NULL.
BOOL _gpMatFXPixelShadersCreate(void);
void _gpMatFXPixelShadersDestroy(void);

BOOL _gpMatFXPipelinesCreate(void);
BOOL _gpMatFXPipelinesDestroy(void);
GpAtomic *_gpMatFXPipelineAtomicSetup(GpAtomic *atomic);
GpWorldSector *_gpMatFXPipelineWorldSectorSetup(GpWorldSector *sector);
GxPipeline *GpMatFXGetD3D9Pipeline(GeInt32 index);
BOOL _geD3D9MaterialMatFXHasBumpMap(const GpMaterial *material);

BOOL _gpMatFXSetupDualRenderState(GpMatFXEffectSlot *dualSlot, GeInt32 renderState);
GeTexture *_gpMatFXSetupBumpMapTexture(GeTexture *baseTexture, GeTexture *bumpTexture);

void _geD3D9AtomicMatFXRenderCallback(GeResEntry *entry, void *object, GeUInt8 type,
                                      GeUInt32 flags);

// Render paths, one mesh each.
// Black: no pixel shader, the mesh's vertex shader and its draw, no other
// state (the render callback has set the black stage beforehand).
void _gpMatFXD3D9AtomicMatFXRenderBlack(const GxD3D9ResEntryHeader *header,
                                        const GxD3D9InstanceData *mesh);
void _gpMatFXD3D9AtomicMatFXDefaultRender(const GxD3D9ResEntryHeader *header,
                                          const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                          GeTexture *baseTexture);
void _gpMatFXD3D9AtomicMatFXDualPassRender(const GxD3D9ResEntryHeader *header,
                                           const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                           GeTexture *baseTexture, GeTexture *dualTexture);
// slotIndex 0: the environment map is the material's only effect; 1: the
// environment pass over a bump map.
void _gpMatFXD3D9AtomicMatFXEnvRender(const GxD3D9ResEntryHeader *header,
                                      const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                      GeInt32 slotIndex, GeTexture *baseTexture,
                                      GeTexture *envTexture);
// Binds an environment texture to the stage with its coordinate generation:
// cube maps by camera-space reflection, sphere maps by camera-space normal,
// turned with the frame when there is one. A camera must be current.
void ApplyEnvMapTextureMatrix(GeTexture *texture, GeUInt32 stage, GeFrame *frame);
// The bump path's own vertex: D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE |
// D3DFVF_TEX2, the second coordinates shifted towards the light.
struct MatFXBumpVertex
{
    GeV3d position;
    GeV3d normal;
    GeUInt32 color;
    GeV2d uv;
    GeV2d shifted;
};
void _gpMatFXD3D9AtomicMatFXBumpMapRender(const GxD3D9ResEntryHeader *header,
                                          const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                          GeTexture *baseTexture, GeTexture *bumpedTexture,
                                          GeTexture *envTexture);
// One vertex per vertex of the mesh; FALSE when its arrays cannot be read.
BOOL CalculatePerturbedUVs(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh,
                           MatFXBumpVertex *destination);
// Environment map and dual texture for meshes drawn by generated vertex
// shaders (no pipeline of the engine installs them): the shader makes the
// coordinates; a second pass takes the cache's variant for it, which stays
// the mesh's shader.
void _gpMatFXD3D9VertexShaderAtomicEnvRender(const GxD3D9ResEntryHeader *header,
                                             GxD3D9InstanceData *mesh, GeTexture *baseTexture,
                                             GeTexture *envTexture,
                                             const GpD3D9VertexShaderDesc *desc);
void _gpMatFXD3D9VertexShaderAtomicDualRender(const GxD3D9ResEntryHeader *header,
                                              GxD3D9InstanceData *mesh, GeTexture *baseTexture,
                                              GeTexture *dualTexture,
                                              const GpD3D9VertexShaderDesc *desc,
                                              const GpD3D9VertexShaderDispatch *dispatch);
// The bump map by the pixel shaders, which must exist; the vertex shader
// makes the shifted coordinates (the base texture is not read).
void _gpMatFXD3D9VertexShaderAtomicBumpMapRender(const GxD3D9ResEntryHeader *header,
                                                 GxD3D9InstanceData *mesh, GeTexture *baseTexture,
                                                 GeTexture *bumpedTexture, GeTexture *envTexture);
// The mesh's vertex shader, then its draw.
void _gpMatFXD3D9DrawMesh(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh);
// A UV-transform matrix as the stage's 2D texture transform; nothing for
// NULL or an identity matrix.
void _gpMatFXApplyAnimTextureMatrix(GeUInt32 stage, const GeMatrix *matrix);

#endif
