// arena_bench.cpp - frames whose instance data outgrows the 2 MB resource
// arena, and the engine's free lists holding many blocks, each beside a
// reference of the same run.
//
// Frames: the engine started headless on the Direct3D 9 driver with the game's
// 2 MB arena; each frame draws every sector of a level (GpWorldSectorRender)
// or every atomic of a clump (GpClumpRender). The reference is the game's own
// level (the asset generator's World.bsp); beside it a level of 16,384
// sectors of one quad each and a model of 32,766 atomics, each with a
// geometry of its own: both need more instance data than the arena holds, so
// every frame evicts and rebuilds; the level drawn again with an arena that
// holds it shows what the rebuilding costs. The camera looks away from what it draws,
// so that the frames time the engine's work (instancing, the arena, the
// pipelines, the device's vertex stage), not the device's pixels.
//
// Free lists: allocating a list's entries one by one and freeing them in the
// order they were taken, timed per entry, with 64 blocks (the reference) and
// with 8,192.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "gecamera.h"
#include "geengine.h"
#include "geframe.h"
#include "levelbuilder/levelbuilder.h"
#include "plcore/gechunk.h"
#include "plcore/gememory.h"
#include "plcore/geresource.h"
#include "plcore/gestream.h"
#include "support/modelbuilder.h"
#include "world/babinwor.h"
#include "world/baclump.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"

#include "benchengine.h"
#include "platform/win32.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr int kManySectorsPerSide = 128;  // 16,384 sectors, the most a level may have
constexpr int kManyGeometries = 32766;    // the most atomics a clump may hold

BenchEngine &Engine()
{
    static BenchEngine engine{"arena_bench", 2u << 20, GpWorldPluginAttach, 1.0f, 1000.0f};
    return engine;
}

GpWorld *ReadBytes(std::vector<GeUInt8> bytes)
{
    GeMemory memory = {bytes.data(), (GeUInt32)bytes.size()};
    GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
    GpWorld *world = nullptr;
    if (stream && GeStreamFindChunk(stream, gpID_WORLD, NULL, NULL))
        world = GpWorldStreamRead(stream);
    if (stream)
        GeStreamClose(stream, nullptr);
    return world;
}

GpWorld *GameLevel()
{
    static GpWorld *world = [] {
        if (!Engine().started)
            return (GpWorld *)nullptr;
        const std::string path = "/tmp/arena_bench_World.bsp";
        for (const AssetEntry &entry : AssetCatalogue())
            if (entry.path == "Image/World/World.bsp" && !entry.make(path))
                return (GpWorld *)nullptr;
        // Read back from memory: the benchmark's engine has no file system.
        std::vector<GeUInt8> bytes;
        if (FILE *file = fopen(path.c_str(), "rb")) {
            for (int c; (c = fgetc(file)) != EOF;)
                bytes.push_back((GeUInt8)c);
            fclose(file);
        }
        remove(path.c_str());
        return ReadBytes(bytes);
    }();
    return world;
}

GpWorld *ManySectorsLevel()
{
    static GpWorld *world = [] {
        if (!Engine().started)
            return (GpWorld *)nullptr;
        LevelLayout layout;
        layout.columns = kManySectorsPerSide;
        layout.rows = kManySectorsPerSide;
        layout.quadsPerSector = 1;
        layout.numMaterials = 1;
        layout.sectorSize = 4.0f;
        layout.overlap = 0.5f;
        layout.flags = 0x0C; // prelit, textured (untextured material)
        return ReadBytes(BuildLevel(layout));
    }();
    return world;
}

// One frame for the clump's atomics, each with a quad geometry of its own.
GpClump *ManyGeometriesModel()
{
    static GpClump *clump = [] {
        GpClump *made = GpClumpCreate();
        GeFrame *frame = GeFrameCreate();
        GpClumpSetFrame(made, frame);
        for (int i = 0; i < kManyGeometries; i++) {
            GpGeometry *quad = BuildQuad({(GeUInt8)i, 128, 255, 255});
            GpAtomic *atomic = GpAtomicCreate();
            GpAtomicSetGeometry(atomic, quad, 0);
            GpGeometryDestroy(quad);
            GpAtomicSetFrame(atomic, frame);
            GpClumpAddAtomic(made, atomic);
        }
        return made;
    }();
    return clump;
}

