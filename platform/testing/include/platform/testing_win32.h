// testing_win32.h - test hooks of the Win32 stand-in (see testing.h): inject
// keyboard, mouse, focus and close events, drive the clocks, give windows a
// frame, set the Windows version and the processor's CPUID answers, make
// chosen calls fail, and look at the real window on screen.
#ifndef PLATFORM_TESTING_WIN32_H
#define PLATFORM_TESTING_WIN32_H

#include "platform/win32.h"
#include "win32/testhooks.h" // Win32TestCall, the calls that can fail

// Undoes every hook below (failures, clock, frame, version, CPUID, cursor,
// queued injections, a termination request) and leaves full-screen mode.
void Win32TestReset(void);

// Asks the program to end, as SIGTERM does in the program.
void Win32TestRequestTermination(void);

// --- clocks ------------------------------------------------------------------
// From now on QueryPerformanceCounter and timeGetTime read a test clock set
// to the given count of nanoseconds; it moves only when a test moves it.
void Win32TestSetClock(LONGLONG nanoseconds);
void Win32TestAdvanceClock(LONGLONG nanoseconds);
void Win32TestUseRealClock(void);
// The test clock (set first with Win32TestSetClock) also moves by `step`
// nanoseconds after every QueryPerformanceCounter read, so a program's own
// loop sees passes of that length; 0 stops it.
void Win32TestSetClockStep(LONGLONG step);

// --- COM ---------------------------------------------------------------------
// The number of CoInitialize calls not yet balanced by CoUninitialize.
int Win32TestComInitCount(void);

// --- failures ----------------------------------------------------------------
// The next `times` calls (every call when times < 0) fail as the platform
// reports that failure, with GetLastError() == error.
void Win32TestFailCall(Win32TestCall call, DWORD error, int times);

// --- input -------------------------------------------------------------------
// Injected events queue up like the window system's own, after those the
// display has made so far, and reach the input listeners, the cursor
// position and the window procedures in that order at the next message pump
// (PeekMessageA, GetMessageA or Win32PumpEvents).
// Key codes are DirectInput scan codes (set-1 scan codes, 0x80 added for
// extended keys): Esc 0x01, Space 0x39, Left 0xCB, ...
void Win32TestInjectKey(BYTE scanCode, BOOL down);
// The cursor moves to (x, y) in the window's client area.
void Win32TestInjectMouseMove(HWND window, LONG x, LONG y);
// Button 0 left, 1 right, 2 middle.
void Win32TestInjectMouseButton(int button, BOOL down);
// +120 per notch turned away from the user.
void Win32TestInjectMouseWheel(LONG delta);
// The window gains or loses the keyboard focus (WM_ACTIVATE, WM_SETFOCUS or
// WM_KILLFOCUS, and a focus event for the input listeners).
void Win32TestSetFocus(HWND window, BOOL active);
// The user closes the window: WM_CLOSE arrives through the queue.
void Win32TestCloseWindow(HWND window);

// --- windows -----------------------------------------------------------------
// Windows whose style has a caption or a sizing border get a frame of these
// thicknesses; AdjustWindowRect(Ex) and the client area follow it. All 0
// (the default) means outer size = client size.
void Win32TestSetFrame(LONG left, LONG top, LONG right, LONG bottom);

// When the window is shown on a real display: its size on screen, whether it
// is mapped visible, and TRUE. FALSE for a headless window.
BOOL Win32TestGetScreenWindow(HWND window, int *width, int *height, BOOL *shown);
// On an X display: the window's size as the X server has it (the size above
// is the one SDL assumes), and TRUE. FALSE elsewhere.
BOOL Win32TestGetServerWindowSize(HWND window, int *width, int *height);
// The pixel at (x, y) of the window's surface on a real display, as
// 0x00RRGGBB; FALSE for a headless window or a point outside it.
BOOL Win32TestGetScreenPixel(HWND window, int x, int y, DWORD *rgb);

// --- system information ------------------------------------------------------
// GetVersionExA answers with this record (the plain record takes its first
// part); with extendedAccepted FALSE the extended record is refused, as old
// systems do. NULL goes back to refusing both.
void Win32TestSetVersion(const OSVERSIONINFOEXA *version, BOOL extendedAccepted);

// CPUID answers: from now on CpuCpuid returns the registers set here for a
// leaf, and zeros for any other leaf. Win32TestSetNoCpuid makes the
// instruction absent.
void Win32TestSetCpuid(DWORD leaf, DWORD eax, DWORD ebx, DWORD ecx, DWORD edx);
void Win32TestSetNoCpuid(void);

#endif
