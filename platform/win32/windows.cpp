// windows.cpp - window classes and windows: creation and destruction with
// the platform's messages, styles, geometry, showing, minimising and the
// active window. A window has no frame unless a test gives windows one, so
// its outer size is its client size. The display back end (display.cpp)
// mirrors each window on screen when there is a screen.
#include <strings.h>

#include <map>
#include <mutex>
#include <vector>

#include "internal.h"

namespace {

std::mutex registryLock; // guards the two tables; never held across a window procedure
std::map<ATOM, std::unique_ptr<win32::WindowClass>> classes;
ATOM nextAtom = 0xC000;
std::map<uintptr_t, std::unique_ptr<win32::Window>> windows;
uintptr_t nextWindow = 0x10010;

RECT testFrame = {0, 0, 0, 0};
bool fullScreenMode = false;
win32::Window *activeWindow = nullptr;

const LONG kDefaultWidth = 640;
const LONG kDefaultHeight = 480;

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

void RemoveWindow(win32::Window *window)
{
    std::lock_guard<std::mutex> lock(registryLock);
    if (window->windowClass)
        --window->windowClass->windows;
    windows.erase((uintptr_t)window->handle);
}

LPARAM ClientSizeParam(const win32::Window *window)
{
    LONG width, height;
    win32::GetClientSize(window, &width, &height);
    return MAKELPARAM(width, height);
}

LPARAM ClientOriginParam(const win32::Window *window)
{
    RECT frame = win32::FrameOf(window->style, window->menu != NULL);
    return MAKELPARAM(window->x + frame.left, window->y + frame.top);
}

// Shows a hidden window (WM_SHOWWINDOW), making it active unless asked not to.
void Show(win32::Window *window, bool activate)
{
    if (!window->Visible()) {
        window->style |= WS_VISIBLE;
        win32::SendToWindow(window, WM_SHOWWINDOW, TRUE, 0);
    }
    if (activate && win32::FindWindow(window->handle))
        win32::Activate(window);
}

void Hide(win32::Window *window)
{
    if (!window->Visible())
        return;
    window->style &= ~WS_VISIBLE;
    win32::SendToWindow(window, WM_SHOWWINDOW, FALSE, 0);
    if (activeWindow == window)
        win32::Activate(nullptr);
}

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
        win32::SendToWindow(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
    }
}

} // namespace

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
    std::lock_guard<std::mutex> lock(registryLock);
    windowClass->atom = nextAtom++;
    ATOM atom = windowClass->atom;
    classes[atom] = std::move(windowClass);
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance)
{
    (void)hInstance;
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
    window->style = dwStyle & ~WS_VISIBLE;
    window->exStyle = dwExStyle;
    window->menu = hMenu;
    window->instance = hInstance;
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
    if (!win32::SendToWindow(window, WM_NCCREATE, 0, (LPARAM)&create)) {
        win32::SendToWindow(window, WM_NCDESTROY, 0, 0);
        RemoveWindow(window);
        return NULL;
    }
    if (win32::SendToWindow(window, WM_CREATE, 0, (LPARAM)&create) == -1) {
        DestroyWindow(handle);
        return NULL;
    }
    window = win32::FindWindow(handle);
    if (!window)
        return NULL;
    win32::DisplayCreate(window);
    if (dwStyle & WS_VISIBLE)
        Show(window, true);
    if ((window = win32::FindWindow(handle)) == nullptr)
        return NULL;
    win32::DisplaySync(window);
    win32::SendToWindow(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
    if ((window = win32::FindWindow(handle)) != nullptr)
        win32::SendToWindow(window, WM_MOVE, 0, ClientOriginParam(window));
    return win32::FindWindow(handle) ? handle : NULL;
}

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

BOOL WINAPI IsWindow(HWND hWnd)
{
    DWORD error = GetLastError();
    BOOL live = win32::FindWindow(hWnd) != nullptr;
    SetLastError(error);
    return live;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return FALSE;
    BOOL wasVisible = window->Visible();
    switch (nCmdShow) {
    case SW_HIDE: Hide(window); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        Show(window, false);
        SetMinimized(window, true);
        break;
    case SW_SHOWMAXIMIZED:
        Show(window, true);
        SetMinimized(window, false);
        if (!(window->style & WS_MAXIMIZE)) {
            window->style |= WS_MAXIMIZE;
            win32::SendToWindow(window, WM_SIZE, SIZE_MAXIMIZED, ClientSizeParam(window));
        }
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: Show(window, false); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        Show(window, true);
        window->style &= ~WS_MAXIMIZE;
        SetMinimized(window, false);
        break;
    default:
        // SW_SHOW, SW_SHOWDEFAULT and values past the documented commands
        // (callers have passed SWP_SHOWWINDOW here) show the window.
        Show(window, true);
        break;
    }
    if ((window = win32::FindWindow(hWnd)) != nullptr)
        win32::DisplaySync(window);
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) { return win32::FindWindow(hWnd) != nullptr; }

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    (void)hWndInsertAfter; // one window at a time is on top: Z order is not kept
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return FALSE;
    LONG oldWidth, oldHeight;
    win32::GetClientSize(window, &oldWidth, &oldHeight);
    LPARAM oldOrigin = ClientOriginParam(window);
    if (!(uFlags & SWP_NOSIZE)) {
        window->width = cx < 0 ? 0 : cx;
        window->height = cy < 0 ? 0 : cy;
    }
    if (!(uFlags & SWP_NOMOVE)) {
        window->x = X;
        window->y = Y;
    }
    if (uFlags & SWP_SHOWWINDOW)
        Show(window, !(uFlags & SWP_NOACTIVATE));
    else if (uFlags & SWP_HIDEWINDOW)
        Hide(window);
    if ((window = win32::FindWindow(hWnd)) == nullptr)
        return TRUE;
    win32::DisplaySync(window);
    LONG width, height;
    win32::GetClientSize(window, &width, &height);
    if (!window->Minimized() && (width != oldWidth || height != oldHeight))
        win32::SendToWindow(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
    if ((window = win32::FindWindow(hWnd)) != nullptr && ClientOriginParam(window) != oldOrigin)
        win32::SendToWindow(window, WM_MOVE, 0, ClientOriginParam(window));
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window || !lpRect) {
        if (window)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONG width, height;
    win32::GetClientSize(window, &width, &height);
    *lpRect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window || !lpRect) {
        if (window)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpRect = RECT{window->x, window->y, window->x + window->width, window->y + window->height};
    return TRUE;
}

BOOL WINAPI IsIconic(HWND hWnd)
{
    win32::Window *window = win32::FindWindow(hWnd);
    return window && window->Minimized();
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return 0;
    switch (nIndex) {
    case GWL_STYLE: return (LONG)window->style;
    case GWL_EXSTYLE: return (LONG)window->exStyle;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return 0;
    DWORD *word;
    switch (nIndex) {
    case GWL_STYLE: word = &window->style; break;
    case GWL_EXSTYLE: word = &window->exStyle; break;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
    LONG previous = (LONG)*word;
    *word = (DWORD)dwNewLong;
    // A previous value of 0 is told from a failure by the error.
    SetLastError(ERROR_SUCCESS);
    win32::DisplaySync(window);
    return previous;
}

HMENU WINAPI GetMenu(HWND hWnd)
{
    win32::Window *window = win32::FindWindow(hWnd);
    return window ? window->menu : NULL;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu)
{
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle)
{
    (void)dwExStyle;
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT frame = win32::FrameOf(dwStyle, bMenu);
    lpRect->left -= frame.left;
    lpRect->top -= frame.top;
    lpRect->right += frame.right;
    lpRect->bottom += frame.bottom;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window || !lpPoint)
        return FALSE;
    RECT frame = win32::FrameOf(window->style, window->menu != NULL);
    lpPoint->x -= window->x + frame.left;
    lpPoint->y -= window->y + frame.top;
    return TRUE;
}

void Win32TestSetFrame(LONG left, LONG top, LONG right, LONG bottom)
{
    testFrame = RECT{left, top, right, bottom};
}

BOOL Win32WindowGetClientSize(HWND window, int *width, int *height)
{
    win32::Window *record = win32::FindWindow(window);
    if (!record)
        return FALSE;
    LONG w, h;
    win32::GetClientSize(record, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return TRUE;
}

BOOL Win32WindowHasFocus(HWND window)
{
    return window && activeWindow && activeWindow->handle == window;
}

namespace win32 {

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

LRESULT SendToWindow(Window *window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window->dialogProc)
        return (LRESULT)window->dialogProc(window->handle, message, wParam, lParam);
    return window->proc(window->handle, message, wParam, lParam);
}

RECT FrameOf(DWORD style, BOOL menu)
{
    (void)menu; // menus are drawn by nobody: they take no room
    if (style & (WS_CAPTION | WS_THICKFRAME))
        return testFrame;
    return RECT{0, 0, 0, 0};
}

void GetClientSize(const Window *window, LONG *width, LONG *height)
{
    if (window->Minimized()) {
        *width = *height = 0;
        return;
    }
    RECT frame = FrameOf(window->style, window->menu != NULL);
    LONG w = window->width - frame.left - frame.right;
    LONG h = window->height - frame.top - frame.bottom;
    *width = w < 0 ? 0 : w;
    *height = h < 0 ? 0 : h;
}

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

void WindowMovedByDisplay(Window *window, LONG x, LONG y)
{
    if (window->x == x && window->y == y)
        return;
    window->x = x;
    window->y = y;
    SendToWindow(window, WM_MOVE, 0, ClientOriginParam(window));
}

void WindowMinimizedByDisplay(Window *window, bool minimized) { SetMinimized(window, minimized); }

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

Window *CreateDialogWindow(DLGPROC proc, HWND owner)
{
    (void)owner;
    Window *window = AddWindow();
    window->dialogProc = proc;
    window->queue = CurrentQueue();
    window->style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    return window;
}

void ResetWindowHooks()
{
    testFrame = RECT{0, 0, 0, 0};
    if (fullScreenMode)
        SetFullScreenMode(false);
}

} // namespace win32
