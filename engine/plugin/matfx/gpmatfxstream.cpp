// gpmatfxstream.cpp - material effects in extension chunks. A material's data
// is its kind, then for each slot its type and payload (bump map: public
// coefficient and two texture blocks; environment map: coefficient,
// frame-buffer alpha and a texture block; dual texture: two blend modes and a
// texture block); a texture block is a present flag and a texture chunk.
// Atomics and sectors carry their one flag. The reader checks every slot
// type against the kind before any texture lands in a slot, and never reads
// past the sub-chunk it was given.
#include "getexturestream.h"
#include "plcore/gechunk.h"
#include "plcore/geerror.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "plugin/matfx/gpmatfx.h"

// What is left of the sub-chunk while it is read.
struct MatFXReader
{
    GeStream *stream;
    // Bytes of the sub-chunk not yet read. Every read checks it first and subtracts what it took,
    // so it never wraps below zero.
    GeUInt32 remaining;
};

static BOOL ReadInt(MatFXReader *reader, GeInt32 *value);
static BOOL ReadTexture(MatFXReader *reader, GeTexture **texture);
static BOOL ReadBumpMap(MatFXReader *reader, GpMaterial *material, GpMatFXEffectSlot *slot);
static BOOL ReadEnvMap(MatFXReader *reader, GpMaterial *material);
static BOOL ReadDual(MatFXReader *reader, GpMaterial *material);
static BOOL Refuse(void);
static GeStream *ReadFlag(GeStream *stream, GeInt32 binaryLength, GeInt32 *flag);

// Reads the kind, sets it on the material, then reads exactly two slots, each of which must carry
// the type the kind puts at that index. Returns NULL on any failure, with the kind already set and
// any earlier slot already filled.
GeStream *MatFXMaterialStreamRead(GeStream *stream, GeInt32 binaryLength, void *object,
                                  GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(stream, NULL);
    GpMaterial *material = (GpMaterial *)object;
    // A second effect sub-chunk would overwrite the first one's textures.
    if (GpMatFXMaterialGetEffects(material) != gpMATFXEFFECTNULL)
    {
        Refuse();
        return NULL;
    }
    // An empty sub-chunk comes only from a corrupt file.
    MatFXReader reader = {stream, binaryLength > 0 ? (GeUInt32)binaryLength : 0};
    GeInt32 flags;
    if (!ReadInt(&reader, &flags))
        return NULL;
    // slotTypes receives the slot type the kind expects at each of the two indices; a kind the
    // lookup does not know is refused.
    GeInt32 slotTypes[2];
    if (!_gpMatFXKindSlotTypes(flags, slotTypes))
    {
        Refuse();
        return NULL;
    }
    // A null kind that passed the lookup above is only reported, not refused.
    if (flags == gpMATFXEFFECTNULL)
        GEMESSAGE("flags != gpMATFXEFFECTNULL");
    // The kind is set before any slot is read, because the setters used by the slot readers find
    // their slot by type and report a material whose kind lacks it.
    if (!GpMatFXMaterialSetEffects(material, flags))
        return NULL;
    GpMatFXMaterialData *data = _gpMatFXMaterialData(material);
    for (GeInt32 i = 0; i < 2; i++)
    {
        GeInt32 slotType;
        if (!ReadInt(&reader, &slotType))
            return NULL;
        if (slotType != slotTypes[i])
        {
            Refuse();
            return NULL;
        }
        // A slot type with no payload reads nothing and leaves read TRUE.
        BOOL read = TRUE;
        // The bump map reader gets the slot itself so it can store a read bumped texture directly
        // instead of rebuilding it through the setter.
        if (slotType == gpMATFXSLOTBUMPMAP)
            read = ReadBumpMap(&reader, material, &data->slot[i]);
        else if (slotType == gpMATFXSLOTENVMAP)
            read = ReadEnvMap(&reader, material);
        else if (slotType == gpMATFXSLOTDUAL)
            read = ReadDual(&reader, material);
        if (!read)
            return NULL;
    }
    return stream;
}

