// gestream.cpp - the stream module: streams over engine files, named files,
// memory blocks and caller callbacks, taken from the module's free list.
#include "plcore/gestream.h"

#include <cstring>

#include "geengine.h"
#include "tool/fsyst/gefile.h"

// Memory hints of the stream module.
#define STREAMHINTOBJECT (geMEMHINTOBJECT | geID_STREAMMODULE)
// Objects made per stream, the stream entries and the blocks that memory streams write into, carry
// STREAMHINTOBJECT. The free list that holds the streams carries STREAMHINTENGINE.
#define STREAMHINTENGINE (geMEMHINTENGINE | geID_STREAMMODULE)
// A written memory stream grows by this much, or by the write when larger.
#define STREAMMEMORYGROWTH 512u
// File skips go in steps that a signed 32-bit seek offset can carry.
#define STREAMMAXFILESEEK 0x7FFFFFFFu

// numInstances rises at each module open and falls at each close. GeStreamOpen refuses to open a
// stream while it is zero, and every other entry point asserts that it is not zero.
GeModuleInfo streamModule;

#define GESTREAMGLOBAL(var) (GEMODULEGLOBALS(GeStreamGlobals, streamModule)->var)

// Free-list parameters for the next open, and the list's descriptor, which
// lives in static memory.
static GeInt32 streamFreeListBlockSize = 16;
// These two values are read only inside _geStreamModuleOpen, so changing them affects only free
// lists created after the change.
static GeInt32 streamFreeListPreallocBlocks = 1;
static GeFreeList streamFreeListSpace;

static BOOL StreamFileInitialize(GeStream *stream, const void *pData);
static BOOL StreamFileNameInitialize(GeStream *stream, const void *pData);
static BOOL StreamMemoryInitialize(GeStream *stream, const void *pData);
static GeUInt32 StreamFileRead(GeStream *stream, void *buffer, GeUInt32 length);
static GeStream *StreamMemoryWrite(GeStream *stream, const void *buffer, GeUInt32 length);
static GeStream *StreamFileSkip(GeStream *stream, GeUInt32 offset);

// Takes an entry from the module's free list and marks it owned, so that GeStreamClose returns it
// to the list. If the type's initialisation fails, the entry goes straight back to the list and
// the caller gets NULL.
GeStream *GeStreamOpen(GeStreamType type, GeStreamAccessType accessType, const void *pData)
{
    GEASSERT(streamModule.numInstances);
    // A stream that writes to memory makes its own block and needs no data.
    GEASSERT(pData || (type == geSTREAMMEMORY && accessType == geSTREAMWRITE));
    if (!streamModule.numInstances)
        return NULL;

    GeStream *stream = (GeStream *)GeFreeListAlloc(GESTREAMGLOBAL(streamFreeList),
                                                   STREAMHINTOBJECT);
    if (!stream)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)sizeof(GeStream));
        return NULL;
    }
    GEASSERT(GEFREELISTALIGNED(stream, GESTREAMGLOBAL(streamFreeList)));

    // The initialiser reports its own errors, so none is raised here.
    if (!_geStreamInitialize(stream, TRUE, type, accessType, pData))
    {
        GeFreeListFree(GESTREAMGLOBAL(streamFreeList), stream);
        return NULL;
    }
    return stream;
}

