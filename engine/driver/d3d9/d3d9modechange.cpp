// d3d9modechange.cpp - changing the multisampling levels or the video mode of a
// started device. Each change is a reset framed by the release and restore of
// video memory; when the reset or the restore fails, the previous present
// parameters are put back and the device is reset to them, so that it keeps
// drawing as before.
#include "driver/d3d9/d3d9device.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9frame.h"

#include "platform/win32.h"

namespace
{
BOOL ChangesAllowed(void);
BOOL ResetTo(const D3DDISPLAYMODE *mode, GeUInt32 flags);
BOOL ResetBack(const D3DPRESENT_PARAMETERS *saved);
void FitWindow(GeUInt32 width, GeUInt32 height, UINT flags);
} // namespace

BOOL GeD3D9ChangeMultiSamplingLevels(GeUInt32 levels)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (!ChangesAllowed() || levels == drv->requestedMultisampleLevels)
    {
        return TRUE;
    }
    const D3DPRESENT_PARAMETERS saved = drv->present;
    const GeUInt32 savedLevels = drv->requestedMultisampleLevels;
    const GeUInt32 savedNonMaskable = drv->requestedNonMaskableLevels;
    D3D9RequestMultisamplingLevels(levels);

    const D3DDISPLAYMODE mode = {drv->currentMode.width, drv->currentMode.height, drv->currentMode.refreshRate,
                                 drv->currentMode.format};
    if (ResetTo(&mode, drv->currentMode.flags))
    {
        return TRUE;
    }
    GED3D9MESSAGE("GeD3D9ChangeMultiSamplingLevels",
                  "%d multisampling levels not supported. Switching back to %d multisampling levels",
                  (int)drv->requestedMultisampleLevels, (int)savedLevels);
    drv->requestedMultisampleLevels = savedLevels;
    drv->requestedNonMaskableLevels = savedNonMaskable;
    return ResetBack(&saved);
}

BOOL GeD3D9ChangeVideoMode(GeInt32 index)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (!ChangesAllowed() || drv->modes == NULL || index < 0 || index >= drv->numModes ||
        index == drv->currentModeIndex)
    {
        return TRUE;
    }
    const D3DPRESENT_PARAMETERS saved = drv->present;
    const GeD3D9DisplayMode entry = drv->modes[index];
    if (!ResetTo(&entry.mode, entry.flags))
    {
        GED3D9MESSAGE("GeD3D9ChangeVideoMode",
                      "Not enough memory to resize video mode to %dx%d. Switching back to %dx%d", (int)entry.mode.Width,
                      (int)entry.mode.Height, (int)drv->currentMode.width, (int)drv->currentMode.height);
        return ResetBack(&saved);
    }

    drv->currentModeIndex = index;
    drv->currentMode.width = entry.mode.Width;
    drv->currentMode.height = entry.mode.Height;
    drv->currentMode.refreshRate = entry.mode.RefreshRate;
    drv->currentMode.format = entry.mode.Format;
    drv->currentMode.flags = entry.flags;
    drv->currentMode.depth = D3D9FindDepth(entry.mode.Format);
    if (drv->present.Windowed)
    {
        // Back in a window: a framed window around the back buffer Direct3D
        // made, whose client area is the mode's size from now on.
        SetWindowLongA(drv->window, GWL_STYLE, (LONG)(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        FitWindow(drv->present.BackBufferWidth, drv->present.BackBufferHeight,
                  SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        RECT client = {};
        GetClientRect(drv->window, &client);
        drv->currentMode.width = (GeUInt32)client.right;
        drv->currentMode.height = (GeUInt32)client.bottom;
    }
    else
    {
        FitWindow(entry.mode.Width, entry.mode.Height, SWP_NOMOVE | SWP_NOZORDER);
    }
    return TRUE;
}

namespace
{
// A started device outside a scene; anything else is reported.
BOOL ChangesAllowed(void)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    if (!drv->systemStarted)
    {
        GED3D9ASSERTTEXT("SystemStarted != FALSE");
        return FALSE;
    }
    if (drv->insideScene)
    {
        GED3D9ASSERTTEXT("InsideScene == FALSE");
    }
    return TRUE;
}

// Resets the device to present parameters for the mode; TRUE when the reset
// and the restore of video memory both succeeded. After a failed restore the
// video memory is released again, ready for the reset back.
BOOL ResetTo(const D3DDISPLAYMODE *mode, GeUInt32 flags)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    D3D9DeviceReleaseVideoMemory();
    _GeD3DDevice->TestCooperativeLevel();
    D3D9SetPresentParameters(mode, flags, drv->desktopFormat);
    if (FAILED(GED3D9CHECK(_GeD3DDevice->Reset(&drv->present), "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)")))
    {
        return FALSE;
    }
    if (D3D9DeviceRestoreVideoMemory())
    {
        return TRUE;
    }
    D3D9DeviceReleaseVideoMemory();
    return FALSE;
}

BOOL ResetBack(const D3DPRESENT_PARAMETERS *saved)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    drv->present = *saved;
    if (FAILED(GED3D9CHECK(_GeD3DDevice->Reset(&drv->present), "IDirect3DDevice9_Reset(_GeD3DDevice, &Present)")))
    {
        return FALSE;
    }
    D3D9DeviceRestoreVideoMemory();
    return TRUE;
}

// The main window's outer size for a client area of the given size.
void FitWindow(GeUInt32 width, GeUInt32 height, UINT flags)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    RECT rect = {0, 0, (LONG)width, (LONG)height};
    AdjustWindowRectEx(&rect, (DWORD)GetWindowLongA(drv->window, GWL_STYLE), GetMenu(drv->window) != NULL,
                       (DWORD)GetWindowLongA(drv->window, GWL_EXSTYLE));
    SetWindowPos(drv->window, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, flags);
}
} // namespace
