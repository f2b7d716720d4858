// engine_bench.cpp - frame timings of immediate-mode 3D through the engine,
// started headless on the Direct3D 9 driver at 800 x 600, each beside the
// same triangles drawn straight on the software device with the same states
// in the same camera frame: 1,000 draws of a 12-triangle indexed cube, each
// with its own matrix, and one draw of a sphere of 19,800 triangles. Compare
// each engine figure with the direct one of the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/d3d9/d3d9frame.h"
#include "gecamera.h"
#include "geengine.h"
#include "geframe.h"
#include "geraster.h"
#include "pipe/p2/geim3d.h"
#include "plcore/gematrix.h"

#include "benchengine.h"
#include "platform/win32.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

// 1,000 cubes fill the 40 x 25 grid of Cubes exactly: cube c sits in column c % 40 and row c / 40.
constexpr int kCubes = 1000;
// 101 x 101 = 10,201 vertices, so every index fits in GeUInt16. Each of the 100 x 100 quads gives
// two triangles (20,000), less the 100 left out at each pole, which makes 19,800.
constexpr int kRings = 100, kSegments = 100;

// The vertex layout both paths draw: position and colour.
struct PlainVertex {
    // Laid out to match D3DFVF_XYZ | D3DFVF_DIFFUSE, which DirectDevice sets: three floats and
    // then the colour DWORD, 16 bytes per vertex.
    float x, y, z;
    uint32_t color;
};

// A unit cube with coloured corners, its 36 indices, and each cube's place
// in a 40 x 25 grid with its own turn.
struct Cubes {
    // vertices feeds the engine path and plain feeds the direct path. They hold the same corners
    // in each layout.
    GeIm3DVertex vertices[8];
    PlainVertex plain[8];
    // Twelve triangles, two for each face.
    GeUInt16 indices[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                            2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    // matrices[c] and d3dMatrices[c] hold the same transform for cube c, in the engine's form and
    // in the device's form.
    std::vector<GeMatrix> matrices = std::vector<GeMatrix>(kCubes);
    std::vector<D3DMATRIX> d3dMatrices = std::vector<D3DMATRIX>(kCubes);

    Cubes()
    {
        for (int i = 0; i < 8; i++) {
            // Bits 0, 1 and 2 of the corner index pick bright (0xE0) or dark (0x20) red, green and
            // blue. For example, i = 5 gives 0xFFE020E0.
            const uint32_t color = 0xFF000000u | ((i & 1) ? 0xE00000u : 0x200000u) | ((i & 2) ? 0xE000u : 0x2000u) |
                                   ((i & 4) ? 0xE0u : 0x20u);
            // The same bits pick each coordinate as +0.12 or -0.12, so a corner's colour follows
            // its position and the cube's edge is 0.24.
            const float x = (i & 1) ? 0.12f : -0.12f, y = (i & 2) ? 0.12f : -0.12f, z = (i & 4) ? 0.12f : -0.12f;
            // The second vector and the last two fields are left at zero.
            vertices[i] = {{x, y, z}, {0, 0, 0}, color, 0, 0};
            plain[i] = {x, y, z, color};
        }
        const GeV3d yAxis = {0, 1, 0}, xAxis = {1, 0, 0};
        for (int c = 0; c < kCubes; c++) {
            GeMatrix *m = &matrices[c];
            // Grid spacing is 0.2 at depth 8. Example: c = 41 is column 1, row 1, placed at (-3.7,
            // -2.2, 8).
            const GeV3d place = {-3.9f + 0.2f * (c % 40), -2.4f + 0.2f * (c / 40), 8.0f};
            // The calls run in order: REPLACE starts from the turn about y, then the turn about x
            // and the translation are post-concatenated. Each cube gets its own angles, 7c and 3c,
            // so c = 41 turns by 287 and 123.
            GeMatrixRotate(m, &yAxis, 7.0f * c, geCOMBINEREPLACE);
            GeMatrixRotate(m, &xAxis, 3.0f * c, geCOMBINEPOSTCONCAT);
            GeMatrixTranslate(m, &place, geCOMBINEPOSTCONCAT);
            // Rebuilds the engine matrix as the device's row-vector matrix. Right, up and at
            // become the first three rows with a zero fourth column, and pos becomes the last row
            // with 1.
            const float rows[16] = {m->right.x, m->right.y, m->right.z, 0, m->up.x,  m->up.y,  m->up.z,  0,
                                    m->at.x,    m->at.y,    m->at.z,    0, m->pos.x, m->pos.y, m->pos.z, 1};
            // Copies 16 floats straight into the D3DMATRIX.
            std::memcpy(&d3dMatrices[c], rows, sizeof rows);
        }
    }
};

// A sphere of 100 rings and 100 segments: 19,800 triangles.
struct Sphere {
    std::vector<GeIm3DVertex> vertices;
    std::vector<PlainVertex> plain;
    std::vector<GeUInt16> indices;
    GeMatrix matrix;

