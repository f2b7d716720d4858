// effectPipesD3D9.cpp - the effect pipelines on Direct3D 9: made at the
// plugin's first open from the world's atomic and sector all-in-one nodes
// with the instance callback replaced (tangents for bump maps drawn by pixel
// shaders) and the render callback replaced (each mesh drawn by the path of
// its material's effect kind); the device capabilities those paths consult;
// and the set-up hooks of this platform.
#include "plugin/matfx/d3d9/effectPipesD3D9.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9dds.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "plcore/gestring.h"
#include "world/bageomet.h"
#include "world/pipe/p2/bapipew.h"
#include "world/pipe/p2/d3d9/d3d9render.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/nodeD3D9AtomicAllInOne.h"
#include "world/pipe/p2/d3d9/nodeD3D9WorldSectorAllInOne.h"

// Module state, valid while the plugin's module is open.
MatFXD3D9Caps _gpMatFXD3D9Caps;
// Both pipelines are made by _gpMatFXPipelinesCreate and set back to NULL by
// _gpMatFXPipelinesDestroy; the setup functions and GpMatFXGetD3D9Pipeline hand these pointers
// out.
static GxPipeline *MatFXAtomicPipe = NULL;
static GxPipeline *MatFXWorldSectorPipe = NULL;
// These hold the all-in-one node's instance callbacks from before they were replaced. The
// replacements always forward to them, so they are filled when each pipeline is made, before
// anything is instanced through it.
static GxD3D9AllInOneInstanceCallBack defaultAtomicInstanceCallback = NULL;
static GxD3D9AllInOneInstanceCallBack defaultSectorInstanceCallback = NULL;

// Size of the buffer that the bump-map texture check formats its error message into, including one
// or two texture names.
#define MATFXCOMPRESSEDMESSAGESIZE 256

static BOOL D3D9AtomicMatFXInstanceCallback(void *object, GxD3D9ResEntryHeader *header,
                                            BOOL reinstance);
static BOOL D3D9WorldSectorMatFXInstanceCallback(void *object, GxD3D9ResEntryHeader *header,
                                                 BOOL reinstance);
static GxPipeline *MatFXPipelineCreate(GxNodeDefinition *definition,
                                       GxD3D9AllInOneInstanceCallBack instanceCallback,
                                       GxD3D9AllInOneInstanceCallBack *savedInstanceCallback);
static void MatFXReadCaps(void);
static BOOL MatFXMeshHasBumpMap(const GxD3D9ResEntryHeader *header);

// The order is the atomic pipeline, then the sector pipeline, then the caps. The replacement
// instance callbacks read _gpMatFXD3D9Caps.usePixelShaders, which is only filled in the last step.
// Failures are caught only by the asserts; the result is TRUE in every case.
BOOL _gpMatFXPipelinesCreate(void)
{
    MatFXAtomicPipe = MatFXPipelineCreate(GxNodeDefinitionGetD3D9AtomicAllInOne(),
                                          D3D9AtomicMatFXInstanceCallback,
                                          &defaultAtomicInstanceCallback);
    GEASSERT(NULL != MatFXAtomicPipe);
    MatFXWorldSectorPipe = MatFXPipelineCreate(GxNodeDefinitionGetD3D9WorldSectorAllInOne(),
                                               D3D9WorldSectorMatFXInstanceCallback,
                                               &defaultSectorInstanceCallback);
    GEASSERT(NULL != MatFXWorldSectorPipe);
    // Besides reading the device caps, this creates the pixel shaders when the device reports
    // version 1.1 or later. _gpMatFXPipelinesDestroy releases them.
    MatFXReadCaps();
    return TRUE;
}

// Each pipeline is destroyed only if it was made. The pointers and saved callbacks are then
// cleared, so a second call destroys no pipeline again. The shader release skips handles that are
// already NULL.
BOOL _gpMatFXPipelinesDestroy(void)
{
    if (MatFXAtomicPipe)
        _gxPipelineDestroy(MatFXAtomicPipe);
    if (MatFXWorldSectorPipe)
        _gxPipelineDestroy(MatFXWorldSectorPipe);
    MatFXAtomicPipe = NULL;
    MatFXWorldSectorPipe = NULL;
    _gpMatFXPixelShadersDestroy();
    defaultAtomicInstanceCallback = NULL;
    defaultSectorInstanceCallback = NULL;
    return TRUE;
}

