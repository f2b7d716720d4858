// gechunkgroup.cpp - the chunk-group module: named group records from the
// module's free list, and the start and end chunks that bracket a group.
#include "plcore/gechunkgroup.h"

#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/gestringchunk.h"

// Memory hints tagged with this module's ID: the engine hint for the free list itself, the object
// hint for each group taken from it.
#define CHUNKGROUPHINTENGINE (geMEMHINTENGINE | geID_CHUNKGROUPMODULE)
#define CHUNKGROUPHINTOBJECT (geMEMHINTOBJECT | geID_CHUNKGROUPMODULE)

// Shared by every engine instance: globalsOffset locates this module's block in the instance, and
// numInstances gates GeChunkGroupCreate and GeChunkGroupBeginStreamRead.
GeModuleInfo chunkGroupModule;

// Valid only after _geChunkGroupOpen has stored globalsOffset, since the block is found through
// that offset.
#define GECHUNKGROUPGLOBAL(var) (GEMODULEGLOBALS(GeChunkGroupGlobals, chunkGroupModule)->var)

// Free-list parameters for the next open, and the list's static descriptor.
static GeInt32 groupFreeListBlockSize = 16;
// Read only when the module opens, so GeChunkGroupSetFreeListCreateParams must run before the open
// to take effect.
static GeInt32 groupFreeListPreallocBlocks = 1;
static GeFreeList groupFreeListSpace;

static GeChunkGroup *NewGroup(void);

// The offset is stored first because GECHUNKGROUPGLOBAL depends on it. The instance count rises
// only once the free list exists, so after a failed open GeChunkGroupCreate and
// GeChunkGroupBeginStreamRead return NULL.
void *_geChunkGroupOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    GEASSERT(instance);
    if (!instance)
        return NULL;
    chunkGroupModule.globalsOffset = offset;
    GeFreeList *freeList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GeChunkGroup), groupFreeListBlockSize, 4, groupFreeListPreallocBlocks,
        &groupFreeListSpace, CHUNKGROUPHINTENGINE);
    if (!freeList)
        return NULL;
    GECHUNKGROUPGLOBAL(groupFreeList) = freeList;
    chunkGroupModule.numInstances++;
    return instance;
}

void *_geChunkGroupClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GEASSERT(instance);
    // The pointer is cleared after the destroy, so a repeated close finds NULL and skips the
    // destroy.
    if (GECHUNKGROUPGLOBAL(groupFreeList))
    {
        GeFreeListDestroy(GECHUNKGROUPGLOBAL(groupFreeList));
        GECHUNKGROUPGLOBAL(groupFreeList) = NULL;
    }
    chunkGroupModule.numInstances--;
    return instance;
}

// Always TRUE; the values are not checked and change nothing until the next open.
BOOL GeChunkGroupSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    groupFreeListBlockSize = blockSize;
    groupFreeListPreallocBlocks = numBlocksToPreallocate;
    return TRUE;
}

GeChunkGroup *GeChunkGroupCreate(void)
{
    GEASSERT(chunkGroupModule.numInstances);
    if (!chunkGroupModule.numInstances)
        return NULL;
    return NewGroup();
}

BOOL GeChunkGroupDestroy(GeChunkGroup *chunkGroup)
{
    if (chunkGroup)
        GeFreeListFree(GECHUNKGROUPGLOBAL(groupFreeList), chunkGroup);
    return TRUE;
}

// A NULL name is stored as empty. The length is checked before copying, so on failure the old name
// stays: a 32-character name gives strlen 32 >= 32, a message and NULL.
GeChunkGroup *GeChunkGroupSetName(GeChunkGroup *chunkGroup, const GeChar *name)
{
    GEASSERT(chunkGroup);
    if (!chunkGroup)
        return NULL;
    if (!name)
        name = "";
    if (geStrlen(name) >= geCHUNKGROUPMAXNAME)
    {
        GEMESSAGE("Name must be less than %d characters.", geCHUNKGROUPMAXNAME);
        return NULL;
    }
    geStrcpy(chunkGroup->name, name);
    return chunkGroup;
}

