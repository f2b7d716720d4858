// geframelist.cpp - frame lists and the frame-list chunk: building the list
// of a hierarchy in its fixed order, writing it with one record and one
// extension chunk per frame, and reading it back into a new hierarchy with
// every count, length, parent index and matrix checked before use.
#include "geframelist.h"

#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"

#include <cmath>
#include <cstring>

static_assert(sizeof(geStreamFrame) == 56, "frame records are 56 bytes in the chunk");

// Module state: whether read frames are attached with update.
static GeInt32 frameListAutoUpdate = 1;

#define geFRAMELISTENGINEHINT (geMEMHINTENGINE | 0x0E)
#define geFRAMELISTOBJECTHINT (geMEMHINTOBJECT | 0x0E)
#define geFRAMELISTWORKHINT (geMEMHINTTEMPORARY | 0x0E)
// Records read before the array first grows; a count from a file cannot
// make the reader allocate more than the records it actually finds.
#define geFRAMELISTREADBATCH 64

static void FrameListSetMatrix(GeFrame *frame, const geStreamFrame *record);
static BOOL FrameRecordIsFinite(const geStreamFrame *record);
static GeFrameList *FrameListReadFail(GeFrameList *frameList, GeInt32 framesMade);
static BOOL FrameListGrow(GeFrameList *frameList, GeInt32 *capacity, GeInt32 needed);

GeFrameList *_geFrameListInitialize(GeFrameList *frameList, GeFrame *frame)
{
    GEASSERT(frameList);
    GEASSERT(frame);
    GeInt32 numFrames = GeFrameCount(frame);
    size_t bytes = sizeof(GeFrame *) * (size_t)numFrames;
    frameList->frames = (GeFrame **)GeMalloc(bytes, geFRAMELISTENGINEHINT);
    if (!frameList->frames)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    // The frames whose children are still to be listed, the last listed on
    // top: so a frame's later siblings, with their subtrees, come before its
    // own children, and every parent comes before its children.
    GeFrame **pending = (GeFrame **)GeMalloc(bytes, geFRAMELISTWORKHINT);
    if (!pending)
    {
        GeFree(frameList->frames);
        frameList->frames = NULL;
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    frameList->numFrames = numFrames;
    GeInt32 count = 0;
    GeInt32 numPending = 0;
    frameList->frames[count++] = frame;
    pending[numPending++] = frame;
    while (numPending)
    {
        GeFrame *parent = pending[--numPending];
        for (GeFrame *child = parent->child; child; child = child->next)
        {
            frameList->frames[count++] = child;
            pending[numPending++] = child;
        }
    }
    GeFree(pending);
    return frameList;
}

BOOL _geFrameListFindFrame(const GeFrameList *frameList, const GeFrame *frame, GeInt32 *npIndex)
{
    GEASSERT(frameList);
    GEASSERT(npIndex);
    for (GeInt32 i = 0; i < frameList->numFrames; i++)
    {
        if (frameList->frames[i] == frame)
        {
            *npIndex = i;
            return TRUE;
        }
    }
    return FALSE;
}

GeFrameList *_geFrameListDeinitialize(GeFrameList *frameList)
{
    GEASSERT(frameList);
    if (frameList->numFrames)
    {
        GeFree(frameList->frames);
        frameList->frames = NULL;
        frameList->numFrames = 0;
    }
    return frameList;
}

GeUInt32 _geFrameListStreamGetSize(const GeFrameList *frameList)
{
    GEASSERT(frameList);
    GeUInt32 size = geCHUNKHEADERSIZE + 4 + sizeof(geStreamFrame) * (GeUInt32)frameList->numFrames;
    for (GeInt32 i = 0; i < frameList->numFrames; i++)
        size += geCHUNKHEADERSIZE +
                (GeUInt32)_gePluginRegistryGetSize(&frameTKList, frameList->frames[i]);
    return size;
}

const GeFrameList *_geFrameListStreamWrite(const GeFrameList *frameList, GeStream *stream)
{
    GEASSERT(frameList);
    GEASSERT(stream);
    if (!GeStreamWriteChunkHeader(stream, geID_FRAMELIST, _geFrameListStreamGetSize(frameList)))
        return NULL;
    if (!GeStreamWriteChunkHeader(stream, geID_STRUCT,
                                  4 + sizeof(geStreamFrame) * (GeUInt32)frameList->numFrames))
        return NULL;
    if (!GeStreamWriteInt32(stream, &frameList->numFrames, sizeof(GeInt32)))
        return NULL;

    for (GeInt32 i = 0; i < frameList->numFrames; i++)
    {
        GeFrame *frame = frameList->frames[i];
        const GeMatrix *m = GeFrameGetMatrix(frame);
        geStreamFrame record;
        record.right = m->right;
        record.up = m->up;
        record.at = m->at;
        record.pos = m->pos;
        record.data = m->flags;
        record.parentIndex = -1;
        GeFrame *parent = GeFrameGetParent(frame);
        if (parent && !_geFrameListFindFrame(frameList, parent, &record.parentIndex))
            record.parentIndex = -1;
        GeMemLittleEndian32(&record, sizeof(record));
        if (!GeStreamWrite(stream, &record, sizeof(record)))
            return NULL;
    }
    for (GeInt32 i = 0; i < frameList->numFrames; i++)
        if (!_gePluginRegistryWriteDataChunks(&frameTKList, stream, frameList->frames[i]))
            return NULL;
    return frameList;
}

GeFrameList *_geFrameListStreamRead(GeStream *stream, GeFrameList *frameList)
{
    GEASSERT(stream);
    GEASSERT(frameList);
    GeStreamChunkScope scope(stream);
    frameList->frames = NULL;
    frameList->numFrames = 0;

    GeUInt32 length, version;
    // The search refuses versions outside the library's window.
    if (!GeStreamFindChunk(stream, geID_STRUCT, &length, &version))
        return NULL;
    GeInt32 numFrames;
    if (!GeStreamReadInt32(stream, &numFrames, sizeof(numFrames)))
        return NULL;
    // The count sizes everything that follows: it must agree with the
    // struct chunk's length exactly.
    if (numFrames < 1 ||
        (GeUInt64)length != 4 + (GeUInt64)sizeof(geStreamFrame) * (GeUInt64)numFrames)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    if (numFrames > geFRAMELISTMAXFRAMES)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }

    GeInt32 capacity = 0;
    for (GeInt32 i = 0; i < numFrames; i++)
    {
        geStreamFrame record;
        if (GeStreamRead(stream, &record, sizeof(record)) != sizeof(record))
        {
            GEERROR(E_GE_READ);
            return FrameListReadFail(frameList, i);
        }
        GeMemNative32(&record, sizeof(record));
        // A parent must be an earlier record: anything else reads an unset
        // entry or builds a cycle.
        if (record.parentIndex >= i)
        {
            GEERROR(E_GE_RANGE);
            return FrameListReadFail(frameList, i);
        }
        // Every world matrix and bounding sphere below a frame is made from
        // its matrix: one that is not a number spoils them all.
        if (!FrameRecordIsFinite(&record))
        {
            GEERROR(E_GE_RANGE);
            return FrameListReadFail(frameList, i);
        }
        if (!FrameListGrow(frameList, &capacity, i + 1))
            return FrameListReadFail(frameList, i);
        GeFrame *frame = GeFrameCreate();
        if (!frame)
            return FrameListReadFail(frameList, i);
        FrameListSetMatrix(frame, &record);
        frameList->frames[i] = frame;
        if (record.parentIndex >= 0)
        {
            GeFrame *parent = frameList->frames[record.parentIndex];
            if (frameListAutoUpdate)
                GeFrameAddChild(parent, frame);
            else
                GeFrameAddChildNoUpdate(parent, frame);
        }
    }
    frameList->numFrames = numFrames;

    for (GeInt32 i = 0; i < numFrames; i++)
    {
        GeFrame *frame = frameList->frames[i];
        if (!_gePluginRegistryReadDataChunks(&frameTKList, stream, frame))
            return FrameListReadFail(frameList, numFrames);
        if (frameListAutoUpdate && !GeFrameGetParent(frame))
            GeFrameUpdateObjects(frame);
    }
    return frameList;
}

