// bamatlststream.cpp - the material list chunk: a struct of the slot count
// and one entry per slot (-1: a material chunk follows; k: the material of
// slot k), then the material chunks in slot order.
#include "world/bamatlst.h"

#include "plcore/gechunk.h"
#include "world/bachunk.h"
#include "world/bamatstream.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

#define gpMATLISTENTRIESHINT (geMEMHINTTEMPORARY | gpID_MATERIALMODULE)
// Entries are read in steps that double from this many, so that the memory
// taken never runs far ahead of the data actually present.
#define gpMATLISTENTRIESFIRSTSTEP 256u

static GeInt32 EarlierSlotOfMaterial(const GpMaterialList *matList, GeInt32 slot);
static GeInt32 *MatListReadEntries(GeStream *stream, GeUInt32 count);
static GpMaterialList *MatListReadSlots(GeStream *stream, GpMaterialList *matList,
                                        const GeInt32 *entries, GeInt32 count);

GeUInt32 _gpMaterialListStreamGetSize(const GpMaterialList *matList)
{
    GECHECK(matList, 0);
    GeUInt32 size = geCHUNKHEADERSIZE + 4 + 4 * (GeUInt32)matList->numMaterials;
    for (GeInt32 i = 0; i < matList->numMaterials; i++)
    {
        if (EarlierSlotOfMaterial(matList, i) < 0)
            size += geCHUNKHEADERSIZE + GpMaterialStreamGetSize(matList->materials[i]);
    }
    return size;
}

const GpMaterialList *_gpMaterialListStreamWrite(const GpMaterialList *matList, GeStream *stream)
{
    GECHECK(matList, NULL);
    GECHECK(stream, NULL);
    GeInt32 count = matList->numMaterials;
    if (!GeStreamWriteChunkHeader(stream, gpID_MATLIST, _gpMaterialListStreamGetSize(matList)) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, 4 + 4 * (GeUInt32)count) ||
        !GeStreamWriteInt32(stream, &count, sizeof(count)))
        return NULL;
    for (GeInt32 i = 0; i < count; i++)
    {
        GeInt32 entry = EarlierSlotOfMaterial(matList, i);
        if (!GeStreamWriteInt32(stream, &entry, sizeof(entry)))
            return NULL;
    }
    for (GeInt32 i = 0; i < count; i++)
    {
        if (EarlierSlotOfMaterial(matList, i) < 0 &&
            !GpMaterialStreamWrite(matList->materials[i], stream))
            return NULL;
    }
    return matList;
}

GpMaterialList *_gpMaterialListStreamRead(GeStream *stream, GpMaterialList *matList)
{
    GECHECK(stream, NULL);
    GECHECK(matList, NULL);
    GeStreamChunkScope scope(stream);
    _gpMaterialListInitialize(matList);
    GeUInt32 length;
    if (!_gpStreamFindChunk(stream, geID_STRUCT, &length))
        return NULL;
    GeInt32 count;
    if (length < 4 || !GeStreamReadInt32(stream, &count, sizeof(count)))
    {
        GPWORLDERROR(length < 4 ? E_GE_RANGE : E_GE_READ);
        return NULL;
    }
    // The struct holds exactly the count and one entry per slot.
    if (count < 0 || (length - 4) / 4 != (GeUInt32)count || (length - 4) % 4 != 0)
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }
    if (count == 0)
        return matList;

    GeInt32 *entries = MatListReadEntries(stream, (GeUInt32)count);
    if (!entries)
        return NULL;
    GpMaterialList *result = MatListReadSlots(stream, matList, entries, count);
    GeFree(entries);
    if (!result)
        _gpMaterialListDeinitialize(matList);
    return result;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The nearest slot before this one that holds the same material, or -1.
static GeInt32 EarlierSlotOfMaterial(const GpMaterialList *matList, GeInt32 slot)
{
    for (GeInt32 k = slot - 1; k >= 0; k--)
    {
        if (matList->materials[k] == matList->materials[slot])
            return k;
    }
    return -1;
}

// The count entries of the struct in a temporary array, or NULL (error set).
static GeInt32 *MatListReadEntries(GeStream *stream, GeUInt32 count)
{
    GeInt32 *entries = NULL;
    GeUInt32 have = 0;
    while (have < count)
    {
        GeUInt32 step = have < gpMATLISTENTRIESFIRSTSTEP ? gpMATLISTENTRIESFIRSTSTEP : have;
        if (step > count - have)
            step = count - have;
        size_t bytes = sizeof(GeInt32) * (size_t)(have + step);
        GeInt32 *grown = (GeInt32 *)GeRealloc(entries, bytes, gpMATLISTENTRIESHINT);
        if (!grown)
        {
            GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
            GeFree(entries);
            return NULL;
        }
        entries = grown;
        if (!GeStreamReadInt32(stream, entries + have, step * (GeUInt32)sizeof(GeInt32)))
        {
            GeFree(entries);
            return NULL;
        }
        have += step;
    }
    return entries;
}

// Fills the slots from the entries and the material chunks that follow; on
// failure the slots filled so far stay in the list for the caller to release.
static GpMaterialList *MatListReadSlots(GeStream *stream, GpMaterialList *matList,
                                        const GeInt32 *entries, GeInt32 count)
{
    if (!_gpMaterialListSetSize(matList, count))
        return NULL;
    for (GeInt32 i = 0; i < count; i++)
    {
        GeInt32 slot;
        if (entries[i] < 0)
        {
            GeUInt32 length;
            if (!_gpStreamFindChunk(stream, gpID_MATERIAL, &length))
                return NULL;
            GpMaterial *material = GpMaterialStreamRead(stream);
            if (!material)
                return NULL;
            slot = _gpMaterialListAppendMaterial(matList, material);
            GpMaterialDestroy(material);
        }
        else
        {
            // Only a slot already read can be shared.
            if (entries[i] >= i)
            {
                GPWORLDERROR(E_GE_RANGE);
                return NULL;
            }
            // The slot's one reference: a material already named by as many
            // slots as its count holds is refused (E_GE_RANGE).
            slot = _gpMaterialListAppendMaterial(matList, matList->materials[entries[i]]);
        }
        if (slot < 0)
            return NULL;
    }
    return matList;
}
