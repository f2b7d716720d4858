// baclumpwrite.cpp - writing and sizing clump and atomic chunks. The frame
// and geometry lists are built first, so that a clump that cannot be written
// (an atomic without geometry, memory running out) fails before any byte.
#include <cstring>

#include "gecamerastream.h"
#include "geframelist.h"
#include "plcore/gechunk.h"
#include "world/baclumpstream.h"
#include "world/bageolist.h"
#include "world/bageostream.h"
#include "world/barights.h"
#include "world/baworldplugin.h"

// The fixed parts of an atomic chunk: struct header and record, extension
// header; with its own header when counted inside a clump.
#define gpATOMICFIXEDSIZE (geCHUNKHEADERSIZE + 16 + geCHUNKHEADERSIZE)
// A light's or camera's frame-index struct with its header, and the
// member's chunk header.
#define gpINDEXEDMEMBERSIZE (geCHUNKHEADERSIZE + 4 + geCHUNKHEADERSIZE)

// This is the state shared by the write callbacks of one clump or atomic: where to write, the
// lists that turn frames and geometries into indices, and whether every step so far has succeeded.
struct WriteStatus
{
    GeStream *stream;
    const GeFrameList *frameList;
    // This list is empty for a standalone atomic, which is how ClumpAtomicStreamWrite tells the
    // two cases apart.
    const GpGeometryList *geomList;
    // Any callback that fails sets this to FALSE. Each later stage runs only while it stays TRUE.
    BOOL success;
};

static BOOL ClumpBuildLists(const GpClump *clump, GeFrameList *frameList,
                            GpGeometryList *geomList);
static GeUInt32 ClumpSizeFromLists(const GpClump *clump, const GeFrameList *frameList,
                                   const GpGeometryList *geomList);
static GpAtomic *ClumpAtomicStreamWrite(GpAtomic *atomic, void *data);
static GpLight *ClumpLightStreamWrite(GpLight *light, void *data);
static GeCamera *ClumpCameraStreamWrite(GeCamera *camera, void *data);
static BOOL WriteFrameIndex(const GeFrameList *frameList, GeFrame *frame, GeStream *stream);
static GpAtomic *ClumpAtomicAddSize(GpAtomic *atomic, void *data);
static GpLight *ClumpLightAddSize(GpLight *light, void *data);
static GeCamera *ClumpCameraAddSize(GeCamera *camera, void *data);

const GpClump *GpClumpStreamWrite(const GpClump *clump, GeStream *stream)
{
    GECHECK(clump, NULL);
    GECHECK(stream, NULL);
    GeFrameList frameList;
    GpGeometryList geomList;
    // Both lists are built before anything is written, so a failure here leaves the stream
    // untouched.
    if (!ClumpBuildLists(clump, &frameList, &geomList))
        return NULL;
    // Const is cast away only to pass the clump to the member walks, which take a non-const clump.
    GpClump *members = (GpClump *)clump;
    // The order atomics, lights, cameras matches the fields of GpClumpChunkInfo that reading
    // fills.
    GeInt32 counts[3] = {GpClumpGetNumAtomics(members), GpClumpGetNumLights(members),
                         GpClumpGetNumCameras(members)};
    WriteStatus status = {stream, &frameList, &geomList, TRUE};
    // The clump header's length is computed from the same lists, so it agrees with the bytes that
    // follow. After it come the count struct, the frame list, the geometry-list header and that
    // list's struct holding the geometry count. The && chain stops at the first write that fails.
    status.success =
        GeStreamWriteChunkHeader(stream, gpID_CLUMP,
                                 ClumpSizeFromLists(clump, &frameList, &geomList)) &&
        GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(counts)) &&
        GeStreamWriteInt32(stream, counts, sizeof(counts)) &&
        _geFrameListStreamWrite(&frameList, stream) &&
        GeStreamWriteChunkHeader(stream, gpID_GEOMETRYLIST, GeometryListStreamGetSize(&geomList)) &&
        GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(GeInt32)) &&
        GeStreamWriteInt32(stream, &geomList.numGeoms, sizeof(GeInt32));
    // Each distinct geometry is written once, in list order, so the geometry index an atomic
    // records below is its position here.
    for (GeInt32 i = 0; status.success && i < geomList.numGeoms; i++)
        status.success = GpGeometryStreamWrite(geomList.geometries[i], stream) != NULL;
    if (status.success)
        GpClumpForAllAtomics(members, ClumpAtomicStreamWrite, &status);
    if (status.success)
        GpClumpForAllLights(members, ClumpLightStreamWrite, &status);
    if (status.success)
        GpClumpForAllCameras(members, ClumpCameraStreamWrite, &status);
    // The lists are released whether or not writing succeeded, which drops the references the
    // geometry list took.
    GeometryListDeinitialize(&geomList);
    _geFrameListDeinitialize(&frameList);
    // The short-circuit || writes plugin data only after every member has succeeded. Any failure
    // returns NULL, possibly after part of the chunk has been written.
    if (!status.success || !_gePluginRegistryWriteDataChunks(&clumpTKList, stream, clump))
        return NULL;
    return clump;
}

