// gestringchunk.cpp - writing 8-bit string chunks and reading 8-bit and
// 16-bit ones, bounded by the caller's buffer.
#include "plcore/gestringchunk.h"

#include "geengine.h"
#include "plcore/gechunk.h"

#define STRINGHINT (geMEMHINTOBJECT | geID_STRING)
// Bodies are read in pieces of this many bytes (8-bit and 16-bit strings).
#define STRINGPIECE 64u
#define UNICODESTRINGPIECE 128u
// A new string starts with at most this many characters of room and grows
// as characters arrive, so that a damaged length allocates nothing large.
#define STRINGINITIALROOM 256u

// Gathers the characters of a string body into the caller's buffer (cut at
// its size) or into an allocation that grows up to the body's character count.
struct StringCollector
{
    GeChar *text;
    GeUInt64 capacity;
    GeUInt64 limit;       // room an allocation may grow to
    GeUInt32 count;
    BOOL allocated;
    BOOL ended;           // the terminating zero has been met
    BOOL truncated;       // a character before the terminator did not fit
    GeChar dropped;       // the first character that did not fit
};

static GeChar *StringStreamRead(GeChar *buffer, GeUInt32 bufferSize, GeStream *stream,
                                GeUInt32 length);
static GeChar *UnicodeStringStreamRead(GeChar *buffer, GeUInt32 bufferSize, GeStream *stream,
                                       GeUInt32 length);
static BOOL CollectorBegin(StringCollector *collector, GeChar *buffer, GeUInt32 bufferSize,
                           GeUInt32 numChars);
static BOOL CollectorPut(StringCollector *collector, GeChar c);
static void CollectorAbandon(StringCollector *collector);

GeInt32 _geStringStreamGetSize(const GeChar *string)
{
    GeUInt32 length = string ? (GeUInt32)geStrlen(string) : 0;
    return (GeInt32)((length + 4) & ~3u);
}

const GeChar *_geStringStreamWrite(const GeChar *string, GeStream *stream)
{
    GEASSERT(stream);
    if (!stream)
        return NULL;
    if (!string)
        string = "";

    GeUInt32 length = (GeUInt32)geStrlen(string);
    GeUInt32 size = (GeUInt32)_geStringStreamGetSize(string);
    static const GeUInt8 zeros[4] = {0, 0, 0, 0};
    if (!GeStreamWriteChunkHeader(stream, geID_STRING, size))
        return NULL;
    if (length && !GeStreamWrite(stream, string, length))
        return NULL;
    if (!GeStreamWrite(stream, zeros, size - length))
        return NULL;
    return string;
}

GeChar *_geStringStreamFindAndRead(GeChar *buffer, GeUInt32 bufferSize, GeStream *stream)
{
    GEASSERT(stream);
    GEASSERT(!buffer || bufferSize > 0);
    if (!stream || (buffer && bufferSize == 0))
        return NULL;

    // Inside a chunk's body the search stays in it, as chunk searches do.
    GeUInt32 type, length, version;
    if (!_geStreamReadChunkHeaderInChunk(stream, &type, &length, &version))
        return NULL;
    for (;;)
    {
        if (version < geLIBRARYBASEVERSION || version > geLIBRARYCURRENTVERSION)
        {
            GEERROR(E_GE_BADVERSION);
            return NULL;
        }
        if (type == geID_STRING)
            return StringStreamRead(buffer, bufferSize, stream, length);
        if (type == geID_UNICODESTRING)
            return UnicodeStringStreamRead(buffer, bufferSize, stream, length);
        if (!GeStreamSkip(stream, length))
            return NULL;
        if (!_geStreamReadChunkHeaderInChunk(stream, &type, &length, &version))
            return NULL;
    }
}

