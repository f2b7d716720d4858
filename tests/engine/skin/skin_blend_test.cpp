// Processor skinning: the eight blend loops against a per-vertex reference
// over a table of weight cases; the processor-specific blend against the
// generic loops, and the copy into the generic layout against the product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/skin2/d3d9skin.h"
#include "skintest.h"

namespace {

constexpr GeInt32 numBones = 6;

// An affine matrix of bone b: a rotation about a tilted axis, a scale and
// a translation, different for every bone.
GeMatrix BoneMatrix(GeInt32 b)
{
    // Bone b is built as a scale, then a rotation, then a translation, each combined after the one
    // before. For b = 2 that is a scale of (1.2, 0.9, 1), a rotation of 75 about the axis (0.3, 1,
    // 0.4) and a move of (2, -1, 2), so no two bones give the same matrix.
    GeMatrix m;
    GeMatrixSetIdentity(&m);
    const GeV3d scale = {1.0f + 0.1f * b, 1.0f - 0.05f * b, 1.0f};
    GeMatrixScale(&m, &scale, geCOMBINEREPLACE);
    const GeV3d axis = {0.3f, 1.0f, 0.2f * b};
    GeMatrixRotate(&m, &axis, 25.0f * (GeReal)(b + 1), geCOMBINEPOSTCONCAT);
    const GeV3d move = {(GeReal)b, -0.5f * b, 2.0f};
    GeMatrixTranslate(&m, &move, geCOMBINEPOSTCONCAT);
    return m;
}

// Slot k pairs weights[k] with bones[k], and every bone index must stay below numBones because it
// indexes the palette.
struct Vertex
{
    GeReal weights[4];
    GeUInt8 bones[4];
};

// Rows are read through Reference. A first weight of 1 or more counts as bone 0's slot alone at
// weight 1, so row 1 gives bone 3 at 1.0 and ignores the -0.5. Row 3 has a zero second weight but
// a non-zero third, so the full loop sums 0.5 of bone 0, 0 of bone 5 and 0.5 of bone 3.
const Vertex cases[] = {
    {{1.0f, 0, 0, 0}, {2, 0, 0, 0}},          // bone 0 alone
    {{1.5f, -0.5f, 0, 0}, {3, 1, 0, 0}},      // a first weight above 1 too
    {{0.5f, 0.5f, 0, 0.3f}, {1, 4, 5, 2}},    // w3 is never looked at after a zero w2
    {{0.5f, 0, 0.5f, 0}, {0, 5, 3, 1}},       // bone 1 weighted 0, bone 2 added
    {{0.4f, 0.3f, 0.2f, 0.1f}, {5, 4, 3, 2}}, // all four
    {{0.7f, 0.2f, 0.1f, 0}, {1, 2, 0, 4}},
    {{0.6f, 0.4f, 0, 0}, {4, 4, 1, 1}},
};

// Each value selects one pair of blend functions in RunLoop, and Reference uses it to decide how
// many slots it sums.
enum Loop
{
    full,
    twoWeights,
    oneWeight,
    oneMatrix
};

// What each loop must give for one vertex, in doubles.
void Reference(Loop loop, const Vertex &vertex, const GeV3d &p, const GeV3d &n, double outP[3],
               double outN[3])
{
    // The default of one slot at weight 1 covers oneWeight, oneMatrix, and the two blending loops
    // when the first weight is 1 or more.
    double w[4] = {1, 0, 0, 0};
    GeInt32 used = 1;
    // Only a first weight below 1 switches to the weighted sum of the first two slots, even when
    // the second weight is 0.
    if ((loop == full || loop == twoWeights) && vertex.weights[0] < 1.0f)
    {
        for (int k = 0; k < 2; k++)
            w[k] = vertex.weights[k];
        used = 2;
        // A third slot is added only by the full loop and only for a positive third weight. A
        // fourth slot needs both the third and the fourth weights to be positive.
        if (loop == full && vertex.weights[2] > 0)
        {
            w[2] = vertex.weights[2];
            used = 3;
            if (vertex.weights[3] > 0)
            {
                w[3] = vertex.weights[3];
                used = 4;
            }
        }
    }
    for (int c = 0; c < 3; c++)
        outP[c] = outN[c] = 0;
    for (GeInt32 k = 0; k < used; k++)
    {
        // oneMatrix always uses bone 3, which is the same matrix RunLoop passes as &palette[3].
        const GeMatrix m = BoneMatrix(loop == oneMatrix ? 3 : vertex.bones[k]);
        // The rows right, up, at and pos are each read as x, y, z, so a point maps to p.x*right +
        // p.y*up + p.z*at + pos. Normals take the same sum without pos.
        const GeReal *r = &m.right.x, *u = &m.up.x, *a = &m.at.x, *t = &m.pos.x;
        for (int c = 0; c < 3; c++)
        {
            outP[c] += w[k] * ((double)p.x * r[c] + (double)p.y * u[c] + (double)p.z * a[c] + t[c]);
            outN[c] += w[k] * ((double)n.x * r[c] + (double)n.y * u[c] + (double)n.z * a[c]);
        }
    }
}

// name becomes the test's name suffix. sse chooses both the SSE function and the palette layout
// that Palette writes for it.
struct BlendRun
{
    const char *name;
    Loop loop;
    bool sse;
};

class SkinBlendTest : public SkinTest, public ::testing::WithParamInterface<BlendRun>
{
protected:
    // The bone palette in the layout the loop family reads, in the cache.
    const GeMatrix *Palette(bool sse)
    {
        // The palette is written into the plugin's shared aligned cache, so each call overwrites
        // whatever an earlier test left there.
        GeMatrix *cache = _gpSkinGetAlignedMatrixCache();
        GeMatrix identity;
        GeMatrixSetIdentity(&identity);
        for (GeInt32 b = 0; b < numBones; b++)
        {
            const GeMatrix m = BoneMatrix(b);
            // The SSE loops get the matrix unchanged with its flags and pad words zeroed. The
            // generic loops get the transpose that multiplying by the identity writes.
            if (sse)
            {
                cache[b] = m;
                cache[b].flags = cache[b].pad1 = cache[b].pad2 = cache[b].pad3 = 0;
            }
            else
                _geD3D9MatrixMultiplyTranspose(&cache[b], &m, &identity);
        }
        return cache;
    }
};

using SkinMatrixHelperTest = SkinTest;

// Interleaved output: position, normal, then 8 bytes the loops must not touch.
struct OutVertex
{
    // The stride passed to the loops is sizeof(OutVertex), so each loop must step over the guard
    // words without writing them.
    GeV3d position;
    GeV3d normal;
    GeUInt32 guard[2];
};

// Whether the bytes still hold the 0xAB filling.
bool Untouched(const void *bytes, size_t count)
{
    // Each byte is compared against the 0xAB that the tests memset before calling a loop, so any
    // byte a loop wrote shows up as a mismatch.
    for (size_t i = 0; i < count; i++)
        if (((const GeUInt8 *)bytes)[i] != 0xAB)
            return false;
    return true;
}

void RunLoop(const BlendRun &run, const GeMatrix *palette, GeInt32 count,
             const GpSkinMatrixWeights *weights, const GeUInt32 *indices, OutVertex *out,
             const GeV3d *positions, const GeV3d *normals)
{
    // A null input normal array becomes a null output, which asks the loop to write positions
    // only.
    GeV3d *outNormals = normals ? &out[0].normal : nullptr;
    const GeUInt32 stride = sizeof(OutVertex);
    // Each case picks the SSE or the generic function through a conditional, because both share a
    // signature. oneWeight takes no weights, and oneMatrix takes only the single matrix
    // palette[3].
    switch (run.loop)
    {
    case full:
        (run.sse ? _gpSkinIntelSSEMatrixBlend : _gpD3D9SkinGenericMatrixBlend)(
            count, weights, indices, palette, &out[0].position, positions, outNormals, normals,
            stride);
        break;
    case twoWeights:
        (run.sse ? _gpSkinIntelSSEMatrixBlend2Weights : _gpD3D9SkinGenericMatrixBlend2Weights)(
            count, weights, indices, palette, &out[0].position, positions, outNormals, normals,
            stride);
        break;
    case oneWeight:
        (run.sse ? _gpSkinIntelSSEMatrixBlend1Weight : _gpD3D9SkinGenericMatrixBlend1Weight)(
            count, indices, palette, &out[0].position, positions, outNormals, normals, stride);
        break;
    case oneMatrix:
        (run.sse ? _gpSkinIntelSSEMatrixBlend1Matrix : _gpD3D9SkinGenericMatrixBlend1Matrix)(
            count, &palette[3], &out[0].position, positions, outNormals, normals, stride);
        break;
    }
}

TEST_P(SkinBlendTest, EveryWeightCaseMatchesTheReference)
{
    const BlendRun &run = GetParam();
    const GeMatrix *palette = Palette(run.sse);
    // This gives seven vertices, one per row of cases.
    const GeInt32 count = (GeInt32)(sizeof(cases) / sizeof(cases[0]));
    std::vector<GpSkinMatrixWeights> weights;
    std::vector<GeUInt32> indices;
    std::vector<GeV3d> positions, normals;
    for (GeInt32 v = 0; v < count; v++)
    {
        const Vertex &c = cases[v];
        weights.push_back({c.weights[0], c.weights[1], c.weights[2], c.weights[3]});
        // Slot k's bone goes into bits 8k to 8k+7. bones[3] is cast before its 24-bit shift so
        // that a value of 128 or more does not overflow int.
        indices.push_back(c.bones[0] | c.bones[1] << 8 | c.bones[2] << 16 |
                          (GeUInt32)c.bones[3] << 24);
        // Positions differ per vertex, for example v = 2 gives (2.5, -0.5, 0). The normal has
        // length 1.
        positions.push_back({0.5f + v, -1.0f + 0.25f * v, 2.0f - v});
        normals.push_back({0.6f, 0.0f, 0.8f});
    }
    for (bool withNormals : {true, false})
    {
        std::vector<OutVertex> out(count);
        // Every byte starts at 0xAB so that the checks below can tell written bytes from unwritten
        // ones.
        memset(out.data(), 0xAB, out.size() * sizeof(OutVertex));
        RunLoop(run, palette, count, weights.data(), indices.data(), out.data(),
                positions.data(), withNormals ? normals.data() : nullptr);
        for (GeInt32 v = 0; v < count; v++)
        {
            double p[3], n[3];
            Reference(run.loop, cases[v], positions[v], normals[v], p, n);
            const GeReal *gotP = &out[v].position.x, *gotN = &out[v].normal.x;
            for (int c = 0; c < 3; c++)
            {
                // The tolerance grows with the size of the value, so a coordinate near 10 may be
                // off by 1.1e-3.
                EXPECT_NEAR(gotP[c], p[c], 1e-4 * (1 + std::fabs(p[c]))) << "vertex " << v;
                if (withNormals)
                {
                    EXPECT_NEAR(gotN[c], n[c], 1e-4 * (1 + std::fabs(n[c]))) << "vertex " << v;
                }
            }
            if (!withNormals)
            {
                // Without input normals, the normal slot must keep its filling.
                EXPECT_TRUE(Untouched(&out[v].normal, sizeof(GeV3d))) << "vertex " << v;
            }
            EXPECT_EQ(out[v].guard[0], 0xABABABABu);
            EXPECT_EQ(out[v].guard[1], 0xABABABABu);
        }
    }
    // No vertices: nothing is written.
    OutVertex untouched;
    // A count of 0 must leave even the first output vertex untouched, although the arrays passed
    // are not empty.
    memset(&untouched, 0xAB, sizeof(untouched));
    RunLoop(run, palette, 0, weights.data(), indices.data(), &untouched, positions.data(),
            normals.data());
    EXPECT_TRUE(Untouched(&untouched, sizeof(untouched)));
    // A run passes only if nothing at all was reported, neither messages nor asserts.
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(SkinMatrixHelperTest, CopyTransposeWritesTheMatrixAsMultiplyTransposeByTheIdentity)
{
    GeMatrix identity;
    GeMatrixSetIdentity(&identity);
    for (GeInt32 b = 0; b < numBones; b++)
    {
        const GeMatrix m = BoneMatrix(b);
        GeMatrix copied, multiplied;
        memset(&copied, 0xAB, sizeof(copied));
        _geD3D9MatrixCopyTranspose(&copied, &m);
        _geD3D9MatrixMultiplyTranspose(&multiplied, &m, &identity);
        // Only the 12 reals of the right, up, at and pos rows are compared.
        EXPECT_EQ(memcmp(&copied, &multiplied, 12 * sizeof(GeReal)), 0) << "bone " << b;
        // The copy's last four reals must keep the 0xAB filling.
        EXPECT_TRUE(Untouched((const GeReal *)&copied + 12, 4 * sizeof(GeReal)))
            << "the slot's last 16 bytes are not written";
    }
}

// The processor-specific blend against its own reference (bones taken while
// their weight is above 0) and against the generic full blend wherever the
// two agree: every case but a first weight above 1 with a negative second,
// and a zero second weight before a non-zero third.
TEST_F(SkinMatrixHelperTest, TheProcessorSpecificBlendAgreesWithTheGenericLoops)
{
    // This runs first, before the x86 blend is called in this test.
    _gpSkinIntelx86ConfirmConstants();
    GeMatrix *bones = _gpSkinGetAlignedMatrixCache();
    std::vector<GeMatrix> generic(numBones);
    for (GeInt32 b = 0; b < numBones; b++)
    {
        // The x86 blend reads the matrices as built, while the generic blend reads transposed
        // copies of the same bones.
        bones[b] = BoneMatrix(b); // the flags column stays as it is
        _geD3D9MatrixCopyTranspose(&generic[b], &bones[b]);
    }
    std::vector<Vertex> vertices(std::begin(cases), std::end(cases));
    vertices.push_back({{0, 0.5f, 0.5f, 0}, {1, 2, 3, 4}});  // a first weight of 0
    vertices.push_back({{-0.5f, 1.5f, 0, 0}, {1, 2, 3, 4}}); // a negative first weight
    const GeInt32 count = (GeInt32)vertices.size();
    std::vector<GpSkinMatrixWeights> weights;
    std::vector<GeUInt32> indices;
    std::vector<GeV3d> positions, normals;
    for (GeInt32 v = 0; v < count; v++)
    {
        const Vertex &c = vertices[v];
        weights.push_back({c.weights[0], c.weights[1], c.weights[2], c.weights[3]});
        indices.push_back(c.bones[0] | c.bones[1] << 8 | c.bones[2] << 16 |
                          (GeUInt32)c.bones[3] << 24);
        positions.push_back({0.5f + v, -1.0f + 0.25f * v, 2.0f - v});
        normals.push_back({0.6f, 0.0f, 0.8f});
    }
    std::vector<OutVertex> x86(count), full(count);
    memset(x86.data(), 0xAB, x86.size() * sizeof(OutVertex));
    _gpSkinIntelx86MatrixBlend(count, weights.data(), indices.data(), bones, &x86[0].position,
                               positions.data(), &x86[0].normal, normals.data(),
                               sizeof(OutVertex));
    _gpD3D9SkinGenericMatrixBlend(count, weights.data(), indices.data(), generic.data(),
                                  &full[0].position, positions.data(), &full[0].normal,
                                  normals.data(), sizeof(OutVertex));
    for (GeInt32 v = 0; v < count; v++)
    {
        SCOPED_TRACE(v);
        const Vertex &c = vertices[v];
        // For a first weight of 0 or less, nothing is written: not the position, the normal or the
        // guard.
        if (c.weights[0] <= 0)
        {
            EXPECT_TRUE(Untouched(&x86[v], sizeof(OutVertex))) << "not written at all";
            continue;
        }
        double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        // Slots are summed while their weight is positive, and each weight is used as given. Row 1
        // gives 1.5 times bone 3 and stops at the -0.5. Row 3 stops at its zero second weight and
        // gives 0.5 times bone 0.
        for (GeInt32 k = 0; k < 4 && c.weights[k] > 0; k++)
        {
            const GeMatrix &m = bones[c.bones[k]];
            const GeReal *r = &m.right.x, *u = &m.up.x, *a = &m.at.x, *t = &m.pos.x;
            const GeV3d &q = positions[v], &o = normals[v];
            for (int i = 0; i < 3; i++)
            {
                p[i] += c.weights[k] * ((double)q.x * r[i] + (double)q.y * u[i] + (double)q.z * a[i] + t[i]);
                n[i] += c.weights[k] * ((double)o.x * r[i] + (double)o.y * u[i] + (double)o.z * a[i]);
            }
        }
        const GeReal *gotP = &x86[v].position.x, *gotN = &x86[v].normal.x;
        // Vertex 1 (first weight 1.5) and vertex 3 (zero second weight before 0.5) are where the
        // generic full loop sums differently, as Reference shows. Every other vertex must match it
        // too.
        const bool agrees = v != 1 && v != 3;
        for (int i = 0; i < 3; i++)
        {
            EXPECT_NEAR(gotP[i], p[i], 1e-4 * (1 + std::fabs(p[i])));
            EXPECT_NEAR(gotN[i], n[i], 1e-4 * (1 + std::fabs(n[i])));
            if (agrees)
            {
                EXPECT_NEAR(gotP[i], (&full[v].position.x)[i], 1e-4 * (1 + std::fabs(p[i])));
                EXPECT_NEAR(gotN[i], (&full[v].normal.x)[i], 1e-4 * (1 + std::fabs(n[i])));
            }
        }
        EXPECT_EQ(x86[v].guard[0], 0xABABABABu);
    }
    // Without normals only the positions are written.
    std::vector<OutVertex> positionsOnly(count);
    memset(positionsOnly.data(), 0xAB, positionsOnly.size() * sizeof(OutVertex));
    // The second pass uses the same inputs but passes null for the normal arrays.
    _gpSkinIntelx86MatrixBlend(count, weights.data(), indices.data(), bones,
                               &positionsOnly[0].position, positions.data(), nullptr, nullptr,
                               sizeof(OutVertex));
    // Only vertex 0 is compared, and it must match byte for byte.
    EXPECT_EQ(memcmp(&positionsOnly[0].position, &x86[0].position, sizeof(GeV3d)), 0);
    EXPECT_TRUE(Untouched(&positionsOnly[0].normal, sizeof(GeV3d)));
    EXPECT_TRUE(reports.All().empty());
}

// These are eight runs: every loop, each in its generic and SSE form.
INSTANTIATE_TEST_SUITE_P(
    Loops, SkinBlendTest,
    ::testing::Values(BlendRun{"GenericFull", full, false}, BlendRun{"SSEFull", full, true},
                      BlendRun{"GenericTwoWeights", twoWeights, false},
                      BlendRun{"SSETwoWeights", twoWeights, true},
                      BlendRun{"GenericOneWeight", oneWeight, false},
                      BlendRun{"SSEOneWeight", oneWeight, true},
                      BlendRun{"GenericOneMatrix", oneMatrix, false},
                      BlendRun{"SSEOneMatrix", oneMatrix, true}),
    [](const ::testing::TestParamInfo<BlendRun> &info) { return info.param.name; });

} // namespace
