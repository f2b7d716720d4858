// level_load_bench.cpp - reading a level of 36 sectors (a few megabytes of
// chunks) through a file stream, against reading the same bytes from a
// memory stream, the reference of the same run; and the same for a search
// for the level's chunk through 4 MB of zeros (empty chunk headers, each a
// 12-byte read). The file reads pay for the file system on top of the
// reader: compare the file and memory times of one run. Last, levels read
// from files within the game's 64 MB, against the game's own level, with the
// memory each read world holds: the most sectors a level may have and
// 480,000 of them, all empty; sectors as full as they may be, as lists and
// with their meshes made into strips; sectors whose triangles all share one
// vertex; and levels with a long material list. Then point lights that
// reach every sector, placed among a level's sectors at their first sync as
// at a game's first draw: in the most sectors a level may have, beside the
// game's level; and lights that reach some hundred sectors each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "heapinuse.h"
#include "platform/win32.h"

#include "assetgen/assetgen.h"
#include "plcore/gechunk.h"
#include "levelbuilder/levelbuilder.h"
#include "support/nulldriver.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"
#include "geframe.h"
#include "world/babinwor.h"
#include "world/balight.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

struct Level
{
    std::vector<GeUInt8> bytes;
    std::string path;
    std::vector<GeUInt8> zeros;
    std::string zerosPath;
};

void WriteBytes(const std::string &path, const std::vector<GeUInt8> &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0)
        abort();
}

// The engine on the null driver with the world plugin and the Win32 file
// system, and the level in memory and in a file.
const Level &GetLevel()
{
    static Level level;
    if (!level.path.empty())
        return level;
    static ScopedNullDriver driver;
    GeEngineOpenParams params = {nullptr};
    if (!GeEngineInit(nullptr, 0, 2u << 20) || !GpWorldPluginAttach() || !GeEngineOpen(&params) ||
        !GeEngineStart() || !GtFSManagerOpen(-1))
        abort();
    GtFileSystem *fs = GtWinFSystemInit(4, "", "unc");
    if (!fs || !GtFSManagerRegister(fs))
        abort();
    GtFSManagerSetDefaultFileSystem(fs);
    LevelLayout layout;
    layout.columns = 6;
    layout.rows = 6;
    layout.quadsPerSector = 720;
    level.bytes = BuildLevel(layout);
    level.path = "/tmp/level_load_bench.bsp";
    WriteBytes(level.path, level.bytes);
    level.zeros.assign(4u << 20, 0);
    level.zerosPath = "/tmp/level_load_bench_zeros.bsp";
    WriteBytes(level.zerosPath, level.zeros);
    return level;
}

void ReadAndDestroy(GeStream *stream)
{
    if (!stream || !GeStreamFindChunk(stream, gpID_WORLD, nullptr, nullptr))
        abort();
    GpWorld *world = GpWorldStreamRead(stream);
    GeStreamClose(stream, nullptr);
    if (!world)
        abort();
    GpWorldDestroy(world);
}

void BM_LevelReadFromMemory(benchmark::State &state)
{
    const Level &level = GetLevel();
    for (auto _ : state)
    {
        GeMemory memory = {const_cast<GeUInt8 *>(level.bytes.data()), (GeUInt32)level.bytes.size()};
        ReadAndDestroy(GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)level.bytes.size());
}

void BM_LevelReadFromFile(benchmark::State &state)
{
    const Level &level = GetLevel();
    for (auto _ : state)
        ReadAndDestroy(GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, level.path.c_str()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)level.bytes.size());
}

// The search reads every empty header to the end and finds nothing.
void SearchToTheEnd(GeStream *stream)
{
    if (!stream || GeStreamFindChunk(stream, gpID_WORLD, nullptr, nullptr))
        abort();
    GeStreamClose(stream, nullptr);
}

void BM_ZerosSearchInMemory(benchmark::State &state)
{
    const Level &level = GetLevel();
    for (auto _ : state)
    {
        GeMemory memory = {const_cast<GeUInt8 *>(level.zeros.data()), (GeUInt32)level.zeros.size()};
        SearchToTheEnd(GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory));
    }
}

void BM_ZerosSearchInFile(benchmark::State &state)
{
    const Level &level = GetLevel();
    for (auto _ : state)
        SearchToTheEnd(GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, level.zerosPath.c_str()));
}

