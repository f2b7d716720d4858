// gpmatfxsetup.cpp - setting and reading a material's effect parameters once
// its kind is set: bump map (with the bumped texture built from the bump map
// and the material's texture), environment map, dual texture and the two
// texture-coordinate transforms. Each finds the slot of its type first; a
// material whose kind lacks that slot is reported and left alone.
#include <cstring>

#include "driver/common/gerenderstate.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "plugin/matfx/gpmatfx.h"

// Bumped-texture names are built in a buffer of this size.
#define MATFXBUMPEDNAMESIZE 32

static GeReal InverseWidth(const GeTexture *texture);
static BOOL BumpedTextureWanted(const GeTexture *baseTexture, const GeTexture *bumpTexture);
static GeTexture *BumpedTextureFor(GeTexture *baseTexture, GeTexture *bumpTexture);

// A missing slot is reported under the name of the data it would hold.
#define MATFXCHECKSLOT(name, failValue)                                         \
    do {                                                                       \
        if (!name##Slot)                                                       \
        {                                                                      \
            _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__,       \
                           __func__, #name);                                   \
            return failValue;                                                  \
        }                                                                      \
    } while (0)
// The slot of one type of a material, or a report and the failure value.
#define MATFXSLOT(name, material, slotType, member, failValue)        \
    GEASSERT(MatFXInfo.Module.numInstances);                           \
    GECHECK(material, failValue);                                      \
    GpMatFXEffectSlot *name##Slot = MatFXGetData(material, slotType);  \
    MATFXCHECKSLOT(name, failValue);                                   \
    auto *name = &name##Slot->data.member;
#define MATFXCONSTSLOT(name, material, slotType, member, failValue)              \
    GEASSERT(MatFXInfo.Module.numInstances);                                     \
    GECHECK(material, failValue);                                                \
    const GpMatFXEffectSlot *name##Slot = MatFXGetConstData(material, slotType); \
    MATFXCHECKSLOT(name, failValue);                                             \
    const auto *name = &name##Slot->data.member;

GpMaterial *GpMatFXMaterialSetupBumpMap(GpMaterial *material, GeTexture *texture, GeFrame *frame,
                                        GeReal coef)
{
    if (!GpMatFXMaterialSetBumpMapTexture(material, texture))
        return NULL;
    GpMatFXMaterialSetBumpMapFrame(material, frame);
    GpMatFXMaterialSetBumpMapCoefficient(material, coef);
    return material;
}

GpMaterial *GpMatFXMaterialSetBumpMapTexture(GpMaterial *material, GeTexture *texture)
{
    MATFXSLOT(bumpMapData, material, gpMATFXSLOTBUMPMAP, bumpMap, NULL);
    // The new references first, the bumped texture's included: a texture
    // refused (its count full, or the bumped one not made) leaves the slot
    // with both its textures, and the old ones may be the same.
    if (texture && !GeTextureAddRef(texture))
        return NULL;
    GeTexture *baseTexture = GpMaterialGetTexture(material);
    GeTexture *bumped = NULL;
    if (texture && BumpedTextureWanted(baseTexture, texture))
    {
        bumped = BumpedTextureFor(baseTexture, texture);
        if (!bumped)
        {
            GeTextureDestroy(texture);
            return NULL;
        }
    }
    if (bumpMapData->texture)
        GeTextureDestroy(bumpMapData->texture);
    bumpMapData->texture = texture;
    if (bumpMapData->bumpedTexture)
        GeTextureDestroy(bumpMapData->bumpedTexture);
    bumpMapData->bumpedTexture = bumped;
    bumpMapData->invBumpWidth = bumped ? InverseWidth(bumped) : 0.0f;
    if (!texture)
    {
        // The base texture's alpha is the height map.
        GECHECK(baseTexture, material);
        GeRaster *raster = GeTextureGetRaster(baseTexture);
        GECHECK(raster, material);
        bumpMapData->invBumpWidth = InverseWidth(baseTexture);
    }
    return material;
}

GpMaterial *GpMatFXMaterialSetBumpMapFrame(GpMaterial *material, GeFrame *frame)
{
    MATFXSLOT(bumpMapData, material, gpMATFXSLOTBUMPMAP, bumpMap, NULL);
    bumpMapData->frame = frame;
    return material;
}

GpMaterial *GpMatFXMaterialSetBumpMapCoefficient(GpMaterial *material, GeReal coef)
{
    MATFXSLOT(bumpMapData, material, gpMATFXSLOTBUMPMAP, bumpMap, NULL);
    bumpMapData->coef = -coef;
    return material;
}

GeTexture *GpMatFXMaterialGetBumpMapBumpedTexture(const GpMaterial *material)
{
    MATFXCONSTSLOT(bumpMapData, material, gpMATFXSLOTBUMPMAP, bumpMap, NULL);
    return bumpMapData->bumpedTexture;
}

GeTexture *GpMatFXMaterialGetBumpMapTexture(const GpMaterial *material)
{
    MATFXCONSTSLOT(bumpMapData, material, gpMATFXSLOTBUMPMAP, bumpMap, NULL);
    return bumpMapData->texture;
}

GeFrame *GpMatFXMaterialGetBumpMapFrame(const GpMaterial *material)
{
    MATFXCONSTSLOT(bumpMapData, material, gpMATFXSLOTBUMPMAP, bumpMap, NULL);
    return bumpMapData->frame;
}

GeReal GpMatFXMaterialGetBumpMapCoefficient(const GpMaterial *material)
{
    MATFXCONSTSLOT(bumpMapData, material, gpMATFXSLOTBUMPMAP, bumpMap, 0.0f);
    return -bumpMapData->coef;
}

GpMaterial *GpMatFXMaterialSetupEnvMap(GpMaterial *material, GeTexture *texture, GeFrame *frame,
                                       BOOL useFrameBufferAlpha, GeReal coef)
{
    if (!GpMatFXMaterialSetEnvMapTexture(material, texture))
        return NULL;
    GpMatFXMaterialSetEnvMapFrame(material, frame);
    GpMatFXMaterialSetEnvMapFrameBufferAlpha(material, useFrameBufferAlpha);
    GpMatFXMaterialSetEnvMapCoefficient(material, coef);
    return material;
}

GpMaterial *GpMatFXMaterialSetEnvMapTexture(GpMaterial *material, GeTexture *texture)
{
    MATFXSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, NULL);
    GECHECK(texture, NULL);
    // The new reference first: the old texture may be the same one.
    if (!GeTextureAddRef(texture))
        return NULL;
    if (envMapData->texture)
        GeTextureDestroy(envMapData->texture);
    envMapData->texture = texture;
    return material;
}

