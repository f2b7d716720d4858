// d3d9skinsse.cpp - the SSE blend loops. Each bone's matrix is a whole
// GeMatrix whose fourth column is zero, 16-byte aligned, so its rows load as
// vectors: the weighted rows are added into one matrix first, then the
// position and the normal are transformed once. The first weight is tested
// as an unsigned bit pattern against 1.0, later weights as floats against 0.
// Beside them, the processor-specific blend on the same rows, which
// transforms by each bone and adds the weighted results.
#include <xmmintrin.h>

#include <cstring>

#include "plugin/skin2/d3d9skin.h"

namespace {

// Four rows of four reals: right, up, at, pos.
struct Rows
{
    __m128 right, up, at, pos;
};

// Copies the float's bit pattern through memcpy rather than a pointer cast. For non-negative
// floats the unsigned order of the patterns follows their numeric order, so comparing patterns
// with Bits(1.0f) compares the values.
inline GeUInt32 Bits(GeReal value)
{
    GeUInt32 bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// _mm_load_ps needs a 16-byte aligned address, so every matrix handed to the loops must be
// aligned. The 16 floats are taken in memory order as the four rows.
inline Rows Load(const GeMatrix *m)
{
    const float *f = (const float *)m;
    return {_mm_load_ps(f), _mm_load_ps(f + 4), _mm_load_ps(f + 8), _mm_load_ps(f + 12)};
}

// indices packs four 8-bit palette positions, byte k for weight k. For indices 0x00030201 and k =
// 1, (indices >> 8) & 0xFF is 2, giving matrices + 2. Any byte value up to 255 can be produced.
inline const GeMatrix *Bone(const GeMatrix *matrices, GeUInt32 indices, GeInt32 k)
{
    return matrices + ((indices >> (8 * k)) & 0xFF);
}

// Starts the sum with the first weighted bone, so the rows need no zeroing before the later bones
// are added.
inline Rows Scaled(const GeMatrix *m, __m128 weight)
{
    const float *f = (const float *)m;
    return {_mm_mul_ps(_mm_load_ps(f), weight), _mm_mul_ps(_mm_load_ps(f + 4), weight),
            _mm_mul_ps(_mm_load_ps(f + 8), weight), _mm_mul_ps(_mm_load_ps(f + 12), weight)};
}

inline void AddScaled(Rows *sum, const GeMatrix *m, __m128 weight)
{
    const float *f = (const float *)m;
    sum->right = _mm_add_ps(sum->right, _mm_mul_ps(_mm_load_ps(f), weight));
    sum->up = _mm_add_ps(sum->up, _mm_mul_ps(_mm_load_ps(f + 4), weight));
    sum->at = _mm_add_ps(sum->at, _mm_mul_ps(_mm_load_ps(f + 8), weight));
    sum->pos = _mm_add_ps(sum->pos, _mm_mul_ps(_mm_load_ps(f + 12), weight));
}

// x, y and z of the vector into a GeV3d that need not be aligned.
inline void Store(GeV3d *out, __m128 value)
{
    // _mm_storel_pi writes lanes 0 and 1 as x and y. movehl moves lane 2 down for the single store
    // of z. Lane 3 is never written, so the four bytes after the GeV3d keep their value.
    _mm_storel_pi((__m64 *)out, value);
    _mm_store_ss(&out->z, _mm_movehl_ps(value, value));
}

// Computes x*right + y*up + z*at without the pos row, so a normal, being a direction, is not
// translated.
inline __m128 Linear(const Rows &m, const GeV3d &v)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.right, _mm_set1_ps(v.x)),
                                 _mm_mul_ps(m.up, _mm_set1_ps(v.y))),
                      _mm_mul_ps(m.at, _mm_set1_ps(v.z)));
}

inline void Transform(const Rows &m, const GeV3d &position, GeV3d *outPosition,
                      const GeV3d *normal, GeV3d *outNormal)
{
    // The position adds the pos row. The normal is read and written only when outNormal is set.
    Store(outPosition, _mm_add_ps(Linear(m, position), m.pos));
    if (outNormal)
        Store(outNormal, Linear(m, *normal));
}

// stride is in bytes, so positions and normals can sit interleaved in one vertex. With stride 32,
// each output moves 32 bytes on while the inputs stay packed and are indexed by v.
inline GeV3d *Next(GeV3d *out, GeUInt32 stride)
{
    return (GeV3d *)((GeUInt8 *)out + stride);
}

