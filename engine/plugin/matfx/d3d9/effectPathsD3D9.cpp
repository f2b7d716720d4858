// effectPathsD3D9.cpp - the fixed-function render paths of the dual-texture
// and environment-map effects: one pass over several texture stages where
// the device can (checked once with ValidateDevice where that is doubtful),
// else two blended passes; and the texture-coordinate generation of
// environment maps (sphere maps from camera-space normals, cube maps from
// camera-space reflection vectors). Every state a second pass changes is
// saved and restored after it, alpha testing included.
#include <cmath>

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9formatsearch.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rasterops.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "gecamera.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "plugin/matfx/d3d9/effectStagesD3D9.h"
#include "world/bageomet.h"

// A mesh counts as textured when it has either set of texture coordinates; with neither flag set,
// no base texture is bound.
#define MATFXTEXTURED (gpWORLDTEXTURED | gpWORLDTEXTURED2)

static BOOL MatFXValidateOnePass(void);
static BOOL MatFXFogEnabled(void);

// The sphere map: a camera-space normal n to (0.5 n.x + 0.5, 0.5 - 0.5 n.y).
static const D3DMATRIX sphereMapMatrix = {{{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 0}}};

// Draws a mesh with a base texture and a second ("dual") texture, combined by the material's
// source and destination blend pair. Without a usable dual texture it falls back to the default
// render. When the device has two texture units and _gpMatFXDualSinglePass accepts the pair, both
// textures go through the stages in one draw. Otherwise the mesh is drawn once as set up for the
// base and again with the dual texture blended over it.
void _gpMatFXD3D9AtomicMatFXDualPassRender(const GxD3D9ResEntryHeader *header,
                                           const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                           GeTexture *baseTexture, GeTexture *dualTexture)
{
    if (!dualTexture || !GeTextureGetRaster(dualTexture))
    {
        _gpMatFXD3D9AtomicMatFXDefaultRender(header, mesh, flags, baseTexture);
        return;
    }
    const GpMatFXMaterialData *data = _gpMatFXMaterialData(mesh->material);
    // With the dual-UV-transform flag, the material keeps its UV animation in slot 0 and the dual
    // data in slot 1. Any other flag value reads the dual data from slot 0 and applies no texture
    // matrices.
    const BOOL withUV = data->flags == gpMATFXEFFECTDUALUVTRANSFORM;
    const GpMatFXDualData *dual = &data->slot[withUV ? 1 : 0].data.dual;
    const GpMatFXUVAnimData *uv = withUV ? &data->slot[0].data.uvAnim : NULL;
    const GeInt32 src = dual->srcBlendMode;
    const GeInt32 dst = dual->dstBlendMode;

    GeTexture *base = (flags & MATFXTEXTURED) ? baseTexture : NULL;
    GeD3D9SetTexture(base, 0);
    if (base)
        _gpMatFXStageModulatedBase();
    else
        _gpMatFXStageDiffuseOnly();
    if (uv)
        _gpMatFXApplyAnimTextureMatrix(0, uv->baseTransform);
    // Direct3D 9 has one current texture palette shared by all stages, so two different 8-bit
    // palettized textures cannot both be sampled correctly; the dual raster is converted to a
    // non-palettized format.
    if (base && base != dualTexture &&
        (GeRasterGetFormat(GeTextureGetRaster(base)) & geRASTERFORMATPAL8) &&
        (GeRasterGetFormat(GeTextureGetRaster(dualTexture)) & geRASTERFORMATPAL8))
        _geD3D9RasterConvertToNonPalettized(GeTextureGetRaster(dualTexture));

    // Only fixed-function stages are used from here on, and a bound pixel shader would take their
    // place.
    _geD3D9SetPixelShader(NULL);
    // The first field is true only when the device reports exactly three blend stages, the second
    // when it reports three or more.
    const MatFXDualAbilities abilities = {
        _gpMatFXD3D9Caps.maxTextureBlendStages == 3, _gpMatFXD3D9Caps.maxTextureBlendStages >= 3,
        _gpMatFXD3D9Caps.modulate2x, _gpMatFXD3D9Caps.multiplyAdd, _gpMatFXD3D9Caps.validateModulate2x};
    // One draw. Without a second coordinate set, stage 1 reads set 0 for this draw and is pointed
    // back at set 1 afterwards.
    if (_gpMatFXD3D9Caps.twoTextures && _gpMatFXDualSinglePass(base, dualTexture, src, dst, &abilities))
    {
        if (!(flags & gpWORLDTEXTURED2))
            GeD3D9SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        if (uv)
            _gpMatFXApplyAnimTextureMatrix(1, uv->dualTransform);
        _gpMatFXD3D9DrawMesh(header, mesh);
        // Stage 1's texture is unbound, stage 0 gets the base set-up again and stages 1 and 2 are
        // disabled, because _gpMatFXDualSinglePass may have rebound stage 0 and programmed stages
        // 1 and 2 for this draw alone.
        GeD3D9SetTexture(NULL, 1);
        _gpMatFXStageModulatedBase();
        _gpMatFXStagesDisable(1);
        if (!(flags & gpWORLDTEXTURED2))
            GeD3D9SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    }
    else
    {
        // Two passes: the first draw uses stage 0 as set above. Then the dual texture replaces the
        // base on stage 0 and is drawn again, blended with the pair over the first result.
        _gpMatFXD3D9DrawMesh(header, mesh);
        GeD3D9SetTexture(dualTexture, 0);
        if (uv)
            _gpMatFXApplyAnimTextureMatrix(0, uv->dualTransform);
        MatFXSavedPass saved;
        _gpMatFXPassBegin(&saved, src, dst, MatFXFogEnabled());
        // These three pairs combine colours only and never read source alpha, so the dual
        // texture's alpha must not clip pixels through alpha testing; PassEnd restores the saved
        // alpha-test state.
        if ((src == MATFXBLENDDESTCOLOR && dst == MATFXBLENDZERO) ||
            (src == MATFXBLENDZERO && dst == MATFXBLENDSRCCOLOR) ||
            (src == MATFXBLENDDESTCOLOR && dst == MATFXBLENDSRCCOLOR))
            GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        // Fog pulls each pixel toward the fog colour, and the second pass would apply it again
        // over the already fogged first draw. A black fog colour makes a fogged additive pass add
        // nothing. A white one makes a fogged multiplicative pass multiply by one.
        if (saved.fog)
        {
            if (dst == MATFXBLENDONE)
                GeD3D9SetRenderState(D3DRS_FOGCOLOR, 0);
            else if (src == MATFXBLENDDESTCOLOR || dst == MATFXBLENDSRCCOLOR)
                GeD3D9SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFFu);
        }
        // A mesh with two coordinate sets maps the dual texture with set 1, so stage 0 reads set 1
        // for this draw only.
        if (flags & gpWORLDTEXTURED2)
            GeD3D9SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
        _gpMatFXD3D9DrawMesh(header, mesh);
        if (flags & gpWORLDTEXTURED2)
            GeD3D9SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        _gpMatFXPassEnd(&saved);
    }
    // The animation matrix may sit on stage 0 or stage 1, depending on which path ran, so
    // transforms on both stages are turned off.
    if (uv)
    {
        GeD3D9SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        GeD3D9SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
}