// Reads the level file as the game does (the world chunk through a file
// stream): the world, or NULL when the reader refuses it. held: what the
// world holds in the heap.
GpWorld *ReadLevelFile(const std::string &path, size_t *held)
{
    const size_t before = HeapInUse();
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, path.c_str());
    if (!stream || !GeStreamFindChunk(stream, gpID_WORLD, nullptr, nullptr))
        abort();
    GpWorld *world = GpWorldStreamRead(stream);
    GeStreamClose(stream, nullptr);
    *held = HeapInUse() - before;
    return world;
}

void TimeLevelFile(benchmark::State &state, const std::string &path, size_t fileBytes)
{
    size_t held = 0;
    bool read = false;
    for (auto _ : state)
    {
        GpWorld *world = ReadLevelFile(path, &held);
        read = world != nullptr;
        if (world)
            GpWorldDestroy(world);
    }
    GeError pending;
    GeErrorGet(&pending);
    state.counters["file_MB"] = (double)fileBytes / (1 << 20);
    state.counters["held_MB"] = (double)held / (1 << 20);
    state.counters["read"] = read ? 1 : 0;
}

// The game's level, made by the asset generator's own maker.
void BM_GameLevelFile(benchmark::State &state)
{
    static std::string path;
    static size_t bytes = 0;
    if (path.empty())
    {
        GetLevel();
        path = "/tmp/level_load_bench_game.bsp";
        for (const AssetEntry &entry : AssetCatalogue())
            if (entry.path == "Image/World/World.bsp" && !entry.make(path))
                abort();
        FILE *file = fopen(path.c_str(), "rb");
        if (!file || fseek(file, 0, SEEK_END) != 0)
            abort();
        bytes = (size_t)ftell(file);
        fclose(file);
    }
    TimeLevelFile(state, path, bytes);
}

// Writes the layout's level to a file named after the benchmark's arguments,
// times its reads and removes it.
void TimeLayout(benchmark::State &state, const LevelLayout &layout, const std::string &name)
{
    GetLevel();
    std::string path = "/tmp/level_load_bench_" + name;
    for (int64_t arg : {state.range(0), state.range(1), state.range(2), state.range(3)})
        path += "_" + std::to_string(arg);
    path += ".bsp";
    const std::vector<GeUInt8> bytes = BuildLevel(layout);
    WriteBytes(path, bytes);
    TimeLevelFile(state, path, bytes.size());
    remove(path.c_str());
}

// A grid of columns x rows sectors of the given quads under a tree of
// planes, their meshes made into strips when the last argument is 1.
void BM_SectorsFile(benchmark::State &state)
{
    LevelLayout layout;
    layout.columns = (int)state.range(0);
    layout.rows = (int)state.range(1);
    layout.quadsPerSector = (int)state.range(2);
    if (state.range(3))
        layout.flags |= gpWORLDTRISTRIP;
    TimeLayout(state, layout, "sectors");
}

// columns x rows sectors of the given triangles all on one vertex (from
// 512 vertices), as lists or made into strips (the last argument 1).
void BM_HubSectorsFile(benchmark::State &state)
{
    LevelLayout layout;
    layout.columns = (int)state.range(0);
    layout.rows = (int)state.range(1);
    layout.quadsPerSector = 128;
    layout.hubTriangles = (int)state.range(2);
    if (state.range(3))
        layout.flags |= gpWORLDTRISTRIP;
    TimeLayout(state, layout, "hub");
}

// side x side sectors of the given quads, each quad of its own material
// from a list of the given length, as lists or strips (the last argument).
void BM_MaterialListFile(benchmark::State &state)
{
    LevelLayout layout;
    layout.columns = layout.rows = (int)state.range(0);
    layout.quadsPerSector = (int)state.range(1);
    layout.numMaterials = (int)state.range(2);
    if (state.range(3))
        layout.flags |= gpWORLDTRISTRIP;
    TimeLayout(state, layout, "materials");
}

// The game's level (0) or the most sectors a level may have, 128 x 128
// sectors of one quad (1), read once.
GpWorld *LightsLevel(int which)
{
    static GpWorld *levels[2] = {nullptr, nullptr};
    if (levels[which])
        return levels[which];
    GetLevel();
    std::string path = "/tmp/level_load_bench_lights.bsp";
    if (which == 0)
    {
        for (const AssetEntry &entry : AssetCatalogue())
            if (entry.path == "Image/World/World.bsp" && !entry.make(path))
                abort();
    }
    else
    {
        LevelLayout layout;
        layout.columns = layout.rows = 128;
        layout.quadsPerSector = 1;
        WriteBytes(path, BuildLevel(layout));
    }
    size_t held = 0;
    levels[which] = ReadLevelFile(path, &held);
    remove(path.c_str());
    if (!levels[which])
        abort();
    return levels[which];
}

