// babinworwrite.cpp - writing and sizing the world chunk, and the stream
// hooks that worlds and sectors carry: render rights and the sectors' mesh
// extension.
#include "world/babinwor.h"

#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"
#include "world/barights.h"
#include "world/bameshstream.h"
#include "world/basectorwalk.h"
#include "world/babinworimpl.h"

static GeUInt32 PlaneSectorStreamGetSize(const GpPlaneSector *plane, const GpWorld *world);
static GeUInt32 SectorStreamGetSize(const GpSector *sector, const GpWorld *world);
static GeUInt32 WorldSectorStreamGetSize(const GpWorldSector *sector, const GpWorld *world);
static BOOL SectorStreamWrite(const GpSector *sector, GeStream *stream, const GpWorld *world);
static BOOL WorldSectorStreamWrite(const GpWorldSector *sector, GeStream *stream,
                                   const GpWorld *world);
static BOOL PlaneSectorStreamWrite(const GpPlaneSector *plane, GeStream *stream,
                                   const GpWorld *world);

// The rights read while an extension chunk is read, per object kind.
GpPluginRights gpWorldRightsSlot;
GpPluginRights gpSectorRightsSlot;

// Gives the world chunk's body length, the figure written into its own header, not counting that
// header. Each 12 is the header of the part after it: the struct, the material list, the root
// sector and the extension data, in the order GpWorldStreamWrite writes them. A null world gives
// 0.
GeUInt32 GpWorldStreamGetSize(const GpWorld *world)
{
    GECHECK(world, 0);
    return 12 + sizeof(GpWorldChunkInfo) + 12 +
           _gpMaterialListStreamGetSize(&world->matList) + 12 +
           SectorStreamGetSize(world->rootSector, world) + 12 +
           (GeUInt32)_gePluginRegistryGetSize(&worldTKList, world);
}

// Writes the world chunk header, then the struct, material list, sector tree and extension data in
// one pass; returns NULL at the first failed write, leaving whatever was already written in the
// stream.
const GpWorld *GpWorldStreamWrite(const GpWorld *world, GeStream *stream)
{
    GECHECK(world, NULL);
    GECHECK(stream, NULL);
    // A world without a root sector cannot be written, since the count, the size and the tree
    // write all start from it.
    GECHECK(world->rootSector, NULL);
    GpWorldChunkInfo info = {};
    // Tells a reader whether the chunk after the material list is a world sector or a plane
    // sector.
    info.rootIsWorldSector = GpSectorIsWorldSector(world->rootSector) ? 1 : 0;
    info.invWorldOrigin = {-world->worldOrigin.x, -world->worldOrigin.y, -world->worldOrigin.z};
    // The counters start at 0 from the zeroed info above, because _gpWorldCountTree only adds to
    // them.
    _gpWorldCountTree(world, &info);
    info.colSectorSize = 0;
    // Written unchanged, so that a world read from a file writes its format back.
    info.format = world->flags | ((GeUInt32)world->numTexCoordSets << 16) | gpWORLDSECTORSOVERLAP;
    info.boundingBox = world->boundingBox;
    // The header needs the body length before the body exists, so it comes from the size helpers
    // that mirror each write; any write that emits bytes those helpers do not count makes this
    // length wrong.
    if (!GeStreamWriteChunkHeader(stream, gpID_WORLD, GpWorldStreamGetSize(world)) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(info)) ||
        !GeStreamWriteInt32(stream, (const GeInt32 *)&info, sizeof(info)))
        return NULL;
    // The material list comes before the sectors because a sector's mesh extension is read against
    // world->matList (see _gpReadSectorMesh).
    if (!_gpMaterialListStreamWrite(&world->matList, stream) ||
        !SectorStreamWrite(world->rootSector, stream, world) ||
        !_gePluginRegistryWriteDataChunks(&worldTKList, stream, world))
        return NULL;
    return world;
}

// Walks the tree without recursion, in pre-order: a plane sector is counted, its right child is
// pushed and the walk goes left; a world sector adds its counts, then the next pushed sector is
// popped, and the walk ends when the pop gives null. For a root plane over world sectors of 10 and
// 20 triangles this adds 1 plane sector, 2 world sectors and 30 triangles. If a push fails, it
// returns at once with the counts so far.
void _gpWorldCountTree(const GpWorld *world, GpWorldChunkInfo *info)
{
    GpSectorWalk walk;
    GpSectorWalkInit(&walk);
    for (GpSector *sector = world->rootSector; sector;)
    {
        if (!GpSectorIsWorldSector(sector))
        {
            GpPlaneSector *plane = (GpPlaneSector *)sector;
            info->numPlaneSectors++;
            if (!GpSectorWalkPush(&walk, plane->rightSubTree))
                return;
            sector = plane->leftSubTree;
            continue;
        }
        const GpWorldSector *worldSector = (const GpWorldSector *)sector;
        info->numWorldSectors++;
        info->numTriangles += worldSector->numTriangles;
        info->numVertices += worldSector->numVertices;
        sector = GpSectorWalkPop(&walk);
    }
}

