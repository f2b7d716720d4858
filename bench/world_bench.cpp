// world_bench.cpp - frame timings of the world layer, started headless on the
// Direct3D 9 driver at 800 x 600 in a world with an ambient and a
// directional light, each beside a reference that draws the same instanced
// buffers straight on the software device between the same camera begin and
// end. Compare each engine figure with the direct one of the same run.
//
// Atomics: 1,000 small lit, textured boxes (24 vertices, 12 triangles), each
// on its own frame, drawn with GpAtomicRender; the reference sets each box's
// world matrix, streams, indices, declaration and texture on the device and
// draws its meshes, the lights, material and stages left as the engine set
// them. The same atomics through the vertex-shader node body (a pipeline of
// the tests' own, the engine installs none) compare with the fixed-function
// figure. A new scene adds its own fixture beside BenchWorld and its pair of
// benchmarks below.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/d3d9/d3d9frame.h"
#include "gecamera.h"
#include "geengine.h"
#include "geframe.h"
#include "geraster.h"
#include "getexture.h"
#include "plcore/gematrix.h"
#include "support/vertexshaderpipe.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"

#include "benchengine.h"
#include "platform/win32.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

// The engine with the world layer, started on a window of its own, a camera
// in a world lit by an ambient and a directional light.
struct BenchWorld {
    BenchEngine engine{"world_bench", 4u << 20, GpWorldPluginAttach, 0.5f, 50.0f};
    GpWorld *world = nullptr;
    GpLight *lights[2] = {};
    GeFrame *sun = nullptr;
    bool started = false;

    BenchWorld()
    {
        started = engine.started;
        if (!started) return;
        const GeBBox bounds = {{50, 50, 50}, {-50, -50, -50}};
        world = GpWorldCreate(&bounds);
        GpWorldAddCamera(world, engine.camera);
        const GeRGBAReal grey = {0.3f, 0.3f, 0.3f, 1.0f}, white = {0.8f, 0.8f, 0.7f, 1.0f};
        lights[0] = GpLightCreate(gpLIGHTAMBIENT);
        GpLightSetColor(lights[0], &grey);
        lights[1] = GpLightCreate(gpLIGHTDIRECTIONAL);
        GpLightSetColor(lights[1], &white);
        sun = GeFrameCreate();
        const GeV3d xAxis = {1, 0, 0};
        GeFrameRotate(sun, &xAxis, 45.0f, geCOMBINEREPLACE);
        GpLightSetFrame(lights[1], sun);
        for (GpLight *light : lights) GpWorldAddLight(world, light);
    }
    ~BenchWorld()
    {
        if (started) {
            for (GpLight *light : lights) {
                GpWorldRemoveLight(world, light);
                GpLightSetFrame(light, nullptr);
                GpLightDestroy(light);
            }
            GeFrameDestroy(sun);
            GpWorldRemoveCamera(world, engine.camera);
            GpWorldDestroy(world);
        }
    }
    bool Begin() { return engine.Begin(); }
    void End() { engine.End(); }
};

BenchWorld &World()
{
    static BenchWorld world;
    return world;
}

// --- 1,000 lit, textured atomics ---------------------------------------------

constexpr int kAtomics = 1000;

// A lit, textured box of 0.24 units with a checker texture, shared by 1,000
// atomics in a 40 x 25 grid, each with its own turn.
struct Atomics {
    GeTexture *texture = nullptr;
    GpGeometry *box = nullptr;
    std::vector<GpAtomic *> atomics;
    std::vector<D3DMATRIX> matrices;

    Atomics()
    {
        GeRaster *checker = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
        GeUInt8 *pixels = GeRasterLock(checker, 0, geRASTERLOCKWRITE);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ((GeUInt32 *)(pixels + y * GeRasterGetStride(checker)))[x] =
                    ((x / 2 + y / 2) & 1) ? 0xFFFFFFFFu : 0xFF3050C0u;
        GeRasterUnlock(checker);
        texture = GeTextureCreate(checker);
        box = BuildBox();
        const GeV3d yAxis = {0, 1, 0}, xAxis = {1, 0, 0};
        for (int a = 0; a < kAtomics; a++) {
            GeFrame *place = GeFrameCreate();
            const GeV3d at = {-3.9f + 0.2f * (a % 40), -2.4f + 0.2f * (a / 40), 8.0f};
            GeFrameRotate(place, &yAxis, 7.0f * a, geCOMBINEREPLACE);
            GeFrameRotate(place, &xAxis, 3.0f * a, geCOMBINEPOSTCONCAT);
            GeFrameTranslate(place, &at, geCOMBINEPOSTCONCAT);
            GpAtomic *atomic = GpAtomicCreate();
            GpAtomicSetGeometry(atomic, box, 0);
            GpAtomicSetFrame(atomic, place);
            atomics.push_back(atomic);
            const GeMatrix *m = GeFrameGetLTM(place);
            const float rows[16] = {m->right.x, m->right.y, m->right.z, 0, m->up.x,  m->up.y,  m->up.z,  0,
                                    m->at.x,    m->at.y,    m->at.z,    0, m->pos.x, m->pos.y, m->pos.z, 1};
            D3DMATRIX d3d;
            std::memcpy(&d3d, rows, sizeof rows);
            matrices.push_back(d3d);
        }
    }
    ~Atomics()
    {
        for (GpAtomic *atomic : atomics) {
            GeFrame *place = GpAtomicGetFrame(atomic);
            GpAtomicSetFrame(atomic, nullptr);
            GeFrameDestroy(place);
            GpAtomicDestroy(atomic);
        }
        GpGeometryDestroy(box);
        GeTextureDestroy(texture);
    }

