// bachunk.cpp - the world readers' chunk search and body reading.
#include "world/bachunk.h"

#include "geengine.h"
#include "plcore/gechunk.h"
#include "world/baworldplugin.h"
#include "world/baworlderr.h"

// The chunk's version is dropped; a missing chunk raises E_GE_READ.
BOOL _gpStreamFindChunk(GeStream *stream, GeUInt32 type, GeUInt32 *lengthOut)
{
    GeUInt32 version;
    if (GeStreamFindChunk(stream, type, lengthOut, &version))
        return TRUE;
    GPWORLDERROR(E_GE_READ);
    return FALSE;
}

// Skips by reading through a 256-byte buffer: 600 bytes go as 256, 256 and 88. A short read raises
// E_GE_READ.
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

// Returns a block of length bytes that the caller must free, or NULL after freeing its own block.
GeUInt8 *_gpStreamReadBody(GeStream *stream, GeUInt32 length)
{
    // The block starts small and doubles only while data keeps coming.
    const GeUInt32 firstStep = 4096;
    GeUInt32 capacity = length < firstStep ? length : firstStep;
    // A zero length still allocates one byte, so an empty body gives a block and not NULL.
    GeUInt8 *block = (GeUInt8 *)GeMalloc(capacity ? capacity : 1,
                                         geMEMHINTTEMPORARY | gpID_GEOMETRYMODULE);
    if (!block)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)capacity);
        return NULL;
    }
    for (GeUInt32 read = 0; read < length;)
    {
        if (read == capacity)
        {
            // For length 10000: 4096 grows to 8192, then, since only 1808 bytes remain, straight
            // to 10000.
            capacity = length - capacity < capacity ? length : capacity * 2;
            GeUInt8 *grown = (GeUInt8 *)GeRealloc(block, capacity,
                                                  geMEMHINTTEMPORARY | gpID_GEOMETRYMODULE);
            if (!grown)
            {
                GeFree(block);
                GPWORLDERROR(E_GE_NOMEM, (GeInt32)capacity);
                return NULL;
            }
            block = grown;
        }
        GeUInt32 got = GeStreamRead(stream, block + read, capacity - read);
        read += got;
        // A read that stops short of a block not yet full means the stream ended early.
        if (read < capacity && read < length)
        {
            GeFree(block);
            GPWORLDERROR(E_GE_READ);
            return NULL;
        }
    }
    return block;
}