// The value written as the start chunk's size: the streamed name, the leading Int32 and
// geCHUNKHEADERSIZE.
GeUInt32 GeChunkGroupStreamGetSize(const GeChunkGroup *chunkGroup)
{
    GEASSERT(chunkGroup);
    if (!chunkGroup)
        return 0;
    return (GeUInt32)_geStringStreamGetSize(chunkGroup->name) + sizeof(GeInt32) +
           geCHUNKHEADERSIZE;
}

// Writes the header, the Int32 1, then the name; GeChunkGroupBeginStreamRead reads the body fields
// in that same order.
const GeChunkGroup *GeChunkGroupBeginStreamWrite(const GeChunkGroup *chunkGroup,
                                                 GeStream *stream)
{
    GEASSERT(chunkGroup);
    GEASSERT(stream);
    if (!chunkGroup || !stream)
        return NULL;
    const GeInt32 one = 1;
    if (!GeStreamWriteChunkHeader(stream, geID_CHUNKGROUPSTART,
                                  GeChunkGroupStreamGetSize(chunkGroup)) ||
        !GeStreamWriteInt32(stream, &one, sizeof(one)) ||
        !_geStringStreamWrite(chunkGroup->name, stream))
        return NULL;
    return chunkGroup;
}

// Only the stream is checked; chunkGroup is returned as passed, NULL included, and the end chunk's
// size is 0.
const GeChunkGroup *GeChunkGroupEndStreamWrite(const GeChunkGroup *chunkGroup,
                                               GeStream *stream)
{
    GEASSERT(stream);
    if (!stream)
        return NULL;
    if (!GeStreamWriteChunkHeader(stream, geID_CHUNKGROUPEND, 0))
        return NULL;
    return chunkGroup;
}

GeChunkGroup *GeChunkGroupBeginStreamRead(GeStream *stream)
{
    GEASSERT(stream);
    GEASSERT(chunkGroupModule.numInstances);
    if (!stream || !chunkGroupModule.numInstances)
        return NULL;
    // The group is taken before reading so the name is read straight into it; any read failure
    // gives it back to the free list and returns NULL.
    GeChunkGroup *chunkGroup = NewGroup();
    if (!chunkGroup)
        return NULL;
    // The leading value carries nothing that the reader uses.
    GeInt32 value;
    if (!GeStreamReadInt32(stream, &value, sizeof(value)) ||
        !_geStringStreamFindAndRead(chunkGroup->name, sizeof(chunkGroup->name), stream))
    {
        GeFreeListFree(GECHUNKGROUPGLOBAL(groupFreeList), chunkGroup);
        return NULL;
    }
    return chunkGroup;
}

// Does nothing beyond returning its argument; it closes the pair opened by
// GeChunkGroupBeginStreamRead.
GeChunkGroup *GeChunkGroupEndStreamRead(GeChunkGroup *chunkGroup)
{
    return chunkGroup;
}

// A group with an empty name, all its bytes zero.
static GeChunkGroup *NewGroup(void)
{
    GeChunkGroup *chunkGroup =
        (GeChunkGroup *)GeFreeListAlloc(GECHUNKGROUPGLOBAL(groupFreeList), CHUNKGROUPHINTOBJECT);
    // An allocation failure is recorded and reported as E_GE_NOMEM with the group's size before
    // NULL is returned.
    if (!chunkGroup)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)sizeof(GeChunkGroup));
        return NULL;
    }
    GEASSERT(GEFREELISTALIGNED(chunkGroup, GECHUNKGROUPGLOBAL(groupFreeList)));
    memset(chunkGroup, 0, sizeof(*chunkGroup));
    return chunkGroup;
}
