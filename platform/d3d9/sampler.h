// sampler.h - texture sampling of the software Direct3D 9 device: filtering
// (point, linear, mip point and mip linear), addressing (wrap, mirror, clamp,
// border, mirror once) and cube-map face selection, over texels already in
// 32-bit A8R8G8B8 form (the texture cache decodes every other format once).
//
// A draw chooses, per stage, the fetch routine for its filter and its pair of
// address modes, so the per-pixel loop carries no decisions about them.
// Texel centres sit at half-integer texel coordinates, as on the platform.
#ifndef PLATFORM_D3D9_SAMPLER_H
#define PLATFORM_D3D9_SAMPLER_H

#include <cstdint>

#include "platform/d3d9.h"

namespace sw {

constexpr int kMaxLevels = 16;

struct TexelLevel {
    const uint32_t* texels = nullptr;  // A8R8G8B8, rows of `width` texels
    int width = 0, height = 0;
};

// A texture ready to sample: one face for 2D textures, six for cube maps
// (+X, -X, +Y, -Y, +Z, -Z).
struct SampledTexture {
    bool cube = false;
    int levelCount = 0;
    TexelLevel levels[6][kMaxLevels];
};

typedef uint32_t (*LevelFetch)(const TexelLevel& level, float u, float v, uint32_t border);

struct SamplerSetup {
    const SampledTexture* texture = nullptr;
    LevelFetch magFetch = nullptr;
    LevelFetch minFetch = nullptr;
    int mipFilter = D3DTEXF_NONE;
    bool needsLod = false;      // false: always the magnification fetch on the first level
    int firstLevel = 0;         // the largest level sampled
    float lodBias = 0.0f;
    uint32_t border = 0;
    bool wrapLinear = false;    // linear filtering, wrap addressing, power-of-two levels
};

// Screen-space gradients of the q-multiplied coordinates (from the plane of
// each) and of q itself; they give each pixel's level of detail.
struct CoordGradients {
    float dx[3], dy[3];
    float dqdx, dqdy;
};

// Fills `setup` for a texture and the sampler's filter, address and level
// states; `firstLevel` is the largest level to sample (held to the last).
void prepareSampler(SamplerSetup* setup, const SampledTexture* texture, int magFilter,
                    int minFilter, int mipFilter, int addressU, int addressV, uint32_t border,
                    int firstLevel, float lodBias);

// Samples n (at most kChunk) pixels of a row of a 2D texture. u, v are the
// perspective-corrected coordinates, w the pixels' 1/q. Writes A8R8G8B8 texels.
void sample2D(const SamplerSetup& setup, int n, const float* u, const float* v, const float* w,
              const CoordGradients& g, uint32_t* out);

// Samples n pixels of a cube texture along the direction (s, t, r).
void sampleCube(const SamplerSetup& setup, int n, const float* s, const float* t, const float* r,
                const float* w, const CoordGradients& g, uint32_t* out);

// Blends two A8R8G8B8 colours: weight 0..256 of b.
inline uint32_t lerpTexel(uint32_t a, uint32_t b, uint32_t weight)
{
    uint32_t inv = 256 - weight;
    uint32_t rb = (((a & 0x00FF00FFu) * inv + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    uint32_t ag = (((a >> 8) & 0x00FF00FFu) * inv + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return rb | ag;
}

}  // namespace sw

#endif
