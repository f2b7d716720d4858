// babinwor.cpp - reading the world chunk into one memory block. The header's
// totals size the block before anything else is read, once the stream is
// known to hold at least the arrays and sector chunks they claim; every object and
// array is then taken from it, each take checked against its end, and the
// block must be used up exactly. Objects (world, sectors, plane sectors)
// and arrays (positions, normals, colours, texture coordinates, triangles)
// fill two regions of the block, so that the objects' pointers stay aligned
// whatever the arrays' sizes.
#include "world/babinwor.h"

#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"
#include "world/babinworimpl.h"
#include "world/bachunk.h"
#include "world/bakeytable.h"
#include "world/bamodules.h"
#include "world/baworldplugin.h"
#include "world/baworlderr.h"

#define gpBINWORLDHINT (geMEMHINTOBJECT | 0x000Bu)
#define gpSORTCHECKHINT (geMEMHINTTEMPORARY | gpID_BINWORLDMODULE)

// A level larger than this is refused before its block is allocated.
#define gpWORLDMAXBLOCKBYTES (256u << 20)
// Far above any level, and read in a fraction of a second: every sector
// costs its objects and the reading of its chunks whatever it holds, so
// 59 MB of empty sectors took a second and a block of over twice their size.
#define gpWORLDMAXSECTORS 16384

// The block being filled.
struct WorldBlock
{
    GeUInt8 *objects;
    GeUInt8 *objectsEnd;
    GeUInt8 *arrays;
    GeUInt8 *arraysEnd;
};

// What the header's totals make of the block: the format the world takes,
// its texture coordinate sets, the bytes of its objects and of the whole.
struct WorldPlan
{
    GeUInt32 format;
    GeInt32 sets;
    GeUInt64 objectBytes;
    GeUInt64 worldSize;
};

static BOOL WorldPlanMake(const GpWorldChunkInfo *info, WorldPlan *plan);
static BOOL WorldBlockFits(GeStream *stream, const GpWorldChunkInfo *info, WorldPlan *plan);
static GpWorld *WorldBlockCreate(const GpWorldChunkInfo *info, const WorldPlan *plan, WorldBlock *block);
static BOOL WorldTreeStreamRead(GeStream *stream, GpWorld *world, WorldBlock *block,
                                const GpWorldChunkInfo *info, GeUInt32 format);
static GpWorld *WorldFinishRead(GeStream *stream, GpWorld *world, const GpWorldChunkInfo *info);
static size_t ObjectSize(size_t size);
static void *TakeObject(WorldBlock *block, size_t size);
static void *TakeArray(WorldBlock *block, size_t size);
static GpSector *SectorStreamRead(GeStream *stream, WorldBlock *block, GpWorld *world,
                                  GeUInt32 format, BOOL isWorldSector, GeInt32 depth);
static GpWorldSector *WorldSectorStreamRead(GeStream *stream, WorldBlock *block,
                                            GpWorld *world, GeUInt32 format);
static GpPlaneSector *PlaneSectorStreamRead(GeStream *stream, WorldBlock *block,
                                            GpWorld *world, GeUInt32 format, GeInt32 depth);
static BOOL WorldSectorReadArrays(GeStream *stream, WorldBlock *block, GpWorldSector *sector,
                                  GpWorld *world, GeUInt32 format, GeUInt32 version);
static BOOL WorldSectorTrianglesValid(const GpWorldSector *sector, const GpWorld *world);
static BOOL WorldSectorIsCorrectlySorted(const GpWorldSector *sector, const GpWorld *world,
                                         BOOL *sorted);
static void WorldReadFailed(GpWorld *world, BOOL pluginsConstructed);

GeInt32 _gpWorldFormatTexCoordSets(GeUInt32 format)
{
    GeInt32 sets = (GeInt32)((format & gpWORLDTEXCOORDSETSMASK) >> 16);
    if (sets)
        return sets;
    if (format & gpWORLDTEXTURED2)
        return 2;
    return (format & gpWORLDTEXTURED) ? 1 : 0;
}

