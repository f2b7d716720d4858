// collision_bench.cpp - short line queries on a level of 51,840 triangles in
// 36 sectors, each with a collision tree: through
// GpCollisionWorldForAllIntersections against a loop that tests every
// triangle of every sector with GtIntersectionLineTriangle. Both count the
// same hits over the same 1,024 lines (checked before timing); compare the
// two queries-per-second figures of one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/win32.h"

#include "plcore/gechunk.h"
#include "plugin/collis/collquery.h"
#include "support/colltreebuilder.h"
#include "levelbuilder/levelbuilder.h"
#include "support/nulldriver.h"
#include "tool/intsec/gtintsec.h"
#include "world/babinwor.h"
#include "world/baworldplugin.h"

// The benchmark binary links the platform library, whose entry point calls WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

namespace {

constexpr int kColumns = 6, kRows = 6, kQuadsPerSector = 720;
constexpr int kLines = 1024;

struct Scene
{
    GpWorld *world = nullptr;
    std::vector<GpWorldSector *> sectors;
    std::vector<GeLine> lines;
};

// The engine on the null driver with the collision plugin, and the level:
// its ground raised into bumps inside the world's box, a tree per sector,
// and lines two units long that cross the ground.
const Scene &GetScene()
{
    static Scene scene;
    if (scene.world)
        return scene;
    static ScopedNullDriver driver;
    GeEngineOpenParams params = {nullptr};
    if (!GeEngineInit(nullptr, 0, 2u << 20) || !GpWorldPluginAttach() ||
        !GpCollisionPluginAttach() || !GeEngineOpen(&params) || !GeEngineStart())
        abort();
    LevelLayout layout;
    layout.columns = kColumns;
    layout.rows = kRows;
    layout.quadsPerSector = kQuadsPerSector;
    std::vector<GeUInt8> bytes = BuildLevel(layout);
    GeMemory memory = {bytes.data(), (GeUInt32)bytes.size()};
    GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
    if (!stream || !GeStreamFindChunk(stream, gpID_WORLD, nullptr, nullptr))
        abort();
    scene.world = GpWorldStreamRead(stream);
    GeStreamClose(stream, nullptr);
    if (!scene.world)
        abort();
    GpWorldForAllWorldSectors(
        scene.world,
        [](GpWorldSector *sector, void *data) {
            ((std::vector<GpWorldSector *> *)data)->push_back(sector);
            for (int i = 0; i < sector->numVertices; i++)
            {
                GeV3d *v = &sector->vertices[i];
                v->y = 0.9f * sinf(0.35f * v->x) * cosf(0.45f * v->z);
            }
            return sector;
        },
        &scene.sectors);
    if (BuildWorldCollisionTrees(scene.world) != kColumns * kRows)
        abort();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-290.0f, 290.0f), step(-1.0f, 1.0f);
    for (int i = 0; i < kLines; i++)
    {
        const GeV3d start = {across(random), 1.0f, across(random)};
        scene.lines.push_back({start, {start.x + step(random), -1.0f, start.z + step(random)}});
    }
    return scene;
}

GpCollisionTriangle *CountHit(GpIntersection *, GpWorldSector *, GpCollisionTriangle *triangle,
                              GeReal, void *data)
{
    ++*(long *)data;
    return triangle;
}

long TreeQuery(const Scene &scene, const GeLine &line)
{
    GpIntersection query;
    query.type = gpINTSECLINE;
    query.t.line = line;
    long hits = 0;
    GpCollisionWorldForAllIntersections(scene.world, &query, CountHit, &hits);
    return hits;
}

long EveryTriangle(const Scene &scene, const GeLine &line)
{
    const GeV3d delta = {line.end.x - line.start.x, line.end.y - line.start.y,
                         line.end.z - line.start.z};
    long hits = 0;
    for (const GpWorldSector *sector : scene.sectors)
        for (int t = 0; t < sector->numTriangles; t++)
        {
            const GpTriangle &triangle = sector->triangles[t];
            GeReal distance;
            hits += GtIntersectionLineTriangle(&line.start, &delta,
                                               &sector->vertices[triangle.vertIndex[0]],
                                               &sector->vertices[triangle.vertIndex[1]],
                                               &sector->vertices[triangle.vertIndex[2]],
                                               &distance);
        }
    return hits;
}

// Both ways find the same hits over all the lines, or nothing is timed.
void CheckSameHits(const Scene &scene)
{
    static bool checked = false;
    if (checked)
        return;
    long tree = 0, every = 0;
    for (const GeLine &line : scene.lines)
    {
        tree += TreeQuery(scene, line);
        every += EveryTriangle(scene, line);
    }
    if (tree != every || tree == 0)
    {
        fprintf(stderr, "hits differ: trees %ld, every triangle %ld\n", tree, every);
        abort();
    }
    checked = true;
}

template <long (*Query)(const Scene &, const GeLine &)>
void BM_LineQueries(benchmark::State &state)
{
    const Scene &scene = GetScene();
    CheckSameHits(scene);
    long hits = 0;
    size_t next = 0;
    for (auto _ : state)
    {
        hits += Query(scene, scene.lines[next]);
        next = (next + 1) % scene.lines.size();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["queries/s"] = benchmark::Counter((double)state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

void BM_WorldQueryThroughTrees(benchmark::State &state)
{
    BM_LineQueries<TreeQuery>(state);
}

void BM_TestingEveryTriangle(benchmark::State &state)
{
    BM_LineQueries<EveryTriangle>(state);
}

BENCHMARK(BM_WorldQueryThroughTrees);
BENCHMARK(BM_TestingEveryTriangle);

} // namespace

BENCHMARK_MAIN();
