// d3d9device.cpp - the Direct3D 9 driver's device (see d3d9device.h): opening
// Direct3D, creating the device at start, installing the processor's routines,
// and stopping and closing.
#include "driver/d3d9/d3d9device.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9im2d.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "plcore/gecpu.h"
#include "plcore/gematrix.h"
#include "plcore/gevector.h"
#include "plcore/gex87.h"

#include "platform/win32.h"

#include <cstring>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Defined only where the SSE intrinsics header is available; it guards the flush-to-zero changes
// in stop and finalize-start.
#define GED3D9HAVEMXCSR 1
#endif

// Module state: zero at load but for the defaults below.
static GeD3D9DriverState D3D9DriverDefaults(void)
{
    // Every field not set here starts at zero, including the device pointers and the CPU feature
    // flags.
    GeD3D9DriverState state = {};
    state.deviceType = D3DDEVTYPE_HAL;
    state.maxMultisampleLevels = 1;
    state.requestedMultisampleLevels = 1;
    state.maxNonMaskableLevels = 1;
    state.requestedNonMaskableLevels = 1;
    // The largest unsigned value is set here, as opposed to the zero every other field starts
    // with.
    state.maxRefreshRate = 0xFFFFFFFFu;
    return state;
}

// Set from the defaults during static initialisation, before any driver call can read it.
GeD3D9DriverState _geD3D9Driver = D3D9DriverDefaults();
IDirect3DDevice9 *_GeD3DDevice = NULL;
D3DCAPS9 _GeD3D9DeviceCaps = {};

namespace
{
// The SDK version Direct3D is created with.
constexpr UINT D3D9SDKVERSION = 31;
// The flush-to-zero bit of the SSE control register.
constexpr unsigned int MXCSRFLUSHTOZERO = 0x8000;
// The formats whose display modes the driver counts and lists.
constexpr D3DFORMAT ProbedFormats[] = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10};
} // namespace

