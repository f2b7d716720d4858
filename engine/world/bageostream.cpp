// bageostream.cpp - writing, sizing and reading the geometry chunk, and the
// geometry's mesh extension. The reader checks every count against the
// struct's length before it sizes anything, and every index against the
// arrays it names, so that a damaged file is refused with E_GE_RANGE.
#include "world/bageostream.h"

#include <cstring>

#include "plcore/gechunk.h"
#include "world/bachunk.h"
#include "world/bameshstream.h"
#include "world/bageosort.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

static_assert(sizeof(GpGeometryChunkInfo) == 16, "the geometry chunk info holds 16 bytes");

// A morph-target record: sphere centre and radius, then hasVertices and
// hasNormals.
#define gpMORPHRECORDSIZE 24
#define gpTRIANGLESIZE 8

static BOOL GeometryReadArrays(GeStream *stream, GpGeometry *geometry, GeUInt64 *consumed);
static BOOL GeometryReadMorphTargets(GeStream *stream, GpGeometry *geometry,
                                     GeUInt64 *consumed, GeUInt32 length);
static BOOL GeometryInfoFits(const GpGeometryChunkInfo *info, GeUInt32 length);
static BOOL GeometryWriteArrays(const GpGeometry *geometry, GeStream *stream);
static BOOL GeometryWriteMorphTargets(const GpGeometry *geometry, GeStream *stream);
static void GeometryReportUnsorted(GeStream *stream);
static BOOL ReadRefused(void);
static GpGeometry *GeometryReadStruct(GeStream *stream, GeUInt32 length);

// ---------------------------------------------------------------------------
// Reading

GpGeometry *GpGeometryStreamRead(GeStream *stream)
{
    GECHECK(stream, NULL);
    GeStreamChunkScope scope(stream);
    GeUInt32 length;
    if (!_gpStreamFindChunk(stream, geID_STRUCT, &length))
        return NULL;
    if (length < sizeof(GpGeometryChunkInfo))
    {
        ReadRefused();
        return NULL;
    }
    // The struct is read whole first: its counts then size the geometry
    // against data that exists, not against a length a file may claim.
    GeUInt8 *body = _gpStreamReadBody(stream, length);
    if (!body)
        return NULL;
    GeMemory memory = {body, length};
    GeStream *structStream = GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
    GpGeometry *geometry = structStream ? GeometryReadStruct(structStream, length) : NULL;
    if (structStream)
        GeStreamClose(structStream, NULL);
    GeFree(body);
    if (!geometry)
        return NULL;

    GeUInt32 matListLength;
    BOOL ok = _gpStreamFindChunk(stream, gpID_MATLIST, &matListLength) &&
              _gpMaterialListStreamRead(stream, &geometry->matList);
    if (ok && !(geometry->flags & gpGEOMETRYNATIVEDATA))
    {
        for (GeInt32 t = 0; ok && t < geometry->numTriangles; t++)
            ok = geometry->triangles[t].matIndex < geometry->matList.numMaterials ||
                 ReadRefused();
    }
    ok = ok && _gePluginRegistryReadDataChunks(&geometryTKList, stream, geometry);
    // A native geometry keeps no triangles to build meshes from.
    if (ok && (geometry->flags & gpGEOMETRYNATIVEDATA) && geometry->numTriangles > 0 &&
        !geometry->meshHeader)
        ok = ReadRefused();
    ok = ok && GpGeometryUnlock(geometry);
    if (!ok)
    {
        GPWORLDERROR(E_GE_READ);
        GpGeometryDestroy(geometry);
        return NULL;
    }
    BOOL sorted;
    if (GpGeometryIsCorrectlySorted(geometry, &sorted) && !sorted)
        GeometryReportUnsorted(stream);
    return geometry;
}

