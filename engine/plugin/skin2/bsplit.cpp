// bsplit.cpp - a skin's bone-split tables: for each bone its slot in the
// shader's bone palette, and per mesh the runs of bones that mesh uploads.
// They are one allocation beside the skin's block and end its extension
// chunk in model files, after three counts.
#include <cstring>

#include "plcore/gechunk.h"
#include "plugin/skin2/gpskin.h"

#define gpSKINOBJECTHINT (geMEMHINTOBJECT | gpSKINPLUGINID)
// boneLimit, numMeshes and numRLE.
#define SPLITCOUNTBYTES 12

static BOOL SplitTablesValid(const GpSkin *skin);

GpSkin *_gpSkinSplitDataCreate(GpSkin *skin, GeUInt32 boneLimit, GeUInt32 numBones,
                               GeUInt32 numMeshes, GeUInt32 numRLE)
{
    _gpSkinSplitDataDestroy(skin);
    const size_t bytes = (size_t)numBones + 2 * ((size_t)numMeshes + numRLE);
    GeUInt8 *tables = (GeUInt8 *)GeMalloc(bytes, gpSKINOBJECTHINT);
    if (!tables)
        return NULL;
    memset(tables, 0, bytes);
    GpSkinSplitData *split = &skin->skinSplitData;
    split->boneLimit = boneLimit;
    split->numMeshes = numMeshes;
    split->numRLE = numRLE;
    split->matrixRemapIndices = tables;
    split->meshRLECount = tables + numBones;
    split->meshRLE = split->meshRLECount + 2 * (size_t)numMeshes;
    return skin;
}

void _gpSkinSplitDataDestroy(GpSkin *skin)
{
    if (skin->skinSplitData.matrixRemapIndices)
        GeFree(skin->skinSplitData.matrixRemapIndices);
    memset(&skin->skinSplitData, 0, sizeof(skin->skinSplitData));
}

GeInt32 _gpSkinSplitDataStreamGetSize(const GpSkin *skin)
{
    const GpSkinSplitData *split = &skin->skinSplitData;
    if (0 == split->numMeshes)
        return SPLITCOUNTBYTES;
    return SPLITCOUNTBYTES + (GeInt32)(skin->numBones + 2 * (split->numMeshes + split->numRLE));
}

GeStream *_gpSkinSplitDataStreamWrite(GeStream *stream, const GpSkin *skin)
{
    const GpSkinSplitData *split = &skin->skinSplitData;
    const GeInt32 counts[3] = {(GeInt32)split->boneLimit, (GeInt32)split->numMeshes,
                               (GeInt32)split->numRLE};
    if (!GeStreamWriteInt32(stream, counts, sizeof(counts)))
        return NULL;
    if (0 == split->numMeshes)
        return stream;
    const GeUInt32 bytes = skin->numBones + 2 * (split->numMeshes + split->numRLE);
    return GeStreamWrite(stream, split->matrixRemapIndices, bytes);
}

GeStream *_gpSkinSplitDataStreamRead(GeStream *stream, GpSkin *skin, GeInt32 remaining)
{
    GeInt32 counts[3];
    if (remaining < SPLITCOUNTBYTES)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    if (!GeStreamReadInt32(stream, counts, sizeof(counts)))
        return NULL;
    const GeInt32 numMeshes = counts[1], numRLE = counts[2];
    // The tables must fill exactly what is left of the chunk.
    const GeInt64 tableBytes =
        numMeshes > 0 ? (GeInt64)skin->numBones + 2 * ((GeInt64)numMeshes + numRLE) : 0;
    if (numMeshes < 0 || numRLE < 0 || remaining - SPLITCOUNTBYTES != tableBytes)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    if (0 == numMeshes)
        return stream;
    // The tables are made at the size the chunk claims: the stream must hold
    // them first.
    if ((GeUInt64)tableBytes > _geStreamGetRemaining(stream))
    {
        GEERROR(_geStreamShortfallError(stream, (GeUInt64)tableBytes));
        return NULL;
    }
    if (!_gpSkinSplitDataCreate(skin, (GeUInt32)counts[0], skin->numBones, (GeUInt32)numMeshes,
                                (GeUInt32)numRLE))
        return NULL;
    const BOOL read = GeStreamRead(stream, skin->skinSplitData.matrixRemapIndices,
                                   (GeUInt32)tableBytes) == (GeUInt32)tableBytes;
    if (!read || !SplitTablesValid(skin))
    {
        GEERROR(read ? E_GE_RANGE : E_GE_READ);
        _gpSkinSplitDataDestroy(skin);
        return NULL;
    }
    return stream;
}

// Every mesh's runs lie within the run table and every run's bones within
// the skin's bones.
static BOOL SplitTablesValid(const GpSkin *skin)
{
    const GpSkinSplitData *split = &skin->skinSplitData;
    for (GeUInt32 m = 0; m < split->numMeshes; m++)
        if ((GeUInt32)split->meshRLECount[2 * m] + split->meshRLECount[2 * m + 1] >
            split->numRLE)
            return FALSE;
    for (GeUInt32 r = 0; r < split->numRLE; r++)
        if ((GeUInt32)split->meshRLE[2 * r] + split->meshRLE[2 * r + 1] > skin->numBones)
            return FALSE;
    return TRUE;
}