GpMaterial *GpMatFXMaterialSetEnvMapFrame(GpMaterial *material, GeFrame *frame)
{
    MATFXSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, NULL);
    envMapData->frame = frame;
    return material;
}

GpMaterial *GpMatFXMaterialSetEnvMapFrameBufferAlpha(GpMaterial *material,
                                                     BOOL useFrameBufferAlpha)
{
    MATFXSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, NULL);
    envMapData->useFrameBufferAlpha = useFrameBufferAlpha;
    return material;
}

GpMaterial *GpMatFXMaterialSetEnvMapCoefficient(GpMaterial *material, GeReal coef)
{
    MATFXSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, NULL);
    envMapData->coef = coef;
    return material;
}

GeTexture *GpMatFXMaterialGetEnvMapTexture(const GpMaterial *material)
{
    MATFXCONSTSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, NULL);
    return envMapData->texture;
}

GeFrame *GpMatFXMaterialGetEnvMapFrame(const GpMaterial *material)
{
    MATFXCONSTSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, NULL);
    return envMapData->frame;
}

BOOL GpMatFXMaterialGetEnvMapFrameBufferAlpha(const GpMaterial *material)
{
    MATFXCONSTSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, FALSE);
    return envMapData->useFrameBufferAlpha;
}

GeReal GpMatFXMaterialGetEnvMapCoefficient(const GpMaterial *material)
{
    MATFXCONSTSLOT(envMapData, material, gpMATFXSLOTENVMAP, envMap, 0.0f);
    return envMapData->coef;
}

GpMaterial *GpMatFXMaterialSetupDualTexture(GpMaterial *material, GeTexture *texture,
                                            GeInt32 srcBlendMode, GeInt32 dstBlendMode)
{
    if (!GpMatFXMaterialSetDualTexture(material, texture))
        return NULL;
    return GpMatFXMaterialSetDualBlendModes(material, srcBlendMode, dstBlendMode);
}

GpMaterial *GpMatFXMaterialSetDualTexture(GpMaterial *material, GeTexture *texture)
{
    MATFXSLOT(dualData, material, gpMATFXSLOTDUAL, dual, NULL);
    GECHECK(texture, NULL);
    if (!GeTextureAddRef(texture))
        return NULL;
    if (dualData->texture)
        GeTextureDestroy(dualData->texture);
    dualData->texture = texture;
    _gpMatFXSetupDualRenderState(dualDataSlot, geRENDERSTATESRCBLEND);
    _gpMatFXSetupDualRenderState(dualDataSlot, geRENDERSTATEDESTBLEND);
    return material;
}

