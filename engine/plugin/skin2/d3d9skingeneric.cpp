// d3d9skingeneric.cpp - the generic blend loops in plain arithmetic, for
// processors without SSE. Each bone's matrix is three rows of four reals
// (right[r], up[r], at[r], pos[r]) in its 64-byte slot, so a coordinate is
// one dot product. The vertex is transformed by each weighted bone and the
// weighted results are added; weights are tested as signed integers.
#include <cstring>

#include "plugin/skin2/d3d9skin.h"

// Reads the real's bit pattern as a signed integer through memcpy, which avoids casting the
// pointer. Non-negative reals order as their integers do, so comparing with 1.0f's bits works.
// Negative weights and negative zero give integers that are not above 0.
static inline GeInt32 Bits(GeReal value)
{
    GeInt32 bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The three rows of the bone in byte k of the index word.
static inline const GeReal *Bone(const GeMatrix *matrices, GeUInt32 indices, GeInt32 k)
{
    // Byte k (0 to 3) selects one of 256 slots from the base. For example, indices 0x00030102 give
    // slot 2 for k = 0, slot 1 for k = 1 and slot 3 for k = 2.
    return (const GeReal *)(matrices + ((indices >> (8 * k)) & 0xFF));
}

static inline GeV3d Point(const GeReal *m, const GeV3d &p)
{
    // Each coordinate is one row dotted with (x, y, z, 1), so m[3], m[7] and m[11] carry the
    // translation. For example, a row of 1, 0, 0, 5 maps x = 2 to 7.
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
            m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

static inline GeV3d Vector(const GeReal *m, const GeV3d &n)
{
    // The same rows without their fourth element, so a normal is rotated and scaled but not
    // translated. The result is not renormalised.
    return {m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
            m[8] * n.x + m[9] * n.y + m[10] * n.z};
}

static inline void AddWeighted(GeV3d *sum, GeReal weight, const GeV3d &value)
{
    sum->x += weight * value.x;
    sum->y += weight * value.y;
    sum->z += weight * value.z;
}

static inline GeV3d *Next(GeV3d *out, GeUInt32 stride)
{
    // Advances by stride bytes rather than by elements, so outputs can be interleaved in one
    // vertex buffer, while the inputs are indexed as packed GeV3d arrays.
    return (GeV3d *)((GeUInt8 *)out + stride);
}

// Blends one vertex by bones 0 and 1 and, when allowed and weighted, 2 and
// 3; a first weight of 1 or more takes bone 0 alone.
template <bool fourBones>
static void BlendVertices(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                          const GeUInt32 *indices, const GeMatrix *matrices,
                          GeV3d *outPositions, const GeV3d *inPositions, GeV3d *outNormals,
                          const GeV3d *inNormals, GeUInt32 stride)
{
    // Computed once per call. A first weight whose bits are at least these takes bone 0 alone, so
    // a vertex weighted 1, 0, 0, 0 costs one transform instead of two.
    const GeInt32 one = Bits(1.0f);
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        const GpSkinMatrixWeights &w = weights[v];
        const GeUInt32 index = indices[v];
        const GeReal *m0 = Bone(matrices, index, 0);
        if (Bits(w.w0) >= one)
        {
            *outPositions = Point(m0, inPositions[v]);
            if (outNormals)
                *outNormals = Vector(m0, inNormals[v]);
        }
        else
        {
            // In this branch, bones 0 and 1 are always summed, even when w1 is zero, because only
            // the third and fourth weights are tested.
            const GeReal *m1 = Bone(matrices, index, 1);
            GeV3d position = {0, 0, 0}, normal = {0, 0, 0};
            AddWeighted(&position, w.w0, Point(m0, inPositions[v]));
            AddWeighted(&position, w.w1, Point(m1, inPositions[v]));
            if (outNormals)
            {
                AddWeighted(&normal, w.w0, Vector(m0, inNormals[v]));
                AddWeighted(&normal, w.w1, Vector(m1, inNormals[v]));
            }
            // Bone 3 is tested only inside bone 2's test, so a third weight of zero skips the
            // fourth even when it is weighted. For example, weights 0.5, 0.3, 0.2, 0 add three
            // products.
            if (fourBones && Bits(w.w2) > 0)
            {
                const GeReal *m2 = Bone(matrices, index, 2);
                AddWeighted(&position, w.w2, Point(m2, inPositions[v]));
                if (outNormals)
                    AddWeighted(&normal, w.w2, Vector(m2, inNormals[v]));
                if (Bits(w.w3) > 0)
                {
                    const GeReal *m3 = Bone(matrices, index, 3);
                    AddWeighted(&position, w.w3, Point(m3, inPositions[v]));
                    if (outNormals)
                        AddWeighted(&normal, w.w3, Vector(m3, inNormals[v]));
                }
            }
            *outPositions = position;
            if (outNormals)
                *outNormals = normal;
        }
        // Both output pointers move on once per vertex, whichever branch wrote it, which keeps
        // them in step with v.
        outPositions = Next(outPositions, stride);
        if (outNormals)
            outNormals = Next(outNormals, stride);
    }
}

void _gpD3D9SkinGenericMatrixBlend(GeInt32 numVertices, const GpSkinMatrixWeights *weights,
                                   const GeUInt32 *indices, const GeMatrix *matrices,
                                   GeV3d *outPositions, const GeV3d *inPositions,
                                   GeV3d *outNormals, const GeV3d *inNormals, GeUInt32 stride)
{
    BlendVertices<true>(numVertices, weights, indices, matrices, outPositions, inPositions,
                        outNormals, inNormals, stride);
}

void _gpD3D9SkinGenericMatrixBlend2Weights(GeInt32 numVertices,
                                           const GpSkinMatrixWeights *weights,
                                           const GeUInt32 *indices, const GeMatrix *matrices,
                                           GeV3d *outPositions, const GeV3d *inPositions,
                                           GeV3d *outNormals, const GeV3d *inNormals,
                                           GeUInt32 stride)
{
    // The same loop with the third and fourth bones compiled out, so only w0 and w1 are ever read.
    BlendVertices<false>(numVertices, weights, indices, matrices, outPositions, inPositions,
                         outNormals, inNormals, stride);
}

void _gpD3D9SkinGenericMatrixBlend1Weight(GeInt32 numVertices, const GeUInt32 *indices,
                                          const GeMatrix *matrices, GeV3d *outPositions,
                                          const GeV3d *inPositions, GeV3d *outNormals,
                                          const GeV3d *inNormals, GeUInt32 stride)
{
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        // Only byte 0 of each index word is used and no weight is read, so each vertex takes its
        // one bone at full weight.
        const GeReal *m = Bone(matrices, indices[v], 0);
        *outPositions = Point(m, inPositions[v]);
        outPositions = Next(outPositions, stride);
        if (outNormals)
        {
            *outNormals = Vector(m, inNormals[v]);
            outNormals = Next(outNormals, stride);
        }
    }
}

void _gpD3D9SkinGenericMatrixBlend1Matrix(GeInt32 numVertices, const GeMatrix *matrix,
                                          GeV3d *outPositions, const GeV3d *inPositions,
                                          GeV3d *outNormals, const GeV3d *inNormals,
                                          GeUInt32 stride)
{
    // One matrix serves every vertex. It is read in the same three-row layout as the palette
    // slots.
    const GeReal *m = (const GeReal *)matrix;
    for (GeInt32 v = 0; v < numVertices; v++)
    {
        *outPositions = Point(m, inPositions[v]);
        outPositions = Next(outPositions, stride);
        if (outNormals)
        {
            *outNormals = Vector(m, inNormals[v]);
            outNormals = Next(outNormals, stride);
        }
    }
}
