// babinwor.h - the world chunk (type 11) of level files: the world's header,
// its material list, the sector tree as plane-sector (type 10) and
// world-sector (type 9) chunks, and the extensions. A world is read into one
// memory block sized from the header; the binary-world module (0x50B) only
// counts its instances.
//
//   GeUInt32 length, version;
//   if (GeStreamFindChunk(stream, gpID_WORLD, &length, &version))
//       world = GpWorldStreamRead(stream);
#ifndef BABINWOR_H
#define BABINWOR_H

#include "plcore/gestream.h"
#include "world/baworld.h"

// Chunk types of the level.
enum GpWorldChunkType : GeUInt32
{
    gpID_ATOMICSECT = 9,
    gpID_PLANESECT = 10,
    gpID_WORLD = 11
};

// The world's struct, native order after reading.
struct GpWorldChunkInfo
{
    GeInt32 rootIsWorldSector;
    GeV3d invWorldOrigin;
    GeInt32 numTriangles;
    GeInt32 numVertices;
    GeInt32 numPlaneSectors;
    GeInt32 numWorldSectors;
    GeInt32 colSectorSize;
    GeUInt32 format;
    GeBBox boundingBox; // maximum corner first
};

struct GpPlaneSectorChunkInfo
{
    GeInt32 type;
    GeReal value;
    GeInt32 leftIsWorldSector;
    GeInt32 rightIsWorldSector;
    GeReal leftValue;
    GeReal rightValue;
};

struct GpWorldSectorChunkInfo
{
    GeInt32 matListWindowBase;
    GeInt32 numTriangles;
    GeInt32 numVertices;
    GeV3d inf; // minimum corner first
    GeV3d sup;
    GeInt32 reserved[2];
};

static_assert(sizeof(GpWorldChunkInfo) == 64, "the world struct is 64 bytes");
static_assert(sizeof(GpPlaneSectorChunkInfo) == 24, "the plane struct is 24 bytes");
static_assert(sizeof(GpWorldSectorChunkInfo) == 44, "the sector struct is 44 bytes");

// Reads the world chunk whose header the stream has just passed. A level of
// more than 16,384 world sectors is refused (E_GE_RANGE); texture flags that
// disagree with the format's set count are made to agree with it.
GpWorld *GpWorldStreamRead(GeStream *stream);
// Writes the whole chunk, header included.
const GpWorld *GpWorldStreamWrite(const GpWorld *world, GeStream *stream);
GeUInt32 GpWorldStreamGetSize(const GpWorld *world);

// Header readers that build nothing: each finds its struct chunk, reads it
// into the zeroed record and sets bytesRead to the struct's length + 12;
// NULL when the chunk is missing, the stream ends or the struct does not
// fit the record. World and plane structs may be shorter than their record
// (later fields stay 0); a world sector's must hold its 44-byte header, and
// the arrays after it are skipped.
GpWorldChunkInfo *_gpWorldChunkInfoRead(GeStream *stream, GpWorldChunkInfo *info,
                                        GeInt32 *bytesRead);
GpPlaneSectorChunkInfo *_gpPlaneSectorChunkInfoRead(GeStream *stream,
                                                    GpPlaneSectorChunkInfo *info,
                                                    GeInt32 *bytesRead);
GpWorldSectorChunkInfo *_gpWorldSectorChunkInfoRead(GeStream *stream,
                                                    GpWorldSectorChunkInfo *info,
                                                    GeInt32 *bytesRead);

// The texture-coordinate set count a format word names.
GeInt32 _gpWorldFormatTexCoordSets(GeUInt32 format);

// Stream hooks of the world and sector registries: render rights (0x1F) and
// the sectors' mesh extension (0x50E).
GeStream *_gpReadWorldRights(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                             GeInt32 size);
GeStream *_gpWriteWorldRights(GeStream *stream, GeInt32 length, const void *object,
                              GeInt32 offset, GeInt32 size);
GeInt32 _gpSizeWorldRights(const void *object, GeInt32 offset, GeInt32 size);
GeStream *_gpReadSectRights(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                            GeInt32 size);
GeStream *_gpWriteSectRights(GeStream *stream, GeInt32 length, const void *object,
                             GeInt32 offset, GeInt32 size);
GeInt32 _gpSizeSectRights(const void *object, GeInt32 offset, GeInt32 size);
GeStream *_gpReadSectorMesh(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                            GeInt32 size);
GeStream *_gpWriteSectorMesh(GeStream *stream, GeInt32 length, const void *object,
                             GeInt32 offset, GeInt32 size);
GeInt32 _gpSizeSectorMesh(const void *object, GeInt32 offset, GeInt32 size);

#endif