GpGeometryChunkInfo *_gpGeometryChunkInfoRead(GeStream *stream, GpGeometryChunkInfo *info,
                                              GeInt32 *bytesRead)
{
    GECHECK(stream, NULL);
    GECHECK(info, NULL);
    GECHECK(bytesRead, NULL);
    GeUInt32 length;
    if (!_gpStreamFindChunk(stream, geID_STRUCT, &length))
        return NULL;
    if (length < sizeof(*info))
    {
        ReadRefused();
        return NULL;
    }
    memset(info, 0, sizeof(*info));
    if (!GeStreamReadInt32(stream, (GeInt32 *)info, sizeof(*info)))
        return NULL;
    if (length > sizeof(*info) && !GeStreamSkip(stream, length - (GeUInt32)sizeof(*info)))
        return NULL;
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    return info;
}

// ---------------------------------------------------------------------------
// Writing and sizes

const GpGeometry *GpGeometryStreamWrite(const GpGeometry *geometry, GeStream *stream)
{
    GECHECK(geometry, NULL);
    GECHECK(stream, NULL);
    GEASSERT((geometry->numTexCoordSets == 1) == ((geometry->flags & gpWORLDTEXTURED) != 0));
    GEASSERT((geometry->numTexCoordSets > 1) == ((geometry->flags & gpWORLDTEXTURED2) != 0));
    if (geometry->matList.numMaterials > 1)
    {
        BOOL sorted;
        if (!GpGeometryIsCorrectlySorted((GpGeometry *)geometry, &sorted))
            return NULL;
        if (!sorted)
        {
            GeometryReportUnsorted(stream);
            return NULL;
        }
    }
    if (!GeStreamWriteChunkHeader(stream, gpID_GEOMETRY, GpGeometryStreamGetSize(geometry)) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, GeometryStreamGetSizeActual(geometry)))
        return NULL;
    GpGeometryChunkInfo info = {geometry->flags | ((GeUInt32)geometry->numTexCoordSets & 0xFF) << 16,
                                geometry->numTriangles, geometry->numVertices,
                                geometry->numMorphTargets};
    if (!GeStreamWriteInt32(stream, (const GeInt32 *)&info, sizeof(info)) ||
        !GeometryWriteArrays(geometry, stream) || !GeometryWriteMorphTargets(geometry, stream) ||
        !_gpMaterialListStreamWrite(&geometry->matList, stream) ||
        !_gePluginRegistryWriteDataChunks(&geometryTKList, stream, geometry))
        return NULL;
    return geometry;
}

GeUInt32 GeometryStreamGetSizeActual(const GpGeometry *geometry)
{
    GECHECK(geometry, 0);
    GeUInt32 numVertices = (GeUInt32)geometry->numVertices;
    GeUInt32 size = sizeof(GpGeometryChunkInfo);
    if (!(geometry->flags & gpGEOMETRYNATIVEDATA) && numVertices > 0)
    {
        if (geometry->flags & gpGEOMETRYPRELITCOLOURS)
            size += 4 * numVertices;
        size += 8 * ((GeUInt32)geometry->numTexCoordSets * numVertices +
                     (GeUInt32)geometry->numTriangles);
    }
    // A geometry made native after it was built keeps its arrays in memory,
    // but its data is the native data: only the records are written.
    const BOOL native = (geometry->flags & gpGEOMETRYNATIVEDATA) != 0;
    for (GeInt32 m = 0; m < geometry->numMorphTargets; m++)
    {
        const GpMorphTarget *target = &geometry->morphTargets[m];
        size += gpMORPHRECORDSIZE;
        if (target->verts && !native)
            size += 12 * numVertices;
        if (target->normals && !native)
            size += 12 * numVertices;
    }
    return size;
}

GeUInt32 GpGeometryStreamGetSize(const GpGeometry *geometry)
{
    GECHECK(geometry, 0);
    return GeometryStreamGetSizeActual(geometry) +
           _gpMaterialListStreamGetSize(&geometry->matList) +
           (GeUInt32)_gePluginRegistryGetSize(&geometryTKList, geometry) +
           3 * geCHUNKHEADERSIZE;
}

// ---------------------------------------------------------------------------
// The mesh extension of geometries

