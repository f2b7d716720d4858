// colldata.cpp - the collision plugin's registrations, the tree slot of
// geometries and world sectors with its extension data (the writer's
// version, then the tree), and the visit stamps of the engine instance and
// of atomics.
#include "plugin/collis/colldata.h"

#include "plcore/gechunk.h"

// The first version whose data holds chunk 44; older data is converted.
#define COLLISCURRENTLAYOUTVERSION 0x36001u
// The extension data's version word, before the tree.
#define COLLISVERSIONBYTES 4

// Module state: open engine instances, the instance's stamp and the slots'
// offsets in their objects.
GeInt32 _gpCollisionNumInstances = 0;
// The three offsets stay -1 until GpCollisionPluginAttach registers each slot; the accessors add
// them to object addresses without checking.
static GeModuleInfo collisionModule;
static GeInt32 atomicStampOffset = -1;
static GeInt32 sectorTreeOffset = -1;
static GeInt32 geometryTreeOffset = -1;

// The table is indexed by the error code, with the E_GE_LAST entry closing it.
static const GeErrorText collisionErrors[] = {
    {"E_GP_COLLIS_BUILD_FAILURE", "Collision build failure."},
    {"E_GP_COLLIS_STREAM_FAILURE", "Collision stream failure."},
    {"E_GE_LAST", "Last Error"},
};
// Adding a code to GpCollisionError without a text here stops the build.
static_assert(sizeof(collisionErrors) / sizeof(collisionErrors[0]) == (size_t)E_GE_LAST + 1,
              "one text per collision code");
// _gpCollisionErrorFormatMessage writes every message into this one buffer, so each call
// overwrites the previous text.
static GeChar collisionMessageBuffer[geDEBUGTEXTBUFFERSIZE];

static void *CollisionOpen(void *instance, GeInt32 offset, GeInt32 size);
static void *CollisionClose(void *instance, GeInt32 offset, GeInt32 size);
static void *CollisionAtomicInit(void *object, GeInt32 offset, GeInt32 size);
static void *CollisionDataConstructor(void *object, GeInt32 offset, GeInt32 size);
static void *CollisionDataDestructor(void *object, GeInt32 offset, GeInt32 size);
static GeStream *GeometryCollisionStreamRead(GeStream *stream, GeInt32 length, void *object,
                                             GeInt32 offset, GeInt32 size);
static GeStream *SectorCollisionStreamRead(GeStream *stream, GeInt32 length, void *object,
                                           GeInt32 offset, GeInt32 size);
static GeStream *CollisionDataStreamRead(GeStream *stream, GeInt32 length, GpCollTree **slot,
                                         GeInt32 numTriangles, const GeBBox *ownerBox);
static GeStream *CollisionDataStreamWrite(GeStream *stream, GeInt32 length, const void *object,
                                          GeInt32 offset, GeInt32 size);
static GeInt32 CollisionDataStreamGetSize(const void *object, GeInt32 offset, GeInt32 size);
static GpCollTree **TreeSlot(const void *object, GeInt32 offset);
static void DropTreeThatMisses(GpCollTree **slot, const GeV3d *vertices, GeInt32 numVertices,
                               const GpTriangle *triangles);

