// d3d9device.h - the Direct3D 9 driver's device: the process-wide driver state,
// the core's three doors into the driver (plugin attach, device handle, system
// requests with the standard-function table), opening Direct3D, creating and
// releasing the device at engine start and stop, and the machine and device
// reports on the debug channel.
#ifndef D3D9DEVICE_H
#define D3D9DEVICE_H

#include "driver/d3d9/d3d9types.h"
#include "geengine.h"

struct GeCamera;

// One entry of the display-mode list: the adapter's mode and its flags
// (bit 0: exclusive full screen).
struct GeD3D9DisplayMode
{
    D3DDISPLAYMODE mode;
    GeUInt32 flags;
};

// The current video mode: the display mode, its colour depth in bits and its
// flags (bit 0: exclusive full screen).
struct GeD3D9VideoMode
{
    GeUInt32 width;
    GeUInt32 height;
    GeUInt32 refreshRate;
    D3DFORMAT format;
    GeUInt32 depth;
    GeUInt32 flags;
};

typedef void (*GeD3D9DeviceCallback)(void);

#define MAX_RENDERTARGETS 4

// The driver state: one Direct3D object, one adapter, one device per process.
struct GeD3D9DriverState
{
    IDirect3D9 *d3d;
    GeUInt32 adapter;
    D3DDEVTYPE deviceType;
    HWND window;
    // The device's render target 0 and depth-stencil surface, held without a
    // reference.
    IDirect3DSurface9 *backBuffer;
    IDirect3DSurface9 *depthStencil;
    BOOL systemStarted;
    BOOL insideScene;
    BOOL stencilPresent;
    GeUInt32 stencilClearValue;
    GeD3D9VideoMode currentMode;
    D3DFORMAT desktopFormat;
    GeUInt32 zDepth;
    // Display modes (built on first use), their count and the current index.
    GeUInt32 totalModeCount;
    GeD3D9DisplayMode *modes;
    GeInt32 numModes;
    GeInt32 currentModeIndex;
    D3DPRESENT_PARAMETERS present;
    GeUInt32 maxMultisampleLevels;
    GeUInt32 requestedMultisampleLevels;
    GeUInt32 maxNonMaskableLevels;
    GeUInt32 requestedNonMaskableLevels;
    GeUInt32 maxRefreshRate;
    BOOL multiThreadSafe;
    BOOL softwareVertexProcessing;
    BOOL fullScreenDialogBoxMode;
    BOOL haveMMX;
    BOOL haveSSE;
    BOOL haveSSE2;
    BOOL have3DNow;
    GeD3D9DeviceCallback releaseCallback;
    GeD3D9DeviceCallback restoreCallback;
    // Between a camera's begin and end update.
    GeCamera *currentCamera;
    BOOL copyPending;
    // Render targets and depth-stencil surface last set on the device.
    IDirect3DSurface9 *renderTargets[MAX_RENDERTARGETS];
    IDirect3DSurface9 *depthStencilCache;
};

extern GeD3D9DriverState _geD3D9Driver;
extern IDirect3DDevice9 *_GeD3DDevice;
extern D3DCAPS9 _GeD3D9DeviceCaps;

// The core's doors: the driver entry (device handle and plugin attach) that the
// core installs, and the system-request function of the device block.
#include "gedriver.h"
extern const GeDriverEntry geD3D9DriverEntry;
BOOL D3D9System(GeInt32 request, void *out, void *inOut, GeInt32 in);

// Standard functions.
BOOL D3D9DeviceSystemStandards(void *out, void *inOut, GeInt32 in);
BOOL D3D9NullStandard(void *out, void *inOut, GeInt32 in);
BOOL D3D9DeviceSystemStart(void *out, void *inOut, GeInt32 in);

// Requests 0, 1, 3 and 17: open Direct3D on the window of the open parameters,
// close it, release the device, install the processor's routines.
BOOL D3D9DeviceSystemOpen(void *inOut);
BOOL D3D9DeviceSystemClose(void);
BOOL D3D9DeviceSystemStop(void);
BOOL D3D9DeviceSystemFinalizeStart(void);
// The adapter's mode count over the probed formats, and its display mode as
// the current mode's size, refresh rate and format.
GeUInt32 D3D9CountModes(GeUInt32 adapter);
void D3D9SetDisplayModeFromAdapter(void);

// Present parameters from a video mode, its flags and the display format used
// for windowed mode.
void D3D9SetPresentParameters(const D3DDISPLAYMODE *mode, GeUInt32 flags, D3DFORMAT adapterFormat);

// Colour depth of a Direct3D format: 32, 16 or 0.
GeUInt32 D3D9FindDepth(D3DFORMAT format);

// The machine report at open and the device report at start.
void D3D9ReportMachine(void);
void D3D9ReportDevice(const D3DADAPTER_IDENTIFIER9 *identifier);

// Display modes: the list, the mode record and the multisampling maxima.
void D3D9CreateDisplayModesList(void);
void D3D9DestroyDisplayModesList(void);
BOOL D3D9GetVideoModeInfo(GeVideoMode *modeInfo, GeInt32 index);
BOOL D3D9UseVideoMode(GeInt32 index);
void D3D9CalculateMaxMultisamplingLevels(void);

// Device options, read at the next start: multisampling levels (limited to
// what the current mode offers), the highest full-screen refresh rate (0: the
// adapter's default), the multithread-safe device, software vertex processing,
// and dialog boxes over a full-screen device (applied at once when started).
GeUInt32 GeD3D9EngineGetMaxMultiSamplingLevels(void);
void GeD3D9EngineSetMultiSamplingLevels(GeUInt32 levels);
void D3D9RequestMultisamplingLevels(GeUInt32 levels);
void GeD3D9EngineSetRefreshRate(GeUInt32 rate);
void GeD3D9EngineSetMultiThreadSafe(BOOL enable);
void GeD3D9EngineSetSoftwareVertexProcessing(BOOL enable);
void GeD3D9EngineSetFullScreenDialogBoxMode(BOOL enable);

// Changes of a started device, outside a scene, each through a reset; a
// reset that fails goes back to the previous settings.
BOOL GeD3D9ChangeMultiSamplingLevels(GeUInt32 levels);
BOOL GeD3D9ChangeVideoMode(GeInt32 index);

// Processor flags recorded at open.
BOOL _geIntelMMXsupported(void);
BOOL _geIntelSSEsupported(void);
BOOL _geIntelSSE2supported(void);
BOOL _geAMD3DNowSupported(void);

#endif
