// gpusrdatstream.cpp - user data in an object's extension chunk: the arrays
// in use, each as name length and name, format, element count and elements
// (strings as length and bytes). Every count and length read is checked
// against the bytes left in the sub-chunk, and the sub-chunk against what the
// stream still holds, before anything is allocated.
#include <cstring>

#include "plcore/gechunk.h"
#include "plugin/userdata/gpusrdat.h"

#define gpUSERDATAOBJECTHINT (geMEMHINTOBJECT | gpUSERDATAPLUGINID)
// The fewest bytes an array can take: name length, format, count, one element.
#define USERDATAMINARRAYBYTES 16

// What is left of the sub-chunk while it is read, and whether the stream
// ends before the sub-chunk does.
struct PayloadReader
{
    GeStream *stream;
    GeInt32 remaining;
    BOOL cut;
};

static void RefuseBeyond(const PayloadReader *reader);
static BOOL ReadInt(PayloadReader *reader, GeInt32 *value);
static BOOL ReadText(PayloadReader *reader, GeChar **text);
static BOOL ReadArray(PayloadReader *reader, GpUserDataArray *array);
static BOOL WriteText(GeStream *stream, const GeChar *text);
static GeInt32 TextSize(const GeChar *text);

GeStream *_gpUserDataStreamRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                                GeInt32 /*size*/)
{
    GECHECK(stream, NULL);
    GECHECK(object, NULL);
    GpUserDataList *list = _gpUserDataList(object, offset);
    // A second user-data sub-chunk for one object would lose the first.
    if (list->numElements)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    // The sub-chunk's claimed length is bounded by what the stream can hold.
    GeUInt64 available = _geStreamGetRemaining(stream);
    PayloadReader reader = {stream, (GeUInt64)length > available ? (GeInt32)available : length,
                            (GeUInt64)length > available};
    GeInt32 numArrays;
    if (!ReadInt(&reader, &numArrays))
        return NULL;
    if (numArrays < 0 || numArrays > reader.remaining / USERDATAMINARRAYBYTES)
    {
        RefuseBeyond(&reader);
        return NULL;
    }
    if (numArrays == 0)
        return stream;
    list->userData = (GpUserDataArray *)GeCalloc((size_t)numArrays, sizeof(GpUserDataArray),
                                                 gpUSERDATAOBJECTHINT);
    if (!list->userData)
        return NULL;
    list->numElements = numArrays;
    // Only fully read arrays take their slot; the rest stay free.
    for (GeInt32 i = 0; i < numArrays; i++)
        if (!ReadArray(&reader, &list->userData[i]))
            return NULL;
    return stream;
}

GeStream *_gpUserDataStreamWrite(GeStream *stream, GeInt32 /*length*/, const void *object,
                                 GeInt32 offset, GeInt32 /*size*/)
{
    GECHECK(stream, NULL);
    GECHECK(object, NULL);
    const GpUserDataList *list = _gpUserDataList((void *)object, offset);
    GeInt32 numArrays = 0;
    for (GeInt32 i = 0; i < list->numElements; i++)
        if (list->userData[i].format != gpNAUSERDATAFORMAT)
            numArrays++;
    if (numArrays == 0)
        return stream;
    if (!GeStreamWriteInt32(stream, &numArrays, sizeof(numArrays)))
        return NULL;
    for (GeInt32 i = 0; i < list->numElements; i++)
    {
        const GpUserDataArray *array = &list->userData[i];
        if (array->format == gpNAUSERDATAFORMAT)
            continue;
        GeInt32 head[2] = {(GeInt32)array->format, array->numElements};
        if (!WriteText(stream, array->name) || !GeStreamWriteInt32(stream, head, sizeof(head)))
            return NULL;
        const GeUInt32 bytes = 4u * (GeUInt32)array->numElements;
        switch (array->format)
        {
        case gpINTUSERDATA:
            if (!GeStreamWriteInt32(stream, (const GeInt32 *)array->data, bytes))
                return NULL;
            break;
        case gpREALUSERDATA:
            if (!GeStreamWriteReal(stream, (const GeReal *)array->data, bytes))
                return NULL;
            break;
        case gpSTRINGUSERDATA:
            for (GeInt32 e = 0; e < array->numElements; e++)
                if (!WriteText(stream, ((GeChar *const *)array->data)[e]))
                    return NULL;
            break;
        default:
            return NULL;
        }
    }
    return stream;
}

