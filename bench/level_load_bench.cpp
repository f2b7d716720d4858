// level_load_bench.cpp - reading a level of 36 sectors (a few megabytes of
// chunks) through a file stream, against reading the same bytes from a
// memory stream, the reference of the same run; and the same for a search
// for the level's chunk through 4 MB of zeros (empty chunk headers, each a
// 12-byte read). The file reads pay for the file system on top of the
// reader: compare the file and memory times of one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32.h"

#include "plcore/gechunk.h"
#include "levelbuilder/levelbuilder.h"
#include "support/nulldriver.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"
#include "world/babinwor.h"
#include "world/baworldplugin.h"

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

} // namespace

BENCHMARK(BM_LevelReadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelReadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZerosSearchInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZerosSearchInFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
