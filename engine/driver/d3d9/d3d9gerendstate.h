// d3d9gerendstate.h - the engine's device-independent render states on
// Direct3D 9: the driver block's set and get entries keep the engine value of
// each state and turn changes into Direct3D render, texture-stage and sampler
// states through the render-state cache; binding rasters and textures to
// texture stages, with alpha blending following stage 0's alpha.
#ifndef D3D9GERENDSTATE_H
#define D3D9GERENDSTATE_H

#include "driver/d3d9/d3d9types.h"
#include "driver/common/gerenderstate.h"

struct GeRaster;
struct GeTexture;

// The driver block's entries. The set value is one pointer-sized word; get
// writes a raster pointer for state 1 and a 32-bit value for the others.
BOOL _geD3D9GESetRenderState(GeRenderState state, void *value);
BOOL _geD3D9GEGetRenderState(GeRenderState state, void *value);

BOOL _geD3D9GESetRasterStage(GeRaster *raster, GeUInt32 stage);
GeRaster *_geD3D9GEGetRasterStage(GeUInt32 stage);
BOOL GeD3D9SetTexture(GeTexture *texture, GeUInt32 stage);
BOOL _geD3D9RenderStateIsVertexAlphaEnable(void);
// Stage 0 passes the diffuse colour and alpha through, modulated by the
// stage's texture when textured (colour, arguments, alpha, in that order).
void _geD3D9SetStage0Diffuse(BOOL textured);
// The same, textured when a raster is bound to the stage (immediate-mode
// drawing).
void _geD3D9SetStage0VertexColor(void);
// An address mode inside the address table (reported when not).
BOOL D3D9AddressModeInRange(GeInt32 addressMode);
// Alpha blending on or off, the alpha test following it.
void D3D9SetAlphaBlending(BOOL blend);
void _geD3D9SetTextureAnisotropyOffset(GeInt32 offset);

// The handlers, callable directly.
BOOL _geD3D9RenderStateTextureAddress(GeInt32 addressMode);
BOOL _geD3D9RenderStateTextureAddressU(GeInt32 addressMode);
BOOL _geD3D9RenderStateTextureAddressV(GeInt32 addressMode);
BOOL geD3D9RenderStateTexturePerspective(BOOL enable);
BOOL geD3D9RenderStateZTestEnable(BOOL enable);
BOOL geD3D9RenderStateShadeMode(GeInt32 shadeMode);
BOOL geD3D9RenderStateZWriteEnable(BOOL enable);
BOOL _geD3D9RenderStateTextureFilter(GeInt32 filterMode);
BOOL _geD3D9RenderStateSrcBlend(GeInt32 srcBlend);
BOOL _geD3D9RenderStateDestBlend(GeInt32 dstBlend);
BOOL _geD3D9RenderStateVertexAlphaEnable(BOOL enable);
BOOL geD3D9RenderStateBorderColor(GeUInt32 color);
BOOL geD3D9RenderStateFogEnable(BOOL enable);
BOOL geD3D9RenderStateFogColor(GeUInt32 color);
BOOL geD3D9RenderStateFogType(GeInt32 fogType);
BOOL geD3D9RenderStateFogDensity(GeReal density);
BOOL geD3D9RenderStateCullMode(GeInt32 cullMode);
BOOL _geD3D9RenderStateStencilEnable(BOOL enable);
BOOL _geD3D9RenderStateStencilFail(GeInt32 operation);
BOOL _geD3D9RenderStateStencilZFail(GeInt32 operation);
BOOL _geD3D9RenderStateStencilPass(GeInt32 operation);
BOOL _geD3D9RenderStateStencilFunction(GeInt32 function);
BOOL _geD3D9RenderStateStencilFunctionRef(GeUInt32 ref);
BOOL _geD3D9RenderStateStencilFunctionMask(GeUInt32 mask);
BOOL _geD3D9RenderStateStencilFunctionWriteMask(GeUInt32 mask);

#endif
