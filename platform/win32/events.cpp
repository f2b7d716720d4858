// events.cpp - the one event pump: the display's events and the events
// tests inject become window messages (close, focus, minimise, move) and
// input events for the listeners (keys as DirectInput scan codes, mouse
// motion, buttons and wheel), in the order they were made. Also the cursor
// position.
#include <SDL.h>

#include <mutex>
#include <vector>

#include "internal.h"

namespace {

enum class Pending { Display, Input, Focus, Close };

// An event waiting for the pump: one the display made (taken out of its queue
// when a test injected a later one) or one a test injected.
struct PendingEvent {
    Pending what;
    Win32InputEvent input;
    SDL_Event display;
};

struct Listener {
    Win32InputListener function;
    void *context;
};

std::mutex eventLock; // guards the three below
std::vector<PendingEvent> queued; // in order made; a vector: an empty one holds no memory
std::vector<Listener> listeners;
POINT cursor = {0, 0}; // screen coordinates

int ButtonOf(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

POINT ClientOrigin(const win32::Window *window)
{
    RECT frame = win32::FrameOf(window->style, window->menu != NULL);
    return POINT{window->x + frame.left, window->y + frame.top};
}

// On the display's thread, the display's events made so far go before a
// test's event: a window just shown reports the pointer entering it, and that
// older position must not overwrite the cursor a test moves before the first
// pump. Called with eventLock held.
void TakeDisplayEvents()
{
    if (!win32::DisplayOwnsThread())
        return;
    PendingEvent event = {};
    event.what = Pending::Display;
    while (SDL_PollEvent(&event.display))
        queued.push_back(event);
}

void HandleSdlEvent(const SDL_Event &event);

void HandlePending(const PendingEvent &event)
{
    win32::Window *window = event.input.window ? win32::FindWindow(event.input.window) : nullptr;
    switch (event.what) {
    case Pending::Display:
        HandleSdlEvent(event.display);
        break;
    case Pending::Input:
        if (event.input.kind == WIN32_INPUT_MOUSE_MOTION) {
            if (!window)
                return;
            Win32InputEvent motion = event.input;
            POINT origin = ClientOrigin(window);
            {
                std::lock_guard<std::mutex> lock(eventLock);
                motion.dx = motion.x - (cursor.x - origin.x);
                motion.dy = motion.y - (cursor.y - origin.y);
            }
            win32::SetCursorClient(window, motion.x, motion.y);
            win32::DeliverInput(motion);
        } else {
            win32::DeliverInput(event.input);
        }
        break;
    case Pending::Focus:
        if (event.input.down && window)
            win32::Activate(window);
        else if (!event.input.down && window && win32::ActiveWindow() == window)
            win32::Activate(nullptr);
        break;
    case Pending::Close:
        if (window)
            win32::PostToQueue(*window->queue, window->handle, WM_CLOSE, 0, 0);
        break;
    }
}

void HandleWindowEvent(const SDL_WindowEvent &event)
{
    win32::Window *window = win32::FindWindowBySdlId(event.windowID);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        win32::PostToQueue(*window->queue, window->handle, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: win32::Activate(window); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (win32::ActiveWindow() == window)
            win32::Activate(nullptr);
        break;
    case SDL_WINDOWEVENT_MINIMIZED: win32::WindowMinimizedByDisplay(window, true); break;
    case SDL_WINDOWEVENT_RESTORED: win32::WindowMinimizedByDisplay(window, false); break;
    case SDL_WINDOWEVENT_MOVED:
        if (!window->fullScreen) {
            RECT frame = win32::FrameOf(window->style, window->menu != NULL);
            window->shownX = event.data1 - frame.left;
            window->shownY = event.data2 - frame.top;
            win32::WindowMovedByDisplay(window, window->shownX, window->shownY);
        }
        break;
    default: break;
    }
}

// Posts WM_CLOSE to the active window, or else to the newest visible
// window of a registered class (dialogs have none).
void CloseActiveWindow()
{
    win32::Window *window = win32::ActiveWindow();
    if (!window || !window->windowClass)
        window = win32::NewestVisibleClassWindow();
    if (window)
        win32::PostToQueue(*window->queue, window->handle, WM_CLOSE, 0, 0);
}

void HandleSdlEvent(const SDL_Event &event)
{
    Win32InputEvent input = {};
    win32::Window *window = nullptr;
    switch (event.type) {
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); return;
    case SDL_QUIT:
        // SDL makes Ctrl+C (SIGINT) a quit event where the program has not
        // caught the signal itself (the game has: termination.cpp); it ends
        // as when its window is closed.
        CloseActiveWindow();
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.repeat)
            return;
        input.kind = WIN32_INPUT_KEY;
        input.scanCode = win32::ScanCodeOf(event.key.keysym.scancode);
        input.down = event.type == SDL_KEYDOWN;
        if (!input.scanCode)
            return;
        window = win32::FindWindowBySdlId(event.key.windowID);
        break;
    case SDL_MOUSEMOTION:
        input.kind = WIN32_INPUT_MOUSE_MOTION;
        input.x = event.motion.x;
        input.y = event.motion.y;
        input.dx = event.motion.xrel;
        input.dy = event.motion.yrel;
        window = win32::FindWindowBySdlId(event.motion.windowID);
        if (window) {
            // A full-screen window shows the client area scaled.
            int x = input.x, y = input.y;
            win32::DisplayToClient(window, &x, &y);
            input.x = x;
            input.y = y;
            win32::SetCursorClient(window, input.x, input.y);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        input.kind = WIN32_INPUT_MOUSE_BUTTON;
        input.button = ButtonOf(event.button.button);
        input.down = event.type == SDL_MOUSEBUTTONDOWN;
        if (input.button < 0)
            return;
        window = win32::FindWindowBySdlId(event.button.windowID);
        break;
    case SDL_MOUSEWHEEL:
        input.kind = WIN32_INPUT_MOUSE_WHEEL;
        input.wheel = event.wheel.y * 120 * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
        window = win32::FindWindowBySdlId(event.wheel.windowID);
        break;
    default: return;
    }
    input.window = window ? window->handle : NULL;
    win32::DeliverInput(input);
}

} // namespace