template <bool fourBones>
void BlendVertices(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                   const GeUInt32 *indices, const GeMatrix *matrices, GeV3d *outPositions,
                   const GeV3d *inPositions, GeV3d *outNormals, const GeV3d *inNormals,
                   GeUInt32 stride)
{
    const GeUInt32 one = Bits(1.0f);
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        const GpSkinMatrixWeights &w = weights[v];
        const GeUInt32 index = indices[v];
        Rows m;
        // A first weight of 1.0 (pattern 0x3F800000) or more means the vertex follows bone 0
        // alone. Its matrix is then used unscaled and the other weights are not read.
        if (Bits(w.w0) >= one)
            m = Load(Bone(matrices, index, 0));
        else
        {
            m = Scaled(Bone(matrices, index, 0), _mm_set1_ps(w.w0));
            // w1 is added without a test. A zero weight adds nothing, but byte 1 of the index
            // still has to name a readable matrix.
            AddScaled(&m, Bone(matrices, index, 1), _mm_set1_ps(w.w1));
            // With fourBones false this branch drops out, which gives the two-weight variant. w3
            // is looked at only when w2 is positive.
            if (fourBones && w.w2 > 0.0f)
            {
                AddScaled(&m, Bone(matrices, index, 2), _mm_set1_ps(w.w2));
                if (w.w3 > 0.0f)
                    AddScaled(&m, Bone(matrices, index, 3), _mm_set1_ps(w.w3));
            }
        }
        Transform(m, inPositions[v], outPositions, inNormals ? &inNormals[v] : NULL,
                  outNormals);
        outPositions = Next(outPositions, stride);
        if (outNormals)
            outNormals = Next(outNormals, stride);
    }
}

} // namespace

void _gpSkinIntelSSEMatrixBlend(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                const GeUInt32 *indices, const GeMatrix *matrices,
                                GeV3d *outPositions, const GeV3d *inPositions,
                                GeV3d *outNormals, const GeV3d *inNormals, GeUInt32 stride)
{
    BlendVertices<true>(numVertices, weights, indices, matrices, outPositions, inPositions,
                        outNormals, inNormals, stride);
}

void _gpSkinIntelSSEMatrixBlend2Weights(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                        const GeUInt32 *indices, const GeMatrix *matrices,
                                        GeV3d *outPositions, const GeV3d *inPositions,
                                        GeV3d *outNormals, const GeV3d *inNormals,
                                        GeUInt32 stride)
{
    BlendVertices<false>(numVertices, weights, indices, matrices, outPositions, inPositions,
                         outNormals, inNormals, stride);
}

// Each vertex takes the matrix named by the low byte of its index, unscaled; no weights are read.
void _gpSkinIntelSSEMatrixBlend1Weight(GeInt32 numVertices, const GeUInt32 *indices,
                                       const GeMatrix *matrices, GeV3d *outPositions,
                                       const GeV3d *inPositions, GeV3d *outNormals,
                                       const GeV3d *inNormals, GeUInt32 stride)
{
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        Transform(Load(Bone(matrices, indices[v], 0)), inPositions[v], outPositions,
                  inNormals ? &inNormals[v] : NULL, outNormals);
        outPositions = Next(outPositions, stride);
        if (outNormals)
            outNormals = Next(outNormals, stride);
    }
}

void _gpSkinIntelSSEMatrixBlend1Matrix(GeInt32 numVertices, const GeMatrix *matrix,
                                       GeV3d *outPositions, const GeV3d *inPositions,
                                       GeV3d *outNormals, const GeV3d *inNormals,
                                       GeUInt32 stride)
{
    // The single matrix is loaded once and shared by every vertex.
    const Rows m = Load(matrix);
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        Transform(m, inPositions[v], outPositions, inNormals ? &inNormals[v] : NULL,
                  outNormals);
        outPositions = Next(outPositions, stride);
        if (outNormals)
            outNormals = Next(outNormals, stride);
    }
}

void _gpSkinIntelx86MatrixBlend(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                const GeUInt32 *indices, const GeMatrix *matrices,
                                GeV3d *outPositions, const GeV3d *inPositions,
                                GeV3d *outNormals, const GeV3d *inNormals, GeUInt32 stride)
{
    const bool normals = outNormals && inNormals;
    // Walks from the last vertex to the first and writes each output at v * stride, so the order
    // of the walk does not move the pointers.
    for (GeInt32 v = numVertices - 1; v >= 0; v--)
    {
        const GeReal *w = &weights[v].w0;
        // As a signed integer, the pattern is at most 0 for +0.0, -0.0 and every negative weight.
        // Such a vertex is skipped, and its outputs keep what they held.
        if ((GeInt32)Bits(w[0]) <= 0)
            continue;
        const GeV3d &position = inPositions[v];
        __m128 outPosition = _mm_setzero_ps(), outNormal = _mm_setzero_ps();
        // Stops at the first weight that is not positive. Weights 0.6, 0.4, 0, 0.2 blend only
        // bones 0 and 1.
        for (GeInt32 k = 0; k < 4 && (GeInt32)Bits(w[k]) > 0; k++)
        {
            const Rows m = Load(Bone(matrices, indices[v], k));
            const __m128 weight = _mm_set1_ps(w[k]);
            // Each bone transforms the position fully, pos row included. The weighted results are
            // summed rather than the matrices.
            outPosition = _mm_add_ps(
                outPosition, _mm_mul_ps(weight, _mm_add_ps(Linear(m, position), m.pos)));
            if (normals)
                outNormal = _mm_add_ps(outNormal, _mm_mul_ps(weight, Linear(m, inNormals[v])));
        }
        // The cast to size_t keeps v * stride from wrapping in 32 bits on large buffers.
        Store((GeV3d *)((GeUInt8 *)outPositions + (size_t)v * stride), outPosition);
        if (normals)
            Store((GeV3d *)((GeUInt8 *)outNormals + (size_t)v * stride), outNormal);
    }
}

void _gpSkinIntelx86ConfirmConstants(void)
{
}
