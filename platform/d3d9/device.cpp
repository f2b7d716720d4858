// device.cpp - the device's life cycle: creation, the default state, Reset
// and its rules, device loss, presentation, swap chains and scenes.
#include "device.h"

#include <new>

#include "adapter_config.h"
#include "call_hooks.h"
#include "direct3d.h"
#include "present.h"
#include "swap_chain.h"

namespace sw {

namespace {

// The platform's render-state defaults (states not listed start at 0).
struct StateDefault {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// resetState zeroes every render state and then applies this table. Hex values are float bit
// patterns stored in DWORD states.
const StateDefault kRenderStateDefaults[] = {
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_FOGEND, 0x3F800000},        // 1.0f
    {D3DRS_FOGDENSITY, 0x3F800000},    // 1.0f
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_POINTSIZE, 0x3F800000},     // 1.0f
    {D3DRS_POINTSIZE_MIN, 0x3F800000}, // 1.0f
    {D3DRS_POINTSCALE_A, 0x3F800000},  // 1.0f
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_POINTSIZE_MAX, 0x42800000}, // 64.0f
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, 3},         // cubic
    {D3DRS_NORMALDEGREE, 1},           // linear
    {D3DRS_MINTESSELLATIONLEVEL, 0x3F800000},
    {D3DRS_MAXTESSELLATIONLEVEL, 0x3F800000},
    {D3DRS_ADAPTIVETESS_Z, 0x3F800000},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0xF},
    {D3DRS_COLORWRITEENABLE2, 0xF},
    {D3DRS_COLORWRITEENABLE3, 0xF},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