    Sphere()
    {
        const float pi = 3.14159265f;
        for (int i = 0; i <= kRings; ++i)
            for (int j = 0; j <= kSegments; ++j) {
                // t runs from pole to pole and p runs around the axis. Column j = 0 and column j =
                // 100 land on the same seam but are kept as separate vertices.
                float t = pi * float(i) / kRings, p = 2.0f * pi * float(j) / kSegments;
                float x = std::sin(t) * std::cos(p), y = std::cos(t), z = std::sin(t) * std::sin(p);
                // Maps each coordinate from -1..1 to 7..247, so a channel never overflows its
                // byte. For example, x = 1 gives red 247 (0xF7).
                uint32_t color = 0xFF000000u | (uint32_t(127 + 120 * x) << 16) | (uint32_t(127 + 120 * y) << 8) |
                                 uint32_t(127 + 120 * z);
                // On a unit sphere the position also serves as the second vector.
                vertices.push_back({{x, y, z}, {x, y, z}, color, 0, 0});
                plain.push_back({x, y, z, color});
            }
        for (int i = 0; i < kRings; ++i)
            for (int j = 0; j < kSegments; ++j) {
                // a and b are neighbours on ring i, and c and d are the same two segments on ring
                // i + 1. The largest index is d = 10,200 (i = j = 99).
                GeUInt16 a = GeUInt16(i * (kSegments + 1) + j), b = GeUInt16(a + 1), c = GeUInt16(a + kSegments + 1),
                         d = GeUInt16(c + 1);
                // Ring 0 lies at the pole, where sin(t) is 0, so a and b coincide and a, b, d
                // would be degenerate. Likewise c and d coincide on the last ring.
                if (i != 0) indices.insert(indices.end(), {a, b, d});
                if (i != kRings - 1) indices.insert(indices.end(), {a, d, c});
            }
        GeMatrixSetIdentity(&matrix);
        const GeV3d place = {0, 0, 2.5f};
        // Places the sphere 2.5 units along z. This is the same transform BM_DirectSphere builds
        // by hand.
        GeMatrixTranslate(&matrix, &place, geCOMBINEREPLACE);
    }
};

// What the engine's Im3D submit node sets, set straight on the device after
// the driver's caches have been told to forget their shadows.
IDirect3DDevice9 *DirectDevice()
{
    // Called each frame after engine.Begin, so these states are set on top of whatever the
    // engine's frame start left.
    IDirect3DDevice9 *dev = GeD3D9GetCurrentD3DDevice();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    dev->SetRenderState(D3DRS_CLIPPING, TRUE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, NULL);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetVertexShader(NULL);
    dev->SetPixelShader(NULL);
    // Matches PlainVertex and the buffers' layout.
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    return dev;
}

// Static buffers of the direct path, filled once.
struct DirectBuffers {
    IDirect3DVertexBuffer9 *vb = nullptr;
    IDirect3DIndexBuffer9 *ib = nullptr;
    DirectBuffers(IDirect3DDevice9 *dev, const void *vertices, UINT vertexBytes, const void *indices, UINT indexBytes)
    {
        void *p = nullptr;
        dev->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, NULL);
        dev->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, NULL);
        // A size of 0 locks the whole buffer.
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, vertices, vertexBytes);
        vb->Unlock();
        ib->Lock(0, 0, &p, 0);
        std::memcpy(p, indices, indexBytes);
        ib->Unlock();
    }
    // Unbinds the stream and indices from the current device before releasing the buffers, so the
    // device keeps no binding to them.
    ~DirectBuffers()
    {
        IDirect3DDevice9 *dev = GeD3D9GetCurrentD3DDevice();
        dev->SetStreamSource(0, NULL, 0, 0);
        dev->SetIndices(NULL);
        vb->Release();
        ib->Release();
    }
};