// The camera 500 units above the origin looking straight up, away from
// everything drawn (the levels and the model lie around y = 0).
void LookAway()
{
    const GeV3d xAxis = {1.0f, 0.0f, 0.0f};
    GeFrameRotate(Engine().frame, &xAxis, -90.0f, geCOMBINEREPLACE);
    const GeV3d up = {0.0f, 500.0f, 0.0f};
    GeFrameTranslate(Engine().frame, &up, geCOMBINEPOSTCONCAT);
}

GpWorldSector *RenderSector(GpWorldSector *sector, void *)
{
    GpWorldSectorRender(sector);
    return sector;
}

void LevelFrames(benchmark::State &state, GpWorld *world)
{
    BenchEngine &engine = Engine();
    if (!engine.started || !world) {
        state.SkipWithError("engine or level did not start");
        return;
    }
    LookAway();
    GpWorldAddCamera(world, engine.camera);
    for (auto _ : state) {
        if (!engine.Begin()) {
            state.SkipWithError("camera update failed");
            break;
        }
        GpWorldForAllWorldSectors(world, RenderSector, nullptr);
        engine.End();
    }
    GpWorldRemoveCamera(world, engine.camera);
    size_t sectors = 0;
    GpWorldForAllWorldSectors(
        world,
        [](GpWorldSector *sector, void *data) {
            ++*(size_t *)data;
            return sector;
        },
        &sectors);
    state.counters["sectors"] = (double)sectors;
}

void BM_GameLevelFrame(benchmark::State &state) { LevelFrames(state, GameLevel()); }
void BM_ManySectorsFrame(benchmark::State &state) { LevelFrames(state, ManySectorsLevel()); }

// The same level with an arena of 64 MB, which holds all of its instance
// data: what its frames cost when nothing is rebuilt.
void BM_ManySectorsFrameInALargeArena(benchmark::State &state)
{
    GpWorld *world = ManySectorsLevel();
    if (!world || !GeResourcesSetArenaSize(64u << 20)) {
        state.SkipWithError("level or arena did not start");
        return;
    }
    LevelFrames(state, world);
    GeResourcesSetArenaSize(2u << 20);
}

void BM_ManyGeometriesFrame(benchmark::State &state)
{
    BenchEngine &engine = Engine();
    GpClump *clump = engine.started ? ManyGeometriesModel() : nullptr;
    if (!clump) {
        state.SkipWithError("engine or model did not start");
        return;
    }
    LookAway();
    for (auto _ : state) {
        if (!engine.Begin()) {
            state.SkipWithError("camera update failed");
            break;
        }
        GpClumpRender(clump);
        engine.End();
    }
    state.counters["atomics"] = (double)GpClumpGetNumAtomics(clump);
}

// Takes state.range(0) blocks' worth of 16-entry blocks, then frees them
// oldest first: the order that made each free walk every newer block.
void BM_FreeListFillAndEmpty(benchmark::State &state)
{
    if (!Engine().started) {
        state.SkipWithError("engine did not start");
        return;
    }
    const int entries = (int)state.range(0) * 16;
    std::vector<void *> taken((size_t)entries);
    GeFreeList *list = GeFreeListCreateAndPreallocateSpace(24, 16, 8, 0, nullptr, 0);
    for (auto _ : state) {
        for (void *&entry : taken)
            entry = GeFreeListAlloc(list, 0);
        for (void *entry : taken)
            GeFreeListFree(list, entry);
    }
    GeFreeListDestroy(list);
    state.SetItemsProcessed((int64_t)state.iterations() * entries * 2);
}

} // namespace

BENCHMARK(BM_GameLevelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySectorsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySectorsFrameInALargeArena)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyGeometriesFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeListFillAndEmpty)->Arg(64)->Arg(8192)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
