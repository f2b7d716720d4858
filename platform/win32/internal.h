// internal.h - shared state and helpers of the Win32 stand-in's own files:
// window records, the message queues, the display back end, the kernel
// object handles and the test hooks. Other stand-ins use window.h.
#ifndef PLATFORM_WIN32_INTERNAL_H
#define PLATFORM_WIN32_INTERNAL_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win32.h"
#include "testhooks.h"
#include "window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace win32 {

struct MessageQueue;

struct WindowClass {
    std::string name;
    ATOM atom;
    WNDPROC proc;
    HINSTANCE instance;
    int windows; // live windows of the class
};

struct Window {
    HWND handle;
    WNDPROC proc;
    WindowClass *windowClass; // NULL for a dialog
    std::shared_ptr<MessageQueue> queue; // the creating thread's
    std::string title;
    DWORD style;
    DWORD exStyle;
    HMENU menu;
    HINSTANCE instance;
    LONG x, y;          // outer rectangle, screen coordinates
    LONG width, height; // outer size
    bool destroying;
    // Dialogs only: the dialog procedure, and EndDialog's result once called.
    DLGPROC dialogProc;
    bool dialogEnded;
    INT_PTR dialogResult;
    // The on-screen window, NULL when headless.
    SDL_Window *sdlWindow;
    LONG shownX, shownY; // the position last given to the display
    bool fullScreen;

    bool Visible() const { return (style & WS_VISIBLE) != 0; }
    bool Minimized() const { return (style & WS_MINIMIZE) != 0; }
};

// --- windows (windows.cpp) ---
// The live window of a handle, or NULL with ERROR_INVALID_WINDOW_HANDLE.
Window *FindWindow(HWND handle);
LRESULT SendToWindow(Window *window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows a hidden window (WM_SHOWWINDOW), making it active unless asked not
// to; hides a shown one.
void ShowRecord(Window *window, bool activate);
void HideRecord(Window *window);

// --- geometry (window_geometry.cpp) ---
RECT FrameOf(DWORD style, BOOL menu);
void GetClientSize(const Window *window, LONG *width, LONG *height);
// WM_SIZE's and WM_MOVE's lParam.
LPARAM ClientSizeParam(const Window *window);
LPARAM ClientOriginParam(const Window *window);

// --- activation and display-made changes (windows.cpp) ---
// Makes the window the active one (or none), sending the focus messages.
void Activate(Window *window);
Window *ActiveWindow();
// The most recently created visible window that has a class, or NULL.
Window *NewestVisibleClassWindow();
// Size and position changes that came from the display (the user or the
// window manager); sends WM_SIZE / WM_MOVE as the platform does.
void WindowMovedByDisplay(Window *window, LONG x, LONG y);
void WindowMinimizedByDisplay(Window *window, bool minimized);
// While on, windows of style WS_POPUP fill the screen.
void SetFullScreenMode(bool on);
bool FullScreenMode();
// A window record for a dialog (no class, no display window).
Window *CreateDialogWindow(DLGPROC proc, HWND owner);

// --- termination (termination.cpp) ---
// Makes SIGTERM and SIGINT the program's termination request (the program's
// main calls it first), unless the program was started with them ignored.
void CatchTermination();
// Asks the program to end (from a signal handler too); it stays asked.
void RequestTermination();
bool TerminationRequested();
// The main thread's queue reported the quit that the request makes.
void TakeTermination();
bool TerminationTaken();
// Forgets the request, and that it was taken (Win32TestReset).
void ResetTermination();
// From now on a request that the main thread has not taken as its quit
// message within a second ends the process (termination_bound.cpp; the
// program's main calls it, the tests do not).
void BoundTermination();
// Every request calls it (from a signal handler too).
void WakeTerminationBound();

// --- messages (messages.cpp) ---
std::shared_ptr<MessageQueue> CurrentQueue();
void PostToQueue(MessageQueue &queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// --- display (display.cpp) ---
bool DisplayOpen(); // SDL video is up and windows go on screen
void DisplayCreate(Window *window);
void DisplayDestroy(Window *window);
void DisplaySync(Window *window); // applies size, visibility, title, full screen
bool DisplayOwnsThread(); // the calling thread may pump the display's events
void DisplayToClient(const Window *window, int *x, int *y); // on-screen pixel -> client pixel
bool DisplayHasWindowManager(SDL_Window *screen); // false on an X display without one
void DisplayCover(SDL_Window *screen, bool cover); // a borderless window over its whole screen, or back
// The window shown as this SDL window, or NULL.
Window *FindWindowBySdlId(uint32_t sdlWindowId);
// The desktop's size; false without a display.
bool DisplayDesktopSize(int *width, int *height);

// --- message boxes (message_box.cpp) ---
// Both close when the program is asked to end; the question then answers
// false, as it does when it cannot be shown.
bool DisplayAsk(const char *title, const char *text, const char *yes, const char *no, bool *yesChosen);
void DisplayMessage(const char *caption, const char *text);
// Runs show, which starts a process on this thread for a box and waits for
// it; once the program is asked to end, that process, and no other, is
// ended. show's result; -1 when the program is asked to end, before or
// meanwhile (show then does not run, or its result is dropped).
int RunBoxProcess(const std::function<int()> &show);

// --- keys (keymap.cpp) ---
// The set-1 scan code of an SDL scan code (0x80 added for extended keys),
// 0 for keys the platform does not number.
BYTE ScanCodeOf(int sdlScancode);

// --- events (events.cpp) ---
void DeliverInput(const Win32InputEvent &event);
void SetCursorClient(Window *window, LONG x, LONG y);

// --- kernel objects (handles.cpp) ---
enum class ObjectKind { File, Thread, Event };
struct KernelObject {
    ObjectKind kind;
    virtual ~KernelObject() = default;
};
HANDLE NewHandle(std::shared_ptr<KernelObject> object);
// The object of a handle (of the given kind), or NULL with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> FindObject(HANDLE handle, ObjectKind kind);
std::shared_ptr<KernelObject> FindAnyObject(HANDLE handle);

// --- time (clock.cpp) ---
int64_t NowNanoseconds(); // the clock the performance counter reads

// --- test hooks (testhooks.h) ---
// TRUE when the call is to fail now; the error is already set.
inline bool ShouldFail(Win32TestCall call) { return testHooks && testHooks->shouldFail(call); }
// The version record set by a test, or NULL.
inline const OSVERSIONINFOEXA *TestVersion(bool *extendedAccepted)
{
    return testHooks ? testHooks->version(extendedAccepted) : nullptr;
}
// Queues an input, focus or close event as if the window system made it,
// after those the display has made so far (the testing library's input).
enum class Injected { Input, Focus, Close };
void Inject(Injected what, const Win32InputEvent &event);
// The windows' and the events' parts of Win32TestReset: leaves full-screen
// mode; drops injected events and puts the cursor at 0, 0.
void ResetWindowHooks();
void ResetEventHooks();
// The COM initialisations not yet balanced (com.cpp).
int ComInitCount();

// --- paths (path.cpp) ---
std::string ResolvePath(const char *path);

// --- errors (errors.cpp) ---
// The Win32 error for an errno value.
DWORD ErrorFromErrno(int error);

} // namespace win32

#endif