void setIdentity(D3DMATRIX &m)
{
    // Zeroes every element and then sets the diagonal.
    m = D3DMATRIX{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
}

bool validBehaviour(DWORD flags, const D3DCAPS9 &caps)
{
    // Exactly one of the three vertex-processing flags must be set; software with hardware, for
    // example, matches none of the accepted values.
    DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                        D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return false;
    // Hardware or mixed processing needs the hardware transform-and-lighting cap.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) return false;
    // A pure device requires hardware vertex processing and the pure-device cap.
    if ((flags & D3DCREATE_PUREDEVICE) &&
        (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return false;
    return true;
}

// What the platform writes back into the caller's present parameters.
void writeBack(D3DPRESENT_PARAMETERS *caller, const D3DPRESENT_PARAMETERS &used)
{
    // Only the back buffer size, format and count are copied back; every other caller field is
    // left as passed.
    caller->BackBufferWidth = used.BackBufferWidth;
    caller->BackBufferHeight = used.BackBufferHeight;
    caller->BackBufferFormat = used.BackBufferFormat;
    caller->BackBufferCount = used.BackBufferCount;
}

void deleteOwnedSurface(Surface *&s)
{
    // Accepts null. The caller's pointer is nulled afterwards, so a second call does nothing.
    if (!s) return;
    s->owner = nullptr;
    s->device = nullptr;
    delete s;
    s = nullptr;
}

}  // namespace

Device *Device::create(Direct3D *d3d, D3DDEVTYPE type, HWND focus, DWORD behaviour, D3DPRESENT_PARAMETERS *params,
                       HRESULT *result)
{
    const D3DCAPS9 &caps = adapterConfig().caps;
    if (!validBehaviour(behaviour, caps)) {
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    // Parameters are checked and adjusted on a copy, so the caller's structure changes only
    // through writeBack after success.
    D3DPRESENT_PARAMETERS used = *params;
    *result = checkPresentParameters(used, focus);
    if (*result != D3D_OK) return nullptr;

    Device *device = new (std::nothrow) Device();
    if (!device) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    device->d3d = d3d;
    // Binds the Direct3D object for the device's lifetime; the destructor unbinds it.
    d3d->bind();
    device->caps = caps;
    device->caps.DeviceType = type;
    device->creation = {0, type, focus, behaviour};
    device->swapChain = SwapChain::create(device, used, true);
    // On failure Release tears down the partly built device, and the destructor copes with a null
    // swap chain. A depth-surface failure is also reported as E_OUTOFMEMORY.
    if (!device->swapChain || device->makeAutoDepthStencil(used) != D3D_OK) {
        device->Release();
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    // Must come after the swap chain and depth surface exist, because it binds the back buffer and
    // the auto depth surface and sizes the viewport from the back buffer.
    device->resetState();
    writeBack(params, used);
    *result = D3D_OK;
    return device;
}

HRESULT Device::makeAutoDepthStencil(const D3DPRESENT_PARAMETERS &params)
{
    // With auto depth off, any earlier surface is deleted and the pointer nulled.
    if (!params.EnableAutoDepthStencil) {
        deleteOwnedSurface(autoDepthStencil);
        return D3D_OK;
    }
    // A surface of the same format is resized in place. A different format replaces it.
    if (autoDepthStencil && autoDepthStencil->format == params.AutoDepthStencilFormat) {
        if (!autoDepthStencil->resize(params.BackBufferWidth, params.BackBufferHeight)) return E_OUTOFMEMORY;
    } else {
        deleteOwnedSurface(autoDepthStencil);
        autoDepthStencil = createSurface(this, this, params.AutoDepthStencilFormat, params.BackBufferWidth,
                                         params.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false);
        if (!autoDepthStencil) return E_OUTOFMEMORY;
    }
    // Multisample settings are refreshed on both paths.
    autoDepthStencil->multiSample = params.MultiSampleType;
    autoDepthStencil->multiSampleQuality = params.MultiSampleQuality;
    return D3D_OK;
}

Device::~Device()
{
    if (swapChain) {
        // The member is nulled before the delete, so it never points at a chain being destroyed.
        SwapChain *chain = swapChain;
        swapChain = nullptr;
        delete chain;
    }
    deleteOwnedSurface(autoDepthStencil);
    if (d3d) d3d->unbind();
}

void Device::lastReferenceGone()
{
    // Unbinding may free resources whose last hold was the binding; they let
    // go of the device in turn, so hold it until the end.
    bind();
    unbindEverything();
    unbind();
}

void Device::unbindEverything()
{
    // Each slot is cleared before its owner is released, so the slot never holds a pointer that
    // may already be freed.
    for (TextureStorage *&t : state.textures) {
        TextureStorage *old = t;
        t = nullptr;
        if (old) old->owner->ownerUnbind();
    }
    for (StreamSource &s : state.streams) {
        rebind(s.buffer, (VertexBuffer *)nullptr);
        s.offset = s.stride = 0;
    }
    rebind(state.indices, (IndexBuffer *)nullptr);
    rebind(state.declaration, (VertexDeclaration *)nullptr);
    rebind(state.vertexShader, (VertexShader *)nullptr);
    rebind(state.pixelShader, (PixelShader *)nullptr);
    for (Surface *&rt : state.renderTargets) rebind(rt, (Surface *)nullptr);
    rebind(state.depthStencil, (Surface *)nullptr);
}

void Device::resetState()
{
    // Bindings are released first, and render target 0 and the depth surface are bound again
    // below.
    unbindEverything();
    DeviceState &s = state;
    std::memset(s.renderStates, 0, sizeof s.renderStates);
    for (const StateDefault &d : kRenderStateDefaults) s.renderStates[d.state] = d.value;
    // Depth testing starts on only when an auto depth surface exists.
    s.renderStates[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;

    std::memset(s.stageStates, 0, sizeof s.stageStates);
    for (UINT i = 0; i < kTextureStages; ++i) {
        DWORD *st = s.stageStates[i];
        // Stage 0 modulates the texture with the current colour and takes texture alpha; the other
        // stages start disabled.
        st[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number.
        st[D3DTSS_TEXCOORDINDEX] = i;
        st[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    std::memset(s.samplerStates, 0, sizeof s.samplerStates);
    for (UINT i = 0; i < kSamplers; ++i) {
        DWORD *sm = s.samplerStates[i];
        sm[D3DSAMP_ADDRESSU] = sm[D3DSAMP_ADDRESSV] = sm[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sm[D3DSAMP_MAGFILTER] = sm[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sm[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sm[D3DSAMP_MAXANISOTROPY] = 1;
    }
    for (D3DMATRIX &m : s.transforms) setIdentity(m);
    s.lights.clear();
    s.material = D3DMATERIAL9{};
    std::memset(s.clipPlanes, 0, sizeof s.clipPlanes);
    s.fvf = 0;
    std::memset(s.vertexConstants, 0, sizeof s.vertexConstants);
    std::memset(s.vertexConstantsI, 0, sizeof s.vertexConstantsI);
    std::memset(s.vertexConstantsB, 0, sizeof s.vertexConstantsB);
    std::memset(s.pixelConstants, 0, sizeof s.pixelConstants);
    s.currentPalette = 0;

    // Requires a swap chain with a back buffer, which create and Reset provide before calling
    // this.
    rebind(s.renderTargets[0], swapChain->backBuffer);
    rebind(s.depthStencil, autoDepthStencil);
    // The viewport covers the whole back buffer with depth 0 to 1.
    s.viewport = {0, 0, swapChain->backBuffer->width, swapChain->backBuffer->height, 0.0f, 1.0f};
    s.insideScene = false;
}

HRESULT Device::takeVideoMemory(uint64_t bytes)
{
    // Fails without charging anything: with a budget of 1000, 900 used and a request of 200, 1100
    // > 1000 gives OUTOFVIDEOMEMORY.
    if (videoMemoryUsed + bytes > adapterConfig().videoMemory) return D3DERR_OUTOFVIDEOMEMORY;
    videoMemoryUsed += bytes;
    return D3D_OK;
}

// Subtracts at most what is in use, so the count stops at 0 instead of wrapping.
void Device::giveVideoMemory(uint64_t bytes) { videoMemoryUsed -= bytes < videoMemoryUsed ? bytes : videoMemoryUsed; }

HRESULT Device::TestCooperativeLevel()
{
    // A nonzero result from the call hook is returned before the loss state is checked. The same
    // pattern opens the other hooked methods.
    if (HRESULT hr = SW_CALL0("TestCooperativeLevel")) return hr;
    switch (loss) {
    case DeviceLoss::Lost: return D3DERR_DEVICELOST;
    case DeviceLoss::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

UINT Device::GetAvailableTextureMem()
{
    SW_CALL0("GetAvailableTextureMem");
    uint64_t budget = adapterConfig().videoMemory;
    uint64_t left = budget > videoMemoryUsed ? budget - videoMemoryUsed : 0;
    // Clamped to the largest 32-bit value because the result is a UINT.
    return left > 0xFFFFFFFFull ? 0xFFFFFFFFu : (UINT)left;
}

HRESULT Device::EvictManagedResources()
{
    // Managed resources live in system memory only: nothing to evict.
    return SW_CALL0("EvictManagedResources");
}

HRESULT Device::GetDirect3D(IDirect3D9 **ppD3D9)
{
    if (!ppD3D9) return D3DERR_INVALIDCALL;
    *ppD3D9 = handOut(d3d);
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9 *pCaps)
{
    if (HRESULT hr = SW_CALL("Device::GetDeviceCaps", "%s", logObject(pCaps))) return hr;
    if (!pCaps) return D3DERR_INVALIDCALL;
    *pCaps = caps;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE *pMode)
{
    // Only swap chain 0 exists here.
    if (iSwapChain != 0) return D3DERR_INVALIDCALL;
    return swapChain->GetDisplayMode(pMode);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS *pParameters)
{
    if (!pParameters) return D3DERR_INVALIDCALL;
    *pParameters = creation;
    return D3D_OK;
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS *pPresentationParameters,
                                          IDirect3DSwapChain9 **pSwapChain)
{
    if (HRESULT hr = SW_CALL("CreateAdditionalSwapChain", "%s, %s", logObject(pPresentationParameters),
                             logObject(pSwapChain)))
        return hr;
    if (!pSwapChain) return D3DERR_INVALIDCALL;
    *pSwapChain = nullptr;
    // Additional chains must be windowed and never get an auto depth surface.
    if (!pPresentationParameters || !pPresentationParameters->Windowed) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS used = *pPresentationParameters;
    used.EnableAutoDepthStencil = FALSE;
    HRESULT hr = checkPresentParameters(used, creation.hFocusWindow);
    if (hr != D3D_OK) return hr;
    SwapChain *chain = SwapChain::create(this, used, false);
    if (!chain) return E_OUTOFMEMORY;
    // Counted as a live default-pool object, which a strict Reset refuses while any remain.
    chain->countsAsLive = true;
    ++liveDefaultPoolObjects;
    writeBack(pPresentationParameters, used);
    *pSwapChain = chain;
    return D3D_OK;
}

HRESULT Device::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9 **pSwapChain)
{
    if (!pSwapChain) return D3DERR_INVALIDCALL;
    *pSwapChain = nullptr;
    if (iSwapChain != 0) return D3DERR_INVALIDCALL;
    *pSwapChain = handOut(swapChain);
    return D3D_OK;
}

// Reports 1 even when additional chains have been created.
UINT Device::GetNumberOfSwapChains() { return 1; }

HRESULT Device::Reset(D3DPRESENT_PARAMETERS *pPresentationParameters)
{
    if (HRESULT hr = SW_CALL("Reset", "%s", logObject(pPresentationParameters))) return hr;
    if (!pPresentationParameters) return D3DERR_INVALIDCALL;
    // A lost device keeps its state, so Reset may be tried again later.
    if (loss == DeviceLoss::Lost) return D3DERR_DEVICELOST;
    // A failed Reset leaves the device waiting for another one.
    if (adapterConfig().strictReset && liveDefaultPoolObjects > 0) {
        loss = DeviceLoss::NotReset;
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS used = *pPresentationParameters;
    HRESULT hr = checkPresentParameters(used, creation.hFocusWindow);
    if (hr != D3D_OK) {
        loss = DeviceLoss::NotReset;
        return hr;
    }
    // Bindings are dropped before the swap chain and depth surface are rebuilt.
    unbindEverything();
    // If the swap chain fails, && skips the depth surface.
    bool made = swapChain->reset(used) && makeAutoDepthStencil(used) == D3D_OK;
    // The implicit targets are bound again either way.
    resetState();
    if (!made) {
        loss = DeviceLoss::NotReset;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Dialog-box mode is cleared only when Reset succeeds.
    dialogBoxMode = false;
    loss = DeviceLoss::None;
    writeBack(pPresentationParameters, used);
    return D3D_OK;
}

HRESULT Device::Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                        const RGNDATA *pDirtyRegion)
{
    if (HRESULT hr = SW_CALL("Present", "%s, %s, %s, %s", logObject(pSourceRect), logObject(pDestRect),
                             logObject(hDestWindowOverride), logObject(pDirtyRegion)))
        return hr;
    // Both Lost and NotReset report DEVICELOST.
    if (loss != DeviceLoss::None) return D3DERR_DEVICELOST;
    // Presenting between BeginScene and EndScene is refused.
    if (state.insideScene) return D3DERR_INVALIDCALL;
    swapChain->show(hDestWindowOverride);
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                              IDirect3DSurface9 **ppBackBuffer)
{
    if (HRESULT hr = SW_CALL("GetBackBuffer", "%u, %u, %u, %s", iSwapChain, iBackBuffer, (unsigned)Type,
                             logObject(ppBackBuffer)))
        return hr;
    if (!ppBackBuffer) return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    if (iSwapChain != 0) return D3DERR_INVALIDCALL;
    return swapChain->GetBackBuffer(iBackBuffer, Type, ppBackBuffer);
}

HRESULT Device::SetDialogBoxMode(BOOL bEnableDialogs)
{
    if (HRESULT hr = SW_CALL("SetDialogBoxMode", "%d", bEnableDialogs)) return hr;
    const D3DPRESENT_PARAMETERS &p = swapChain->params;
    // Dialogs need a lockable back buffer without multisampling. Turning dialog mode off is always
    // accepted.
    if (bEnableDialogs &&
        (!(p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) || p.MultiSampleType != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    dialogBoxMode = bEnableDialogs != FALSE;
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    if (HRESULT hr = SW_CALL0("BeginScene")) return hr;
    // Scenes cannot nest: a second BeginScene fails until EndScene.
    if (state.insideScene) return D3DERR_INVALIDCALL;
    state.insideScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (HRESULT hr = SW_CALL0("EndScene")) return hr;
    if (!state.insideScene) return D3DERR_INVALIDCALL;
    state.insideScene = false;
    return D3D_OK;
}

}  // namespace sw