// Registrations run engine, atomic, world sector, geometry and stop at the first failure, leaving
// earlier ones in place.
BOOL GpCollisionPluginAttach(void)
{
    // The engine slot holds the GeUInt32 query stamp that _gpCollisionQueryStamp returns.
    if (GeEngineRegisterPlugin((GeInt32)sizeof(GeUInt32), gpCOLLISPLUGINID, CollisionOpen,
                               CollisionClose) < 0)
        return FALSE;
    atomicStampOffset = GpAtomicRegisterPlugin((GeInt32)sizeof(GeUInt32), gpCOLLISPLUGINID,
                                               CollisionAtomicInit, NULL, NULL);
    if (atomicStampOffset < 0)
        return FALSE;
    sectorTreeOffset =
        GpWorldSectorRegisterPlugin((GeInt32)sizeof(GpCollTree *), gpCOLLISPLUGINID,
                                    CollisionDataConstructor, CollisionDataDestructor, NULL);
    // A sector's tree is streamed only once its slot exists, so the stream is registered after the
    // slot offset is known.
    if (sectorTreeOffset < 0 ||
        GpWorldSectorRegisterPluginStream(gpCOLLISPLUGINID, SectorCollisionStreamRead,
                                          CollisionDataStreamWrite,
                                          CollisionDataStreamGetSize) < 0)
        return FALSE;
    geometryTreeOffset =
        GpGeometryRegisterPlugin((GeInt32)sizeof(GpCollTree *), gpCOLLISPLUGINID,
                                 CollisionDataConstructor, CollisionDataDestructor, NULL);
    if (geometryTreeOffset < 0 ||
        GpGeometryRegisterPluginStream(gpCOLLISPLUGINID, GeometryCollisionStreamRead,
                                       CollisionDataStreamWrite, CollisionDataStreamGetSize) < 0)
        return FALSE;
    return TRUE;
}

GpCollTree *GpCollisionGeometryGetCollTree(const GpGeometry *geometry)
{
    GECHECK(geometry, NULL);
    // The slot reads NULL until a tree is built or streamed in, because the constructor clears it.
    return *TreeSlot(geometry, geometryTreeOffset);
}

GpGeometry *_gpCollisionGeometrySetCollTree(GpGeometry *geometry, GpCollTree *tree)
{
    GECHECK(geometry, NULL);
    *TreeSlot(geometry, geometryTreeOffset) = tree;
    return geometry;
}

// Going through the destructor frees the tree and clears the slot, so a second call finds NULL and
// does nothing.
GpGeometry *GpCollisionGeometryDestroyData(GpGeometry *geometry)
{
    GECHECK(geometry, NULL);
    CollisionDataDestructor(geometry, geometryTreeOffset, 0);
    return geometry;
}

BOOL GpCollisionGeometryQueryData(const GpGeometry *geometry)
{
    return GpCollisionGeometryGetCollTree(geometry) != NULL;
}

GpCollTree *GpCollisionWorldSectorGetCollTree(const GpWorldSector *sector)
{
    GECHECK(sector, NULL);
    return *TreeSlot(sector, sectorTreeOffset);
}

GpWorldSector *_gpCollisionWorldSectorSetCollTree(GpWorldSector *sector, GpCollTree *tree)
{
    GECHECK(sector, NULL);
    *TreeSlot(sector, sectorTreeOffset) = tree;
    return sector;
}

GpWorldSector *GpCollisionWorldSectorDestroyData(GpWorldSector *sector)
{
    GECHECK(sector, NULL);
    CollisionDataDestructor(sector, sectorTreeOffset, 0);
    return sector;
}

BOOL GpCollisionWorldSectorQueryData(const GpWorldSector *sector)
{
    return GpCollisionWorldSectorGetCollTree(sector) != NULL;
}

GpWorld *GpCollisionWorldDestroyData(GpWorld *world)
{
    GECHECK(world, NULL);
    // Sectors without triangles are skipped; every sector is handed back unchanged so the walk
    // goes on.
    GpWorldForAllWorldSectors(
        world,
        [](GpWorldSector *sector, void *) -> GpWorldSector * {
            if (sector->numTriangles != 0 && GpCollisionWorldSectorQueryData(sector))
                GpCollisionWorldSectorDestroyData(sector);
            return sector;
        },
        NULL);
    return world;
}

BOOL GpCollisionWorldQueryData(GpWorld *world)
{
    GECHECK(world, FALSE);
    BOOL found = FALSE;
    // The lambda writes found through its data pointer and returns NULL once it has seen a sector
    // with triangles and a tree.
    GpWorldForAllWorldSectors(
        world,
        [](GpWorldSector *sector, void *data) -> GpWorldSector * {
            if (sector->numTriangles != 0 && GpCollisionWorldSectorQueryData(sector))
            {
                *(BOOL *)data = TRUE;
                return NULL;
            }
            return sector;
        },
        &found);
    return found;
}

GeUInt32 *_gpCollisionQueryStamp(void)
{
    // The stamp sits in the instance globals at the offset recorded by CollisionOpen, so it is
    // only valid after the engine has opened.
    return GEMODULEGLOBALS(GeUInt32, collisionModule);
}

