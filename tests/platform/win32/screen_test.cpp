// screen_test.cpp - a real window on a display (test.sh provides a virtual
// one): the game's window appears at 800 x 600 and takes presented frames;
// full screen covers the screen.
// Skipped where no display is available.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../../../platform/win32/window.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// SetUp clears the headless variable, skips without a display and registers a class using
// DefWindowProcA. Each test creates its window into the window member. TearDown undoes only what
// SetUp and the test got to, and it runs even when SetUp skipped.
class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *headless = getenv("PILOTUMBO_HEADLESS");
        // A separate flag distinguishes an unset variable from one set to an empty string, so
        // TearDown restores only a variable that existed.
        hadHeadless = headless != NULL;
        if (headless)
            oldHeadless = headless;
        // Cleared before the display check; a skip in SetUp still runs TearDown, which puts the
        // variable back.
        unsetenv("PILOTUMBO_HEADLESS");
        const char *x11 = getenv("DISPLAY");
        const char *wayland = getenv("WAYLAND_DISPLAY");
        // Either an X or a Wayland display is enough to go on.
        if (!(x11 && *x11) && !(wayland && *wayland))
            GTEST_SKIP() << "no display: DISPLAY and WAYLAND_DISPLAY are unset (test.sh runs the tests under xvfb-run)";
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ScreenTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        // Set only after the assertion passes, so TearDown unregisters only a class this fixture
        // registered.
        registered = true;
    }

    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        if (registered)
            UnregisterClassA("ScreenTest", GetModuleHandleA(NULL));
        // Asks for the default display mode back, undoing the CDS_FULLSCREEN change made by the
        // full-screen test; it also runs after tests that changed nothing.
        ChangeDisplaySettingsA(NULL, 0);
        if (hadHeadless)
            setenv("PILOTUMBO_HEADLESS", oldHeadless.c_str(), 1);
        Win32TestReset();
    }

    // A fixed 20 rounds rather than one drain, so messages produced while earlier ones are
    // dispatched are handled too.
    void Pump()
    {
        MSG msg;
        for (int i = 0; i < 20; ++i)
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
    }

    bool hadHeadless = false;
    std::string oldHeadless;
    bool registered = false;
    // TearDown destroys this handle when it is non-NULL, so a test whose window was already
    // destroyed sets it back to NULL.
    HWND window = NULL;
};

