// quit_test.cpp - on a display, the quit event the window system makes of
// Ctrl+C closes the program's window: WM_CLOSE reaches its procedure and
// the default procedure destroys it. Skipped where no display is available.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../../platform/win32/window.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// Counts every WM_CLOSE that reaches CountingProc in this process; the test expects exactly one
// after the pushed quit event.
int closes = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        ++closes;
    // Passing every message on, WM_CLOSE included, lets the default procedure destroy the window,
    // which is what the later IsWindow check relies on.
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(QuitEvent, ClosesTheProgramsWindow)
{
    const char *x11 = getenv("DISPLAY");
    // Only an X display is looked for here; the screen fixture also accepts a Wayland one.
    if (!(x11 && *x11))
        GTEST_SKIP() << "no display: DISPLAY is unset (test.sh runs the tests under xvfb-run)";
    const char *headless = getenv("PILOTUMBO_HEADLESS");
    std::string saved = headless ? headless : "";
    // The headless environment variable is cleared so that a window on the display is attempted;
    // the saved value is put back after cleanup, and only if it was set before.
    unsetenv("PILOTUMBO_HEADLESS");
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "QuitTest";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND window = CreateWindowExA(0, "QuitTest", "quit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, NULL,
                                  NULL, GetModuleHandleA(NULL), NULL);
    // Read after the window exists: if no display could be opened, the checks are skipped, and the
    // test is marked skipped only at the end so that the class is still unregistered and the
    // variable restored.
    bool onScreen = !Win32IsHeadless();
    if (onScreen) {
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        MSG msg;
        // Up to 20 rounds of draining the queue, stopping early once the window is gone.
        for (int i = 0; i < 20 && IsWindow(window); ++i)
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(IsWindow(window));
    }
    if (IsWindow(window))
        DestroyWindow(window);
    UnregisterClassA("QuitTest", GetModuleHandleA(NULL));
    if (headless)
        setenv("PILOTUMBO_HEADLESS", saved.c_str(), 1);
    Win32TestReset();
    if (!onScreen)
        GTEST_SKIP() << "the display could not be opened";
}

} // namespace