GeUInt32 *_gpCollisionAtomicStamp(GpAtomic *atomic)
{
    // Meaningful only after a successful attach; before that the offset is -1.
    return (GeUInt32 *)((GeUInt8 *)atomic + atomicStampOffset);
}

const GeChar *_gpCollisionErrorFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    // The code indexes the text table and the remaining arguments are passed on as a va_list.
    _geErrorFormatFromTable(collisionMessageBuffer, sizeof(collisionMessageBuffer),
                            collisionErrors, sizeof(collisionErrors) / sizeof(collisionErrors[0]),
                            (GeUInt32)code, args);
    va_end(args);
    return collisionMessageBuffer;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void *CollisionOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // The offset must be stored first, since _gpCollisionQueryStamp finds the stamp through it.
    collisionModule.globalsOffset = offset;
    *_gpCollisionQueryStamp() = 0;
    // The queries check this count and return at once while no engine instance is open.
    _gpCollisionNumInstances++;
    return instance;
}

static void *CollisionClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    _gpCollisionNumInstances--;
    return instance;
}

static void *CollisionAtomicInit(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    *(GeUInt32 *)((GeUInt8 *)object + offset) = 0;
    return object;
}

// A cleared slot is what the destructor, the stream writer and the size query take as no tree.
static void *CollisionDataConstructor(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    *TreeSlot(object, offset) = NULL;
    return object;
}

static void *CollisionDataDestructor(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    GpCollTree **slot = TreeSlot(object, offset);
    // The slot is cleared after the tree is freed so later reads never see a freed pointer.
    if (*slot)
        _gpCollTreeDestroy(*slot);
    *slot = NULL;
    return object;
}

static GeStream *GeometryCollisionStreamRead(GeStream *stream, GeInt32 length, void *object,
                                             GeInt32 offset, GeInt32 /*size*/)
{
    const GpGeometry *geometry = (const GpGeometry *)object;
    // Old data takes the box around the first morph target's sphere.
    GeBBox box = {{0, 0, 0}, {0, 0, 0}};
    // For a centre (1, 2, 3) and radius 2 the box below is inf (-1, 0, 1) and sup (3, 4, 5);
    // without morph targets it stays all zero.
    if (geometry->numMorphTargets > 0)
    {
        const GeSphere *sphere = &geometry->morphTargets[0].boundingSphere;
        box.sup = {sphere->center.x + sphere->radius, sphere->center.y + sphere->radius,
                   sphere->center.z + sphere->radius};
        box.inf = {sphere->center.x - sphere->radius, sphere->center.y - sphere->radius,
                   sphere->center.z - sphere->radius};
    }
    GpCollTree **slot = TreeSlot(object, offset);
    if (!CollisionDataStreamRead(stream, length, slot, geometry->numTriangles, &box))
        return NULL;
    // Without positions (a native geometry) queries test nothing to miss.
    if (geometry->numMorphTargets > 0 && geometry->morphTargets[0].verts)
        DropTreeThatMisses(slot, geometry->morphTargets[0].verts, geometry->numVertices,
                           geometry->triangles);
    return stream;
}

static GeStream *SectorCollisionStreamRead(GeStream *stream, GeInt32 length, void *object,
                                           GeInt32 offset, GeInt32 /*size*/)
{
    const GpWorldSector *sector = (const GpWorldSector *)object;
    GpCollTree **slot = TreeSlot(object, offset);
    if (!CollisionDataStreamRead(stream, length, slot, sector->numTriangles,
                                 GpWorldSectorGetTightBBox(sector)))
        return NULL;
    // Only sectors that keep vertex positions can be checked against their tree.
    if (sector->vertices)
        DropTreeThatMisses(slot, sector->vertices, sector->numVertices, sector->triangles);
    return stream;
}