// Adds an environment map, weighted by the material's coefficient, to a mesh. For slot 0 it also
// draws the base and tries a single draw: a pixel shader when the map has alpha, otherwise stage 1
// adding or multiply-adding the map. Any other slot, and a slot-0 mesh that cannot use one draw,
// gets the map in a blended pass over what is already drawn. Each path resets the stages it used
// before returning.
void _gpMatFXD3D9AtomicMatFXEnvRender(const GxD3D9ResEntryHeader *header,
                                      const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                      GeInt32 slotIndex, GeTexture *baseTexture,
                                      GeTexture *envTexture)
{
    const GpMatFXEnvMapData *env = &_gpMatFXMaterialData(mesh->material)->slot[slotIndex].data.envMap;
    // The coefficient as a byte from 0 to 255; 0 means no visible map.
    const GeUInt32 c = _gpMatFXEnvCoefficientByte(env->coef);
    if (c == 0 || !envTexture || !GeTextureGetRaster(envTexture))
    {
        // For slot 0 the mesh is still drawn without the effect; for any other slot nothing is
        // drawn here.
        if (slotIndex == 0)
            _gpMatFXD3D9AtomicMatFXDefaultRender(header, mesh, flags, baseTexture);
        return;
    }
    _geD3D9SetVertexShader(mesh->vertexShader);
    _geD3D9SetPixelShader(NULL);
    if (slotIndex == 0)
    {
        GeTexture *base = (flags & MATFXTEXTURED) ? baseTexture : NULL;
        GeD3D9SetTexture(base, 0);
        if (base && base != envTexture &&
            (GeRasterGetFormat(GeTextureGetRaster(base)) & geRASTERFORMATPAL8) &&
            (GeRasterGetFormat(GeTextureGetRaster(envTexture)) & geRASTERFORMATPAL8))
            _geD3D9RasterConvertToNonPalettized(GeTextureGetRaster(envTexture));

        // One pass only where the frame buffer's alpha does not depend on the
        // surface's own.
        BOOL multiTexture = FALSE;
        // Material alpha 255 is fully opaque; the base's alpha counts only when a base is bound.
        const BOOL opaque = !mesh->vertexAlpha && mesh->material->color.alpha == 255 &&
                            !(base && _geD3D9TextureHasAlpha(base));
        if ((env->useFrameBufferAlpha || opaque) && _geD3D9TextureHasAlpha(envTexture) &&
            _gpMatFXPixelShaders.EnvMapPixelShader)
        {
            // The environment weighted by its own alpha, in a pixel shader.
            const GeReal coefficients[4] = {env->coef, env->coef, env->coef, env->coef};
            // The coefficient fills all four components of constant register 0.
            _geD3D9SetPixelShaderConstant(0, coefficients, 1);
            // The map takes the stage after the base, or stage 0 when there is none; that stage is
            // reset before returning.
            const GeUInt32 stage = base ? 1 : 0;
            ApplyEnvMapTextureMatrix(envTexture, stage, env->frame);
            _geD3D9SetPixelShader(base ? _gpMatFXPixelShaders.EnvMapPixelShader
                                       : _gpMatFXPixelShaders.EnvMapNoBasePixelShader);
            _gpMatFXD3D9DrawMesh(header, mesh);
            _geD3D9SetPixelShader(NULL);
            _gpMatFXEnvStageReset(stage);
            return;
        }
        // With no alpha in the map, one draw is possible at any coefficient through multiply-add.
        // Plain ADD allows it only at the full coefficient 255, and with a base ADD also needs a
        // device validation that succeeded or is still pending.
        if ((env->useFrameBufferAlpha || opaque) && !_geD3D9TextureHasAlpha(envTexture))
            multiTexture = _gpMatFXD3D9Caps.multiplyAdd ||
                           (c == 255 && (!base || _gpMatFXD3D9Caps.envAddValidated ||
                                         _gpMatFXD3D9Caps.validateEnvAdd));
        if (base)
            _gpMatFXStageModulatedBase();
        else
            _gpMatFXStageDiffuseOnly();
        // Without multitexturing, only the base is drawn here and control falls through to the
        // blended environment pass below.
        if (!multiTexture)
            _gpMatFXD3D9DrawMesh(header, mesh);
        else if (c == 255 && !base)
        {
            ApplyEnvMapTextureMatrix(envTexture, 0, env->frame);
            GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
            _gpMatFXD3D9DrawMesh(header, mesh);
            GeD3D9SetTexture(NULL, 0);
            _gpMatFXEnvStageReset(0);
            return;
        }
        else
        {
            ApplyEnvMapTextureMatrix(envTexture, 1, env->frame);
            // Full coefficient: stage 1 adds the map to the current colour. The first time,
            // ValidateDevice judges this set-up; the answer is stored and never asked again. If it
            // failed, later calls take the two-pass route, while this draw still goes ahead.
            if (c == 255)
            {
                _gpMatFXStageSet(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, 0, 0, 0);
                if (_gpMatFXD3D9Caps.validateEnvAdd)
                {
                    _gpMatFXD3D9Caps.envAddValidated = MatFXValidateOnePass();
                    _gpMatFXD3D9Caps.validateEnvAdd = FALSE;
                }
            }
            else
            {
                // c * 0x01010101 copies the byte into all four channels of the texture factor; for
                // example c = 128 gives 0x80808080, about 0.5 per channel. MULTIPLYADD computes
                // arg0 + arg1 * arg2, here current + map * 0.5.
                GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, c * 0x01010101u);
                GeD3D9SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
                GeD3D9SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
                GeD3D9SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                GeD3D9SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            }
            _gpMatFXD3D9DrawMesh(header, mesh);
            // Stage 1 is emptied and disabled along with stage 2, and its transform and coordinate
            // index are put back, the index to 1.
            GeD3D9SetTexture(NULL, 1);
            _gpMatFXStagesDisable(1);
            GeD3D9SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            GeD3D9SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
            return;
        }
    }

    // The environment added over what is drawn, in a blended pass.
    ApplyEnvMapTextureMatrix(envTexture, 0, env->frame);
    // Reached for any slot other than 0, and for slot 0 when only the base was drawn.
    _gpMatFXEnvPass(header, mesh, c, MatFXFogEnabled());
    _gpMatFXEnvStageReset(0);
}

