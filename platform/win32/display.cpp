// display.cpp - the screen side of windows, over SDL2: whether there is a
// screen at all (headless otherwise; a display that cannot be opened ends
// the program), one SDL window per window made on the thread that opened the
// display, presenting frames into it and the display mode change.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <errno.h>
#include <unistd.h>

#include "internal.h"

namespace {

std::mutex nameLock;    // guards the program's name
std::mutex displayLock; // guards the state below
bool openTried = false;
bool noDisplayTold = false;
std::thread::id displayThread;
std::atomic<bool> displayUp{false};
std::map<uint32_t, HWND> sdlWindows; // SDL window id -> window
std::string programName;             // the first window's title

bool EnvironmentHeadless()
{
    const char *headless = getenv("PILOTUMBO_HEADLESS");
    if (headless && strcmp(headless, "1") == 0)
        return true;
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return false; // SDL's own dummy and off-screen drivers are allowed
    const char *x11 = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

const char *DisplayName()
{
    const char *x11 = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return x11 && *x11 ? x11 : wayland ? wayland : "";
}

// The window systems a display named in the environment can be: SDL left to
// itself would fall back to its off-screen driver when they do not answer,
// and the program would run with no window and no word of it.
const char *ScreenDrivers()
{
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return wayland && *wayland ? "wayland,x11" : "x11";
}

// Outside headless mode a window that cannot be shown ends the program at
// once with one line saying why; the game has nothing to clean up yet, and
// running on unseen would look like a hang.
[[noreturn]] void EndWithoutWindow(const char *reason)
{
    fprintf(stderr, "%s: no window can be opened on the display \"%s\" (%s); PILOTUMBO_HEADLESS=1 runs without one\n",
            Win32ProgramName(), DisplayName(), reason);
    fflush(NULL);
    _exit(EXIT_FAILURE);
}

// Without a display named the program runs with its windows off screen, as
// headless mode does; unless that mode was asked for, it says so once, or a
// game started from a terminal with no display would seem to hang.
void TellNoDisplayNamed()
{
    const char *headless = getenv("PILOTUMBO_HEADLESS");
    if (noDisplayTold || (headless && strcmp(headless, "1") == 0))
        return;
    noDisplayTold = true;
    fprintf(stderr, "%s: no display is named (DISPLAY and WAYLAND_DISPLAY are unset): the windows stay off screen\n",
            Win32ProgramName());
}

bool WantsFullScreen(const win32::Window *window)
{
    return win32::FullScreenMode() && (window->style & WS_POPUP);
}

} // namespace

const char *Win32ProgramName(void)
{
    std::lock_guard<std::mutex> lock(nameLock);
    return programName.empty() ? program_invocation_short_name : programName.c_str();
}

BOOL Win32IsHeadless(void)
{
    return EnvironmentHeadless() ? TRUE : FALSE;
}

// Where the client area lands in the on-screen window: all of it when the
// sizes agree, else the largest centred rectangle of the client's shape (a
// full-screen window on a larger desktop).
static SDL_Rect ClientAreaOnScreen(const win32::Window *record, int screenWidth, int screenHeight)
{
    LONG clientWidth, clientHeight;
    win32::GetClientSize(record, &clientWidth, &clientHeight);
    SDL_Rect area = {0, 0, screenWidth, screenHeight};
    if (clientWidth <= 0 || clientHeight <= 0 || (clientWidth == screenWidth && clientHeight == screenHeight))
        return area;
    if ((int64_t)screenWidth * clientHeight > (int64_t)screenHeight * clientWidth)
        area.w = (int)((int64_t)screenHeight * clientWidth / clientHeight);
    else
        area.h = (int)((int64_t)screenWidth * clientHeight / clientWidth);
    area.x = (screenWidth - area.w) / 2;
    area.y = (screenHeight - area.h) / 2;
    return area;
}

// The window's own surface (shared memory with the X server where it has it)
// when a frame may be shown in it now; its record through `found`.
static SDL_Surface *PresentableScreen(HWND window, win32::Window **found)
{
    win32::Window *record = win32::FindWindow(window);
    if (!record || !record->sdlWindow || !record->Visible() || record->Minimized() || !win32::DisplayOwnsThread())
        return NULL;
    *found = record;
    return SDL_GetWindowSurface(record->sdlWindow);
}

// A frame that fills the window in the surface's own layout is written
// straight into the surface, by whichever threads the caller shares the rows
// among; a GPU renderer would cost more than the copy it saves.
BOOL Win32WindowBeginFrame(HWND window, int width, int height, uint32_t **pixels, int *pitchBytes)
{
    win32::Window *record = NULL;
    SDL_Surface *screen = PresentableScreen(window, &record);
    if (!screen || width <= 0 || height <= 0)
        return FALSE;
    SDL_Rect area = ClientAreaOnScreen(record, screen->w, screen->h);
    bool sameLayout = screen->format->format == SDL_PIXELFORMAT_RGB888 ||
                      screen->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (!sameLayout || area.w != width || area.h != height || area.x != 0 || area.y != 0 ||
        SDL_LockSurface(screen) != 0)
        return FALSE;
    *pixels = (uint32_t *)screen->pixels;
    *pitchBytes = screen->pitch;
    return TRUE;
}

void Win32WindowEndFrame(HWND window)
{
    win32::Window *record = NULL;
    SDL_Surface *screen = PresentableScreen(window, &record);
    if (!screen)
        return;
    SDL_UnlockSurface(screen);
    SDL_UpdateWindowSurface(record->sdlWindow);
}

// Other frames are blitted, scaled to the client area.
void Win32WindowPresent(HWND window, const uint32_t *pixels, int width, int height, int pitchBytes)
{
    if (!pixels)
        return;
    uint32_t *direct;
    int directPitch;
    if (Win32WindowBeginFrame(window, width, height, &direct, &directPitch)) {
        for (int y = 0; y < height; ++y)
            memcpy((uint8_t *)direct + (size_t)y * directPitch, (const uint8_t *)pixels + (size_t)y * pitchBytes,
                   (size_t)width * 4);
        Win32WindowEndFrame(window);
        return;
    }
    win32::Window *record = NULL;
    SDL_Surface *screen = PresentableScreen(window, &record);
    if (!screen || width <= 0 || height <= 0)
        return;
    SDL_Rect area = ClientAreaOnScreen(record, screen->w, screen->h);
    SDL_Surface *frame = SDL_CreateRGBSurfaceWithFormatFrom((void *)pixels, width, height, 32, pitchBytes,
                                                            SDL_PIXELFORMAT_ARGB8888);
    if (!frame)
        return;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_BlitScaled(frame, NULL, screen, &area);
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(record->sdlWindow);
}


LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA lpDevMode, DWORD dwFlags)
{
    (void)dwFlags; // the change is never stored in the registry
    if (!lpDevMode) {
        win32::SetFullScreenMode(false);
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (win32::ShouldFail(WIN32_TEST_CHANGE_DISPLAY_SETTINGS))
        return DISP_CHANGE_FAILED;
    const DWORD size = DM_PELSWIDTH | DM_PELSHEIGHT;
    if ((lpDevMode->dmFields & size) != size || lpDevMode->dmPelsWidth == 0 || lpDevMode->dmPelsHeight == 0 ||
        ((lpDevMode->dmFields & DM_BITSPERPEL) && lpDevMode->dmBitsPerPel != 32))
        return DISP_CHANGE_BADMODE;
    // The screen keeps its own mode: full-screen windows are scaled to it,
    // so any mode that fits on the desktop can be shown.
    if (!Win32IsHeadless()) {
        int desktopWidth, desktopHeight;
        if (!win32::DisplayDesktopSize(&desktopWidth, &desktopHeight))
            return DISP_CHANGE_FAILED;
        if ((int)lpDevMode->dmPelsWidth > desktopWidth || (int)lpDevMode->dmPelsHeight > desktopHeight)
            return DISP_CHANGE_BADMODE;
    }
    win32::SetFullScreenMode(true);
    return DISP_CHANGE_SUCCESSFUL;
}

namespace win32 {

bool DisplayOpen()
{
    std::lock_guard<std::mutex> lock(displayLock);
    if (EnvironmentHeadless()) {
        TellNoDisplayNamed();
        return false;
    }
    if (!openTried) {
        openTried = true;
        // Window surfaces stay plain memory: SDL would otherwise back them with
        // a GL texture, which on a software GL costs several times the copy.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const char *asked = getenv("SDL_VIDEODRIVER");
        if (!(asked && *asked))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, ScreenDrivers());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            EndWithoutWindow(asked && *asked ? "the video driver SDL_VIDEODRIVER names does not start"
                                             : "no X or Wayland server answers there");
        displayThread = std::this_thread::get_id();
        displayUp = true;
    }
    return displayUp && std::this_thread::get_id() == displayThread;
}

void DisplayToClient(const Window *window, int *x, int *y)
{
    if (!window->sdlWindow)
        return;
    int screenWidth, screenHeight;
    SDL_GetWindowSize(window->sdlWindow, &screenWidth, &screenHeight);
    SDL_Rect area = ClientAreaOnScreen(window, screenWidth, screenHeight);
    LONG clientWidth, clientHeight;
    GetClientSize(window, &clientWidth, &clientHeight);
    if (area.w <= 0 || area.h <= 0 || (area.w == clientWidth && area.h == clientHeight && !area.x && !area.y))
        return;
    *x = (int)((int64_t)(*x - area.x) * clientWidth / area.w);
    *y = (int)((int64_t)(*y - area.y) * clientHeight / area.h);
}

bool DisplayOwnsThread() { return displayUp && std::this_thread::get_id() == displayThread; }

void DisplayCreate(Window *window)
{
    {
        std::lock_guard<std::mutex> lock(nameLock);
        if (programName.empty())
            programName = window->title;
    }
    if (!DisplayOpen())
        return;
    LONG width, height;
    GetClientSize(window, &width, &height);
    RECT frame = FrameOf(window->style, window->menu != NULL);
    window->shownX = window->x;
    window->shownY = window->y;
    window->sdlWindow = SDL_CreateWindow(window->title.c_str(), window->x + frame.left,
                                         window->y + frame.top, width > 0 ? width : 1,
                                         height > 0 ? height : 1, SDL_WINDOW_HIDDEN);
    if (!window->sdlWindow)
        EndWithoutWindow(SDL_GetError());
    std::lock_guard<std::mutex> lock(displayLock);
    sdlWindows[SDL_GetWindowID(window->sdlWindow)] = window->handle;
}

void DisplayDestroy(Window *window)
{
    if (!window->sdlWindow)
        return;
    {
        std::lock_guard<std::mutex> lock(displayLock);
        sdlWindows.erase(SDL_GetWindowID(window->sdlWindow));
    }
    SDL_DestroyWindow(window->sdlWindow);
    window->sdlWindow = nullptr;
}

void DisplaySync(Window *window)
{
    SDL_Window *screen = window->sdlWindow;
    if (!screen || !DisplayOwnsThread())
        return;
    if (window->title != SDL_GetWindowTitle(screen))
        SDL_SetWindowTitle(screen, window->title.c_str());
    bool fullScreen = WantsFullScreen(window);
    if (fullScreen != window->fullScreen) {
        // Without a window manager the full-screen state would leave the
        // window at its size: it covers the screen as a borderless window.
        if (DisplayHasWindowManager(screen)) {
            SDL_SetWindowFullscreen(screen, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        } else {
            DisplayCover(screen, fullScreen);
            window->shownX = window->x + 1; // placed again below when it leaves
        }
        window->fullScreen = fullScreen;
    }
    if (!fullScreen && !window->Minimized()) {
        LONG width, height;
        GetClientSize(window, &width, &height);
        int shownWidth, shownHeight;
        SDL_GetWindowSize(screen, &shownWidth, &shownHeight);
        if (width > 0 && height > 0 && (width != shownWidth || height != shownHeight))
            SDL_SetWindowSize(screen, width, height);
        if (window->x != window->shownX || window->y != window->shownY) {
            RECT frame = FrameOf(window->style, window->menu != NULL);
            SDL_SetWindowPosition(screen, window->x + frame.left, window->y + frame.top);
            window->shownX = window->x;
            window->shownY = window->y;
        }
    }
    Uint32 flags = SDL_GetWindowFlags(screen);
    if (!window->Visible()) {
        if (flags & SDL_WINDOW_SHOWN)
            SDL_HideWindow(screen);
    } else {
        if (!(flags & SDL_WINDOW_SHOWN))
            SDL_ShowWindow(screen);
        if (window->Minimized() && !(flags & SDL_WINDOW_MINIMIZED))
            SDL_MinimizeWindow(screen);
        else if (!window->Minimized() && (flags & SDL_WINDOW_MINIMIZED))
            SDL_RestoreWindow(screen);
    }
}

Window *FindWindowBySdlId(uint32_t sdlWindowId)
{
    HWND handle;
    {
        std::lock_guard<std::mutex> lock(displayLock);
        auto it = sdlWindows.find(sdlWindowId);
        if (it == sdlWindows.end())
            return nullptr;
        handle = it->second;
    }
    return FindWindow(handle);
}

bool DisplayDesktopSize(int *width, int *height)
{
    DisplayOpen();
    if (!displayUp)
        return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

} // namespace win32

#if defined(__SANITIZE_ADDRESS__)
// The session-bus library that SDL opens keeps a block until the process
// ends; the leak checker of sanitizer builds is told so. (This file is part
// of every program that makes windows.)
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
