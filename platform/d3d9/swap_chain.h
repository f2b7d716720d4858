// swap_chain.h - swap chains of the software Direct3D 9 device: the implicit
// one of the device (its references count on the device) and additional
// ones for other windows. Each has one back buffer; Present shows it in the
// chain's window, waiting for the display's refresh where the presentation
// interval asks for it. Also the checks every set of present parameters passes.
#ifndef PLATFORM_D3D9_SWAP_CHAIN_H
#define PLATFORM_D3D9_SWAP_CHAIN_H

#include "resources.h"

namespace sw {

// Checks present parameters as CreateDevice, Reset and
// CreateAdditionalSwapChain do, and fills in what the caller left to the
// platform (a zero windowed size takes the window's client size, an unknown
// windowed format the desktop's, a zero back-buffer count 1). `focus` is the
// window used when hDeviceWindow is NULL.
HRESULT checkPresentParameters(D3DPRESENT_PARAMETERS &params, HWND focus);

struct SwapChain final : ComObject<IDirect3DSwapChain9>, SurfaceOwner {
    Device *device = nullptr;
    bool implicit = false;        // the device's own: references count on the device
    bool countsAsLive = false;    // an additional chain the caller holds
    D3DPRESENT_PARAMETERS params = {};
    Surface *backBuffer = nullptr;

    // Makes a chain for checked parameters; NULL when memory runs out.
    static SwapChain *create(Device *device, const D3DPRESENT_PARAMETERS &params, bool implicit);
    // Gives the back buffer the new parameters' size and format in place.
    bool reset(const D3DPRESENT_PARAMETERS &newParams);
    HWND window() const { return params.hDeviceWindow; }
    // Shows the back buffer in `window` (the chain's own when NULL); with a
    // presentation interval of one (or the default), at the display mode's
    // next refresh, as the platform's vertical sync does.
    void show(HWND window);

    ~SwapChain() override;
    ULONG AddRef() override;
    ULONG Release() override;
    ULONG ownerAddRef() override { return AddRef(); }
    ULONG ownerRelease() override { return Release(); }
    void ownerBind() override;
    void ownerUnbind() override;
    void surfaceWritten(Surface *) override {}

    HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                    const RGNDATA *pDirtyRegion, DWORD dwFlags) override;
    HRESULT GetFrontBufferData(IDirect3DSurface9 *pDestSurface) override;
    HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9 **ppBackBuffer) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE *pMode) override;
    HRESULT GetDevice(IDirect3DDevice9 **ppDevice) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS *pPresentationParameters) override;

protected:
    void lastReferenceGone() override;
};

}  // namespace sw

#endif