GeInt32 GeFrameListSetAutoUpdate(GeInt32 flag)
{
    frameListAutoUpdate = flag;
    return flag;
}

GeInt32 GeFrameRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&frameTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GeFrameSetStreamAlwaysCallBack(GeUInt32 pluginID, GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&frameTKList, pluginID, alwaysCB);
}

// ---------------------------------------------------------------------------
// Internal helpers

// The matrix flags come from the content, not from the record.
static void FrameListSetMatrix(GeFrame *frame, const geStreamFrame *record)
{
    GeMatrix *m = GeFrameGetMatrix(frame);
    m->right = record->right;
    m->up = record->up;
    m->at = record->at;
    m->pos = record->pos;
    BOOL orthonormal = _geMatrixNormalError(m) <= 0.01f &&
                       _geMatrixOrthogonalError(m) <= 0.01f && _geMatrixDeterminant(m) >= 0.99f;
    m->flags &= ~(GeUInt32)(geMATRIXORTHONORMAL | geMATRIXIDENTITY);
    if (orthonormal)
        m->flags |= geMATRIXORTHONORMAL;
}

static BOOL FrameRecordIsFinite(const geStreamFrame *record)
{
    const GeV3d *rows[] = {&record->right, &record->up, &record->at, &record->pos};
    for (const GeV3d *v : rows)
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return FALSE;
    return TRUE;
}

// Destroys every frame made so far (the roots take their subtrees along)
// and frees the array.
static GeFrameList *FrameListReadFail(GeFrameList *frameList, GeInt32 framesMade)
{
    // Roots are picked out before any frame is freed.
    for (GeInt32 i = 0; i < framesMade; i++)
        if (GeFrameGetParent(frameList->frames[i]))
            frameList->frames[i] = NULL;
    for (GeInt32 i = 0; i < framesMade; i++)
        if (frameList->frames[i])
            GeFrameDestroyHierarchy(frameList->frames[i]);
    GeFree(frameList->frames);
    frameList->frames = NULL;
    frameList->numFrames = 0;
    return NULL;
}

static BOOL FrameListGrow(GeFrameList *frameList, GeInt32 *capacity, GeInt32 needed)
{
    if (needed <= *capacity)
        return TRUE;
    GeInt32 newCapacity = *capacity ? *capacity * 2 : geFRAMELISTREADBATCH;
    size_t bytes = sizeof(GeFrame *) * (size_t)newCapacity;
    GeFrame **frames = (GeFrame **)GeRealloc(frameList->frames, bytes,
                                             geMEMHINTGROWABLE | geFRAMELISTOBJECTHINT);
    if (!frames)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return FALSE;
    }
    frameList->frames = frames;
    *capacity = newCapacity;
    return TRUE;
}
