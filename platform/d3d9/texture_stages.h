// texture_stages.h - the fixed-function texture stage cascade of the software
// Direct3D 9 device: per stage, sample its texture when an argument needs it,
// then run the colour and alpha operations on their arguments (diffuse,
// current, texture, texture factor, specular, temp; complement and alpha
// replicate), writing to CURRENT or TEMP; at the end add the specular colour.
// A stage without a texture does no texturing: the draw set-up turns each
// operation that would read the texture into a pass-through of CURRENT, so
// untextured geometry keeps its vertex colour and alpha.
#ifndef PLATFORM_D3D9_TEXTURE_STAGES_H
#define PLATFORM_D3D9_TEXTURE_STAGES_H

#include "pixel_state.h"

namespace sw {

// Runs the stages on n pixels whose varyings, q and w are in `s`; leaves the
// colour in s.current.
void runTextureStages(const PixelState& ps, const PrimitiveSetup& prim, int n, PixelScratch& s);

// Samples stage k's texture for n pixels into s.texel (r, g, b, a in [0, 1]).
void sampleStageTexels(const PixelState& ps, int k, const PrimitiveSetup& prim, int n, PixelScratch& s);

// Samples stage k's texture for n pixels at coordinates a shader worked out
// (u, v, and r for a cube map) into s.texel. Such coordinates have no
// screen gradients: the magnification filter reads the largest level.
void sampleStageTexelsAt(const PixelState& ps, int k, int n, const float* u, const float* v, const float* r,
                         PixelScratch& s);

}  // namespace sw

#endif
