// bachunk.h - the chunk search of the world layer's readers: a chunk that is
// missing (the stream ends first) fails the read with E_GE_READ, so that a
// truncated file always leaves an error to read.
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

#endif
