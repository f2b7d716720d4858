// gechunk.cpp - chunk headers and their library stamp, the chunk search with
// its version window, byte-order conversion and typed stream reads and writes.
#include "plcore/gechunk.h"

#include <cstring>

#include "geengine.h"

// Typed writes convert through a local buffer of this many bytes.
#define CHUNKWRITEPIECE 256u

// Above 0x30000, and no bit set outside the stamp's two version fields.
#define VersionIsValidMacro(version) \
    ((version) > 0x30000u && (((version) - 0x30000u) & ~0x3FF3Fu) == 0)

static GeUInt64 RoomInChunk(const GeStream *stream);
static void SwapBytes(void *mem, GeUInt32 size, GeUInt32 wordSize);
static GeStream *WriteLittleEndian(GeStream *stream, const void *data, GeUInt32 numBytes,
                                   GeUInt32 wordSize);
static BOOL ReadLittleEndian(GeStream *stream, void *data, GeUInt32 numBytes,
                             GeUInt32 wordSize);

GeUInt32 _geChunkLibraryStamp(GeUInt32 version, GeUInt32 buildNum)
{
    // Example: version 0x37002 with build 45 puts 0x70 in bits 31-22, 0x02 in bits 21-16 and 45 in
    // the low half, giving 0x1C02002D. Bits 6 and 7 of the version's low byte are not stored, and
    // VersionIsValidMacro refuses versions that set them.
    return ((((version - 0x30000u) >> 8) & 0x3FFu) << 22) | ((version & 0x3Fu) << 16) |
           (buildNum & 0xFFFFu);
}

GeUInt32 _geChunkStampVersion(GeUInt32 stamp)
{
    // A stamp whose high half is zero is the old form, decoded as stamp << 8 with build 0: 0x350
    // gives 0x35000.
    if (!(stamp & 0xFFFF0000u))
        return stamp << 8;
    // Decoding 0x1C02002D: stamp >> 14 is 0x7008, which is masked to 0x7000 and offset to 0x37000.
    // The 0x02 from bits 21-16 then gives back 0x37002.
    return (((stamp >> 14) & 0x3FF00u) + 0x30000u) | ((stamp >> 16) & 0x3Fu);
}

GeUInt32 _geChunkStampBuildNum(GeUInt32 stamp)
{
    if (!(stamp & 0xFFFF0000u))
        return 0;
    return stamp & 0xFFFFu;
}

GeStream *_geStreamWriteVersionedChunkHeader(GeStream *stream, GeInt32 type, GeInt32 length,
                                             GeUInt32 version, GeUInt32 buildNum)
{
    GEASSERT(stream);
    GEASSERT(VersionIsValidMacro(version));
    GEASSERT((buildNum & ~0xffff) == 0);
    if (!stream)
        return NULL;

    // The header is three 32-bit words, geCHUNKHEADERSIZE bytes, converted in place to
    // little-endian just before the write.
    GeUInt32 header[3] = {(GeUInt32)type, (GeUInt32)length,
                          _geChunkLibraryStamp(version, buildNum)};
    GeMemLittleEndian32(header, sizeof(header));
    return GeStreamWrite(stream, header, sizeof(header));
}

BOOL _geStreamReadChunkHeader(GeStream *stream, GeUInt32 *type, GeUInt32 *length,
                              GeUInt32 *version, GeUInt32 *buildNum)
{
    GEASSERT(stream);
    if (!stream)
        return FALSE;
    GeUInt32 header[3];
    if (GeStreamRead(stream, header, sizeof(header)) != sizeof(header))
    {
        GEERROR(E_GE_READ);
        return FALSE;
    }
    // headerBody is the stream's offset just after the header, and headerBodyEnd adds the claimed
    // length whether or not the stream holds that many bytes. GeStreamChunkScope and
    // _geStreamChunkClaimedPastEnd compare against these two.
    GeMemNative32(header, sizeof(header));
    stream->headerBody = stream->offset;
    stream->headerBodyEnd = stream->offset + header[1];
    if (type)
        *type = header[0];
    if (length)
        *length = header[1];
    if (version)
        *version = _geChunkStampVersion(header[2]);
    if (buildNum)
        *buildNum = _geChunkStampBuildNum(header[2]);
    return TRUE;
}

GeStream *GeStreamReadChunkHeaderInfo(GeStream *stream, GeChunkHeaderInfo *chunkHeaderInfo)
{
    GEASSERT(stream);
    GEASSERT(chunkHeaderInfo);
    if (!stream || !chunkHeaderInfo)
        return NULL;
    // Decoding into a local copy leaves the caller's struct untouched when the read fails.
    GeChunkHeaderInfo info;
    if (!_geStreamReadChunkHeader(stream, &info.type, &info.length, &info.version,
                                  &info.buildNum))
        return NULL;
    info.isComplex = ChunkIsComplex(&info);
    *chunkHeaderInfo = info;
    return stream;
}

