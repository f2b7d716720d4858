// game_frame_bench.cpp - the busiest frame of a match through the
// application's frame pass, headless at 800 x 600 on the software device:
// the level, 49 tiles, 49 trees of six cached models, four skinned
// characters with shadows and held fruit, a skinned creature, 60 effects and
// 30 interface pictures. Beside it, the reference: the same sectors and
// clumps drawn straight by the engine in the same order on the same camera,
// without placement, poses, effects or the render queue. Compare the two
// figures of one run. Run it pinned to two cores:
//   taskset -c 0,1 env PILOTUMBO_D3D9_THREADS=2 build-release/bench/game_frame_bench
// BM_MatchFrameUnderLoad times each of its frames with the device's workers
// or its calling thread alone, quiet or beside a busy process on every
// processor the device may use (as a build or a browser would keep them):
// the median, the 99th percentile and the worst frame, to compare within
// one run:
//   build-release/bench/game_frame_bench --benchmark_filter=UnderLoad
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/csystem.h"
#include "base/cscene.h"
#include "common/gamerand.h"
#include "d3d9/processors.h"
#include "d3d9/worker_pool.h"
#include "driver/common/gerenderstate.h"
#include "effects/ceffect.h"
#include "gameassets.h"
#include "gecamera.h"
#include "geimage.h"
#include "idleapplication.h"
#include "levelbuilder/levelbuilder.h"
#include "platform/testing.h"
#include "render/baserender.h"
#include "render/ccameramanager.h"
#include "render/cclumpcache.h"
#include "render/cworld.h"
#include "world/baworobj.h"

namespace
{
const LONGLONG kPass = 16666666; // every pass updates once and draws
const int kBoard = 7;
const GeReal kTileStep = 24.0f;
const int kEffects = 60;
const int kPictures = 30;

std::string g_folder;

// The match's objects, queued every frame.
class BusyMatch : public CScene
{
public:
    bool Init() override;
    void Release() override;
    void Update() override;
    void Render() override
    {
        for (CBaseRender *object : objects)
        {
            object->Render();
        }
    }

