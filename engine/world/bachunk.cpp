// bachunk.cpp - the world readers' chunk search.
#include "world/bachunk.h"

#include "plcore/gechunk.h"
#include "world/baworlderr.h"

BOOL _gpStreamFindChunk(GeStream *stream, GeUInt32 type, GeUInt32 *lengthOut)
{
    GeUInt32 version;
    if (GeStreamFindChunk(stream, type, lengthOut, &version))
        return TRUE;
    GPWORLDERROR(E_GE_READ);
    return FALSE;
}

BOOL _gpStreamDiscard(GeStream *stream, GeUInt32 bytes)
{
    GeUInt8 scratch[256];
    while (bytes > 0)
    {
        GeUInt32 step = bytes < sizeof(scratch) ? bytes : (GeUInt32)sizeof(scratch);
        if (GeStreamRead(stream, scratch, step) != step)
        {
            GPWORLDERROR(E_GE_READ);
            return FALSE;
        }
        bytes -= step;
    }
    return TRUE;
}
