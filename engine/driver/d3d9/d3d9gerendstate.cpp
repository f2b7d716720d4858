// d3d9gerendstate.cpp - the engine render states on Direct3D 9 (see
// d3d9gerendstate.h): the driver block's set and get entries and one handler
// per state. Every handler compares its argument with the engine value and
// sends nothing when they agree; arguments outside a handler's table are
// reported and refused.
#include "driver/d3d9/d3d9gerendstate.h"

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "geraster.h"

#include <cstring>

namespace
{
GeD3D9EngineRenderState *Engine(void);
BOOL SendAddressU(GeUInt32 stage, GeInt32 addressMode);
BOOL SendAddressV(GeUInt32 stage, GeInt32 addressMode);
BOOL StencilOperationInRange(GeInt32 operation);
BOOL CmpFunctionInRange(GeInt32 function);
GeUInt32 ValueBits(void *value);
} // namespace

// Dispatches one engine state to its handler. The value is one pointer-sized word whose meaning
// depends on the state: a raster pointer, an enum index, a boolean, or 32 raw bits for colours,
// masks, the stencil reference and the fog density's float bits. A state with no case returns
// FALSE and sends nothing to the device.
BOOL _geD3D9GESetRenderState(GeRenderState state, void *value)
{
    // Booleans test the whole word, so any non-zero value means on. Enum indices use only the low
    // 32 bits, read as signed, so a negative index reaches the handlers' range checks as negative
    // and not as a huge unsigned value.
    const GeUIntPtr word = (GeUIntPtr)value;
    const GeInt32 number = (GeInt32)word;
    switch (state)
    {
    case geRENDERSTATETEXTURERASTER:
    {
        GeRaster *raster = (GeRaster *)value;
        // Stage 0 expects either NULL, which unbinds, or a top-level raster that is its own
        // parent. A sub-raster is reported but is still bound, because the report does not return.
        if (!(raster == NULL || raster == GeRasterGetParent(raster)))
        {
            GED3D9ASSERTTEXT("uparam.RasterPtr == NULL || uparam.RasterPtr == GeRasterGetParent(uparam.RasterPtr)");
        }
        return _geD3D9GESetRasterStage(raster, 0);
    }
    case geRENDERSTATETEXTUREADDRESS:
        return _geD3D9RenderStateTextureAddress(number);
    case geRENDERSTATETEXTUREADDRESSU:
        return _geD3D9RenderStateTextureAddressU(number);
    case geRENDERSTATETEXTUREADDRESSV:
        return _geD3D9RenderStateTextureAddressV(number);
    case geRENDERSTATETEXTUREPERSPECTIVE:
        return geD3D9RenderStateTexturePerspective(word != 0);
    case geRENDERSTATEZTESTENABLE:
        return geD3D9RenderStateZTestEnable(word != 0);
    case geRENDERSTATESHADEMODE:
        return geD3D9RenderStateShadeMode(number);
    case geRENDERSTATEZWRITEENABLE:
        return geD3D9RenderStateZWriteEnable(word != 0);
    case geRENDERSTATETEXTUREFILTER:
        return _geD3D9RenderStateTextureFilter(number);
    case geRENDERSTATESRCBLEND:
        return _geD3D9RenderStateSrcBlend(number);
    case geRENDERSTATEDESTBLEND:
        return _geD3D9RenderStateDestBlend(number);
    case geRENDERSTATEVERTEXALPHAENABLE:
        return _geD3D9RenderStateVertexAlphaEnable(word != 0);
    case geRENDERSTATEBORDERCOLOR:
        return geD3D9RenderStateBorderColor(ValueBits(value));
    case geRENDERSTATEFOGENABLE:
        return geD3D9RenderStateFogEnable(word != 0);
    case geRENDERSTATEFOGCOLOR:
        return geD3D9RenderStateFogColor(ValueBits(value));
    case geRENDERSTATEFOGTYPE:
        return geD3D9RenderStateFogType(number);
    case geRENDERSTATEFOGDENSITY:
    {
        // The 32 bits are reinterpreted, not converted: a density of 1.0 must arrive as the
        // float's bit pattern, not as the integer 1.
        const GeUInt32 bits = ValueBits(value);
        GeReal density;
        std::memcpy(&density, &bits, sizeof(density));
        return geD3D9RenderStateFogDensity(density);
    }
    case geRENDERSTATECULLMODE:
        return geD3D9RenderStateCullMode(number);
    case geRENDERSTATESTENCILENABLE:
        return _geD3D9RenderStateStencilEnable(word != 0);
    case geRENDERSTATESTENCILFAIL:
        return _geD3D9RenderStateStencilFail(number);
    case geRENDERSTATESTENCILZFAIL:
        return _geD3D9RenderStateStencilZFail(number);
    case geRENDERSTATESTENCILPASS:
        return _geD3D9RenderStateStencilPass(number);
    case geRENDERSTATESTENCILFUNCTION:
        return _geD3D9RenderStateStencilFunction(number);
    case geRENDERSTATESTENCILFUNCTIONREF:
        return _geD3D9RenderStateStencilFunctionRef(ValueBits(value));
    case geRENDERSTATESTENCILFUNCTIONMASK:
        return _geD3D9RenderStateStencilFunctionMask(ValueBits(value));
    case geRENDERSTATESTENCILFUNCTIONWRITEMASK:
        return _geD3D9RenderStateStencilFunctionWriteMask(ValueBits(value));
    case geRENDERSTATEALPHATESTFUNCTION:
    {
        // The alpha-test function has no handler of its own. It is range-checked like the stencil
        // function and mapped through the same comparison table.
        if (!CmpFunctionInRange(number))
        {
            return FALSE;
        }
        GeD3D9EngineRenderState *es = Engine();
        es->alphaTestFunction = number;
        // Function 8 is treated as switching the alpha test off; every other function in range
        // switches it on.
        es->alphaTestEnable = (number != 8);
        GeUInt32 blending = 0;
        // D3D9SetAlphaBlending ties the device's alpha-test enable to blending. While blending is
        // off the new flag is only recorded, and the next D3D9SetAlphaBlending(TRUE) picks it up
        // from alphaTestEnable.
        GeD3D9GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
        if (blending)
        {
            GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, es->alphaTestEnable ? 1 : 0);
        }
        // Unlike most handlers, this sends the function even when it is unchanged.
        GeD3D9SetRenderState(D3DRS_ALPHAFUNC, _geD3D9CmpFunctionTable[number]);
        return TRUE;
    }
    case geRENDERSTATEALPHATESTFUNCTIONREF:
        // The reference keeps no engine copy; the get entry reads it back through
        // GeD3D9GetRenderState instead.
        GeD3D9SetRenderState(D3DRS_ALPHAREF, ValueBits(value));
        return TRUE;
    default:
        return FALSE;
    }
}

