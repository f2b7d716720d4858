// benchengine.h - the set-up the engine benchmarks share: a window of their
// own, the engine started headless on the Direct3D 9 device with the
// plugins they ask for, and a camera on a frame with 800 x 600 rasters.
// Begin clears and begins a frame, End ends it and shows it in the window.
// BenchReadWorld reads a level written in memory.
#ifndef BENCH_BENCHENGINE_H
#define BENCH_BENCHENGINE_H

#include <string>
#include <vector>

#include "gecamera.h"
#include "geframe.h"
#include "geraster.h"
#include "platform/win32.h"
#include "world/baworld.h"

class BenchEngine
{
public:
    static constexpr int kWidth = 800, kHeight = 600;

    // `name` names the window and its class; attachPlugins (may be NULL)
    // runs between the engine's Init and Open. `started` says whether it all
    // went through.
    BenchEngine(const char *name, GeUInt32 arenaBytes, BOOL (*attachPlugins)(), GeReal nearClip, GeReal farClip);
    ~BenchEngine();
    BenchEngine(const BenchEngine &) = delete;
    BenchEngine &operator=(const BenchEngine &) = delete;

    bool Begin();
    void End();

    HWND window = NULL;
    GeCamera *camera = nullptr;
    GeFrame *frame = nullptr;
    GeRaster *raster = nullptr, *zRaster = nullptr;
    bool started = false;

private:
    std::string name;
};

// The world chunk's level in the bytes, or NULL when it cannot be read.
GpWorld *BenchReadWorld(const std::vector<GeUInt8> &bytes);

#endif