// Draws the mesh again with the map on stage 0, blended as source times source alpha plus
// destination. At coefficient 255 the stage passes the map's colour and alpha unchanged. Below 255
// the colour is scaled by the coefficient held in the texture factor.
void _gpMatFXEnvPass(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh,
                     GeUInt32 c, BOOL fog)
{
    MatFXSavedPass saved;
    _gpMatFXPassBegin(&saved, MATFXBLENDSRCALPHA, MATFXBLENDONE, fog);
    if (c == 255)
        _gpMatFXStageSet(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
    else
    {
        GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, c * 0x01010101u);
        _gpMatFXStageSet(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
                 D3DTA_TFACTOR);
    }
    // Lighting is read first, switched off for this draw only and written back right after it.
    DWORD lighting = FALSE;
    GeD3D9GetRenderState(D3DRS_LIGHTING, &lighting);
    GeD3D9SetRenderState(D3DRS_LIGHTING, FALSE);
    // A black fog colour makes fogged pixels add nothing, so fog is not applied twice over the
    // earlier draw.
    if (saved.fog)
        GeD3D9SetRenderState(D3DRS_FOGCOLOR, 0);
    _gpMatFXD3D9DrawMesh(header, mesh);
    GeD3D9SetRenderState(D3DRS_LIGHTING, lighting);
    // Stage 0 is returned to modulate operations; below 255 only the second arguments were
    // replaced, and those go back to the diffuse colour.
    if (c == 255)
    {
        GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    else
    {
        GeD3D9SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    _gpMatFXPassEnd(&saved);
}

// Binds an environment texture on a stage and sets how its coordinates are generated; with no
// current camera it returns after binding. A cube texture takes camera-space reflection vectors
// turned into world space. Any other texture is a sphere map from camera-space normals, fixed to
// the camera when frame is NULL and turning with the frame otherwise.
void ApplyEnvMapTextureMatrix(GeTexture *texture, GeUInt32 stage, GeFrame *frame)
{
    GECHECK(texture, );
    GeD3D9SetTexture(texture, stage);
    GeCamera *camera = GeCameraGetCurrentCamera();
    GECHECK(camera, );
    const GeMatrix *cameraMatrix = GeFrameGetLTM(GeCameraGetFrame(camera));
    D3DMATRIX matrix = D3DMATRIX();
    if (_geD3D9RasterIsCubeRaster(GeTextureGetRaster(texture)))
    {
        // Camera-space reflection vectors back to world space.
        const GeV3d rows[3] = {{-cameraMatrix->right.x, -cameraMatrix->right.y, -cameraMatrix->right.z},
                               cameraMatrix->up, cameraMatrix->at};
        // Direct3D multiplies row vectors by the matrix, so row r is where camera axis r lands:
        // the camera's right axis negated, then its up and at axes, with no translation.
        for (int r = 0; r < 3; r++)
        {
            matrix.m[r][0] = rows[r].x;
            matrix.m[r][1] = rows[r].y;
            matrix.m[r][2] = rows[r].z;
        }
        matrix._44 = 1.0f;
        // All three components of the reflection vector feed the cube lookup.
        GeD3D9SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        GeD3D9SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        GeD3D9SetTransform(D3DTS_TEXTURE0 + stage, &matrix);
        return;
    }
    // Two generated components, u and v, for the sphere map.
    GeD3D9SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    GeD3D9SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    if (!frame)
    {
        // Fixed to the camera: a normal facing the viewer, (0, 0, z), lands at the map's centre
        // (0.5, 0.5); (1, 0, 0) gives (1, 0.5) and (0, 1, 0) gives (0.5, 0).
        GeD3D9SetTransform(D3DTS_TEXTURE0 + stage, &sphereMapMatrix);
        return;
    }
    // The map turns with the frame: camera space to the frame's space.
    GeMatrix inverse, turn, sphere, product;
    // The camera matrix times the frame's inverse takes camera space into the frame's space. Its
    // right axis is negated as in the cube case, and its translation is dropped because normals
    // are directions.
    GeMatrixInvert(&inverse, GeFrameGetLTM(frame));
    GeMatrixMultiply(&turn, cameraMatrix, &inverse);
    GeV3dScale(&turn.right, &turn.right, -1.0f);
    turn.pos = {0.0f, 0.0f, 0.0f};
    // The same scale and offset as sphereMapMatrix, built as an engine matrix so it can be
    // combined with the turn.
    GeMatrixSetIdentity(&sphere);
    sphere.right = {0.5f, 0.0f, 0.0f};
    sphere.up = {0.0f, -0.5f, 0.0f};
    sphere.at = {0.0f, 0.0f, 1.0f};
    sphere.pos = {0.5f, 0.5f, 0.0f};
    GeMatrixUpdate(&sphere);
    GeMatrixMultiply(&product, &turn, &sphere);
    // All four rows are copied, pos included, so the product's translation becomes the texture
    // matrix's translation row.
    const GeV3d *axes[4] = {&product.right, &product.up, &product.at, &product.pos};
    for (int r = 0; r < 4; r++)
    {
        matrix.m[r][0] = axes[r]->x;
        matrix.m[r][1] = axes[r]->y;
        matrix.m[r][2] = axes[r]->z;
    }
    matrix._44 = 1.0f;
    GeD3D9SetTransform(D3DTS_TEXTURE0 + stage, &matrix);
}

// ---------------------------------------------------------------------------
// Internal helpers

void _gpMatFXStageSet(GeUInt32 stage, GeUInt32 colorOp, GeUInt32 colorArg1, GeUInt32 colorArg2,
                     GeUInt32 alphaOp, GeUInt32 alphaArg1, GeUInt32 alphaArg2)
{
    // The colour operation is always written. A zero argument leaves that argument as it was, and
    // a zero alpha operation leaves every alpha state untouched.
    GeD3D9SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
    if (colorArg1)
        GeD3D9SetTextureStageState(stage, D3DTSS_COLORARG1, colorArg1);
    if (colorArg2)
        GeD3D9SetTextureStageState(stage, D3DTSS_COLORARG2, colorArg2);
    if (!alphaOp)
        return;
    GeD3D9SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    if (alphaArg1)
        GeD3D9SetTextureStageState(stage, D3DTSS_ALPHAARG1, alphaArg1);
    if (alphaArg2)
        GeD3D9SetTextureStageState(stage, D3DTSS_ALPHAARG2, alphaArg2);
}

// Used to give stage 0 back its plain base set-up after effect stages have changed it.
void _gpMatFXStageModulatedBase(void)
{
    _gpMatFXStageSet(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
             D3DTA_DIFFUSE);
}

// Used when no base texture is bound on stage 0.
void _gpMatFXStageDiffuseOnly(void)
{
    _gpMatFXStageSet(0, D3DTOP_SELECTARG2, 0, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, 0, D3DTA_DIFFUSE);
}

// Stages from first to 2 off, colour and alpha.
void _gpMatFXStagesDisable(GeUInt32 first)
{
    // Stage 2 is the highest stage these paths program.
    for (GeUInt32 stage = first; stage <= 2; stage++)
    {
        GeD3D9SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        GeD3D9SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

// Sets up the one-pass form of a blend pair over stage 0 (already set for
// the base); FALSE when the pair needs two passes on this device.
BOOL _gpMatFXDualSinglePass(GeTexture *base, GeTexture *dual, GeInt32 src, GeInt32 dst,
                            const MatFXDualAbilities *abilities)
{
    const BOOL threeStages = abilities->exactlyThreeStages;
    // Both pairs multiply the frame buffer by the dual texture, so one draw needs a
    // texture-times-current stage.
    if ((src == MATFXBLENDDESTCOLOR && dst == MATFXBLENDZERO) ||
        (src == MATFXBLENDZERO && dst == MATFXBLENDSRCCOLOR))
    {
        // With no base, the dual texture simply takes the base's place on stage 0.
        if (!base)
        {
            GeD3D9SetTexture(dual, 0);
            _gpMatFXStageModulatedBase();
            return TRUE;
        }
        GeD3D9SetTexture(dual, 1);
        // On a device with exactly three stages, stage 0 only selects the base and stage 2 applies
        // the vertex colour after the dual texture. On other devices, stage 0 keeps the set-up the
        // caller made.
        if (threeStages)
        {
            _gpMatFXStageSet(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
            _gpMatFXStageSet(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_DIFFUSE,
                     D3DTA_CURRENT);
        }
        _gpMatFXStageSet(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG2, 0, D3DTA_CURRENT);
        return TRUE;
    }
    // Alpha blend: the dual texture over the base, weighted by the dual's alpha.
    if (src == MATFXBLENDSRCALPHA && dst == MATFXBLENDINVSRCALPHA)
    {
        if (!base)
        {
            // BLENDTEXTUREALPHA gives texture * a + white * (1 - a), with white from the texture
            // factor, so a fully transparent texel leaves only the vertex colour after stage 1.
            GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
            GeD3D9SetTexture(dual, 0);
            _gpMatFXStageSet(0, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2,
                     D3DTA_TEXTURE, D3DTA_TFACTOR);
            _gpMatFXStageSet(1, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_DIFFUSE,
                     D3DTA_CURRENT);
            return TRUE;
        }
        // With a base, this pair needs three stages: select, blend and vertex colour.
        if (!abilities->threeStages)
            return FALSE;
        GeD3D9SetTexture(dual, 1);
        _gpMatFXStageSet(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
        // The surface keeps the base's alpha, as the blended second pass
        // leaves it: a half-transparent decal must not make it see-through.
        _gpMatFXStageSet(1, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG2, 0,
                 D3DTA_CURRENT);
        _gpMatFXStageSet(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_DIFFUSE,
                 D3DTA_CURRENT);
        return TRUE;
    }
    // DESTCOLOR times source plus SRCCOLOR times destination is 2 * source * destination, which
    // MODULATE2X reproduces; for example, a mid-grey 0.5 gives 2 * 0.5 * d = d, leaving the base
    // unchanged.
    if (src == MATFXBLENDDESTCOLOR && dst == MATFXBLENDSRCCOLOR)
    {
        if (!abilities->modulate2x)
            return FALSE;
        if (!base)
        {
            GeD3D9SetTexture(dual, 0);
            _gpMatFXStageSet(0, D3DTOP_MODULATE2X, 0, 0, D3DTOP_SELECTARG2, 0, D3DTA_DIFFUSE);
        }
        else
        {
            GeD3D9SetTexture(dual, 1);
            _gpMatFXStageSet(1, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG2, 0,
                     D3DTA_CURRENT);
            if (threeStages)
            {
                _gpMatFXStageSet(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
                _gpMatFXStageSet(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_MODULATE,
                         D3DTA_DIFFUSE, D3DTA_CURRENT);
            }
        }
        if (!abilities->validate)
            return TRUE;
        // Validation runs at most once, because the pending flag is cleared before the device is
        // asked.
        _gpMatFXD3D9Caps.validateModulate2x = FALSE;
        if (MatFXValidateOnePass())
            return TRUE;
        // The device cannot: two passes from now on.
        _gpMatFXD3D9Caps.modulate2x = FALSE;
        // Stage 0 gets the base back and stages 1 and 2 are switched off, so the caller's two-pass
        // route starts from the plain base set-up.
        GeD3D9SetTexture(base, 0);
        _gpMatFXStageModulatedBase();
        _gpMatFXStagesDisable(1);
        GeD3D9SetTexture(NULL, 1);
        return FALSE;
    }
    if (src == MATFXBLENDONE && dst == MATFXBLENDONE)
    {
        if (!base)
        {
            GeD3D9SetTexture(dual, 0);
            GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            _gpMatFXStageSet(1, D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG2, 0, D3DTA_CURRENT);
            return TRUE;
        }
        // With a base, one draw needs MULTIPLYADD to give current + dual * vertex colour; devices
        // without it take two passes.
        if (!abilities->multiplyAdd)
            return FALSE;
        GeD3D9SetTexture(dual, 1);
        GeD3D9SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
        GeD3D9SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
        GeD3D9SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        GeD3D9SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        GeD3D9SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        GeD3D9SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        return TRUE;
    }
    // Destination scaled by source alpha: ALPHAREPLICATE spreads the dual's alpha into its colour
    // channels, so an alpha of 0.25 darkens to a quarter.
    if (src == MATFXBLENDZERO && dst == MATFXBLENDSRCALPHA)
    {
        if (!base)
        {
            GeD3D9SetTexture(dual, 0);
            _gpMatFXStageSet(0, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE,
                     D3DTOP_SELECTARG2, 0, D3DTA_DIFFUSE);
            return TRUE;
        }
        GeD3D9SetTexture(dual, 1);
        _gpMatFXStageSet(1, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_CURRENT,
                 D3DTOP_SELECTARG2, 0, D3DTA_CURRENT);
        if (threeStages)
        {
            _gpMatFXStageSet(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
            _gpMatFXStageSet(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_DIFFUSE,
                     D3DTA_CURRENT);
        }
        return TRUE;
    }
    // Any other pair is drawn in two passes.
    return FALSE;
}

static BOOL MatFXFogEnabled(void)
{
    DWORD fog = FALSE;
    GeD3D9GetRenderState(D3DRS_FOGENABLE, &fog);
    return fog != FALSE;
}

// Whether the device draws the pending set-up in one pass.
static BOOL MatFXValidateOnePass(void)
{
    // Render states are cached, so the pending set-up is flushed to the device before
    // ValidateDevice judges it.
    _geD3D9RenderStateFlushCache();
    DWORD passes = 0;
    // TRUE only when validation succeeds and reports exactly one pass.
    return SUCCEEDED(_GeD3DDevice->ValidateDevice(&passes)) && passes == 1;
}

// A blended pass over what is drawn: vertex alpha on, the blend set, Z
// writes off; everything it changes is kept for PassEnd.
void _gpMatFXPassBegin(MatFXSavedPass *saved, GeInt32 src, GeInt32 dst, BOOL fog)
{
    if (!_geD3D9RenderStateIsVertexAlphaEnable())
        _geD3D9RenderStateVertexAlphaEnable(TRUE);
    // Alpha test, blend pair and Z write are read before they change, so PassEnd can put them
    // back.
    GeD3D9GetRenderState(D3DRS_ALPHATESTENABLE, &saved->alphaTest);
    GeRenderStateGet(geRENDERSTATESRCBLEND, &saved->srcBlend);
    GeRenderStateGet(geRENDERSTATEDESTBLEND, &saved->dstBlend);
    _geD3D9RenderStateSrcBlend(src);
    _geD3D9RenderStateDestBlend(dst);
    GeD3D9GetRenderState(D3DRS_ZWRITEENABLE, &saved->zWrite);
    GeD3D9SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    saved->fog = fog;
    // The fog colour is saved only when fog is on, since callers change it only then.
    if (saved->fog)
        GeD3D9GetRenderState(D3DRS_FOGCOLOR, &saved->fogColor);
}

// Needs the MatFXSavedPass filled by the matching PassBegin; the fog colour is written back only
// if that call saw fog.
void _gpMatFXPassEnd(const MatFXSavedPass *saved)
{
    if (saved->fog)
        GeD3D9SetRenderState(D3DRS_FOGCOLOR, saved->fogColor);
    GeD3D9SetRenderState(D3DRS_ZWRITEENABLE, saved->zWrite);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, saved->alphaTest);
    _geD3D9RenderStateVertexAlphaEnable(FALSE);
    GeRenderStateSet(geRENDERSTATESRCBLEND, saved->srcBlend);
    GeRenderStateSet(geRENDERSTATEDESTBLEND, saved->dstBlend);
}

// The coefficient x 255 rounded, its low 8 bits; NaN and values beyond any
// integer give 0 rather than an undefined conversion.
GeUInt32 _gpMatFXEnvCoefficientByte(GeReal coefficient)
{
    // In the default rounding mode, 1.0 gives 255; 0.5 gives 127.5, rounded to even as 128; and
    // 2.0 gives 510, whose low 8 bits are 254.
    const double scaled = std::nearbyint((double)coefficient * 255.0);
    if (!std::isfinite(scaled))
        return 0;
    // fmod keeps the value within ±255, so the cast to a 64-bit integer is defined. A negative
    // value keeps its two's-complement low byte; for example, -1.0 gives -255 and then 1.
    return (GeUInt32)(GeInt64)std::fmod(scaled, 256.0) & 0xFFu;
}

// Undoes ApplyEnvMapTextureMatrix on one stage: no texture, no transform, and stage n reads
// coordinate set n again.
void _gpMatFXEnvStageReset(GeUInt32 stage)
{
    GeD3D9SetTexture(NULL, stage);
    GeD3D9SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    GeD3D9SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
}
