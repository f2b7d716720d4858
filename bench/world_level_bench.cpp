// world_level_bench.cpp - frame timings of a level drawn the way the game
// draws it: the engine started headless on the Direct3D 9 driver at 800 x 600
// with the world plugin, a generated level of 16 x 16 sectors of 512 textured,
// prelit triangles, and a camera in the world whose frame is nudged every
// frame so that its frustum list is rebuilt. Each frame draws the sectors in
// the camera's frustum list (GeCameraForAllSectorsInFrustum with
// WorldSectorRender); the reference frame of the same run draws every sector
// of the world from the same camera (GpWorldForAllWorldSectors with
// GpWorldSectorRender). Two views: a low camera that sees about 1/16 of the
// level, and a high one that sees all of it. Compare each frustum figure with
// the reference of the same view; the empty frame (clear, camera update,
// present) is what every frame pays before it draws anything.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "gecamera.h"
#include "geengine.h"
#include "geframe.h"
#include "geraster.h"
#include "getexture.h"
#include "plcore/gechunk.h"
#include "plcore/gestream.h"
#include "levelbuilder/levelbuilder.h"
#include "world/babinwor.h"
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

constexpr int kSectorsPerSide = 16;
constexpr float kSectorSize = 10.0f;

// The engine with the world plugin, a checker texture in the current
// dictionary, the level read from its bytes and a camera placed in it.
struct BenchLevel {
    BenchEngine engine{"world_level_bench", 2u << 20, GpWorldPluginAttach, 1.0f, 1000.0f};
    GeCamera *camera = engine.camera;
    GeTexDictionary *dictionary = nullptr;
    GpWorld *world = nullptr;
    bool started = false;
    int frameNumber = 0;

    BenchLevel()
    {
        if (!engine.started) return;
        GeTexture *checker = MakeChecker();
        dictionary = GeTexDictionaryCreate();
        GeTexDictionaryAddTexture(dictionary, checker);
        GeTexDictionarySetCurrent(dictionary);

        LevelLayout layout;
        layout.columns = kSectorsPerSide;
        layout.rows = kSectorsPerSide;
        layout.quadsPerSector = 16; // 16 x 16 quads: 512 triangles
        layout.quadRows = 16;
        layout.sectorSize = kSectorSize;
        layout.overlap = 0.5f;
        layout.flags = 0x0C; // textured, prelit
        layout.texture = checker;
        world = BenchReadWorld(BuildLevel(layout));
        started = world != nullptr;
        if (started) GpWorldAddCamera(world, camera);
    }
    ~BenchLevel()
    {
        if (world) {
            GpWorldRemoveCamera(world, camera);
            GpWorldDestroy(world);
        }
        if (dictionary) {
            GeTexDictionarySetCurrent(nullptr);
            GeTexDictionaryDestroy(dictionary);
        }
    }

    static GeTexture *MakeChecker()
    {
        GeRaster *texels = GeRasterCreate(64, 64, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
        GeUInt8 *pixels = GeRasterLock(texels, 0, geRASTERLOCKWRITE);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                ((GeUInt32 *)(pixels + y * GeRasterGetStride(texels)))[x] =
                    ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xFF3050C0u;
        GeRasterUnlock(texels);
        GeTexture *texture = GeTextureCreate(texels);
        GeTextureSetName(texture, "checker");
        return texture;
    }

    // The camera looks straight down from the height, over the level's
    // centre, moved by a hundredth of a unit every frame.
    void Nudge(float height)
    {
        const GeV3d xAxis = {1.0f, 0.0f, 0.0f};
        const GeV3d position = {(frameNumber++ & 1) ? 0.01f : -0.01f, height, 0.0f};
        GeFrameRotate(engine.frame, &xAxis, 90.0f, geCOMBINEREPLACE);
        GeFrameTranslate(engine.frame, &position, geCOMBINEPOSTCONCAT);
    }

    bool Begin() { return engine.Begin(); }
    void End() { engine.End(); }
};

BenchLevel &Level()
{
    static BenchLevel level;
    return level;
}

// Heights at which the camera sees about 16 of the 256 sectors, and all.
constexpr float kLowHeight = 34.0f;
constexpr float kHighHeight = 235.0f;

GpWorldSector *RenderSector(GpWorldSector *sector, void *)
{
    GpWorldSectorRender(sector);
    return sector;
}

void FrustumFrame(benchmark::State &state, float height)
{
    BenchLevel &level = Level();
    if (!level.started) {
        state.SkipWithError("engine or level did not start");
        return;
    }
    size_t listed = 0;
    for (auto _ : state) {
        level.Nudge(height);
        if (!level.Begin()) {
            state.SkipWithError("camera update failed");
            return;
        }
        GeCameraForAllSectorsInFrustum(level.camera, WorldSectorRender, level.world);
        level.End();
    }
    GeCameraForAllSectorsInFrustum(
        level.camera,
        [](GpWorldSector *sector, void *data) {
            ++*(size_t *)data;
            return sector;
        },
        &listed);
    state.counters["sectors"] = (double)listed;
}

void ReferenceFrame(benchmark::State &state, float height)
{
    BenchLevel &level = Level();
    if (!level.started) {
        state.SkipWithError("engine or level did not start");
        return;
    }
    for (auto _ : state) {
        level.Nudge(height);
        if (!level.Begin()) {
            state.SkipWithError("camera update failed");
            return;
        }
        GpWorldForAllWorldSectors(level.world, RenderSector, nullptr);
        level.End();
    }
    state.counters["sectors"] = (double)(kSectorsPerSide * kSectorsPerSide);
}

// The frame without a draw: the clear, the camera update and the present
// that both frames above pay.
void BM_LevelEmptyFrame(benchmark::State &state)
{
    BenchLevel &level = Level();
    if (!level.started) {
        state.SkipWithError("engine or level did not start");
        return;
    }
    for (auto _ : state) {
        level.Nudge(kLowHeight);
        if (!level.Begin()) {
            state.SkipWithError("camera update failed");
            return;
        }
        level.End();
    }
}

void BM_LevelFrustumLow(benchmark::State &state) { FrustumFrame(state, kLowHeight); }
void BM_LevelReferenceLow(benchmark::State &state) { ReferenceFrame(state, kLowHeight); }
void BM_LevelFrustumAll(benchmark::State &state) { FrustumFrame(state, kHighHeight); }
void BM_LevelReferenceAll(benchmark::State &state) { ReferenceFrame(state, kHighHeight); }

BENCHMARK(BM_LevelEmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelReferenceLow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrustumLow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelReferenceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrustumAll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
