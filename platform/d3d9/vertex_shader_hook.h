// vertex_shader_hook.h - where programmable vertex processing plugs into the
// software Direct3D 9 device's drawing stages. While a vertex shader is
// bound, a draw hands its vertices to the registered runner instead of the
// fixed-function stage: the device's interpreter (shader_runner.h) unless a
// test registers another. With no runner registered such draws draw nothing
// (and succeed), and the device reports no vertex shaders.
//
// The runner writes, per vertex, the clip-space position (oPos) and the
// varyings of setup.layout: diffuse (oD0) and, where present, specular (oD1),
// the fog factor (oFog, 1 = no fog; an unwritten oFog gives full fog) and for each texture stage k with
// layout.tex[k] >= 0 its layout.texComponents[k] components of the output
// set setup.coords[k].set (oTn), the third being component
// setup.coords[k].divisor when that is not -1 (projected coordinates).
// Colours and the fog factor are clamped to [0, 1]. For point lists
// (`pointSizes` not NULL) it writes each vertex's size in pixels: oPts when
// the shader writes it, else setup.pointSize, unscaled, within
// [setup.pointMin, setup.pointMax]. It may run on several threads at once
// over disjoint ranges.
#ifndef PLATFORM_D3D9_VERTEX_SHADER_HOOK_H
#define PLATFORM_D3D9_VERTEX_SHADER_HOOK_H

#include "vertex_processing.h"

namespace sw {

class Device;

// Processes vertices [first, first + count) of `input` with the device's
// bound vertex shader and constants into `out` (vertexStride floats each)
// and, when not NULL, their point sizes into `pointSizes`.
typedef void (*VertexShaderRunner)(const Device& device, const VertexSetup& setup, const VertexInput& input,
                                   uint32_t first, uint32_t count, float* out, float* pointSizes);

// Registers the runner (NULL: none).
void setVertexShaderRunner(VertexShaderRunner runner);
VertexShaderRunner vertexShaderRunner();

}  // namespace sw

#endif
