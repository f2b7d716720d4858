// d3d9modes.cpp - the display-mode list behind the video-mode requests (the
// desktop mode first, then one full-screen entry per size and format with its
// highest refresh rate), the choice of a mode before start, the multisampling
// maxima of the current mode, the requested multisampling levels, the limit on
// the full-screen refresh rate and the device options read at start.
#include "driver/d3d9/d3d9device.h"

#include "geraster.h"

namespace
{
// Memory hint passed with the mode-list allocation.
constexpr GeUInt32 MEMHINTMODELIST = 0x1040411;
// The only formats counted, enumerated and searched for refresh rates.
constexpr D3DFORMAT ProbedFormats[] = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10};

GeUInt32 RasterFormatOfDisplayFormat(D3DFORMAT format);
} // namespace

// Entry 0 is the desktop mode (flags 0) when its format has a depth. It is followed by one
// full-screen entry (flags 1) per width, height and format, carrying the highest refresh rate
// seen. Any existing array is reallocated.
void D3D9CreateDisplayModesList(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    // Counted afresh: the adapter may report more modes than it did at open.
    GeUInt32 total = 0;
    for (D3DFORMAT format : ProbedFormats)
    {
        total += drv->d3d->GetAdapterModeCount(drv->adapter, format);
    }
    drv->totalModeCount = total;
    // One extra slot for the desktop entry.
    const size_t capacity = (size_t)total + 1;
    GeD3D9DisplayMode *modes =
        (GeD3D9DisplayMode *)(drv->modes == NULL
                                  ? GeMalloc(capacity * sizeof(GeD3D9DisplayMode), MEMHINTMODELIST)
                                  : GeRealloc(drv->modes, capacity * sizeof(GeD3D9DisplayMode), MEMHINTMODELIST));
    // The old list is freed as well, so numModes becomes 0 and callers see no modes.
    if (modes == NULL)
    {
        D3D9DestroyDisplayModesList();
        return;
    }
    drv->modes = modes;

    GeInt32 count = 0;
    drv->d3d->GetAdapterDisplayMode(drv->adapter, &modes[0].mode);
    // A desktop format without a depth is dropped, and the first enumerated mode takes slot 0.
    if (D3D9FindDepth(modes[0].mode.Format) != 0)
    {
        modes[0].flags = 0;
        count = 1;
    }
    for (D3DFORMAT format : ProbedFormats)
    {
        const UINT numModes = drv->d3d->GetAdapterModeCount(drv->adapter, format);
        // Enumeration stops once the array is full.
        for (UINT i = 0; i < numModes && (size_t)count < capacity; i++)
        {
            D3DDISPLAYMODE mode = {};
            drv->d3d->EnumAdapterModes(drv->adapter, format, i, &mode);
            BOOL merged = FALSE;
            // The search starts at 1, so the desktop entry never merges. Example: 1024×768
            // X8R8G8B8 at 60 and 75 Hz yields one entry at 75.
            for (GeInt32 n = 1; n < count; n++)
            {
                D3DDISPLAYMODE *known = &modes[n].mode;
                if (known->Width == mode.Width && known->Height == mode.Height && known->Format == mode.Format)
                {
                    if (mode.RefreshRate > known->RefreshRate)
                    {
                        known->RefreshRate = mode.RefreshRate;
                    }
                    merged = TRUE;
                    break;
                }
            }
            if (!merged)
            {
                modes[count].mode = mode;
                modes[count].flags = 1;
                count++;
            }
        }
    }
    drv->numModes = count;
}

void D3D9DestroyDisplayModesList(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (drv->modes != NULL)
    {
        GeFree(drv->modes);
        drv->modes = NULL;
    }
    drv->numModes = 0;
}