// Also used for streams that live outside the free list, with isOwned FALSE. GeStreamClose then
// releases the type's resources but leaves the stream's storage alone.
GeStream *_geStreamInitialize(GeStream *stream, BOOL isOwned, GeStreamType type,
                              GeStreamAccessType accessType, const void *pData)
{
    GEASSERT(stream);
    if (!stream)
        return NULL;
    stream->type = type;
    stream->accessType = accessType;
    stream->isOwned = isOwned;
    stream->offset = 0;
    // All ones marks the stream as outside any chunk. _geStreamGetRemaining and
    // _geStreamShortfallError then treat the chunk limit as unbounded.
    stream->chunkEnd = ~(GeUInt64)0;
    stream->headerBody = stream->headerBodyEnd = ~(GeUInt64)0;
    // Clearing the union first means that any field a type's initialiser does not set starts at
    // zero.
    memset(&stream->Type, 0, sizeof(stream->Type));

    BOOL ready = FALSE;
    switch (type)
    {
    case geSTREAMFILE:
        ready = StreamFileInitialize(stream, pData);
        break;
    case geSTREAMFILENAME:
        ready = StreamFileNameInitialize(stream, pData);
        break;
    case geSTREAMMEMORY:
        ready = StreamMemoryInitialize(stream, pData);
        break;
    case geSTREAMCUSTOM:
        // A custom stream takes a copy of the caller's callbacks and data pointer. Callbacks left
        // null make the matching operation fail or read nothing.
        if (pData)
        {
            stream->Type.custom = *(const GeStreamCustom *)pData;
            ready = TRUE;
        }
        break;
    default:
        GEERROR(E_GE_INVSTREAMTYPE);
        break;
    }
    return ready ? stream : NULL;
}

// Each branch returns the number of bytes actually delivered. The running offset grows by that
// count, not by length, so a short read still keeps the offset exact.
GeUInt32 GeStreamRead(GeStream *stream, void *buffer, GeUInt32 length)
{
    GEASSERT(streamModule.numInstances);
    GEASSERT(stream);
    GEASSERT(buffer);
    if (!stream || !buffer)
        return 0;
    GEASSERT(stream->accessType == geSTREAMREAD);
    GEASSERT(length > 0);
    if (stream->accessType != geSTREAMREAD || length == 0)
        return 0;

    GeUInt32 count = 0;
    switch (stream->type)
    {
    case geSTREAMFILE:
    case geSTREAMFILENAME:
        count = StreamFileRead(stream, buffer, length);
        break;
    case geSTREAMMEMORY:
    {
        GeStreamMemory *memory = &stream->Type.memory;
        // Counted as a distance from the current position. For example, with size 10, position 8
        // and length 5, available is 2, so the read reports end of stream, copies 2 bytes and
        // leaves position at 10.
        GeUInt32 available = memory->size - memory->position;
        count = length;
        if (available < length)
        {
            GEERROR(E_GE_ENDOFSTREAM);
            count = available;
        }
        if (count)
            memcpy(buffer, memory->block + memory->position, count);
        memory->position += count;
        break;
    }
    case geSTREAMCUSTOM:
        // With no read callback the count stays 0.
        if (stream->Type.custom.sfnread)
            count = stream->Type.custom.sfnread(stream->Type.custom.data, buffer, length);
        // A callback cannot have delivered more than it was asked for.
        if (count > length)
            count = length;
        break;
    default:
        GEERROR(E_GE_INVSTREAMTYPE);
        return 0;
    }
    stream->offset += count;
    return count;
}

// Returns the stream on success and NULL on failure. The offset grows by length only when the
// whole write succeeded.
GeStream *GeStreamWrite(GeStream *stream, const void *buffer, GeUInt32 length)
{
    GEASSERT(streamModule.numInstances);
    GEASSERT(stream);
    GEASSERT(buffer);
    if (!stream || !buffer)
        return NULL;
    GEASSERT(stream->accessType == geSTREAMWRITE || stream->accessType == geSTREAMAPPEND);
    GEASSERT(length > 0);
    if (stream->accessType != geSTREAMWRITE && stream->accessType != geSTREAMAPPEND)
        return NULL;
    // A zero-length write still passes the access check before it returns success without touching
    // the data.
    if (length == 0)
        return stream;

    switch (stream->type)
    {
    case geSTREAMFILE:
    case geSTREAMFILENAME:
        // A file write counts as failed unless all length bytes went out.
        if (GeFwrite(buffer, 1, length, stream->Type.file) != length)
        {
            GEERROR(E_GE_WRITE);
            return NULL;
        }
        break;
    case geSTREAMMEMORY:
        if (!StreamMemoryWrite(stream, buffer, length))
            return NULL;
        break;
    case geSTREAMCUSTOM:
        if (!stream->Type.custom.sfnwrite ||
            !stream->Type.custom.sfnwrite(stream->Type.custom.data, buffer, length))
            return NULL;
        break;
    default:
        GEERROR(E_GE_INVSTREAMTYPE);
        return NULL;
    }
    stream->offset += length;
    return stream;
}

