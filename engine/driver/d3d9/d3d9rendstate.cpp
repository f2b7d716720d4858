// d3d9rendstate.cpp - the Direct3D 9 render-state cache (see d3d9rendstate.h)
// and the states set at device start and sent again after a reset.
// Render and texture-stage states keep a pending value with a changed mark, a
// last-sent value and a list of the states changed since the last flush, so a
// flush costs as much as the number of states changed. Out-of-range states,
// stages or types are reported and then refused.
#include "driver/d3d9/d3d9rendstate.h"

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9gerendstate.h"


// Module state.
namespace
{
// One render or texture-stage state as the cache holds it: value is the pending value the engine
// asked for last, and changed marks that the state is already on its change list since the last
// flush, so each state is listed at most once between flushes.
struct CachedState
{
    GeUInt32 value;
    BOOL changed;
};

// A listed texture-stage state, kept as the stage and type pair that the flush turns back into the
// flat index stage * MAX_TEXTURESTAGESTATE_CACHE + type and hands to the device call.
struct StageStateChange
{
    GeUInt32 stage;
    GeUInt32 type;
};

// 8 stages times 33 types gives 264 slots, one flat array per stage in turn; stage 2, type 5 sits
// at index 2 * 33 + 5 = 71.
constexpr GeUInt32 NUMTEXTURESTAGESTATES = GED3D9_MAX_TEXTURE_STAGES * MAX_TEXTURESTAGESTATE_CACHE;
// Shadow and sent values start at this after a clear, so a set to any other value differs from the
// shadow and is listed and sent, while a set of exactly this value matches and is dropped.
constexpr GeUInt32 UNKNOWNVALUE = 0xFFFFFFFFu;

// Indexed by the Direct3D render-state number; RenderStateSent is what the device was last given
// or is assumed to hold, and RenderStateChangeList holds the listed states in the order they first
// changed since the last flush.
CachedState RenderStateShadow[MAX_RENDERSTATE_CACHE];
GeUInt32 RenderStateSent[MAX_RENDERSTATE_CACHE];
GeUInt32 RenderStateChangeList[MAX_RENDERSTATE_CACHE];
GeUInt32 NumRenderStateChanges;

CachedState TextureStageStateShadow[NUMTEXTURESTAGESTATES];
GeUInt32 TextureStageStateSent[NUMTEXTURESTAGESTATES];
// Same three-part scheme as the render states, over the flat stage-and-type index.
StageStateChange TextureStageStateChangeList[NUMTEXTURESTAGESTATES];
GeUInt32 NumTextureStageStateChanges;

// Sampler states keep only the last value sent: no pending copy and no change list, since their
// setter writes through at once.
GeUInt32 SamplerStateSent[GED3D9_MAX_TEXTURE_STAGES][MAX_SAMPLERSTAGESTATE_CACHE];

void ClearCaches(void);
void SetStageDefaults(BOOL restore);
void SetCommonFinalStates(void);
} // namespace

GeD3D9EngineRenderState _geD3D9EngineRenderState;

