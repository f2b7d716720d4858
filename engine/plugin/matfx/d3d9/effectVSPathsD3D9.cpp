// effectVSPathsD3D9.cpp - the environment-map and dual-texture paths for
// meshes transformed by generated vertex shaders: the shader makes the
// texture coordinates (environment and animated ones included), so these
// paths only bind textures, choose the stages and the passes, and ask the
// shader cache for the variant a second pass needs, which then stays the
// mesh's shader.
#include "driver/d3d9/d3d9formatsearch.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "plugin/matfx/d3d9/effectStagesD3D9.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderconstants.h"

static void MatFXUseDerivedShader(GxD3D9InstanceData *mesh, GpD3D9VertexShaderDesc desc,
                                  GeUInt32 numTexCoords, GeUInt32 effect,
                                  GpD3D9VertexShaderDispatch *dispatch);
static void MatFXConvertPalettised(GeTexture *base, GeTexture *other);

void _gpMatFXD3D9VertexShaderAtomicEnvRender(const GxD3D9ResEntryHeader *header,
                                             GxD3D9InstanceData *mesh, GeTexture *baseTexture,
                                             GeTexture *envTexture,
                                             const GpD3D9VertexShaderDesc *desc)
{
    const GpMatFXEnvMapData *env = &_gpMatFXMaterialData(mesh->material)->slot[0].data.envMap;
    const GeUInt32 c = _gpMatFXEnvCoefficientByte(env->coef);
    const GeUInt32 numTexCoords = GpD3D9VSDescGet(*desc, GpD3D9VSField::numTexCoords);
    // The base texture is bound only when the shader outputs at least one coordinate set, because
    // stage 0 has nothing to sample with otherwise; with no coordinates stage 0 falls back to
    // diffuse only.
    GeTexture *base = (numTexCoords && baseTexture) ? baseTexture : NULL;
    GeD3D9SetTexture(base, 0);
    if (base)
        MatFXConvertPalettised(base, envTexture);

    // One pass where the frame buffer's alpha does not depend on the
    // surface's own, and the environment has no alpha of its own: without
    // pixel shaders the other case takes two passes.
    const BOOL opaque = !mesh->vertexAlpha && mesh->material->color.alpha == 255 &&
                        !(base && _geD3D9TextureHasAlpha(base));
    // When this is TRUE, the environment is added in the same pass as the base. An example is a
    // material that uses frame-buffer alpha with an environment texture that has no alpha.
    // Otherwise the base is drawn first and the environment is added in a second blended pass.
    const BOOL twoStages = (env->useFrameBufferAlpha || opaque) && !_geD3D9TextureHasAlpha(envTexture);
    _geD3D9SetPixelShader(NULL);
    if (base)
        _gpMatFXStageModulatedBase();
    else
        _gpMatFXStageDiffuseOnly();
    _geD3D9SetVertexShader(mesh->vertexShader);

    if (twoStages)
    {
        // With coordinates, the environment goes on stage 1 over the modulated base (CURRENT).
        // Without them it goes on stage 0 over the vertex colour (DIFFUSE).
        const GeUInt32 stage = numTexCoords ? 1 : 0;
        const GeUInt32 under = numTexCoords ? D3DTA_CURRENT : D3DTA_DIFFUSE;
        GeD3D9SetTexture(envTexture, stage);
        // At full strength a plain ADD gives texture + under. Below that, MULTIPLYADD gives arg0 +
        // arg1 x arg2, which is under + texture x factor, so 64 adds about a quarter of the
        // environment.
        if (c == 255)
            _gpMatFXStageSet(stage, D3DTOP_ADD, D3DTA_TEXTURE, under, 0, 0, 0);
        else
        {
            GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, c * 0x01010101u);
            GeD3D9SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
            GeD3D9SetTextureStageState(stage, D3DTSS_COLORARG0, under);
            GeD3D9SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            GeD3D9SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        }
        if (numTexCoords)
        {
            // Stage 1 passes stage 0's alpha through unchanged, so the environment never changes
            // the surface's alpha.
            GeD3D9SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            GeD3D9SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        }
        _gpMatFXD3D9DrawMesh(header, mesh);
        // Stage 1 is unbound and stages 1 and 2 are switched off, so later draws see only stage 0.
        if (numTexCoords)
        {
            GeD3D9SetTexture(NULL, 1);
            _gpMatFXStagesDisable(1);
        }
        return;
    }

    // This is the two-pass path. The base is drawn first. The cache then gives a variant with no
    // coordinate sets and the ENVMAP effect, which stays the mesh's shader for later draws.
    _gpMatFXD3D9DrawMesh(header, mesh);
    GpD3D9VertexShaderDispatch dispatch;
    MatFXUseDerivedShader(mesh, *desc, 0, geD3D9VERTEXSHADEREFFECT_ENVMAP, &dispatch);
    GeD3D9SetTexture(envTexture, 0);
    DWORD fog = FALSE;
    // Fog is read from the current render state so the environment pass can keep it, with black
    // fog.
    GeD3D9GetRenderState(D3DRS_FOGENABLE, &fog);
    _gpMatFXEnvPass(header, mesh, c, fog != FALSE);
    // After the environment pass, stage 0 is left with its texture transform off and coordinate
    // set 0, ready for the draws that follow.
    GeD3D9SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    GeD3D9SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
}

