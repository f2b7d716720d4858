// gestringchunk.h - string chunks: an 8-bit string written as a chunk of
// type 2 (the characters, their terminating zero and zero padding to a
// multiple of 4 bytes) and read back from type 2 or from a 16-bit string
// chunk of type 19 (each character's low byte kept).
//
//   GeChar name[32];
//   if (!_geStringStreamFindAndRead(name, sizeof(name), stream))
//       return NULL;   // short stream, bad version, or the name did not fit
//
//   GeChar *text = _geStringStreamFindAndRead(NULL, 0, stream);  // allocated
//   ... _geStringDestroy(text);
#ifndef GESTRINGCHUNK_H
#define GESTRINGCHUNK_H

#include "plcore/getypes.h"

struct GeStream;

// The body length of the string's chunk (header not included); NULL counts
// as the empty string.
GeInt32 _geStringStreamGetSize(const GeChar *string);
// Writes a type-2 chunk; the string (an empty one for NULL), or NULL when a
// write fails.
const GeChar *_geStringStreamWrite(const GeChar *string, GeStream *stream);
// Skips other chunks up to the next string chunk and reads it into buffer
// (at most bufferSize - 1 characters, always terminated) or, with a NULL
// buffer, into a new allocation. NULL when the stream ends early, a header's
// version is outside the accepted window, or the string does not fit the
// buffer (E_GE_STRING_TRUNCATION; the buffer then holds the cut string).
GeChar *_geStringStreamFindAndRead(GeChar *buffer, GeUInt32 bufferSize, GeStream *stream);

#endif
