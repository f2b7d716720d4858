// gpmatfx.cpp - the material-effects plugin: its registration, module open
// and close, the material, atomic and sector areas with their callbacks, the
// effect kinds and their slots, and enabling effects on atomics and sectors.
// The streams are in gpmatfxstream.cpp, the parameter set-up in
// gpmatfxsetup.cpp, the bumped texture in gpmatfxbump.cpp.
#include "plugin/matfx/gpmatfx.h"

#include <cstring>

#include "driver/common/gerenderstate.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"

#define gpMATFXOBJECTHINT (geMEMHINTOBJECT | gpMATFXPLUGINID)
#define gpMATFXENGINEHINT (geMEMHINTENGINE | gpMATFXPLUGINID)
// Dual blend defaults, in the engine's blend numbering: source alpha and
// inverse source alpha.
#define MATFXDUALSRCBLEND 5
#define MATFXDUALDSTBLEND 6
// TRUE when the address is a multiple of the material data's alignment. With an alignment of 8 the
// mask is 7, so 0x1008 passes and 0x100C fails.
#define GPMATFXALIGNMENT(data) \
    ((((GeUIntPtr)(data)) & ((GeUIntPtr)alignof(GpMatFXMaterialData) - 1)) == 0)

// Module state.
GpMatFXInfo MatFXInfo = {{0}, NULL, {}, -1, -1, -1};
// These two values are read only when the first instance opens, so changing them later affects
// only the next such open.
static GeInt32 matFXFreeListBlockSize = 128;
static GeInt32 matFXFreeListPreallocBlocks = 1;

// Slot types of each kind, slot 0 then slot 1.
static const GeInt32 kindSlotTypes[gpMATFXEFFECTMAX][2] = {
    {gpMATFXSLOTNULL, gpMATFXSLOTNULL},      {gpMATFXSLOTBUMPMAP, gpMATFXSLOTNULL},
    {gpMATFXSLOTENVMAP, gpMATFXSLOTNULL},    {gpMATFXSLOTBUMPMAP, gpMATFXSLOTENVMAP},
    {gpMATFXSLOTDUAL, gpMATFXSLOTNULL},      {gpMATFXSLOTUVTRANSFORM, gpMATFXSLOTNULL},
    {gpMATFXSLOTUVTRANSFORM, gpMATFXSLOTDUAL}};

static void *MatFXOpen(void *instance, GeInt32 offset, GeInt32 size);
static void *MatFXClose(void *instance, GeInt32 offset, GeInt32 size);
static void *MatFXMaterialConstructor(void *object, GeInt32 offset, GeInt32 size);
static void *MatFXMaterialDestructor(void *object, GeInt32 offset, GeInt32 size);
static void *MatFXMaterialCopy(void *dstObject, const void *srcObject, GeInt32 offset,
                               GeInt32 size);
static void *MatFXFlagConstructor(void *object, GeInt32 offset, GeInt32 size);
static void MatFXMaterialTidy(void *material, void *data);
static void *MatFXFlagCopy(void *dstObject, const void *srcObject, GeInt32 offset, GeInt32 size);
static void MatFXCopyBumpMap(GpMatFXEffectSlot *dst, const GpMatFXEffectSlot *src);
static void MatFXCopySlot(GpMaterial *dst, const GpMatFXEffectSlot *src);
static GpMatFXEffectSlot *MatFXFindSlot(const GpMaterial *material, GeInt32 slotType);

// The material area holds a pointer; atomics and sectors hold the one i32
// flag that the skin plugin reads as the area's first byte.
#define MATFXMATERIALAREASIZE ((GeInt32)sizeof(GpMatFXMaterialData *))
#define MATFXFLAGAREASIZE ((GeInt32)sizeof(GeInt32))

