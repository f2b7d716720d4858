// baclumpstream.cpp - reading clump and atomic chunks. Every count and index
// from the file is checked before it sizes or names anything: frame indices
// within the frame list, geometry indices within the geometry list, and one
// out of range is refused with E_GE_RANGE. A failed read destroys everything
// read so far and leaves E_GE_READ pending unless an earlier, more precise
// error is.
#include "world/baclumpstream.h"

#include <cstring>

#include "gecamerastream.h"
#include "geframelist.h"
#include "plcore/gechunk.h"
#include "world/bachunk.h"
#include "world/bageolist.h"
#include "world/bageostream.h"
#include "world/barights.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

#define gpCLUMPSTRUCTSIZE 12
#define gpATOMICSTRUCTMINSIZE 12
#define gpGEOMETRYLISTHINT (geMEMHINTOBJECT | gpID_GEOMETRY)

// The atomic struct as stored.
struct AtomicChunkInfo
{
    GeInt32 frameIndex;
    GeInt32 geometryIndex;
    GeInt32 flags;
    GeInt32 unused;
};

// Rights read from the atomic being read.
static GpPluginRights atomicRights;

static GpAtomic *ClumpAtomicStreamRead(GeStream *stream, const GeFrameList *frameList,
                                       const GpGeometryList *geomList);
static BOOL ReadStructWords(GeStream *stream, GeInt32 *words, GeUInt32 minBytes,
                            GeUInt32 maxBytes, GeUInt32 *length);
static BOOL ClumpReadFrames(GeStream *stream, GpClump *clump, GeFrameList *frameList);
static BOOL ClumpReadGeometryList(GeStream *stream, GpGeometryList *geomList);
static BOOL ClumpReadLights(GeStream *stream, GpClump *clump, const GeFrameList *frameList,
                            GeInt32 numLights);
static BOOL ClumpReadCameras(GeStream *stream, GpClump *clump, const GeFrameList *frameList,
                             GeInt32 numCameras);
static BOOL GeometryListGrow(GpGeometryList *geomList, GeInt32 numGeoms);
static GeFrame *ReadFrameIndex(GeStream *stream, const GeFrameList *frameList);
static BOOL ReadRefused(void);

GpClump *GpClumpStreamRead(GeStream *stream)
{
    GECHECK(stream, NULL);
    GeStreamChunkScope scope(stream);
    GpClumpChunkInfo info;
    GeUInt32 length;
    if (!ReadStructWords(stream, (GeInt32 *)&info, gpCLUMPSTRUCTSIZE, sizeof(info), &length))
        return NULL;
    if (info.numAtomics < 0 || info.numLights < 0 || info.numCameras < 0)
    {
        ReadRefused();
        return NULL;
    }
    GpClump *clump = GpClumpCreate();
    if (!clump)
        return NULL;

    GeFrameList frameList = {NULL, 0};
    GpGeometryList geomList = {NULL, 0};
    BOOL ok = ClumpReadFrames(stream, clump, &frameList) &&
              ClumpReadGeometryList(stream, &geomList);
    for (GeInt32 i = 0; ok && i < info.numAtomics; i++)
    {
        GeUInt32 atomicLength;
        GpAtomic *atomic = NULL;
        ok = _gpStreamFindChunk(stream, gpID_ATOMIC, &atomicLength) &&
             (atomic = ClumpAtomicStreamRead(stream, &frameList, &geomList)) != NULL;
        if (ok)
            GpClumpAddAtomic(clump, atomic);
    }
    ok = ok && ClumpReadLights(stream, clump, &frameList, info.numLights) &&
         ClumpReadCameras(stream, clump, &frameList, info.numCameras);
    GeometryListDeinitialize(&geomList);
    _geFrameListDeinitialize(&frameList);
    ok = ok && _gePluginRegistryReadDataChunks(&clumpTKList, stream, clump);
    if (!ok)
    {
        GPWORLDERROR(E_GE_READ);
        GpClumpDestroy(clump);
        return NULL;
    }
    return clump;
}

GpAtomic *GpAtomicStreamRead(GeStream *stream)
{
    GECHECK(stream, NULL);
    GeFrameList frameList = {NULL, 0};
    GpGeometryList geomList = {NULL, 0};
    return ClumpAtomicStreamRead(stream, &frameList, &geomList);
}

GpClumpChunkInfo *_gpClumpChunkInfoRead(GeStream *stream, GpClumpChunkInfo *info,
                                        GeInt32 *bytesRead)
{
    GECHECK(stream, NULL);
    GECHECK(info, NULL);
    GECHECK(bytesRead, NULL);
    GeUInt32 length;
    if (!ReadStructWords(stream, (GeInt32 *)info, gpCLUMPSTRUCTSIZE, sizeof(*info), &length))
        return NULL;
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    return info;
}