// A NULL atomic returns NULL through GECHECK. Otherwise the atomic takes the effect pipeline and
// the result of GpAtomicSetPipeline is returned.
GpAtomic *_gpMatFXPipelineAtomicSetup(GpAtomic *atomic)
{
    GECHECK(atomic, NULL);
    return GpAtomicSetPipeline(atomic, MatFXAtomicPipe);
}

// Same as the atomic setup: a NULL sector gives NULL, otherwise the sector's pipeline becomes the
// effect sector pipeline.
GpWorldSector *_gpMatFXPipelineWorldSectorSetup(GpWorldSector *sector)
{
    GECHECK(sector, NULL);
    return GpWorldSectorSetPipeline(sector, MatFXWorldSectorPipe);
}

// Only indices 1 and 2 pass both checks. For example, index 2 passes 0 < 2 and 3 > 2, is not the
// atomic index, and so gives the sector pipeline. Index 0, index 3 or anything beyond gives NULL.
// The assert requires the module to be open.
GxPipeline *GpMatFXGetD3D9Pipeline(GeInt32 index)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(gpNAMATFXD3D9PIPELINE < index, NULL);
    GECHECK(gpMATFXD3D9PIPELINEMAX > index, NULL);
    return index == gpMATFXD3D9ATOMICPIPELINE ? MatFXAtomicPipe : MatFXWorldSectorPipe;
}

// The flags are compared by equality, so only a material whose effect is exactly bump map or
// bump-env map counts. A material with no effect data gives FALSE.
BOOL _geD3D9MaterialMatFXHasBumpMap(const GpMaterial *material)
{
    const GpMatFXMaterialData *data = _gpMatFXMaterialData(material);
    return data && (data->flags == gpMATFXEFFECTBUMPMAP || data->flags == gpMATFXEFFECTBUMPENVMAP);
}

// Asserts that a slot is given, sets no state and always returns TRUE.
BOOL _gpMatFXSetupDualRenderState(GpMatFXEffectSlot *dualSlot, GeInt32 /*renderState*/)
{
    GEASSERT(dualSlot);
    return TRUE;
}

// With no bump texture, the base texture comes back unchanged. Otherwise the mask is built only
// when neither raster is known to be compressed. For example, a compressed base with an
// uncompressed bump texture produces an error naming both textures, and the result is NULL.
GeTexture *_gpMatFXSetupBumpMapTexture(GeTexture *baseTexture, GeTexture *bumpTexture)
{
    if (!bumpTexture)
        return baseTexture;
    // Rasters of another driver carry no compression record.
    const BOOL known = _geD3D9RasterExtOffset >= 0;
    GeChar message[MATFXCOMPRESSEDMESSAGESIZE];
    if (baseTexture)
    {
        // When the raster extension offset is unknown, compression cannot be tested, so the mask
        // is built without the check.
        if (!known || (!GeD3D9RasterIsCompressed(GeTextureGetRaster(baseTexture)) &&
                       !GeD3D9RasterIsCompressed(GeTextureGetRaster(bumpTexture))))
            return _gpMatFXTextureMaskCreate(baseTexture, bumpTexture);
        geSprintf(message,
                   "\n\tThis effect does not support compressed textures.\n\tCheck textures '%s' "
                   "and '%s'.",
                   GeTextureGetName(baseTexture), GeTextureGetName(bumpTexture));
    }
    else
    {
        if (!known || !GeD3D9RasterIsCompressed(GeTextureGetRaster(bumpTexture)))
            return _gpMatFXTextureMaskCreate(NULL, bumpTexture);
        geSprintf(message,
                   "\n\tThis effect does not support compressed textures.\n\tCheck texture '%s'.",
                   GeTextureGetName(bumpTexture));
    }
    _geDebugReport(geDEBUGMESSAGETYPEERROR, __FILE__, __LINE__, "MatFX plugin (BumpMap)", message);
    return NULL;
}

