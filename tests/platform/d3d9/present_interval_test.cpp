// Presentation intervals: with interval one (or the default) Present shows
// the frame at the display mode's next refresh, at most one frame a refresh
// (60 Hz in a window, the mode's rate full screen); IMMEDIATE does not wait.
// Tests drive the test clock, which Present moves to the refresh instead of
// sleeping; one case checks the wait on the real clock.
#include <chrono>

#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using D3D9PresentIntervalTest = D3D9WindowTest;

constexpr LONGLONG kStart = 1000000000LL + 1234567;   // between two refreshes

LONGLONG clockNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Refresh k of a display at `hz` falls at k / hz seconds, rounded up to a
// whole nanosecond.
LONGLONG refresh(LONGLONG k, LONGLONG hz) { return (k * 1000000000LL + hz - 1) / hz; }

TEST_F(D3D9PresentIntervalTest, PresentWaitsForTheNextRefreshWhenTheIntervalAsks)
{
    struct Case {
        const char *name;
        UINT interval;
        BOOL windowed;
        LONGLONG hz;       // 0: no wait
        bool byReset;      // made immediate, then reset to the interval (as the driver turns vertical sync on)
    } cases[] = {{"default, windowed", D3DPRESENT_INTERVAL_DEFAULT, TRUE, 60, false},
                 {"one, windowed", D3DPRESENT_INTERVAL_ONE, TRUE, 60, false},
                 {"one after a reset", D3DPRESENT_INTERVAL_ONE, TRUE, 60, true},
                 {"immediate, windowed", D3DPRESENT_INTERVAL_IMMEDIATE, TRUE, 0, false},
                 {"one, full screen at 75 Hz", D3DPRESENT_INTERVAL_ONE, FALSE, 75, false},
                 {"immediate, full screen", D3DPRESENT_INTERVAL_IMMEDIATE, FALSE, 0, false}};
    for (const Case &c : cases) {
        D3DPRESENT_PARAMETERS p = windowedParameters(window);
        p.PresentationInterval = c.interval;
        if (!c.windowed) {
            p.Windowed = FALSE;
            p.SwapEffect = D3DSWAPEFFECT_FLIP;
            p.BackBufferWidth = 640;
            p.BackBufferHeight = 480;
            p.FullScreen_RefreshRateInHz = 75;
        }
        D3DPRESENT_PARAMETERS made = p;
        if (c.byReset) made.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9 *dev = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &made, &dev),
                  D3D_OK)
            << c.name;
        if (c.byReset) {
            ASSERT_EQ(dev->Reset(&p), D3D_OK);
        }
        Win32TestSetClock(kStart);
        UINT shown = D3D9TestPresentCount();
        ASSERT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK) << c.name;
        EXPECT_EQ(clockNow(), c.hz ? refresh(kStart * c.hz / 1000000000 + 1, c.hz) : kStart) << c.name;
        // A second frame at once waits for the refresh after.
        ASSERT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK) << c.name;
        EXPECT_EQ(clockNow(), c.hz ? refresh(kStart * c.hz / 1000000000 + 2, c.hz) : kStart) << c.name;
        EXPECT_EQ(D3D9TestPresentCount(), shown + 2) << c.name;
        Win32TestUseRealClock();
        dev->Release();
    }
}

TEST_F(D3D9PresentIntervalTest, AnAdditionalSwapChainWaitsByItsOwnInterval)
{
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    IDirect3DDevice9 *dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
    D3DPRESENT_PARAMETERS chainParams = windowedParameters(window);
    chainParams.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    IDirect3DSwapChain9 *chain = nullptr;
    ASSERT_EQ(dev->CreateAdditionalSwapChain(&chainParams, &chain), D3D_OK);
    Win32TestSetClock(kStart);
    ASSERT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK);
    EXPECT_EQ(clockNow(), kStart) << "the device's own chain presents at once";
    ASSERT_EQ(chain->Present(NULL, NULL, NULL, NULL, 0), D3D_OK);
    EXPECT_EQ(clockNow(), refresh(kStart * 60 / 1000000000 + 1, 60));
    Win32TestUseRealClock();
    chain->Release();
    dev->Release();
}

TEST_F(D3D9PresentIntervalTest, OnTheRealClockFramesArePacedByTheRefresh)
{
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    IDirect3DDevice9 *dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
    // Four frames land on four refreshes: at least three periods apart.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 3 * 16666);
    dev->Release();
}

}  // namespace
}  // namespace d3d9test