GpWorld *GpWorldStreamRead(GeStream *stream)
{
    GEASSERT(binWorldModule.numInstances);
    GECHECK(stream, NULL);
    GeStreamChunkScope scope(stream);
    GpWorldChunkInfo info;
    GeInt32 bytesRead;
    if (!_gpWorldChunkInfoRead(stream, &info, &bytesRead))
        return NULL;
    if (info.colSectorSize > 0)
    {
        GPWORLDERROR(E_GE_BADVERSION);
        GEMESSAGE("The BSP has not been exported since GE3.03, and contains collision data that "
                  "is incompatible with the current version.");
        return NULL;
    }
    WorldPlan plan;
    if (!WorldPlanMake(&info, &plan) || !WorldBlockFits(stream, &info, &plan))
        return NULL;
    WorldBlock block;
    GpWorld *world = WorldBlockCreate(&info, &plan, &block);
    if (!world)
        return NULL;
    if (!WorldTreeStreamRead(stream, world, &block, &info, plan.format))
    {
        WorldReadFailed(world, FALSE);
        return NULL;
    }
    return WorldFinishRead(stream, world, &info);
}

// ---------------------------------------------------------------------------
// Internal helpers

// The format the world takes and its set count; FALSE unless the header's
// totals describe a tree this reader can hold.
static BOOL WorldPlanMake(const GpWorldChunkInfo *info, WorldPlan *plan)
{
    const GeInt32 sets = _gpWorldFormatTexCoordSets(info->format);
    // The set count is what the sectors hold: the texture flags are made to
    // say the same, as a geometry's are, so that drawing never asks for a
    // set that was not read.
    const GeUInt32 textureFlag =
        sets == 1 ? (GeUInt32)gpWORLDTEXTURED : (sets > 1 ? (GeUInt32)gpWORLDTEXTURED2 : 0u);
    plan->format = (info->format & ~(GeUInt32)(gpWORLDTEXTURED | gpWORLDTEXTURED2)) | textureFlag;
    plan->sets = sets;
    // A tree of plane sectors has one world sector more than planes.
    if (sets > geMAXTEXTURECOORDS || info->numTriangles < 0 || info->numVertices < 0 ||
        info->numPlaneSectors < 0 || info->numWorldSectors < 1 ||
        info->numWorldSectors != info->numPlaneSectors + 1 ||
        (info->rootIsWorldSector != 0) != (info->numPlaneSectors == 0) ||
        (GeInt64)info->numVertices > 0xFFFFll * info->numWorldSectors ||
        (GeInt64)info->numTriangles > 0xFFFFll * info->numWorldSectors)
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    return TRUE;
}

// Sizes the block for the header's totals: refused when the stream cannot
// hold what they claim, or when they pass the reader's limits.
static BOOL WorldBlockFits(GeStream *stream, const GpWorldChunkInfo *info, WorldPlan *plan)
{
    plan->objectBytes = ObjectSize((size_t)worldTKList.objectSize) +
                        (GeUInt64)info->numWorldSectors * ObjectSize(sectorTKList.objectSize) +
                        (GeUInt64)info->numPlaneSectors * ObjectSize(sizeof(GpPlaneSector));
    GeUInt64 arrayBytes = 0;
    if (!(plan->format & gpWORLDNATIVE))
    {
        GeUInt64 v = (GeUInt64)info->numVertices;
        arrayBytes = 12 * v + 8 * v * (GeUInt64)plan->sets + 8 * (GeUInt64)info->numTriangles;
        if (plan->format & gpWORLDNORMALS)
            arrayBytes += 4 * v;
        if (plan->format & gpWORLDPRELIT)
            arrayBytes += 4 * v;
    }
    // The arrays are stored as they are held, and every sector is at least a
    // chunk header: a stream shorter than that cannot be the level claimed.
    GeUInt64 sectorBytes = (GeUInt64)geCHUNKHEADERSIZE *
                           ((GeUInt64)info->numWorldSectors + (GeUInt64)info->numPlaneSectors);
    if (arrayBytes + sectorBytes > _geStreamGetRemaining(stream))
    {
        GEERROR(_geStreamShortfallError(stream, arrayBytes + sectorBytes));
        return FALSE;
    }
    if (info->numWorldSectors > gpWORLDMAXSECTORS)
    {
        GEERROR(E_GE_RANGE);
        return FALSE;
    }
    plan->worldSize = plan->objectBytes + arrayBytes;
    if (plan->worldSize > gpWORLDMAXBLOCKBYTES)
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    return TRUE;
}