GeStream *_gpGeometryMeshRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                              GeInt32 size)
{
    (void)offset;
    (void)size;
    GpGeometry *geometry = (GpGeometry *)object;
    GpMeshOwner owner = {(geometry->flags & gpGEOMETRYNATIVEDATA) != 0,
                         (GeUInt32)geometry->numVertices};
    GpMeshHeader *header = _gpMeshRead(stream, length, &owner, &geometry->matList);
    if (!header)
        return NULL;
    // Stored meshes of none are the shared empty header: a header of its own
    // could carry all-zero fields (serial numbers wrap to 0), and the mesh
    // module never frees a header that looks like the shared one.
    if (header->meshCount == 0)
    {
        _gpMeshHeaderDestroy(header);
        header = &gpMeshEmptyHeader;
    }
    // A second mesh extension replaces the first.
    if (geometry->meshHeader)
        _gpMeshDestroy(geometry->meshHeader);
    geometry->meshHeader = header;
    return stream;
}

GeStream *_gpGeometryMeshWrite(GeStream *stream, GeInt32 length, const void *object,
                               GeInt32 offset, GeInt32 size)
{
    (void)length;
    (void)offset;
    (void)size;
    const GpGeometry *geometry = (const GpGeometry *)object;
    GpMeshOwner owner = {(geometry->flags & gpGEOMETRYNATIVEDATA) != 0,
                         (GeUInt32)geometry->numVertices};
    return _gpMeshWrite(geometry->meshHeader, &owner, stream, &geometry->matList);
}

GeInt32 _gpGeometryMeshSize(const void *object, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    const GpGeometry *geometry = (const GpGeometry *)object;
    if (!geometry->meshHeader)
        return 0;
    GpMeshOwner owner = {(geometry->flags & gpGEOMETRYNATIVEDATA) != 0,
                         (GeUInt32)geometry->numVertices};
    return _gpMeshSize(geometry->meshHeader, &owner);
}

// ---------------------------------------------------------------------------
// Internal helpers

// The struct from its copy in memory: the chunk info, the geometry made
// for it, its arrays and its morph targets; NULL (the geometry destroyed)
// when any of it is refused.
static GpGeometry *GeometryReadStruct(GeStream *stream, GeUInt32 length)
{
    GpGeometryChunkInfo info;
    if (!GeStreamReadInt32(stream, (GeInt32 *)&info, sizeof(info)))
        return NULL;
    if (!GeometryInfoFits(&info, length))
    {
        ReadRefused();
        return NULL;
    }
    GpGeometry *geometry = GpGeometryCreate(info.numVertices, info.numTriangles, info.format);
    if (!geometry)
        return NULL;
    GeUInt64 consumed = sizeof(info);
    if ((info.numMorphTargets > 1 &&
         GpGeometryAddMorphTargets(geometry, info.numMorphTargets - 1) < 0) ||
        !GeometryReadArrays(stream, geometry, &consumed) ||
        !GeometryReadMorphTargets(stream, geometry, &consumed, length))
    {
        GpGeometryDestroy(geometry);
        return NULL;
    }
    return geometry;
}

// Records E_GE_RANGE for a count, size or index the reader refuses; FALSE.
static BOOL ReadRefused(void)
{
    GPWORLDERROR(E_GE_RANGE);
    return FALSE;
}