// Registration runs in this order: the engine plugin, the material area and stream, the atomic
// area and stream, then the world-sector area and stream. The first failure returns FALSE.
BOOL GpMatFXPluginAttach(void)
{
    if (GeEngineRegisterPlugin(0, gpMATFXPLUGINID, MatFXOpen, MatFXClose) < 0)
        return FALSE;
    MatFXInfo.materialDataOffset =
        GpMaterialRegisterPlugin(MATFXMATERIALAREASIZE, gpMATFXPLUGINID, MatFXMaterialConstructor,
                                 MatFXMaterialDestructor, MatFXMaterialCopy);
    if (MatFXInfo.materialDataOffset < 0 ||
        GpMaterialRegisterPluginStream(gpMATFXPLUGINID, MatFXMaterialStreamRead,
                                       MatFXMaterialStreamWrite, MatFXMaterialStreamGetSize) < 0)
        return FALSE;
    // Destroying an atomic or sector clears the flag as constructing does.
    MatFXInfo.atomicDataOffset = GpAtomicRegisterPlugin(
        MATFXFLAGAREASIZE, gpMATFXPLUGINID, MatFXFlagConstructor, MatFXFlagConstructor, MatFXFlagCopy);
    if (MatFXInfo.atomicDataOffset < 0 ||
        GpAtomicRegisterPluginStream(gpMATFXPLUGINID, MatFXAtomicStreamRead, MatFXAtomicStreamWrite,
                                     MatFXAtomicStreamGetSize) < 0)
        return FALSE;
    MatFXInfo.worldSectorDataOffset =
        GpWorldSectorRegisterPlugin(MATFXFLAGAREASIZE, gpMATFXPLUGINID, MatFXFlagConstructor,
                                    MatFXFlagConstructor, MatFXFlagCopy);
    if (MatFXInfo.worldSectorDataOffset < 0 ||
        GpWorldSectorRegisterPluginStream(gpMATFXPLUGINID, MatFXWorldSectorStreamRead,
                                          MatFXWorldSectorStreamWrite,
                                          MatFXWorldSectorStreamGetSize) < 0)
        return FALSE;
    return TRUE;
}

// The new values are stored as given, and blockSize is returned unchanged.
GeInt32 GpMatFXPluginSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    matFXFreeListBlockSize = blockSize;
    matFXFreeListPreallocBlocks = numBlocksToPreallocate;
    return blockSize;
}

// An atomic already flagged is returned at once. The pipeline is set up only once. The flag is set
// only after setup succeeds, so a failed setup returns NULL and leaves effects off.
GpAtomic *GpMatFXAtomicEnableEffects(GpAtomic *atomic)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(atomic, NULL);
    GeInt32 *enabled = _gpMatFXAtomicEnabled(atomic);
    if (*enabled)
        return atomic;
    if (!_gpMatFXPipelineAtomicSetup(atomic))
        return NULL;
    *enabled = 1;
    return atomic;
}

GeInt32 GpMatFXAtomicQueryEffects(const GpAtomic *atomic)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(atomic, 0);
    // Returns the stored flag: 1 after a successful enable, 0 otherwise, or whatever a copy or
    // stream left there.
    return *_gpMatFXAtomicEnabled(atomic);
}

GpWorldSector *GpMatFXWorldSectorEnableEffects(GpWorldSector *sector)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(sector, NULL);
    GeInt32 *enabled = _gpMatFXWorldSectorEnabled(sector);
    if (*enabled)
        return sector;
    if (!_gpMatFXPipelineWorldSectorSetup(sector))
        return NULL;
    *enabled = 1;
    return sector;
}

GeInt32 GpMatFXWorldSectorQueryEffects(const GpWorldSector *sector)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(sector, 0);
    return *_gpMatFXWorldSectorEnabled(sector);
}

