// draw_setup.h - the one place where the software Direct3D 9 device's stored
// states become the routines and constants of a draw (derived state): the
// vertex set-up (transforms, lights, texture coordinates, fog, point sizes),
// the interpolated values a vertex carries, the pixel state (texture stages
// and samplers, fog, alpha test, depth and stencil, blending, the targets)
// and the span routine. Done once per draw, so no stage decides per pixel.
#ifndef PLATFORM_D3D9_DRAW_SETUP_H
#define PLATFORM_D3D9_DRAW_SETUP_H

#include "device.h"
#include "pixel_state.h"
#include "primitive_assembly.h"
#include "vertex_processing.h"

namespace sw {

struct DrawSetup {
    VertexSetup vertex;
    PixelState pixels;
    AssemblySetup assembly;     // all but the vertex arrays
};

// Fills `out` for a draw of `type` with the vertices of `input`. Returns
// false when nothing can be drawn (no colour target, an unsupported target
// format, an empty viewport).
bool prepareDraw(const Device& device, const VertexInput& input, D3DPRIMITIVETYPE type, DrawSetup* out);

}  // namespace sw

#endif