// Counts that geometries can have, whose fixed arrays and morph records fit
// in the struct's length.
static BOOL GeometryInfoFits(const GpGeometryChunkInfo *info, GeUInt32 length)
{
    if (info->numTriangles < 0 || info->numVertices < 0 || info->numMorphTargets < 1)
        return FALSE;
    GeInt32 sets = _gpGeometryTexCoordSetsOfFormat(info->format);
    if (sets > geMAXTEXTURECOORDS)
        return FALSE;
    GeUInt64 numVertices = (GeUInt64)info->numVertices;
    GeUInt64 needed = sizeof(*info) + gpMORPHRECORDSIZE * (GeUInt64)info->numMorphTargets;
    if (!(info->format & gpGEOMETRYNATIVEDATA))
    {
        // Every target stores the positions (and normals) the geometry has.
        GeUInt64 arrays = 12 * numVertices;
        if (info->format & gpGEOMETRYVERTEXNORMALS)
            arrays *= 2;
        needed += arrays * (GeUInt64)info->numMorphTargets;
        // Triangles are only stored with vertices to index.
        if (numVertices == 0 && info->numTriangles > 0)
            return FALSE;
        if (numVertices > 0)
        {
            if (info->format & gpGEOMETRYPRELITCOLOURS)
                needed += 4 * numVertices;
            needed += 8 * ((GeUInt64)sets * numVertices + (GeUInt64)info->numTriangles);
        }
    }
    // Too many vertices is left to creation, which names the error.
    return needed <= length || numVertices >= 65536;
}

// Prelit colours, texture coordinates and triangles of a geometry that has
// vertices and is not native; every triangle must index its vertices.
// Their sizes were checked against the struct before creation.
static BOOL GeometryReadArrays(GeStream *stream, GpGeometry *geometry, GeUInt64 *consumed)
{
    if ((geometry->flags & gpGEOMETRYNATIVEDATA) || geometry->numVertices == 0)
        return TRUE;
    GeUInt32 numVertices = (GeUInt32)geometry->numVertices;
    if (geometry->preLitColours)
    {
        GeUInt32 bytes = (GeUInt32)sizeof(GeRGBA) * numVertices;
        if (GeStreamRead(stream, geometry->preLitColours, bytes) != bytes)
        {
            GPWORLDERROR(E_GE_READ);
            return FALSE;
        }
        *consumed += bytes;
    }
    for (GeInt32 set = 0; set < geometry->numTexCoordSets; set++)
    {
        GeUInt32 bytes = (GeUInt32)sizeof(GpTexCoords) * numVertices;
        if (!GeStreamReadReal(stream, (GeReal *)geometry->texCoords[set], bytes))
            return FALSE;
        *consumed += bytes;
    }
    if (geometry->numTriangles > 0)
    {
        GeUInt32 bytes = gpTRIANGLESIZE * (GeUInt32)geometry->numTriangles;
        if (!GeStreamReadInt32(stream, (GeInt32 *)geometry->triangles, bytes))
            return FALSE;
        *consumed += bytes;
        // Each triangle's two words unpack in place into its four u16.
        for (GeInt32 t = 0; t < geometry->numTriangles; t++)
        {
            GpTriangle *triangle = &geometry->triangles[t];
            GeUInt32 words[2];
            memcpy(words, triangle, sizeof(words));
            triangle->vertIndex[0] = (GeUInt16)(words[0] >> 16);
            triangle->vertIndex[1] = (GeUInt16)(words[0] & 0xFFFF);
            triangle->vertIndex[2] = (GeUInt16)(words[1] >> 16);
            triangle->matIndex = (GeUInt16)(words[1] & 0xFFFF);
            for (GeUInt16 vertex : triangle->vertIndex)
            {
                if (vertex >= numVertices)
                    return ReadRefused();
            }
        }
    }
    return TRUE;
}

// Each target's record, then its positions and normals, which must be the
// arrays the geometry has and must lie within the struct.
static BOOL GeometryReadMorphTargets(GeStream *stream, GpGeometry *geometry,
                                     GeUInt64 *consumed, GeUInt32 length)
{
    GeUInt32 arrayBytes = 12 * (GeUInt32)geometry->numVertices;
    for (GeInt32 m = 0; m < geometry->numMorphTargets; m++)
    {
        GpMorphTarget *target = &geometry->morphTargets[m];
        GeInt32 record[gpMORPHRECORDSIZE / 4];
        if (!GeStreamReadInt32(stream, record, sizeof(record)))
            return FALSE;
        *consumed += sizeof(record);
        GeSphere sphere;
        memcpy(&sphere, record, sizeof(sphere));
        BOOL hasVertices = record[4] != 0;
        BOOL hasNormals = record[5] != 0;
        GeUInt64 arrays = (hasVertices ? arrayBytes : 0) + (hasNormals ? arrayBytes : 0);
        // A record names exactly the arrays the geometry has.
        if (!(sphere.radius >= 0.0f) || hasVertices != (target->verts != NULL) ||
            hasNormals != (target->normals != NULL) || *consumed + arrays > length)
            return ReadRefused();
        target->boundingSphere = sphere;
        if (hasVertices && !GeStreamReadReal(stream, (GeReal *)target->verts, arrayBytes))
            return FALSE;
        if (hasNormals && !GeStreamReadReal(stream, (GeReal *)target->normals, arrayBytes))
            return FALSE;
        *consumed += arrays;
    }
    return TRUE;
}

