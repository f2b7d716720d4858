// events.cpp - the one event pump: the display's events and the events
// tests inject become window messages (close, focus, minimise, move) and
// input events for the listeners (keys as DirectInput scan codes, mouse
// motion, buttons and wheel). Also the cursor position.
#include <SDL.h>

#include <deque>
#include <mutex>
#include <vector>

#include "internal.h"

namespace {

enum class Injected { Input, Focus, Close };

struct InjectedEvent {
    Injected what;
    Win32InputEvent input;
};

struct Listener {
    Win32InputListener function;
    void *context;
};

std::mutex eventLock; // guards the three below
std::deque<InjectedEvent> injected;
std::vector<Listener> listeners;
POINT cursor = {0, 0}; // screen coordinates

// SDL scan codes to set-1 scan codes (0x80 added for extended keys).
BYTE ScanCodeOf(SDL_Scancode code)
{
    static const struct {
        SDL_Scancode sdl;
        BYTE scan;
    } table[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
        {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06},
        {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
        {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
        {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
        {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
        {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
        {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
        {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24},
        {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
        {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
        {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30},
        {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
        {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
        {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F},
        {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
        {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
        {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
        {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
    };
    for (const auto &entry : table)
        if (entry.sdl == code)
            return entry.scan;
    return 0;
}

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

void Inject(Injected what, const Win32InputEvent &input)
{
    std::lock_guard<std::mutex> lock(eventLock);
    injected.push_back(InjectedEvent{what, input});
}

void HandleInjected(const InjectedEvent &event)
{
    win32::Window *window = event.input.window ? win32::FindWindow(event.input.window) : nullptr;
    switch (event.what) {
    case Injected::Input:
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
    case Injected::Focus:
        if (event.input.down && window)
            win32::Activate(window);
        else if (!event.input.down && window && win32::ActiveWindow() == window)
            win32::Activate(nullptr);
        break;
    case Injected::Close:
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

void HandleSdlEvent(const SDL_Event &event)
{
    Win32InputEvent input = {};
    win32::Window *window = nullptr;
    switch (event.type) {
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.repeat)
            return;
        input.kind = WIN32_INPUT_KEY;
        input.scanCode = ScanCodeOf(event.key.keysym.scancode);
        input.down = event.type == SDL_KEYDOWN;
        if (!input.scanCode)
            return;
        window = win32::FindWindowBySdlId(event.key.windowID);
        break;
    case SDL_MOUSEMOTION:
        // With a renderer's logical size set, SDL reports client coordinates.
        input.kind = WIN32_INPUT_MOUSE_MOTION;
        input.x = event.motion.x;
        input.y = event.motion.y;
        input.dx = event.motion.xrel;
        input.dy = event.motion.yrel;
        window = win32::FindWindowBySdlId(event.motion.windowID);
        if (window)
            win32::SetCursorClient(window, input.x, input.y);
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
    std::deque<InjectedEvent> pending;
    {
        std::lock_guard<std::mutex> lock(eventLock);
        pending.swap(injected);
    }
    for (const InjectedEvent &event : pending)
        HandleInjected(event);
    if (!win32::DisplayOwnsThread())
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

void Win32TestInjectKey(BYTE scanCode, BOOL down)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_KEY;
    input.window = win32::ActiveWindow() ? win32::ActiveWindow()->handle : NULL;
    input.scanCode = scanCode;
    input.down = down;
    Inject(Injected::Input, input);
}

void Win32TestInjectMouseMove(HWND window, LONG x, LONG y)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_MOUSE_MOTION;
    input.window = window;
    input.x = x;
    input.y = y;
    Inject(Injected::Input, input);
}

void Win32TestInjectMouseButton(int button, BOOL down)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_MOUSE_BUTTON;
    input.window = win32::ActiveWindow() ? win32::ActiveWindow()->handle : NULL;
    input.button = button;
    input.down = down;
    Inject(Injected::Input, input);
}

void Win32TestInjectMouseWheel(LONG delta)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_MOUSE_WHEEL;
    input.window = win32::ActiveWindow() ? win32::ActiveWindow()->handle : NULL;
    input.wheel = delta;
    Inject(Injected::Input, input);
}

void Win32TestSetFocus(HWND window, BOOL active)
{
    Win32InputEvent input = {};
    input.kind = WIN32_INPUT_FOCUS;
    input.window = window;
    input.down = active;
    Inject(Injected::Focus, input);
}

void Win32TestCloseWindow(HWND window)
{
    Win32InputEvent input = {};
    input.window = window;
    Inject(Injected::Close, input);
}

namespace win32 {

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
    injected.clear();
    cursor = POINT{0, 0};
}

} // namespace win32
