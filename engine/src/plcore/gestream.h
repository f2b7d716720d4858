// gestream.h - streams: the byte channel through which every engine object
// is read and written (as chunks, gechunk.h) and through which the image
// toolkits read and write picture files. One interface covers an engine file
// the caller opened, a file the stream opens by name, a block of memory and
// a set of caller callbacks.
//
//   GeMemory memory = {bytes, length};
//   GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
//   if (stream && GeStreamFindChunk(stream, geID_TEXTURE, &length, &version)) ...
//   GeStreamClose(stream, NULL);
//
// Writing to memory, the caller takes the block (free it with GeFree):
//
//   GeStream *stream = GeStreamOpen(geSTREAMMEMORY, geSTREAMWRITE, NULL);
//   ... writes ...
//   GeMemory written;
//   GeStreamClose(stream, &written);
#ifndef GESTREAM_H
#define GESTREAM_H

#include "plcore/getypes.h"
#include "geengine.h"

struct GtFile;

enum GeStreamType : GeInt32
{
    geNASTREAM = 0,
    geSTREAMFILE = 1,      // an open engine file, owned by the caller
    geSTREAMFILENAME = 2,  // a file name: the stream opens and closes the file
    geSTREAMMEMORY = 3,
    geSTREAMCUSTOM = 4
};

enum GeStreamAccessType : GeInt32
{
    geNASTREAMACCESS = 0,
    geSTREAMREAD = 1,
    geSTREAMWRITE = 2,
    geSTREAMAPPEND = 3
};

// The data of a memory stream: at open the bytes to read or to append to
// (a block from the engine's malloc), at close of a written stream the block
// and the number of bytes written, which the caller then owns.
struct GeMemory
{
    GeUInt8 *start;
    GeUInt32 length;
};

typedef BOOL (*GeCustomStreamFnClose)(void *data);
typedef GeUInt32 (*GeCustomStreamFnRead)(void *data, void *buffer, GeUInt32 length);
typedef BOOL (*GeCustomStreamFnWrite)(void *data, const void *buffer, GeUInt32 length);
typedef BOOL (*GeCustomStreamFnSkip)(void *data, GeUInt32 offset);

// The data of a custom stream: the callbacks and the pointer handed to each.
struct GeStreamCustom
{
    GeCustomStreamFnClose sfnclose;
    GeCustomStreamFnRead sfnread;
    GeCustomStreamFnWrite sfnwrite;
    GeCustomStreamFnSkip sfnskip;
    void *data;
};

struct GeStreamMemory
{
    GeUInt32 position;  // the next byte to read or write
    GeUInt32 size;      // readable length, or allocated capacity when writing
    GeUInt8 *block;
};

union GeStreamUnion
{
    GeStreamMemory memory;
    GtFile *file;
    GeStreamCustom custom;
};

struct GeStream
{
    GeStreamType type;
    GeStreamAccessType accessType;
    GeStreamUnion Type;
    BOOL isOwned;        // taken from the stream free list, returned at close
    GeUInt64 offset;     // bytes read, skipped or written since the open
    // Kept for the chunk functions (gechunk.h): the offset at which the body
    // of the chunk being read ends (the largest value outside any chunk), and
    // where the body of the last chunk header read starts and ends.
    GeUInt64 chunkEnd;
    GeUInt64 headerBody;
    GeUInt64 headerBodyEnd;
};

// The stream module's block in the engine instance.
struct GeStreamGlobals
{
    GeFreeList *streamFreeList;
};

extern GeModuleInfo streamModule;

GeStream *GeStreamOpen(GeStreamType type, GeStreamAccessType accessType, const void *pData);
// Prepares a stream that the caller provides (isOwned FALSE when it is not
// from the stream free list); the stream, or NULL.
GeStream *_geStreamInitialize(GeStream *stream, BOOL isOwned, GeStreamType type,
                              GeStreamAccessType accessType, const void *pData);
// The number of bytes read; fewer than length at the end of the stream.
GeUInt32 GeStreamRead(GeStream *stream, void *buffer, GeUInt32 length);
GeStream *GeStreamWrite(GeStream *stream, const void *buffer, GeUInt32 length);
GeStream *GeStreamSkip(GeStream *stream, GeUInt32 offset);
BOOL GeStreamClose(GeStream *stream, void *pData);

// Bytes read, skipped or written through the stream since it was opened;
// readers use it to tell how far a nested reader went.
GeUInt64 _geStreamGetOffset(const GeStream *stream);
// The bytes a read stream can still deliver where that is known (memory and
// file streams, and the rest of the chunk being read), or the largest value
// for custom streams outside any chunk; readers size what they allocate by no
// more than this.
GeUInt64 _geStreamGetRemaining(const GeStream *stream);
// Why a read stream cannot deliver this many bytes more: E_GE_RANGE when the
// body of the chunk being read does not hold them either (the count or size
// that asks for them is wrong), else E_GE_ENDOFSTREAM (the stream ends
// before the chunk does). For readers that refuse such a count unread.
GeInt32 _geStreamShortfallError(const GeStream *stream, GeUInt64 bytes);

void *_geStreamModuleOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geStreamModuleClose(void *instance, GeInt32 offset, GeInt32 size);
BOOL GeStreamSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

#endif
