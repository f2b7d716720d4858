// model_load_bench.cpp - reading models from files as the game reads them
// (a file stream, the clump chunk found and read) on the engine the
// application starts with the game's plugins, with the heap each read model
// holds. The reference is the game's largest model, made by the asset
// generator's own maker; beside it, a one-quad model reshaped past what the
// engine takes and to the most it takes: one material in the slots of its
// material list, one geometry on many atomics, a long frame chain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "heapinuse.h"
#include "assetgen/assetgen.h"
#include "gameassets.h"
#include "idleapplication.h"
#include "plcore/gechunk.h"
#include "support/modelbuilder.h"
#include "support/modelreshape.h"
#include "world/baclumpstream.h"
#include "world/baworldplugin.h"

namespace
{
std::string g_folder;

size_t FileBytes(const std::string &path);

void WriteFileBytes(const std::string &path, const std::vector<GeUInt8> &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0)
    {
        abort();
    }
}

std::vector<GeUInt8> ReadFileBytes(const std::string &path)
{
    std::vector<GeUInt8> bytes(FileBytes(path));
    FILE *file = fopen(path.c_str(), "rb");
    if (!file || fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
    {
        abort();
    }
    fclose(file);
    return bytes;
}

size_t FileBytes(const std::string &path)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file || fseek(file, 0, SEEK_END) != 0)
    {
        abort();
    }
    const size_t bytes = (size_t)ftell(file);
    fclose(file);
    return bytes;
}

// The application started once, with a folder for the models.
void Start()
{
    static bool started = [] {
        char pattern[] = "/tmp/model_load_bench_XXXXXX";
        if (!mkdtemp(pattern))
        {
            return false;
        }
        g_folder = std::string(pattern) + "/";
        return StartIdleApplication(16666666) != nullptr;
    }();
    if (!started)
    {
        abort();
    }
}

// Reads the model file as the game does: the clump, or NULL when the
// reader refuses it. held: what the clump holds in the heap.
GpClump *ReadModelFile(const std::string &path, size_t *held)
{
    const size_t before = HeapInUse();
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, path.c_str());
    if (!stream || !GeStreamFindChunk(stream, gpID_CLUMP, nullptr, nullptr))
    {
        abort();
    }
    GpClump *clump = GpClumpStreamRead(stream);
    GeStreamClose(stream, nullptr);
    *held = HeapInUse() - before;
    return clump;
}

void TimeModelFile(benchmark::State &state, const std::string &path)
{
    size_t held = 0;
    bool read = false;
    for (auto _ : state)
    {
        GpClump *clump = ReadModelFile(path, &held);
        read = clump != nullptr;
        if (clump)
        {
            GpClumpDestroy(clump);
        }
        GeError pending;
        GeErrorGet(&pending);
    }
    state.counters["file_MB"] = (double)FileBytes(path) / (1 << 20);
    state.counters["held_MB"] = (double)held / (1 << 20);
    state.counters["read"] = read ? 1 : 0;
}

// The game's largest model, by its file's size.
void BM_GameLargestModelFile(benchmark::State &state)
{
    static std::string largest, name;
    if (largest.empty())
    {
        Start();
        size_t most = 0;
        for (const AssetEntry &entry : AssetCatalogue())
        {
            const std::string path = g_folder + "game_model.dff";
            if (entry.path.size() < 4 || entry.path.compare(entry.path.size() - 4, 4, ".dff") != 0 ||
                !entry.make(path))
            {
                continue;
            }
            if (FileBytes(path) > most)
            {
                most = FileBytes(path);
                largest = g_folder + "game_largest.dff";
                rename(path.c_str(), largest.c_str());
                name = entry.path;
            }
        }
    }
    state.SetLabel(name);
    TimeModelFile(state, largest);
}

// A quad on one frame, reshaped: args are the shape and its count.
void BM_ReshapedModelFile(benchmark::State &state)
{
    Start();
    static std::vector<GeUInt8> quad;
    if (quad.empty())
    {
        GpClump *clump = GpClumpCreate();
        GpClumpSetFrame(clump, GeFrameCreate());
        GpGeometry *geometry = BuildQuad(GeRGBA{255, 255, 255, 255});
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpGeometryDestroy(geometry);
        GpAtomicSetFrame(atomic, GpClumpGetFrame(clump));
        GpClumpAddAtomic(clump, atomic);
        const std::string path = g_folder + "quad.dff";
        if (!WriteClumpFile(clump, path))
        {
            abort();
        }
        GpClumpDestroy(clump);
        quad = ReadFileBytes(path);
    }
    const ModelShape shape = (ModelShape)state.range(0);
    const GeUInt32 count = (GeUInt32)state.range(1);
    const std::string path = g_folder + "reshaped.dff";
    WriteFileBytes(path, ReshapeModel(quad, shape, count));
    TimeModelFile(state, path);
    remove(path.c_str());
}

} // namespace

BENCHMARK(BM_GameLargestModelFile)->Unit(benchmark::kMillisecond);
// One material in 32,767 slots (the most its count holds) and in 49,200; one
// geometry on 32,766 atomics (the most, with the reader's own reference) and
// on 32,767; a chain of 16,384 frames (the most a model may hold) and of
// 950,000.
BENCHMARK(BM_ReshapedModelFile)
    ->Args({MODELMATERIALSLOTS, 32767})
    ->Args({MODELMATERIALSLOTS, 49200})
    ->Args({MODELSHAREDATOMICS, 32766})
    ->Args({MODELSHAREDATOMICS, 32767})
    ->Args({MODELFRAMECHAIN, 16384})
    ->Args({MODELFRAMECHAIN, 950000})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    setenv("PILOTUMBO_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_folder.empty())
    {
        std::filesystem::remove_all(g_folder);
    }
    return 0;
}