GeUInt32 GpClumpStreamGetSize(const GpClump *clump)
{
    GECHECK(clump, 0);
    GeFrameList frameList;
    GpGeometryList geomList;
    // These are the same lists the writer builds, so the size agrees with what GpClumpStreamWrite
    // would emit. A result of 0 also serves as the failure value.
    if (!ClumpBuildLists(clump, &frameList, &geomList))
        return 0;
    GeUInt32 size = ClumpSizeFromLists(clump, &frameList, &geomList);
    GeometryListDeinitialize(&geomList);
    _geFrameListDeinitialize(&frameList);
    return size;
}

const GpAtomic *GpAtomicStreamWrite(const GpAtomic *atomic, GeStream *stream)
{
    GECHECK(atomic, NULL);
    GECHECK(stream, NULL);
    // Nothing could be written for an atomic without geometry.
    GECHECK(atomic->geometry, NULL);
    // Empty lists mark the atomic as standalone: its frame and geometry indices are written 0 and
    // its geometry follows the struct. The lists own nothing, so nothing has to be released
    // afterwards.
    GeFrameList frameList = {NULL, 0};
    GpGeometryList geomList = {NULL, 0};
    WriteStatus status = {stream, &frameList, &geomList, TRUE};
    return ClumpAtomicStreamWrite((GpAtomic *)atomic, &status);
}

GeUInt32 GpAtomicStreamGetSize(const GpAtomic *atomic)
{
    GECHECK(atomic, 0);
    GECHECK(atomic->geometry, 0);
    // Example: with H the chunk header size and P the atomic's plugin data, the body is H + 16 +
    // H, plus H and the geometry's body, plus P. This is the same sum ClumpAtomicStreamWrite
    // writes for a standalone atomic.
    return gpATOMICFIXEDSIZE + geCHUNKHEADERSIZE + GpGeometryStreamGetSize(atomic->geometry) +
           (GeUInt32)_gePluginRegistryGetSize(&atomicTKList, atomic);
}

GeStream *_gpWriteAtomicRights(GeStream *stream, GeInt32 length, const void *object,
                               GeInt32 offset, GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    // This writes the rights data of the atomic's pipeline. The size callback below measures the
    // same pipeline, so the declared extension length matches the bytes written.
    return _gpRightsStreamWrite(stream, ((const GpAtomic *)object)->pipeline);
}

GeInt32 _gpSizeAtomicRights(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    return _gpRightsStreamGetSize(((const GpAtomic *)object)->pipeline);
}

// ---------------------------------------------------------------------------
// Internal helpers

// The frame list from the clump's root (empty without one) and the geometry
// list; FALSE, with nothing left allocated, when either cannot be built.
static BOOL ClumpBuildLists(const GpClump *clump, GeFrameList *frameList,
                            GpGeometryList *geomList)
{
    // The frame list starts empty, so a clump without a root frame gives an empty list that
    // deinitializing accepts.
    frameList->frames = NULL;
    frameList->numFrames = 0;
    GeFrame *root = GpClumpGetFrame(clump);
    if (root && !_geFrameListInitialize(frameList, root))
        return FALSE;
    // If the geometry list fails, the frame list already built is released before returning, so
    // the caller has nothing to clean up.
    if (!GeometryListInitialize(geomList, clump))
    {
        _geFrameListDeinitialize(frameList);
        return FALSE;
    }
    return TRUE;
}

static GeUInt32 ClumpSizeFromLists(const GpClump *clump, const GeFrameList *frameList,
                                   const GpGeometryList *geomList)
{
    // The body length is the sum of several parts. First the count struct (header plus 12 bytes),
    // then the frame-list and geometry-list chunks with their headers. Then every member's chunk,
    // and finally the extension header with the clump's plugin data.
    GeUInt32 size = geCHUNKHEADERSIZE + 12 + geCHUNKHEADERSIZE +
                    _geFrameListStreamGetSize(frameList) + geCHUNKHEADERSIZE +
                    GeometryListStreamGetSize(geomList);
    GpClump *members = (GpClump *)clump;
    GpClumpForAllAtomics(members, ClumpAtomicAddSize, &size);
    GpClumpForAllLights(members, ClumpLightAddSize, &size);
    GpClumpForAllCameras(members, ClumpCameraAddSize, &size);
    return size + geCHUNKHEADERSIZE + (GeUInt32)_gePluginRegistryGetSize(&clumpTKList, clump);
}

