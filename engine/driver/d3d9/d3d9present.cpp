// d3d9present.cpp - the present parameters a device is created and reset with:
// back-buffer size and format, swap effect, the depth-stencil format chosen
// from the candidates the device accepts, and multisampling.
#include "driver/d3d9/d3d9device.h"

#include "platform/win32.h"

namespace
{
BOOL AcceptDepthFormat(D3DFORMAT displayFormat, D3DFORMAT candidate);
void ChooseMultisampling(void);
} // namespace

// Fills drv->present for device creation and reset. Bit 0 of flags selects full screen. The order
// matters: BackBufferFormat is set before the depth format is chosen, because AcceptDepthFormat
// reads it, and multisampling comes last because it can change the swap effect.
void D3D9SetPresentParameters(const D3DDISPLAYMODE *mode, GeUInt32 flags, D3DFORMAT adapterFormat)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    D3DPRESENT_PARAMETERS *present = &drv->present;
    D3DFORMAT displayFormat;

    present->BackBufferCount = 1;
    present->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (flags & 1)
    {
        present->Windowed = FALSE;
        present->BackBufferWidth = mode->Width;
        present->BackBufferHeight = mode->Height;
        // The refresh rate is capped at drv->maxRefreshRate; a mode at 85 with a cap of 75 gives
        // 75.
        present->FullScreen_RefreshRateInHz =
            mode->RefreshRate < drv->maxRefreshRate ? mode->RefreshRate : drv->maxRefreshRate;
        present->SwapEffect = D3DSWAPEFFECT_FLIP;
        displayFormat = mode->Format;
    }
    else
    {
        // 0 lets Direct3D take the window's client size; an empty window gets 1.
        RECT outer = {};
        // If GetWindowRect fails, the zeroed rectangle also yields a 1x1 back buffer.
        GetWindowRect(drv->window, &outer);
        present->Windowed = TRUE;
        present->BackBufferWidth = (outer.right - outer.left) > 0 ? 0 : 1;
        present->BackBufferHeight = (outer.bottom - outer.top) > 0 ? 0 : 1;
        present->FullScreen_RefreshRateInHz = 0;
        present->SwapEffect = D3DSWAPEFFECT_COPY;
        displayFormat = adapterFormat;
    }

    // In dialog-box mode the back buffer keeps the display format, the swap effect is discard, and
    // multisampling is skipped further down.
    if (drv->fullScreenDialogBoxMode)
    {
        present->SwapEffect = D3DSWAPEFFECT_DISCARD;
        present->BackBufferFormat = displayFormat;
    }
    else
    {
        present->BackBufferFormat = displayFormat;
        // An X8R8G8B8 display gets an A8R8G8B8 back buffer when the device accepts that pairing,
        // which gives the back buffer an alpha channel.
        if (displayFormat == D3DFMT_X8R8G8B8 &&
            SUCCEEDED(drv->d3d->CheckDeviceType(drv->adapter, drv->deviceType, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                                present->Windowed)))
        {
            present->BackBufferFormat = D3DFMT_A8R8G8B8;
        }
    }

    present->EnableAutoDepthStencil = TRUE;
    // A 32-bit depth tries the candidates in the order listed, with the stencil formats first, and
    // takes the first the device accepts.
    drv->zDepth = D3D9FindDepth(present->BackBufferFormat);
    if (drv->zDepth == 32)
    {
        const D3DFORMAT candidates[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32, D3DFMT_D24X8};
        BOOL found = FALSE;
        for (D3DFORMAT candidate : candidates)
        {
            if (AcceptDepthFormat(displayFormat, candidate))
            {
                present->AutoDepthStencilFormat = candidate;
                found = TRUE;
                break;
            }
        }
        // With no accepted 32-bit candidate, the 16-bit selection below runs instead.
        if (!found)
        {
            drv->zDepth = 16;
        }
    }
    if (drv->zDepth == 16)
    {
        // D16 is the fallback and is taken without checking it.
        present->AutoDepthStencilFormat =
            AcceptDepthFormat(displayFormat, D3DFMT_D15S1) ? D3DFMT_D15S1 : D3DFMT_D16;
    }
    // stencilPresent is updated only for a nonzero depth and is true only for the three formats
    // that carry stencil bits. For a nonzero depth other than 16 or 32, AutoDepthStencilFormat
    // keeps whatever value it already held.
    if (drv->zDepth != 0)
    {
        const D3DFORMAT chosen = present->AutoDepthStencilFormat;
        drv->stencilPresent = chosen == D3DFMT_D24S8 || chosen == D3DFMT_D24X4S4 || chosen == D3DFMT_D15S1;
    }

    present->MultiSampleType = D3DMULTISAMPLE_NONE;
    present->MultiSampleQuality = 0;
    if (!drv->fullScreenDialogBoxMode)
    {
        ChooseMultisampling();
    }
}

namespace
{
BOOL AcceptDepthFormat(D3DFORMAT displayFormat, D3DFORMAT candidate)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    // The candidate must be usable as a depth-stencil surface on the display format and must also
    // match the back-buffer format already stored in drv->present.
    return drv->d3d->CheckDeviceFormat(drv->adapter, drv->deviceType, displayFormat, D3DUSAGE_DEPTHSTENCIL,
                                       D3DRTYPE_SURFACE, candidate) == D3D_OK &&
           drv->d3d->CheckDepthStencilMatch(drv->adapter, drv->deviceType, displayFormat,
                                            drv->present.BackBufferFormat, candidate) == D3D_OK;
}

// Maskable levels first, then the non-maskable kind; either makes the swap
// effect discard.
void ChooseMultisampling(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    D3DPRESENT_PARAMETERS *present = &drv->present;
    // When neither request asks for more than one level, MultiSampleType stays NONE.
    if (drv->requestedMultisampleLevels <= 1 && drv->requestedNonMaskableLevels <= 1)
    {
        return;
    }
    DWORD quality = 0;
    if (SUCCEEDED(drv->d3d->CheckDeviceMultiSampleType(drv->adapter, drv->deviceType, present->BackBufferFormat,
                                                       present->Windowed,
                                                       (D3DMULTISAMPLE_TYPE)drv->requestedMultisampleLevels,
                                                       &quality)) &&
        quality > 0)
    {
        present->MultiSampleType = (D3DMULTISAMPLE_TYPE)drv->requestedMultisampleLevels;
        // quality - 1 is the highest quality level the device reports for this sample type.
        present->MultiSampleQuality = quality - 1;
    }
    else if (SUCCEEDED(drv->d3d->CheckDeviceMultiSampleType(drv->adapter, drv->deviceType,
                                                            present->BackBufferFormat, present->Windowed,
                                                            D3DMULTISAMPLE_NONMASKABLE, &quality)) &&
             quality > 0)
    {
        // The non-maskable request is reduced by 2 and capped at the highest reported quality; a
        // request of 4 with quality 2 gives min(2, 1) = 1.
        const GeUInt32 requested = drv->requestedNonMaskableLevels - 2;
        present->MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
        present->MultiSampleQuality = requested < quality - 1 ? requested : quality - 1;
    }
    if (present->MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        // Direct3D 9 requires the discard swap effect for multisampled back buffers.
        present->SwapEffect = D3DSWAPEFFECT_DISCARD;
    }
}
} // namespace