// A NULL kind, or a change from one non-null kind to another, first destroys the slots' textures
// and zeroes the data. Re-setting the same kind keeps the slots. The slot types then come from the
// kind table; for example, BUMPENVMAP gives BUMPMAP in slot 0 and ENVMAP in slot 1.
GpMaterial *GpMatFXMaterialSetEffects(GpMaterial *material, GeInt32 flags)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(material, NULL);
    GEASSERT(gpMATFXEFFECTMAX > flags);
    GpMatFXMaterialData *data = MatFXMaterialGetData(material);
    if (!data)
        return NULL;
    if (flags == gpMATFXEFFECTNULL)
        MatFXMaterialDataClean(data);
    else if (data->flags != gpMATFXEFFECTNULL && data->flags != flags)
        MatFXMaterialDataClean(data);
    data->flags = flags;
    GeInt32 slotTypes[2];
    // A kind out of range has already been stored at this point, but its slots keep the types they
    // had.
    if (!_gpMatFXKindSlotTypes(flags, slotTypes))
    {
        // Only the kind is kept; no slot is given a type.
        GEASSERT(FALSE);
        return material;
    }
    for (GeInt32 i = 0; i < 2; i++)
        if (slotTypes[i] != gpMATFXSLOTNULL)
            data->slot[i].effectType = slotTypes[i];
    // The dual blend pair is reset to source alpha and inverse source alpha every time, even when
    // the kind was already dual.
    if (flags == gpMATFXEFFECTDUAL || flags == gpMATFXEFFECTDUALUVTRANSFORM)
    {
        GpMatFXEffectSlot *dual = &data->slot[flags == gpMATFXEFFECTDUAL ? 0 : 1];
        dual->data.dual.srcBlendMode = MATFXDUALSRCBLEND;
        dual->data.dual.dstBlendMode = MATFXDUALDSTBLEND;
        _gpMatFXSetupDualRenderState(dual, geRENDERSTATESRCBLEND);
        _gpMatFXSetupDualRenderState(dual, geRENDERSTATEDESTBLEND);
    }
    return material;
}

GeInt32 GpMatFXMaterialGetEffects(const GpMaterial *material)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(material, gpMATFXEFFECTNULL);
    const GpMatFXMaterialData *data = _gpMatFXMaterialData(material);
    return data ? data->flags : gpMATFXEFFECTNULL;
}

GpMatFXMaterialData *_gpMatFXMaterialData(const GpMaterial *material)
{
    // Reads the pointer stored in the material's area. It is NULL until something allocates the
    // data; this call never allocates.
    return *(GpMatFXMaterialData *const *)((const GeUInt8 *)material + MatFXInfo.materialDataOffset);
}

// Effect data is created on first request from the plugin's free list and zeroed, so both slots
// and the kind start as NULL. The call gives NULL while the plugin is closed or the allocation
// fails.
GpMatFXMaterialData *MatFXMaterialGetData(GpMaterial *material)
{
    GpMatFXMaterialData **area =
        (GpMatFXMaterialData **)((GeUInt8 *)material + MatFXInfo.materialDataOffset);
    if (*area)
        return *area;
    GECHECK(MatFXInfo.materialFXFreeList, NULL);
    GpMatFXMaterialData *data = (GpMatFXMaterialData *)GeFreeListAlloc(
        MatFXInfo.materialFXFreeList, gpMATFXOBJECTHINT);
    if (!data)
        return NULL;
    GEASSERT(GPMATFXALIGNMENT(data));
    memset(data, 0, sizeof(*data));
    *area = data;
    return data;
}

// Each slot releases the textures it holds references to, chosen by its type. The whole block is
// then zeroed, so the kind reads NULL afterwards.
void MatFXMaterialDataClean(GpMatFXMaterialData *data)
{
    for (GeInt32 i = 0; i < 2; i++)
    {
        GpMatFXEffectSlot *slot = &data->slot[i];
        switch (slot->effectType)
        {
        case gpMATFXSLOTNULL:
        case gpMATFXSLOTUVTRANSFORM: // the matrices are the caller's
            break;
        case gpMATFXSLOTBUMPMAP:
            if (slot->data.bumpMap.bumpedTexture)
                GeTextureDestroy(slot->data.bumpMap.bumpedTexture);
            if (slot->data.bumpMap.texture)
                GeTextureDestroy(slot->data.bumpMap.texture);
            break;
        case gpMATFXSLOTENVMAP:
            if (slot->data.envMap.texture)
                GeTextureDestroy(slot->data.envMap.texture);
            break;
        case gpMATFXSLOTDUAL:
            if (slot->data.dual.texture)
                GeTextureDestroy(slot->data.dual.texture);
            break;
        default:
            GEASSERT(FALSE);
            break;
        }
    }
    memset(data, 0, sizeof(*data));
}

GpMatFXEffectSlot *MatFXGetData(const GpMaterial *material, GeInt32 slotType)
{
    return MatFXFindSlot(material, slotType);
}

const GpMatFXEffectSlot *MatFXGetConstData(const GpMaterial *material, GeInt32 slotType)
{
    return MatFXFindSlot(material, slotType);
}

