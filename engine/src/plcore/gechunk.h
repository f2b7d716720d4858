// gechunk.h - binary chunks: the 12-byte chunk header {type, length, library
// stamp}, the search for a chunk of a type with its version window, byte-order
// conversion, and typed reads and writes of reals and integers. All binary
// data is little-endian; every length of the typed functions is in bytes.
//
// An object writer computes its body size first, then:
//
//   if (!GeStreamWriteChunkHeader(stream, geID_CAMERA, bodySize)) return NULL;
//   if (!GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(record))) return NULL;
//   if (!GeStreamWriteInt32(stream, words, sizeof(words))) return NULL;
//
// and its reader:
//
//   GeUInt32 length, version;
//   if (!GeStreamFindChunk(stream, geID_STRUCT, &length, &version)) return NULL;
//   if (length != sizeof(record)) ... refuse or skip the rest ...
//   if (!GeStreamReadInt32(stream, words, sizeof(words))) return NULL;
#ifndef GECHUNK_H
#define GECHUNK_H

#include "plcore/getypes.h"
#include "plcore/gestream.h"

// Chunk type ids of the engine core and its driver.
enum GeCoreChunkID : GeInt32
{
    geID_NACOREID = 0,
    geID_STRUCT = 1,
    geID_STRING = 2,
    geID_EXTENSION = 3,
    geID_CAMERA = 5,
    geID_TEXTURE = 6,
    geID_FRAMELIST = 14,
    geID_UNICODESTRING = 19,
    geID_TEXTURENATIVE = 21,
    geID_TEXDICTIONARY = 22,
    geID_IMAGE = 24,
    geID_CHUNKGROUPSTART = 41,
    geID_CHUNKGROUPEND = 42
};

// Versions accepted by the chunk search, and the version and build written.
#define geLIBRARYBASEVERSION 0x35000
#define geLIBRARYCURRENTVERSION 0x37002
#define geLIBRARYCURRENTBUILD 45
// Below this version data is accepted with a warning.
#define geLIBRARYOLDDATAVERSION 0x36000

#define geCHUNKHEADERSIZE 12

struct GeChunkHeaderInfo
{
    GeUInt32 type;
    GeUInt32 length;
    GeUInt32 version;
    GeUInt32 buildNum;
    BOOL isComplex;
};

// Library stamp: bits 31-22 hold ((version - 0x30000) >> 8) & 0x3FF, bits
// 21-16 version & 0x3F, bits 15-0 the build number. A stamp without its high
// half is the old form: version = stamp << 8, build 0.
GeUInt32 _geChunkLibraryStamp(GeUInt32 version, GeUInt32 buildNum);
GeUInt32 _geChunkStampVersion(GeUInt32 stamp);
GeUInt32 _geChunkStampBuildNum(GeUInt32 stamp);

GeStream *_geStreamWriteVersionedChunkHeader(GeStream *stream, GeInt32 type, GeInt32 length,
                                             GeUInt32 version, GeUInt32 buildNum);
#define GeStreamWriteChunkHeader(stream, type, length)                           \
    _geStreamWriteVersionedChunkHeader((stream), (type), (GeInt32)(length),        \
                                       geLIBRARYCURRENTVERSION, geLIBRARYCURRENTBUILD)

// Reads a header and decodes its stamp; each output may be NULL. FALSE after
// a short read. The stream notes where the header's body lies, for
// GeStreamChunkScope.
BOOL _geStreamReadChunkHeader(GeStream *stream, GeUInt32 *type, GeUInt32 *length,
                              GeUInt32 *version, GeUInt32 *buildNum);
// The same, for a chunk search (see GeStreamChunkScope): FALSE with
// E_GE_RANGE when the body of the chunk being read has no room for a header
// or the header claims more than that body has left (a length in the file is
// wrong), with E_GE_ENDOFSTREAM when it claims more than the stream still
// holds (memory and file streams, whose size is known), with E_GE_READ when
// the stream ends within the header. Every output must be given.
BOOL _geStreamReadChunkHeaderInChunk(GeStream *stream, GeUInt32 *type, GeUInt32 *length,
                                     GeUInt32 *version);
GeStream *GeStreamReadChunkHeaderInfo(GeStream *stream, GeChunkHeaderInfo *chunkHeaderInfo);
BOOL ChunkIsComplex(const GeChunkHeaderInfo *chunkHeaderInfo);

// Skips chunks up to the first of the type; TRUE with its header consumed
// and its body next, FALSE at the end of the stream or of the chunk being
// read (below), when a header claims a body the stream or that chunk does
// not hold, or when its version is outside the accepted window. length and
// version may be NULL.
BOOL GeStreamFindChunk(GeStream *stream, GeUInt32 type, GeUInt32 *lengthOut,
                       GeUInt32 *versionOut);

// After a chunk search failed at the end of the stream: TRUE when it stopped
// at a header claiming more than the stream (or the chunk being read) held,
// the data being cut short; FALSE when it ran out of headers, no chunk of
// the type being met.
BOOL _geStreamChunkClaimedPastEnd(const GeStream *stream);

// While a reader reads the body of a chunk, the chunk searches of its stream
// stay inside that body: a chunk the body does not hold is not looked for
// past its end, and a header claiming more than the body has left is refused
// with E_GE_RANGE. Outside any chunk a search runs to the end of the stream.
// A reader holds a scope while it reads the body of the chunk whose header
// was read last (its caller found it, as readers are called):
//
//   GpThing *GpThingStreamRead(GeStream *stream)
//   {
//       GeStreamChunkScope scope(stream);
//       ... the body's searches and reads ...
//   }
//
// A scope made anywhere but at the body's first byte leaves the searches'
// limit as it was; a NULL stream is left to the reader's own checks.
struct GeStreamChunkScope
{
    explicit GeStreamChunkScope(GeStream *stream);
    ~GeStreamChunkScope();
    GeStreamChunkScope(const GeStreamChunkScope &) = delete;
    GeStreamChunkScope &operator=(const GeStreamChunkScope &) = delete;

    GeStream *stream;
    GeUInt64 outerEnd; // the limit around the body, put back when the scope ends
};

// In-place conversion to and from little-endian; size in bytes.
void *GeMemLittleEndian32(void *mem, GeUInt32 size);
void *GeMemLittleEndian16(void *mem, GeUInt32 size);
void *GeMemNative32(void *mem, GeUInt32 size);
void *GeMemNative16(void *mem, GeUInt32 size);

GeStream *GeStreamWriteReal(GeStream *stream, const GeReal *reals, GeUInt32 numBytes);
GeStream *GeStreamWriteInt32(GeStream *stream, const GeInt32 *ints, GeUInt32 numBytes);
GeStream *GeStreamWriteInt16(GeStream *stream, const GeInt16 *ints, GeUInt32 numBytes);
// Each reads all numBytes or fails: NULL with E_GE_READ after a short read.
GeStream *GeStreamReadReal(GeStream *stream, GeReal *reals, GeUInt32 numBytes);
GeStream *GeStreamReadInt32(GeStream *stream, GeInt32 *ints, GeUInt32 numBytes);
GeStream *GeStreamReadInt16(GeStream *stream, GeInt16 *ints, GeUInt32 numBytes);

#endif