// Needs the Direct3D object and adapter chosen by D3D9DeviceSystemOpen. It builds the present
// parameters from the current mode and reads the adapter's caps into the global. It then picks the
// vertex processing mode, creates the device and opens the raster, render state, vertex buffer and
// 2D subsystems in that order.
BOOL D3D9DeviceSystemStart(void * /*out*/, void * /*inOut*/, GeInt32 /*in*/)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    D3DDISPLAYMODE adapterMode = {};
    drv->d3d->GetAdapterDisplayMode(drv->adapter, &adapterMode);

    std::memset(&drv->present, 0, sizeof(drv->present));
    D3DDISPLAYMODE mode = {drv->currentMode.width, drv->currentMode.height, drv->currentMode.refreshRate,
                           drv->currentMode.format};
    D3D9SetPresentParameters(&mode, drv->currentMode.flags, adapterMode.Format);
    drv->present.hDeviceWindow = drv->window;
    // Direct3D's dialog box mode needs a lockable back buffer, so the flag is set whenever that
    // mode is asked for.
    drv->present.Flags = drv->fullScreenDialogBoxMode ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;

    D3DADAPTER_IDENTIFIER9 identifier = {};
    drv->d3d->GetDeviceCaps(drv->adapter, drv->deviceType, &_GeD3D9DeviceCaps);
    drv->d3d->GetAdapterIdentifier(drv->adapter, 0, &identifier);
    if (GESRCGLOBAL(debugHandler) != NULL)
    {
        D3D9ReportDevice(&identifier);
    }

    // This adapter claims stream offsets it cannot do.
    if (identifier.VendorId == 0x1002 && identifier.DeviceId == 0x5157)
    {
        _GeD3D9DeviceCaps.DevCaps2 &= ~(DWORD)D3DDEVCAPS2_STREAMOFFSET;
    }

    // Vertex processing is chosen in this order: software when forced, or when the adapter has no
    // hardware transform and lighting. Otherwise it is hardware, adding a pure device when the
    // caps allow one. Forcing software also clears the transform-and-lighting cap and the
    // declaration types, so later checks of the caps match the software device.
    DWORD behaviour = drv->multiThreadSafe ? D3DCREATE_MULTITHREADED : 0;
    if (drv->softwareVertexProcessing)
    {
        behaviour |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        _GeD3D9DeviceCaps.DevCaps &= ~(DWORD)D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        _GeD3D9DeviceCaps.DeclTypes = 0;
    }
    else if ((_GeD3D9DeviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0)
    {
        behaviour |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }
    else if ((_GeD3D9DeviceCaps.DevCaps & D3DDEVCAPS_PUREDEVICE) == 0)
    {
        behaviour |= D3DCREATE_HARDWARE_VERTEXPROCESSING;
    }
    else
    {
        behaviour |= D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    }

    HRESULT hr = GED3D9CHECK(drv->d3d->CreateDevice(drv->adapter, drv->deviceType, drv->window, behaviour,
                                                    &drv->present, &_GeD3DDevice),
                             "IDirect3D9_CreateDevice(_GeD3D, _GeD3DAdapterIndex, _GeD3DAdapterType, "
                             "WindowHandler, BehaviorFlags, &Present, &_GeD3DDevice)");
    if (FAILED(hr))
    {
        // Left NULL on failure so D3D9DeviceSystemStop skips releasing device resources.
        _GeD3DDevice = NULL;
        return FALSE;
    }
    if (drv->fullScreenDialogBoxMode)
    {
        GED3D9CHECK(_GeD3DDevice->SetDialogBoxMode(TRUE), "IDirect3DDevice9_SetDialogBoxMode(_GeD3DDevice, TRUE)");
    }

    if (drv->multiThreadSafe)
    {
        GEMESSAGE("\n   Direct3D Device created as multithread safe.\n   This makes Direct3D take its global "
                  "critical section more frequently, which may degrade performance.\n");
    }
    if (drv->softwareVertexProcessing)
    {
        GEMESSAGE("\n   Direct3D Device created to use software vertex processing.\n   This permits to debug "
                  "vertex shades but may degrade performance seriously.\n");
    }
    if (drv->fullScreenDialogBoxMode)
    {
        GEMESSAGE("\n   Direct3D Device created to support GDI dialog boxes in fullscreen.\n   This may degrade "
                  "performance.\n");
    }

    // With a window, the current mode's size becomes the window's client area rather than the
    // adapter mode's.
    if (drv->window != NULL)
    {
        RECT client;
        GetClientRect(drv->window, &client);
        drv->currentMode.width = (GeUInt32)client.right;
        drv->currentMode.height = (GeUInt32)client.bottom;
    }

    drv->backBuffer = NULL;
    drv->depthStencil = NULL;
    // Both getters add a reference, which is dropped at once. The driver keeps pointers it does
    // not own, which stay valid while the device holds the surfaces.
    if (SUCCEEDED(_GeD3DDevice->GetRenderTarget(0, &drv->backBuffer)))
    {
        drv->backBuffer->Release();
    }
    if (SUCCEEDED(_GeD3DDevice->GetDepthStencilSurface(&drv->depthStencil)))
    {
        drv->depthStencil->Release();
    }

    // Cached state and bound targets from any earlier device are cleared before the subsystems
    // open against the new one.
    D3D9ClearCache();
    for (GeUInt32 n = 0; n < MAX_RENDERTARGETS; n++)
    {
        drv->renderTargets[n] = NULL;
    }
    drv->depthStencilCache = NULL;
    drv->insideScene = FALSE;
    drv->currentCamera = NULL;
    drv->copyPending = FALSE;

    _geD3D9RasterOpen();
    _geD3D9RenderStateOpen();
    _geD3D9VertexBufferManagerOpen();
    _geD3D9Im2DRenderOpen(); // without its buffers 2D draws fall back or fail
    return TRUE;
}

// Bits per pixel of the display formats the driver expects; any other format gives 0.
GeUInt32 D3D9FindDepth(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 16;
    default:
        return 0;
    }
}

// These report the flags D3D9DeviceSystemOpen stored, and are FALSE before it runs.
BOOL _geIntelMMXsupported(void)
{
    return _geD3D9Driver.haveMMX;
}

BOOL _geIntelSSEsupported(void)
{
    return _geD3D9Driver.haveSSE;
}

BOOL _geIntelSSE2supported(void)
{
    return _geD3D9Driver.haveSSE2;
}

BOOL _geAMD3DNowSupported(void)
{
    return _geD3D9Driver.have3DNow;
}

BOOL D3D9DeviceSystemOpen(void *inOut)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    // The engine's display ID is taken as the window the device renders into.
    drv->window = (HWND)((GeEngineOpenParams *)inOut)->displayID;

    drv->d3d = Direct3DCreate9(D3D9SDKVERSION);
    if (drv->d3d == NULL)
    {
        return FALSE;
    }

    drv->deviceType = D3DDEVTYPE_HAL;
    const UINT numAdapters = drv->d3d->GetAdapterCount();
    BOOL found = FALSE;
    // Takes the first adapter whose hardware caps can be read.
    for (UINT adapter = 0; adapter < numAdapters && !found; adapter++)
    {
        if (SUCCEEDED(drv->d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &_GeD3D9DeviceCaps)))
        {
            drv->adapter = adapter;
            found = TRUE;
        }
    }
    if (!found)
    {
        _geDebugReport(geDEBUGMESSAGETYPEERROR, __FILE__, __LINE__, "D3D9DeviceSystemOpen",
                       "Hardware acceleration not supported in this adapter.Using reference rasterizer.");
        drv->adapter = 0;
        // With no hardware adapter, adapter 0 is used with the reference rasterizer.
        drv->deviceType = D3DDEVTYPE_REF;
        drv->d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &_GeD3D9DeviceCaps);
    }

    // Counts the modes of the probed formats on the chosen adapter.
    drv->totalModeCount = D3D9CountModes(drv->adapter);
    D3D9SetDisplayModeFromAdapter();
    drv->currentMode.depth = D3D9FindDepth(drv->currentMode.format);
    drv->currentMode.flags = 0;
    drv->desktopFormat = drv->currentMode.format;
    drv->currentModeIndex = 0;

    D3D9CalculateMaxMultisamplingLevels();

    drv->haveMMX = _geCPUHaveMMX();
    drv->haveSSE = _geCPUHaveSSE();
    drv->haveSSE2 = _geCPUHaveSSE2();
    drv->have3DNow = _geCPUHave3DNow();

    if (GESRCGLOBAL(debugHandler) != NULL)
    {
        D3D9ReportMachine();
    }
    return TRUE;
}

