// babinworimpl.h - what the world chunk's reader and writer share.
#ifndef BABINWORIMPL_H
#define BABINWORIMPL_H

#include "world/babinwor.h"
#include "world/barights.h"

// The rights an extension chunk held, until the object is read.
extern GpPluginRights gpWorldRightsSlot;
extern GpPluginRights gpSectorRightsSlot;

// Adds the tree's plane and world sectors and their triangle and vertex
// counts to the info's counts.
void _gpWorldCountTree(const GpWorld *world, GpWorldChunkInfo *info);
// The bytes of a world sector's struct: its header and, unless the format is
// native, its arrays.
GeUInt32 _gpWorldSectorPayloadSize(GeUInt32 format, GeInt32 numTexCoordSets,
                                   GeUInt32 numVertices, GeUInt32 numTriangles);
// Finds a world sector's struct and reads its 44-byte header, leaving the
// stream at the arrays; FALSE, with E_GE_READ when the struct is missing
// and E_GE_RANGE when it is shorter than the header.
BOOL _gpWorldSectorHeaderRead(GeStream *stream, GpWorldSectorChunkInfo *info,
                              GeUInt32 *length, GeUInt32 *version);

#endif