GeInt32 _gpUserDataStreamGetSize(const void *object, GeInt32 offset, GeInt32 /*size*/)
{
    const GpUserDataList *list = _gpUserDataList((void *)object, offset);
    GeInt32 size = 0;
    for (GeInt32 i = 0; i < list->numElements; i++)
    {
        const GpUserDataArray *array = &list->userData[i];
        if (array->format == gpNAUSERDATAFORMAT)
            continue;
        size += TextSize(array->name) + 8;
        if (array->format == gpSTRINGUSERDATA)
        {
            for (GeInt32 e = 0; e < array->numElements; e++)
                size += TextSize(((GeChar *const *)array->data)[e]);
        }
        else
        {
            size += 4 * array->numElements;
        }
    }
    return size ? size + 4 : 0;
}

// A count or length beyond what is left: the stream ending early when it
// ends before the sub-chunk, else a value out of range.
static void RefuseBeyond(const PayloadReader *reader)
{
    if (reader->cut)
        GEERROR(E_GE_ENDOFSTREAM);
    else
        GEERROR(E_GE_RANGE);
}

static BOOL ReadInt(PayloadReader *reader, GeInt32 *value)
{
    if (reader->remaining < 4)
    {
        RefuseBeyond(reader);
        return FALSE;
    }
    reader->remaining -= 4;
    return GeStreamReadInt32(reader->stream, value, sizeof(*value)) ? TRUE : FALSE;
}

// A length and that many bytes ending in 0; a length of 0 is no text.
static BOOL ReadText(PayloadReader *reader, GeChar **text)
{
    *text = NULL;
    GeInt32 bytes;
    if (!ReadInt(reader, &bytes))
        return FALSE;
    if (bytes == 0)
        return TRUE;
    if (bytes < 0 || bytes > reader->remaining)
    {
        RefuseBeyond(reader);
        return FALSE;
    }
    *text = (GeChar *)GeMalloc((size_t)bytes, gpUSERDATAOBJECTHINT);
    if (!*text)
        return FALSE;
    reader->remaining -= bytes;
    const BOOL read = GeStreamRead(reader->stream, *text, (GeUInt32)bytes) == (GeUInt32)bytes;
    if (!read || (*text)[bytes - 1] != '\0')
    {
        GEERROR(read ? E_GE_RANGE : E_GE_READ);
        GeFree(*text);
        *text = NULL;
        return FALSE;
    }
    return TRUE;
}

// Reads one array into a clear slot; on failure the slot is left clear.
static BOOL ReadArray(PayloadReader *reader, GpUserDataArray *array)
{
    GpUserDataArray read = {NULL, gpNAUSERDATAFORMAT, 0, NULL};
    GeInt32 format, numElements;
    if (!ReadText(reader, &read.name) || !ReadInt(reader, &format) ||
        !ReadInt(reader, &numElements))
    {
        _gpUserDataArrayFree(&read);
        return FALSE;
    }
    if (format < gpINTUSERDATA || format > gpSTRINGUSERDATA || numElements < 1)
    {
        GEERROR(E_GE_RANGE);
        _gpUserDataArrayFree(&read);
        return FALSE;
    }
    if (numElements > reader->remaining / 4)
    {
        RefuseBeyond(reader);
        _gpUserDataArrayFree(&read);
        return FALSE;
    }
    read.format = (GpUserDataFormat)format;
    read.numElements = numElements;
    const size_t bytes = (size_t)GpUserDataGetFormatSize(read.format) * (size_t)numElements;
    read.data = GeMalloc(bytes, gpUSERDATAOBJECTHINT);
    if (!read.data)
    {
        _gpUserDataArrayFree(&read);
        return FALSE;
    }
    // Zeroed first so that a failure part-way frees only strings read.
    memset(read.data, 0, bytes);
    BOOL ok = TRUE;
    if (read.format == gpSTRINGUSERDATA)
    {
        for (GeInt32 e = 0; ok && e < numElements; e++)
            ok = ReadText(reader, &((GeChar **)read.data)[e]);
    }
    else
    {
        reader->remaining -= 4 * numElements;
        ok = read.format == gpINTUSERDATA
                 ? GeStreamReadInt32(reader->stream, (GeInt32 *)read.data, (GeUInt32)bytes) != NULL
                 : GeStreamReadReal(reader->stream, (GeReal *)read.data, (GeUInt32)bytes) != NULL;
    }
    if (!ok)
    {
        _gpUserDataArrayFree(&read);
        return FALSE;
    }
    *array = read;
    return TRUE;
}

static BOOL WriteText(GeStream *stream, const GeChar *text)
{
    GeInt32 bytes = TextSize(text) - 4;
    if (!GeStreamWriteInt32(stream, &bytes, sizeof(bytes)))
        return FALSE;
    return bytes == 0 || GeStreamWrite(stream, text, (GeUInt32)bytes) ? TRUE : FALSE;
}

// The bytes a text takes in the payload: its length word and the text with
// its terminating 0, or the length word alone for no text.
static GeInt32 TextSize(const GeChar *text)
{
    return 4 + (text ? (GeInt32)strlen(text) + 1 : 0);
}