BOOL ChunkIsComplex(const GeChunkHeaderInfo *chunkHeaderInfo)
{
    // Whether a chunk is complex depends on its type id alone, taken from this fixed list.
    switch (chunkHeaderInfo->type)
    {
    case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 14: case 15: case 16: case 18: case 20: case 26:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL GeStreamFindChunk(GeStream *stream, GeUInt32 type, GeUInt32 *lengthOut,
                       GeUInt32 *versionOut)
{
    GEASSERT(stream);
    if (!stream)
        return FALSE;
    GeUInt32 readType, length, version;
    // Headers are read only through the bounded reader, so the search never runs past the chunk
    // being read or accepts a body the stream cannot hold.
    if (!_geStreamReadChunkHeaderInChunk(stream, &readType, &length, &version))
        return FALSE;
    while (readType != type)
    {
        // A chunk of another type is passed over by skipping its whole body, nested chunks
        // included.
        if (!GeStreamSkip(stream, length))
            return FALSE;
        if (!_geStreamReadChunkHeaderInChunk(stream, &readType, &length, &version))
            return FALSE;
    }

    // The version window is checked only on the chunk of the wanted type. When that chunk is
    // refused, its header stays consumed and its body is next.
    if (version < geLIBRARYBASEVERSION)
    {
        GEERROR(E_GE_BADVERSION);
        GEMESSAGE("Old version 0x%x < geLIBRARYBASEVERSION 0x%x, and should be converted "
                  "with an older library",
                  version, geLIBRARYBASEVERSION);
        return FALSE;
    }
    if (version > geLIBRARYCURRENTVERSION)
    {
        GEERROR(E_GE_BADVERSION);
        GEMESSAGE("Version 0x%x is newer than geLIBRARYCURRENTVERSION 0x%x", version,
                  geLIBRARYCURRENTVERSION);
        return FALSE;
    }
    // Versions from geLIBRARYBASEVERSION up to geLIBRARYOLDDATAVERSION are still accepted; only a
    // message is logged.
    if (version < geLIBRARYOLDDATAVERSION)
        GEMESSAGE("Old version data (0x%0x) encountered, content may be sub-optimal and may "
                  "require conversion during streaming. Please see the "
                  "UpdatingYourGEGAssets whitepaper for details",
                  version);

    if (lengthOut)
        *lengthOut = length;
    if (versionOut)
        *versionOut = version;
    return TRUE;
}

BOOL _geStreamChunkClaimedPastEnd(const GeStream *stream)
{
    // With the offset unmoved since the header, this is the same comparison
    // _geStreamReadChunkHeaderInChunk makes between the claimed length and the remaining bytes.
    GEASSERT(stream);
    // Refused unread, the header's body would start where the stream stands.
    return stream && stream->offset == stream->headerBody &&
           stream->headerBodyEnd > stream->offset + _geStreamGetRemaining(stream);
}

GeStreamChunkScope::GeStreamChunkScope(GeStream *chunkStream)
    : stream(chunkStream), outerEnd(chunkStream ? chunkStream->chunkEnd : ~(GeUInt64)0)
{
    // The limit only ever narrows. A body that claims to end past the outer limit leaves the outer
    // limit in place, and a scope made away from the body's first byte changes nothing.
    if (stream && stream->offset == stream->headerBody && stream->headerBodyEnd < outerEnd)
        stream->chunkEnd = stream->headerBodyEnd;
}

GeStreamChunkScope::~GeStreamChunkScope()
{
    // Restoring the outer limit lets the enclosing body's searches go on after this chunk. Nested
    // scopes are restored innermost first, since destructors run in reverse order.
    if (stream)
        stream->chunkEnd = outerEnd;
}

void *GeMemLittleEndian32(void *mem, GeUInt32 size)
{
    GEASSERT((size & 3) == 0);
    SwapBytes(mem, size, 4);
    return mem;
}

void *GeMemLittleEndian16(void *mem, GeUInt32 size)
{
    GEASSERT((size & 1) == 0);
    SwapBytes(mem, size, 2);
    return mem;
}

// Reversing a word's bytes is its own inverse, so converting to native order is the same operation
// as converting to little-endian.
void *GeMemNative32(void *mem, GeUInt32 size)
{
    GEASSERT((size & 3) == 0);
    SwapBytes(mem, size, 4);
    return mem;
}

void *GeMemNative16(void *mem, GeUInt32 size)
{
    GEASSERT((size & 1) == 0);
    SwapBytes(mem, size, 2);
    return mem;
}

GeStream *GeStreamWriteReal(GeStream *stream, const GeReal *reals, GeUInt32 numBytes)
{
    return WriteLittleEndian(stream, reals, numBytes, 4);
}

GeStream *GeStreamWriteInt32(GeStream *stream, const GeInt32 *ints, GeUInt32 numBytes)
{
    GEASSERT((numBytes & 3) == 0);
    return WriteLittleEndian(stream, ints, numBytes, 4);
}

GeStream *GeStreamWriteInt16(GeStream *stream, const GeInt16 *ints, GeUInt32 numBytes)
{
    GEASSERT((numBytes & 1) == 0);
    return WriteLittleEndian(stream, ints, numBytes, 2);
}

GeStream *GeStreamReadReal(GeStream *stream, GeReal *reals, GeUInt32 numBytes)
{
    if (!ReadLittleEndian(stream, reals, numBytes, 4))
    {
        GEERROR(E_GE_READ);
        return NULL;
    }
    return stream;
}

GeStream *GeStreamReadInt32(GeStream *stream, GeInt32 *ints, GeUInt32 numBytes)
{
    if (!ReadLittleEndian(stream, ints, numBytes, 4))
    {
        GEERROR(E_GE_READ);
        return NULL;
    }
    return stream;
}

GeStream *GeStreamReadInt16(GeStream *stream, GeInt16 *ints, GeUInt32 numBytes)
{
    GEASSERT((numBytes & 1) == 0);
    if (!ReadLittleEndian(stream, ints, numBytes, 2))
    {
        GEERROR(E_GE_READ);
        return NULL;
    }
    return stream;
}

BOOL _geStreamReadChunkHeaderInChunk(GeStream *stream, GeUInt32 *type, GeUInt32 *length,
                                     GeUInt32 *version)
{
    // This is checked before reading, so a header that would cross the end of the enclosing body
    // is never consumed.
    if (RoomInChunk(stream) < geCHUNKHEADERSIZE)
    {
        GEERROR(E_GE_RANGE);
        return FALSE;
    }
    // A search has no use for the build number, so NULL is passed for it.
    if (!_geStreamReadChunkHeader(stream, type, length, version, NULL))
        return FALSE;
    // A body is bounded by what the stream still holds as well as by the
    // chunk around it, so that no reader sizes memory by a claim the file
    // cannot fill.
    if (*length > _geStreamGetRemaining(stream))
    {
        GEERROR(_geStreamShortfallError(stream, *length));
        return FALSE;
    }
    return TRUE;
}

// The bytes left in the body of the chunk being read; outside any chunk,
// more than any length.
static GeUInt64 RoomInChunk(const GeStream *stream)
{
    // Example: chunkEnd 100 and offset 88 leave 12, exactly one header. At offset 100 or beyond
    // the result is 0 rather than a wrapped-around value.
    return stream->chunkEnd > stream->offset ? stream->chunkEnd - stream->offset : 0;
}

// Little-endian is the order of the data; on a big-endian host each word of
// wordSize bytes is reversed (trailing bytes of a partial word stay).
static void SwapBytes(void *mem, GeUInt32 size, GeUInt32 wordSize)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    GeUInt8 *bytes = (GeUInt8 *)mem;
    // Example with wordSize 4: bytes 01 02 03 04 become 04 03 02 01, and with size 6 the last two
    // bytes stay as they are. On a little-endian host the whole function does nothing.
    for (GeUInt32 i = 0; i + wordSize <= size; i += wordSize)
    {
        for (GeUInt32 j = 0; j < wordSize / 2; j++)
        {
            GeUInt8 t = bytes[i + j];
            bytes[i + j] = bytes[i + wordSize - 1 - j];
            bytes[i + wordSize - 1 - j] = t;
        }
    }
#else
    (void)mem;
    (void)size;
    (void)wordSize;
#endif
}

static GeStream *WriteLittleEndian(GeStream *stream, const void *data, GeUInt32 numBytes,
                                   GeUInt32 wordSize)
{
    GEASSERT(stream);
    GEASSERT(data);
    if (!stream || !data)
        return NULL;
    const GeUInt8 *bytes = (const GeUInt8 *)data;
    // The buffer holds 256 bytes, a multiple of both word sizes, so no word is split between two
    // pieces when numBytes is a multiple of wordSize.
    GeUInt32 piece[CHUNKWRITEPIECE / 4];
    while (numBytes)
    {
        // Example: 600 bytes are written as pieces of 256, 256 and 88.
        GeUInt32 size = (numBytes > CHUNKWRITEPIECE) ? CHUNKWRITEPIECE : numBytes;
        // Converting a copy leaves the caller's data in native order, which is why data can be
        // const.
        memcpy(piece, bytes, size);
        SwapBytes(piece, size, wordSize);
        if (!GeStreamWrite(stream, piece, size))
            return NULL;
        bytes += size;
        numBytes -= size;
    }
    return stream;
}

// Reads all numBytes and converts them; FALSE after a short read.
static BOOL ReadLittleEndian(GeStream *stream, void *data, GeUInt32 numBytes,
                             GeUInt32 wordSize)
{
    GEASSERT(stream);
    GEASSERT(data);
    if (!stream || !data)
        return FALSE;
    // A zero-byte request skips the stream call and succeeds. The conversion is done in the
    // caller's buffer, and only after the whole read has succeeded.
    if (numBytes && GeStreamRead(stream, data, numBytes) != numBytes)
        return FALSE;
    SwapBytes(data, numBytes, wordSize);
    return TRUE;
}
