// game_loop_bench.cpp - one pass of the game's frame loop (an update step
// and a drawn frame) with an idle scene, headless at 800 x 600, beside the
// bare engine frame on the same camera (clear, begin, end, show). Compare
// the two figures of one run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/cframelimiter.h"
#include "app/csystem.h"
#include "gecamera.h"
#include "idleapplication.h"
#include "render/ccameramanager.h"

namespace
{
// A pass a little shorter than the 1/60 s step: every pass updates once and
// draws (the limiter's accumulator falls by 2 ns a pass).
const LONGLONG kPass = 16666666;

// The application started once for both benchmarks.
CSystem *StartedSystem()
{
    static CSystem *system = [] {
        CSystem *started = StartIdleApplication(kPass);
        if (!started)
        {
            abort();
        }
        started->Frame(); // the first pass measures from the counter's origin
        return started;
    }();
    return system;
}

void BM_GameFramePass(benchmark::State &state)
{
    CSystem *system = StartedSystem();
    for (auto _ : state)
    {
        system->Frame();
    }
    state.counters["accumulator"] = system->GetFrameLimiter()->GetAccumulator();
}
BENCHMARK(BM_GameFramePass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_BareEngineFrame(benchmark::State &state)
{
    CSystem *system = StartedSystem();
    GeCamera *camera = CSingleton<CCameraManager>::GetInstance()->GetCamera()->getCamera();
    GeRGBA black = {0, 0, 0, 255};
    for (auto _ : state)
    {
        GeCameraClear(camera, &black, 3);
        if (GeCameraBeginUpdate(camera))
        {
            GeCameraEndUpdate(camera);
        }
        GeCameraShowRaster(camera, system->GetWindow(), 0);
    }
}
BENCHMARK(BM_BareEngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
