// light_draw_bench.cpp - what local lights cost a draw: 1,000 point lights of
// radius 16 over a level of 64 x 64 sectors of 4 units (each light's box
// reaches about 81 sectors, so each is a wide light), with 1,024 small lit
// atomics on a grid over it, each within one sector; the engine started headless on the Direct3D 9
// driver at 800 x 600. A frame draws every sector (GpWorldSectorRender) or
// every atomic (GpAtomicRender, through the fixed function or the tests'
// vertex-shader pipeline); the camera looks away from the level, so the
// device transforms, lights and clips each draw's vertices and fills nothing:
// the frame is the draws' own work. Three scenes in the same run: no lights
// (the floor every frame pays), the lights tied to every sector their box
// reaches as ordinary lights are (tied here by the benchmark itself, as the
// engine tied every light before wide lights), and the lights placed by the
// engine as wide lights. Compare the wide figure with the tied one.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "gecamera.h"
#include "geengine.h"
#include "geframe.h"
#include "plcore/gechunk.h"
#include "plcore/gestream.h"
#include "levelbuilder/levelbuilder.h"
#include "support/vertexshaderpipe.h"
#include "world/babinwor.h"
#include "world/baatomic.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"
#include "world/baworobjimpl.h"

#include "benchengine.h"
#include "platform/win32.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr int kSectorsPerSide = 64;
constexpr float kSectorSize = 4.0f;
constexpr int kLights = 1000;
constexpr float kLightRadius = 16.0f;
constexpr int kAtomicsPerSide = 32;

enum Scene { kNoLights, kTiedLights, kWideLights };

// The engine, the level (lit, with normals) and the atomics in it, a camera
// in the level looking up and away from it.
struct BenchLights {
    BenchEngine engine{"light_draw_bench", 4u << 20, GpWorldPluginAttach, 0.5f, 500.0f};
    GpWorld *world = nullptr;
    GpGeometry *box = nullptr;
    std::vector<GpAtomic *> atomics;
    std::vector<GpLight *> lights;
    bool started = false;

    BenchLights()
    {
        if (!engine.started) return;
        LevelLayout layout;
        layout.columns = layout.rows = kSectorsPerSide;
        layout.quadsPerSector = 1;
        layout.sectorSize = kSectorSize;
        layout.overlap = 0.25f;
        layout.flags = 0x34; // textured, normals, lit
        world = BenchReadWorld(BuildLevel(layout));
        if (!world) return;
        GpWorldAddCamera(world, engine.camera);
        const GeV3d xAxis = {1, 0, 0}, above = {0, 50, 0};
        GeFrameRotate(engine.frame, &xAxis, -90.0f, geCOMBINEREPLACE);
        GeFrameTranslate(engine.frame, &above, geCOMBINEPOSTCONCAT);
        box = BuildBox();
        // In every other sector of every other row, each at its sector's centre.
        const float spacing = kSectorSize * kSectorsPerSide / kAtomicsPerSide;
        for (int a = 0; a < kAtomicsPerSide * kAtomicsPerSide; a++) {
            GeFrame *place = GeFrameCreate();
            const GeV3d at = {-126 + spacing * (a % kAtomicsPerSide), 0.5f, -126 + spacing * (a / kAtomicsPerSide)};
            GeFrameTranslate(place, &at, geCOMBINEREPLACE);
            GpAtomic *atomic = GpAtomicCreate();
            GpAtomicSetGeometry(atomic, box, 0);
            GpAtomicSetFrame(atomic, place);
            GpWorldAddAtomic(world, atomic);
            atomics.push_back(atomic);
        }
        std::mt19937 random(11);
        std::uniform_real_distribution<float> across(-120, 120);
        for (int l = 0; l < kLights; l++) {
            GpLight *light = GpLightCreate(gpLIGHTPOINT);
            GeFrame *place = GeFrameCreate();
            const GeV3d at = {across(random), 2, across(random)};
            GeFrameTranslate(place, &at, geCOMBINEREPLACE);
            GpLightSetFrame(light, place);
            GpLightSetRadius(light, kLightRadius);
            lights.push_back(light);
        }
        _geFrameSyncDirty();
        started = true;
    }

    ~BenchLights()
    {
        for (GpLight *light : lights) {
            GeFrame *place = GpLightGetFrame(light);
            GpLightSetFrame(light, nullptr);
            GpLightDestroy(light);
            GeFrameDestroy(place);
        }
        for (GpAtomic *atomic : atomics) {
            GeFrame *place = GpAtomicGetFrame(atomic);
            GpWorldRemoveAtomic(world, atomic);
            GpAtomicSetFrame(atomic, nullptr);
            GpAtomicDestroy(atomic);
            GeFrameDestroy(place);
        }
        if (box) GpGeometryDestroy(box);
        if (world) {
            GpWorldRemoveCamera(world, engine.camera);
            GpWorldDestroy(world);
        }
    }