// The cleared block with the world at its start, registered, its material
// list and object lists empty and no tree yet.
static GpWorld *WorldBlockCreate(const GpWorldChunkInfo *info, const WorldPlan *plan, WorldBlock *block)
{
    GeUInt8 *memory = (GeUInt8 *)GeMalloc((size_t)plan->worldSize, gpBINWORLDHINT);
    if (!memory)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)plan->worldSize);
        return NULL;
    }
    memset(memory, 0, (size_t)plan->worldSize);
    *block = {memory, memory + plan->objectBytes, memory + plan->objectBytes, memory + plan->worldSize};
    GpWorld *world = (GpWorld *)TakeObject(block, (size_t)worldTKList.objectSize);

    geObjectInitialize(world, geOBJECTTYPEWORLD, 0);
    geObjectSetPrivateFlags(world, gpWORLDPRIVATESINGLEBLOCK);
    _gpWorldRegisterWorld(world, (size_t)plan->worldSize);
    world->flags = plan->format;
    world->renderOrder = gpWORLDRENDERBACK2FRONT;
    world->worldOrigin = {-info->invWorldOrigin.x, -info->invWorldOrigin.y, -info->invWorldOrigin.z};
    world->numTexCoordSets = plan->sets;
    world->rootSector = NULL;
    world->pipeline = NULL;
    world->renderCallBack = _gpSectorDefaultRenderCallBack;
    _gpMaterialListInitialize(&world->matList);
    _gpWorldInitializeLists(world);
    _gePluginRegistryPlaceValidationCodes(&worldTKList, world);
    return world;
}

// The material list, then the tree of sectors, which must use the header's
// totals exactly.
static BOOL WorldTreeStreamRead(GeStream *stream, GpWorld *world, WorldBlock *block,
                                const GpWorldChunkInfo *info, GeUInt32 format)
{
    if (!_gpStreamFindChunk(stream, gpID_MATLIST, NULL) ||
        !_gpMaterialListStreamRead(stream, &world->matList) ||
        !_gpStreamFindChunk(stream, info->rootIsWorldSector ? gpID_ATOMICSECT : gpID_PLANESECT,
                            NULL))
        return FALSE;
    world->rootSector =
        SectorStreamRead(stream, block, world, format, info->rootIsWorldSector != 0, 0);
    if (!world->rootSector)
        return FALSE;
    if (block->objects != block->objectsEnd || block->arrays != block->arraysEnd)
    {
        GPWORLDERROR(E_GE_RANGE);
        return FALSE;
    }
    return TRUE;
}

// Bounding boxes, material textures and the world's plugin data once the
// tree is read; the world, or NULL once it is destroyed.
static GpWorld *WorldFinishRead(GeStream *stream, GpWorld *world, const GpWorldChunkInfo *info)
{
    world->boundingBox = info->boundingBox;
    _gpWorldSetupSectorBoundingBoxes(world);
    for (GeInt32 i = 0; i < world->matList.numMaterials; i++)
    {
        GpMaterial *material = world->matList.materials[i];
        if (material && GpMaterialGetTexture(material))
            GpMaterialSetTexture(material, GpMaterialGetTexture(material));
    }

    _gePluginRegistryInitObject(&worldTKList, world);
    gpWorldRightsSlot = {0, 0};
    if (!_gePluginRegistryReadDataChunks(&worldTKList, stream, world))
    {
        WorldReadFailed(world, TRUE);
        return NULL;
    }
    _gpRightsInvoke(&worldTKList, &gpWorldRightsSlot, world);
    if (!GpWorldUnlock(world))
    {
        WorldReadFailed(world, TRUE);
        return NULL;
    }
    return world;
}

static size_t ObjectSize(size_t size)
{
    return (size + sizeof(void *) - 1) & ~(sizeof(void *) - 1);
}