// Only read streams can skip. On success the offset grows by the full skip here. A file or memory
// skip that runs past the end adds only the bytes it actually passed before it returns NULL.
GeStream *GeStreamSkip(GeStream *stream, GeUInt32 offset)
{
    GEASSERT(streamModule.numInstances);
    GEASSERT(stream);
    if (!stream)
        return NULL;
    GEASSERT(stream->accessType == geSTREAMREAD);
    if (stream->accessType != geSTREAMREAD)
        return NULL;
    if (offset == 0)
        return stream;

    switch (stream->type)
    {
    case geSTREAMFILE:
    case geSTREAMFILENAME:
        if (!StreamFileSkip(stream, offset))
            return NULL;
        break;
    case geSTREAMMEMORY:
    {
        // Compared as a distance, so that a huge offset cannot wrap round.
        GeStreamMemory *memory = &stream->Type.memory;
        GeUInt32 available = memory->size - memory->position;
        // For example, with size 100, position 90 and a skip of 20, the offset grows by 10,
        // position becomes 100 and the call fails with end of stream.
        if (offset > available)
        {
            stream->offset += available;
            memory->position = memory->size;
            GEERROR(E_GE_ENDOFSTREAM);
            return NULL;
        }
        memory->position += offset;
        break;
    }
    case geSTREAMCUSTOM:
        if (!stream->Type.custom.sfnskip ||
            !stream->Type.custom.sfnskip(stream->Type.custom.data, offset))
            return NULL;
        break;
    default:
        GEERROR(E_GE_INVSTREAMTYPE);
        return NULL;
    }
    stream->offset += offset;
    return stream;
}

// pData matters only for memory streams opened to write or append; it receives the block. In every
// case an owned stream goes back to the free list, even when closing its resources failed.
BOOL GeStreamClose(GeStream *stream, void *pData)
{
    GEASSERT(streamModule.numInstances);
    GEASSERT(stream);
    if (!stream)
        return FALSE;

    BOOL result = TRUE;
    switch (stream->type)
    {
    // The file belongs to the caller, so it stays open.
    case geSTREAMFILE:
        break;
    case geSTREAMFILENAME:
        // Only a file the stream opened by name is closed here. Any nonzero result from GeFclose
        // makes the close return FALSE.
        result = (GeFclose(stream->Type.file) == 0);
        break;
    case geSTREAMMEMORY:
        // A read stream's block belongs to the caller and is never freed here.
        if (stream->accessType != geSTREAMREAD)
        {
            // The written block goes to the caller, or is freed when the
            // caller does not take it.
            if (pData)
            {
                GeMemory *memory = (GeMemory *)pData;
                memory->start = stream->Type.memory.block;
                // The caller receives the bytes written, which is position, not the allocated
                // capacity in size.
                memory->length = stream->Type.memory.position;
            }
            else if (stream->Type.memory.block)
                GeFree(stream->Type.memory.block);
        }
        break;
    case geSTREAMCUSTOM:
        if (stream->Type.custom.sfnclose)
            stream->Type.custom.sfnclose(stream->Type.custom.data);
        break;
    default:
        GEERROR(E_GE_INVSTREAMTYPE);
        result = FALSE;
        break;
    }
    if (stream->isOwned)
        GeFreeListFree(GESTREAMGLOBAL(streamFreeList), stream);
    return result;
}

GeUInt64 _geStreamGetOffset(const GeStream *stream)
{
    GEASSERT(stream);
    return stream ? stream->offset : 0;
}

// Returns the smaller of two limits: the bytes left before the end of the current chunk and the
// bytes left in the underlying data. For example, with chunkEnd 100, offset 40, memory size 50 and
// position 40, the chunk leaves 60, the memory leaves 10, and the result is 10.
GeUInt64 _geStreamGetRemaining(const GeStream *stream)
{
    GEASSERT(stream);
    if (!stream)
        return 0;
    GeUInt64 inChunk = stream->chunkEnd > stream->offset ? stream->chunkEnd - stream->offset : 0;
    GeUInt64 inStream;
    switch (stream->type)
    {
    case geSTREAMFILE:
    case geSTREAMFILENAME:
    {
        const GtFile *file = stream->Type.file;
        inStream = (file->length > file->position) ? file->length - file->position : 0;
        break;
    }
    case geSTREAMMEMORY:
        inStream = stream->Type.memory.size - stream->Type.memory.position;
        break;
    default:
        // The length of a custom stream's data cannot be known, so only the chunk limits it.
        inStream = ~(GeUInt64)0;
        break;
    }
    return inStream < inChunk ? inStream : inChunk;
}