    // A lit box of half a unit with normals.
    static GpGeometry *BuildBox()
    {
        GpGeometry *geometry = GpGeometryCreate(24, 12, gpGEOMETRYLIT | gpGEOMETRYVERTEXNORMALS);
        GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
        GeV3d *verts = GpMorphTargetGetVertices(target), *normals = GpMorphTargetGetVertexNormals(target);
        GpMaterial *material = GpMaterialCreate();
        for (int f = 0; f < 6; f++) {
            const int axis = f / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float sign = (f & 1) ? 1.0f : -1.0f;
            for (int corner = 0; corner < 4; corner++) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = 0.25f * sign;
                p[u] = (corner & 1) ? 0.25f : -0.25f;
                p[v] = (corner & 2) ? 0.25f : -0.25f;
                n[axis] = sign;
                verts[f * 4 + corner] = {p[0], p[1], p[2]};
                normals[f * 4 + corner] = {n[0], n[1], n[2]};
            }
            const GeUInt16 base = GeUInt16(f * 4);
            GpTriangle *triangles = GpGeometryGetTriangles(geometry) + f * 2;
            GpGeometryTriangleSetVertexIndices(geometry, &triangles[0], base, base + 1, base + 2);
            GpGeometryTriangleSetVertexIndices(geometry, &triangles[1], base + 1, base + 3, base + 2);
            GpGeometryTriangleSetMaterial(geometry, &triangles[0], material);
            GpGeometryTriangleSetMaterial(geometry, &triangles[1], material);
        }
        GpMaterialDestroy(material);
        GeSphere sphere;
        GpMorphTargetCalcBoundingSphere(target, &sphere);
        GpMorphTargetSetBoundingSphere(target, &sphere);
        return GpGeometryUnlock(geometry);
    }

    // The lights' ties as the engine makes them for an ordinary light, from
    // its free list: one in each sector the light's box reaches.
    static BOOL TieByHand(GpWorldSector *sector, void *object)
    {
        GpLight *light = (GpLight *)object;
        GpLightTie *tie = (GpLightTie *)GeFreeListAlloc(GPWORLDOBJGLOBAL(lightTieFreeList), gpTIEHINT);
        if (!tie) return FALSE;
        tie->light = light;
        tie->sector = sector;
        GeLinkListAddLLLink(&sector->lightsInWorldSector, &tie->sectorLink);
        GeLinkListAddLLLink(&light->WorldSectorsInLight, &tie->lightLink);
        return TRUE;
    }

    void SetScene(Scene scene)
    {
        for (GpLight *light : lights) {
            if (scene == kTiedLights) {
                const GeV3d &at = GeFrameGetLTM(GpLightGetFrame(light))->pos;
                const GeBBox reach = {{at.x + kLightRadius, at.y + kLightRadius, at.z + kLightRadius},
                                      {at.x - kLightRadius, at.y - kLightRadius, at.z - kLightRadius}};
                _gpWorldTieBox(world, &reach, TieByHand, light);
            } else if (scene == kWideLights)
                GpWorldAddLight(world, light);
        }
        _geFrameSyncDirty();
    }

    void ClearScene(Scene scene)
    {
        for (GpLight *light : lights) {
            if (scene == kWideLights) GpWorldRemoveLight(world, light);
            GeLinkList *ties = &light->WorldSectorsInLight;
            while (scene == kTiedLights && !GeLinkListEmpty(ties))
                _gpLightTieDestroy(GELLLINKGETDATA(GeLinkListGetFirstLLLink(ties), GpLightTie, lightLink));
        }
    }
};

BenchLights &Lights()
{
    static BenchLights lights;
    return lights;
}

GpWorldSector *RenderSector(GpWorldSector *sector, void *)
{
    GpWorldSectorRender(sector);
    return sector;
}

// Frames of the scene: every sector, or every atomic (through the pipeline
// given, NULL: the default).
void Frames(benchmark::State &state, bool sectors, GxPipeline *pipeline)
{
    BenchLights &bench = Lights();
    if (!bench.started) {
        state.SkipWithError("engine or level did not start");
        return;
    }
    const Scene scene = (Scene)state.range(0);
    bench.SetScene(scene);
    for (GpAtomic *atomic : bench.atomics) GpAtomicSetPipeline(atomic, pipeline);
    for (auto _ : state) {
        if (!bench.engine.Begin()) {
            state.SkipWithError("camera update failed");
            break;
        }
        if (sectors)
            GpWorldForAllWorldSectors(bench.world, RenderSector, nullptr);
        else
            for (GpAtomic *atomic : bench.atomics) GpAtomicRender(atomic);
        bench.engine.End();
    }
    for (GpAtomic *atomic : bench.atomics) GpAtomicSetPipeline(atomic, nullptr);
    bench.ClearScene(scene);
    state.SetItemsProcessed(state.iterations() *
                            (sectors ? kSectorsPerSide * kSectorsPerSide : (int64_t)bench.atomics.size()));
}

void BM_SectorDraw(benchmark::State &state) { Frames(state, true, nullptr); }
void BM_AtomicDraw(benchmark::State &state) { Frames(state, false, nullptr); }

void BM_AtomicDrawShader(benchmark::State &state)
{
    if (!Lights().started) {
        state.SkipWithError("engine or level did not start");
        return;
    }
    GxPipeline *pipeline = CreateVertexShaderAtomicPipeline();
    if (!pipeline) {
        state.SkipWithError("no vertex-shader pipeline");
        return;
    }
    Frames(state, false, pipeline);
    _gxPipelineDestroy(pipeline);
}

// Each with no lights, the lights tied to their sectors, the wide lights.
BENCHMARK(BM_SectorDraw)->Arg(kNoLights)->Arg(kTiedLights)->Arg(kWideLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicDraw)->Arg(kNoLights)->Arg(kTiedLights)->Arg(kWideLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicDrawShader)->Arg(kNoLights)->Arg(kTiedLights)->Arg(kWideLights)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