    std::vector<CBaseRender *> objects;

private:
    CBaseRender *Add()
    {
        CBaseRender *object = new CBaseRender();
        object->Init();
        objects.push_back(object);
        return object;
    }
    void TopUpEffects();
};

bool BusyMatch::Init()
{
    const std::string bar = g_folder + "Bar.dff";
    for (int z = 0; z < kBoard; ++z)
    {
        for (int x = 0; x < kBoard; ++x)
        {
            GeReal px = (x - kBoard / 2) * kTileStep, pz = (z - kBoard / 2) * kTileStep;
            CBaseRender *tile = Add();
            tile->CreateSizedSprite(10.0f, "Tile.png");
            tile->SetPosition(px, 1.0f, pz);
            CBaseRender *tree = Add();
            tree->LoadClump((g_folder + "Tree" + std::to_string((x + z) % 6) + ".dff").c_str());
            tree->SetPosition(px, 0.0f, pz);
            tree->SetYaw((GeReal)(x * 40 + z * 15));
        }
    }
    const GeReal side = (kBoard / 2 + 1.5f) * kTileStep;
    const GeReal places[5][2] = {{0, side}, {0, -side}, {side, 0}, {-side, 0}, {side, side}};
    for (int c = 0; c < 5; ++c)
    {
        CBaseRender *character = Add();
        character->LoadAnimatedClump(bar.c_str(), 1);
        character->LoadAnimation((g_folder + "Bend.anm").c_str(), 0);
        character->SetAnimation(0);
        character->SetPosition(places[c][0], 0.0f, places[c][1]);
        character->CreateShadow(12.0f);
        if (c < 4)
        {
            CBaseRender *fruit = Add();
            fruit->LoadClump((g_folder + "Fruit.dff").c_str());
            fruit->SetPosition(places[c][0] + 6.0f, 20.0f, places[c][1]);
        }
    }
    for (int i = 0; i < kPictures; ++i)
    {
        CBaseRender *picture = Add();
        picture->CreateInterfaceSprite("Icon.png");
        picture->SetPosition(360.0f - 25.0f * (i % 30), 270.0f - 40.0f * (i / 30), 400.0f);
    }
    TopUpEffects();
    return true;
}

void BusyMatch::Release()
{
    for (CBaseRender *object : objects)
    {
        object->Destroy();
        delete object;
    }
    objects.clear();
}

void BusyMatch::Update()
{
    for (CBaseRender *object : objects)
    {
        object->Update();
    }
    TopUpEffects();
}

// Trails and puffs over the board, replaced as they fade.
void BusyMatch::TopUpEffects()
{
    CEffectManager *effects = CSingleton<CEffectManager>::GetInstance();
    while (effects->GetCount() < kEffects)
    {
        GeReal x = (GeReal)(GameRand() % 160 - 80), z = (GeReal)(GameRand() % 160 - 80);
        effects->AddEffect(GameRand() % 2 ? EFFECT_SMOKE : EFFECT_PILO, x, 30.0f, z);
    }
}

std::string MakeFolder()
{
    char name[] = "/tmp/pilotumbo_frame_bench_XXXXXX";
    return mkdtemp(name) ? std::string(name) + "/" : std::string();
}

void WriteLevel(const std::string &path, const std::vector<GeUInt8> &bytes)
{
    if (FILE *file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

void WriteData()
{
    mkdir((g_folder + "Effect").c_str(), 0700);
    const char *pictures[] = {"Tile.png", "Shadow.png", "Icon.png", "Effect/Smoke.png", "Effect/piloeffet.png",
                              "Effect/piloeffet2.png"};
    int i = 0;
    for (const char *name : pictures)
    {
        ++i;
        WriteMarkedPicture(g_folder + name, 64, 64,
                           GeRGBA{(GeUInt8)(60 * i % 256), (GeUInt8)(90 * i % 256), (GeUInt8)(140 * i % 256), 255});
    }
    for (int t = 0; t < 6; ++t)
    {
        WriteBoxModel(g_folder + "Tree" + std::to_string(t) + ".dff", 4.0f + t,
                      GeRGBA{40, (GeUInt8)(120 + 20 * t), 40, 255});
    }
    WriteBoxModel(g_folder + "Fruit.dff", 2.0f, GeRGBA{250, 160, 0, 255});
    WriteBarModel(g_folder + "Bar.dff");
    WriteBendAnimation(g_folder + "Bend.anm");
    LevelLayout layout;
    layout.columns = 4;
    layout.rows = 4;
    layout.quadsPerSector = 8;
    layout.sectorSize = 120.0f;
    WriteLevel(g_folder + "World.bsp", BuildLevel(layout));
}

// The application in the match, started once for both benchmarks.
CSystem *StartedMatch()
{
    static CSystem *system = [] {
        g_folder = MakeFolder();
        RegisterSceneCreator(SCENE_MATCH, [] { return (CScene *)new BusyMatch(); });
        CSystem *started = StartIdleApplication(kPass);
        if (g_folder.empty() || !started)
        {
            abort();
        }
        WriteData();
        GeImageSetPath(g_folder.c_str());
        CSingleton<CWorld>::GetInstance()->LoadWorld((g_folder + "World.bsp").c_str());
        CGECamera *camera = CSingleton<CCameraManager>::GetInstance()->GetCamera();
        camera->setPosition(0.0f, 190.0f, -230.0f);
        camera->lookAt(0.0f, 0.0f, 0.0f);
        started->ChangeScene(SCENE_MATCH);
        started->Frame(); // the first pass measures from the counter's origin
        started->Frame();
        return started;
    }();
    return system;
}

void BM_MatchFrame(benchmark::State &state)
{
    CSystem *system = StartedMatch();
    for (auto _ : state)
    {
        system->Frame();
    }
    state.counters["objects"] = (double)static_cast<BusyMatch *>(system->GetCurrentScene())->objects.size();
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Processes that keep every processor the device may use busy until they
// are stopped. Each is a shell of its own, not a fork of this process: a
// fork would share this process's pages, and the frames after it would pay
// to copy every page they write, which is the benchmark's cost, not the
// contention's.
class BusyProcessors
{
public:
    explicit BusyProcessors(bool busy)
    {
        char sh[] = "sh", dashC[] = "-c", loop[] = "while :; do :; done";
        char *argv[] = {sh, dashC, loop, nullptr};
        for (int i = 0, n = busy ? sw::usableProcessors() : 0; i < n; ++i)
        {
            pid_t child;
            if (posix_spawnp(&child, "sh", nullptr, nullptr, argv, environ) == 0)
            {
                children.push_back(child);
            }
        }
    }
    ~BusyProcessors()
    {
        for (pid_t child : children)
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> children;
};

double Percentile(const std::vector<double> &sorted, double share)
{
    return sorted[std::min(sorted.size() - 1, (size_t)(share * (double)(sorted.size() - 1) + 0.5))];
}

// Argument 0: the device's threads (0 all its workers, 1 the calling thread
// alone); argument 1: 1 with a busy process on every processor.
void BM_MatchFrameUnderLoad(benchmark::State &state)
{
    CSystem *system = StartedMatch();
    sw::setWorkerCount((int)state.range(0));
    std::vector<double> frames;
    {
        BusyProcessors load(state.range(1) != 0);
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            system->Frame();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    sw::setWorkerCount(0);
    std::sort(frames.begin(), frames.end());
    state.counters["workers"] = state.range(0) ? (double)state.range(0) : (double)sw::workerCount();
    state.counters["median_ms"] = Percentile(frames, 0.5);
    state.counters["p99_ms"] = Percentile(frames, 0.99);
    state.counters["worst_ms"] = frames.back();
}
BENCHMARK(BM_MatchFrameUnderLoad)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"threads", "loaded"})
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

GpWorldSector *RenderSector(GpWorldSector *sector, void *)
{
    GpWorldSectorRender(sector);
    return sector;
}

// The same level and clumps straight through the engine, in layer order
// with the interface drawn without depth test, as last placed and posed:
// the match's objects, their shadows and the effects alive now.
void BM_EngineReference(benchmark::State &state)
{
    CSystem *system = StartedMatch();
    std::vector<CBaseRender *> objects;
    for (CBaseRender *object : static_cast<BusyMatch *>(system->GetCurrentScene())->objects)
    {
        objects.push_back(object);
        if (object->GetShadow())
        {
            objects.push_back(object->GetShadow());
        }
    }
    CEffectManager *effects = CSingleton<CEffectManager>::GetInstance();
    for (int i = 0; i < CEffectManager::MAX_EFFECTS; ++i)
    {
        if (effects->GetEffect(i))
        {
            objects.push_back(effects->GetEffect(i));
        }
    }
    std::stable_sort(objects.begin(), objects.end(),
                     [](CBaseRender *a, CBaseRender *b) { return a->GetLayer() < b->GetLayer(); });
    CClumpCache *models = CSingleton<CClumpCache>::GetInstance();
    GeCamera *camera = CSingleton<CCameraManager>::GetInstance()->GetCamera()->getCamera();
    GeRGBA black = {0, 0, 0, 255};
    for (auto _ : state)
    {
        GeCameraClear(camera, &black, 3);
        if (GeCameraBeginUpdate(camera))
        {
            GeCameraForAllSectorsInFrustum(camera, RenderSector, nullptr);
            bool interface = false;
            for (CBaseRender *object : objects)
            {
                if (!interface && object->GetLayer() >= 5)
                {
                    interface = true;
                    GeRenderStateSet(geRENDERSTATEZTESTENABLE, (void *)0);
                }
                GpClump *clump = object->GetClump() ? object->GetClump() : models->GetClump(object->GetModelIndex());
                if (clump)
                {
                    GpClumpRender(clump);
                }
            }
            GeRenderStateSet(geRENDERSTATEZTESTENABLE, (void *)1);
            GeCameraEndUpdate(camera);
        }
        GeCameraShowRaster(camera, system->GetWindow(), 0);
    }
}
BENCHMARK(BM_EngineReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();
