// window_manager.cpp - whether the display has a window manager, and a
// full-screen window's place without one. The system's full-screen state is
// carried out by the window manager; on an X display without one, SDL scales
// its picture to the screen while the window keeps its size, so there the
// window is made a borderless window over the whole screen instead.
#include <SDL.h>
#include <SDL_syswm.h>

#include "internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace win32 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// Xlib's calls are taken from the library SDL already has loaded, so the
// platform library links SDL alone (programs that link it need no Xlib).
struct XlibCalls {
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;
};

const XlibCalls *Xlib()
{
    static const XlibCalls calls = [] {
        XlibCalls c;
        if (void *library = SDL_LoadObject("libX11.so.6")) {
            c.internAtom = (decltype(&XInternAtom))SDL_LoadFunction(library, "XInternAtom");
            c.getWindowProperty = (decltype(&XGetWindowProperty))SDL_LoadFunction(library, "XGetWindowProperty");
            c.free = (decltype(&XFree))SDL_LoadFunction(library, "XFree");
        }
        return c;
    }();
    return calls.internAtom && calls.getWindowProperty && calls.free ? &calls : nullptr;
}
} // namespace
#endif

bool DisplayHasWindowManager(SDL_Window *screen)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const XlibCalls *x = Xlib();
    if (!x || !SDL_GetWindowWMInfo(screen, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    // A window manager that follows the desktop conventions names its check
    // window on the root window.
    Display *display = info.info.x11.display;
    Atom check = x->internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char *value = nullptr;
    bool found = x->getWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &left, &value) == Success &&
                 type == XA_WINDOW && count == 1;
    if (value)
        x->free(value);
    return found;
#else
    (void)screen;
    return true;
#endif
}

void DisplayCover(SDL_Window *screen, bool cover)
{
    SDL_SetWindowBordered(screen, cover ? SDL_FALSE : SDL_TRUE);
    if (!cover)
        return;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(screen), &bounds) != 0)
        return;
    SDL_SetWindowPosition(screen, bounds.x, bounds.y);
    SDL_SetWindowSize(screen, bounds.w, bounds.h);
}

} // namespace win32