// Streams, indices and the vertex declaration are set once per resource entry, then each mesh is
// drawn by the path of its material's effect. The black state is also decided once per entry.
void _geD3D9AtomicMatFXRenderCallback(GeResEntry *entry, void *object, GeUInt8 type,
                                      GeUInt32 flags)
{
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    _geD3D9EnableClippingIfNeeded(object, type);
    DWORD lighting = FALSE;
    GeD3D9GetRenderState(D3DRS_LIGHTING, &lighting);
    // With lighting off and no prelit colours, stage 0 outputs the texture factor, which is opaque
    // black (alpha 0xFF, colour 0). Every mesh then goes through the black path whatever its
    // effect.
    const BOOL black = !lighting && !(flags & gpGEOMETRYPRELITCOLOURS);
    if (black)
    {
        GeD3D9SetTexture(NULL, 0);
        GeD3D9SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u);
        GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        GeD3D9SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        GeD3D9SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    }
    // An index buffer is set only when the header has one. _gpMatFXD3D9DrawMesh makes the same
    // test to choose between an indexed and a plain draw.
    if (header->indexBuffer)
        GeD3D9SetIndices(header->indexBuffer);
    _geD3D9SetStreams(header->vertexStream, header->useOffsets);
    _geD3D9SetVertexDeclaration(header->vertexDeclaration);

    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++, mesh++)
    {
        GpMaterial *material = mesh->material;
        // A mesh without a material is skipped; debug builds assert on it.
        if (!material)
        {
            GEASSERT(mesh->material != NULL);
            continue;
        }
        // Blending is enabled per mesh. For example, material alpha 200 turns vertex alpha on even
        // when the mesh has none.
        _geD3D9RenderStateVertexAlphaEnable(mesh->vertexAlpha || material->color.alpha < 255);
        if (black)
        {
            _gpMatFXD3D9AtomicMatFXRenderBlack(header, mesh);
            continue;
        }
        // Surface properties only matter to fixed-function lighting, so they are set only when it
        // is on.
        if (lighting)
            GeD3D9SetSurfaceProperties((const GeSurfaceProperties *)&material->surfaceProps,
                                       &material->color, flags);
        const GpMatFXMaterialData *data = _gpMatFXMaterialData(material);
        // No effect data, UV transform and any kind not listed here all fall to the default path.
        switch (data ? data->flags : gpMATFXEFFECTNULL)
        {
        case gpMATFXEFFECTBUMPMAP:
            _gpMatFXD3D9AtomicMatFXBumpMapRender(header, mesh, flags, material->texture,
                                                 data->slot[0].data.bumpMap.bumpedTexture, NULL);
            break;
        case gpMATFXEFFECTBUMPENVMAP:
            _gpMatFXD3D9AtomicMatFXBumpMapRender(header, mesh, flags, material->texture,
                                                 data->slot[0].data.bumpMap.bumpedTexture,
                                                 data->slot[1].data.envMap.texture);
            break;
        case gpMATFXEFFECTENVMAP:
            _gpMatFXD3D9AtomicMatFXEnvRender(header, mesh, flags, 0, material->texture,
                                             data->slot[0].data.envMap.texture);
            break;
        case gpMATFXEFFECTDUAL:
            _gpMatFXD3D9AtomicMatFXDualPassRender(header, mesh, flags, material->texture,
                                                  data->slot[0].data.dual.texture);
            break;
        // The UV-transform variant of dual takes its texture from slot 1 instead of slot 0.
        case gpMATFXEFFECTDUALUVTRANSFORM:
            _gpMatFXD3D9AtomicMatFXDualPassRender(header, mesh, flags, material->texture,
                                                  data->slot[1].data.dual.texture);
            break;
        default:
            _gpMatFXD3D9AtomicMatFXDefaultRender(header, mesh, flags, material->texture);
            break;
        }
    }
}