// The given number of point lights, each on a frame of its own, added to
// the level and placed among its sectors by the first sync of their frames:
// at the level's centre with a radius far larger than the level (a radius
// argument of 0), or of the radius given at random spots over the level's
// box. held: what the lights' placement holds in the heap.
void BM_LightsInLevel(benchmark::State &state)
{
    GpWorld *world = LightsLevel((int)state.range(0));
    std::vector<GpLight *> lights((size_t)state.range(1));
    const GeReal radius = state.range(2) ? (GeReal)state.range(2) : 1.0e6f;
    const GeBBox *bounds = GpWorldGetBBox(world);
    std::mt19937 random(5);
    std::uniform_real_distribution<GeReal> alongX(bounds->inf.x, bounds->sup.x),
        alongZ(bounds->inf.z, bounds->sup.z);
    size_t held = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (GpLight *&light : lights)
        {
            light = GpLightCreate(gpLIGHTPOINT);
            GeFrame *frame = GeFrameCreate();
            if (state.range(2))
            {
                const GeV3d at = {alongX(random), 0, alongZ(random)};
                GeFrameTranslate(frame, &at, geCOMBINEREPLACE);
            }
            GpLightSetFrame(light, frame);
            GpLightSetRadius(light, radius);
            GpWorldAddLight(world, light);
        }
        const size_t before = HeapInUse();
        state.ResumeTiming();
        _geFrameSyncDirty();
        state.PauseTiming();
        held = HeapInUse() - before;
        for (GpLight *light : lights)
        {
            GeFrame *frame = GpLightGetFrame(light);
            GpWorldRemoveLight(world, light);
            GpLightDestroy(light);
            GeFrameDestroy(frame);
        }
        state.ResumeTiming();
    }
    state.counters["held_MB"] = (double)held / (1 << 20);
}

} // namespace

BENCHMARK(BM_LevelReadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelReadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZerosSearchInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZerosSearchInFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameLevelFile)->Unit(benchmark::kMillisecond);
// Empty sectors: the most a level may have, then 480,000 (59 MB); 35
// sectors as full as they may be (61 MB), as lists and as strips; last, one
// sector of 8,192, 16,384 and 32,766 triangles as strips.
BENCHMARK(BM_SectorsFile)
    ->Args({128, 128, 0, 0})
    ->Args({800, 600, 0, 0})
    ->Args({5, 7, 16383, 0})
    ->Args({5, 7, 16383, 1})
    ->Args({1, 1, 4096, 1})
    ->Args({1, 1, 8192, 1})
    ->Args({1, 1, 16383, 1})
    ->Unit(benchmark::kMillisecond);

// Sectors of 65,535 triangles on one vertex: one and four, as lists and as
// strips (535 KB a sector).
BENCHMARK(BM_HubSectorsFile)
    ->Args({1, 1, 65535, 0})
    ->Args({1, 1, 65535, 1})
    ->Args({2, 2, 65535, 0})
    ->Args({2, 2, 65535, 1})
    ->Unit(benchmark::kMillisecond);
// A long material list: the most sectors a level may have, of one quad
// each, with 32,766 materials (3.3 MB), as lists; one sector of 16,383
// quads, each of its own material, as lists and as strips.
BENCHMARK(BM_MaterialListFile)
    ->Args({128, 1, 32766, 0})
    ->Args({1, 16383, 32766, 0})
    ->Args({1, 16383, 32766, 1})
    ->Unit(benchmark::kMillisecond);
// 1,000 and 10,000 lights that reach every sector: in the game's level (one
// sector) and in the most sectors a level may have; then in the most sectors,
// lights of radius 450 whose box reaches about 10 x 10 of them, each a wide
// light on a few tree nodes.
BENCHMARK(BM_LightsInLevel)
    ->Args({0, 1000, 0})
    ->Args({1, 1000, 0})
    ->Args({0, 10000, 0})
    ->Args({1, 10000, 0})
    ->Args({1, 1000, 450})
    ->Args({1, 10000, 450})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
