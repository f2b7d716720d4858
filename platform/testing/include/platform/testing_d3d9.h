// testing_d3d9.h - test hooks of the software Direct3D 9 device (see
// testing.h): capability profiles and the adapter's answers, failure
// injection, device loss, a log of the calls that reached the device, and
// read-back of presented frames.
#ifndef PLATFORM_TESTING_D3D9_H
#define PLATFORM_TESTING_D3D9_H

#include "d3d9/adapter_config.h" // the profiles, format flags and ValidateDevice answers
#include "platform/d3d9.h"

// Undoes every hook below: the default profile, no failures, the log off
// and empty, no presented frames kept.
void D3D9TestReset(void);

// --- capability profiles -------------------------------------------------------
typedef enum D3D9TestProfile {
    // Hardware transform and lighting with stream offsets, vertex shaders 2.0
    // when the device has a shader interpreter (none otherwise), no pixel
    // shaders, the common texture formats including DXT1 to DXT5, no P8, a
    // 32-bit desktop.
    D3D9_TEST_PROFILE_DEFAULT,
    // As the default, without hardware transform and lighting (and so
    // without a pure device): only software vertex processing is accepted.
    D3D9_TEST_PROFILE_NO_HWTL,
    // As the default, with an R5G6B5 desktop.
    D3D9_TEST_PROFILE_DESKTOP16,
    // As the default, with no DXT format at all.
    D3D9_TEST_PROFILE_NO_DXT,
    // As the default, with pixel shaders 1.1: every ps_1_1 program runs,
    // its registers holding [-1, 1].
    D3D9_TEST_PROFILE_PS11
} D3D9TestProfile;

// Chooses a profile for the adapter; devices created afterwards take its
// capabilities. Resets the format table, the display mode and the rest of
// the adapter's answers to the profile's.
void D3D9TestSetProfile(D3D9TestProfile profile);

// The adapter's capability record and identifier, for a test to change
// single fields (GetDeviceCaps answers from it; devices copy it when made).
D3DCAPS9 *D3D9TestCaps(void);
D3DADAPTER_IDENTIFIER9 *D3D9TestAdapterIdentifier(void);

// Format support (D3D9_TEST_FORMAT_* flags), as CheckDeviceFormat and the
// Create... calls see it.
void D3D9TestSetFormatSupport(D3DFORMAT format, DWORD flags);

// CheckDepthStencilMatch answers D3DERR_NOTAVAILABLE for every pair when
// FALSE (default TRUE: any render-target format with any depth format).
void D3D9TestSetDepthStencilMatch(BOOL match);

// Multisampling: the number of quality levels of a type (0: unsupported).
// The default profile offers NONE (1 level) only.
void D3D9TestSetMultiSample(D3DMULTISAMPLE_TYPE type, DWORD qualityLevels);

// The desktop mode GetAdapterDisplayMode reports. A windowed Reset or
// CreateDevice checks its back-buffer format against it.
void D3D9TestSetDisplayMode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format);

// Video memory for default-pool resources, in bytes (default 256 MB).
// Creations beyond it fail with D3DERR_OUTOFVIDEOMEMORY.
void D3D9TestSetVideoMemory(ULONGLONG bytes);

// ValidateDevice: by default it answers D3D_OK with 1 pass for every stage
// set-up the device draws; a test can force either answer.
void D3D9TestSetValidate(D3D9TestValidate answer);

// Reset refuses (D3DERR_INVALIDCALL) while default-pool resources are
// alive, as the platform does; FALSE lets it go through (default TRUE).
void D3D9TestSetStrictReset(BOOL strict);

// A D3DLOCK_DISCARD lock hands out memory filled with 0xCD instead of the
// old contents, so that code relying on them shows up (default FALSE).
void D3D9TestSetScrambleDiscard(BOOL scramble);

// --- failures ------------------------------------------------------------------
// Calls are named as in the call log ("CreateTexture", "Reset", "Present",
// "CheckDeviceFormat", ...). After `skip` calls of that name go through, the
// next `times` calls (every later call when times < 0) return `result`
// without doing anything. Several names may be armed at once.
void D3D9TestFailCall(const char *method, HRESULT result, int skip, int times);

// Loses a device: TestCooperativeLevel and Present report
// D3DERR_DEVICELOST until D3D9TestRestoreDevice, after which
// TestCooperativeLevel reports D3DERR_DEVICENOTRESET until a Reset succeeds.
void D3D9TestLoseDevice(IDirect3DDevice9 *device);
void D3D9TestRestoreDevice(IDirect3DDevice9 *device);

// --- call log --------------------------------------------------------------------
// While on, every call into IDirect3D9, every IDirect3DDevice9 call except
// the plain state getters (GetRenderState, GetTransform, ...), and the locks
// of resources ("Texture::LockRect", "Surface::UnlockRect",
// "VertexBuffer::Lock", "SwapChain::Present", ...) adds a line: the
// method's name and its arguments, e.g. "SetRenderState(137, 0)",
// "SetTexture(0, NULL)", "Clear(0, NULL, 7, 0xff000000, 1, 0)". Integers are
// decimal, colours and flags words 0x-hexadecimal, interfaces and pointers
// "NULL" or "obj", floats as %g. Failures can be armed on the same calls.
void D3D9TestLogEnable(BOOL on);
void D3D9TestLogClear(void);
UINT D3D9TestLogCount(void);
const char *D3D9TestLogLine(UINT index);   // NULL past the end
// Index of the first line at or after `from` that starts with `prefix`, or -1.
int D3D9TestLogFind(const char *prefix, UINT from);

// --- presented frames --------------------------------------------------------------
// Frames presented so far (all devices and swap chains).
UINT D3D9TestPresentCount(void);
// The last frame presented to `window` (NULL: to any window), as
// width x height pixels 0xAARRGGBB with rows width x 4 bytes apart. Copies
// at most maxPixels pixels; returns FALSE when no frame was presented.
BOOL D3D9TestGetLastFrame(HWND window, UINT *width, UINT *height, DWORD *pixels, UINT maxPixels);

#endif
