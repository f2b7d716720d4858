// gpmatfx.h - material effects: a material may carry a bump map, an
// environment map, both, a second texture or texture-coordinate transforms;
// atomics and world sectors carry a flag that sends them through the effect
// pipelines. All three ride in the objects' extension chunks (plugin 0x120).
//
//   GpMatFXPluginAttach();                                   // before GeEngineOpen
//   ...
//   GpMatFXMaterialSetEffects(material, gpMATFXEFFECTENVMAP);
//   GpMatFXMaterialSetupEnvMap(material, chrome, NULL, FALSE, 0.5f);
//   GpMatFXAtomicEnableEffects(atomic);                      // draws through the effects
#ifndef GPMATFX_H
#define GPMATFX_H

#include "geframe.h"
#include "getexture.h"
#include "plcore/gematrix.h"
#include "world/baatomic.h"
#include "world/bamateri.h"
#include "world/baworld.h"

#define gpMATFXPLUGINID 0x120

// Effect kinds of a material.
enum GpMatFXMaterialFlags
{
    gpMATFXEFFECTNULL = 0,
    gpMATFXEFFECTBUMPMAP = 1,
    gpMATFXEFFECTENVMAP = 2,
    gpMATFXEFFECTBUMPENVMAP = 3,
    gpMATFXEFFECTDUAL = 4,
    gpMATFXEFFECTUVTRANSFORM = 5,
    gpMATFXEFFECTDUALUVTRANSFORM = 6,
    gpMATFXEFFECTMAX = 7
};

// Effect types of a slot; 3 does not exist.
enum GpMatFXSlotType
{
    gpMATFXSLOTNULL = 0,
    gpMATFXSLOTBUMPMAP = 1,
    gpMATFXSLOTENVMAP = 2,
    gpMATFXSLOTDUAL = 4,
    gpMATFXSLOTUVTRANSFORM = 5
};

struct GpMatFXBumpMapData
{
    GeFrame *frame;            // gives the light; NULL: the current camera's frame
    GeTexture *bumpedTexture;  // built by the plugin; owned reference
    GeTexture *texture;        // the bump map; owned reference
    GeReal coef;               // stored negated: the public value is -coef
    GeReal invBumpWidth;       // 1 / width of the bumped (or base) texture
};

struct GpMatFXEnvMapData
{
    GeFrame *frame;            // orients a sphere map; NULL: fixed to the camera
    GeTexture *texture;        // owned reference
    GeReal coef;
    GeInt32 useFrameBufferAlpha;
};

struct GpMatFXDualData
{
    GeTexture *texture;        // owned reference
    GeInt32 srcBlendMode;      // engine blend numbers (default 5 and 6)
    GeInt32 dstBlendMode;
};

struct GpMatFXUVAnimData
{
    GeMatrix *baseTransform;   // the caller's; not owned
    GeMatrix *dualTransform;
};

struct GpMatFXEffectSlot
{
    union
    {
        GpMatFXBumpMapData bumpMap;
        GpMatFXEnvMapData envMap;
        GpMatFXDualData dual;
        GpMatFXUVAnimData uvAnim;
    } data;
    GeInt32 effectType; // a GpMatFXSlotType
};

struct GpMatFXMaterialData
{
    GpMatFXEffectSlot slot[2];
    GeInt32 flags; // a GpMatFXMaterialFlags kind
};

// The plugin's own block (a static, not an engine-instance block).
struct GpMatFXInfo
{
    struct
    {
        GeInt32 numInstances;
    } Module;
    GeFreeList *materialFXFreeList; // NULL while closed
    GeFreeList freeListSpace;
    GeInt32 materialDataOffset;
    GeInt32 atomicDataOffset;
    GeInt32 worldSectorDataOffset;
};
extern GpMatFXInfo MatFXInfo;

// Plugin set-up.
BOOL GpMatFXPluginAttach(void);
GeInt32 GpMatFXPluginSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

// Objects drawn through the effect pipelines; there is no way back.
GpAtomic *GpMatFXAtomicEnableEffects(GpAtomic *atomic);
GeInt32 GpMatFXAtomicQueryEffects(const GpAtomic *atomic);
GpWorldSector *GpMatFXWorldSectorEnableEffects(GpWorldSector *sector);
GeInt32 GpMatFXWorldSectorQueryEffects(const GpWorldSector *sector);

// A material's effect kind; NULL when its effect data cannot be allocated.
GpMaterial *GpMatFXMaterialSetEffects(GpMaterial *material, GeInt32 flags);
GeInt32 GpMatFXMaterialGetEffects(const GpMaterial *material);

// Bump map. The coefficient is stored negated and read back as set.
GpMaterial *GpMatFXMaterialSetupBumpMap(GpMaterial *material, GeTexture *texture, GeFrame *frame,
                                        GeReal coef);
GpMaterial *GpMatFXMaterialSetBumpMapTexture(GpMaterial *material, GeTexture *texture);
GpMaterial *GpMatFXMaterialSetBumpMapFrame(GpMaterial *material, GeFrame *frame);
GpMaterial *GpMatFXMaterialSetBumpMapCoefficient(GpMaterial *material, GeReal coef);
GeTexture *GpMatFXMaterialGetBumpMapBumpedTexture(const GpMaterial *material);
GeTexture *GpMatFXMaterialGetBumpMapTexture(const GpMaterial *material);
GeFrame *GpMatFXMaterialGetBumpMapFrame(const GpMaterial *material);
GeReal GpMatFXMaterialGetBumpMapCoefficient(const GpMaterial *material);

