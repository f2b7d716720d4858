// pixel_pipeline.h - the span routines of the software Direct3D 9 device and
// the choice of one per draw. A span routine shades a run of covered pixels
// on one row in chunks: interpolation, early depth test, texture stages, fog,
// alpha test, depth and stencil, blending and the colour write, each stage
// present only when the draw's state needs it. The common states (Gouraud
// colour modulated by one 2D texture, with or without depth test and write,
// alpha test, alpha-over or additive blending, into a 32-bit target) get
// fused routines of their own, one per alpha source and blend.
#ifndef PLATFORM_D3D9_PIXEL_PIPELINE_H
#define PLATFORM_D3D9_PIXEL_PIPELINE_H

#include "pixel_state.h"

namespace sw {

// Sets ps.span to the routine for the draw's state; call once `ps` is filled.
void choosePixelRoutine(PixelState& ps);

}  // namespace sw

#endif
