// windows.cpp - window classes and windows: creation and destruction with
// the platform's messages, showing, minimising and the active window.
// Sizes, positions and styles are in window_geometry.cpp; the display back
// end (display.cpp) mirrors each window on screen when there is a screen.
#include <strings.h>

#include <map>
#include <mutex>
#include <vector>

#include "internal.h"

namespace {

std::mutex registryLock; // guards the two tables; never held across a window procedure
std::map<ATOM, std::unique_ptr<win32::WindowClass>> classes;
// Atoms only grow, so UnregisterClassA never frees one for reuse.
ATOM nextAtom = 0xC000;
std::map<uintptr_t, std::unique_ptr<win32::Window>> windows;
// Handles step by 4 and only grow, so a destroyed window's handle finds nothing afterwards, and
// NewestVisibleClassWindow can rely on the map's order.
uintptr_t nextWindow = 0x10010;

bool fullScreenMode = false;
// A plain pointer to a record in windows; DestroyWindow, hiding and minimising clear it before the
// record can go away.
win32::Window *activeWindow = nullptr;

const LONG kDefaultWidth = 640;
const LONG kDefaultHeight = 480;

// An integer resource name matches by atom, and a string matches by name without regard to case.
// Every class is searched in turn.
win32::WindowClass *FindClass(LPCSTR name)
{
    std::lock_guard<std::mutex> lock(registryLock);
    for (auto &entry : classes) {
        win32::WindowClass *windowClass = entry.second.get();
        if (IS_INTRESOURCE(name) ? windowClass->atom == (ATOM)(ULONG_PTR)name
                                 : strcasecmp(windowClass->name.c_str(), name) == 0)
            return windowClass;
    }
    return nullptr;
}

// The record is built outside the lock, and only the handle assignment and the insertion are
// guarded. The pointer returned stays valid until RemoveWindow erases the entry.
win32::Window *AddWindow()
{
    std::unique_ptr<win32::Window> window(new win32::Window());
    std::lock_guard<std::mutex> lock(registryLock);
    window->handle = (HWND)nextWindow;
    nextWindow += 4;
    win32::Window *result = window.get();
    windows[(uintptr_t)result->handle] = std::move(window);
    return result;
}

// Erasing the entry frees the record, so the pointer must not be used after this call.
void RemoveWindow(win32::Window *window)
{
    std::lock_guard<std::mutex> lock(registryLock);
    if (window->windowClass)
        --window->windowClass->windows;
    windows.erase((uintptr_t)window->handle);
}

// A repeated request does nothing. Minimising drops the maximised flag, gives up activation and
// sends WM_SIZE with a zero size; restoring sends the client size again.
void SetMinimized(win32::Window *window, bool minimized)
{
    if (window->Minimized() == minimized)
        return;
    if (minimized) {
        window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        if (activeWindow == window)
            win32::Activate(nullptr);
        win32::SendToWindow(window, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        window->style &= ~WS_MINIMIZE;
        win32::SendToWindow(window, WM_SIZE, SIZE_RESTORED, win32::ClientSizeParam(window));
    }
}

} // namespace

// WM_SHOWWINDOW is sent only on a change from hidden to shown. Its handler may destroy the window,
// so the handle is checked before activating.
void win32::ShowRecord(win32::Window *window, bool activate)
{
    if (!window->Visible()) {
        window->style |= WS_VISIBLE;
        win32::SendToWindow(window, WM_SHOWWINDOW, TRUE, 0);
    }
    if (activate && win32::FindWindow(window->handle))
        win32::Activate(window);
}

// Hiding the active window leaves no window active.
void win32::HideRecord(win32::Window *window)
{
    if (!window->Visible())
        return;
    window->style &= ~WS_VISIBLE;
    win32::SendToWindow(window, WM_SHOWWINDOW, FALSE, 0);
    if (activeWindow == window)
        win32::Activate(nullptr);
}

// The class name must be a non-empty string, not an atom, and names must be unique without regard
// to case.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *lpwcx)
{
    if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXA) || !lpwcx->lpfnWndProc ||
        !lpwcx->lpszClassName || IS_INTRESOURCE(lpwcx->lpszClassName) || !*lpwcx->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (win32::ShouldFail(WIN32_TEST_REGISTER_CLASS))
        return 0;
    if (FindClass(lpwcx->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    std::unique_ptr<win32::WindowClass> windowClass(new win32::WindowClass());
    windowClass->name = lpwcx->lpszClassName;
    windowClass->proc = lpwcx->lpfnWndProc;
    windowClass->instance = lpwcx->hInstance;
    windowClass->windows = 0;
    // The atom is handed out under the lock, so two registrations never get the same atom.
    std::lock_guard<std::mutex> lock(registryLock);
    windowClass->atom = nextAtom++;
    ATOM atom = windowClass->atom;
    classes[atom] = std::move(windowClass);
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance)
{
    (void)hInstance;
    // A class with live windows cannot be removed; its window count is read under the lock.
    win32::WindowClass *windowClass = lpClassName ? FindClass(lpClassName) : nullptr;
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(registryLock);
    if (windowClass->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    classes.erase(windowClass->atom);
    return TRUE;
}

// Sends WM_NCCREATE and then WM_CREATE, makes the display mirror, shows the window if asked, and
// ends with WM_SIZE and WM_MOVE. Any handler may destroy the window, so the handle is looked up
// after each step, and a window that is gone makes the call return NULL.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam)
{
    win32::WindowClass *windowClass = lpClassName ? FindClass(lpClassName) : nullptr;
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return NULL;
    }
    if (dwStyle & WS_CHILD) {
        // The program makes top-level windows only.
        SetLastError(ERROR_NOT_SUPPORTED);
        return NULL;
    }
    if (win32::ShouldFail(WIN32_TEST_CREATE_WINDOW))
        return NULL;

    win32::Window *window = AddWindow();
    HWND handle = window->handle;
    {
        std::lock_guard<std::mutex> lock(registryLock);
        ++windowClass->windows;
    }
    window->windowClass = windowClass;
    window->proc = windowClass->proc;
    window->queue = win32::CurrentQueue();
    window->title = lpWindowName ? lpWindowName : "";
    // WS_VISIBLE is cleared so that ShowRecord below sees a change and sends WM_SHOWWINDOW.
    window->style = dwStyle & ~WS_VISIBLE;
    window->exStyle = dwExStyle;
    window->menu = hMenu;
    window->instance = hInstance;
    // CW_USEDEFAULT in X sets both coordinates to 0, and in nWidth both sizes to 640x480; Y and
    // nHeight are then ignored.
    window->x = X == CW_USEDEFAULT ? 0 : X;
    window->y = X == CW_USEDEFAULT ? 0 : Y;
    window->width = nWidth == CW_USEDEFAULT ? kDefaultWidth : (nWidth < 0 ? 0 : nWidth);
    window->height = nWidth == CW_USEDEFAULT ? kDefaultHeight : (nHeight < 0 ? 0 : nHeight);

    CREATESTRUCTA create;
    create.lpCreateParams = lpParam;
    create.hInstance = hInstance;
    create.hMenu = hMenu;
    create.hwndParent = hWndParent;
    create.cy = window->height;
    create.cx = window->width;
    create.y = window->y;
    create.x = window->x;
    create.style = (LONG)dwStyle;
    create.lpszName = lpWindowName;
    create.lpszClass = lpClassName;
    create.dwExStyle = dwExStyle;
    // A zero answer to WM_NCCREATE refuses the window: it gets only WM_NCDESTROY and is removed
    // before any display mirror exists.
    if (!win32::SendToWindow(window, WM_NCCREATE, 0, (LPARAM)&create)) {
        win32::SendToWindow(window, WM_NCDESTROY, 0, 0);
        RemoveWindow(window);
        return NULL;
    }
    // An answer of -1 from WM_CREATE destroys the window through DestroyWindow, so it also
    // receives WM_DESTROY.
    if (win32::SendToWindow(window, WM_CREATE, 0, (LPARAM)&create) == -1) {
        DestroyWindow(handle);
        return NULL;
    }
    window = win32::FindWindow(handle);
    if (!window)
        return NULL;
    win32::DisplayCreate(window);
    if (dwStyle & WS_VISIBLE)
        win32::ShowRecord(window, true);
    if ((window = win32::FindWindow(handle)) == nullptr)
        return NULL;
    win32::DisplaySync(window);
    win32::SendToWindow(window, WM_SIZE, SIZE_RESTORED, win32::ClientSizeParam(window));
    if ((window = win32::FindWindow(handle)) != nullptr)
        win32::SendToWindow(window, WM_MOVE, 0, win32::ClientOriginParam(window));
    return win32::FindWindow(handle) ? handle : NULL;
}

// The destroying flag makes a nested call from a destroy handler return TRUE without repeating the
// messages. Activation is dropped before WM_DESTROY, and the record is freed last.
BOOL WINAPI DestroyWindow(HWND hWnd)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return FALSE;
    if (window->destroying)
        return TRUE;
    window->destroying = true;
    if (activeWindow == window)
        win32::Activate(nullptr);
    win32::SendToWindow(window, WM_DESTROY, 0, 0);
    win32::SendToWindow(window, WM_NCDESTROY, 0, 0);
    win32::DisplayDestroy(window);
    RemoveWindow(window);
    return TRUE;
}

// The last error is restored because FindWindow sets ERROR_INVALID_WINDOW_HANDLE on a miss, and
// this check must not change it.
BOOL WINAPI IsWindow(HWND hWnd)
{
    DWORD error = GetLastError();
    BOOL live = win32::FindWindow(hWnd) != nullptr;
    SetLastError(error);
    return live;
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return FALSE;
    BOOL wasVisible = window->Visible();
    switch (nCmdShow) {
    case SW_HIDE: win32::HideRecord(window); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        win32::ShowRecord(window, false);
        SetMinimized(window, true);
        break;
    case SW_SHOWMAXIMIZED:
        win32::ShowRecord(window, true);
        SetMinimized(window, false);
        // WM_SIZE with SIZE_MAXIMIZED is sent only on the first maximise; the stored size itself
        // is not changed.
        if (!(window->style & WS_MAXIMIZE)) {
            window->style |= WS_MAXIMIZE;
            win32::SendToWindow(window, WM_SIZE, SIZE_MAXIMIZED, win32::ClientSizeParam(window));
        }
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: win32::ShowRecord(window, false); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        win32::ShowRecord(window, true);
        // The maximised flag is cleared without its own WM_SIZE; SetMinimized sends one only when
        // the window leaves the minimised state.
        window->style &= ~WS_MAXIMIZE;
        SetMinimized(window, false);
        break;
    default:
        // SW_SHOW, SW_SHOWDEFAULT and values past the documented commands
        // (callers have passed SWP_SHOWWINDOW here) show the window.
        win32::ShowRecord(window, true);
        break;
    }
    if ((window = win32::FindWindow(hWnd)) != nullptr)
        win32::DisplaySync(window);
    return wasVisible;
}

// Nothing is painted; this only tells whether the handle is live.
BOOL WINAPI UpdateWindow(HWND hWnd) { return win32::FindWindow(hWnd) != nullptr; }

BOOL Win32WindowHasFocus(HWND window)
{
    return window && activeWindow && activeWindow->handle == window;
}

namespace win32 {

// Handles are looked up by value, so NULL and stale handles fail with ERROR_INVALID_WINDOW_HANDLE.
Window *FindWindow(HWND handle)
{
    std::lock_guard<std::mutex> lock(registryLock);
    auto it = windows.find((uintptr_t)handle);
    if (it == windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// A dialog procedure, when one is set, takes the message instead of the class procedure.
LRESULT SendToWindow(Window *window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window->dialogProc)
        return (LRESULT)window->dialogProc(window->handle, message, wParam, lParam);
    return window->proc(window->handle, message, wParam, lParam);
}

// activeWindow is switched before any message is sent, so handlers that ask for the active window
// already see the new one. The old window gets WM_ACTIVATE, WM_KILLFOCUS and a lost-focus input
// event; the new one, if still live, gets the matching pair and a gained-focus event.
void Activate(Window *window)
{
    if (window == activeWindow)
        return;
    Window *previous = activeWindow;
    activeWindow = window;
    HWND previousHandle = previous ? previous->handle : NULL;
    HWND handle = window ? window->handle : NULL;
    if (previous) {
        SendToWindow(previous, WM_ACTIVATE, WA_INACTIVE, (LPARAM)handle);
        SendToWindow(previous, WM_KILLFOCUS, (WPARAM)handle, 0);
        Win32InputEvent event = {};
        event.kind = WIN32_INPUT_FOCUS;
        event.window = previousHandle;
        event.down = FALSE;
        DeliverInput(event);
    }
    if (window && FindWindow(handle)) {
        SendToWindow(window, WM_ACTIVATE, WA_ACTIVE, (LPARAM)previousHandle);
        SendToWindow(window, WM_SETFOCUS, (WPARAM)previousHandle, 0);
        Win32InputEvent event = {};
        event.kind = WIN32_INPUT_FOCUS;
        event.window = handle;
        event.down = TRUE;
        DeliverInput(event);
    }
}

Window *ActiveWindow() { return activeWindow; }

Window *NewestVisibleClassWindow()
{
    std::lock_guard<std::mutex> lock(registryLock);
    // Handles grow with every window made, so the map's last entries are the newest.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Window *window = it->second.get();
        // Windows without a class, such as dialog windows, are passed over.
        if (window->windowClass && window->Visible() && !window->destroying)
            return window;
    }
    return nullptr;
}

// Only a real move updates the record and sends WM_MOVE, so repeated reports of the same place
// from the display send nothing.
void WindowMovedByDisplay(Window *window, LONG x, LONG y)
{
    if (window->x == x && window->y == y)
        return;
    window->x = x;
    window->y = y;
    SendToWindow(window, WM_MOVE, 0, win32::ClientOriginParam(window));
}

void WindowMinimizedByDisplay(Window *window, bool minimized) { SetMinimized(window, minimized); }

// Handles are copied under the lock, and each window is looked up again before it is synced,
// because DisplaySync runs outside the lock and a window may be destroyed in between.
void SetFullScreenMode(bool on)
{
    fullScreenMode = on;
    std::vector<HWND> handles;
    {
        std::lock_guard<std::mutex> lock(registryLock);
        for (auto &entry : windows)
            handles.push_back(entry.second->handle);
    }
    for (HWND handle : handles)
        if (Window *window = FindWindow(handle))
            DisplaySync(window);
}

bool FullScreenMode() { return fullScreenMode; }

// Makes a record with no class, so it adds to no class's window count and NewestVisibleClassWindow
// skips it. No creation messages are sent here; its messages go to the dialog procedure.
Window *CreateDialogWindow(DLGPROC proc, HWND owner)
{
    (void)owner;
    Window *window = AddWindow();
    window->dialogProc = proc;
    window->queue = CurrentQueue();
    window->style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    return window;
}

// Full-screen mode is turned off, syncing every window, only when it is on.
void ResetWindowHooks()
{
    if (fullScreenMode)
        SetFullScreenMode(false);
}

} // namespace win32
