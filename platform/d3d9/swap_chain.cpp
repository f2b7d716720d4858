// swap_chain.cpp - swap chains and the present-parameter rules.
#include "swap_chain.h"

#include <cstring>
#include <new>

#include "../win32/window.h"
#include "adapter_config.h"
#include "call_hooks.h"
#include "device.h"
#include "direct3d.h"
#include "formats.h"
#include "present.h"

namespace sw {

namespace {

// True when the adapter lists a display mode of the back buffer's size, and of the requested
// refresh rate unless that is 0, which matches any rate.
bool fullScreenModeExists(const D3DPRESENT_PARAMETERS &p)
{
    // Display modes are listed without alpha, so an A8R8G8B8 back buffer is looked up under
    // X8R8G8B8.
    D3DFORMAT display = p.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : p.BackBufferFormat;
    D3DDISPLAYMODE mode;
    for (UINT i = 0; displayMode(display, i, &mode); ++i)
        if (mode.Width == p.BackBufferWidth && mode.Height == p.BackBufferHeight &&
            (p.FullScreen_RefreshRateInHz == 0 || mode.RefreshRate == p.FullScreen_RefreshRateInHz))
            return true;
    return false;
}

}  // namespace

// Checks run in order and the first failure returns INVALIDCALL; fields filled in before a later
// failure stay changed in `p`.
HRESULT checkPresentParameters(D3DPRESENT_PARAMETERS &p, HWND focus)
{
    const AdapterConfig &config = adapterConfig();
    // Without a device window the focus window stands in; with neither there is no window to
    // present to.
    if (!p.hDeviceWindow) p.hDeviceWindow = focus;
    if (!p.hDeviceWindow) return D3DERR_INVALIDCALL;
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    // A count of 0 means one; COPY allows only a single back buffer, and no swap effect allows
    // more than three.
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (p.BackBufferCount > 3 || (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1))
        return D3DERR_INVALIDCALL;

    // Multisampling: only with DISCARD, never with a lockable back buffer.
    if ((unsigned)p.MultiSampleType > 16) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (p.SwapEffect != D3DSWAPEFFECT_DISCARD || (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return D3DERR_INVALIDCALL;
    }
    // The table is indexed by the sample type, kept at 16 or less by the check above; 0 levels
    // means the type is unsupported, and the quality must be below the level count, so 1 level
    // allows only quality 0.
    DWORD levels = config.multiSampleQuality[p.MultiSampleType];
    if (levels == 0 || p.MultiSampleQuality >= levels) return D3DERR_INVALIDCALL;

    DWORD interval = p.PresentationInterval;
    // DEFAULT is always accepted; any other interval needs its bit in the adapter's
    // PresentationIntervals caps.
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && !(interval & config.caps.PresentationIntervals))
        return D3DERR_INVALIDCALL;

    if (p.Windowed) {
        // A windowed chain has no refresh rate of its own, so any nonzero rate fails.
        if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = config.desktop.Format;
        // A windowed back buffer must suit the desktop as it is now.
        if (!backBufferMatchesDisplay(config.desktop.Format, p.BackBufferFormat)) return D3DERR_INVALIDCALL;
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            UINT w = 0, h = 0;
            if (!windowClientSize(p.hDeviceWindow, &w, &h)) return D3DERR_INVALIDCALL;
            // A client area of zero in either direction becomes 1, so a window with an empty
            // client area still gets a 1-pixel-wide or 1-pixel-high back buffer.
            if (p.BackBufferWidth == 0) p.BackBufferWidth = w ? w : 1;
            if (p.BackBufferHeight == 0) p.BackBufferHeight = h ? h : 1;
        }
    } else {
        if (!fullScreenModeExists(p)) return D3DERR_INVALIDCALL;
    }
    // Windowed or not, the back-buffer format must support render targets, and an automatic depth
    // buffer's format must support depth-stencil.
    if (!(formatSupport(p.BackBufferFormat) & D3D9_TEST_FORMAT_RENDERTARGET)) return D3DERR_INVALIDCALL;