// Builds the list on first query. Unlisted formats report raster format 0.
BOOL D3D9GetVideoModeInfo(GeVideoMode *modeInfo, GeInt32 index)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (drv->modes == NULL)
    {
        D3D9CreateDisplayModesList();
    }
    if (index < 0 || index >= drv->numModes)
    {
        return FALSE;
    }
    const GeD3D9DisplayMode *entry = &drv->modes[index];
    modeInfo->width = (GeInt32)entry->mode.Width;
    modeInfo->height = (GeInt32)entry->mode.Height;
    modeInfo->depth = (GeInt32)D3D9FindDepth(entry->mode.Format);
    modeInfo->flags = (GeInt32)entry->flags;
    modeInfo->refRate = (GeInt32)entry->mode.RefreshRate;
    modeInfo->format = (GeInt32)RasterFormatOfDisplayFormat(entry->mode.Format);
    return TRUE;
}

// Allowed only before start. It records the mode and recomputes the maxima, which also resets the
// requested levels to 1.
BOOL D3D9UseVideoMode(GeInt32 index)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (drv->systemStarted || drv->modes == NULL || index < 0 || index >= drv->numModes)
    {
        return FALSE;
    }
    const GeD3D9DisplayMode *entry = &drv->modes[index];
    drv->currentModeIndex = index;
    drv->currentMode.width = entry->mode.Width;
    drv->currentMode.height = entry->mode.Height;
    drv->currentMode.refreshRate = entry->mode.RefreshRate;
    drv->currentMode.format = entry->mode.Format;
    drv->currentMode.flags = entry->flags;
    drv->currentMode.depth = D3D9FindDepth(entry->mode.Format);
    D3D9CalculateMaxMultisamplingLevels();
    return TRUE;
}

// Flags bit 0 set means full screen. Every maskable type from 2 to 16 is probed and the highest
// supported one kept, even if lower ones fail. The non-maskable quality count plus one, e.g. 4
// giving 5, raises the maximum when larger.
void D3D9CalculateMaxMultisamplingLevels(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    drv->maxMultisampleLevels = 1;
    drv->requestedMultisampleLevels = 1;
    drv->maxNonMaskableLevels = 1;
    drv->requestedNonMaskableLevels = 1;
    const BOOL windowed = (drv->currentMode.flags & 1) == 0;
    for (GeUInt32 levels = 2; levels <= 16; levels++)
    {
        if (SUCCEEDED(drv->d3d->CheckDeviceMultiSampleType(drv->adapter, drv->deviceType, drv->currentMode.format,
                                                           windowed, (D3DMULTISAMPLE_TYPE)levels, NULL)))
        {
            drv->maxMultisampleLevels = levels;
        }
    }
    DWORD quality = 0;
    if (SUCCEEDED(drv->d3d->CheckDeviceMultiSampleType(drv->adapter, drv->deviceType, drv->currentMode.format,
                                                       windowed, D3DMULTISAMPLE_NONMASKABLE, &quality)))
    {
        drv->maxNonMaskableLevels = quality + 1;
        if (drv->maxNonMaskableLevels > drv->maxMultisampleLevels)
        {
            drv->maxMultisampleLevels = drv->maxNonMaskableLevels;
        }
    }
}

GeUInt32 GeD3D9EngineGetMaxMultiSamplingLevels(void)
{
    return _geD3D9Driver.maxMultisampleLevels;
}

void GeD3D9EngineSetMultiSamplingLevels(GeUInt32 levels)
{
    D3D9RequestMultisamplingLevels(levels);
}