GeStream *_gpReadAtomicRights(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                              GeInt32 size)
{
    (void)object;
    (void)offset;
    (void)size;
    return _gpRightsStreamRead(stream, length, &atomicRights);
}

// ---------------------------------------------------------------------------
// Internal helpers

// Records E_GE_RANGE for a count, size or index the reader refuses; FALSE.
static BOOL ReadRefused(void)
{
    GPWORLDERROR(E_GE_RANGE);
    return FALSE;
}

// Finds the next struct chunk and reads its words into a cleared record of
// maxBytes: a struct shorter than minBytes is refused, one longer than the
// record has the rest skipped.
static BOOL ReadStructWords(GeStream *stream, GeInt32 *words, GeUInt32 minBytes,
                            GeUInt32 maxBytes, GeUInt32 *length)
{
    if (!_gpStreamFindChunk(stream, geID_STRUCT, length))
        return FALSE;
    if (*length < minBytes)
        return ReadRefused();
    memset(words, 0, maxBytes);
    GeUInt32 bytes = (*length < maxBytes ? *length : maxBytes) & ~3u;
    if (!GeStreamReadInt32(stream, words, bytes))
        return FALSE;
    if (*length > bytes && !GeStreamSkip(stream, *length - bytes))
    {
        GPWORLDERROR(E_GE_READ);
        return FALSE;
    }
    return TRUE;
}

// The atomic's struct, its geometry (embedded when the list is empty, else
// named by index), its plugin data and then its render rights.
static GpAtomic *ClumpAtomicStreamRead(GeStream *stream, const GeFrameList *frameList,
                                       const GpGeometryList *geomList)
{
    GeStreamChunkScope scope(stream);
    AtomicChunkInfo info;
    GeUInt32 length;
    if (!ReadStructWords(stream, (GeInt32 *)&info, gpATOMICSTRUCTMINSIZE, sizeof(info), &length))
        return NULL;
    if ((frameList->numFrames > 0 &&
         (info.frameIndex < 0 || info.frameIndex >= frameList->numFrames)) ||
        (geomList->numGeoms > 0 &&
         (info.geometryIndex < 0 || info.geometryIndex >= geomList->numGeoms)))
    {
        ReadRefused();
        return NULL;
    }
    // A geometry of the list is the list's; an embedded one is read here
    // and released once the atomic holds it.
    GpGeometry *geometry;
    BOOL embedded = geomList->numGeoms == 0;
    if (!embedded)
        geometry = geomList->geometries[info.geometryIndex];
    else
    {
        GeUInt32 geometryLength;
        if (!_gpStreamFindChunk(stream, gpID_GEOMETRY, &geometryLength))
            return NULL;
        geometry = GpGeometryStreamRead(stream);
        if (!geometry)
        {
            GPWORLDERROR(E_GE_READ);
            return NULL;
        }
    }
    GpAtomic *atomic = GpAtomicCreate();
    if (!atomic)
    {
        if (embedded)
            GpGeometryDestroy(geometry);
        return NULL;
    }
    GpAtomicSetFlags(atomic, (GeUInt32)info.flags & 0xFF);
    if (frameList->numFrames > 0)
        GpAtomicSetFrame(atomic, frameList->frames[info.frameIndex]);
    // The atomic's one reference: a geometry already shared by as many
    // atomics as its count holds is refused (E_GE_RANGE).
    BOOL held = GpAtomicSetGeometry(atomic, geometry, 0) != NULL;
    if (embedded)
        GpGeometryDestroy(geometry);
    if (!held)
    {
        GpAtomicDestroy(atomic);
        return NULL;
    }

    atomicRights.pluginID = 0;
    atomicRights.extraData = 0;
    if (!_gePluginRegistryReadDataChunks(&atomicTKList, stream, atomic))
    {
        GpAtomicDestroy(atomic);
        GPWORLDERROR(E_GE_READ);
        return NULL;
    }
    _gpRightsInvoke(&atomicTKList, &atomicRights, atomic);
    return atomic;
}