TEST_F(ScreenTest, TheGameWindowAppearsAt800By600)
{
    window = CreateWindowExA(0, "ScreenTest", "PiloTumbo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, NULL,
                             NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(window, (HWND)NULL);
    Pump();
    int width = 0, height = 0;
    BOOL shown = FALSE;
    // Returns false when no display window backs the handle; the test then skips instead of
    // failing. Width and height are that display window's size.
    if (!Win32TestGetScreenWindow(window, &width, &height, &shown))
        GTEST_SKIP() << "the display could not be opened";
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(shown);

    // One 32-bit pixel per client pixel; the pitch 800 * 4 = 3200 is the byte length of one row.
    std::vector<uint32_t> frame(800 * 600, 0xFF3060C0u);
    Win32WindowPresent(window, frame.data(), 800, 600, 800 * 4);
    Pump();

    // Hiding the window must reach the display window too, so shown turns false.
    ShowWindow(window, SW_HIDE);
    ASSERT_TRUE(Win32TestGetScreenWindow(window, &width, &height, &shown));
    EXPECT_FALSE(shown);
}

// Collects what Listen hears; each test that listens clears it first.
std::vector<Win32InputEvent> heard;

void Listen(const Win32InputEvent *event, void *context)
{
    (void)context;
    // Stores a copy so the events can be inspected after the listener is removed.
    heard.push_back(*event);
}

// Full screen keeps the 800 x 600 client area, shown scaled over the whole
// screen: the window covers the screen even without a window manager (as
// under xvfb-run), and the pointer maps back to client pixels.
TEST_F(ScreenTest, AFullScreenWindowKeepsItsClientSizeAndCoversTheScreen)
{
    // An 800 x 600, 32-bit full-screen mode must be accepted before the borderless window is
    // created; TearDown asks for the default mode again.
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = 32;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    window = CreateWindowExA(0, "ScreenTest", "FullScreenTest", WS_POPUP, 0, 0, 800, 600, NULL, NULL,
                             GetModuleHandleA(NULL), NULL);
    ASSERT_NE(window, (HWND)NULL);
    ShowWindow(window, SW_SHOW);
    Pump();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    std::vector<uint32_t> frame(800 * 600, 0xFF000000u);
    Win32WindowPresent(window, frame.data(), 800, 600, 800 * 4);
    int width = 0, height = 0;
    BOOL shown = FALSE;
    ASSERT_TRUE(Win32TestGetScreenWindow(window, &width, &height, &shown));
    EXPECT_TRUE(shown);
    SDL_Window *screen = NULL;
    // Only the Win32 handle is known, so the SDL window is found by scanning ids 1 to 999 for its
    // title.
    for (Uint32 i = 1; i < 1000 && !screen; ++i) {
        SDL_Window *w = SDL_GetWindowFromID(i);
        if (w && std::string(SDL_GetWindowTitle(w)) == "FullScreenTest")
            screen = w;
    }
    ASSERT_NE(screen, (SDL_Window *)NULL);
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(screen), &bounds), 0);
    // The window's picture must match the display's bounds, whatever the screen's resolution.
    EXPECT_EQ(width, bounds.w);
    EXPECT_EQ(height, bounds.h);
    int xWidth = 0, xHeight = 0;
    // The size of the display server's own window is compared only when it can be read.
    if (Win32TestGetServerWindowSize(window, &xWidth, &xHeight)) {
        EXPECT_EQ(xWidth, bounds.w) << "the window itself, not only its picture";
        EXPECT_EQ(xHeight, bounds.h);
    }

    // The screen's centre and the client area's lower right corner on it.
    heard.clear();
    Win32AddInputListener(Listen, NULL);
    // The 800 x 600 picture scaled to the screen's height is h * 800 / 600 wide and centred, so
    // its last column is w / 2 + that width / 2 - 1; on a 1024 x 768 screen, 768 * 800 / 600 =
    // 1024 and 512 + 512 - 1 = 1023. The product is formed in 64 bits.
    const int scaledRight = bounds.w / 2 + (int)((int64_t)bounds.h * 800 / 600) / 2 - 1;
    for (SDL_Point at : {SDL_Point{bounds.w / 2, bounds.h / 2}, SDL_Point{scaledRight, bounds.h - 1}}) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(screen);
        event.motion.x = at.x;
        event.motion.y = at.y;
        SDL_PushEvent(&event);
    }
    Pump();
    Win32RemoveInputListener(Listen, NULL);
    std::vector<std::pair<int, int>> moves;
    for (const Win32InputEvent &e : heard)
        if (e.kind == WIN32_INPUT_MOUSE_MOTION)
            moves.push_back({e.x, e.y});
    // The display may add a motion of its own (the pointer entering the
    // window at its centre), so the two are looked for in order among all.
    auto centre = std::find(moves.begin(), moves.end(), std::make_pair(400, 300));
    ASSERT_NE(centre, moves.end());
    // Searched from the centre's match onward so the two keep their order; one pixel either way
    // allows for rounding in the scaling.
    auto corner = std::find_if(centre, moves.end(), [](const std::pair<int, int> &m) {
        return std::abs(m.first - 799) <= 1 && std::abs(m.second - 599) <= 1;
    });
    EXPECT_NE(corner, moves.end()) << "the client area's lower right corner";
}