// For example, with chunkEnd 100, offset 90 and a request for 30 bytes, the chunk holds only 10,
// so the result is E_GE_RANGE. A request for 5 bytes would give E_GE_ENDOFSTREAM.
GeInt32 _geStreamShortfallError(const GeStream *stream, GeUInt64 bytes)
{
    GEASSERT(stream);
    GeUInt64 inChunk =
        stream && stream->chunkEnd > stream->offset ? stream->chunkEnd - stream->offset : 0;
    if (bytes <= inChunk)
        return E_GE_ENDOFSTREAM;
    return E_GE_RANGE;
}

void *_geStreamModuleOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // The offset is stored before GESTREAMGLOBAL is used below, since that macro is given
    // streamModule.
    streamModule.globalsOffset = offset;
    // Streams hold pointers: entries are aligned for them.
    GeFreeList *freeList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GeStream), streamFreeListBlockSize, (GeInt32)alignof(GeStream),
        streamFreeListPreallocBlocks, &streamFreeListSpace, STREAMHINTENGINE);
    if (!freeList)
        return NULL;
    GESTREAMGLOBAL(streamFreeList) = freeList;
    // The count rises only once the free list exists. A failed open leaves the module unusable,
    // and GeStreamOpen then returns NULL.
    streamModule.numInstances++;
    return instance;
}

void *_geStreamModuleClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (GESTREAMGLOBAL(streamFreeList))
    {
        GeFreeListDestroy(GESTREAMGLOBAL(streamFreeList));
        GESTREAMGLOBAL(streamFreeList) = NULL;
    }
    // Any streams still taken from the list are gone with it, so all streams should be closed
    // before the module closes.
    streamModule.numInstances--;
    return instance;
}

// The values are not checked, and the call always returns TRUE.
BOOL GeStreamSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    streamFreeListBlockSize = blockSize;
    streamFreeListPreallocBlocks = numBlocksToPreallocate;
    return TRUE;
}

static BOOL StreamFileInitialize(GeStream *stream, const void *pData)
{
    GtFile *file = (GtFile *)pData;
    // A file whose position cannot be read is refused before the stream keeps it.
    if (GeFtell(file) == -1)
    {
        _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, __func__,
                       "-1 != GeFtell(voidptr.voidptr)");
        return FALSE;
    }
    stream->Type.file = file;
    return TRUE;
}

// The access type is checked before the name, so a bad access type is reported even when the name
// is null. A null name fails without reporting an error.
static BOOL StreamFileNameInitialize(GeStream *stream, const void *pData)
{
    const GeChar *mode;
    switch (stream->accessType)
    {
    case geSTREAMREAD:
        mode = "rb";
        break;
    case geSTREAMWRITE:
        mode = "wb";
        break;
    case geSTREAMAPPEND:
        mode = "ab";
        break;
    default:
        GEERROR(E_GE_INVSTREAMACCESSTYPE);
        return FALSE;
    }
    const GeChar *name = (const GeChar *)pData;
    if (!name)
        return FALSE;
    stream->Type.file = GeFopen(name, mode);
    if (!stream->Type.file)
    {
        GEERROR(E_GE_BADOPEN, name);
        return FALSE;
    }
    return TRUE;
}