// The base texture is bound when either textured flag is set. The UV matrix is applied only when
// the material's effect is exactly UV transform. Afterwards stage 0's texture transform is turned
// off, so the next mesh drawn on that stage is not transformed.
void _gpMatFXD3D9AtomicMatFXDefaultRender(const GxD3D9ResEntryHeader *header,
                                          const GxD3D9InstanceData *mesh, GeUInt32 flags,
                                          GeTexture *baseTexture)
{
    const BOOL uvTransform =
        GpMatFXMaterialGetEffects(mesh->material) == gpMATFXEFFECTUVTRANSFORM;
    if (flags & (gpWORLDTEXTURED | gpWORLDTEXTURED2))
    {
        GeD3D9SetTexture(baseTexture, 0);
        if (uvTransform)
            _gpMatFXApplyAnimTextureMatrix(
                0, MatFXGetConstData(mesh->material, gpMATFXSLOTUVTRANSFORM)->data.uvAnim.baseTransform);
        _geD3D9SetStage0Diffuse(TRUE);
    }
    else
    {
        GeD3D9SetTexture(NULL, 0);
        _geD3D9SetStage0Diffuse(FALSE);
    }
    // No pixel shader is bound, so stage 0's fixed-function set-up decides the colour.
    _geD3D9SetPixelShader(NULL);
    _gpMatFXD3D9DrawMesh(header, mesh);
    if (uvTransform)
        GeD3D9SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

// The 2D affine matrix is written into the texture transform, giving u' = u*right.x + v*up.x +
// pos.x and v' = u*right.y + v*up.y + pos.y. For example, right (2,0), up (0,1) and pos (0.5,0)
// give u' = 2u + 0.5 and v' = v.
void _gpMatFXApplyAnimTextureMatrix(GeUInt32 stage, const GeMatrix *matrix)
{
    // One block holds the values between calls, as the device keeps a copy.
    static D3DMATRIX textureMatrix;
    // For NULL or an identity matrix, the stage's transform flags are left as they were.
    if (!matrix || (matrix->flags & geMATRIXIDENTITY))
        return;
    // Every field is cleared first, so nothing from the previous call's matrix remains.
    textureMatrix = D3DMATRIX();
    textureMatrix._11 = matrix->right.x;
    textureMatrix._12 = matrix->right.y;
    textureMatrix._21 = matrix->up.x;
    textureMatrix._22 = matrix->up.y;
    textureMatrix._31 = matrix->pos.x;
    textureMatrix._32 = matrix->pos.y;
    textureMatrix._33 = 1.0f;
    GeD3D9SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    GeD3D9SetTransform(D3DTS_TEXTURE0 + stage, &textureMatrix);
}

void _gpMatFXD3D9AtomicMatFXRenderBlack(const GxD3D9ResEntryHeader *header,
                                        const GxD3D9InstanceData *mesh)
{
    _geD3D9SetPixelShader(NULL);
    _gpMatFXD3D9DrawMesh(header, mesh);
}

// For an indexed draw, baseIndex is passed as the base vertex index and startIndex picks the first
// index. For a plain draw, baseIndex is the first vertex.
void _gpMatFXD3D9DrawMesh(const GxD3D9ResEntryHeader *header, const GxD3D9InstanceData *mesh)
{
    _geD3D9SetVertexShader(mesh->vertexShader);
    if (header->indexBuffer)
        _geD3D9DrawIndexedPrimitive((D3DPRIMITIVETYPE)header->primType, (GeInt32)mesh->baseIndex, 0,
                                    mesh->numVertices, mesh->startIndex, mesh->numPrimitives);
    else
        _geD3D9DrawPrimitive((D3DPRIMITIVETYPE)header->primType, mesh->baseIndex,
                             mesh->numPrimitives);
}

// ---------------------------------------------------------------------------
// Internal helpers

// Bump maps drawn by pixel shaders need a tangent per vertex.
static BOOL D3D9AtomicMatFXInstanceCallback(void *object, GxD3D9ResEntryHeader *header,
                                            BOOL reinstance)
{
    // The tangent flag is added only on a first instance, before the default callback builds the
    // vertex data that has to include tangents. Either way the default callback produces the
    // result.
    if (!reinstance && _gpMatFXD3D9Caps.usePixelShaders && MatFXMeshHasBumpMap(header))
    {
        GpGeometry *geometry = GpAtomicGetGeometry((GpAtomic *)object);
        GpD3D9GeometrySetUsageFlags(geometry,
                                    GpD3D9GeometryGetUsageFlags(geometry) | gpD3D9USAGETANGENTS);
    }
    return defaultAtomicInstanceCallback(object, header, reinstance);
}

// The same for a sector's usage flags; sectors are always instanced whole.
static BOOL D3D9WorldSectorMatFXInstanceCallback(void *object, GxD3D9ResEntryHeader *header,
                                                 BOOL reinstance)
{
    // No reinstance test is made here: the flag is added on every call that finds a bump-mapped
    // mesh.
    if (_gpMatFXD3D9Caps.usePixelShaders && MatFXMeshHasBumpMap(header))
    {
        GpWorldSector *sector = (GpWorldSector *)object;
        GpD3D9WorldSectorSetUsageFlags(sector,
                                       GpD3D9WorldSectorGetUsageFlags(sector) | gpD3D9USAGETANGENTS);
    }
    return defaultSectorInstanceCallback(object, header, reinstance);
}

// Builds a one-fragment pipeline from the definition; if the lock, the fragment or the unlock
// fails, the pipeline is destroyed and NULL is returned. Afterwards the node's instance callback
// is saved and replaced, and its render callback is set. Both the atomic and sector pipelines get
// the same render callback.
static GxPipeline *MatFXPipelineCreate(GxNodeDefinition *definition,
                                       GxD3D9AllInOneInstanceCallBack instanceCallback,
                                       GxD3D9AllInOneInstanceCallBack *savedInstanceCallback)
{
    GxPipeline *pipeline = GxPipelineCreate();
    if (!pipeline)
        return NULL;
    // Objects drawn by it name this plugin in their render rights.
    pipeline->pluginId = gpMATFXPLUGINID;
    GxPipeline *locked = GxPipelineLock(pipeline);
    if (!locked || !GxLockedPipeAddFragment(locked, NULL, definition, (GxNodeDefinition *)NULL) ||
        !GxLockedPipeUnlock(locked))
    {
        _gxPipelineDestroy(pipeline);
        return NULL;
    }
    GxPipelineNode *node = GxPipelineFindNodeByName(pipeline, definition->name, NULL, NULL);
    // If the node is not found, the pipeline is returned with its callbacks untouched and the
    // saved callback left as it was.
    GECHECK(NULL != node, pipeline);
    *savedInstanceCallback = GxD3D9AllInOneGetInstanceCallBack(node);
    GxD3D9AllInOneSetInstanceCallBack(node, instanceCallback);
    GxD3D9AllInOneSetRenderCallBack(node, _geD3D9AtomicMatFXRenderCallback);
    return pipeline;
}

// Two-texture features need at least two blend stages. The validation flags start as "to validate"
// whenever two stages exist, and no env-add set-up counts as validated yet.
static void MatFXReadCaps(void)
{
    const D3DCAPS9 *caps = GeD3D9GetCaps();
    MatFXD3D9Caps &fx = _gpMatFXD3D9Caps;
    fx.maxTextureBlendStages = caps->MaxTextureBlendStages;
    const BOOL stages = fx.maxTextureBlendStages >= 2;
    fx.twoTextures = stages && caps->MaxSimultaneousTextures >= 2;
    fx.multiplyAdd = stages && (caps->TextureOpCaps & D3DTEXOPCAPS_MULTIPLYADD) != 0;
    fx.modulate2x = stages && (caps->TextureOpCaps & D3DTEXOPCAPS_MODULATE2X) != 0;
    fx.validateModulate2x = stages;
    fx.validateEnvAdd = stages;
    fx.envAddValidated = FALSE;
    // The low 16 bits hold major and minor versions. For example, 0xFFFF0104 gives 0x0104, which
    // is at least 0x0101. usePixelShaders follows the version alone; the message reports whether
    // all six programs were created.
    const BOOL shaders = (caps->PixelShaderVersion & 0xFFFF) >= 0x0101;
    fx.usePixelShaders = shaders;
    const char *choice = "Device doesn't support pixel shaders, using fixed function pipeline.";
    if (shaders && _gpMatFXPixelShadersCreate())
        choice = "Device supports pixel shaders and using them.";
    _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, "MatFX plugin", choice);
}

// Returns TRUE at the first mesh whose material has a bump map. Meshes without a material are
// skipped, and an entry with zero meshes gives FALSE.
static BOOL MatFXMeshHasBumpMap(const GxD3D9ResEntryHeader *header)
{
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes((GxD3D9ResEntryHeader *)header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++, mesh++)
        if (mesh->material && _geD3D9MaterialMatFXHasBumpMap(mesh->material))
            return TRUE;
    return FALSE;
}