void Win32PumpEvents(void)
{
    bool displayThread = win32::DisplayOwnsThread();
    std::vector<PendingEvent> pending;
    {
        // The display's events are handled on its own thread only.
        std::lock_guard<std::mutex> lock(eventLock);
        std::vector<PendingEvent> kept;
        for (const PendingEvent &event : queued)
            (displayThread || event.what != Pending::Display ? pending : kept).push_back(event);
        queued.swap(kept);
    }
    for (const PendingEvent &event : pending)
        HandlePending(event);
    if (!displayThread)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        HandleSdlEvent(event);
}

BOOL Win32AddInputListener(Win32InputListener listener, void *context)
{
    if (!listener)
        return FALSE;
    std::lock_guard<std::mutex> lock(eventLock);
    listeners.push_back(Listener{listener, context});
    return TRUE;
}

void Win32RemoveInputListener(Win32InputListener listener, void *context)
{
    std::lock_guard<std::mutex> lock(eventLock);
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->function == listener && it->context == context) {
            listeners.erase(it);
            return;
        }
    }
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(eventLock);
    *lpPoint = cursor;
    return TRUE;
}

namespace win32 {

void Inject(Injected what, const Win32InputEvent &input)
{
    std::lock_guard<std::mutex> lock(eventLock);
    TakeDisplayEvents();
    PendingEvent event = {};
    event.what = what == Injected::Input ? Pending::Input : what == Injected::Focus ? Pending::Focus : Pending::Close;
    event.input = input;
    queued.push_back(event);
}

void DeliverInput(const Win32InputEvent &event)
{
    std::vector<Listener> current;
    {
        std::lock_guard<std::mutex> lock(eventLock);
        current = listeners;
    }
    for (const Listener &listener : current)
        listener.function(&event, listener.context);
}

void SetCursorClient(Window *window, LONG x, LONG y)
{
    POINT origin = ClientOrigin(window);
    std::lock_guard<std::mutex> lock(eventLock);
    cursor = POINT{origin.x + x, origin.y + y};
}

void ResetEventHooks()
{
    std::lock_guard<std::mutex> lock(eventLock);
    // The display's own events stay for the next pump.
    std::vector<PendingEvent> kept;
    for (const PendingEvent &event : queued)
        if (event.what == Pending::Display)
            kept.push_back(event);
    queued.swap(kept);
    cursor = POINT{0, 0};
}

} // namespace win32