static BOOL GeometryWriteArrays(const GpGeometry *geometry, GeStream *stream)
{
    if ((geometry->flags & gpGEOMETRYNATIVEDATA) || geometry->numVertices == 0)
        return TRUE;
    GeUInt32 numVertices = (GeUInt32)geometry->numVertices;
    if ((geometry->flags & gpGEOMETRYPRELITCOLOURS) &&
        !GeStreamWrite(stream, geometry->preLitColours, (GeUInt32)sizeof(GeRGBA) * numVertices))
        return FALSE;
    for (GeInt32 set = 0; set < geometry->numTexCoordSets; set++)
    {
        if (!GeStreamWriteReal(stream, (const GeReal *)geometry->texCoords[set],
                               (GeUInt32)sizeof(GpTexCoords) * numVertices))
            return FALSE;
    }
    for (GeInt32 t = 0; t < geometry->numTriangles; t++)
    {
        const GpTriangle *triangle = &geometry->triangles[t];
        GeInt32 words[2] = {(GeInt32)((GeUInt32)triangle->vertIndex[0] << 16 |
                                      triangle->vertIndex[1]),
                            (GeInt32)((GeUInt32)triangle->vertIndex[2] << 16 |
                                      triangle->matIndex)};
        if (!GeStreamWriteInt32(stream, words, sizeof(words)))
            return FALSE;
    }
    return TRUE;
}

static BOOL GeometryWriteMorphTargets(const GpGeometry *geometry, GeStream *stream)
{
    GeUInt32 arrayBytes = 12 * (GeUInt32)geometry->numVertices;
    const BOOL native = (geometry->flags & gpGEOMETRYNATIVEDATA) != 0;
    for (GeInt32 m = 0; m < geometry->numMorphTargets; m++)
    {
        const GpMorphTarget *target = &geometry->morphTargets[m];
        // A native geometry writes no arrays, whatever it still holds.
        const GeV3d *verts = native ? NULL : target->verts;
        const GeV3d *normals = native ? NULL : target->normals;
        GeInt32 record[gpMORPHRECORDSIZE / 4];
        memcpy(record, &target->boundingSphere, sizeof(GeSphere));
        record[4] = verts ? 1 : 0;
        record[5] = normals ? 1 : 0;
        if (!GeStreamWriteInt32(stream, record, sizeof(record)))
            return FALSE;
        if (verts && !GeStreamWriteReal(stream, (const GeReal *)verts, arrayBytes))
            return FALSE;
        if (normals && !GeStreamWriteReal(stream, (const GeReal *)normals, arrayBytes))
            return FALSE;
    }
    return TRUE;
}

// E_GX_MESHES_RANGES_OVERLAP, naming the stream and its type.
static void GeometryReportUnsorted(GeStream *stream)
{
    static const GeChar *const typeNames[] = {"geNASTREAM", "geSTREAMFILE", "geSTREAMFILENAME",
                                              "geSTREAMMEMORY"};
    GeInt32 type = (GeInt32)stream->type;
    const GeChar *name = (type >= 0 && type < 4) ? typeNames[type] : "Unknown";
    GPWORLDERROR(E_GX_MESHES_RANGES_OVERLAP, (void *)stream, name);
}
