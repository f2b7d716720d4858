// fuzzgeometry.cpp - the geometry chunk read and its round trip.
#include "support/fuzzgeometry.h"

#include <cstdio>
#include <cstdlib>

#include "plcore/gechunk.h"
#include "world/bageostream.h"
#include "world/baworldplugin.h"

GpGeometry *FuzzReadGeometryChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_GEOMETRY, nullptr, nullptr))
        return nullptr;
    return GpGeometryStreamRead(stream);
}

std::string FuzzGeometryRoundTrip(GeStream *stream, FuzzDescribeGeometry describe)
{
    GpGeometry *geometry = FuzzReadGeometryChunk(stream);
    if (!geometry)
        return "refused";
    // The description is taken here because the geometry is destroyed before the copy is read, so
    // this string is all that is left to compare against.
    const std::string description = describe(geometry);
    GeStream *writer = FuzzOpenWriter();
    // Any geometry the reader accepted must also be writable, so a failed write aborts instead of
    // counting as a refusal.
    if (!GpGeometryStreamWrite(geometry, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    GpGeometryDestroy(geometry);
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    // The re-read goes through the same chunk search, so bytes without a geometry chunk header
    // leave the copy null and the run aborts.
    GpGeometry *copy = FuzzReadGeometryChunk(reader);
    FuzzCloseStream(reader);
    // A refused re-read or a different description aborts after both descriptions are printed to
    // stderr.
    if (!copy || describe(copy) != description)
    {
        fprintf(stderr, "read: %s\nre-read: %s\n", description.c_str(),
                copy ? describe(copy).c_str() : "refused");
        abort();
    }
    GpGeometryDestroy(copy);
    return description;
}