// Writes the layout the reader expects, field for field and in the same order.
GeStream *MatFXMaterialStreamWrite(GeStream *stream, GeInt32 binaryLength, const void *object,
                                   GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(MatFXInfo.Module.numInstances);
    GECHECK(stream, NULL);
    GEASSERT(binaryLength > 0);
    const GpMatFXMaterialData *data = _gpMatFXMaterialData((const GpMaterial *)object);
    GECHECK(data, NULL);
    GEASSERT(data->flags != gpMATFXEFFECTNULL);
    if (!GeStreamWriteInt32(stream, &data->flags, sizeof(GeInt32)))
        return NULL;
    for (GeInt32 i = 0; i < 2; i++)
    {
        const GpMatFXEffectSlot *slot = &data->slot[i];
        if (!GeStreamWriteInt32(stream, &slot->effectType, sizeof(GeInt32)))
            return NULL;
        if (slot->effectType == gpMATFXSLOTBUMPMAP)
        {
            const GpMatFXBumpMapData *bump = &slot->data.bumpMap;
            // The slot holds the coefficient negated, so it is negated back here; the reader hands
            // it to the setter, which negates it again. A public 0.5 is stored as -0.5 and written
            // as 0.5.
            GeReal coef = -bump->coef;
            // The bumped texture goes before the bump texture, the order ReadBumpMap reads them
            // in.
            if (!GeStreamWriteReal(stream, &coef, sizeof(GeReal)) ||
                !_gpMatFXStreamWriteTexture(stream, bump->bumpedTexture) ||
                !_gpMatFXStreamWriteTexture(stream, bump->texture))
                return NULL;
        }
        else if (slot->effectType == gpMATFXSLOTENVMAP)
        {
            const GpMatFXEnvMapData *env = &slot->data.envMap;
            if (!GeStreamWriteReal(stream, &env->coef, sizeof(GeReal)) ||
                !GeStreamWriteInt32(stream, &env->useFrameBufferAlpha, sizeof(GeInt32)) ||
                !_gpMatFXStreamWriteTexture(stream, env->texture))
                return NULL;
        }
        else if (slot->effectType == gpMATFXSLOTDUAL)
        {
            const GpMatFXDualData *dual = &slot->data.dual;
            // One 8-byte write starting at srcBlendMode puts the source mode first and the
            // destination mode second, as ReadDual reads them.
            if (!GeStreamWriteInt32(stream, &dual->srcBlendMode, sizeof(GeInt32) * 2) ||
                !_gpMatFXStreamWriteTexture(stream, dual->texture))
                return NULL;
        }
    }
    return stream;
}

// Returns 0 when the material has nothing to write. Otherwise the size is 4 bytes of kind plus,
// per slot, 4 bytes of type and its payload. A bump map with no textures is 4 + 4 + 4 + 4 and an
// environment map with no texture is 4 + 8 + 4, so the two together give 4 + 16 + 16 = 36.
GeInt32 MatFXMaterialStreamGetSize(const void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    const GpMatFXMaterialData *data = _gpMatFXMaterialData((const GpMaterial *)object);
    if (!data || data->flags == gpMATFXEFFECTNULL)
        return 0;
    GeInt32 size = (GeInt32)sizeof(GeInt32);
    for (GeInt32 i = 0; i < 2; i++)
    {
        const GpMatFXEffectSlot *slot = &data->slot[i];
        size += (GeInt32)sizeof(GeInt32);
        if (slot->effectType == gpMATFXSLOTBUMPMAP)
            size += 4 + _gpMatFXStreamSizeTexture(slot->data.bumpMap.bumpedTexture) +
                    _gpMatFXStreamSizeTexture(slot->data.bumpMap.texture);
        else if (slot->effectType == gpMATFXSLOTENVMAP)
            size += 8 + _gpMatFXStreamSizeTexture(slot->data.envMap.texture);
        else if (slot->effectType == gpMATFXSLOTDUAL)
            size += 8 + _gpMatFXStreamSizeTexture(slot->data.dual.texture);
    }
    return size;
}

GeStream *MatFXAtomicStreamRead(GeStream *stream, GeInt32 binaryLength, void *object,
                                GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GeInt32 flag;
    if (!ReadFlag(stream, binaryLength, &flag))
        return NULL;
    // A zero flag never disables effects, and an atomic already enabled is not enabled again.
    if (flag && !*_gpMatFXAtomicEnabled((GpAtomic *)object))
        GpMatFXAtomicEnableEffects((GpAtomic *)object);
    return stream;
}

GeStream *MatFXAtomicStreamWrite(GeStream *stream, GeInt32 /*binaryLength*/, const void *object,
                                 GeInt32 /*offset*/, GeInt32 /*size*/)
{
    const GeInt32 *enabled = _gpMatFXAtomicEnabled((const GpAtomic *)object);
    // Only enabled atomics have a nonzero size, so only they are written.
    GEASSERT(*enabled);
    return GeStreamWriteInt32(stream, enabled, sizeof(GeInt32));
}

