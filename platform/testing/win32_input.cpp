// win32_input.cpp - the tests' input and screen of the Win32 stand-in:
// keyboard, mouse, focus and close events queued as the window system's own,
// and the size and pixels of a window on a real display.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/testing_win32.h"
#include "win32/internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

// The key goes to the active window, or to no window (NULL) when none is active.
void Win32TestInjectKey(BYTE scanCode, BOOL down)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_KEY;
    input.window = win32::ActiveWindow() ? win32::ActiveWindow()->handle : NULL;
    input.scanCode = scanCode;
    input.down = down;
    win32::Inject(win32::Injected::Input, input);
}

// Motion names its window because x and y are in that window's client coordinates; keys, buttons
// and the wheel go to the active window.
void Win32TestInjectMouseMove(HWND window, LONG x, LONG y)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_MOUSE_MOTION;
    input.window = window;
    input.x = x;
    input.y = y;
    win32::Inject(win32::Injected::Input, input);
}

void Win32TestInjectMouseButton(int button, BOOL down)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_MOUSE_BUTTON;
    input.window = win32::ActiveWindow() ? win32::ActiveWindow()->handle : NULL;
    input.button = button;
    input.down = down;
    win32::Inject(win32::Injected::Input, input);
}

void Win32TestInjectMouseWheel(LONG delta)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_MOUSE_WHEEL;
    input.window = win32::ActiveWindow() ? win32::ActiveWindow()->handle : NULL;
    input.wheel = delta;
    win32::Inject(win32::Injected::Input, input);
}

void Win32TestSetFocus(HWND window, BOOL active)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_FOCUS;
    input.window = window;
    // `down` carries whether the window gains (TRUE) or loses the focus.
    input.down = active;
    win32::Inject(win32::Injected::Focus, input);
}

void Win32TestCloseWindow(HWND window)
{
    // Only the window is filled in: `kind` stays zero from the initialiser, and Injected::Close is
    // what makes the injection a close.
    Win32InputEvent input = {};
    input.window = window;
    win32::Inject(win32::Injected::Close, input);
}

// Each out pointer may be NULL and is then skipped. FALSE for an unknown handle or a window with
// no SDL window, as when headless.
BOOL Win32TestGetScreenWindow(HWND window, int *width, int *height, BOOL *shown)
{
    win32::Window *record = win32::FindWindow(window);
    if (!record || !record->sdlWindow)
        return FALSE;
    int w, h;
    SDL_GetWindowSize(record->sdlWindow, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (shown)
        *shown = (SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_SHOWN) != 0;
    return TRUE;
}

BOOL Win32TestGetScreenPixel(HWND window, int x, int y, DWORD *rgb)
{
    win32::Window *record = win32::FindWindow(window);
    if (!record || !record->sdlWindow || !rgb)
        return FALSE;
    SDL_Surface *screen = SDL_GetWindowSurface(record->sdlWindow);
    // The point is checked before the surface is locked, so no early return leaves it locked. Only
    // 4-byte pixel formats are read.
    if (!screen || screen->format->BytesPerPixel != 4 || x < 0 || y < 0 || x >= screen->w || y >= screen->h ||
        SDL_LockSurface(screen) != 0)
        return FALSE;
    Uint32 pixel;
    // The byte offset is y times pitch plus 4 per pixel. Pixel (3, 2) with a pitch of 2560 starts
    // at 2 × 2560 + 12 = 5132. memcpy reads it whatever the alignment.
    memcpy(&pixel, (const uint8_t *)screen->pixels + (size_t)y * screen->pitch + (size_t)x * 4, 4);
    Uint8 r, g, b;
    // SDL_GetRGB decodes through the surface's own format, so RGB888 and ARGB8888 surfaces give
    // the same channels.
    SDL_GetRGB(pixel, screen->format, &r, &g, &b);
    SDL_UnlockSurface(screen);
    *rgb = (DWORD)r << 16 | (DWORD)g << 8 | b;
    return TRUE;
}

// The size the X server gives the window, which is what the screen shows.
BOOL Win32TestGetServerWindowSize(HWND window, int *width, int *height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    win32::Window *record = win32::FindWindow(window);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs info.version filled in first, or it refuses.
    SDL_VERSION(&info.version);
    XWindowAttributes attributes;
    // The conditions short-circuit: the record is checked before it is used, and the subsystem
    // before the x11 members of the union are read.
    if (!record || !record->sdlWindow || !SDL_GetWindowWMInfo(record->sdlWindow, &info) ||
        info.subsystem != SDL_SYSWM_X11 ||
        !XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return FALSE;
    *width = attributes.width;
    *height = attributes.height;
    return TRUE;
#else
    (void)window, (void)width, (void)height;
    return FALSE;
#endif
}
