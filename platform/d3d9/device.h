// device.h - the software Direct3D 9 device object: its stored state, its
// capabilities, the implicit swap chain and depth-stencil surface, and the
// bookkeeping behind the platform's rules (pools and Reset, device loss,
// the video-memory budget, scenes).
//
// The methods live in several files, one job each: device.cpp (life cycle,
// Reset, presentation), device_resources.cpp (creation), device_states.cpp
// (state setters and getters), device_input.cpp (vertex input and shader
// bindings), device_copy.cpp (surface copies and fills),
// clear.cpp (Clear) and device_draw.cpp (draw argument checks, which hand
// over to the drawing stages of draw.h).
#ifndef PLATFORM_D3D9_DEVICE_H
#define PLATFORM_D3D9_DEVICE_H

#include "device_state.h"

namespace sw {

class Direct3D;
struct SwapChain;

// What TestCooperativeLevel reports.
enum class DeviceLoss { None, Lost, NotReset };

// The device object behind IDirect3DDevice9. As a SurfaceOwner it also receives the automatic
// depth-stencil surface's reference counting and binding notifications.
class Device final : public ComObject<IDirect3DDevice9>, public SurfaceOwner {
public:
    // Holds everything the setters write and the draws and copies read: the vertex input, shaders
    // and their constants, streams, indices, bound textures, and insideScene, which StretchRect
    // checks before copying depth-stencil surfaces.
    DeviceState state;
    // Holds the limits that argument checks compare against. These include MaxPrimitiveCount for
    // draws, MaxVertexShaderConst for vertex float constants, MaxStreamStride, and the
    // D3DDEVCAPS2_STREAMOFFSET bit for nonzero stream offsets.
    D3DCAPS9 caps;
    Direct3D *d3d = nullptr;
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    SwapChain *swapChain = nullptr;          // the implicit swap chain (its back buffer is render target 0)
    Surface *autoDepthStencil = nullptr;     // NULL without EnableAutoDepthStencil
    DeviceLoss loss = DeviceLoss::None;
    bool dialogBoxMode = false;
    UINT liveDefaultPoolObjects = 0;         // caller-held default-pool resources (Reset refuses while any live)
    uint64_t videoMemoryUsed = 0;            // bytes of default-pool resources

    // Creates the device for a checked set of present parameters; NULL with
    // *result set on failure.
    static Device *create(Direct3D *d3d, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                          D3DPRESENT_PARAMETERS *params, HRESULT *result);

    // Video memory: takes `bytes` from the budget, or fails with
    // D3DERR_OUTOFVIDEOMEMORY; give() returns them.
    HRESULT takeVideoMemory(uint64_t bytes);
    void giveVideoMemory(uint64_t bytes);

    // Returns every state to the platform's defaults and binds the implicit
    // targets (creation and Reset).
    void resetState();

    // The automatic depth-stencil surface counts its references on the device.
    ULONG ownerAddRef() override { return AddRef(); }
    // AddRef and Release both forward to the device's own count. A reference held on the automatic
    // depth-stencil surface therefore keeps the whole device alive.
    ULONG ownerRelease() override { return Release(); }
    // The device takes no action when the automatic depth-stencil surface is bound or unbound, or
    // when its contents are written.
    void ownerBind() override {}
    void ownerUnbind() override {}
    void surfaceWritten(Surface *) override {}

    // IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9 **ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9 *pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE *pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS *pParameters) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS *pPresentationParameters,
                                      IDirect3DSwapChain9 **pSwapChain) override;
    HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9 **pSwapChain) override;
    UINT GetNumberOfSwapChains() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) override;
    HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                    const RGNDATA *pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9 **ppBackBuffer) override;
    HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override;

    // The creation methods. The default-pool resources they hand out are what
    // liveDefaultPoolObjects and videoMemoryUsed count.
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9 **ppTexture, HANDLE *pSharedHandle) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9 **ppCubeTexture, HANDLE *pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9 **ppVertexBuffer, HANDLE *pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9 **ppIndexBuffer, HANDLE *pSharedHandle) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9 **ppSurface,
                               HANDLE *pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9 **ppSurface,
                                      HANDLE *pSharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9 **ppSurface, HANDLE *pSharedHandle) override;

    // Copy rules. UpdateSurface copies from a system-memory surface into a default-pool surface of
    // the same format. The destination must not be multisampled, and neither surface may be
    // depth-stencil. A NULL destination point means (0,0).
    HRESULT UpdateSurface(IDirect3DSurface9 *pSourceSurface, const RECT *pSourceRect,
                          IDirect3DSurface9 *pDestinationSurface, const POINT *pDestPoint) override;
    // Copies a whole non-multisampled render target into a system-memory surface. The two surfaces
    // must match in format, width and height.
    HRESULT GetRenderTargetData(IDirect3DSurface9 *pRenderTarget, IDirect3DSurface9 *pDestSurface) override;
    // Only swap chain 0 is accepted; the call goes to that swap chain's GetFrontBufferData.
    HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9 *pDestSurface) override;
    // Both surfaces must be in the default pool, and Filter may be at most D3DTEXF_LINEAR. If
    // either surface is depth-stencil, only a whole-surface copy between matching depth-stencil
    // surfaces is allowed.
    HRESULT StretchRect(IDirect3DSurface9 *pSourceSurface, const RECT *pSourceRect, IDirect3DSurface9 *pDestSurface,
                        const RECT *pDestRect, D3DTEXTUREFILTERTYPE Filter) override;
    // Fills a rectangle of a default-pool render target or plain surface. Depth-stencil surfaces
    // and textures that are not render targets are refused.
    HRESULT ColorFill(IDirect3DSurface9 *pSurface, const RECT *pRect, D3DCOLOR color) override;

    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 *pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 **ppRenderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9 *pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9 **ppZStencilSurface) override;
    // Scene bracketing. While state.insideScene is set, StretchRect refuses depth-stencil copies.
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX *pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX *pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9 *pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9 *pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9 *pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9 *pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT9 *pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT9 *pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL *pEnable) override;
    HRESULT SetClipPlane(DWORD Index, const float *pPlane) override;
    HRESULT GetClipPlane(DWORD Index, float *pPlane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD *pValue) override;
    // Bound textures live in state.textures. Every draw that has something to draw calls
    // updateMips on each bound texture first.
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9 **ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD *pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD *pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT ValidateDevice(DWORD *pNumPasses) override;
    HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY *pEntries) override;
    HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY *pEntries) override;
    HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override;
    HRESULT GetCurrentTexturePalette(UINT *PaletteNumber) override;

    // Checked in device_draw.cpp. A zero primitive count succeeds without drawing, provided the
    // type, the count limit and some vertex input are valid. The two UP variants unbind stream 0
    // and the indices afterwards.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void *pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void *pIndexData, D3DFORMAT IndexDataFormat,
                                   const void *pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

    // A declaration and an FVF exclude each other. A non-NULL declaration zeroes the FVF, and a
    // nonzero FVF unbinds the declaration. A NULL declaration or an FVF of 0 leaves the other
    // setting as it was.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9 *pVertexElements,
                                    IDirect3DVertexDeclaration9 **ppDecl) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9 *pDecl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9 **ppDecl) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD *pFVF) override;
    HRESULT CreateVertexShader(const DWORD *pFunction, IDirect3DVertexShader9 **ppShader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9 *pShader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9 **ppShader) override;
    // Register ranges are all-or-nothing: a range that runs past the register file is refused and
    // nothing is written. Float constants are four floats a register, integer constants four ints,
    // and booleans one BOOL.
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float *pConstantData, UINT Vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float *pConstantData, UINT Vector4fCount) override;
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int *pConstantData, UINT Vector4iCount) override;
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int *pConstantData, UINT Vector4iCount) override;
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL *pConstantData, UINT BoolCount) override;
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL *pConstantData, UINT BoolCount) override;
    // StreamNumber must be below kStreams and Stride at most caps.MaxStreamStride. A nonzero
    // offset is accepted only when the D3DDEVCAPS2_STREAMOFFSET capability is reported.
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 **ppStreamData, UINT *pOffsetInBytes,
                            UINT *pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9 *pIndexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9 **ppIndexData) override;
    HRESULT CreatePixelShader(const DWORD *pFunction, IDirect3DPixelShader9 **ppShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9 *pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9 **ppShader) override;
    // The pixel shader has only float constants here, checked against kPixelShaderConstants.
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float *pConstantData, UINT Vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float *pConstantData, UINT Vector4fCount) override;

protected:
    void lastReferenceGone() override;

private:
    // Because the constructor and destructor are private, code outside the class cannot create or
    // delete a Device directly. Devices come from create, and their end goes through the class's
    // own members.
    Device() = default;
    ~Device() override;
    void unbindEverything();
    HRESULT makeAutoDepthStencil(const D3DPRESENT_PARAMETERS &params);
};

}  // namespace sw

#endif
