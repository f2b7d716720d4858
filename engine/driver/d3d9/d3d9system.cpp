// d3d9system.cpp - the core's doors into the Direct3D 9 driver: the driver
// entry (device handle and plugin attach), the device block, the system-request
// function and the standard-function table.
#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9im2d.h"
#include "driver/d3d9/d3d9im3d.h"

#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9native.h"
#include "driver/d3d9/d3d9pixel.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"

#include "platform/win32.h"

#include <cstring>

// Module state.
namespace
{
// Routes the core's requests to the Direct3D 9 driver. geD3D9DriverEntry gives the core this
// device block, the plugin attach and the Im3D pipeline hooks. The block names D3D9System, which
// switches on the request code. It answers simple queries from the shared _geD3D9Driver state, the
// device and its caps, and passes the rest to the device-system functions.
// D3D9DeviceSystemStandards fills the core's standard-function table by slot. Adapter selection is
// refused once geDEVICESYSTEMSTART has set systemStarted.
GeDevice D3D9DeviceBlock = {
    1.0f,
    D3D9System,
    0.0f,
    1.0f,
    _geD3D9GESetRenderState,
    _geD3D9GEGetRenderState,
    _geD3D9Im2DRenderLine,
    _geD3D9Im2DRenderTriangle,
    _geD3D9Im2DRenderPrimitive,
    _geD3D9Im2DRenderIndexedPrimitive,
};

// Declared ahead so geD3D9DriverEntry and D3D9System can name them; their bodies are at the end of
// the file.
GeDevice *D3D9DeviceGetHandle(void);
BOOL D3D9DeviceRegisterPlugin(void);
BOOL D3D9SubSystemInfo(GeSubSystemInfo *info, GeInt32 adapter);
BOOL D3D9SelectSubSystem(GeInt32 adapter);
} // namespace

// The core's entry to this driver: the device-block getter and plugin attach come first, then the
// Im3D transform and render pipeline create and destroy hooks.
const GeDriverEntry geD3D9DriverEntry = {D3D9DeviceGetHandle,
                                         D3D9DeviceRegisterPlugin,
                                         _geIm3DCreatePlatformTransformPipeline,
                                         _geIm3DDestroyPlatformTransformPipeline,
                                         _geIm3DCreatePlatformRenderPipelines,
                                         _geIm3DDestroyPlatformRenderPipelines};

// Dispatches on request; out, inOut and in mean different things for each request. Any unknown
// request returns FALSE, and the focus and texture-memory requests also fail while _GeD3DDevice is
// NULL.
BOOL D3D9System(GeInt32 request, void *out, void *inOut, GeInt32 in)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    switch (request)
    {
    case geDEVICESYSTEMOPEN:
        return D3D9DeviceSystemOpen(inOut);
    case geDEVICESYSTEMCLOSE:
        return D3D9DeviceSystemClose();
    case geDEVICESYSTEMSTART:
        // The start result is kept in systemStarted, which D3D9SelectSubSystem checks to refuse an
        // adapter change after start.
        drv->systemStarted = D3D9DeviceSystemStart(out, inOut, in);
        return drv->systemStarted;
    case geDEVICESYSTEMSTOP:
        return D3D9DeviceSystemStop();
    case geDEVICESYSTEMREGISTER:
        // Copies the whole device block into the caller's memory, so out must have room for one
        // GeDevice.
        std::memcpy(out, &D3D9DeviceBlock, sizeof(GeDevice));
        return TRUE;
    case geDEVICESYSTEMGETNUMMODES:
        // The modes list is built on first request, so the count is read from a built list even
        // when no earlier request created it.
        if (drv->modes == NULL)
        {
            D3D9CreateDisplayModesList();
        }
        *(GeInt32 *)out = drv->numModes;
        return TRUE;
    case geDEVICESYSTEMGETMODEINFO:
        return D3D9GetVideoModeInfo((GeVideoMode *)out, in);
    case geDEVICESYSTEMUSEMODE:
        return D3D9UseVideoMode(in);
    case geDEVICESYSTEMFOCUS:
        if (_GeD3DDevice == NULL)
        {
            return FALSE;
        }
        // Only a full-screen device hides or restores its window: a nonzero in restores it and
        // zero hides it. A windowed device just reports success.
        if (!drv->present.Windowed)
        {
            ShowWindow(drv->window, in ? SW_RESTORE : SW_HIDE);
        }
        return TRUE;
    case geDEVICESYSTEMGETMODE:
        *(GeInt32 *)out = drv->currentModeIndex;
        return TRUE;
    case geDEVICESYSTEMSTANDARDS:
        return D3D9DeviceSystemStandards(out, inOut, in);
    case geDEVICESYSTEMGETTEXMEMSIZE:
        // Only a started device knows its texture memory.
        if (_GeD3DDevice == NULL)
        {
            return FALSE;
        }
        *(GeInt32 *)out = (GeInt32)_GeD3DDevice->GetAvailableTextureMem();
        return TRUE;
    case geDEVICESYSTEMGETNUMSUBSYSTEMS:
        // The adapter count comes from the Direct3D object, so it fails before that object exists.
        if (drv->d3d == NULL)
        {
            return FALSE;
        }
        *(GeInt32 *)out = (GeInt32)drv->d3d->GetAdapterCount();
        return TRUE;
    case geDEVICESYSTEMGETSUBSYSTEMINFO:
        return D3D9SubSystemInfo((GeSubSystemInfo *)out, in);
    case geDEVICESYSTEMGETCURRENTSUBSYSTEM:
        *(GeInt32 *)out = (GeInt32)drv->adapter;
        return TRUE;
    case geDEVICESYSTEMSETSUBSYSTEM:
        return D3D9SelectSubSystem(in);
    case geDEVICESYSTEMFINALIZESTART:
        return D3D9DeviceSystemFinalizeStart();
    // Reports the larger of the caps' maximum width and height; for example, 4096 × 2048 gives
    // 4096.
    case geDEVICESYSTEMGETMAXTEXTURESIZE:
        *(GeInt32 *)out = (GeInt32)(_GeD3D9DeviceCaps.MaxTextureWidth > _GeD3D9DeviceCaps.MaxTextureHeight
                                        ? _GeD3D9DeviceCaps.MaxTextureWidth
                                        : _GeD3D9DeviceCaps.MaxTextureHeight);
        return TRUE;
    case geDEVICESYSTEMGETID:
        *(GeUInt16 *)out = 2;
        return TRUE;
    default:
        return FALSE;
    }
}