void _gpMatFXD3D9VertexShaderAtomicDualRender(const GxD3D9ResEntryHeader *header,
                                              GxD3D9InstanceData *mesh, GeTexture *baseTexture,
                                              GeTexture *dualTexture,
                                              const GpD3D9VertexShaderDesc *desc,
                                              const GpD3D9VertexShaderDispatch *dispatch)
{
    const GpMatFXMaterialData *data = _gpMatFXMaterialData(mesh->material);
    // For the DUALUVTRANSFORM kind, slot 0 holds the UV transforms and slot 1 holds the dual data.
    // For DUAL, the dual data is in slot 0.
    const BOOL withUV = data->flags == gpMATFXEFFECTDUALUVTRANSFORM;
    const GpMatFXDualData *dual = &data->slot[withUV ? 1 : 0].data.dual;
    const GpMatFXUVAnimData *uv = withUV ? &data->slot[0].data.uvAnim : NULL;
    // The base transform is loaded into the current shader's constants before the first draw.
    if (uv)
        _gpD3DVertexShaderSetUVAnimMatrix(uv->baseTransform, dispatch);
    const GeUInt32 numTexCoords = GpD3D9VSDescGet(*desc, GpD3D9VSField::numTexCoords);
    GeTexture *base = numTexCoords ? baseTexture : NULL;
    GeD3D9SetTexture(base, 0);
    if (numTexCoords)
        _gpMatFXStageModulatedBase();
    else
        _gpMatFXStageDiffuseOnly();

    // The shader makes every set of coordinates, so each pair's one-pass
    // form is used whatever the device reports.
    static const MatFXDualAbilities shaderAbilities = {FALSE, TRUE, TRUE, TRUE, FALSE};
    const GeInt32 src = dual->srcBlendMode, dst = dual->dstBlendMode;
    // With a UV transform the pair always takes two passes. Otherwise _gpMatFXDualSinglePass
    // decides, given the shader's fixed abilities.
    const BOOL onePass = !withUV && _gpMatFXDualSinglePass(base, dualTexture, src, dst, &shaderAbilities);
    if (onePass)
    {
        if (base)
            MatFXConvertPalettised(base, dualTexture);
        // With one coordinate set, the cache's DUALREPLICATE variant with the same set becomes the
        // mesh's shader.
        if (numTexCoords == 1)
        {
            GpD3D9VertexShaderDispatch replicate;
            MatFXUseDerivedShader(mesh, *desc, numTexCoords, geD3D9VERTEXSHADEREFFECT_DUALREPLICATE,
                                  &replicate);
        }
    }
    _geD3D9SetPixelShader(NULL);
    _gpMatFXD3D9DrawMesh(header, mesh);
    if (onePass)
    {
        GeD3D9SetTexture(NULL, 1);
        _gpMatFXStagesDisable(1);
        return;
    }

    // The dual texture blended over the base in a second pass.
    GeD3D9SetTexture(dualTexture, 0);
    // Zero or one coordinate sets give NONE, or UVANIM with transforms. More give DUAL, or
    // DUALUVANIM: two sets with transforms pick DUALUVANIM.
    GeUInt32 effect = numTexCoords <= 1 ? geD3D9VERTEXSHADEREFFECT_NONE : geD3D9VERTEXSHADEREFFECT_DUAL;
    if (uv)
        effect = numTexCoords <= 1 ? geD3D9VERTEXSHADEREFFECT_UVANIM : geD3D9VERTEXSHADEREFFECT_DUALUVANIM;
    GpD3D9VertexShaderDispatch derived;
    MatFXUseDerivedShader(mesh, *desc, numTexCoords, effect, &derived);
    // The dual transform is loaded into the variant's own constants, after the switch from the
    // base shader.
    if (uv)
        _gpD3DVertexShaderSetUVAnimMatrix(uv->dualTransform, &derived);
    MatFXSavedPass saved;
    // Fog for the pass comes from the descriptor's fog mode, not from the device state.
    _gpMatFXPassBegin(&saved, src, dst, GpD3D9VSDescGet(*desc, GpD3D9VSField::fogMode) != 0);
    // The three multiplicative pairs are drawn with alpha test off. _gpMatFXPassEnd restores it
    // from the saved state.
    if ((src == MATFXBLENDDESTCOLOR && dst == MATFXBLENDZERO) ||
        (src == MATFXBLENDZERO && dst == MATFXBLENDSRCCOLOR) ||
        (src == MATFXBLENDDESTCOLOR && dst == MATFXBLENDSRCCOLOR))
        GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    if (saved.fog)
    {
        // For an additive blend, black fog adds nothing. For a multiplicative blend, white fog
        // multiplies by one. The saved colour is restored afterwards.
        if (dst == MATFXBLENDONE)
            GeD3D9SetRenderState(D3DRS_FOGCOLOR, 0);
        else if (src == MATFXBLENDDESTCOLOR || dst == MATFXBLENDSRCCOLOR)
            GeD3D9SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFFu);
    }
    _gpMatFXD3D9DrawMesh(header, mesh);
    _gpMatFXPassEnd(&saved);
}