GeInt32 MatFXAtomicStreamGetSize(const void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    return *_gpMatFXAtomicEnabled((const GpAtomic *)object) > 0 ? (GeInt32)sizeof(GeInt32) : 0;
}

GeStream *MatFXWorldSectorStreamRead(GeStream *stream, GeInt32 binaryLength, void *object,
                                     GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GeInt32 flag;
    if (!ReadFlag(stream, binaryLength, &flag))
        return NULL;
    // As for atomics, only a nonzero flag on a sector not yet enabled turns effects on.
    if (flag && !*_gpMatFXWorldSectorEnabled((GpWorldSector *)object))
        GpMatFXWorldSectorEnableEffects((GpWorldSector *)object);
    return stream;
}

GeStream *MatFXWorldSectorStreamWrite(GeStream *stream, GeInt32 /*binaryLength*/,
                                      const void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    return GeStreamWriteInt32(stream, _gpMatFXWorldSectorEnabled((const GpWorldSector *)object),
                              sizeof(GeInt32));
}

GeInt32 MatFXWorldSectorStreamGetSize(const void *object, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    return *_gpMatFXWorldSectorEnabled((const GpWorldSector *)object) > 0 ? (GeInt32)sizeof(GeInt32)
                                                                          : 0;
}

GeStream *_gpMatFXStreamWriteTexture(GeStream *stream, GeTexture *texture)
{
    GeInt32 present = texture ? 1 : 0;
    if (!GeStreamWriteInt32(stream, &present, sizeof(GeInt32)))
        return NULL;
    if (texture && !GeTextureStreamWrite(texture, stream))
        return NULL;
    return stream;
}

