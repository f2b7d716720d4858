// gepluginstream.cpp - writing, reading and skipping an object's extension
// chunk, whose sub-chunks carry the data of the object's plugins.
#include "plcore/gepluginstream.h"

#include "geengine.h"
#include "plcore/gechunk.h"
#include "plcore/gestream.h"

static GePluginRegistry *ReadSubChunk(GePluginRegistry *reg, GeStream *stream, void *object,
                                      GeUInt32 type, GeUInt32 length);
// Reads the next sub-chunk header within what is left of the extension body
// and takes header and body off remaining; FALSE when it does not fit.
static BOOL ReadSubChunkHeader(GeStream *stream, GeUInt32 *remaining, GeUInt32 *type,
                               GeUInt32 *length);

// Attaches stream callbacks to an area registered earlier under the same ID, replacing any set
// before. It returns that area's offset, or -1 when the ID is unknown, in which case nothing
// changes.
GeInt32 _gePluginRegistryAddPluginStream(GePluginRegistry *reg, GeUInt32 pluginID,
                                         GePluginDataChunkReadCallBack readCB,
                                         GePluginDataChunkWriteCallBack writeCB,
                                         GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GePluginRegEntry *entry = _gePluginRegistryFindEntry(reg, pluginID);
    if (!entry)
        return -1;
    entry->readCB = readCB;
    entry->writeCB = writeCB;
    entry->getSizeCB = getSizeCB;
    return entry->offsetInObject;
}

// Uses the same lookup rule. The always callback runs after every extension read, whether or not a
// sub-chunk for its plugin was present.
GeInt32 _gePluginRegistryAddPlgnStrmlwysCB(GePluginRegistry *reg, GeUInt32 pluginID,
                                           GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GePluginRegEntry *entry = _gePluginRegistryFindEntry(reg, pluginID);
    if (!entry)
        return -1;
    entry->alwaysCB = alwaysCB;
    return entry->offsetInObject;
}

// The rights callback is called only through _gePluginRegistryInvokeRights.
GeInt32 _gePluginRegistryAddPlgnStrmRightsCB(GePluginRegistry *reg, GeUInt32 pluginID,
                                             GePluginDataChunkRightsCallBack rightsCB)
{
    GePluginRegEntry *entry = _gePluginRegistryFindEntry(reg, pluginID);
    if (!entry)
        return -1;
    entry->rightsCB = rightsCB;
    return entry->offsetInObject;
}