// Clamps the request to the maximum, and below 2 falls back to 1. The non-maskable level scales
// the clamped request rather than the stepped-down one: with maximum 8, non-maskable maximum 4 and
// request 4, it is 4 × 4 / 8 = 2.
void D3D9RequestMultisamplingLevels(GeUInt32 levels)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    const GeUInt32 limited = levels < drv->maxMultisampleLevels ? levels : drv->maxMultisampleLevels;
    drv->requestedMultisampleLevels = limited;
    if (limited < 2)
    {
        drv->requestedMultisampleLevels = 1;
        drv->requestedNonMaskableLevels = 1;
        return;
    }
    // The highest maskable level count at or below the request that the mode
    // offers, down to 1.
    const BOOL windowed = (drv->currentMode.flags & 1) == 0;
    while (drv->requestedMultisampleLevels >= 2 &&
           FAILED(drv->d3d->CheckDeviceMultiSampleType(drv->adapter, drv->deviceType, drv->currentMode.format, windowed,
                                                       (D3DMULTISAMPLE_TYPE)drv->requestedMultisampleLevels, NULL)))
    {
        drv->requestedMultisampleLevels--;
    }
    drv->requestedNonMaskableLevels = drv->maxNonMaskableLevels * limited / drv->maxMultisampleLevels;
}

// 0 means no limit. An exact match in any probed format keeps the rate. Otherwise the highest rate
// below it is used, e.g. 100 with 60, 75 and 85 gives 85. If there is none, 0 leaves the choice to
// the card.
void GeD3D9EngineSetRefreshRate(GeUInt32 rate)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    drv->maxRefreshRate = rate;
    if (rate == 0)
    {
        return;
    }
    GeUInt32 best = 0;
    for (D3DFORMAT format : ProbedFormats)
    {
        for (UINT index = drv->d3d->GetAdapterModeCount(drv->adapter, format); index-- > 0;)
        {
            D3DDISPLAYMODE mode = {};
            drv->d3d->EnumAdapterModes(drv->adapter, format, index, &mode);
            if (mode.RefreshRate == rate)
            {
                return;
            }
            if (mode.RefreshRate < rate && mode.RefreshRate > best)
            {
                best = mode.RefreshRate;
            }
        }
    }
    if (best != 0)
    {
        GED3D9MESSAGE("GeD3D9EngineSetRefreshRate", "A refresh rate of %dHz is not supported, using %dHz instead.",
                      (int)rate, (int)best);
    }
    else
    {
        GED3D9MESSAGE("GeD3D9EngineSetRefreshRate",
                      "A refresh rate of %dHz is not supported, using the video card default refresh rate.", (int)rate);
    }
    drv->maxRefreshRate = best;
}

// Only stored here.
void GeD3D9EngineSetMultiThreadSafe(BOOL enable)
{
    _geD3D9Driver.multiThreadSafe = enable;
}

void GeD3D9EngineSetSoftwareVertexProcessing(BOOL enable)
{
    _geD3D9Driver.softwareVertexProcessing = enable;
}

// After start the setting goes straight to the device. Before start, both enabling and disabling
// reset all multisampling levels to 1. They stay there until D3D9CalculateMaxMultisamplingLevels
// runs again, for instance through D3D9UseVideoMode.
void GeD3D9EngineSetFullScreenDialogBoxMode(BOOL enable)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    if (enable == drv->fullScreenDialogBoxMode)
    {
        return;
    }
    drv->fullScreenDialogBoxMode = enable;
    if (drv->systemStarted)
    {
        _GeD3DDevice->SetDialogBoxMode(enable);
        return;
    }
    // Dialog boxes over a full-screen device rule out multisampling.
    drv->maxMultisampleLevels = 1;
    drv->requestedMultisampleLevels = 1;
    drv->maxNonMaskableLevels = 1;
    drv->requestedNonMaskableLevels = 1;
}

namespace
{
// A2R10G10B10 is reported as 8888. Formats not listed give 0.
GeUInt32 RasterFormatOfDisplayFormat(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A2R10G10B10:
        return geRASTERFORMAT8888;
    case D3DFMT_X8R8G8B8:
        return geRASTERFORMAT888;
    case D3DFMT_R5G6B5:
        return geRASTERFORMAT565;
    case D3DFMT_X1R5G5B5:
        return geRASTERFORMAT555;
    case D3DFMT_A1R5G5B5:
        return geRASTERFORMAT1555;
    default:
        return 0;
    }
}
} // namespace