// Matches what ReadTexture consumes: the present flag, then, when there is a texture, the chunk
// header and the texture's own size.
GeInt32 _gpMatFXStreamSizeTexture(const GeTexture *texture)
{
    if (!texture)
        return (GeInt32)sizeof(GeInt32);
    return (GeInt32)sizeof(GeInt32) + geCHUNKHEADERSIZE + (GeInt32)GeTextureStreamGetSize(texture);
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL ReadInt(MatFXReader *reader, GeInt32 *value)
{
    // The length is checked before the stream is touched. A failing stream read returns FALSE
    // without a range error and leaves remaining unchanged.
    if (reader->remaining < sizeof(GeInt32))
        return Refuse();
    if (!GeStreamReadInt32(reader->stream, value, sizeof(GeInt32)))
        return FALSE;
    reader->remaining -= sizeof(GeInt32);
    return TRUE;
}

// A texture block. A texture that cannot be found (no error recorded, or the
// core's texture-not-found error) reads as NULL; any other error fails the
// read and stays recorded. The texture chunk must lie inside the sub-chunk,
// and what the texture reader leaves of it is skipped.
static BOOL ReadTexture(MatFXReader *reader, GeTexture **texture)
{
    *texture = NULL;
    GeInt32 present;
    if (!ReadInt(reader, &present))
        return FALSE;
    if (!present)
        return TRUE;
    // The header itself must fit before it is read.
    if (reader->remaining < geCHUNKHEADERSIZE)
        return Refuse();
    GeUInt32 type, length;
    if (!_geStreamReadChunkHeader(reader->stream, &type, &length, NULL, NULL))
        return FALSE;
    reader->remaining -= geCHUNKHEADERSIZE;
    if (type != geID_TEXTURE || length > reader->remaining)
        return Refuse();
    GeError error;
    GeErrorGet(&error);
    // The offsets before and after GeTextureStreamRead show how much of the chunk the texture
    // reader used, which may differ from the chunk's length.
    GeUInt64 start = _geStreamGetOffset(reader->stream);
    GeTexture *read = GeTextureStreamRead(reader->stream);
    GeUInt64 consumed = _geStreamGetOffset(reader->stream) - start;
    if (consumed > length)
    {
        if (read)
            GeTextureDestroy(read);
        return Refuse();
    }
    // The whole chunk length is charged even when less was consumed, because the rest is skipped
    // next. For example, length 100 with 60 consumed skips 40 and lowers remaining by 100.
    reader->remaining -= length;
    if (consumed < length && !GeStreamSkip(reader->stream, (GeUInt32)(length - consumed)))
    {
        if (read)
            GeTextureDestroy(read);
        return FALSE;
    }
    if (!read)
    {
        GeErrorGet(&error);
        if (error.errorCode != E_GE_NOERROR && error.errorCode != E_GE_READTEXMASK)
        {
            GeErrorSet(&error);
            return FALSE;
        }
    }
    *texture = read;
    return TRUE;
}

// Reads the coefficient, then the two texture blocks. If the second read fails, the first texture
// is released.
static BOOL ReadBumpMap(MatFXReader *reader, GpMaterial *material, GpMatFXEffectSlot *slot)
{
    GeReal coef;
    if (reader->remaining < sizeof(GeReal))
        return Refuse();
    if (!GeStreamReadReal(reader->stream, &coef, sizeof(GeReal)))
        return FALSE;
    reader->remaining -= sizeof(GeReal);
    GeTexture *bumpedTexture, *bumpTexture;
    if (!ReadTexture(reader, &bumpedTexture))
        return FALSE;
    if (!ReadTexture(reader, &bumpTexture))
    {
        if (bumpedTexture)
            GeTextureDestroy(bumpedTexture);
        return FALSE;
    }
    GpMatFXBumpMapData *bump = &slot->data.bumpMap;
    // A stored bumped texture is taken as is, and its width gives invBumpWidth the same way
    // InverseWidth does: a 256-texel raster gives 1/256.
    if (bumpedTexture)
    {
        // The read references become the slot's.
        bump->bumpedTexture = bumpedTexture;
        bump->texture = bumpTexture;
        const GeRaster *raster = GeTextureGetRaster(bumpedTexture);
        GeInt32 width = raster ? GeRasterGetWidth(raster) : 0;
        bump->invBumpWidth = width > 0 ? 1.0f / (GeReal)width : 0.0f;
    }
    else if (bumpTexture)
    {
        // With only the bump texture, the setter finds or builds the bumped texture and takes its
        // own reference to the bump texture, so the read one is released.
        GpMatFXMaterialSetBumpMapTexture(material, bumpTexture);
        GeTextureDestroy(bumpTexture);
    }
    else
    {
        bump->bumpedTexture = NULL;
        bump->texture = NULL;
    }
    // The setter negates the public coefficient read from the stream for storage.
    GpMatFXMaterialSetBumpMapCoefficient(material, coef);
    return TRUE;
}

// Reads the coefficient, frame-buffer alpha flag and texture block in that order. The setter takes
// its own reference, so the read one is released; with no texture, the slot's texture is left as
// it is.
static BOOL ReadEnvMap(MatFXReader *reader, GpMaterial *material)
{
    GeReal coef;
    GeInt32 useFrameBufferAlpha;
    if (reader->remaining < sizeof(GeReal))
        return Refuse();
    if (!GeStreamReadReal(reader->stream, &coef, sizeof(GeReal)))
        return FALSE;
    reader->remaining -= sizeof(GeReal);
    GeTexture *texture;
    if (!ReadInt(reader, &useFrameBufferAlpha) || !ReadTexture(reader, &texture))
        return FALSE;
    if (texture)
    {
        GpMatFXMaterialSetEnvMapTexture(material, texture);
        GeTextureDestroy(texture);
    }
    GpMatFXMaterialSetEnvMapCoefficient(material, coef);
    GpMatFXMaterialSetEnvMapFrameBufferAlpha(material, useFrameBufferAlpha);
    return TRUE;
}

// Reads both blend modes before the texture block, matching the writer. The modes are set after
// the texture, and each setter also refreshes the dual render states.
static BOOL ReadDual(MatFXReader *reader, GpMaterial *material)
{
    GeInt32 blendModes[2];
    GeTexture *texture;
    if (!ReadInt(reader, &blendModes[0]) || !ReadInt(reader, &blendModes[1]) ||
        !ReadTexture(reader, &texture))
        return FALSE;
    if (texture)
    {
        GpMatFXMaterialSetDualTexture(material, texture);
        GeTextureDestroy(texture);
    }
    GpMatFXMaterialSetDualBlendModes(material, blendModes[0], blendModes[1]);
    return TRUE;
}

// Corrupt data: a count, size, kind or length out of range, and the read
// fails.
static BOOL Refuse(void)
{
    // Returns FALSE so callers can fail with return Refuse().
    GEERROR(E_GE_RANGE);
    return FALSE;
}

// Bounds the single flag by binaryLength, so a flag chunk shorter than 4 bytes is refused instead
// of read.
static GeStream *ReadFlag(GeStream *stream, GeInt32 binaryLength, GeInt32 *flag)
{
    GECHECK(stream, NULL);
    MatFXReader reader = {stream, binaryLength > 0 ? (GeUInt32)binaryLength : 0};
    return ReadInt(&reader, flag) ? stream : NULL;
}