static GeChar *StringStreamRead(GeChar *buffer, GeUInt32 bufferSize, GeStream *stream,
                                GeUInt32 length)
{
    StringCollector collector;
    if (!CollectorBegin(&collector, buffer, bufferSize, length))
    {
        GEERROR(E_GE_NOMEM, (GeInt32)length);
        return NULL;
    }
    GeUInt8 piece[STRINGPIECE];
    while (length)
    {
        GeUInt32 size = (length > STRINGPIECE) ? STRINGPIECE : length;
        if (GeStreamRead(stream, piece, size) != size)
        {
            CollectorAbandon(&collector);
            GEERROR(E_GE_READ);
            return NULL;
        }
        for (GeUInt32 i = 0; i < size; i++)
        {
            if (!CollectorPut(&collector, (GeChar)piece[i]))
            {
                CollectorAbandon(&collector);
                GEERROR(E_GE_NOMEM, (GeInt32)length);
                return NULL;
            }
        }
        length -= size;
    }
    collector.text[collector.count] = '\0';
    if (collector.truncated)
    {
        GEERROR(E_GE_STRING_TRUNCATION, collector.text, (GeInt32)bufferSize,
                (GeInt32)bufferSize - 1, (int)collector.dropped);
        return NULL;
    }
    return collector.text;
}

static GeChar *UnicodeStringStreamRead(GeChar *buffer, GeUInt32 bufferSize, GeStream *stream,
                                       GeUInt32 length)
{
    StringCollector collector;
    if (!CollectorBegin(&collector, buffer, bufferSize, length / 2))
    {
        GEERROR(E_GE_NOMEM, (GeInt32)length);
        return NULL;
    }
    GeUInt8 piece[UNICODESTRINGPIECE];
    while (length)
    {
        GeUInt32 size = (length > UNICODESTRINGPIECE) ? UNICODESTRINGPIECE : length;
        if (GeStreamRead(stream, piece, size) != size)
        {
            CollectorAbandon(&collector);
            GEERROR(E_GE_READ);
            return NULL;
        }
        // Each character is 16-bit little-endian: its first byte is kept. An
        // odd last byte belongs to no character.
        for (GeUInt32 i = 0; i + 1 < size; i += 2)
        {
            if (!CollectorPut(&collector, (GeChar)piece[i]))
            {
                CollectorAbandon(&collector);
                GEERROR(E_GE_NOMEM, (GeInt32)length);
                return NULL;
            }
        }
        length -= size;
    }
    collector.text[collector.count] = '\0';
    if (collector.truncated)
    {
        GEERROR(E_GE_STRING_TRUNCATION, collector.text, (GeInt32)bufferSize,
                (GeInt32)bufferSize - 1, (int)collector.dropped);
        return NULL;
    }
    return collector.text;
}

static BOOL CollectorBegin(StringCollector *collector, GeChar *buffer, GeUInt32 bufferSize,
                           GeUInt32 numChars)
{
    collector->count = 0;
    collector->ended = FALSE;
    collector->truncated = FALSE;
    collector->dropped = 0;
    if (buffer)
    {
        collector->text = buffer;
        collector->capacity = bufferSize;
        collector->limit = bufferSize;
        collector->allocated = FALSE;
        return TRUE;
    }
    collector->limit = (GeUInt64)numChars + 1;
    collector->capacity = (numChars < STRINGINITIALROOM ? numChars : STRINGINITIALROOM) + 1;
    collector->text = (GeChar *)GeMalloc((size_t)collector->capacity, STRINGHINT);
    collector->allocated = TRUE;
    return collector->text != NULL;
}

static BOOL CollectorPut(StringCollector *collector, GeChar c)
{
    if (collector->count + 1 >= collector->capacity && collector->allocated &&
        collector->capacity < collector->limit)
    {
        GeUInt64 capacity = collector->capacity * 2;
        if (capacity > collector->limit)
            capacity = collector->limit;
        GeChar *grown = (GeChar *)GeRealloc(collector->text, (size_t)capacity,
                                            STRINGHINT | geMEMHINTGROWABLE);
        if (!grown)
            return FALSE;
        collector->text = grown;
        collector->capacity = capacity;
    }
    if (collector->count + 1 < collector->capacity)
        collector->text[collector->count++] = c;
    else if (!collector->ended && c != '\0' && !collector->truncated)
    {
        collector->truncated = TRUE;
        collector->dropped = c;
    }
    if (c == '\0')
        collector->ended = TRUE;
    return TRUE;
}

static void CollectorAbandon(StringCollector *collector)
{
    if (collector->allocated)
        GeFree(collector->text);
}
