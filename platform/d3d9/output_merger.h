// output_merger.h - the last pixel stages of the software Direct3D 9 device:
// fog (per-vertex factor or per-pixel table fog: linear, exp, exp2), alpha
// test, blending with the destination (every D3DBLEND_ factor and blend
// operation) and the colour write with its channel mask, for each render
// target layout the device draws into.
#ifndef PLATFORM_D3D9_OUTPUT_MERGER_H
#define PLATFORM_D3D9_OUTPUT_MERGER_H

#include "pixel_state.h"

namespace sw {

// Blends s.current towards the fog colour.
void applyFog(const PixelState& ps, int n, PixelScratch& s);

// Clears mask entries whose alpha fails the alpha test.
void alphaTest(const PixelState& ps, int n, const PixelScratch& s, uint8_t* mask);

// Blends (when enabled) and writes s.current for the pixels in the mask.
void writeColor(const PixelState& ps, int x, int y, int n, PixelScratch& s);

}  // namespace sw

#endif