static void *TakeObject(WorldBlock *block, size_t size)
{
    size = ObjectSize(size);
    if ((size_t)(block->objectsEnd - block->objects) < size)
        return NULL;
    void *taken = block->objects;
    block->objects += size;
    return taken;
}

// Arrays hold 2- and 4-byte values, and every array is a multiple of 4 bytes.
static void *TakeArray(WorldBlock *block, size_t size)
{
    if ((size_t)(block->arraysEnd - block->arrays) < size)
        return NULL;
    void *taken = block->arrays;
    block->arrays += size;
    return taken;
}

static GpSector *SectorStreamRead(GeStream *stream, WorldBlock *block, GpWorld *world,
                                  GeUInt32 format, BOOL isWorldSector, GeInt32 depth)
{
    GeStreamChunkScope scope(stream);
    if (isWorldSector)
        return (GpSector *)WorldSectorStreamRead(stream, block, world, format);
    return (GpSector *)PlaneSectorStreamRead(stream, block, world, format, depth);
}

// Recursion is bounded: a path deeper than the walks' stack is refused.
static GpPlaneSector *PlaneSectorStreamRead(GeStream *stream, WorldBlock *block,
                                            GpWorld *world, GeUInt32 format, GeInt32 depth)
{
    GpPlaneSectorChunkInfo info;
    GeInt32 bytesRead;
    if (!_gpPlaneSectorChunkInfoRead(stream, &info, &bytesRead))
        return NULL;
    if (depth >= gpWORLDMAXTREEDEPTH || (info.type != 0 && info.type != 4 && info.type != 8))
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }
    GpPlaneSector *plane = (GpPlaneSector *)TakeObject(block, sizeof(GpPlaneSector));
    if (!plane)
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }
    plane->type = info.type;
    plane->value = info.value;
    BOOL overlaps = (format & gpWORLDSECTORSOVERLAP) != 0;
    plane->leftValue = overlaps ? info.leftValue : info.value;
    plane->rightValue = overlaps ? info.rightValue : info.value;

    BOOL leftIsWorldSector = info.leftIsWorldSector != 0;
    if (!_gpStreamFindChunk(stream, leftIsWorldSector ? gpID_ATOMICSECT : gpID_PLANESECT, NULL))
        return NULL;
    plane->leftSubTree =
        SectorStreamRead(stream, block, world, format, leftIsWorldSector, depth + 1);
    if (!plane->leftSubTree)
        return NULL;
    BOOL rightIsWorldSector = info.rightIsWorldSector != 0;
    if (_gpStreamFindChunk(stream, rightIsWorldSector ? gpID_ATOMICSECT : gpID_PLANESECT, NULL))
        plane->rightSubTree =
            SectorStreamRead(stream, block, world, format, rightIsWorldSector, depth + 1);
    if (!plane->rightSubTree)
    {
        _gpWorldSectorDeinstanceAll(plane->leftSubTree);
        plane->leftSubTree = NULL;
        return NULL;
    }
    return plane;
}