BenchEngine &Engine()
{
    // Static, so all four benchmarks share one engine. It is started on first use, and every
    // benchmark checks its started flag.
    static BenchEngine engine("engine_bench", 2u << 20, nullptr, 0.5f, 50.0f);
    return engine;
}

void BM_Im3DCubes(benchmark::State &state)
{
    BenchEngine &engine = Engine();
    // Built once, before the timing loop, on the first run of this benchmark.
    static Cubes cubes;
    if (!engine.started) {
        state.SkipWithError("engine did not start");
        return;
    }
    for (auto _ : state) {
        engine.Begin();
        for (int c = 0; c < kCubes; c++) {
            // Each cube is its own transform, render and end: 1,000 batches of 8 vertices per
            // frame.
            GeIm3DTransform(cubes.vertices, 8, &cubes.matrices[c], geIM3DOPAQUE);
            GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, cubes.indices, 36);
            GeIm3DEnd();
        }
        engine.End();
    }
    // 1,000 cubes x 12 triangles = 12,000 triangles per frame.
    state.SetItemsProcessed(state.iterations() * kCubes * 12);
}
BENCHMARK(BM_Im3DCubes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectCubes(benchmark::State &state)
{
    BenchEngine &engine = Engine();
    static Cubes cubes;
    if (!engine.started) {
        state.SkipWithError("engine did not start");
        return;
    }
    // Filled before timing. The destructor releases the buffers when the function returns, after
    // the loop.
    DirectBuffers buffers(GeD3D9GetCurrentD3DDevice(), cubes.plain, sizeof cubes.plain, cubes.indices,
                          sizeof cubes.indices);
    for (auto _ : state) {
        engine.Begin();
        IDirect3DDevice9 *dev = DirectDevice();
        // The stream and indices are bound once per frame; each cube changes only the world
        // transform.
        dev->SetStreamSource(0, buffers.vb, 0, sizeof(PlainVertex));
        dev->SetIndices(buffers.ib);
        for (int c = 0; c < kCubes; c++) {
            dev->SetTransform(D3DTS_WORLD, &cubes.d3dMatrices[c]);
            // 8 vertices from base 0 and 12 triangles from index 0.
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
        }
        engine.End();
    }
    state.SetItemsProcessed(state.iterations() * kCubes * 12);
}
BENCHMARK(BM_DirectCubes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Im3DSphere(benchmark::State &state)
{
    BenchEngine &engine = Engine();
    static Sphere sphere;
    if (!engine.started) {
        state.SkipWithError("engine did not start");
        return;
    }
    for (auto _ : state) {
        engine.Begin();
        // All 10,201 vertices are transformed in one call, then drawn as 19,800 triangles.
        GeIm3DTransform(sphere.vertices.data(), GeInt32(sphere.vertices.size()), &sphere.matrix, geIM3DOPAQUE);
        GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, sphere.indices.data(), GeInt32(sphere.indices.size()));
        GeIm3DEnd();
        engine.End();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sphere.indices.size() / 3));
}
BENCHMARK(BM_Im3DSphere)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectSphere(benchmark::State &state)
{
    BenchEngine &engine = Engine();
    static Sphere sphere;
    if (!engine.started) {
        state.SkipWithError("engine did not start");
        return;
    }
    DirectBuffers buffers(GeD3D9GetCurrentD3DDevice(), sphere.plain.data(),
                          UINT(sphere.plain.size() * sizeof(PlainVertex)), sphere.indices.data(),
                          UINT(sphere.indices.size() * sizeof(GeUInt16)));
    // Identity with a translation of 2.5 along z in the last row, matching Sphere::matrix.
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2.5f, 1};
    D3DMATRIX world;
    std::memcpy(&world, rows, sizeof rows);
    for (auto _ : state) {
        engine.Begin();
        IDirect3DDevice9 *dev = DirectDevice();
        dev->SetStreamSource(0, buffers.vb, 0, sizeof(PlainVertex));
        dev->SetIndices(buffers.ib);
        dev->SetTransform(D3DTS_WORLD, &world);
        // 10,201 vertices and 19,800 triangles in one draw.
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(sphere.plain.size()), 0,
                                  UINT(sphere.indices.size() / 3));
        engine.End();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sphere.indices.size() / 3));
}
BENCHMARK(BM_DirectSphere)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