// The frame list; its first frame becomes the clump's root. Every other
// frame must hang below it, so that destroying the root's hierarchy frees
// them all.
static BOOL ClumpReadFrames(GeStream *stream, GpClump *clump, GeFrameList *frameList)
{
    GeUInt32 length;
    if (!_gpStreamFindChunk(stream, geID_FRAMELIST, &length) ||
        !_geFrameListStreamRead(stream, frameList))
        return FALSE;
    if (frameList->numFrames < 1)
        return ReadRefused();
    BOOL oneRoot = TRUE;
    for (GeInt32 i = 1; i < frameList->numFrames; i++)
    {
        if (!GeFrameGetParent(frameList->frames[i]))
            oneRoot = FALSE;
    }
    if (!oneRoot)
    {
        for (GeInt32 i = frameList->numFrames - 1; i >= 0; i--)
        {
            if (!GeFrameGetParent(frameList->frames[i]))
                GeFrameDestroyHierarchy(frameList->frames[i]);
        }
        _geFrameListDeinitialize(frameList);
        frameList->frames = NULL;
        frameList->numFrames = 0;
        return ReadRefused();
    }
    GpClumpSetFrame(clump, frameList->frames[0]);
    return TRUE;
}

// The geometry-list chunk: its count, bounded by the chunk's length (every
// geometry takes at least a chunk header), then each geometry.
static BOOL ClumpReadGeometryList(GeStream *stream, GpGeometryList *geomList)
{
    GeUInt32 listLength, structLength;
    GeInt32 numGeoms;
    if (!_gpStreamFindChunk(stream, gpID_GEOMETRYLIST, &listLength))
        return FALSE;
    GeStreamChunkScope scope(stream);
    if (!ReadStructWords(stream, &numGeoms, sizeof(numGeoms), sizeof(numGeoms), &structLength))
        return FALSE;
    GeUInt64 room = listLength > geCHUNKHEADERSIZE + (GeUInt64)structLength
                        ? listLength - geCHUNKHEADERSIZE - (GeUInt64)structLength
                        : 0;
    if (numGeoms < 0 || (GeUInt64)numGeoms > room / geCHUNKHEADERSIZE)
        return ReadRefused();
    for (GeInt32 i = 0; i < numGeoms; i++)
    {
        if (!GeometryListGrow(geomList, numGeoms))
            return FALSE;
        GeUInt32 length;
        if (!_gpStreamFindChunk(stream, gpID_GEOMETRY, &length))
            return FALSE;
        GpGeometry *geometry = GpGeometryStreamRead(stream);
        if (!geometry)
            return FALSE;
        geomList->geometries[geomList->numGeoms++] = geometry;
    }
    return TRUE;
}

// Room for one more geometry: the array doubles (up to the count) as
// geometries are read, so that a count the file does not back never sizes
// it.
static BOOL GeometryListGrow(GpGeometryList *geomList, GeInt32 numGeoms)
{
    GeInt32 filled = geomList->numGeoms;
    if (filled & (filled - 1))
        return TRUE; // not a power of two: the array has room
    GeInt32 grown = filled ? filled * 2 : 1;
    if (grown > numGeoms)
        grown = numGeoms;
    if (grown == filled)
        return TRUE;
    size_t bytes = sizeof(GpGeometry *) * (size_t)grown;
    GpGeometry **geometries = (GpGeometry **)GeRealloc(geomList->geometries, bytes,
                                                       gpGEOMETRYLISTHINT);
    if (!geometries)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return FALSE;
    }
    geomList->geometries = geometries;
    return TRUE;
}

static BOOL ClumpReadLights(GeStream *stream, GpClump *clump, const GeFrameList *frameList,
                            GeInt32 numLights)
{
    for (GeInt32 i = 0; i < numLights; i++)
    {
        GeFrame *frame = ReadFrameIndex(stream, frameList);
        GeUInt32 length;
        if (!frame || !_gpStreamFindChunk(stream, gpID_LIGHT, &length))
            return FALSE;
        GpLight *light = GpLightStreamRead(stream);
        if (!light)
            return FALSE;
        GpLightSetFrame(light, frame);
        GpClumpAddLight(clump, light);
    }
    return TRUE;
}

static BOOL ClumpReadCameras(GeStream *stream, GpClump *clump, const GeFrameList *frameList,
                             GeInt32 numCameras)
{
    for (GeInt32 i = 0; i < numCameras; i++)
    {
        GeFrame *frame = ReadFrameIndex(stream, frameList);
        GeUInt32 length;
        if (!frame || !_gpStreamFindChunk(stream, geID_CAMERA, &length))
            return FALSE;
        GeCamera *camera = GeCameraStreamRead(stream);
        if (!camera)
            return FALSE;
        GeCameraSetFrame(camera, frame);
        GpClumpAddCamera(clump, camera);
    }
    return TRUE;
}

// The struct before a light or camera: the index of its frame in the list.
static GeFrame *ReadFrameIndex(GeStream *stream, const GeFrameList *frameList)
{
    GeInt32 index;
    GeUInt32 length;
    if (!ReadStructWords(stream, &index, sizeof(index), sizeof(index), &length))
        return NULL;
    if (index < 0 || index >= frameList->numFrames)
    {
        ReadRefused();
        return NULL;
    }
    return frameList->frames[index];
}
