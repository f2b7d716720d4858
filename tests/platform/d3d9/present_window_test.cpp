// present_window_test.cpp - presenting to a real window on a display
// (test.sh provides a virtual one): the device's frame reaches the window
// and is kept for read-back. Skipped where no display is available.
#include <cstdlib>
#include <string>
#include <vector>

#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

// The fixture presents to a real window. SetUp clears PILOTUMBO_HEADLESS, skips when there is no
// display, and registers a window class that uses DefWindowProcA. TearDown undoes only the steps
// whose fields show them done.
class D3D9PresentWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is saved before any skip, because TearDown still runs after GTEST_SKIP and
        // restores it from these fields.
        const char *headless = getenv("PILOTUMBO_HEADLESS");
        hadHeadless = headless != NULL;
        if (headless) oldHeadless = headless;
        unsetenv("PILOTUMBO_HEADLESS");
        const char *x11 = getenv("DISPLAY");
        const char *wayland = getenv("WAYLAND_DISPLAY");
        // An empty DISPLAY or WAYLAND_DISPLAY counts as absent.
        if (!(x11 && *x11) && !(wayland && *wayland)) GTEST_SKIP() << "no display (test.sh runs the tests under xvfb-run)";
        D3D9TestReset();
        WNDCLASSEXA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "D3D9PresentWindowTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        registered = true;
    }

    // The device is released before the IDirect3D9 object, then the window is destroyed, then its
    // class is unregistered. The device's Release must return 0, so a test may leave no other
    // references on it.
    void TearDown() override
    {
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        if (registered) UnregisterClassA("D3D9PresentWindowTest", GetModuleHandleA(NULL));
        if (hadHeadless) setenv("PILOTUMBO_HEADLESS", oldHeadless.c_str(), 1);
        D3D9TestReset();
        Win32TestReset();   // also lets the window system go
    }

    bool hadHeadless = false;
    std::string oldHeadless;
    bool registered = false;
    HWND window = NULL;
    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *dev = nullptr;
};

TEST_F(D3D9PresentWindowTest, AClearedFrameIsPresentedToTheWindow)
{
    window = CreateWindowExA(0, "D3D9PresentWindowTest", "present", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 120,
                             NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(window, (HWND)NULL);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    int width = 0, height = 0;
    BOOL shown = FALSE;
    // This skip covers a display variable that is set but whose display cannot be opened.
    if (!Win32TestGetScreenWindow(window, &width, &height, &shown)) GTEST_SKIP() << "the display could not be opened";

    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = windowedParameters(window);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 160u);
    EXPECT_EQ(pp.BackBufferHeight, 120u);
    const D3DCOLOR colour = 0xFF2080C0u;
    ASSERT_EQ(dev->Clear(0, NULL, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    const D3DCOLOR bottom = 0xFF40A010u;
    // The second Clear repaints rows 100 to 119 (the bottom edge is exclusive), leaving the frame
    // in two bands.
    const D3DRECT lastRows = {0, 100, 160, 120};
    ASSERT_EQ(dev->Clear(1, &lastRows, D3DCLEAR_TARGET, bottom, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3D_OK);
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

    UINT w = 0, h = 0;
    std::vector<DWORD> frame(160 * 120);
    ASSERT_TRUE(D3D9TestGetLastFrame(window, &w, &h, frame.data(), (UINT)frame.size()));
    EXPECT_EQ(w, 160u);
    // The frame is row-major and 160 wide, so index 60*160+80 is the centre pixel, in the upper
    // band.
    EXPECT_EQ(frame[60 * 160 + 80], colour);
    ASSERT_TRUE(Win32TestGetScreenWindow(window, &width, &height, &shown));
    EXPECT_TRUE(shown);
    // The window's own pixels hold the frame, first row to last.
    const int rows[] = {0, 60, 99, 100, 119};
    // Rows 99 and 100 lie on either side of the band edge. The expected value drops the alpha byte
    // because screen pixels hold only RGB.
    for (int y : rows) {
        DWORD rgb = 0;
        ASSERT_TRUE(Win32TestGetScreenPixel(window, 80, y, &rgb));
        EXPECT_EQ(rgb, (y < 100 ? colour : bottom) & 0xFFFFFFu) << "row " << y;
    }
}

}  // namespace
}  // namespace d3d9test
