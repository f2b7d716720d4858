// raster_types.h - the plain data that flows between the drawing stages of the
// software Direct3D 9 device: processed vertices, their interpolated values
// ("varyings") and the layout a draw chooses for them; and the clamp to
// [0, 1] the vertex and pixel stages share.
//
// A processed vertex is a run of floats: four for the clip-space position,
// then the varyings the draw needs, packed in the order its VaryingLayout
// gives. After the viewport mapping the same run holds screen x, y, depth z
// and q = 1/w, and every varying is stored pre-multiplied by q so that the
// rasteriser can interpolate it linearly in screen space.
#ifndef PLATFORM_D3D9_RASTER_TYPES_H
#define PLATFORM_D3D9_RASTER_TYPES_H

#include <xmmintrin.h>

#include <cstdint>

namespace sw {

constexpr int kMaxStages = 8;         // texture stages and samplers
constexpr int kMaxTexCoords = 8;      // texture coordinate sets per vertex
constexpr int kMaxVaryings = 4 + 4 + 1 + kMaxStages * 4;
constexpr int kVertexFloats = 4 + kMaxVaryings;
constexpr int kChunk = 64;            // pixels a span routine handles per pass

// Where each interpolated value sits among a vertex's varyings (-1: absent).
struct VaryingLayout {
    int count = 4;          // floats after the position
    int diffuse = 0;        // r, g, b, a in [0, 1]; always present
    int specular = -1;      // r, g, b, a
    int fog = -1;           // vertex fog factor, 1 = no fog
    int tex[kMaxStages] = {-1, -1, -1, -1, -1, -1, -1, -1};  // per texture stage
    int texComponents[kMaxStages] = {};                     // 2, or 3 (cube maps, projected coordinates)
};

// Adds one varying block of n floats to the layout and returns its offset.
inline int addVarying(VaryingLayout& layout, int n)
{
    int at = layout.count;
    layout.count += n;
    return at;
}

// A colour channel or factor held to [0, 1]; NaN becomes 0, so that
// conversions to integers stay defined. maxss gives its second operand when
// the first is NaN or both are zeros, so -0 and NaN become +0, without a
// branch.
inline float clamp01(float x)
{
    __m128 held = _mm_min_ss(_mm_max_ss(_mm_set_ss(x), _mm_setzero_ps()), _mm_set_ss(1.0f));
    return _mm_cvtss_f32(held);
}

}  // namespace sw

#endif
