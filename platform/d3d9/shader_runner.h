// shader_runner.h - the device's vertex-shader runner, registered behind the
// hook of vertex_shader_hook.h: binds the vertex's elements to the inputs
// the shader declares, runs the interpreter block by block and writes the
// outputs the draw's varyings need.
#ifndef PLATFORM_D3D9_SHADER_RUNNER_H
#define PLATFORM_D3D9_SHADER_RUNNER_H

#include "vertex_shader_hook.h"

namespace sw {

void runVertexShader(const Device& device, const VertexSetup& setup, const VertexInput& input, uint32_t first,
                     uint32_t count, float* out, float* pointSizes);

}  // namespace sw

#endif