// Reads the engine copies, not the device, except for the alpha reference. For every state but the
// raster, value must point to at least 32 bits. A state with no case, such as texture perspective,
// returns FALSE and leaves value untouched.
BOOL _geD3D9GEGetRenderState(GeRenderState state, void *value)
{
    const GeD3D9EngineRenderState *es = Engine();
    const GeD3D9StageRenderState *stage0 = &es->stages[0];
    GeUInt32 result;
    switch (state)
    {
    // This is the only case that writes a whole pointer, so the caller must pass the address of a
    // GeRaster pointer.
    case geRENDERSTATETEXTURERASTER:
        *(GeRaster **)value = stage0->raster;
        return TRUE;
    case geRENDERSTATETEXTUREADDRESS:
        // A single address mode exists only while U and V agree. When they differ, 0 is written
        // and FALSE returned, so the caller can read the U and V states separately.
        if (stage0->addressU != stage0->addressV)
        {
            *(GeUInt32 *)value = 0;
            return FALSE;
        }
        result = (GeUInt32)stage0->addressU;
        break;
    case geRENDERSTATETEXTUREADDRESSU:
        result = (GeUInt32)stage0->addressU;
        break;
    case geRENDERSTATETEXTUREADDRESSV:
        result = (GeUInt32)stage0->addressV;
        break;
    case geRENDERSTATEZTESTENABLE:
        result = (GeUInt32)es->zTestEnable;
        break;
    case geRENDERSTATESHADEMODE:
        result = (GeUInt32)es->shadeMode;
        break;
    case geRENDERSTATEZWRITEENABLE:
        result = (GeUInt32)es->zWriteEnable;
        break;
    case geRENDERSTATETEXTUREFILTER:
        result = (GeUInt32)stage0->filter;
        break;
    case geRENDERSTATESRCBLEND:
        result = (GeUInt32)es->srcBlend;
        break;
    case geRENDERSTATEDESTBLEND:
        result = (GeUInt32)es->dstBlend;
        break;
    case geRENDERSTATEVERTEXALPHAENABLE:
        result = (GeUInt32)es->vertexAlphaBlendEnable;
        break;
    case geRENDERSTATEBORDERCOLOR:
        result = stage0->borderColor;
        break;
    case geRENDERSTATEFOGENABLE:
        result = (GeUInt32)es->fogEnable;
        break;
    case geRENDERSTATEFOGCOLOR:
        result = es->fogColor;
        break;
    case geRENDERSTATEFOGTYPE:
        result = (GeUInt32)es->fogType;
        break;
    case geRENDERSTATEFOGDENSITY:
        // Density comes back as the 32 bits from D3D9RealBits, the same conversion the fog-density
        // handler uses for the device.
        result = D3D9RealBits(es->fogDensity);
        break;
    case geRENDERSTATECULLMODE:
        result = (GeUInt32)es->cullMode;
        break;
    case geRENDERSTATESTENCILENABLE:
        result = (GeUInt32)es->stencilEnable;
        break;
    case geRENDERSTATESTENCILFAIL:
        result = (GeUInt32)es->stencilFail;
        break;
    case geRENDERSTATESTENCILZFAIL:
        result = (GeUInt32)es->stencilZFail;
        break;
    case geRENDERSTATESTENCILPASS:
        result = (GeUInt32)es->stencilPass;
        break;
    case geRENDERSTATESTENCILFUNCTION:
        result = (GeUInt32)es->stencilFunction;
        break;
    case geRENDERSTATESTENCILFUNCTIONREF:
        result = es->stencilRef;
        break;
    case geRENDERSTATESTENCILFUNCTIONMASK:
        result = es->stencilMask;
        break;
    case geRENDERSTATESTENCILFUNCTIONWRITEMASK:
        result = es->stencilWriteMask;
        break;
    case geRENDERSTATEALPHATESTFUNCTION:
        result = (GeUInt32)es->alphaTestFunction;
        break;
    case geRENDERSTATEALPHATESTFUNCTIONREF:
        GeD3D9GetRenderState(D3DRS_ALPHAREF, &result);
        break;
    default:
        return FALSE;
    }
    *(GeUInt32 *)value = result;
    return TRUE;
}

