// window_geometry.cpp - where windows are and how big: positions and sizes,
// client and outer rectangles, style words, and the frame. A window has no
// frame unless a test gives windows one, so its outer size is its client
// size.
#include "internal.h"

// Records the new size and position, then shows or hides. WM_SIZE follows only when the client
// size changed and the window is not minimised; WM_MOVE follows only when the client origin moved.
// Example: a 640x480 window moved to (10,20) with SWP_NOSIZE gets WM_MOVE but no WM_SIZE.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    (void)hWndInsertAfter; // one window at a time is on top: Z order is not kept
    win32::Window *window = win32::FindWindow(hWnd);
    if (!window)
        return FALSE;
    // The old client size and origin are taken before any change, so that the messages below fire
    // only on real differences.
    LONG oldWidth, oldHeight;
    win32::GetClientSize(window, &oldWidth, &oldHeight);
    LPARAM oldOrigin = win32::ClientOriginParam(window);
    if (!(uFlags & SWP_NOSIZE)) {
        // Negative sizes are clamped to 0.
        window->width = cx < 0 ? 0 : cx;
        window->height = cy < 0 ? 0 : cy;
    }
    if (!(uFlags & SWP_NOMOVE)) {
        window->x = X;
        window->y = Y;
    }
    if (uFlags & SWP_SHOWWINDOW)
        win32::ShowRecord(window, !(uFlags & SWP_NOACTIVATE));
    else if (uFlags & SWP_HIDEWINDOW)
        win32::HideRecord(window);
    // Showing or hiding sends messages whose handlers may destroy the window, so it is looked up
    // again; a window destroyed there still counts as success.
    if ((window = win32::FindWindow(hWnd)) == nullptr)
        return TRUE;
    win32::DisplaySync(window);
    LONG width, height;
    win32::GetClientSize(window, &width, &height);
    if (!window->Minimized() && (width != oldWidth || height != oldHeight))
        win32::SendToWindow(window, WM_SIZE, SIZE_RESTORED, win32::ClientSizeParam(window));
    // The WM_SIZE handler may also have destroyed the window.
    if ((window = win32::FindWindow(hWnd)) != nullptr && win32::ClientOriginParam(window) != oldOrigin)
        win32::SendToWindow(window, WM_MOVE, 0, win32::ClientOriginParam(window));
    return TRUE;
}

// The client rectangle always starts at 0,0: the outer size less the frame, or 0x0 while
// minimised. A live window with a NULL rect sets ERROR_INVALID_PARAMETER; an unknown handle keeps
// the error FindWindow set.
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

// Built from the stored position and outer size; unlike the client rectangle, it is not zeroed
// while minimised.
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

// Only GWL_STYLE and GWL_EXSTYLE are kept; any other index answers 0 with ERROR_INVALID_INDEX.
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
    // The display back end is synced after each change, since the style decides the frame and the
    // client size.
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

// Grows a client rectangle by the frame's four side widths, and leaves it unchanged when there is
// no frame. Example: a test frame {4,30,4,4} turns {0,0,640,480} into {-4,-30,644,484}.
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

// The client origin on screen is the window position plus the frame's left and top. Example: a
// window at (100,50) with a frame {4,30,4,4} turns the screen point (110,90) into (6,10).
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

// Either out-pointer may be NULL.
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

namespace win32 {

// Only styles with a caption or a sizing border get a frame, and only from a test hook; otherwise
// every side is 0.
RECT FrameOf(DWORD style, BOOL menu)
{
    (void)menu; // menus are drawn by nobody: they take no room
    if ((style & (WS_CAPTION | WS_THICKFRAME)) && testHooks)
        return testHooks->frame();
    return RECT{0, 0, 0, 0};
}

// The outer size less the frame, clamped at 0, so a frame larger than the window never gives a
// negative size.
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

// Packed with the width in the low word and the height in the high word, as WM_SIZE carries it.
LPARAM ClientSizeParam(const Window *window)
{
    LONG width, height;
    GetClientSize(window, &width, &height);
    return MAKELPARAM(width, height);
}

// The client area's top-left corner in screen coordinates, packed for WM_MOVE.
LPARAM ClientOriginParam(const Window *window)
{
    RECT frame = FrameOf(window->style, window->menu != NULL);
    return MAKELPARAM(window->x + frame.left, window->y + frame.top);
}

} // namespace win32