TEST_F(ScreenTest, TheDisplaysEventsBecomeInputAndMessages)
{
    window = CreateWindowExA(0, "ScreenTest", "EventTest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, NULL,
                             NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(window, (HWND)NULL);
    Pump();
    if (!Win32TestGetScreenWindow(window, NULL, NULL, NULL))
        GTEST_SKIP() << "the display could not be opened";
    Uint32 id = 0;
    // As in the full-screen test, the SDL id is found by title among ids 1 to 999.
    for (Uint32 i = 1; i < 1000 && !id; ++i) {
        SDL_Window *w = SDL_GetWindowFromID(i);
        if (w && std::string(SDL_GetWindowTitle(w)) == "EventTest")
            id = i;
    }
    ASSERT_NE(id, 0u);

    heard.clear();
    Win32AddInputListener(Listen, NULL);
    struct Key {
        SDL_Scancode sdl;
        BYTE scan;
    } keys[] = {{SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_F2, 0x3C},
                {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_Q, 0x10}};
    for (const Key &k : keys) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = id;
        event.key.keysym.scancode = k.sdl;
        SDL_PushEvent(&event);
    }
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // Pushed after the keys, so the keys are heard before the close request destroys the window.
    SDL_PushEvent(&close);
    Pump();
    Win32RemoveInputListener(Listen, NULL);

    std::vector<BYTE> scans;
    // Only key-down events are counted, so any key-up events do not disturb the order compared
    // below.
    for (const Win32InputEvent &e : heard)
        if (e.kind == WIN32_INPUT_KEY && e.down)
            scans.push_back(e.scanCode);
    std::vector<BYTE> expected;
    for (const Key &k : keys)
        expected.push_back(k.scan);
    EXPECT_EQ(scans, expected);
    // WM_CLOSE went to DefWindowProcA, which destroyed the window.
    EXPECT_FALSE(IsWindow(window));
    // Cleared so TearDown does not destroy a handle that no longer names a window.
    window = NULL;
}

// Pointer motion the display reported before a test's injected move (a
// window just shown reports the pointer entering it) is handled first, so
// the injected move is where the cursor ends, even with no pump between.
TEST_F(ScreenTest, TheDisplaysMotionAndInjectedMovesKeepTheirOrder)
{
    window = CreateWindowExA(0, "ScreenTest", "MotionTest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, NULL,
                             NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(window, (HWND)NULL);
    // There is no pump before this point, so the display's own motion for the pointer entering the
    // window can still be waiting when the moves below are added.
    if (!Win32TestGetScreenWindow(window, NULL, NULL, NULL))
        GTEST_SKIP() << "the display could not be opened";
    Uint32 id = 0;
    for (Uint32 i = 1; i < 1000 && !id; ++i) {
        SDL_Window *w = SDL_GetWindowFromID(i);
        if (w && std::string(SDL_GetWindowTitle(w)) == "MotionTest")
            id = i;
    }
    ASSERT_NE(id, 0u);
    auto displayMotion = [id](int x, int y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    };

    heard.clear();
    Win32AddInputListener(Listen, NULL);
    displayMotion(512, 384); // where a virtual display's pointer starts
    // Display motion and injected moves alternate; the listener must hear all four in exactly this
    // order.
    Win32TestInjectMouseMove(window, 100, 50);
    displayMotion(300, 200);
    Win32TestInjectMouseMove(window, 20, 10);
    Pump();
    Win32RemoveInputListener(Listen, NULL);

    // The real pointer entering the new window may come first.
    std::vector<std::pair<LONG, LONG>> moves;
    for (const Win32InputEvent &e : heard)
        if (e.kind == WIN32_INPUT_MOUSE_MOTION)
            moves.push_back({e.x, e.y});
    ASSERT_GE(moves.size(), 4u);
    // Keeps only the last four moves; with five heard, the first, the pointer entering, is
    // dropped.
    moves.erase(moves.begin(), moves.end() - 4);
    EXPECT_EQ(moves, (std::vector<std::pair<LONG, LONG>>{{512, 384}, {100, 50}, {300, 200}, {20, 10}}));
    POINT cursor = {};
    ASSERT_TRUE(GetCursorPos(&cursor));
    // The cursor ends at the last injected move, 20 and 10 in client coordinates.
    ScreenToClient(window, &cursor);
    EXPECT_EQ(cursor.x, 20);
    EXPECT_EQ(cursor.y, 10);
}

} // namespace