// Kinds 0 to 6 index the table. For example, 6 gives UVTRANSFORM and DUAL.
BOOL _gpMatFXKindSlotTypes(GeInt32 flags, GeInt32 slotTypes[2])
{
    if (flags < gpMATFXEFFECTNULL || flags >= gpMATFXEFFECTMAX)
        return FALSE;
    slotTypes[0] = kindSlotTypes[flags][0];
    slotTypes[1] = kindSlotTypes[flags][1];
    return TRUE;
}

GeInt32 *_gpMatFXAtomicEnabled(const GpAtomic *atomic)
{
    // The flag lives at the registered offset inside the atomic, and the const is cast away so
    // callers can set it.
    return (GeInt32 *)((GeUInt8 *)atomic + MatFXInfo.atomicDataOffset);
}

GeInt32 *_gpMatFXWorldSectorEnabled(const GpWorldSector *sector)
{
    return (GeInt32 *)((GeUInt8 *)sector + MatFXInfo.worldSectorDataOffset);
}

// ---------------------------------------------------------------------------
// Internal helpers

static void *MatFXOpen(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GECHECK(instance, NULL);
    // Only the first instance creates the free list and the pipelines. If the pipelines fail, the
    // free list is destroyed again and the count is left unchanged.
    if (MatFXInfo.Module.numInstances == 0)
    {
        MatFXInfo.materialFXFreeList = GeFreeListCreateAndPreallocateSpace(
            (GeInt32)sizeof(GpMatFXMaterialData), matFXFreeListBlockSize,
            (GeInt32)alignof(GpMatFXMaterialData), matFXFreeListPreallocBlocks,
            &MatFXInfo.freeListSpace, gpMATFXENGINEHINT);
        if (!MatFXInfo.materialFXFreeList)
            return NULL;
        if (!_gpMatFXPipelinesCreate())
        {
            GeFreeListDestroy(MatFXInfo.materialFXFreeList);
            MatFXInfo.materialFXFreeList = NULL;
            return NULL;
        }
    }
    MatFXInfo.Module.numInstances++;
    return instance;
}

static void *MatFXClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    MatFXInfo.Module.numInstances--;
    if (MatFXInfo.Module.numInstances == 0)
    {
        // The world destroys the materials still held at stop only after
        // this module has closed: their effect data goes first, while its
        // free list still exists.
        GeFreeList *materials =
            materialModule.numInstances ? GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->materialFreeList
                                        : NULL;
        // Every material still allocated has its effect data freed through the destructor. The
        // destructor then clears the pointer, so destroying those materials later finds nothing to
        // free.
        if (materials)
            GeFreeListForAllUsed(materials, MatFXMaterialTidy, NULL);
        // The pipelines go first and the free list last. The pointer is cleared so
        // MatFXMaterialGetData refuses to allocate while the plugin is closed.
        _gpMatFXPipelinesDestroy();
        if (MatFXInfo.materialFXFreeList)
            GeFreeListDestroy(MatFXInfo.materialFXFreeList);
        MatFXInfo.materialFXFreeList = NULL;
    }
    return instance;
}

static void *MatFXMaterialConstructor(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    *(GpMatFXMaterialData **)((GeUInt8 *)object + offset) = NULL;
    return object;
}

// The effect data is cleaned, returned to the free list and the pointer cleared, so a second call
// does nothing.
static void *MatFXMaterialDestructor(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    GpMatFXMaterialData **area = (GpMatFXMaterialData **)((GeUInt8 *)object + offset);
    if (*area)
    {
        MatFXMaterialDataClean(*area);
        GeFreeListFree(MatFXInfo.materialFXFreeList, *area);
        *area = NULL;
    }
    return object;
}

static void MatFXMaterialTidy(void *material, void * /*data*/)
{
    MatFXMaterialDestructor(material, MatFXInfo.materialDataOffset, MATFXMATERIALAREASIZE);
}