    GpGeometry *BuildBox()
    {
        GpGeometry *geometry =
            GpGeometryCreate(24, 12, gpGEOMETRYLIT | gpGEOMETRYVERTEXNORMALS | gpWORLDTEXTURED | 0x10000);
        GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
        GeV3d *verts = GpMorphTargetGetVertices(target), *normals = GpMorphTargetGetVertexNormals(target);
        GpTexCoords *uv = GpGeometryGetVertexTexCoords(geometry, 1);
        GpMaterial *material = GpMaterialCreate();
        GpMaterialSetTexture(material, texture);
        for (int f = 0; f < 6; f++) {
            const int axis = f / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float sign = (f & 1) ? 1.0f : -1.0f;
            for (int corner = 0; corner < 4; corner++) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = 0.12f * sign;
                p[u] = (corner & 1) ? 0.12f : -0.12f;
                p[v] = (corner & 2) ? 0.12f : -0.12f;
                n[axis] = sign;
                const int i = f * 4 + corner;
                verts[i] = {p[0], p[1], p[2]};
                normals[i] = {n[0], n[1], n[2]};
                uv[i] = {(corner & 1) ? 1.0f : 0.0f, (corner & 2) ? 1.0f : 0.0f};
            }
            const GeUInt16 base = GeUInt16(f * 4);
            GpTriangle *triangles = GpGeometryGetTriangles(geometry) + f * 2;
            if (sign > 0) {
                GpGeometryTriangleSetVertexIndices(geometry, &triangles[0], base, base + 1, base + 2);
                GpGeometryTriangleSetVertexIndices(geometry, &triangles[1], base + 1, base + 3, base + 2);
            } else {
                GpGeometryTriangleSetVertexIndices(geometry, &triangles[0], base, base + 2, base + 1);
                GpGeometryTriangleSetVertexIndices(geometry, &triangles[1], base + 1, base + 2, base + 3);
            }
            GpGeometryTriangleSetMaterial(geometry, &triangles[0], material);
            GpGeometryTriangleSetMaterial(geometry, &triangles[1], material);
        }
        GpMaterialDestroy(material);
        GeSphere sphere;
        GpMorphTargetCalcBoundingSphere(target, &sphere);
        GpMorphTargetSetBoundingSphere(target, &sphere);
        return GpGeometryUnlock(geometry);
    }
};

Atomics &TheAtomics()
{
    static Atomics atomics;
    return atomics;
}

void DrawAtomics(BenchWorld &world, Atomics &atomics)
{
    world.Begin();
    for (GpAtomic *atomic : atomics.atomics) GpAtomicRender(atomic);
    world.End();
}

void BM_WorldAtomics(benchmark::State &state)
{
    BenchWorld &world = World();
    if (!world.started) {
        state.SkipWithError("engine did not start");
        return;
    }
    Atomics &atomics = TheAtomics();
    for (auto _ : state) DrawAtomics(world, atomics);
    state.SetItemsProcessed(state.iterations() * kAtomics);
}
BENCHMARK(BM_WorldAtomics)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldAtomicsShader(benchmark::State &state)
{
    BenchWorld &world = World();
    if (!world.started) {
        state.SkipWithError("engine did not start");
        return;
    }
    Atomics &atomics = TheAtomics();
    GxPipeline *pipeline = CreateVertexShaderAtomicPipeline();
    if (!pipeline) {
        state.SkipWithError("no vertex-shader pipeline");
        return;
    }
    for (GpAtomic *atomic : atomics.atomics) GpAtomicSetPipeline(atomic, pipeline);
    for (auto _ : state) DrawAtomics(world, atomics);
    for (GpAtomic *atomic : atomics.atomics) GpAtomicSetPipeline(atomic, nullptr);
    _gxPipelineDestroy(pipeline);
    state.SetItemsProcessed(state.iterations() * kAtomics);
}
BENCHMARK(BM_WorldAtomicsShader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectAtomics(benchmark::State &state)
{
    BenchWorld &world = World();
    if (!world.started) {
        state.SkipWithError("engine did not start");
        return;
    }
    Atomics &atomics = TheAtomics();
    // One engine frame instances the box and leaves the device lit, with the
    // material and texture stages the boxes use.
    DrawAtomics(world, atomics);
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(atomics.box->repEntry);
    const GxD3D9InstanceData *meshes = GxD3D9ResEntryHeaderGetMeshes(header);
    const GxD3D9VertexStream &stream = header->vertexStream[0];
    IDirect3DDevice9 *dev = GeD3D9GetCurrentD3DDevice();
    IDirect3DBaseTexture9 *texture = nullptr;
    dev->GetTexture(0, &texture);
    for (auto _ : state) {
        world.Begin();
        for (const D3DMATRIX &matrix : atomics.matrices) {
            dev->SetTransform(D3DTS_WORLD, &matrix);
            dev->SetStreamSource(0, stream.vertexBuffer, 0, stream.stride);
            dev->SetIndices(header->indexBuffer);
            dev->SetVertexDeclaration(header->vertexDeclaration);
            dev->SetTexture(0, texture);
            for (GeUInt32 m = 0; m < header->numMeshes; m++)
                dev->DrawIndexedPrimitive((D3DPRIMITIVETYPE)header->primType, (INT)meshes[m].baseIndex, 0,
                                          meshes[m].numVertices, meshes[m].startIndex, meshes[m].numPrimitives);
        }
        world.End();
    }
    if (texture) texture->Release();
    state.SetItemsProcessed(state.iterations() * kAtomics);
}
BENCHMARK(BM_DirectAtomics)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