GpMaterial *GpMatFXMaterialSetDualBlendModes(GpMaterial *material, GeInt32 srcBlendMode,
                                             GeInt32 dstBlendMode)
{
    MATFXSLOT(dualData, material, gpMATFXSLOTDUAL, dual, NULL);
    dualData->srcBlendMode = srcBlendMode;
    dualData->dstBlendMode = dstBlendMode;
    _gpMatFXSetupDualRenderState(dualDataSlot, geRENDERSTATESRCBLEND);
    _gpMatFXSetupDualRenderState(dualDataSlot, geRENDERSTATEDESTBLEND);
    return material;
}

GeTexture *GpMatFXMaterialGetDualTexture(const GpMaterial *material)
{
    MATFXCONSTSLOT(dualData, material, gpMATFXSLOTDUAL, dual, NULL);
    return dualData->texture;
}

const GpMaterial *GpMatFXMaterialGetDualBlendModes(const GpMaterial *material,
                                                   GeInt32 *srcBlendMode, GeInt32 *dstBlendMode)
{
    MATFXCONSTSLOT(dualData, material, gpMATFXSLOTDUAL, dual, NULL);
    GECHECK(srcBlendMode, NULL);
    GECHECK(dstBlendMode, NULL);
    *srcBlendMode = dualData->srcBlendMode;
    *dstBlendMode = dualData->dstBlendMode;
    return material;
}

GpMaterial *GpMatFXMaterialSetUVTransformMatrices(GpMaterial *material, GeMatrix *baseTransform,
                                                  GeMatrix *dualTransform)
{
    MATFXSLOT(uvAnimData, material, gpMATFXSLOTUVTRANSFORM, uvAnim, NULL);
    uvAnimData->baseTransform = baseTransform;
    uvAnimData->dualTransform = dualTransform;
    return material;
}

const GpMaterial *GpMatFXMaterialGetUVTransformMatrices(const GpMaterial *material,
                                                        GeMatrix **baseTransform,
                                                        GeMatrix **dualTransform)
{
    MATFXCONSTSLOT(uvAnimData, material, gpMATFXSLOTUVTRANSFORM, uvAnim, NULL);
    if (baseTransform)
        *baseTransform = uvAnimData->baseTransform;
    if (dualTransform)
        *dualTransform = uvAnimData->dualTransform;
    return material;
}

// ---------------------------------------------------------------------------
// Internal helpers

// 1 / the raster's width in texels; 0 for a raster without width, whose
// step would be infinite.
static GeReal InverseWidth(const GeTexture *texture)
{
    const GeRaster *raster = GeTextureGetRaster(texture);
    GeInt32 width = raster ? GeRasterGetWidth(raster) : 0;
    return width > 0 ? 1.0f / (GeReal)width : 0.0f;
}

// A bumped texture is made only from rasters that have texels.
static BOOL BumpedTextureWanted(const GeTexture *baseTexture, const GeTexture *bumpTexture)
{
    if (!GeTextureGetRaster(bumpTexture) || GeRasterGetWidth(GeTextureGetRaster(bumpTexture)) == 0)
        return FALSE;
    return !baseTexture ||
           (GeTextureGetRaster(baseTexture) && GeRasterGetWidth(GeTextureGetRaster(baseTexture)) != 0);
}

// A reference to the bumped texture of the pair: the one the current
// dictionary holds by its name, else a new one added to it, so that
// materials with the same pair share it. NULL when its count is full or it
// cannot be made.
static GeTexture *BumpedTextureFor(GeTexture *baseTexture, GeTexture *bumpTexture)
{
    GeChar name[MATFXBUMPEDNAMESIZE];
    memset(name, 0, sizeof(name));
    GenBumpedTextureName(name, baseTexture, bumpTexture);
    GeTexDictionary *dict = GeTexDictionaryGetCurrent();
    GeTexture *bumped = dict ? GeTexDictionaryFindNamedTexture(dict, name) : NULL;
    if (bumped)
        return GeTextureAddRef(bumped);
    bumped = _gpMatFXSetupBumpMapTexture(baseTexture, bumpTexture);
    if (bumped && dict)
        GeTexDictionaryAddTexture(dict, bumped);
    return bumped;
}