static GpWorldSector *WorldSectorStreamRead(GeStream *stream, WorldBlock *block,
                                            GpWorld *world, GeUInt32 format)
{
    GpWorldSectorChunkInfo info;
    GeUInt32 length, version;
    if (!_gpWorldSectorHeaderRead(stream, &info, &length, &version))
        return NULL;
    if (info.matListWindowBase < 0 || info.matListWindowBase > 0xFFFF ||
        info.numTriangles < 0 || info.numTriangles > 0xFFFF || info.numVertices < 0 ||
        info.numVertices > 0xFFFF ||
        length != _gpWorldSectorPayloadSize(format, world->numTexCoordSets,
                                            (GeUInt32)info.numVertices,
                                            (GeUInt32)info.numTriangles))
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }
    GpWorldSector *sector = (GpWorldSector *)TakeObject(block, (size_t)sectorTKList.objectSize);
    if (!sector)
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }
    _gpWorldSectorInitialize(sector);
    sector->tightBoundingBox.inf = info.inf;
    sector->tightBoundingBox.sup = info.sup;
    sector->matListWindowBase = (GeUInt16)info.matListWindowBase;
    sector->numTriangles = (GeUInt16)info.numTriangles;
    sector->numVertices = (GeUInt16)info.numVertices;
    if (!(format & gpWORLDNATIVE))
    {
        BOOL sorted = TRUE;
        if (!WorldSectorReadArrays(stream, block, sector, world, format, version) ||
            !WorldSectorTrianglesValid(sector, world) ||
            !WorldSectorIsCorrectlySorted(sector, world, &sorted))
            return NULL;
        if (!sorted)
            GEMESSAGE("Warning: World sector is in an invalid format for GxPipeline rendering. "
                      "There may be visible artifacts and/or decreased performance.");
    }
    _gePluginRegistryInitObject(&sectorTKList, sector);
    gpSectorRightsSlot = {0, 0};
    if (!_gePluginRegistryReadDataChunks(&sectorTKList, stream, sector))
    {
        _gpWorldSectorDeinstanceAll((GpSector *)sector);
        return NULL;
    }
    // A native sector's triangles live only in its mesh data.
    if ((format & gpWORLDNATIVE) && sector->numTriangles && !sector->mesh)
    {
        GPWORLDERROR(E_GE_RANGE);
        _gpWorldSectorDeinstanceAll((GpSector *)sector);
        return NULL;
    }
    _gpRightsInvoke(&sectorTKList, &gpSectorRightsSlot, sector);
    return sector;
}

static BOOL WorldSectorReadArrays(GeStream *stream, WorldBlock *block, GpWorldSector *sector,
                                  GpWorld *world, GeUInt32 format, GeUInt32 version)
{
    GeUInt32 v = sector->numVertices;
    GeUInt32 t = sector->numTriangles;
    if (v)
    {
        sector->vertices = (GeV3d *)TakeArray(block, 12 * v);
        if (!sector->vertices)
            goto beyondTotals;
        if (!GeStreamReadReal(stream, (GeReal *)sector->vertices, 12 * v))
            goto failed;
        if (format & gpWORLDNORMALS)
        {
            sector->normals = (GpVertexNormal *)TakeArray(block, 4 * v);
            if (!sector->normals)
                goto beyondTotals;
            if (GeStreamRead(stream, sector->normals, 4 * v) != 4 * v)
                goto failed;
        }
        if (format & gpWORLDPRELIT)
        {
            sector->preLitLum = (GeRGBA *)TakeArray(block, 4 * v);
            if (!sector->preLitLum)
                goto beyondTotals;
            if (GeStreamRead(stream, sector->preLitLum, 4 * v) != 4 * v)
                goto failed;
        }
        for (GeInt32 set = 0; set < world->numTexCoordSets; set++)
        {
            sector->texCoords[set] = (GpTexCoords *)TakeArray(block, 8 * v);
            if (!sector->texCoords[set])
                goto beyondTotals;
            if (!GeStreamReadReal(stream, (GeReal *)sector->texCoords[set], 8 * v))
                goto failed;
        }
    }
    if (t)
    {
        sector->triangles = (GpTriangle *)TakeArray(block, 8 * t);
        if (!sector->triangles)
            goto beyondTotals;
        if (!GeStreamReadInt16(stream, (GeInt16 *)sector->triangles, 8 * t))
            goto failed;
        // Older files store the material first.
        if (version < 0x36002)
        {
            for (GeUInt32 i = 0; i < t; i++)
            {
                GeUInt16 *words = (GeUInt16 *)&sector->triangles[i];
                GeUInt16 material = words[0];
                words[0] = words[1];
                words[1] = words[2];
                words[2] = words[3];
                words[3] = material;
            }
        }
    }
    return TRUE;
beyondTotals:
    // The sectors hold more than the header's totals.
    GPWORLDERROR(E_GE_RANGE);
    return FALSE;
failed:
    GPWORLDERROR(E_GE_READ);
    return FALSE;
}

