// direct3d.cpp - the Direct3D object: adapter description, format answers
// and device creation.
#include "direct3d.h"

#include <cstring>

#include "adapter_config.h"
#include "call_hooks.h"
#include "device.h"
#include "formats.h"

namespace sw {

// Both HAL and REF pass, so every check below answers the same way for either type.
bool supportedDeviceType(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

// Each display format presents from itself or its alpha twin. X8R8G8B8 also takes A8R8G8B8, and
// X1R5G5B5 also takes A1R5G5B5, while R5G6B5 and A2R10G10B10 take only themselves. Any other
// display format, such as A8R8G8B8, answers false for every back buffer.
bool backBufferMatchesDisplay(D3DFORMAT display, D3DFORMAT backBuffer)
{
    switch (display) {
    case D3DFMT_X8R8G8B8: return backBuffer == D3DFMT_X8R8G8B8 || backBuffer == D3DFMT_A8R8G8B8;
    case D3DFMT_R5G6B5: return backBuffer == D3DFMT_R5G6B5;
    case D3DFMT_X1R5G5B5: return backBuffer == D3DFMT_X1R5G5B5 || backBuffer == D3DFMT_A1R5G5B5;
    case D3DFMT_A2R10G10B10: return backBuffer == D3DFMT_A2R10G10B10;
    default: return false;
    }
}

namespace {

// Only adapter 0 exists, matching the count of 1 from GetAdapterCount, and it must be paired with
// a supported device type.
bool validAdapter(UINT adapter, D3DDEVTYPE type) { return adapter == 0 && supportedDeviceType(type); }

// Support of a texture or surface format for the given usage and resource
// type, before the auto-mipmap question.
HRESULT resourceSupport(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    // The capability bits of the format come from the shared format table, and the usage bits only
    // pick which of them must be set.
    DWORD flags = formatSupport(format);
    bool wantRT = (usage & D3DUSAGE_RENDERTARGET) != 0;
    bool wantDepth = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    bool ok = false;
    switch (type) {
    case D3DRTYPE_SURFACE:
        // A depth-stencil surface needs the depth flag and must not also ask for render-target
        // use. A plain surface is allowed if the format works as either a texture or a render
        // target.
        if (wantDepth) ok = (flags & D3D9_TEST_FORMAT_DEPTHSTENCIL) != 0 && !wantRT;
        else if (wantRT) ok = (flags & D3D9_TEST_FORMAT_RENDERTARGET) != 0;
        else ok = (flags & (D3D9_TEST_FORMAT_TEXTURE | D3D9_TEST_FORMAT_RENDERTARGET)) != 0;
        break;
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE: {
        // Cube textures need their own flag. Render-target usage on either kind also needs the
        // render-target flag.
        DWORD need = type == D3DRTYPE_TEXTURE ? D3D9_TEST_FORMAT_TEXTURE : D3D9_TEST_FORMAT_CUBE;
        // Depth textures are not offered.
        ok = !wantDepth && (flags & need) && (!wantRT || (flags & D3D9_TEST_FORMAT_RENDERTARGET));
        break;
    }
    // Buffers ignore usage and flags, so only the format value itself decides.
    case D3DRTYPE_VERTEXBUFFER: ok = format == D3DFMT_VERTEXDATA; break;
    case D3DRTYPE_INDEXBUFFER: ok = format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32; break;
    default: ok = false; break;
    }
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

}  // namespace

UINT Direct3D::GetAdapterCount()
{
    SW_CALL0("GetAdapterCount");
    // A single fixed adapter, so every other method accepts only adapter number 0.
    return 1;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9 *pIdentifier)
{
    // A nonzero result from the call hook is returned unchanged, before any argument is checked.
    // Flags plays no part in the answer.
    if (HRESULT hr = SW_CALL("GetAdapterIdentifier", "%u, 0x%x, %s", Adapter, Flags, logObject(pIdentifier)))
        return hr;
    if (Adapter != 0 || !pIdentifier) return D3DERR_INVALIDCALL;
    *pIdentifier = adapterConfig().identifier;
    return D3D_OK;
}

UINT Direct3D::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format)
{
    SW_CALL("GetAdapterModeCount", "%u, %u", Adapter, (unsigned)Format);
    // The return type is a count, so an unknown adapter gives 0 instead of an error.
    return Adapter == 0 ? displayModeCount(Format) : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE *pMode)
{
    if (HRESULT hr = SW_CALL("EnumAdapterModes", "%u, %u, %u, %s", Adapter, (unsigned)Format, Mode, logObject(pMode)))
        return hr;
    // A mode number at or beyond the count for Format makes displayMode fail, which is reported as
    // an invalid call.
    if (Adapter != 0 || !pMode || !displayMode(Format, Mode, pMode)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE *pMode)
{
    if (HRESULT hr = SW_CALL("GetAdapterDisplayMode", "%u, %s", Adapter, logObject(pMode))) return hr;
    if (Adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
    *pMode = adapterConfig().desktop;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                  D3DFORMAT BackBufferFormat, BOOL bWindowed)
{
    if (HRESULT hr = SW_CALL("CheckDeviceType", "%u, %u, %u, %u, %d", Adapter, (unsigned)DevType,
                             (unsigned)AdapterFormat, (unsigned)BackBufferFormat, bWindowed))
        return hr;
    if (!validAdapter(Adapter, DevType)) return D3DERR_INVALIDCALL;
    // A format with no display modes can never be the adapter format.
    if (displayModeCount(AdapterFormat) == 0) return D3DERR_NOTAVAILABLE;
    // Windowed devices share the desktop, so the adapter format must equal the current desktop
    // format.
    if (bWindowed && AdapterFormat != adapterConfig().desktop.Format) return D3DERR_NOTAVAILABLE;
    // This test comes after the desktop check, so an unknown back buffer is accepted only in
    // windowed mode with the desktop format. In full screen it falls through and fails the match.
    if (bWindowed && BackBufferFormat == D3DFMT_UNKNOWN) return D3D_OK;
    return backBufferMatchesDisplay(AdapterFormat, BackBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                    D3DRESOURCETYPE RType, D3DFORMAT CheckFormat)
{
    if (HRESULT hr = SW_CALL("CheckDeviceFormat", "%u, %u, %u, 0x%x, %u, %u", Adapter, (unsigned)DeviceType,
                             (unsigned)AdapterFormat, Usage, (unsigned)RType, (unsigned)CheckFormat))
        return hr;
    // Here a non-display adapter format is an invalid call, whereas CheckDeviceType answers "not
    // available" for the same input.
    if (!validAdapter(Adapter, DeviceType) || !isDisplayFormat(AdapterFormat)) return D3DERR_INVALIDCALL;
    HRESULT hr = resourceSupport(Usage, RType, CheckFormat);
    if (hr != D3D_OK) return hr;
    // The auto-mipmap question arises only once plain support has passed, and only for texture
    // types. D3DOK_NOAUTOGEN is a success code, so the format stays usable without generated
    // mipmaps.
    if ((Usage & D3DUSAGE_AUTOGENMIPMAP) && (RType == D3DRTYPE_TEXTURE || RType == D3DRTYPE_CUBETEXTURE)) {
        bool canGenerate = (adapterConfig().caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) &&
                           (formatSupport(CheckFormat) & D3D9_TEST_FORMAT_AUTOGEN);
        if (!canGenerate) return D3DOK_NOAUTOGEN;
    }
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                             BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                             DWORD *pQualityLevels)
{
    if (HRESULT hr = SW_CALL("CheckDeviceMultiSampleType", "%u, %u, %u, %d, %u, %s", Adapter, (unsigned)DeviceType,
                             (unsigned)SurfaceFormat, Windowed, (unsigned)MultiSampleType, logObject(pQualityLevels)))
        return hr;
    // Types above 16 are rejected, which keeps the index into multiSampleQuality at 0..16.
    // Windowed does not affect the answer.
    if (!validAdapter(Adapter, DeviceType) || (unsigned)MultiSampleType > 16) return D3DERR_INVALIDCALL;
    DWORD flags = formatSupport(SurfaceFormat);
    if (!(flags & (D3D9_TEST_FORMAT_RENDERTARGET | D3D9_TEST_FORMAT_DEPTHSTENCIL))) return D3DERR_NOTAVAILABLE;
    // A level count of 0 in the configuration means the type is not offered. Any other count is
    // reported through the optional pQualityLevels pointer.
    DWORD levels = adapterConfig().multiSampleQuality[MultiSampleType];
    if (levels == 0) return D3DERR_NOTAVAILABLE;
    if (pQualityLevels) *pQualityLevels = levels;
    return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                         D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat)
{
    if (HRESULT hr = SW_CALL("CheckDepthStencilMatch", "%u, %u, %u, %u, %u", Adapter, (unsigned)DeviceType,
                             (unsigned)AdapterFormat, (unsigned)RenderTargetFormat, (unsigned)DepthStencilFormat))
        return hr;
    if (!validAdapter(Adapter, DeviceType) || !isDisplayFormat(AdapterFormat)) return D3DERR_INVALIDCALL;
    // Beyond the two per-format flags, the match is one adapter-wide switch and not a table of
    // format pairs.
    if (!(formatSupport(RenderTargetFormat) & D3D9_TEST_FORMAT_RENDERTARGET) ||
        !(formatSupport(DepthStencilFormat) & D3D9_TEST_FORMAT_DEPTHSTENCIL) || !adapterConfig().depthStencilMatch)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps)
{
    if (HRESULT hr = SW_CALL("GetDeviceCaps", "%u, %u, %s", Adapter, (unsigned)DeviceType, logObject(pCaps)))
        return hr;
    if (!validAdapter(Adapter, DeviceType) || !pCaps) return D3DERR_INVALIDCALL;
    *pCaps = adapterConfig().caps;
    // The stored caps are shared by both device types, so the requested type is written over the
    // copy.
    pCaps->DeviceType = DeviceType;
    return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT Adapter)
{
    SW_CALL("GetAdapterMonitor", "%u", Adapter);
    // The one monitor has no handle of its own on this platform.
    return Adapter == 0 ? reinterpret_cast<HMONITOR>(this) : nullptr;
}

HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS *pPresentationParameters,
                               IDirect3DDevice9 **ppReturnedDeviceInterface)
{
    if (HRESULT hr = SW_CALL("CreateDevice", "%u, %u, %s, 0x%x, %s, %s", Adapter, (unsigned)DeviceType,
                             logObject(hFocusWindow), BehaviorFlags, logObject(pPresentationParameters),
                             logObject(ppReturnedDeviceInterface)))
        return hr;
    // The output is cleared before the remaining checks, so a caller sees null after any later
    // rejection.
    if (!ppReturnedDeviceInterface) return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (!validAdapter(Adapter, DeviceType) || !pPresentationParameters) return D3DERR_INVALIDCALL;
    HRESULT hr = D3D_OK;
    // Device::create reports its result through hr, and whatever pointer it returns is handed back
    // alongside that result.
    Device *device = Device::create(this, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters, &hr);
    *ppReturnedDeviceInterface = device;
    return hr;
}

}  // namespace sw

IDirect3D9 *WINAPI Direct3DCreate9(UINT SDKVersion)
{
    // Only the value 31 or the header's D3D_SDK_VERSION is accepted after masking. Any other value
    // gets null and no object.
    UINT version = SDKVersion & 0x7FFFFFFFu;   // the top bit asks for the debug runtime
    if (version != 31 && version != D3D_SDK_VERSION) return nullptr;
    return new sw::Direct3D();
}