// Environment map.
GpMaterial *GpMatFXMaterialSetupEnvMap(GpMaterial *material, GeTexture *texture, GeFrame *frame,
                                       BOOL useFrameBufferAlpha, GeReal coef);
GpMaterial *GpMatFXMaterialSetEnvMapTexture(GpMaterial *material, GeTexture *texture);
GpMaterial *GpMatFXMaterialSetEnvMapFrame(GpMaterial *material, GeFrame *frame);
GpMaterial *GpMatFXMaterialSetEnvMapFrameBufferAlpha(GpMaterial *material,
                                                     BOOL useFrameBufferAlpha);
GpMaterial *GpMatFXMaterialSetEnvMapCoefficient(GpMaterial *material, GeReal coef);
GeTexture *GpMatFXMaterialGetEnvMapTexture(const GpMaterial *material);
GeFrame *GpMatFXMaterialGetEnvMapFrame(const GpMaterial *material);
BOOL GpMatFXMaterialGetEnvMapFrameBufferAlpha(const GpMaterial *material);
GeReal GpMatFXMaterialGetEnvMapCoefficient(const GpMaterial *material);

// Dual texture.
GpMaterial *GpMatFXMaterialSetupDualTexture(GpMaterial *material, GeTexture *texture,
                                            GeInt32 srcBlendMode, GeInt32 dstBlendMode);
GpMaterial *GpMatFXMaterialSetDualTexture(GpMaterial *material, GeTexture *texture);
GpMaterial *GpMatFXMaterialSetDualBlendModes(GpMaterial *material, GeInt32 srcBlendMode,
                                             GeInt32 dstBlendMode);
GeTexture *GpMatFXMaterialGetDualTexture(const GpMaterial *material);
const GpMaterial *GpMatFXMaterialGetDualBlendModes(const GpMaterial *material,
                                                   GeInt32 *srcBlendMode, GeInt32 *dstBlendMode);

// Texture-coordinate transforms; the matrices stay the caller's.
GpMaterial *GpMatFXMaterialSetUVTransformMatrices(GpMaterial *material, GeMatrix *baseTransform,
                                                  GeMatrix *dualTransform);
const GpMaterial *GpMatFXMaterialGetUVTransformMatrices(const GpMaterial *material,
                                                        GeMatrix **baseTransform,
                                                        GeMatrix **dualTransform);

// Shared by the plugin's files.
GpMatFXMaterialData *_gpMatFXMaterialData(const GpMaterial *material);
GpMatFXMaterialData *MatFXMaterialGetData(GpMaterial *material);
void MatFXMaterialDataClean(GpMatFXMaterialData *data);
GpMatFXEffectSlot *MatFXGetData(const GpMaterial *material, GeInt32 slotType);
const GpMatFXEffectSlot *MatFXGetConstData(const GpMaterial *material, GeInt32 slotType);
// The slot types that a kind sets, or FALSE for a kind out of range.
BOOL _gpMatFXKindSlotTypes(GeInt32 flags, GeInt32 slotTypes[2]);
GeInt32 *_gpMatFXAtomicEnabled(const GpAtomic *atomic);
GeInt32 *_gpMatFXWorldSectorEnabled(const GpWorldSector *sector);

// Bumped texture: the interleaved name (bumpedTexName holds 32 bytes, cleared
// by the caller) and the texture of the base colours with the bump map's
// brightest channel as alpha. baseTexture may be NULL.
void GenBumpedTextureName(GeChar *bumpedTexName, GeTexture *baseTexture, GeTexture *maskTexture);
GeTexture *_gpMatFXTextureMaskCreate(GeTexture *baseTexture, GeTexture *maskTexture);

// Extension-chunk callbacks.
GeStream *MatFXMaterialStreamRead(GeStream *stream, GeInt32 binaryLength, void *object,
                                  GeInt32 offset, GeInt32 size);
GeStream *MatFXMaterialStreamWrite(GeStream *stream, GeInt32 binaryLength, const void *object,
                                   GeInt32 offset, GeInt32 size);
GeInt32 MatFXMaterialStreamGetSize(const void *object, GeInt32 offset, GeInt32 size);
GeStream *MatFXAtomicStreamRead(GeStream *stream, GeInt32 binaryLength, void *object,
                                GeInt32 offset, GeInt32 size);
GeStream *MatFXAtomicStreamWrite(GeStream *stream, GeInt32 binaryLength, const void *object,
                                 GeInt32 offset, GeInt32 size);
GeInt32 MatFXAtomicStreamGetSize(const void *object, GeInt32 offset, GeInt32 size);
GeStream *MatFXWorldSectorStreamRead(GeStream *stream, GeInt32 binaryLength, void *object,
                                     GeInt32 offset, GeInt32 size);
GeStream *MatFXWorldSectorStreamWrite(GeStream *stream, GeInt32 binaryLength, const void *object,
                                      GeInt32 offset, GeInt32 size);
GeInt32 MatFXWorldSectorStreamGetSize(const void *object, GeInt32 offset, GeInt32 size);

// The texture block of the stream format: a present flag and a texture chunk.
GeStream *_gpMatFXStreamWriteTexture(GeStream *stream, GeTexture *texture);
GeInt32 _gpMatFXStreamSizeTexture(const GeTexture *texture);

#endif