static BOOL StreamMemoryInitialize(GeStream *stream, const void *pData)
{
    const GeMemory *source = (const GeMemory *)pData;
    GeStreamMemory *memory = &stream->Type.memory;
    switch (stream->accessType)
    {
    case geSTREAMREAD:
        if (!source)
            return FALSE;
        memory->position = 0;
        // A null block gives size 0 whatever the length, so the first read reports end of stream.
        memory->size = source->start ? source->length : 0;
        memory->block = source->start;
        return TRUE;
    case geSTREAMWRITE:
        memory->position = 0;
        memory->size = 0;
        memory->block = NULL;
        return TRUE;
    case geSTREAMAPPEND:
        if (!source)
            return FALSE;
        // Appending starts at the end of the caller's bytes, with capacity equal to that end. The
        // first write therefore grows the block, and the caller's block must be one that GeRealloc
        // can resize.
        memory->position = source->start ? source->length : 0;
        memory->size = memory->position;
        memory->block = source->start;
        return TRUE;
    default:
        GEERROR(E_GE_INVSTREAMACCESSTYPE);
        return FALSE;
    }
}

static GeUInt32 StreamFileRead(GeStream *stream, void *buffer, GeUInt32 length)
{
    GeUInt32 count = GeFread(buffer, 1, length, stream->Type.file);
    // A short read is reported as end of stream when the file is at its end, and as a read error
    // otherwise.
    if (count != length)
    {
        if (GeFeof(stream->Type.file))
            GEERROR(E_GE_ENDOFSTREAM);
        else
            GEERROR(E_GE_READ);
    }
    return count;
}

// Grows the block by STREAMMEMORYGROWTH, or by the write's length when that is larger. For
// example, a fresh stream given 600 bytes first allocates 512; since 512 - 0 < 600, the growth is
// 600 and the block becomes 1112 bytes.
static GeStream *StreamMemoryWrite(GeStream *stream, const void *buffer, GeUInt32 length)
{
    GeStreamMemory *memory = &stream->Type.memory;
    if (!memory->block)
    {
        memory->block = (GeUInt8 *)GeMalloc(STREAMMEMORYGROWTH, STREAMHINTOBJECT);
        if (!memory->block)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)STREAMMEMORYGROWTH);
            return NULL;
        }
        memory->size = STREAMMEMORYGROWTH;
    }
    if (memory->size - memory->position < length)
    {
        GeUInt32 growth = (length >= STREAMMEMORYGROWTH) ? length : STREAMMEMORYGROWTH;
        GeUInt64 newSize = (GeUInt64)memory->size + growth;
        GeUInt8 *grown = NULL;
        // A size that would not fit in 32 bits is never requested. It ends up reported as out of
        // memory, and the block and its contents stay as they were.
        if (newSize <= 0xFFFFFFFFu)
            grown = (GeUInt8 *)GeRealloc(memory->block, (size_t)newSize,
                                         STREAMHINTOBJECT | geMEMHINTGROWABLE);
        if (!grown)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)growth);
            return NULL;
        }
        memory->block = grown;
        memory->size = (GeUInt32)newSize;
    }
    memcpy(memory->block + memory->position, buffer, length);
    memory->position += length;
    return stream;
}

// A file may be positioned past its end, but a read stream may not skip
// there: as in memory, the skip stops at the end and fails, so that data cut
// short reads the same from a file as from memory.
static GeStream *StreamFileSkip(GeStream *stream, GeUInt32 offset)
{
    GtFile *file = stream->Type.file;
    GeUInt64 remaining = (file->length > file->position) ? file->length - file->position : 0;
    // A skip past the end moves the file to its end and fails. It credits only the remaining
    // bytes, and only if that seek succeeded.
    if (offset > remaining)
    {
        if (GeFseek(file, 0, 2) == 0)
            stream->offset += remaining;
        GEERROR(E_GE_ENDOFSTREAM);
        return NULL;
    }
    while (offset)
    {
        // A 32-bit skip takes at most three steps. For example, an offset of 0xFFFFFFFF goes as
        // 0x7FFFFFFF, 0x7FFFFFFF and 1.
        GeUInt32 step = (offset > STREAMMAXFILESEEK) ? STREAMMAXFILESEEK : offset;
        if (GeFseek(stream->Type.file, (GeInt32)step, 1) != 0)
        {
            if (GeFeof(stream->Type.file))
                GEERROR(E_GE_ENDOFSTREAM);
            return NULL;
        }
        offset -= step;
    }
    return stream;
}
