// d3d9texstage.cpp - binding rasters and textures to the texture stages: the
// stage records remember what is bound, a texture brings its own addressing,
// filtering and anisotropy, and stage 0's raster decides texture alpha, which
// alpha blending follows while vertex alpha is off.
#include "driver/d3d9/d3d9gerendstate.h"

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "geraster.h"
#include "getexture.h"

// Module state.
namespace
{
// Offset of the texture's anisotropy byte; 0 while no texture carries one.
GeInt32 anisotTextureOffset;

// Binds rasters and textures to texture stages and keeps a per-stage record of the raster,
// addressing, filter and anisotropy last sent, so device and sampler calls are made only when a
// value changes. GeD3D9SetTexture reads a texture's addressing and filter mode. Once
// _geD3D9SetTextureAnisotropyOffset has given it a byte offset, it also reads the texture's
// anisotropy. It then binds the texture's raster through _geD3D9GESetRasterStage. Binding or
// clearing stage 0 goes through SetTextureAlpha, which records whether the raster has alpha and
// switches device alpha blending to match only while vertex alpha blending is off.
void SetTextureAlpha(BOOL hasAlpha);
BOOL IsPowerOfTwo(GeInt32 value);
} // namespace

BOOL _geD3D9GESetRasterStage(GeRaster *raster, GeUInt32 stage)
{
    // The compile-time bound is asserted and refused. A stage the card lacks is reported and also
    // refused; for example, stage 4 on a card with 4 blend stages reports 5 stages in use.
    if (!(stage < GED3D9_MAX_TEXTURE_STAGES))
    {
        GED3D9ASSERTTEXT("stage < GED3D9_MAX_TEXTURE_STAGES");
        return FALSE;
    }
    if (stage >= _GeD3D9DeviceCaps.MaxTextureBlendStages)
    {
        GEMESSAGE("You are using %d stages. This video card only supports %d stages.", (int)(stage + 1),
                  (int)_GeD3D9DeviceCaps.MaxTextureBlendStages);
        return FALSE;
    }
    GeD3D9RasterExt *rasExt = NULL;
    // A raster without a texture is only asserted; it is still recorded and the stage gets no
    // texture.
    if (raster != NULL)
    {
        rasExt = GED3D9RASTEREXT(raster);
        if (!(rasExt->texture != NULL))
        {
            GED3D9ASSERTTEXT("rasExt->texture != NULL");
        }
    }
    // Stage 0 updates texture alpha on every call, even when the raster is already bound, and a
    // NULL raster counts as no alpha.
    if (stage == 0)
    {
        SetTextureAlpha(rasExt != NULL && rasExt->alpha);
    }
    GeD3D9StageRenderState *st = &_geD3D9EngineRenderState.stages[stage];
    // The device is called only when the raster differs from the recorded one, so binding the same
    // raster again costs nothing.
    if (raster != st->raster)
    {
        st->raster = raster;
        if (raster == NULL || rasExt->texture == NULL)
        {
            GED3D9CHECK(_GeD3DDevice->SetTexture(stage, NULL), "IDirect3DDevice9_SetTexture(_GeD3DDevice, stage, NULL)");
        }
        else
        {
            GED3D9CHECK(_GeD3DDevice->SetTexture(stage, (IDirect3DBaseTexture9 *)rasExt->texture),
                        "IDirect3DDevice9_SetTexture(_GeD3DDevice, stage, (LPDIRECT3DBASETEXTURE9)(rasExt->texture))");
            // Paletted rasters also select their palette by its global index.
            if (rasExt->palette != NULL)
            {
                GED3D9CHECK(_GeD3DDevice->SetCurrentTexturePalette(rasExt->palette->globalindex),
                            "IDirect3DDevice9_SetCurrentTexturePalette(_GeD3DDevice, rasExt->palette->globalindex)");
            }
        }
    }
    return TRUE;
}

// Returns the recorded raster, not a device query, or NULL for an out-of-range stage.
GeRaster *_geD3D9GEGetRasterStage(GeUInt32 stage)
{
    if (!(stage < GED3D9_MAX_TEXTURE_STAGES))
    {
        GED3D9ASSERTTEXT("stage < GED3D9_MAX_TEXTURE_STAGES");
        return NULL;
    }
    return _geD3D9EngineRenderState.stages[stage].raster;
}

