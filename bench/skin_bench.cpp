// skin_bench.cpp - processor skinning: the eight blend loops over 10,000
// vertices with positions and normals and a palette of 32 bones, the
// generic loop of each kind beside its SSE loop. Every vertex of the full
// and two-weight blends uses all the weights its loop can take (four, two).
// Compare vertices per second of each SSE loop with its generic one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/skin2/d3d9skin.h"
#include "platform/win32.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr int kVertices = 10000;
constexpr int kBones = 32;

struct OutVertex
{
    GeV3d position;
    GeV3d normal;
};

struct Scene
{
    GeMatrix *palette; // kBones matrices, 16-byte aligned
    std::vector<GpSkinMatrixWeights> weights4, weights2;
    std::vector<GeUInt32> indices;
    std::vector<GeV3d> positions, normals;
    std::vector<OutVertex> out;
};

// Bone matrices in either layout: affine, different per bone, with a zero
// fourth column (what the SSE loops read; the generic loops read three rows).
Scene MakeScene()
{
    Scene s;
    s.palette = (GeMatrix *)aligned_alloc(16, kBones * sizeof(GeMatrix));
    for (int b = 0; b < kBones; b++)
    {
        GeReal *m = (GeReal *)&s.palette[b];
        for (int i = 0; i < 16; i++)
            m[i] = (i % 4 == 3) ? 0.0f : 0.01f * (GeReal)((b * 7 + i * 3) % 19) + (i % 5 == 0);
    }
    for (int v = 0; v < kVertices; v++)
    {
        s.weights4.push_back({0.4f, 0.3f, 0.2f, 0.1f});
        s.weights2.push_back({0.7f, 0.3f, 0, 0});
        s.indices.push_back((GeUInt32)(v % kBones) | (GeUInt32)((v + 5) % kBones) << 8 |
                            (GeUInt32)((v + 11) % kBones) << 16 |
                            (GeUInt32)((v + 17) % kBones) << 24);
        s.positions.push_back({0.001f * v, 1.0f - 0.0002f * v, 0.5f});
        s.normals.push_back({0.0f, 0.6f, 0.8f});
    }
    s.out.resize(kVertices);
    return s;
}

Scene &TheScene()
{
    static Scene scene = MakeScene();
    return scene;
}

template <GpSkinBlendFunc blend, bool fourWeights>
void BM_Blend(benchmark::State &state)
{
    Scene &s = TheScene();
    const GpSkinMatrixWeights *weights = fourWeights ? s.weights4.data() : s.weights2.data();
    for (auto _ : state)
    {
        blend(kVertices, weights, s.indices.data(), s.palette, &s.out[0].position,
              s.positions.data(), &s.out[0].normal, s.normals.data(), sizeof(OutVertex));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

template <GpSkinBlend1WeightFunc blend>
void BM_Blend1Weight(benchmark::State &state)
{
    Scene &s = TheScene();
    for (auto _ : state)
    {
        blend(kVertices, s.indices.data(), s.palette, &s.out[0].position, s.positions.data(),
              &s.out[0].normal, s.normals.data(), sizeof(OutVertex));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

template <GpSkinBlend1MatrixFunc blend>
void BM_Blend1Matrix(benchmark::State &state)
{
    Scene &s = TheScene();
    for (auto _ : state)
    {
        blend(kVertices, &s.palette[3], &s.out[0].position, s.positions.data(),
              &s.out[0].normal, s.normals.data(), sizeof(OutVertex));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

BENCHMARK_TEMPLATE(BM_Blend, _gpD3D9SkinGenericMatrixBlend, true)->Name("GenericFullBlend");
BENCHMARK_TEMPLATE(BM_Blend, _gpSkinIntelSSEMatrixBlend, true)->Name("SSEFullBlend");
BENCHMARK_TEMPLATE(BM_Blend, _gpD3D9SkinGenericMatrixBlend2Weights, false)
    ->Name("GenericTwoWeightBlend");
BENCHMARK_TEMPLATE(BM_Blend, _gpSkinIntelSSEMatrixBlend2Weights, false)->Name("SSETwoWeightBlend");
BENCHMARK_TEMPLATE(BM_Blend1Weight, _gpD3D9SkinGenericMatrixBlend1Weight)
    ->Name("GenericOneWeight");
BENCHMARK_TEMPLATE(BM_Blend1Weight, _gpSkinIntelSSEMatrixBlend1Weight)->Name("SSEOneWeight");
BENCHMARK_TEMPLATE(BM_Blend1Matrix, _gpD3D9SkinGenericMatrixBlend1Matrix)
    ->Name("GenericOneMatrix");
BENCHMARK_TEMPLATE(BM_Blend1Matrix, _gpSkinIntelSSEMatrixBlend1Matrix)->Name("SSEOneMatrix");

} // namespace

BENCHMARK_MAIN();
