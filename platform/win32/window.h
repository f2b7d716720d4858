// window.h - what the other stand-ins use of the window system (not part of
// the Win32 interface): a window's client size, presenting a frame into it,
// the display's refresh, its focus, the one event pump, and the input listeners that receive the
// keyboard and mouse (the DirectInput stand-in is one).
//
// Include as "win32/window.h" with platform/ on the include path, or
// relatively from a sibling folder ("../win32/window.h").
#ifndef PLATFORM_WIN32_WINDOW_H
#define PLATFORM_WIN32_WINDOW_H

#include <cstdint>

#include "platform/win32.h"

// TRUE for a live window: its client size (0 x 0 while minimised).
BOOL Win32WindowGetClientSize(HWND window, int *width, int *height);

// Shows a frame of width x height pixels, 32 bits each as 0xAARRGGBB (alpha
// ignored), rows pitchBytes apart, stretched to the window's client area.
// Does nothing for a headless, hidden or minimised window.
void Win32WindowPresent(HWND window, const uint32_t *pixels, int width, int height, int pitchBytes);

// For a frame that fills the window in its own layout: TRUE with the window's
// pixels (0xAARRGGBB, alpha ignored, rows pitchBytes apart) to write the
// frame's rows into, from any thread, before Win32WindowEndFrame shows them.
// FALSE when the frame must go through Win32WindowPresent (or is not shown).
BOOL Win32WindowBeginFrame(HWND window, int width, int height, uint32_t **pixels, int *pitchBytes);
void Win32WindowEndFrame(HWND window);

// Waits for the display's next refresh, the display refreshing `hz` times a
// second on the clock QueryPerformanceCounter reads (refreshes fall on whole
// multiples of 1/hz seconds of it). On the real clock this sleeps; a test
// clock instead moves to that refresh at once, so tests never wait.
void Win32WaitForRefresh(UINT hz);

// TRUE when the window holds the keyboard focus (it is the active window).
BOOL Win32WindowHasFocus(HWND window);

// The name the stand-ins' own lines on standard error begin with: the title
// of the program's first window, the name its player knows it by (the file's
// name until a window is made). Set once; the pointer stays valid.
const char *Win32ProgramName(void);

// TRUE when windows are made off screen: PILOTUMBO_HEADLESS=1 or no display
// named. (A display that is named but cannot be opened ends the program at
// the first window.)
BOOL Win32IsHeadless(void);

// Collects the window system's events (and injected test events) and turns
// them into window messages and input events. PeekMessageA and GetMessageA
// call it; an input stand-in may call it before reading its state.
void Win32PumpEvents(void);

typedef enum Win32InputKind {
    WIN32_INPUT_KEY,          // scanCode, down
    WIN32_INPUT_MOUSE_MOTION, // dx, dy (relative), x, y (client position)
    WIN32_INPUT_MOUSE_BUTTON, // button, down
    WIN32_INPUT_MOUSE_WHEEL,  // wheel
    WIN32_INPUT_FOCUS         // window, down = gained
} Win32InputKind;

typedef struct Win32InputEvent {
    Win32InputKind kind;
    HWND window;   // the window the event belongs to (NULL when unknown)
    BYTE scanCode; // set-1 scan code, 0x80 added for extended keys
    BOOL down;
    int button;    // 0 left, 1 right, 2 middle, 3 and 4 the side buttons
    LONG dx, dy;
    LONG x, y;
    LONG wheel;    // +120 per notch away from the user
} Win32InputEvent;

typedef void (*Win32InputListener)(const Win32InputEvent *event, void *context);

// Listeners are called on the pumping thread, in the order events happened.
BOOL Win32AddInputListener(Win32InputListener listener, void *context);
void Win32RemoveInputListener(Win32InputListener listener, void *context);

#endif