// Each vertex costs 12 bytes of position, 8 per texture coordinate set, and 4 each for normals and
// prelight when those flags are set; each triangle costs 8. With 100 vertices, 50 triangles, one
// set and normals only, the arrays take 1200 + 400 + 800 + 400 = 2800 bytes after the header. A
// native format is just the header.
GeUInt32 _gpWorldSectorPayloadSize(GeUInt32 format, GeInt32 numTexCoordSets,
                                   GeUInt32 numVertices, GeUInt32 numTriangles)
{
    GeUInt32 size = sizeof(GpWorldSectorChunkInfo);
    if (format & gpWORLDNATIVE)
        return size;
    size += 12 * numVertices + 8 * numTriangles + 8 * numVertices * (GeUInt32)numTexCoordSets;
    if (format & gpWORLDNORMALS)
        size += 4 * numVertices;
    if (format & gpWORLDPRELIT)
        size += 4 * numVertices;
    return size;
}

// ---------------------------------------------------------------------------
// Stream hooks

GeStream *_gpReadWorldRights(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                             GeInt32 size)
{
    (void)object;
    (void)offset;
    (void)size;
    // The world does not exist yet while its extension chunks are read, so the rights go into
    // gpWorldRightsSlot and not into the object.
    return _gpRightsStreamRead(stream, length, &gpWorldRightsSlot);
}

GeStream *_gpWriteWorldRights(GeStream *stream, GeInt32 length, const void *object,
                              GeInt32 offset, GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    // The rights written and sized come from the world's pipeline.
    return _gpRightsStreamWrite(stream, ((const GpWorld *)object)->pipeline);
}

GeInt32 _gpSizeWorldRights(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    return _gpRightsStreamGetSize(((const GpWorld *)object)->pipeline);
}

GeStream *_gpReadSectRights(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                            GeInt32 size)
{
    (void)object;
    (void)offset;
    (void)size;
    // The same as the world hooks, but for world sectors: reads go into gpSectorRightsSlot, and
    // writes and sizes use the sector's pipeline.
    return _gpRightsStreamRead(stream, length, &gpSectorRightsSlot);
}

GeStream *_gpWriteSectRights(GeStream *stream, GeInt32 length, const void *object,
                             GeInt32 offset, GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    return _gpRightsStreamWrite(stream, ((const GpWorldSector *)object)->pipeline);
}

GeInt32 _gpSizeSectRights(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    return _gpRightsStreamGetSize(((const GpWorldSector *)object)->pipeline);
}

// Reads a sector's mesh extension; the sector must already belong to a world, whose material list
// and native flag the mesh is read against.
GeStream *_gpReadSectorMesh(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                            GeInt32 size)
{
    (void)offset;
    (void)size;
    GpWorldSector *sector = (GpWorldSector *)object;
    GpWorld *world = GpWorldSectorGetWorld(sector);
    GECHECK(world, NULL);
    // The owner, holding the world's native flag and the sector's vertex count, is built the same
    // way in the read, write and size hooks, so the three agree on the mesh's layout.
    GpMeshOwner owner = {(world->flags & gpWORLDNATIVE) ? TRUE : FALSE, sector->numVertices};
    GpMeshHeader *mesh = _gpMeshRead(stream, length, &owner, &world->matList);
    if (!mesh)
        return NULL;
    // A second mesh extension replaces the first.
    if (sector->mesh)
        _gpMeshDestroy(sector->mesh);
    sector->mesh = mesh;
    return stream;
}

GeStream *_gpWriteSectorMesh(GeStream *stream, GeInt32 length, const void *object,
                             GeInt32 offset, GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    const GpWorldSector *sector = (const GpWorldSector *)object;
    GpWorld *world = GpWorldSectorGetWorld(sector);
    GECHECK(world, NULL);
    GpMeshOwner owner = {(world->flags & gpWORLDNATIVE) ? TRUE : FALSE, sector->numVertices};
    return _gpMeshWrite(sector->mesh, &owner, stream, &world->matList);
}