// One atomic chunk: within a clump its frame and geometry are named by
// index; on its own (the geometry list empty) its geometry follows.
static GpAtomic *ClumpAtomicStreamWrite(GpAtomic *atomic, void *data)
{
    WriteStatus *status = (WriteStatus *)data;
    // Inside a clump the geometry list is never empty while an atomic exists, because building it
    // fails for an atomic without geometry. An empty list therefore means the standalone case.
    BOOL standalone = status->geomList->numGeoms == 0;
    GeInt32 frameIndex = 0;
    GeInt32 geometryIndex = 0;
    // With a frame list, an atomic whose frame is not in the clump's hierarchy cannot be written.
    // Without a frame list, the frame index stays 0.
    if (status->frameList->numFrames > 0 &&
        !_geFrameListFindFrame(status->frameList, GpAtomicGetFrame(atomic), &frameIndex))
    {
        status->success = FALSE;
        return NULL;
    }
    if (!standalone)
    {
        // Example: three atomics on geometries A, B, A give the list {A, B}. Their records then
        // hold geometry indices 0, 1, 0.
        geometryIndex = GeometryListFind(status->geomList, atomic->geometry);
        if (geometryIndex < 0)
        {
            status->success = FALSE;
            return NULL;
        }
    }
    GeUInt32 plugins = (GeUInt32)_gePluginRegistryGetSize(&atomicTKList, atomic);
    // This is the atomic chunk's body: the struct and extension parts, the plugin data, and for a
    // standalone atomic the geometry chunk. Inside a clump, ClumpAtomicAddSize counts the outer
    // header separately.
    GeUInt32 size = gpATOMICFIXEDSIZE + plugins;
    if (standalone)
        size += geCHUNKHEADERSIZE + GpGeometryStreamGetSize(atomic->geometry);
    // The 16-byte struct holds the frame index, the geometry index, the object flags and a zero.
    GeInt32 record[4] = {frameIndex, geometryIndex, (GeInt32)geObjectGetFlags(atomic), 0};
    GeStream *stream = status->stream;
    // Each write runs only if the one before it succeeded. The geometry sits between the struct
    // and the plugin data, and only for a standalone atomic.
    if (!GeStreamWriteChunkHeader(stream, gpID_ATOMIC, size) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(record)) ||
        !GeStreamWriteInt32(stream, record, sizeof(record)) ||
        (standalone && !GpGeometryStreamWrite(atomic->geometry, stream)) ||
        !_gePluginRegistryWriteDataChunks(&atomicTKList, stream, atomic))
    {
        status->success = FALSE;
        return NULL;
    }
    return atomic;
}

static GpLight *ClumpLightStreamWrite(GpLight *light, void *data)
{
    WriteStatus *status = (WriteStatus *)data;
    if (!WriteFrameIndex(status->frameList, GpLightGetFrame(light), status->stream) ||
        !GpLightStreamWrite(light, status->stream))
    {
        status->success = FALSE;
        return NULL;
    }
    return light;
}

static GeCamera *ClumpCameraStreamWrite(GeCamera *camera, void *data)
{
    WriteStatus *status = (WriteStatus *)data;
    if (!WriteFrameIndex(status->frameList, GeCameraGetFrame(camera), status->stream) ||
        !GeCameraStreamWrite(camera, status->stream))
    {
        status->success = FALSE;
        return NULL;
    }
    return camera;
}

// The struct naming a light's or camera's frame; a member without a frame
// in the list cannot be written.
static BOOL WriteFrameIndex(const GeFrameList *frameList, GeFrame *frame, GeStream *stream)
{
    GeInt32 index;
    // Lights and cameras need a frame that is in the list. A clump without a root frame therefore
    // cannot write any light or camera.
    if (!frame || frameList->numFrames == 0 || !_geFrameListFindFrame(frameList, frame, &index))
        return FALSE;
    return GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(index)) &&
           GeStreamWriteInt32(stream, &index, sizeof(index));
}

static GpAtomic *ClumpAtomicAddSize(GpAtomic *atomic, void *data)
{
    *(GeUInt32 *)data += geCHUNKHEADERSIZE + gpATOMICFIXEDSIZE +
                         (GeUInt32)_gePluginRegistryGetSize(&atomicTKList, atomic);
    return atomic;
}

static GpLight *ClumpLightAddSize(GpLight *light, void *data)
{
    *(GeUInt32 *)data += gpINDEXEDMEMBERSIZE + GpLightStreamGetSize(light);
    return light;
}

static GeCamera *ClumpCameraAddSize(GeCamera *camera, void *data)
{
    *(GeUInt32 *)data += gpINDEXEDMEMBERSIZE + GeCameraStreamGetSize(camera);
    return camera;
}