    if (p.EnableAutoDepthStencil && !(formatSupport(p.AutoDepthStencilFormat) & D3D9_TEST_FORMAT_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

SwapChain *SwapChain::create(Device *device, const D3DPRESENT_PARAMETERS &params, bool implicit)
{
    SwapChain *chain = new (std::nothrow) SwapChain();
    if (!chain) return nullptr;
    chain->device = device;
    chain->implicit = implicit;
    // An additional chain holds a device binding for its whole life; if reset fails, deleting the
    // chain runs the destructor, which gives this binding back.
    if (!implicit) device->bind();
    if (!chain->reset(params)) {
        delete chain;
        return nullptr;
    }
    return chain;
}

bool SwapChain::reset(const D3DPRESENT_PARAMETERS &newParams)
{
    const D3DPRESENT_PARAMETERS &p = newParams;
    bool lockable = (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    if (backBuffer && backBuffer->format == p.BackBufferFormat) {
        // Same format: the existing surface is resized in place, and on failure the chain keeps
        // its old buffer and params.
        if (!backBuffer->resize(p.BackBufferWidth, p.BackBufferHeight)) return false;
    } else {
        // A new format: a new surface (the device rebinds its targets). The
        // old one goes only once the new one exists.
        Surface *made = createSurface(device, this, p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight,
                                      D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable);
        if (!made) return false;
        if (backBuffer) {
            // Owner and device are cleared so the old surface's destructor neither forwards to
            // this chain nor unbinds the device, which an owned surface never bound.
            backBuffer->owner = nullptr;
            backBuffer->device = nullptr;
            delete backBuffer;
        }
        backBuffer = made;
    }
    // params change only once the back buffer is in place, so a failed reset leaves
    // GetPresentParameters reporting the old set.
    params = newParams;
    // Set on every reset because the in-place resize path keeps the surface's previous lockable
    // flag and multisample fields.
    backBuffer->lockable = lockable;
    backBuffer->multiSample = params.MultiSampleType;
    backBuffer->multiSampleQuality = params.MultiSampleQuality;
    return true;
}

SwapChain::~SwapChain()
{
    if (backBuffer) {
        backBuffer->owner = nullptr;
        backBuffer->device = nullptr;
        delete backBuffer;
    }
    if (!implicit) device->unbind();
}

// The implicit chain has no count of its own: its references are the device's, just as its back
// buffer's are the chain's.
ULONG SwapChain::AddRef() { return implicit ? device->AddRef() : ComObject::AddRef(); }

ULONG SwapChain::Release() { return implicit ? device->Release() : ComObject::Release(); }

void SwapChain::ownerBind()
{
    // For the implicit chain, bindings taken through its back buffer are not counted anywhere.
    if (!implicit) bind();
}

void SwapChain::ownerUnbind()
{
    if (!implicit) unbind();
}

void SwapChain::lastReferenceGone()
{
    // The flag is cleared before the decrement, so the device's live default-pool count drops once
    // for this chain.
    if (countsAsLive) {
        countsAsLive = false;
        --device->liveDefaultPoolObjects;
    }
    ComObject::lastReferenceGone();
}

HRESULT SwapChain::Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                           const RGNDATA *pDirtyRegion, DWORD dwFlags)
{
    if (HRESULT hr = SW_CALL("SwapChain::Present", "%s, %s, %s, %s, 0x%x", logObject(pSourceRect),
                             logObject(pDestRect), logObject(hDestWindowOverride), logObject(pDirtyRegion), dwFlags))
        return hr;
    // A lost device presents nothing and reports D3DERR_DEVICELOST; the source, destination and
    // dirty-region arguments are not used.
    if (device->loss != DeviceLoss::None) return D3DERR_DEVICELOST;
    show(hDestWindowOverride);
    return D3D_OK;
}

void SwapChain::show(HWND destination)
{
    // Only DEFAULT and ONE wait for the refresh; every other interval presents at once.
    if (params.PresentationInterval == D3DPRESENT_INTERVAL_DEFAULT ||
        params.PresentationInterval == D3DPRESENT_INTERVAL_ONE) {
        D3DDISPLAYMODE mode;
        GetDisplayMode(&mode);
        // A mode reporting a refresh rate of 0 is waited on as 60 Hz.
        Win32WaitForRefresh(mode.RefreshRate ? mode.RefreshRate : 60);
    }
    // hDestWindowOverride, when set, replaces the chain's window for this present only.
    presentSurface(*backBuffer, destination ? destination : window());
}

HRESULT SwapChain::GetFrontBufferData(IDirect3DSurface9 *pDestSurface)
{
    if (HRESULT hr = SW_CALL("SwapChain::GetFrontBufferData", "%s", logObject(pDestSurface))) return hr;
    Surface *dest = static_cast<Surface *>(pDestSurface);
    // Only a system-memory A8R8G8B8 surface is accepted as the destination.
    if (!dest || dest->pool != D3DPOOL_SYSTEMMEM || dest->format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    if (copyLastFrame(window(), *dest)) {
        dest->written();
        return D3D_OK;
    }
    // Nothing presented yet: the window shows black.
    if (dest->width != backBuffer->width || dest->height != backBuffer->height) return D3DERR_INVALIDCALL;
    for (UINT y = 0; y < dest->height; ++y) {
        uint32_t *row = reinterpret_cast<uint32_t *>(dest->bits + (size_t)y * dest->pitch);
        for (UINT x = 0; x < dest->width; ++x) row[x] = 0xFF000000u;
    }
    dest->written();
    return D3D_OK;
}

HRESULT SwapChain::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9 **ppBackBuffer)
{
    if (!ppBackBuffer) return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    // Every index below BackBufferCount is valid: with a count of 3, indices 0 to 2 all return the
    // same surface, its reference counted through the chain.
    if (iBackBuffer >= params.BackBufferCount || Type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    // Draws finish at the call, so one surface serves every back buffer.
    backBuffer->AddRef();
    *ppBackBuffer = backBuffer;
    return D3D_OK;
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE *pMode)
{
    if (!pMode) return D3DERR_INVALIDCALL;
    // Windowed chains report the desktop's mode; full-screen chains build one from their params,
    // with 60 Hz for a rate of 0 and alpha dropped from the format as in fullScreenModeExists.
    if (params.Windowed) {
        *pMode = adapterConfig().desktop;
    } else {
        pMode->Width = params.BackBufferWidth;
        pMode->Height = params.BackBufferHeight;
        pMode->RefreshRate = params.FullScreen_RefreshRateInHz ? params.FullScreen_RefreshRateInHz : 60;
        pMode->Format = params.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : params.BackBufferFormat;
    }
    return D3D_OK;
}

HRESULT SwapChain::GetDevice(IDirect3DDevice9 **ppDevice)
{
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = handOut(device);
    return D3D_OK;
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS *pPresentationParameters)
{
    if (!pPresentationParameters) return D3DERR_INVALIDCALL;
    *pPresentationParameters = params;
    return D3D_OK;
}

}  // namespace sw