// With no world or no mesh the extension has no data and its size is 0.
GeInt32 _gpSizeSectorMesh(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    const GpWorldSector *sector = (const GpWorldSector *)object;
    GpWorld *world = GpWorldSectorGetWorld(sector);
    if (!world || !sector->mesh)
        return 0;
    GpMeshOwner owner = {(world->flags & gpWORLDNATIVE) ? TRUE : FALSE, sector->numVertices};
    return _gpMeshSize(sector->mesh, &owner);
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeUInt32 SectorStreamGetSize(const GpSector *sector, const GpWorld *world)
{
    return GpSectorIsWorldSector(sector)
               ? WorldSectorStreamGetSize((const GpWorldSector *)sector, world)
               : PlaneSectorStreamGetSize((const GpPlaneSector *)sector, world);
}

// The sector's own chunk header is counted by the caller; this is 12 for the struct header, the
// struct itself, and 12 for the extension chunk header plus the registry's data.
static GeUInt32 WorldSectorStreamGetSize(const GpWorldSector *sector, const GpWorld *world)
{
    return 12 +
           _gpWorldSectorPayloadSize(world->flags, world->numTexCoordSets, sector->numVertices,
                                     sector->numTriangles) +
           12 + (GeUInt32)_gePluginRegistryGetSize(&sectorTKList, sector);
}

// Recursion is bounded by the tree's depth, at most the walks' stack.
static GeUInt32 PlaneSectorStreamGetSize(const GpPlaneSector *plane, const GpWorld *world)
{
    // Each child is counted with its own 12-byte chunk header, matching the header that its own
    // write emits.
    return 12 + sizeof(GpPlaneSectorChunkInfo) + 12 +
           SectorStreamGetSize(plane->leftSubTree, world) + 12 +
           SectorStreamGetSize(plane->rightSubTree, world);
}

static BOOL SectorStreamWrite(const GpSector *sector, GeStream *stream, const GpWorld *world)
{
    return GpSectorIsWorldSector(sector)
               ? WorldSectorStreamWrite((const GpWorldSector *)sector, stream, world)
               : PlaneSectorStreamWrite((const GpPlaneSector *)sector, stream, world);
}

// Writes the plane's header and struct, then its left subtree in full before the right, so a
// reader must rebuild the children in that order.
static BOOL PlaneSectorStreamWrite(const GpPlaneSector *plane, GeStream *stream,
                                   const GpWorld *world)
{
    // The two child flags tell a reader which kind of chunk to expect for each child.
    GpPlaneSectorChunkInfo info = {plane->type,
                                   plane->value,
                                   GpSectorIsWorldSector(plane->leftSubTree) ? 1 : 0,
                                   GpSectorIsWorldSector(plane->rightSubTree) ? 1 : 0,
                                   plane->leftValue,
                                   plane->rightValue};
    return GeStreamWriteChunkHeader(stream, gpID_PLANESECT,
                                    PlaneSectorStreamGetSize(plane, world)) &&
           GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(info)) &&
           GeStreamWriteInt32(stream, (const GeInt32 *)&info, sizeof(info)) &&
           SectorStreamWrite(plane->leftSubTree, stream, world) &&
           SectorStreamWrite(plane->rightSubTree, stream, world);
}

static BOOL WorldSectorStreamWrite(const GpWorldSector *sector, GeStream *stream,
                                   const GpWorld *world)
{
    // The struct's length must equal the bytes written below: the header, then vertices, normals,
    // prelight, texture coordinate sets and triangles, in that order.
    GeUInt32 payload = _gpWorldSectorPayloadSize(world->flags, world->numTexCoordSets,
                                                 sector->numVertices, sector->numTriangles);
    GpWorldSectorChunkInfo info = {sector->matListWindowBase,
                                   sector->numTriangles,
                                   sector->numVertices,
                                   sector->tightBoundingBox.inf,
                                   sector->tightBoundingBox.sup,
                                   {0, 0}};
    if (!GeStreamWriteChunkHeader(stream, gpID_ATOMICSECT, WorldSectorStreamGetSize(sector, world)) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, payload) ||
        !GeStreamWriteInt32(stream, (const GeInt32 *)&info, sizeof(info)))
        return FALSE;
    GeUInt32 v = sector->numVertices;
    // In a native world the struct holds the header alone, as _gpWorldSectorPayloadSize also
    // gives.
    if (!(world->flags & gpWORLDNATIVE))
    {
        // With no vertices, no per-vertex array is written, which the size formula also counts as
        // 0 bytes.
        if (v)
        {
            if (!GeStreamWriteReal(stream, (const GeReal *)sector->vertices, 12 * v))
                return FALSE;
            if ((world->flags & gpWORLDNORMALS) && !GeStreamWrite(stream, sector->normals, 4 * v))
                return FALSE;
            if ((world->flags & gpWORLDPRELIT) && !GeStreamWrite(stream, sector->preLitLum, 4 * v))
                return FALSE;
            for (GeInt32 set = 0; set < world->numTexCoordSets; set++)
            {
                // A missing set fails the write after the header and earlier arrays are already in
                // the stream.
                GECHECK(sector->texCoords[set], FALSE);
                if (!GeStreamWriteReal(stream, (const GeReal *)sector->texCoords[set], 8 * v))
                    return FALSE;
            }
        }
        // Each triangle's 8 bytes are written as four 16-bit values.
        if (sector->numTriangles &&
            !GeStreamWriteInt16(stream, (const GeInt16 *)sector->triangles, 8 * (GeUInt32)sector->numTriangles))
            return FALSE;
    }
    // The extension chunk ends every world sector, native or not, and is counted in
    // WorldSectorStreamGetSize.
    return _gePluginRegistryWriteDataChunks(&sectorTKList, stream, sector) != NULL;
}
