// fuzzgeometry.h - what the targets that read a geometry's extension chunks
// share: the geometry chunk read from a stream, and its round trip (read,
// written back, read again) compared by the target's own description.
#ifndef FUZZ_SUPPORT_FUZZGEOMETRY_H
#define FUZZ_SUPPORT_FUZZGEOMETRY_H

#include <string>

#include "support/fuzztarget.h"
#include "world/bageomet.h"

// The geometry of the stream's first geometry chunk; NULL when there is
// none or the reader refuses it.
GpGeometry *FuzzReadGeometryChunk(GeStream *stream);

using FuzzDescribeGeometry = std::string (*)(const GpGeometry *geometry);

// Reads a geometry chunk from the stream, writes the geometry back and reads
// that again: aborts when the write fails or the two reads are described
// differently. Returns the description, or "refused".
std::string FuzzGeometryRoundTrip(GeStream *stream, FuzzDescribeGeometry describe);

#endif