// A tree read whose boxes miss its owner's triangles is dropped, as a tree
// that cannot be walked is: the owner's triangles are then all tested.
static void DropTreeThatMisses(GpCollTree **slot, const GeV3d *vertices, GeInt32 numVertices,
                               const GpTriangle *triangles)
{
    // A missing tree, or one whose bounds hold every triangle, is left as it is.
    if (!*slot || _gpCollTreeBoundsHold(*slot, vertices, numVertices, triangles))
        return;
    _gpCollTreeDestroy(*slot);
    *slot = NULL;
    // The error is raised but the read still succeeds, so the owner loads without a tree.
    GPCOLLISERROR(E_GP_COLLIS_STREAM_FAILURE);
}

// Data that holds no usable tree leaves the owner without one; the registry
// skips what is left of it, so the next plugin's data still reads.
static GeStream *CollisionDataStreamRead(GeStream *stream, GeInt32 length, GpCollTree **slot,
                                         GeInt32 numTriangles, const GeBBox *ownerBox)
{
    // A second tree for one owner would lose the first.
    if (*slot)
    {
        GPCOLLISERROR(E_GE_RANGE);
        return NULL;
    }
    // The reader counts the bytes left in the chunk, so the tree readers cannot run past it into
    // the next plugin's data.
    GpCollTreeReader reader = {stream, (GeUInt32)length};
    GeInt32 words[2];
    // A chunk shorter than the version word cannot be read at all.
    if (reader.remaining < COLLISVERSIONBYTES)
    {
        GPCOLLISERROR(E_GE_RANGE);
        return NULL;
    }
    reader.remaining -= COLLISVERSIONBYTES;
    // The byte count is the size of one 32-bit word, filling only words[0].
    if (!GeStreamReadInt32(stream, words, COLLISVERSIONBYTES))
        return NULL;
    GpCollTreeReadResult result;
    // A version word at or above COLLISCURRENTLAYOUTVERSION means the current layout; a lower one
    // is followed by a second word that the older reader needs.
    if ((GeUInt32)words[0] >= COLLISCURRENTLAYOUTVERSION)
    {
        result = _gpCollTreeStreamRead(&reader, numTriangles, slot);
    }
    else
    {
        if (reader.remaining < COLLISVERSIONBYTES)
        {
            GPCOLLISERROR(E_GE_RANGE);
            return NULL;
        }
        reader.remaining -= COLLISVERSIONBYTES;
        if (!GeStreamReadInt32(stream, words + 1, COLLISVERSIONBYTES))
            return NULL;
        result = _gpCollTreeStreamReadPre36001(&reader, (GeUInt32)words[0], words[1], ownerBox,
                                               numTriangles, slot);
    }
    // Only gpCOLLTREEFAILED fails the stream; any other result returns it, even when no tree was
    // kept.
    return result == gpCOLLTREEFAILED ? NULL : stream;
}

static GeStream *CollisionDataStreamWrite(GeStream *stream, GeInt32 /*length*/,
                                          const void *object, GeInt32 offset, GeInt32 /*size*/)
{
    const GpCollTree *tree = *TreeSlot(object, offset);
    // An owner without a tree writes nothing, matching the zero size returned by
    // CollisionDataStreamGetSize.
    if (!tree)
        return stream;
    // The writing engine's version is stored first; the reader compares that word with
    // COLLISCURRENTLAYOUTVERSION to pick a layout.
    const GeInt32 version = GeEngineGetVersion();
    if (!GeStreamWriteInt32(stream, &version, sizeof(version)) ||
        !_gpCollTreeStreamWrite(tree, stream))
        return NULL;
    return stream;
}

static GeInt32 CollisionDataStreamGetSize(const void *object, GeInt32 offset, GeInt32 /*size*/)
{
    const GpCollTree *tree = *TreeSlot(object, offset);
    // The size counts the tree, the 4-byte version word and the chunk header, and is 0 when there
    // is no tree.
    return tree ? _gpCollTreeStreamGetSize(tree) + COLLISVERSIONBYTES + geCHUNKHEADERSIZE : 0;
}

static GpCollTree **TreeSlot(const void *object, GeInt32 offset)
{
    // The slot is a pointer-sized field at offset bytes into the owner; const is dropped so one
    // helper serves both reads and writes.
    return (GpCollTree **)((GeUInt8 *)object + offset);
}