// Computes the body length of the extension chunk: one header plus data for each plugin that has
// both a size and a write callback and reports a positive size. With sizes 16 and 0 the result is
// geCHUNKHEADERSIZE + 16. Returns 0 for NULL arguments.
GeInt32 _gePluginRegistryGetSize(GePluginRegistry *reg, const void *object)
{
    GEASSERT(reg);
    GEASSERT(object);
    if (!reg || !object)
        return 0;
    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory is corrupt before calculating binary size");

    GeInt32 size = 0;
    for (GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
    {
        // This is the same filter _gePluginRegistryWriteDataChunks uses, so the announced length
        // matches what it writes.
        if (!entry->getSizeCB || !entry->writeCB)
            continue;
        GeInt32 plugSize = entry->getSizeCB(object, entry->offsetInObject, entry->sizeInObject);
        if (plugSize > 0)
            size += geCHUNKHEADERSIZE + plugSize;
    }

    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory is corrupt after calculating binary size");
    return size;
}

GePluginRegistry *_gePluginRegistryWriteDataChunks(GePluginRegistry *reg, GeStream *stream,
                                                   const void *object)
{
    GEASSERT(reg);
    GEASSERT(stream);
    GEASSERT(object);
    if (!reg || !stream || !object)
        return NULL;
    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory is corrupt before writing binary data");

    // getSizeCB is called again per plugin below. Each plugin must report the same size both
    // times, or the extension length will not match its sub-chunks.
    if (!GeStreamWriteChunkHeader(stream, geID_EXTENSION, _gePluginRegistryGetSize(reg, object)))
        return NULL;
    for (GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
    {
        if (!entry->getSizeCB || !entry->writeCB)
            continue;
        GeInt32 size = entry->getSizeCB(object, entry->offsetInObject, entry->sizeInObject);
        if (size <= 0)
            continue;
        // The sub-chunk type is the plugin ID, which is how ReadSubChunk looks up the reader.
        if (!GeStreamWriteChunkHeader(stream, (GeInt32)entry->pluginID, size))
            return NULL;
        // The offset is taken after the sub-chunk header, so the difference counts only the
        // plugin's own bytes.
        GeUInt64 before = _geStreamGetOffset(stream);
        if (!entry->writeCB(stream, size, object, entry->offsetInObject, entry->sizeInObject))
            return NULL;
        // A plugin that writes other than the size it announced would leave
        // a stream that no reader can follow.
        if (_geStreamGetOffset(stream) - before != (GeUInt64)size)
        {
            GEERROR(E_GE_WRITE);
            return NULL;
        }
    }

    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory is corrupt after writing binary data");
    return reg;
}

// Finds the extension chunk, hands each sub-chunk to its plugin, then runs the always callbacks.
// It returns NULL on any stream, range, version or callback failure, possibly after some plugins
// have already read their data.
GePluginRegistry *_gePluginRegistryReadDataChunks(GePluginRegistry *reg, GeStream *stream,
                                                  void *object)
{
    GEASSERT(reg);
    GEASSERT(stream);
    GEASSERT(object);
    if (!reg || !stream || !object)
        return NULL;
    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory is corrupt before reading binary data");

    GeUInt32 remaining, version;
    if (!GeStreamFindChunk(stream, geID_EXTENSION, &remaining, &version))
        return NULL;
    // Only chunks stamped with a version in the library's supported range are read.
    if (version < geLIBRARYBASEVERSION || version > geLIBRARYCURRENTVERSION)
    {
        GEERROR(E_GE_BADVERSION);
        return NULL;
    }
    // Each pass takes at least one header off remaining, so the loop ends. Any range error stops
    // it.
    while (remaining)
    {
        GeUInt32 type, length;
        if (!ReadSubChunkHeader(stream, &remaining, &type, &length))
            return NULL;
        if (!ReadSubChunk(reg, stream, object, type, length))
            return NULL;
    }

    if (!_gePluginRegistryValidateObject(reg, object))
        GEMESSAGE("Object plugin memory is corrupt after reading binary data");
    // Runs in registration order for each entry that has an always callback. The first FALSE fails
    // the whole read.
    for (GePluginRegEntry *entry = reg->firstRegEntry; entry; entry = entry->nextRegEntry)
    {
        if (entry->alwaysCB &&
            !entry->alwaysCB(object, entry->offsetInObject, entry->sizeInObject))
            return NULL;
    }
    return reg;
}

// Moves past the extension chunk without reading any plugin data and without checking its version.
GePluginRegistry *_gePluginRegistrySkipDataChunks(GePluginRegistry *reg, GeStream *stream)
{
    GEASSERT(reg);
    GEASSERT(stream);
    if (!reg || !stream)
        return NULL;
    GeUInt32 remaining;
    if (!GeStreamFindChunk(stream, geID_EXTENSION, &remaining, NULL))
        return NULL;
    while (remaining)
    {
        GeUInt32 type, length;
        if (!ReadSubChunkHeader(stream, &remaining, &type, &length))
            return NULL;
        if (!GeStreamSkip(stream, length))
            return NULL;
    }
    return reg;
}

// Returns reg only when the ID is registered, has a rights callback, and that callback returns a
// positive value. Zero or negative gives NULL.
GePluginRegistry *_gePluginRegistryInvokeRights(GePluginRegistry *reg, GeUInt32 pluginID,
                                                void *object, GeUInt32 extraData)
{
    GePluginRegEntry *entry = _gePluginRegistryFindEntry(reg, pluginID);
    if (!entry || !entry->rightsCB)
        return NULL;
    if (entry->rightsCB(object, entry->offsetInObject, entry->sizeInObject, extraData) > 0)
        return reg;
    return NULL;
}

// Hands one sub-chunk body to its plugin and checks that the plugin stayed
// within it, or skips the body when no plugin reads it.
static GePluginRegistry *ReadSubChunk(GePluginRegistry *reg, GeStream *stream, void *object,
                                      GeUInt32 type, GeUInt32 length)
{
    // Sub-chunks from plugins not registered now, or with no reader attached, are passed over so
    // the rest of the extension still reads.
    GePluginRegEntry *entry = _gePluginRegistryFindEntry(reg, type);
    if (!entry || !entry->readCB)
    {
        GEMESSAGE("Plugin [Vendor ID 0x%x, Object ID 0x%x] data found but not attached. "
                  "Data will be skipped and not read. ",
                  type >> 8, type & 0xFF);
        return GeStreamSkip(stream, length) ? reg : NULL;
    }

    GeUInt64 before = _geStreamGetOffset(stream);
    {
        // The plugin's own chunk searches stay inside its sub-chunk.
        GeStreamChunkScope scope(stream);
        if (!entry->readCB(stream, (GeInt32)length, object, entry->offsetInObject,
                           entry->sizeInObject))
            return NULL;
    }
    // Example: with length 20, a plugin that reads 12 bytes leaves 8 to skip before the next
    // sub-chunk header. A plugin that reads 24 fails the read.
    GeUInt64 consumed = _geStreamGetOffset(stream) - before;
    if (consumed > length)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    if (consumed < length && !GeStreamSkip(stream, (GeUInt32)(length - consumed)))
        return NULL;
    return reg;
}

static BOOL ReadSubChunkHeader(GeStream *stream, GeUInt32 *remaining, GeUInt32 *type,
                               GeUInt32 *length)
{
    // Fewer bytes left than a header means the sub-chunks do not add up to the extension length.
    if (*remaining < geCHUNKHEADERSIZE)
    {
        GEERROR(E_GE_RANGE);
        return FALSE;
    }
    // The header is read only after the room check, so a failed check consumes nothing from the
    // stream.
    if (!_geStreamReadChunkHeader(stream, type, length, NULL, NULL))
        return FALSE;
    *remaining -= geCHUNKHEADERSIZE;
    // A body must lie inside the extension, and its length must reach the
    // plugin as a signed 32-bit count.
    if (*length > *remaining || *length > 0x7FFFFFFFu)
    {
        GEERROR(E_GE_RANGE);
        return FALSE;
    }
    *remaining -= *length;
    return TRUE;
}
