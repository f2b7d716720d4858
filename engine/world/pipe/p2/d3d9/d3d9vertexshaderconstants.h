// d3d9vertexshaderconstants.h - uploads of the constant blocks that generated
// vertex shaders read, each at the register the shader's dispatch names:
// light colours scaled by a material's coefficients, the material colour,
// fog parameters, morph coefficients, and the texture, environment and bump
// matrices of the effects.
#ifndef D3D9VERTEXSHADERCONSTANTS_H
#define D3D9VERTEXSHADERCONSTANTS_H

#include "geframe.h"
#include "plcore/gecolor.h"
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"

// constants is the array the lighting callback filled, from register 4; its
// colours are scaled in place and uploaded from c4 to the end of the lights.
void _gpD3D9VertexShaderUpdateLightsColors(GeReal *constants, const GpD3D9VertexShaderDesc *desc,
                                           GeReal ambientCoef, GeReal diffuseCoef);
void _gpD3D9VertexShaderUpdateMaterialColor(const GeRGBA *color, const GpD3D9VertexShaderDispatch *dispatch);
void _gpD3D9VertexShaderUpdateFogData(const GpD3D9VertexShaderDesc *desc,
                                      const GpD3D9VertexShaderDispatch *dispatch);
void _gpD3D9VertexShaderUpdateMorphingCoef(GeReal t, const GpD3D9VertexShaderDispatch *dispatch);
void _gpD3DVertexShaderSetUVAnimMatrix(const GeMatrix *matrix, const GpD3D9VertexShaderDispatch *dispatch);
void _gpD3D9SkinVertexShaderSetEnvMatrix(GeFrame *frame, const GpD3D9VertexShaderDesc *desc,
                                         const GpD3D9VertexShaderDispatch *dispatch);
void _gpD3D9VertexShaderSetBumpMatrix(GeFrame *frame, GeReal factor, const GpD3D9VertexShaderDispatch *dispatch);

#endif