static void *MatFXMaterialCopy(void *dstObject, const void *srcObject, GeInt32 /*offset*/,
                               GeInt32 /*size*/)
{
    GpMaterial *dst = (GpMaterial *)dstObject;
    const GpMatFXMaterialData *srcData = _gpMatFXMaterialData((const GpMaterial *)srcObject);
    // A source without effect data gives NULL, and the copy's area keeps its constructed NULL.
    if (!srcData)
        return NULL;
    GpMatFXMaterialData *dstData = MatFXMaterialGetData(dst);
    if (!dstData)
    {
        GEMESSAGE("dstMaterialData");
        return NULL;
    }
    // Setting the source's kind gives the copy the same slot types. The setters in MatFXCopySlot
    // look up their slots by those types.
    GpMatFXMaterialSetEffects(dst, srcData->flags);
    for (GeInt32 i = 0; i < 2; i++)
    {
        const GpMatFXEffectSlot *src = &srcData->slot[i];
        if (src->effectType == gpMATFXSLOTBUMPMAP)
            MatFXCopyBumpMap(&dstData->slot[i], src);
        else
            MatFXCopySlot(dst, src);
    }
    return dst;
}

// The bump slot is copied word by word: the bumped texture was built for the
// source's base texture, which the copy shares.
static void MatFXCopyBumpMap(GpMatFXEffectSlot *dst, const GpMatFXEffectSlot *src)
{
    const GpMatFXBumpMapData *from = &src->data.bumpMap;
    GpMatFXBumpMapData *to = &dst->data.bumpMap;
    // The copy's own references are released first, then the source's textures are shared by
    // adding references, so both materials hold one each.
    if (to->bumpedTexture)
        GeTextureDestroy(to->bumpedTexture);
    if (to->texture)
        GeTextureDestroy(to->texture);
    to->frame = from->frame;
    to->coef = from->coef;
    to->bumpedTexture = from->bumpedTexture ? GeTextureAddRef(from->bumpedTexture) : NULL;
    to->texture = from->texture ? GeTextureAddRef(from->texture) : NULL;
    to->invBumpWidth = from->invBumpWidth;
}

// The other slot types go through the setters, which keep the references.
static void MatFXCopySlot(GpMaterial *dst, const GpMatFXEffectSlot *src)
{
    switch (src->effectType)
    {
    case gpMATFXSLOTNULL:
        break;
    case gpMATFXSLOTENVMAP:
    {
        const GpMatFXEnvMapData *env = &src->data.envMap;
        // Textures are set only when present. The frame, frame-buffer alpha and coefficient are
        // always copied.
        if (env->texture && !GpMatFXMaterialSetEnvMapTexture(dst, env->texture))
            GEASSERT(FALSE);
        GpMatFXMaterialSetEnvMapFrame(dst, env->frame);
        GpMatFXMaterialSetEnvMapFrameBufferAlpha(dst, env->useFrameBufferAlpha);
        GpMatFXMaterialSetEnvMapCoefficient(dst, env->coef);
        break;
    }
    case gpMATFXSLOTDUAL:
    {
        const GpMatFXDualData *dual = &src->data.dual;
        if (dual->texture && !GpMatFXMaterialSetDualTexture(dst, dual->texture))
            GEASSERT(FALSE);
        GpMatFXMaterialSetDualBlendModes(dst, dual->srcBlendMode, dual->dstBlendMode);
        break;
    }
    case gpMATFXSLOTUVTRANSFORM:
        GpMatFXMaterialSetUVTransformMatrices(dst, src->data.uvAnim.baseTransform,
                                              src->data.uvAnim.dualTransform);
        break;
    default:
        GEASSERT(FALSE);
        break;
    }
}

static void *MatFXFlagConstructor(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    *(GeInt32 *)((GeUInt8 *)object + offset) = 0;
    return object;
}

static void *MatFXFlagCopy(void *dstObject, const void *srcObject, GeInt32 offset, GeInt32 /*size*/)
{
    // Only a set flag is copied. A clear source leaves the destination as it was.
    if (*(const GeInt32 *)((const GeUInt8 *)srcObject + offset))
        *(GeInt32 *)((GeUInt8 *)dstObject + offset) = 1;
    return dstObject;
}

// Returns the first slot whose type matches. It gives NULL, and asserts, when the material is
// NULL, has no effect data or has no slot of that type.
static GpMatFXEffectSlot *MatFXFindSlot(const GpMaterial *material, GeInt32 slotType)
{
    GECHECK(material, NULL);
    GpMatFXMaterialData *data = _gpMatFXMaterialData(material);
    GECHECK(data, NULL);
    for (GeInt32 i = 0; i < 2; i++)
        if (data->slot[i].effectType == slotType)
            return &data->slot[i];
    GEASSERT(FALSE);
    return NULL;
}