BOOL D3D9DeviceSystemClose(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    D3D9DestroyDisplayModesList();
    GEASSERT(drv->d3d != NULL);
    if (drv->d3d != NULL)
    {
        drv->d3d->Release();
        drv->d3d = NULL;
    }
    return TRUE;
}

// Restores the x87 control word and clears flush-to-zero even when no device exists. With a
// device, the 2D renderer, cache, bound resources, declarations, rasters and vertex buffers are
// closed before the device is released. The non-owned surface pointers are then cleared with it.
BOOL D3D9DeviceSystemStop(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    GEASSERT(_GeD3DDevice != NULL);
    drv->systemStarted = FALSE;
    D3D9DestroyDisplayModesList();

    _geX87RestoreControlWord();
#ifdef GED3D9HAVEMXCSR
    if (drv->haveSSE)
    {
        _mm_setcsr(_mm_getcsr() & ~MXCSRFLUSHTOZERO);
    }
#endif
    if (_GeD3DDevice == NULL)
    {
        return TRUE;
    }

    _geD3D9Im2DRenderClose();
    D3D9CacheClose();
    D3D9UnbindDeviceResources();
    D3D9VertexDeclarationCacheClose();
    _geD3D9RasterClose();
    _geD3D9VertexBufferManagerClose();

    _GeD3DDevice->Release();
    _GeD3DDevice = NULL;
    drv->backBuffer = NULL;
    drv->depthStencil = NULL;
    drv->insideScene = FALSE;
    drv->currentCamera = NULL;
    return TRUE;
}

// Sets single-precision x87 and, with SSE, flush-to-zero; stop undoes both. Matrix multiply always
// uses the x87 routine. Vector transforms use the P4 SSE routines when SSE and SSE2 are present
// without 3DNow, plain SSE routines with SSE, and x87 routines otherwise.
BOOL D3D9DeviceSystemFinalizeStart(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    _geX87SetSinglePrecision();
#ifdef GED3D9HAVEMXCSR
    if (drv->haveSSE)
    {
        _mm_setcsr(_mm_getcsr() | MXCSRFLUSHTOZERO);
    }
#endif
    _geMatrixSetMultFn(_geX87MatrixMultiply);
    if (drv->haveSSE && drv->haveSSE2 && !drv->have3DNow)
    {
        _geVectorSetMultFn(_geIntelSSEP4V3dTransformPoint, _geIntelSSEP4V3dTransformPoints,
                           _geIntelSSEP4V3dTransformVector, _geIntelSSEP4V3dTransformVectors);
    }
    else if (drv->haveSSE)
    {
        _geVectorSetMultFn(_geIntelSSEV3dTransformPoint, _geIntelSSEV3dTransformPoints,
                           _geIntelSSEV3dTransformVector, _geIntelSSEV3dTransformVectors);
    }
    else
    {
        _geVectorSetMultFn(_geX87V3dTransformPoint, _geX87V3dTransformPoints, _geX87V3dTransformVector,
                           _geX87V3dTransformVectors);
    }
    return TRUE;
}

GeUInt32 D3D9CountModes(GeUInt32 adapter)
{
    GeUInt32 count = 0;
    for (D3DFORMAT format : ProbedFormats)
    {
        // Modes of a format the adapter lacks add 0.
        count += _geD3D9Driver.d3d->GetAdapterModeCount(adapter, format);
    }
    return count;
}

// The current mode's width, height, refresh rate and format from the adapter's
// display mode; its depth and flags stay.
void D3D9SetDisplayModeFromAdapter(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    D3DDISPLAYMODE mode = {};
    drv->d3d->GetAdapterDisplayMode(drv->adapter, &mode);
    drv->currentMode.width = mode.Width;
    drv->currentMode.height = mode.Height;
    drv->currentMode.refreshRate = mode.RefreshRate;
    drv->currentMode.format = mode.Format;
}
