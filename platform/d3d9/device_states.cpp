// device_states.cpp - the state setters and getters: render, texture-stage
// and sampler states, transforms, viewport, material, lights, clip planes,
// textures, palettes and targets (vertex input and shaders: device_input.cpp).
// Setters check their arguments as the platform does and store; the drawing
// stages read the stored record (device_state.h).
#include <cmath>

#include "adapter_config.h"
#include "call_hooks.h"
#include "device.h"

namespace sw {

namespace {

// Upper bound for a spot light's outer cone angle Phi in SetLight.
constexpr float kPi = 3.14159265358979f;

// The light LightEnable makes for an index never set: white, directional,
// shining along +z.
D3DLIGHT9 defaultLight()
{
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    return l;
}

// Grows the light list until index is valid. Slots added along the way are unset and disabled, so
// GetLight and GetLightEnable still fail for them. Callers cap index at 0xFFFFF, so the list holds
// at most 1,048,576 slots.
LightSlot &lightSlot(DeviceState &state, DWORD index)
{
    if (index >= state.lights.size()) state.lights.resize((size_t)index + 1);
    return state.lights[index];
}


}  // namespace

// The fallback palette is built once, on first use. It is returned whenever currentPalette names
// no stored palette, such as palette 0 before any SetPaletteEntries.
const PALETTEENTRY *currentPaletteEntries(const DeviceState &state)
{
    static const Palette kBlack = [] {
        Palette p;
        for (PALETTEENTRY &e : p.entries) e = {0, 0, 0, 0xFF};
        return p;
    }();
    return state.currentPalette < state.palettes.size() ? state.palettes[state.currentPalette].entries
                                                        : kBlack.entries;
}

D3DVIEWPORT9 effectiveViewport(const DeviceState &state)
{
    D3DVIEWPORT9 v = state.viewport;
    // The negated test also catches NaN bounds: MinZ 0.5 with MaxZ 0.5 or 0.2 gives MaxZ 0.501.
    // The stored viewport is unchanged, so GetViewport still returns what was set.
    if (!(v.MaxZ > v.MinZ)) v.MaxZ = v.MinZ + 0.001f;
    return v;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    // Each setter calls the hook first and returns any nonzero result it gives without storing
    // anything. The getters skip the hook.
    if (HRESULT hr = SW_CALL("SetRenderState", "%u, %u", (unsigned)State, Value)) return hr;
    // Only the index is checked. Values are stored unvalidated as raw DWORDs, with float states as
    // their bits.
    if ((unsigned)State >= kRenderStateCount) return D3DERR_INVALIDCALL;
    state.renderStates[State] = Value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD *pValue)
{
    if (!pValue || (unsigned)State >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *pValue = state.renderStates[State];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (HRESULT hr = SW_CALL("SetTextureStageState", "%u, %u, %u", Stage, (unsigned)Type, Value)) return hr;
    // Stage and type are bounded by the array sizes in device_state.h, not by the device caps.
    if (Stage >= kTextureStages || (unsigned)Type >= kStageStateCount) return D3DERR_INVALIDCALL;
    state.stageStates[Stage][Type] = Value;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD *pValue)
{
    if (!pValue || Stage >= kTextureStages || (unsigned)Type >= kStageStateCount) return D3DERR_INVALIDCALL;
    *pValue = state.stageStates[Stage][Type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    if (HRESULT hr = SW_CALL("SetSamplerState", "%u, %u, %u", Sampler, (unsigned)Type, Value)) return hr;
    if (Sampler >= kSamplers || (unsigned)Type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    state.samplerStates[Sampler][Type] = Value;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD *pValue)
{
    if (!pValue || Sampler >= kSamplers || (unsigned)Type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    *pValue = state.samplerStates[Sampler][Type];
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX *pMatrix)
{
    if (HRESULT hr = SW_CALL("SetTransform", "%u, %s", (unsigned)State, logObject(pMatrix))) return hr;
    // Any state number below 512 is accepted, including numbers no transform uses, and the matrix
    // is copied in.
    if (!pMatrix || (unsigned)State >= kTransformCount) return D3DERR_INVALIDCALL;
    state.transforms[State] = *pMatrix;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX *pMatrix)
{
    if (!pMatrix || (unsigned)State >= kTransformCount) return D3DERR_INVALIDCALL;
    *pMatrix = state.transforms[State];
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9 *pViewport)
{
    if (HRESULT hr = pViewport ? SW_CALL("SetViewport", "%u, %u, %u, %u, %g, %g", pViewport->X, pViewport->Y,
                                         pViewport->Width, pViewport->Height, pViewport->MinZ, pViewport->MaxZ)
                               : SW_CALL("SetViewport", "%s", "NULL"))
        return hr;
    if (!pViewport) return D3DERR_INVALIDCALL;
    // A viewport reaching past the render target is kept as given: draws
    // map vertices with it and clip only their pixels to the target.
    const Surface *rt = state.renderTargets[0];
    const D3DVIEWPORT9 &v = *pViewport;
    // X and Y must start inside render target 0, but the extent may pass its edge. On a 640-wide
    // target, X 600 with Width 200 is kept while X 640 fails. The 64-bit sums refuse extents past
    // the 32-bit range. Each depth bound must lie in [0, 1], a test NaN fails. A MaxZ at or below
    // MinZ is accepted here and widened later by effectiveViewport.
    if (v.Width == 0 || v.Height == 0 || v.X >= rt->width || v.Y >= rt->height ||
        (uint64_t)v.X + v.Width > 0xFFFFFFFFu || (uint64_t)v.Y + v.Height > 0xFFFFFFFFu ||
        !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) || !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    state.viewport = v;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9 *pViewport)
{
    if (!pViewport) return D3DERR_INVALIDCALL;
    *pViewport = state.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9 *pMaterial)
{
    if (HRESULT hr = SW_CALL("SetMaterial", "%s", logObject(pMaterial))) return hr;
    if (!pMaterial) return D3DERR_INVALIDCALL;
    state.material = *pMaterial;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9 *pMaterial)
{
    if (!pMaterial) return D3DERR_INVALIDCALL;
    *pMaterial = state.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD Index, const D3DLIGHT9 *pLight)
{
    if (HRESULT hr = pLight ? SW_CALL("SetLight", "%u, %u", Index, (unsigned)pLight->Type)
                            : SW_CALL("SetLight", "%u, NULL", Index))
        return hr;
    if (!pLight || Index > 0xFFFFF) return D3DERR_INVALIDCALL;
    // Validation and clamping work on a copy, so the caller's record is never changed.
    D3DLIGHT9 light = *pLight;
    // Type must lie in the range from point to directional, which includes spot.
    if (light.Type < D3DLIGHT_POINT || light.Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    // Point and spot lights need a non-negative Range (NaN fails) and non-negative attenuation
    // factors. Directional lights skip these checks.
    if (light.Type != D3DLIGHT_DIRECTIONAL &&
        (!(light.Range >= 0.0f) || light.Attenuation0 < 0.0f || light.Attenuation1 < 0.0f ||
         light.Attenuation2 < 0.0f))
        return D3DERR_INVALIDCALL;
    if (light.Type == D3DLIGHT_SPOT) {
        // Cones wider than a half-space are taken as a half-space.
        if (!(light.Phi >= 0.0f) || !(light.Theta >= 0.0f)) return D3DERR_INVALIDCALL;
        // Phi 4.0 with Theta 3.5 is stored as pi and pi. Phi 1.0 with Theta 1.5 stores Theta as
        // 1.0.
        if (light.Phi > kPi) light.Phi = kPi;
        if (light.Theta > light.Phi) light.Theta = light.Phi;
    }
    LightSlot &slot = lightSlot(state, Index);
    slot.light = light;
    slot.set = true;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD Index, D3DLIGHT9 *pLight)
{
    // A slot created only by list growth, or never reached, is not set, so the call fails.
    if (!pLight || Index >= state.lights.size() || !state.lights[Index].set) return D3DERR_INVALIDCALL;
    *pLight = state.lights[Index].light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD Index, BOOL Enable)
{
    if (HRESULT hr = SW_CALL("LightEnable", "%u, %d", Index, Enable)) return hr;
    if (Index > 0xFFFFF) return D3DERR_INVALIDCALL;
    LightSlot &slot = lightSlot(state, Index);
    // Only a never-set index receives the default light, so enabling or disabling keeps any light
    // SetLight stored. Even disabling an unset index marks it set, and GetLight then returns the
    // default light.
    if (!slot.set) {
        slot.light = defaultLight();
        slot.set = true;
    }
    slot.enabled = Enable != FALSE;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD Index, BOOL *pEnable)
{
    if (!pEnable || Index >= state.lights.size() || !state.lights[Index].set) return D3DERR_INVALIDCALL;
    *pEnable = state.lights[Index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD Index, const float *pPlane)
{
    if (HRESULT hr = SW_CALL("SetClipPlane", "%u, %s", Index, logObject(pPlane))) return hr;
    // The plane index must be below both the array size and the caps' MaxUserClipPlanes, while
    // GetClipPlane checks only the array size.
    if (!pPlane || Index >= kClipPlanes || Index >= caps.MaxUserClipPlanes) return D3DERR_INVALIDCALL;
    for (int i = 0; i < 4; ++i) state.clipPlanes[Index][i] = pPlane[i];
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD Index, float *pPlane)
{
    if (!pPlane || Index >= kClipPlanes) return D3DERR_INVALIDCALL;
    for (int i = 0; i < 4; ++i) pPlane[i] = state.clipPlanes[Index][i];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture)
{
    if (HRESULT hr = SW_CALL("SetTexture", "%u, %s", Stage, logObject(pTexture))) return hr;
    if (Stage >= kTextureStages) return D3DERR_INVALIDCALL;
    // textureStorage maps the interface to its storage. A non-null object that maps to none is
    // refused, and NULL unbinds the stage.
    TextureStorage *next = textureStorage(pTexture);
    if (pTexture && !next) return D3DERR_INVALIDCALL;
    // The new texture is bound before the old one is unbound. Setting the texture a stage already
    // holds therefore binds it again before the earlier bind is dropped.
    if (next) next->owner->ownerBind();
    TextureStorage *old = state.textures[Stage];
    state.textures[Stage] = next;
    if (old) old->owner->ownerUnbind();
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9 **ppTexture)
{
    if (!ppTexture || Stage >= kTextureStages) return D3DERR_INVALIDCALL;
    *ppTexture = state.textures[Stage] ? handOut(state.textures[Stage]->object) : nullptr;
    return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD *pNumPasses)
{
    if (HRESULT hr = SW_CALL("ValidateDevice", "%s", logObject(pNumPasses))) return hr;
    if (!pNumPasses) return D3DERR_INVALIDCALL;
    *pNumPasses = 0;
    // The adapter configuration can force a single pass or a failure; only the device setting
    // examines the stages.
    switch (adapterConfig().validate) {
    case D3D9_TEST_VALIDATE_PASS: *pNumPasses = 1; return D3D_OK;
    case D3D9_TEST_VALIDATE_FAIL: return D3DERR_TOOMANYOPERATIONS;
    case D3D9_TEST_VALIDATE_DEVICE: break;
    }
    // One pass when every active stage uses operations the device offers.
    for (UINT stage = 0; stage < kTextureStages; ++stage) {
        DWORD colorOp = state.stageStates[stage][D3DTSS_COLOROP];
        DWORD alphaOp = state.stageStates[stage][D3DTSS_ALPHAOP];
        // Stages are walked up to the first disabled color operation. A stage at or past
        // MaxTextureBlendStages that is still active counts as too many.
        if (colorOp == D3DTOP_DISABLE) break;
        if (stage >= caps.MaxTextureBlendStages) return D3DERR_TOOMANYOPERATIONS;
        // Operation n is tested against bit n - 1 of TextureOpCaps, D3DTOP_DISABLE (1) being bit
        // 0, so MODULATE (4) reads bit 3, 0x8. Values outside DISABLE to LERP fail first, which
        // also keeps the shift in range.
        if (colorOp < D3DTOP_DISABLE || colorOp > D3DTOP_LERP || !(caps.TextureOpCaps & (1u << (colorOp - 1))))
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (alphaOp < D3DTOP_DISABLE || alphaOp > D3DTOP_LERP || !(caps.TextureOpCaps & (1u << (alphaOp - 1))))
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    *pNumPasses = 1;
    return D3D_OK;
}

HRESULT Device::SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY *pEntries)
{
    if (HRESULT hr = SW_CALL("SetPaletteEntries", "%u, %s", PaletteNumber, logObject(pEntries))) return hr;
    if (!pEntries || PaletteNumber > 0xFFFF) return D3DERR_INVALIDCALL;
    // Growing fills every newly added palette with opaque black, so palettes below the number set
    // read the same as the fallback in currentPaletteEntries. Setting palette 3 first creates
    // palettes 0 to 3, with 0 to 2 black.
    if (PaletteNumber >= state.palettes.size()) {
        size_t old = state.palettes.size();
        state.palettes.resize((size_t)PaletteNumber + 1);
        for (size_t i = old; i < state.palettes.size(); ++i)
            for (PALETTEENTRY &e : state.palettes[i].entries) e = {0, 0, 0, 0xFF};
    }
    // pEntries must hold kPaletteEntries (256) entries.
    for (UINT i = 0; i < kPaletteEntries; ++i) state.palettes[PaletteNumber].entries[i] = pEntries[i];
    return D3D_OK;
}

HRESULT Device::GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY *pEntries)
{
    // Numbers up to the highest one set exist and return their entries, black for those never
    // written; numbers above fail.
    if (!pEntries || PaletteNumber >= state.palettes.size()) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < kPaletteEntries; ++i) pEntries[i] = state.palettes[PaletteNumber].entries[i];
    return D3D_OK;
}

HRESULT Device::SetCurrentTexturePalette(UINT PaletteNumber)
{
    if (HRESULT hr = SW_CALL("SetCurrentTexturePalette", "%u", PaletteNumber)) return hr;
    // Only a palette that exists can be made current; with no palettes set, every number fails.
    if (PaletteNumber >= state.palettes.size()) return D3DERR_INVALIDCALL;
    state.currentPalette = PaletteNumber;
    return D3D_OK;
}

HRESULT Device::GetCurrentTexturePalette(UINT *PaletteNumber)
{
    if (!PaletteNumber) return D3DERR_INVALIDCALL;
    *PaletteNumber = state.currentPalette;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 *pRenderTarget)
{
    if (HRESULT hr = SW_CALL("SetRenderTarget", "%u, %s", RenderTargetIndex, logObject(pRenderTarget))) return hr;
    if (RenderTargetIndex >= kRenderTargets) return D3DERR_INVALIDCALL;
    Surface *surface = static_cast<Surface *>(pRenderTarget);
    // NULL clears only slots 1 to 3, keeping render target 0 non-null. A surface must be a render
    // target with its index below NumSimultaneousRTs.
    if (!surface) {
        if (RenderTargetIndex == 0) return D3DERR_INVALIDCALL;
    } else if (!surface->isRenderTarget() || RenderTargetIndex >= caps.NumSimultaneousRTs) {
        return D3DERR_INVALIDCALL;
    }
    rebind(state.renderTargets[RenderTargetIndex], surface);
    // Setting target 0 resets the viewport to the whole surface with depth 0 to 1, overwriting any
    // viewport set before.
    if (RenderTargetIndex == 0) state.viewport = {0, 0, surface->width, surface->height, 0.0f, 1.0f};
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 **ppRenderTarget)
{
    if (!ppRenderTarget) return D3DERR_INVALIDCALL;
    *ppRenderTarget = nullptr;
    if (RenderTargetIndex >= kRenderTargets) return D3DERR_INVALIDCALL;
    if (!state.renderTargets[RenderTargetIndex]) return D3DERR_NOTFOUND;
    *ppRenderTarget = handOut(state.renderTargets[RenderTargetIndex]);
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9 *pNewZStencil)
{
    if (HRESULT hr = SW_CALL("SetDepthStencilSurface", "%s", logObject(pNewZStencil))) return hr;
    Surface *surface = static_cast<Surface *>(pNewZStencil);
    // NULL unbinds the depth buffer; a non-null surface must be a depth-stencil one.
    if (surface && !surface->isDepthStencil()) return D3DERR_INVALIDCALL;
    rebind(state.depthStencil, surface);
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9 **ppZStencilSurface)
{
    if (!ppZStencilSurface) return D3DERR_INVALIDCALL;
    *ppZStencilSurface = handOut(state.depthStencil);
    // The out pointer receives handOut's result even when nothing is bound, and the missing
    // surface is reported through the return code.
    return state.depthStencil ? D3D_OK : D3DERR_NOTFOUND;
}

}  // namespace sw