// Each table is indexed by the engine value kept in _geD3D9EngineRenderState, and the reset sends
// the looked-up entry. Open stores srcBlend 5 beside D3DBLEND_SRCALPHA, and a later reset sends
// _geD3D9BlendTable[5], which is 5, so both paths agree.
const GeUInt32 _geD3D9ShadeModeTable[NUMSHADEMODES] = {0, D3DSHADE_FLAT, D3DSHADE_GOURAUD};
const GeUInt32 _geD3D9FogModeTable[NUMFOGMODES] = {D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
const GeUInt32 _geD3D9BlendTable[NUMBLENDMODES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const GeUInt32 _geD3D9AddressTable[NUMADDRESSMODES] = {0, 1, 2, 3, 4};
// Each entry is {minMag, mip}. Index 1 is {1, 0} and index 2 is {2, 0}, which are the values
// SetStageDefaults stores at open.
const GeD3D9FilterPair _geD3D9FilterTable[NUMFILTERTABLEENTRIES] = {
    {0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2},
    {3, 0}, {3, 0}, {3, 0}, {3, 1}, {3, 1}, {3, 2}, {3, 2}};
const GeUInt32 _geD3D9CullTable[NUMCULLMODES] = {0, 1, 2, 3};
const GeUInt32 _geD3D9StencilOperationTable[NUMSTENCILOPERATIONS] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const GeUInt32 _geD3D9CmpFunctionTable[NUMCMPFUNCTIONS] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// Only the pending value changes here; the device sees it at the next
// _geD3D9RenderStateFlushCache. If FOGENABLE was sent as 0, then set to 1 and back to 0 before a
// flush, it is listed once, and the flush finds value equal to RenderStateSent and makes no call.
void GeD3D9SetRenderState(GeUInt32 state, GeUInt32 value)
{
    if (!(state < MAX_RENDERSTATE_CACHE))
    {
        GED3D9ASSERTTEXT("state < MAX_RENDERSTATE_CACHE");
        return;
    }
    CachedState *shadow = &RenderStateShadow[state];
    // The comparison is with the pending value, not with what the device holds, so repeating a
    // value that is already pending costs nothing.
    if (shadow->value == value)
    {
        return;
    }
    shadow->value = value;
    // Only the first change since the last flush appends, so the list holds distinct states and
    // fits the MAX_RENDERSTATE_CACHE slots.
    if (!shadow->changed)
    {
        shadow->changed = TRUE;
        if (!(NumRenderStateChanges < MAX_RENDERSTATE_CACHE))
        {
            GED3D9ASSERTTEXT("NumRenderStateChanges < MAX_RENDERSTATE_CACHE");
            return;
        }
        RenderStateChangeList[NumRenderStateChanges++] = state;
    }
}

// value must point to at least four writable bytes. The result is the pending value, which may not
// have reached the device yet. An out-of-range state leaves *value untouched.
void GeD3D9GetRenderState(GeUInt32 state, void *value)
{
    if (!(state < MAX_RENDERSTATE_CACHE))
    {
        GED3D9ASSERTTEXT("state < MAX_RENDERSTATE_CACHE");
        return;
    }
    *(GeUInt32 *)value = RenderStateShadow[state].value;
}

// Sends at once without using the list, and makes shadow and sent agree. If the state is already
// listed, the next flush finds them equal and skips it. Returns the device's HRESULT, or
// D3DERR_INVALIDCALL without a device call for an out-of-range state.
HRESULT _geD3D9ForceRenderState(GeUInt32 state, GeUInt32 value)
{
    if (!(state < MAX_RENDERSTATE_CACHE))
    {
        GED3D9ASSERTTEXT("state < MAX_RENDERSTATE_CACHE");
        return D3DERR_INVALIDCALL;
    }
    RenderStateShadow[state].value = value;
    RenderStateSent[state] = value;
    return _GeD3DDevice->SetRenderState((D3DRENDERSTATETYPE)state, value);
}

// Deferred like GeD3D9SetRenderState, but keyed by stage and type; the flat index sends stage 1,
// type 4 to slot 1 * 33 + 4 = 37.
void GeD3D9SetTextureStageState(GeUInt32 stage, GeUInt32 type, GeUInt32 value)
{
    if (!((stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_TEXTURESTAGESTATE_CACHE)))
    {
        GED3D9ASSERTTEXT("(stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_TEXTURESTAGESTATE_CACHE)");
        return;
    }
    CachedState *shadow = &TextureStageStateShadow[stage * MAX_TEXTURESTAGESTATE_CACHE + type];
    if (shadow->value == value)
    {
        return;
    }
    shadow->value = value;
    if (!shadow->changed)
    {
        shadow->changed = TRUE;
        if (!(NumTextureStageStateChanges < (GED3D9_MAX_TEXTURE_STAGES * MAX_TEXTURESTAGESTATE_CACHE)))
        {
            GED3D9ASSERTTEXT(
                "NumTextureStageStateChanges < (GED3D9_MAX_TEXTURE_STAGES * MAX_TEXTURESTAGESTATE_CACHE)");
            return;
        }
        TextureStageStateChangeList[NumTextureStageStateChanges].stage = stage;
        TextureStageStateChangeList[NumTextureStageStateChanges].type = type;
        NumTextureStageStateChanges++;
    }
}

// Returns the pending stage value. An out-of-range stage or type leaves *value untouched.
void GeD3D9GetTextureStageState(GeUInt32 stage, GeUInt32 type, void *value)
{
    if (!((stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_TEXTURESTAGESTATE_CACHE)))
    {
        GED3D9ASSERTTEXT("(stage < GED3D9_MAX_TEXTURE_STAGES) && (type <MAX_TEXTURESTAGESTATE_CACHE)");
        return;
    }
    *(GeUInt32 *)value = TextureStageStateShadow[stage * MAX_TEXTURESTAGESTATE_CACHE + type].value;
}

// Immediate counterpart of GeD3D9SetTextureStageState; it keeps shadow and sent equal so a later
// flush does not resend the value.
HRESULT _geD3D9ForceTextureStageState(GeUInt32 stage, GeUInt32 type, GeUInt32 value)
{
    if (!((stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_TEXTURESTAGESTATE_CACHE)))
    {
        GED3D9ASSERTTEXT("(stage < GED3D9_MAX_TEXTURE_STAGES) && (type <MAX_TEXTURESTAGESTATE_CACHE)");
        return D3DERR_INVALIDCALL;
    }
    GeUInt32 index = stage * MAX_TEXTURESTAGESTATE_CACHE + type;
    TextureStageStateShadow[index].value = value;
    TextureStageStateSent[index] = value;
    return _GeD3DDevice->SetTextureStageState(stage, (D3DTEXTURESTAGESTATETYPE)type, value);
}

// Compares with the last value sent and calls the device at once only on a difference; nothing
// waits for the flush.
void GeD3D9SetSamplerState(GeUInt32 stage, GeUInt32 type, GeUInt32 value)
{
    if (!((stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_SAMPLERSTAGESTATE_CACHE)))
    {
        GED3D9ASSERTTEXT("(stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_SAMPLERSTAGESTATE_CACHE)");
        return;
    }
    if (SamplerStateSent[stage][type] != value)
    {
        SamplerStateSent[stage][type] = value;
        _GeD3DDevice->SetSamplerState(stage, (D3DSAMPLERSTATETYPE)type, value);
    }
}

// Reads the last value sent, which is UNKNOWNVALUE for a sampler state not set since the last
// cache clear.
void GeD3D9GetSamplerState(GeUInt32 stage, GeUInt32 type, void *value)
{
    if (!((stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_SAMPLERSTAGESTATE_CACHE)))
    {
        GED3D9ASSERTTEXT("(stage < GED3D9_MAX_TEXTURE_STAGES) && (type <MAX_SAMPLERSTAGESTATE_CACHE)");
        return;
    }
    *(GeUInt32 *)value = SamplerStateSent[stage][type];
}

// Always calls the device, even when the value matches, and records it as sent.
HRESULT _geD3D9ForceSamplerState(GeUInt32 stage, GeUInt32 type, GeUInt32 value)
{
    if (!((stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_SAMPLERSTAGESTATE_CACHE)))
    {
        GED3D9ASSERTTEXT("(stage < GED3D9_MAX_TEXTURE_STAGES) && (type <MAX_SAMPLERSTAGESTATE_CACHE)");
        return D3DERR_INVALIDCALL;
    }
    SamplerStateSent[stage][type] = value;
    return _GeD3DDevice->SetSamplerState(stage, (D3DSAMPLERSTATETYPE)type, value);
}

// Pending values reach the device only here. Each list is walked in first-change order, and a
// device call is made only where the pending value differs from the sent one, so the work grows
// with the number of listed states rather than with the cache size.
void _geD3D9RenderStateFlushCache(void)
{
    for (GeUInt32 n = 0; n < NumRenderStateChanges; n++)
    {
        GeUInt32 state = RenderStateChangeList[n];
        CachedState *shadow = &RenderStateShadow[state];
        // The mark is cleared before the compare, so the next set of this state lists it again
        // whether or not a call was needed.
        shadow->changed = FALSE;
        if (shadow->value != RenderStateSent[state])
        {
            RenderStateSent[state] = shadow->value;
            _GeD3DDevice->SetRenderState((D3DRENDERSTATETYPE)state, shadow->value);
        }
    }
    // Resetting the count is enough; old entries past it are overwritten by later appends before
    // they are read.
    NumRenderStateChanges = 0;

    for (GeUInt32 n = 0; n < NumTextureStageStateChanges; n++)
    {
        const StageStateChange *change = &TextureStageStateChangeList[n];
        GeUInt32 index = change->stage * MAX_TEXTURESTAGESTATE_CACHE + change->type;
        CachedState *shadow = &TextureStageStateShadow[index];
        shadow->changed = FALSE;
        if (shadow->value != TextureStageStateSent[index])
        {
            TextureStageStateSent[index] = shadow->value;
            _GeD3DDevice->SetTextureStageState(change->stage, (D3DTEXTURESTAGESTATETYPE)change->type,
                                               shadow->value);
        }
    }
    NumTextureStageStateChanges = 0;
}

// Table fog needs both the FOGTABLE and WFOG raster caps; a device with FOGTABLE alone falls back
// to vertex fog. The unused mode is always set to D3DFOG_NONE.
void D3D9SetFogMode(GeUInt32 d3dFogMode)
{
    if ((_GeD3D9DeviceCaps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) &&
        (_GeD3D9DeviceCaps.RasterCaps & D3DPRASTERCAPS_WFOG))
    {
        GeD3D9SetRenderState(D3DRS_FOGTABLEMODE, d3dFogMode);
        GeD3D9SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    }
    else
    {
        GeD3D9SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        GeD3D9SetRenderState(D3DRS_FOGVERTEXMODE, d3dFogMode);
    }
}

// The index is checked against the device's clip-plane count and reported, and the call is made to
// the device in both cases; the result is whether it succeeded.
BOOL GeD3D9SetClipPlane(GeUInt32 index, const GeReal *plane)
{
    if (!(index < _GeD3D9DeviceCaps.MaxUserClipPlanes))
    {
        GED3D9ASSERTTEXT("index < _GeD3D9DeviceCaps.MaxUserClipPlanes");
    }
    return SUCCEEDED(_GeD3DDevice->SetClipPlane(index, plane));
}

// ClearCaches must come first: with every shadow unknown, nearly each set below differs and is
// listed, so the flush at the end of SetCommonFinalStates sends the full starting state. The
// engine record gets the matching engine values that a later reset re-sends.
void _geD3D9RenderStateOpen(void)
{
    GeD3D9EngineRenderState *es = &_geD3D9EngineRenderState;
    ClearCaches();

    es->fogEnable = FALSE;
    // Engine fog type 1 indexes _geD3D9FogModeTable to D3DFOG_LINEAR, the mode sent just below.
    es->fogType = 1;
    es->fogDensity = 1.0f;
    es->fogColor = 0;
    GeD3D9SetRenderState(D3DRS_FOGENABLE, 0);
    D3D9SetFogMode(D3DFOG_LINEAR);
    // FOGCOLOR already shadows 0 after the clear, so this set matches and sends nothing.
    GeD3D9SetRenderState(D3DRS_FOGCOLOR, 0);

    GeD3D9SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Engine shade mode 2 indexes _geD3D9ShadeModeTable to D3DSHADE_GOURAUD.
    es->shadeMode = 2;

    GeD3D9SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    GeD3D9SetRenderState(D3DRS_ZWRITEENABLE, 1);
    GeD3D9SetRenderState(D3DRS_ZENABLE, 1);
    es->zWriteEnable = TRUE;
    es->zTestEnable = TRUE;

    GeD3D9SetRenderState(D3DRS_STENCILENABLE, 0);
    GeD3D9SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    GeD3D9SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    GeD3D9SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    GeD3D9SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    GeD3D9SetRenderState(D3DRS_STENCILREF, 0);
    GeD3D9SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    GeD3D9SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    es->stencilEnable = FALSE;
    es->stencilFail = 1;
    es->stencilZFail = 1;
    es->stencilPass = 1;
    // Engine compare function 8 indexes _geD3D9CmpFunctionTable to 8, beside D3DCMP_ALWAYS above;
    // the stencil operations 1 pair with D3DSTENCILOP_KEEP the same way.
    es->stencilFunction = 8;
    es->stencilRef = 0;
    es->stencilMask = 0xFFFFFFFFu;
    es->stencilWriteMask = 0xFFFFFFFFu;

    // Sampler defaults go to the device at once here, while the disabled stage ops wait on the
    // list for the final flush.
    SetStageDefaults(FALSE);

    GeD3D9SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    GeD3D9SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    es->srcBlend = 5;
    es->dstBlend = 6;

    GeD3D9SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    es->alphaTestFunction = 5;
    // The record says alpha test on while the device gets 0 below; a reset sends this flag only
    // while vertexAlphaBlendEnable is set.
    es->alphaTestEnable = TRUE;
    GeD3D9SetRenderState(D3DRS_ALPHAREF, 0);
    GeD3D9SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    es->vertexAlphaBlendEnable = FALSE;
    es->textureAlphaBlendEnable = FALSE;

    GeD3D9SetRenderState(D3DRS_LIGHTING, 0);
    GeD3D9SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    es->cullMode = 2;

    SetCommonFinalStates();
}

// Rebuilds the device state from the engine record after a device reset, in the same order as the
// open. Caches are cleared because the reset device no longer holds what RenderStateSent says it
// does.
void _geD3D9RenderStateReset(void)
{
    GeD3D9EngineRenderState *es = &_geD3D9EngineRenderState;
    // Fog start, fog end and alpha reference have no field in the engine record, so their pending
    // shadow values are read before ClearCaches overwrites them.
    const GeUInt32 fogStart = RenderStateShadow[D3DRS_FOGSTART].value;
    const GeUInt32 fogEnd = RenderStateShadow[D3DRS_FOGEND].value;
    const GeUInt32 alphaRef = RenderStateShadow[D3DRS_ALPHAREF].value;
    ClearCaches();

    // A fog type outside 0 to 3 falls back to index 0, and a shade mode outside 0 to 2 falls back
    // to 2; the other engine values index their tables directly.
    const GeInt32 fogType = (es->fogType >= 0 && es->fogType < NUMFOGMODES) ? es->fogType : 0;
    // Density goes over as the bit pattern of the real, which the device reads as a float.
    GeD3D9SetRenderState(D3DRS_FOGDENSITY, D3D9RealBits(es->fogDensity));
    GeD3D9SetRenderState(D3DRS_FOGENABLE, es->fogEnable ? 1 : 0);
    D3D9SetFogMode(_geD3D9FogModeTable[fogType]);
    GeD3D9SetRenderState(D3DRS_FOGSTART, fogStart);
    GeD3D9SetRenderState(D3DRS_FOGEND, fogEnd);
    GeD3D9SetRenderState(D3DRS_FOGCOLOR, es->fogColor);

    const GeInt32 shadeMode = (es->shadeMode >= 0 && es->shadeMode < NUMSHADEMODES) ? es->shadeMode : 2;
    GeD3D9SetRenderState(D3DRS_SHADEMODE, _geD3D9ShadeModeTable[shadeMode]);
    GeD3D9SetRenderState(D3DRS_ZWRITEENABLE, es->zWriteEnable ? 1 : 0);
    // With the z test off and z writes on, ZENABLE stays 1 and ZFUNC becomes ALWAYS, so every
    // pixel passes and still writes depth; only with both off is ZENABLE 0.
    GeD3D9SetRenderState(D3DRS_ZFUNC, es->zTestEnable ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
    GeD3D9SetRenderState(D3DRS_ZENABLE, (es->zTestEnable || es->zWriteEnable) ? 1 : 0);

    GeD3D9SetRenderState(D3DRS_STENCILENABLE, es->stencilEnable ? 1 : 0);
    GeD3D9SetRenderState(D3DRS_STENCILFAIL, _geD3D9StencilOperationTable[es->stencilFail]);
    GeD3D9SetRenderState(D3DRS_STENCILZFAIL, _geD3D9StencilOperationTable[es->stencilZFail]);
    GeD3D9SetRenderState(D3DRS_STENCILPASS, _geD3D9StencilOperationTable[es->stencilPass]);
    GeD3D9SetRenderState(D3DRS_STENCILFUNC, _geD3D9CmpFunctionTable[es->stencilFunction]);
    GeD3D9SetRenderState(D3DRS_STENCILREF, es->stencilRef);
    GeD3D9SetRenderState(D3DRS_STENCILMASK, es->stencilMask);
    GeD3D9SetRenderState(D3DRS_STENCILWRITEMASK, es->stencilWriteMask);

    // With restore TRUE, the stage values kept in the record are sent again rather than replaced
    // by defaults.
    SetStageDefaults(TRUE);

    GeD3D9SetRenderState(D3DRS_SRCBLEND, _geD3D9BlendTable[es->srcBlend]);
    GeD3D9SetRenderState(D3DRS_DESTBLEND, _geD3D9BlendTable[es->dstBlend]);
    GeD3D9SetRenderState(D3DRS_ALPHAFUNC, _geD3D9CmpFunctionTable[es->alphaTestFunction]);
    GeD3D9SetRenderState(D3DRS_ALPHAREF, alphaRef);
    // Alpha test follows alphaTestEnable only while vertex alpha blending is on; otherwise both
    // are sent as 0.
    if (es->vertexAlphaBlendEnable)
    {
        GeD3D9SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, es->alphaTestEnable ? 1 : 0);
    }
    else
    {
        GeD3D9SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    }
    // Cleared as at open; SetStageDefaults has just unbound every stage's texture.
    es->textureAlphaBlendEnable = FALSE;

    GeD3D9SetRenderState(D3DRS_LIGHTING, 0);
    GeD3D9SetRenderState(D3DRS_CULLMODE, _geD3D9CullTable[es->cullMode]);
    SetCommonFinalStates();
}

namespace
{
// Every cache back to "unknown" (all bits set), except the four render states
// whose device default the open relies on; no change listed.
void ClearCaches(void)
{
    // Sent values are set first, then copied into the shadows, so afterwards shadow equals sent
    // everywhere and nothing is pending.
    for (GeUInt32 n = 0; n < MAX_RENDERSTATE_CACHE; n++)
    {
        RenderStateSent[n] = UNKNOWNVALUE;
    }
    // These four start at 0 instead of all bits set. That way the all-ones STENCILMASK,
    // STENCILWRITEMASK and AMBIENT that open sets differ from the shadow and are sent; left at
    // UNKNOWNVALUE, those sets would match and be dropped.
    RenderStateSent[D3DRS_FOGCOLOR] = 0;
    RenderStateSent[D3DRS_STENCILMASK] = 0;
    RenderStateSent[D3DRS_STENCILWRITEMASK] = 0;
    RenderStateSent[D3DRS_AMBIENT] = 0;
    for (GeUInt32 n = 0; n < MAX_RENDERSTATE_CACHE; n++)
    {
        RenderStateShadow[n].value = RenderStateSent[n];
        RenderStateShadow[n].changed = FALSE;
    }
    NumRenderStateChanges = 0;

    // Texture-stage shadows are set to unknown directly rather than copied, with the same effect.
    for (GeUInt32 n = 0; n < NUMTEXTURESTAGESTATES; n++)
    {
        TextureStageStateSent[n] = UNKNOWNVALUE;
        TextureStageStateShadow[n].value = UNKNOWNVALUE;
        TextureStageStateShadow[n].changed = FALSE;
    }
    NumTextureStageStateChanges = 0;

    for (GeUInt32 stage = 0; stage < GED3D9_MAX_TEXTURE_STAGES; stage++)
    {
        for (GeUInt32 type = 0; type < MAX_SAMPLERSTAGESTATE_CACHE; type++)
        {
            SamplerStateSent[stage][type] = UNKNOWNVALUE;
        }
    }
    // The material cache is cleared together with the state caches, so both start from nothing
    // sent.
    D3D9MaterialCacheClear();
}

// Texture stages: no binding, filtering, addressing, border colour and
// anisotropy; at open the defaults go into the engine record, at a reset the
// engine record is sent again.
void SetStageDefaults(BOOL restore)
{
    GeD3D9EngineRenderState *es = &_geD3D9EngineRenderState;
    // Linear filtering is the default only when the device reports linear minification; otherwise
    // point filtering is used.
    const BOOL linear = (_GeD3D9DeviceCaps.TextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR) != 0;
    for (GeUInt32 stage = 0; stage < GED3D9_MAX_TEXTURE_STAGES; stage++)
    {
        GeD3D9StageRenderState *st = &es->stages[stage];
        // Every stage is unbound on both paths, and the stage's raster in the record is cleared to
        // match.
        GED3D9CHECK(_GeD3DDevice->SetTexture(stage, NULL), "IDirect3DDevice9_SetTexture(_GeD3DDevice, i, NULL)");
        st->raster = NULL;
        if (!restore)
        {
            // Engine filter 2 selects table entry {2, 0} and engine filter 1 selects {1, 0}, the
            // same values the open branch below sends as constants.
            st->filter = linear ? 2 : 1;
            st->addressU = 1;
            st->addressV = 1;
            st->borderColor = 0xFF000000u;
            st->maxAnisotropy = 1;
        }
        // Out-of-range filter or address values fall back to index 0 instead of reading past the
        // tables.
        const GeInt32 filter = (st->filter >= 0 && st->filter < NUMFILTERTABLEENTRIES) ? st->filter : 0;
        const GeInt32 addressU = (st->addressU >= 0 && st->addressU < NUMADDRESSMODES) ? st->addressU : 0;
        const GeInt32 addressV = (st->addressV >= 0 && st->addressV < NUMADDRESSMODES) ? st->addressV : 0;
        if (restore)
        {
            // MIN and MAG both take minMag from the pair; only the mip filter uses the second
            // member.
            GeD3D9SetSamplerState(stage, D3DSAMP_MINFILTER, _geD3D9FilterTable[filter].minMag);
            GeD3D9SetSamplerState(stage, D3DSAMP_MAGFILTER, _geD3D9FilterTable[filter].minMag);
            GeD3D9SetSamplerState(stage, D3DSAMP_MIPFILTER, _geD3D9FilterTable[filter].mip);
        }
        else
        {
            GeD3D9SetSamplerState(stage, D3DSAMP_MINFILTER, linear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            GeD3D9SetSamplerState(stage, D3DSAMP_MAGFILTER, linear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            GeD3D9SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        }
        GeD3D9SetSamplerState(stage, D3DSAMP_ADDRESSU, _geD3D9AddressTable[addressU]);
        GeD3D9SetSamplerState(stage, D3DSAMP_ADDRESSV, _geD3D9AddressTable[addressV]);
        GeD3D9SetSamplerState(stage, D3DSAMP_BORDERCOLOR, st->borderColor);
        GeD3D9SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, st->maxAnisotropy);
        // Stages above 0 have their colour and alpha ops disabled; stage 0's combiner is set by
        // SetCommonFinalStates.
        if (stage > 0)
        {
            GeD3D9SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            GeD3D9SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
    }
}

// The stage-0 combiner, material sources and lighting switches that open and
// reset share, then the flush.
void SetCommonFinalStates(void)
{
    _geD3D9SetStage0Diffuse(FALSE);

    GeD3D9SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    GeD3D9SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    GeD3D9SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    // Dithering is switched on only when the raster caps report it.
    GeD3D9SetRenderState(D3DRS_DITHERENABLE, (_GeD3D9DeviceCaps.RasterCaps & D3DPRASTERCAPS_DITHER) ? 1 : 0);
    GeD3D9SetRenderState(D3DRS_SPECULARENABLE, 0);
    GeD3D9SetRenderState(D3DRS_LOCALVIEWER, 0);
    // This differs from the 0 that ClearCaches leaves in AMBIENT, so it is listed and sent.
    GeD3D9SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
    GeD3D9SetRenderState(D3DRS_NORMALIZENORMALS, 0);
    // The flush runs last, so every render and stage state set by the open or the reset reaches
    // the device before either returns.
    _geD3D9RenderStateFlushCache();
}
} // namespace
