// present.h - presentation of the software Direct3D 9 device: a back buffer
// goes to its window (through the window system stand-in; nothing is shown
// when headless) and is kept as the window's last frame for read-back
// (GetFrontBufferData and the test hooks).
#ifndef PLATFORM_D3D9_PRESENT_H
#define PLATFORM_D3D9_PRESENT_H

#include "resources.h"

namespace sw {

// Shows the surface in the window and keeps it as the window's last frame.
void presentSurface(const Surface &backBuffer, HWND window);

// Copies the last frame presented to `window` into a surface of the same
// size (converted to its format). FALSE when there is none or the sizes
// differ.
bool copyLastFrame(HWND window, Surface &destination);

// The client size of a window; FALSE for a window that does not exist.
bool windowClientSize(HWND window, UINT *width, UINT *height);

// Frames presented so far; the last frame presented to a window (NULL: to
// any), at most maxPixels of it copied; forgetting every frame kept.
UINT presentCount();
bool readLastFrame(HWND window, UINT *width, UINT *height, DWORD *pixels, UINT maxPixels);
void resetPresentedFrames();

}  // namespace sw

#endif