BOOL GeD3D9SetTexture(GeTexture *texture, GeUInt32 stage)
{
    if (!(stage < GED3D9_MAX_TEXTURE_STAGES))
    {
        GED3D9ASSERTTEXT("stage < GED3D9_MAX_TEXTURE_STAGES");
        return FALSE;
    }
    GeD3D9StageRenderState *st = &_geD3D9EngineRenderState.stages[stage];
    // A NULL texture clears stage 0's texture alpha and unbinds the stage, calling the device only
    // if a raster was recorded.
    if (texture == NULL)
    {
        if (stage == 0)
        {
            SetTextureAlpha(FALSE);
        }
        if (st->raster != NULL)
        {
            st->raster = NULL;
            GED3D9CHECK(_GeD3DDevice->SetTexture(stage, NULL), "IDirect3DDevice9_SetTexture(_GeD3DDevice, stage, NULL)");
        }
        return TRUE;
    }

    const GeInt32 addressU = (GeInt32)GeTextureGetAddressingU(texture);
    const GeInt32 addressV = (GeInt32)GeTextureGetAddressingV(texture);
    // An addressing value outside the table's range is skipped and the recorded mode is kept;
    // otherwise the sampler is set only when the value changes.
    if (D3D9AddressModeInRange(addressU) && addressU != st->addressU)
    {
        st->addressU = addressU;
        GeD3D9SetSamplerState(stage, D3DSAMP_ADDRESSU, _geD3D9AddressTable[addressU]);
    }
    if (D3D9AddressModeInRange(addressV) && addressV != st->addressV)
    {
        st->addressV = addressV;
        GeD3D9SetSamplerState(stage, D3DSAMP_ADDRESSV, _geD3D9AddressTable[addressV]);
    }

    GeInt32 mode = (GeInt32)GeTextureGetFilterMode(texture);
    // Anisotropy is one byte at the registered offset into the texture, read only once an offset
    // is set, and sent only when it changes. A value above 1 moves the filter mode seven entries
    // along the filter table; for example, mode 2 with anisotropy 4 becomes 9.
    if (anisotTextureOffset > 0)
    {
        const GeUInt32 anisotropy = *((const GeUInt8 *)texture + anisotTextureOffset);
        if (anisotropy != st->maxAnisotropy)
        {
            st->maxAnisotropy = anisotropy;
            GeD3D9SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, anisotropy);
        }
        if (anisotropy > 1)
        {
            mode += 7;
        }
    }
    // A mode outside the table, including one pushed past its end by the anisotropy step, leaves
    // the filters as they were.
    if (mode >= 0 && mode < NUMFILTERTABLEENTRIES && mode != st->filter)
    {
        st->filter = mode;
        const GeD3D9FilterPair *pair = &_geD3D9FilterTable[mode];
        // An anisotropic entry sets the minify filter to anisotropic. The magnify filter is
        // anisotropic only if the caps allow it, otherwise linear. Other entries use one filter
        // for both.
        if (pair->minMag == D3DTEXF_ANISOTROPIC)
        {
            GeD3D9SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
            GeD3D9SetSamplerState(stage, D3DSAMP_MAGFILTER,
                                  (_GeD3D9DeviceCaps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC)
                                      ? D3DTEXF_ANISOTROPIC
                                      : D3DTEXF_LINEAR);
        }
        else
        {
            GeD3D9SetSamplerState(stage, D3DSAMP_MINFILTER, pair->minMag);
            GeD3D9SetSamplerState(stage, D3DSAMP_MAGFILTER, pair->minMag);
        }
        GeD3D9SetSamplerState(stage, D3DSAMP_MIPFILTER, pair->mip);
    }

    GeRaster *raster = GeTextureGetRaster(texture);
    // Binding goes through the raster path, so stage 0's texture alpha and the palette are handled
    // there as well.
    _geD3D9GESetRasterStage(raster, stage);
    // This is only a warning. For example, a 640 × 512 raster with wrap addressing is reported
    // because 640 is not a power of two, while clamp on both axes passes.
    if (raster != NULL && !(addressU == geTEXTUREADDRESSCLAMP && addressV == geTEXTUREADDRESSCLAMP) &&
        (!IsPowerOfTwo(GeRasterGetWidth(raster)) || !IsPowerOfTwo(GeRasterGetHeight(raster))))
    {
        GEMESSAGE("'%s' has non power of 2 dimensions but is using an addressing mode different than "
                  "geTEXTUREADDRESSCLAMP, which is not supported.",
                  GeTextureGetName(texture));
    }
    return TRUE;
}

// A zero or negative offset is asserted and ignored, keeping any earlier offset.
void _geD3D9SetTextureAnisotropyOffset(GeInt32 offset)
{
    if (!(offset > 0))
    {
        GED3D9ASSERTTEXT("anisotTextureOffset > 0");
        return;
    }
    anisotTextureOffset = offset;
}

namespace
{
// Stage 0's raster decides texture alpha; blending follows while vertex alpha
// is off.
void SetTextureAlpha(BOOL hasAlpha)
{
    GeD3D9EngineRenderState *es = &_geD3D9EngineRenderState;
    // Compares as truth values, so any nonzero BOOL equals TRUE, and nothing is done when the
    // state is unchanged.
    if ((es->textureAlphaBlendEnable != FALSE) == (hasAlpha != FALSE))
    {
        return;
    }
    es->textureAlphaBlendEnable = hasAlpha ? TRUE : FALSE;
    // While vertex alpha blending is on, the device blend state is left alone and only the
    // recorded texture alpha changes.
    if (!es->vertexAlphaBlendEnable)
    {
        D3D9SetAlphaBlending(es->textureAlphaBlendEnable);
    }
}

// Clearing the lowest set bit leaves zero only when a single bit is set: 64 & 63 = 0 gives true
// and 96 & 95 = 64 gives false. Zero and negative values give false.
BOOL IsPowerOfTwo(GeInt32 value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace
