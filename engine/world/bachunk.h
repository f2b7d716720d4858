// bachunk.h - chunk helpers of the world layer's readers: the chunk search,
// where a chunk that is missing (the stream ends first) fails the read with
// E_GE_READ, so that a truncated file always leaves an error to read; and
// the reading of a body whose counts size large arrays.
#ifndef BACHUNK_H
#define BACHUNK_H

#include "plcore/gestream.h"

// GeStreamFindChunk that records E_GE_READ when it finds nothing; the
// first error stays, so a bad version keeps its own code.
BOOL _gpStreamFindChunk(GeStream *stream, GeUInt32 type, GeUInt32 *lengthOut);

// Passes over bytes by reading them, so that data missing at the end of
// the stream fails the same way for every kind of stream (a file stream can
// seek past its end); E_GE_READ when the stream ends first.
BOOL _gpStreamDiscard(GeStream *stream, GeUInt32 bytes);

// Reads a chunk body of length bytes into a new block (freed with GeFree),
// growing the block as the data arrives, so that a length the stream does
// not hold never sizes an allocation; NULL with E_GE_READ when the stream
// ends first, or with E_GE_NOMEM.
GeUInt8 *_gpStreamReadBody(GeStream *stream, GeUInt32 length);

#endif