void _gpMatFXD3D9VertexShaderAtomicBumpMapRender(const GxD3D9ResEntryHeader *header,
                                                 GxD3D9InstanceData *mesh, GeTexture * /*baseTexture*/,
                                                 GeTexture *bumpedTexture, GeTexture *envTexture)
{
    const MatFXPixelShaders &shaders = _gpMatFXPixelShaders;
    // Returns at once unless a pixel shader exists: the environment one for a bump with an
    // environment, or the plain bump one.
    GECHECK((envTexture && shaders.BumpEnvMapPixelShader) || shaders.BumpMapPixelShader, );
    GeD3D9SetTexture(bumpedTexture, 0);
    _geD3D9SetVertexShader(mesh->vertexShader);
    // FALSE: the vertex shader makes the environment coordinates, so no environment matrix is set
    // here.
    _gpMatFXBumpShaderPass(header, mesh, bumpedTexture, envTexture, FALSE);
}

// ---------------------------------------------------------------------------
// Internal helpers

// The cache's shader for the mesh's descriptor with other coordinate sets
// and effect; it stays the mesh's shader.
static void MatFXUseDerivedShader(GxD3D9InstanceData *mesh, GpD3D9VertexShaderDesc desc,
                                  GeUInt32 numTexCoords, GeUInt32 effect,
                                  GpD3D9VertexShaderDispatch *dispatch)
{
    // desc is a copy, so the caller's descriptor keeps its own coordinate count and effect.
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numTexCoords, numTexCoords);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, effect);
    // The variant replaces the mesh's shader, so every later draw of this mesh uses it.
    mesh->vertexShader = _gpD3D9GetVertexShader(&desc, dispatch);
    _geD3D9SetVertexShader(mesh->vertexShader);
}

// Two different palettised textures cannot share the device's palette.
static void MatFXConvertPalettised(GeTexture *base, GeTexture *other)
{
    // Only the other texture's raster is converted, and only when it differs from the base and
    // both are 8-bit palettised.
    if (base != other && (GeRasterGetFormat(GeTextureGetRaster(base)) & geRASTERFORMATPAL8) &&
        (GeRasterGetFormat(GeTextureGetRaster(other)) & geRASTERFORMATPAL8))
        _geD3D9RasterConvertToNonPalettized(GeTextureGetRaster(other));
}