// Every vertex index names a vertex of the sector; every material is in the
// world's list (or none).
static BOOL WorldSectorTrianglesValid(const GpWorldSector *sector, const GpWorld *world)
{
    for (GeUInt32 i = 0; i < sector->numTriangles; i++)
    {
        const GpTriangle *triangle = &sector->triangles[i];
        for (GeUInt16 index : triangle->vertIndex)
        {
            if (index >= sector->numVertices)
            {
                GPWORLDERROR(E_GE_RANGE);
                return FALSE;
            }
        }
        if (triangle->matIndex != gpNOMATERIAL &&
            (GeInt32)sector->matListWindowBase + triangle->matIndex >= world->matList.numMaterials)
        {
            GPWORLDERROR(E_GE_RANGE);
            return FALSE;
        }
    }
    return TRUE;
}

// Whether the vertices of each material lie together: the ranges of vertex
// indices the materials use add up to no more than the sector's vertices.
// The materials met are numbered through a key table, so that the work and
// the memory follow the sector's triangles (it uses no more materials than
// it has triangles), not the length of the world's material list; the last
// material met is kept at hand, since triangles come in runs of one.
static BOOL WorldSectorIsCorrectlySorted(const GpWorldSector *sector, const GpWorld *world,
                                         BOOL *sorted)
{
    *sorted = TRUE;
    GeInt32 numMaterials = world->matList.numMaterials;
    if (!sector->numTriangles || numMaterials <= 1)
        return TRUE;
    size_t most = (size_t)(numMaterials < sector->numTriangles ? numMaterials : sector->numTriangles);
    // Per material met: the smallest index in the low half, the largest in
    // the high half.
    size_t bytes = sizeof(GeUInt32) * most;
    GeUInt32 *ranges = (GeUInt32 *)GeMalloc(bytes, gpSORTCHECKHINT);
    GpKeyTable numbers;
    BOOL tableMade = _gpKeyTableCreate(&numbers, most, gpSORTCHECKHINT);
    if (!ranges || !tableMade)
    {
        if (tableMade)
            _gpKeyTableDestroy(&numbers);
        if (ranges)
            GeFree(ranges);
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return FALSE;
    }
    GeUInt32 numMet = 0;
    GeUInt32 *range = NULL;
    GeUInt16 rangeMaterial = gpNOMATERIAL;
    // The table holds every material the sector can name, so none is refused.
    BOOL counted = TRUE;
    for (GeUInt32 i = 0; i < sector->numTriangles; i++)
    {
        const GpTriangle *triangle = &sector->triangles[i];
        if (triangle->matIndex == gpNOMATERIAL)
            continue;
        if (triangle->matIndex != rangeMaterial)
        {
            // 1 + the material's number, 0 when first met.
            GeUInt64 *number = _gpKeyTableFindOrAdd(&numbers, triangle->matIndex);
            counted = number != NULL;
            if (!counted)
                break;
            if (!*number)
            {
                ranges[numMet] = 0xFFFFu;
                *number = ++numMet;
            }
            range = &ranges[*number - 1];
            rangeMaterial = triangle->matIndex;
        }
        for (GeUInt16 index : triangle->vertIndex)
        {
            GeUInt32 low = *range & 0xFFFFu;
            GeUInt32 high = *range >> 16;
            *range = (index < low ? index : low) | (index > high ? index : high) << 16;
        }
    }
    GeUInt32 sum = 0;
    for (GeUInt32 m = 0; m < numMet; m++)
        sum += (ranges[m] >> 16) - (ranges[m] & 0xFFFFu) + 1;
    _gpKeyTableDestroy(&numbers);
    GeFree(ranges);
    *sorted = sum <= sector->numVertices;
    GECHECK(counted, FALSE);
    return TRUE;
}

// Undoes a read that failed: plugins that never ran are not destroyed, and
// a tree not yet read is not walked.
static void WorldReadFailed(GpWorld *world, BOOL pluginsConstructed)
{
    if (pluginsConstructed)
    {
        GpWorldDestroy(world);
        return;
    }
    _gpWorldUnregisterWorld(world);
    GpWorldLock(world);
    _gpMaterialListDeinitialize(&world->matList);
    if (world->rootSector)
        _gpWorldSectorDeinstanceAll(world->rootSector);
    GeFree(world);
}
