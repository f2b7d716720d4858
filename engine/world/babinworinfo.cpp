// babinworinfo.cpp - the world chunk's header readers: the structs of the
// world, of a plane sector and of a world sector, each read into a zeroed
// record without building anything. The world reader takes its headers
// through them, so both refuse the same damaged structs.
#include <cstring>

#include "plcore/gechunk.h"
#include "world/babinworimpl.h"
#include "world/bachunk.h"
#include "world/baworlderr.h"

static BOOL ReadWholeStruct(GeStream *stream, void *record, GeUInt32 recordBytes,
                            GeInt32 *bytesRead);

GpWorldChunkInfo *_gpWorldChunkInfoRead(GeStream *stream, GpWorldChunkInfo *info,
                                        GeInt32 *bytesRead)
{
    GECHECK(stream, NULL);
    GECHECK(info, NULL);
    GECHECK(bytesRead, NULL);
    return ReadWholeStruct(stream, info, sizeof(*info), bytesRead) ? info : NULL;
}

GpPlaneSectorChunkInfo *_gpPlaneSectorChunkInfoRead(GeStream *stream,
                                                    GpPlaneSectorChunkInfo *info,
                                                    GeInt32 *bytesRead)
{
    GECHECK(stream, NULL);
    GECHECK(info, NULL);
    GECHECK(bytesRead, NULL);
    return ReadWholeStruct(stream, info, sizeof(*info), bytesRead) ? info : NULL;
}

GpWorldSectorChunkInfo *_gpWorldSectorChunkInfoRead(GeStream *stream,
                                                    GpWorldSectorChunkInfo *info,
                                                    GeInt32 *bytesRead)
{
    GECHECK(stream, NULL);
    GECHECK(info, NULL);
    GECHECK(bytesRead, NULL);
    GeUInt32 length, version;
    if (!_gpWorldSectorHeaderRead(stream, info, &length, &version) ||
        !_gpStreamDiscard(stream, length - (GeUInt32)sizeof(*info)))
        return NULL;
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    return info;
}

BOOL _gpWorldSectorHeaderRead(GeStream *stream, GpWorldSectorChunkInfo *info,
                              GeUInt32 *length, GeUInt32 *version)
{
    if (!GeStreamFindChunk(stream, geID_STRUCT, length, version))
    {
        GPWORLDERROR(E_GE_READ);
        return FALSE;
    }
    if (*length < sizeof(*info))
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    memset(info, 0, sizeof(*info));
    return GeStreamReadInt32(stream, (GeInt32 *)info, sizeof(*info)) != NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Finds the struct and reads it into the zeroed record: a shorter struct
// leaves the later fields 0, a longer one is not a struct this reader knows.
// Gives the bytes read with the struct's header.
static BOOL ReadWholeStruct(GeStream *stream, void *record, GeUInt32 recordBytes,
                            GeInt32 *bytesRead)
{
    GeUInt32 length;
    if (!_gpStreamFindChunk(stream, geID_STRUCT, &length))
        return FALSE;
    if (length > recordBytes)
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    memset(record, 0, recordBytes);
    if (GeStreamReadInt32(stream, (GeInt32 *)record, length & ~3u) == NULL ||
        !_gpStreamDiscard(stream, length & 3u))
        return FALSE;
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    return TRUE;
}
