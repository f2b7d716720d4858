// gechunkgroup.h - chunk groups: a named bracket around a run of chunks in a
// stream, a start chunk (type 41) carrying the name and an end chunk (type
// 42). The caller writes and reads the grouped chunks in between:
//
//   GeChunkGroupBeginStreamWrite(group, stream);
//   ... the group's chunks ...
//   GeChunkGroupEndStreamWrite(group, stream);
//
//   if (GeStreamFindChunk(stream, geID_CHUNKGROUPSTART, NULL, NULL))
//       group = GeChunkGroupBeginStreamRead(stream);
//   ... the group's chunks ...
//   GeStreamFindChunk(stream, geID_CHUNKGROUPEND, NULL, NULL);
//   GeChunkGroupEndStreamRead(group);
#ifndef GECHUNKGROUP_H
#define GECHUNKGROUP_H

#include "plcore/getypes.h"
#include "geengine.h"

struct GeStream;

// Names are shorter than this many characters.
#define geCHUNKGROUPMAXNAME 32

struct GeChunkGroup
{
    GeChar name[geCHUNKGROUPMAXNAME + 1];
};

// The module's block in the engine instance.
struct GeChunkGroupGlobals
{
    GeFreeList *groupFreeList;
};

extern GeModuleInfo chunkGroupModule;

void *_geChunkGroupOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geChunkGroupClose(void *instance, GeInt32 offset, GeInt32 size);
BOOL GeChunkGroupSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

GeChunkGroup *GeChunkGroupCreate(void);
BOOL GeChunkGroupDestroy(GeChunkGroup *chunkGroup);
GeChunkGroup *GeChunkGroupSetName(GeChunkGroup *chunkGroup, const GeChar *name);
GeUInt32 GeChunkGroupStreamGetSize(const GeChunkGroup *chunkGroup);
const GeChunkGroup *GeChunkGroupBeginStreamWrite(const GeChunkGroup *chunkGroup,
                                                 GeStream *stream);
const GeChunkGroup *GeChunkGroupEndStreamWrite(const GeChunkGroup *chunkGroup,
                                               GeStream *stream);
// Reads the body of a start chunk whose header the caller has found.
GeChunkGroup *GeChunkGroupBeginStreamRead(GeStream *stream);
GeChunkGroup *GeChunkGroupEndStreamRead(GeChunkGroup *chunkGroup);

#endif