// Fills every slot the driver does not implement, so the core gets FALSE rather than a null
// pointer.
BOOL D3D9NullStandard(void * /*out*/, void * /*inOut*/, GeInt32 /*in*/)
{
    return FALSE;
}

// in is the table's length. Every slot below it is first set to D3D9NullStandard, then each listed
// slot below in is overwritten, so slots 0, 22 and any above 28 stay null-standard. For example,
// in = 10 fills slots 1 to 9 and leaves 0 null-standard, and in ≤ 0 writes nothing.
BOOL D3D9DeviceSystemStandards(void *out, void * /*inOut*/, GeInt32 in)
{
    struct SlotEntry
    {
        GeInt32 slot;
        GeStandardFunc function;
    };
    static const SlotEntry Slots[] = {
        {1, _geD3D9CameraBeginUpdate},
        {2, _geD3D9RGBToPixel},
        {3, _geD3D9PixelToRGB},
        {4, _geD3D9RasterCreate},
        {5, _geD3D9RasterDestroy},
        {6, _geD3D9ImageGetFromRaster},
        {7, _geD3D9RasterSetFromImage},
        {8, _geD3D9TextureSetRaster},
        {9, _geD3D9ImageFindRasterFormat},
        {10, _geD3D9CameraEndUpdate},
        {11, _geD3D9SetRasterContext},
        {12, _geD3D9RasterSubRaster},
        {13, _geD3D9RasterClearRect},
        {14, _geD3D9RasterClear},
        {15, _geD3D9RasterLock},
        {16, _geD3D9RasterUnlock},
        {17, _geD3D9RasterRender},
        {18, _geD3D9RasterRenderScaled},
        {19, _geD3D9RasterRenderFast},
        {20, _geD3D9RasterShowRaster},
        {21, _geD3D9CameraClear},
        {23, _geD3D9RasterLockPalette},
        {24, _geD3D9RasterUnlockPalette},
        {25, _geD3D9NativeTextureGetSize},
        {26, _geD3D9NativeTextureRead},
        {27, _geD3D9NativeTextureWrite},
        {28, _geD3D9RasterGetMipLevels},
    };
    GeStandardFunc *table = (GeStandardFunc *)out;
    for (GeInt32 n = 0; n < in; n++)
    {
        table[n] = D3D9NullStandard;
    }
    for (const SlotEntry &entry : Slots)
    {
        if (entry.slot < in)
        {
            table[entry.slot] = entry.function;
        }
    }
    return TRUE;
}

namespace
{
// Returns the same static block on every call.
GeDevice *D3D9DeviceGetHandle(void)
{
    return &D3D9DeviceBlock;
}

// Engine initialisation: the driver's raster extension.
BOOL D3D9DeviceRegisterPlugin(void)
{
    return _geD3D9RasterPluginAttach();
}

// Request 14: the adapter's description as the sub-system's name, cut to fit.
BOOL D3D9SubSystemInfo(GeSubSystemInfo *info, GeInt32 adapter)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    // Rejects a missing Direct3D object and any negative or too-large adapter index before the
    // identifier query.
    if (drv->d3d == NULL || adapter < 0 || (UINT)adapter >= drv->d3d->GetAdapterCount())
    {
        return FALSE;
    }
    D3DADAPTER_IDENTIFIER9 identifier = {};
    if (FAILED(drv->d3d->GetAdapterIdentifier((UINT)adapter, 0, &identifier)))
    {
        return FALSE;
    }
    // Copies at most capacity - 1 bytes and always terminates, and strnlen stops at the
    // description's size even without a terminator. For example, a 200-character description
    // copied into a 64-byte name keeps 63 characters.
    const size_t capacity = sizeof(info->name);
    size_t length = strnlen(identifier.Description, sizeof(identifier.Description));
    if (length > capacity - 1)
    {
        length = capacity - 1;
    }
    std::memcpy(info->name, identifier.Description, length);
    info->name[length] = '\0';
    return TRUE;
}

// Request 16: another adapter, only before start; its capabilities, modes and
// multisampling are read again.
BOOL D3D9SelectSubSystem(GeInt32 adapter)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    // Refused after start and for an index outside the adapter count.
    if (drv->d3d == NULL || drv->systemStarted || adapter < 0 || (UINT)adapter >= drv->d3d->GetAdapterCount())
    {
        return FALSE;
    }
    // Caps are read into a local first, so a failed query leaves the current adapter and caps
    // untouched.
    D3DCAPS9 caps;
    if (FAILED(drv->d3d->GetDeviceCaps((UINT)adapter, drv->deviceType, &caps)))
    {
        return FALSE;
    }
    _GeD3D9DeviceCaps = caps;
    drv->adapter = (GeUInt32)adapter;
    drv->totalModeCount = D3D9CountModes(drv->adapter);
    D3D9SetDisplayModeFromAdapter();
    D3D9CreateDisplayModesList();
    D3D9CalculateMaxMultisamplingLevels();
    return TRUE;
}
} // namespace