BOOL _geD3D9RenderStateIsVertexAlphaEnable(void)
{
    return Engine()->vertexAlphaBlendEnable;
}

void _geD3D9SetStage0Diffuse(BOOL textured)
{
    if (textured)
    {
        GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        GeD3D9SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        GeD3D9SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    else
    {
        // SELECTARG2 ignores argument 1, so only the diffuse arguments are set. The texture
        // arguments left by an earlier textured call stay as they were.
        GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        GeD3D9SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
}

void _geD3D9SetStage0VertexColor(void)
{
    // A NULL raster on stage 0 selects the untextured path, so vertex colour alone reaches the
    // frame buffer.
    _geD3D9SetStage0Diffuse(_geD3D9GEGetRasterStage(0) != NULL);
}

BOOL _geD3D9RenderStateTextureAddress(GeInt32 addressMode)
{
    // One range check covers both axes, so a bad mode changes neither U nor V.
    if (!D3D9AddressModeInRange(addressMode))
    {
        return FALSE;
    }
    SendAddressU(0, addressMode);
    SendAddressV(0, addressMode);
    return TRUE;
}

BOOL _geD3D9RenderStateTextureAddressU(GeInt32 addressMode)
{
    // SendAddressU always returns TRUE, so the result is that of the range check. The && also
    // skips the send for an out-of-range mode, which would otherwise index past the address table.
    return D3D9AddressModeInRange(addressMode) && SendAddressU(0, addressMode);
}

BOOL _geD3D9RenderStateTextureAddressV(GeInt32 addressMode)
{
    return D3D9AddressModeInRange(addressMode) && SendAddressV(0, addressMode);
}

BOOL geD3D9RenderStateTexturePerspective(BOOL enable)
{
    // No device state is sent. The result only echoes the request, so asking to disable
    // perspective returns FALSE.
    return enable ? TRUE : FALSE;
}

BOOL geD3D9RenderStateZTestEnable(BOOL enable)
{
    GeD3D9EngineRenderState *es = Engine();
    // Direct3D has one depth enable shared by testing and writing, so the test itself is switched
    // through ZFUNC: ALWAYS lets every pixel pass while depth stays enabled for writing. ZENABLE
    // follows the test only while writing is off. For example, test off with write on leaves
    // ZENABLE at 1 and ZFUNC at ALWAYS.
    if ((es->zTestEnable != FALSE) == (enable != FALSE))
    {
        return TRUE;
    }
    if (!es->zWriteEnable)
    {
        GeD3D9SetRenderState(D3DRS_ZENABLE, enable ? 1 : 0);
    }
    GeD3D9SetRenderState(D3DRS_ZFUNC, enable ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
    es->zTestEnable = enable ? TRUE : FALSE;
    return TRUE;
}

BOOL geD3D9RenderStateShadeMode(GeInt32 shadeMode)
{
    // The range is checked before indexing the shade table, and the report names whichever bound
    // failed. The other enum handlers follow the same pattern.
    if (!(shadeMode < NUMSHADEMODES) || !(shadeMode >= 0))
    {
        GED3D9ASSERTTEXT(shadeMode >= 0 ? "shadeMode < NUMSHADEMODES" : "shadeMode >= 0");
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    // Change-only send: the engine copy is taken to match the device. If D3DRS_SHADEMODE is
    // changed by another path, a later request for the recorded mode sends nothing.
    if (es->shadeMode != shadeMode)
    {
        GeD3D9SetRenderState(D3DRS_SHADEMODE, _geD3D9ShadeModeTable[shadeMode]);
        es->shadeMode = shadeMode;
    }
    return TRUE;
}

BOOL geD3D9RenderStateZWriteEnable(BOOL enable)
{
    GeD3D9EngineRenderState *es = Engine();
    if ((es->zWriteEnable != FALSE) == (enable != FALSE))
    {
        return TRUE;
    }
    // Mirror of the z-test handler. ZENABLE changes only while the test is off, because a test
    // that is on already holds the depth buffer enabled.
    if (!es->zTestEnable)
    {
        GeD3D9SetRenderState(D3DRS_ZENABLE, enable ? 1 : 0);
    }
    GeD3D9SetRenderState(D3DRS_ZWRITEENABLE, enable ? 1 : 0);
    es->zWriteEnable = enable ? TRUE : FALSE;
    return TRUE;
}

BOOL _geD3D9RenderStateTextureFilter(GeInt32 filterMode)
{
    if (!(filterMode < NUMFILTERMODES) || !(filterMode >= 0))
    {
        GED3D9ASSERTTEXT(filterMode >= 0 ? "filterMode < NUMFILTERMODES" : "filterMode >= 0");
        // The anisotropic forms (mode + 7) that a texture bind records, and a
        // get reports, are rows of the filter table: a caller restoring a
        // saved value gets them back.
        if (!(filterMode >= 0 && filterMode < NUMFILTERTABLEENTRIES))
        {
            return FALSE;
        }
    }
    GeD3D9StageRenderState *st = &Engine()->stages[0];
    // Any plain filter request drops anisotropy back to 1 before the unchanged check. So restoring
    // the same filter mode still cancels anisotropy that a texture bind turned on.
    if (st->maxAnisotropy > 1)
    {
        st->maxAnisotropy = 1;
        GeD3D9SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 1);
    }
    if (st->filter == filterMode)
    {
        return TRUE;
    }
    // Each table row gives one filter for both minification and magnification, plus a separate mip
    // filter.
    const GeD3D9FilterPair *pair = &_geD3D9FilterTable[filterMode];
    GeD3D9SetSamplerState(0, D3DSAMP_MINFILTER, pair->minMag);
    GeD3D9SetSamplerState(0, D3DSAMP_MAGFILTER, pair->minMag);
    GeD3D9SetSamplerState(0, D3DSAMP_MIPFILTER, pair->mip);
    st->filter = filterMode;
    return TRUE;
}

BOOL _geD3D9RenderStateSrcBlend(GeInt32 srcBlend)
{
    if (!(srcBlend < NUMBLENDMODES) || !(srcBlend >= 0))
    {
        GED3D9ASSERTTEXT(srcBlend >= 0 ? "srcBlend < NUMBLENDMODES" : "srcBlend >= 0");
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->srcBlend != srcBlend)
    {
        GeD3D9SetRenderState(D3DRS_SRCBLEND, _geD3D9BlendTable[srcBlend]);
        es->srcBlend = srcBlend;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateDestBlend(GeInt32 dstBlend)
{
    if (!(dstBlend < NUMBLENDMODES) || !(dstBlend >= 0))
    {
        GED3D9ASSERTTEXT(dstBlend >= 0 ? "dstBlend < NUMBLENDMODES" : "dstBlend >= 0");
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->dstBlend != dstBlend)
    {
        GeD3D9SetRenderState(D3DRS_DESTBLEND, _geD3D9BlendTable[dstBlend]);
        es->dstBlend = dstBlend;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateVertexAlphaEnable(BOOL enable)
{
    // Vertex and texture alpha share one device blend enable. Blending is switched only when
    // texture alpha is not already holding it on. So turning vertex alpha off under a translucent
    // texture records the flag and leaves blending on.
    GeD3D9EngineRenderState *es = Engine();
    if ((es->vertexAlphaBlendEnable != FALSE) == (enable != FALSE))
    {
        return TRUE;
    }
    es->vertexAlphaBlendEnable = enable ? TRUE : FALSE;
    if (!es->textureAlphaBlendEnable)
    {
        D3D9SetAlphaBlending(es->vertexAlphaBlendEnable);
    }
    return TRUE;
}

BOOL geD3D9RenderStateBorderColor(GeUInt32 color)
{
    // Only stage 0 keeps a border colour in the engine state; the colour goes to the sampler as
    // raw 32 bits.
    GeD3D9StageRenderState *st = &Engine()->stages[0];
    if (st->borderColor != color)
    {
        GeD3D9SetSamplerState(0, D3DSAMP_BORDERCOLOR, color);
        st->borderColor = color;
    }
    return TRUE;
}

BOOL geD3D9RenderStateFogEnable(BOOL enable)
{
    GeD3D9EngineRenderState *es = Engine();
    if ((es->fogEnable != FALSE) == (enable != FALSE))
    {
        return TRUE;
    }
    // A refused enable still returns TRUE but leaves fogEnable FALSE. The get entry then reports
    // fog as off, and a later enable repeats the capability check.
    if (enable)
    {
        // Without vertex or table fog the device cannot fog: fog stays off.
        if (_GeD3D9DeviceCaps.RasterCaps & (D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE))
        {
            GeD3D9SetRenderState(D3DRS_FOGENABLE, 1);
            es->fogEnable = TRUE;
        }
    }
    else
    {
        GeD3D9SetRenderState(D3DRS_FOGENABLE, 0);
        es->fogEnable = FALSE;
    }
    return TRUE;
}

BOOL geD3D9RenderStateFogColor(GeUInt32 color)
{
    GeD3D9EngineRenderState *es = Engine();
    if (es->fogColor != color)
    {
        GeD3D9SetRenderState(D3DRS_FOGCOLOR, color);
        es->fogColor = color;
    }
    return TRUE;
}

BOOL geD3D9RenderStateFogType(GeInt32 fogType)
{
    if (!(fogType < NUMFOGMODES) || !(fogType >= 0))
    {
        GED3D9ASSERTTEXT(fogType >= 0 ? "fogType < NUMFOGMODES" : "fogType >= 0");
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->fogType == fogType)
    {
        return TRUE;
    }
    // Unlike the other enum handlers, the mapped mode goes to D3D9SetFogMode rather than straight
    // to one render state.
    D3D9SetFogMode(_geD3D9FogModeTable[fogType]);
    es->fogType = fogType;
    return TRUE;
}

BOOL geD3D9RenderStateFogDensity(GeReal density)
{
    GeD3D9EngineRenderState *es = Engine();
    // Exact comparison: only a density that differs is sent, converted to the device's 32-bit form
    // by D3D9RealBits.
    if (es->fogDensity != density)
    {
        GeD3D9SetRenderState(D3DRS_FOGDENSITY, D3D9RealBits(density));
        es->fogDensity = density;
    }
    return TRUE;
}

BOOL geD3D9RenderStateCullMode(GeInt32 cullMode)
{
    if (!(cullMode < NUMCULLMODES) || !(cullMode >= 0))
    {
        GED3D9ASSERTTEXT(cullMode >= 0 ? "cullMode < NUMCULLMODES" : "cullMode >= 0");
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->cullMode != cullMode)
    {
        GeD3D9SetRenderState(D3DRS_CULLMODE, _geD3D9CullTable[cullMode]);
        es->cullMode = cullMode;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilEnable(BOOL enable)
{
    GeD3D9EngineRenderState *es = Engine();
    // Sends only when the truth value changes, so a stored TRUE and a requested 2 count as equal
    // and nothing is sent.
    if ((es->stencilEnable != FALSE) != (enable != FALSE))
    {
        GeD3D9SetRenderState(D3DRS_STENCILENABLE, enable ? 1 : 0);
        es->stencilEnable = enable ? TRUE : FALSE;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilFail(GeInt32 operation)
{
    if (!StencilOperationInRange(operation))
    {
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->stencilFail != operation)
    {
        // The engine index is stored and the table entry is sent. The get entry therefore returns
        // the engine index, not the Direct3D value.
        GeD3D9SetRenderState(D3DRS_STENCILFAIL, _geD3D9StencilOperationTable[operation]);
        es->stencilFail = operation;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilZFail(GeInt32 operation)
{
    if (!StencilOperationInRange(operation))
    {
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->stencilZFail != operation)
    {
        GeD3D9SetRenderState(D3DRS_STENCILZFAIL, _geD3D9StencilOperationTable[operation]);
        es->stencilZFail = operation;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilPass(GeInt32 operation)
{
    if (!StencilOperationInRange(operation))
    {
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->stencilPass != operation)
    {
        GeD3D9SetRenderState(D3DRS_STENCILPASS, _geD3D9StencilOperationTable[operation]);
        es->stencilPass = operation;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilFunction(GeInt32 function)
{
    if (!CmpFunctionInRange(function))
    {
        return FALSE;
    }
    GeD3D9EngineRenderState *es = Engine();
    if (es->stencilFunction != function)
    {
        // Shares the comparison table and the range check with the alpha-test function in the set
        // entry.
        GeD3D9SetRenderState(D3DRS_STENCILFUNC, _geD3D9CmpFunctionTable[function]);
        es->stencilFunction = function;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilFunctionRef(GeUInt32 ref)
{
    GeD3D9EngineRenderState *es = Engine();
    // The reference and both masks are raw 32-bit values with no range check, passed to the device
    // as given.
    if (es->stencilRef != ref)
    {
        GeD3D9SetRenderState(D3DRS_STENCILREF, ref);
        es->stencilRef = ref;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilFunctionMask(GeUInt32 mask)
{
    GeD3D9EngineRenderState *es = Engine();
    if (es->stencilMask != mask)
    {
        GeD3D9SetRenderState(D3DRS_STENCILMASK, mask);
        es->stencilMask = mask;
    }
    return TRUE;
}

BOOL _geD3D9RenderStateStencilFunctionWriteMask(GeUInt32 mask)
{
    GeD3D9EngineRenderState *es = Engine();
    if (es->stencilWriteMask != mask)
    {
        GeD3D9SetRenderState(D3DRS_STENCILWRITEMASK, mask);
        es->stencilWriteMask = mask;
    }
    return TRUE;
}

// Blending on brings the alpha test with it; blending off turns it off too.
void D3D9SetAlphaBlending(BOOL blend)
{
    // Both states are sent on every call. alphaTestEnable decides the test, so turning blending
    // off forces the test off without clearing that flag.
    GeD3D9SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? 1 : 0);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, (blend && _geD3D9EngineRenderState.alphaTestEnable) ? 1 : 0);
}

BOOL D3D9AddressModeInRange(GeInt32 addressMode)
{
    // Upper bound first, then lower. Each failure is reported with its own text, so the report
    // tells which bound was broken.
    if (!(addressMode < NUMADDRESSMODES))
    {
        GED3D9ASSERTTEXT("addressMode < NUMADDRESSMODES");
        return FALSE;
    }
    if (!(addressMode >= 0))
    {
        GED3D9ASSERTTEXT("addressMode >= 0");
        return FALSE;
    }
    return TRUE;
}

namespace
{
GeD3D9EngineRenderState *Engine(void)
{
    // There is one global engine state: every handler, and D3D9SetAlphaBlending directly, work on
    // this same copy.
    return &_geD3D9EngineRenderState;
}

BOOL SendAddressU(GeUInt32 stage, GeInt32 addressMode)
{
    // The stage index is not range-checked and the mode must already lie inside the address table.
    // Every caller in this file passes stage 0.
    GeD3D9StageRenderState *st = &Engine()->stages[stage];
    if (st->addressU != addressMode)
    {
        GeD3D9SetSamplerState(stage, D3DSAMP_ADDRESSU, _geD3D9AddressTable[addressMode]);
        st->addressU = addressMode;
    }
    return TRUE;
}

BOOL SendAddressV(GeUInt32 stage, GeInt32 addressMode)
{
    GeD3D9StageRenderState *st = &Engine()->stages[stage];
    if (st->addressV != addressMode)
    {
        GeD3D9SetSamplerState(stage, D3DSAMP_ADDRESSV, _geD3D9AddressTable[addressMode]);
        st->addressV = addressMode;
    }
    return TRUE;
}

BOOL StencilOperationInRange(GeInt32 operation)
{
    if (!(operation < NUMSTENCILOPERATIONS))
    {
        GED3D9ASSERTTEXT("operation < NUMSTENCILOPERATIONS");
        return FALSE;
    }
    if (!(operation >= 0))
    {
        GED3D9ASSERTTEXT("operation >= 0");
        return FALSE;
    }
    return TRUE;
}

BOOL CmpFunctionInRange(GeInt32 function)
{
    if (!(function < NUMCMPFUNCTIONS))
    {
        GED3D9ASSERTTEXT("function < NUMCMPFUNCTIONS");
        return FALSE;
    }
    if (!(function >= 0))
    {
        GED3D9ASSERTTEXT("function >= 0");
        return FALSE;
    }
    return TRUE;
}

// The low 32 bits of the pointer-sized word: a colour, a mask or a real's bits.
GeUInt32 ValueBits(void *value)
{
    // On a 64-bit build the high half of the word is dropped, so callers must put the 32-bit value
    // in the low bits.
    return (GeUInt32)(GeUIntPtr)value;
}
} // namespace
