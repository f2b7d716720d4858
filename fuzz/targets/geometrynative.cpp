// Native Direct3D 9 data of geometries: the first byte chooses the owner
// (bit 0: a morphing geometry, whose buffers are dynamic), the remaining
// bytes are the extension's data, read against a list of three materials.
// What is read is written back and read again (the two must agree). Memory
// and file streams must agree.
#include <cstdio>

#include "support/fuzztarget.h"
#include "world/baatomic.h"
#include "world/bamatlst.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/nativegeometry.h"

// Only bit 0 of this byte is used, by MakeOwner, so the first read and the copy made in
// CheckRoundTrip get owners of the same kind.
static GeUInt32 ownerByte;
// The length handed to the first native read: the input size minus the owner byte. The round trip
// passes its own written byte count instead.
static GeInt32 dataLength;

bool FuzzTargetNeedsD3D9(void)
{
    return true;
}

// A native geometry with three materials and one or two morph targets.
static GpGeometry *MakeOwner(void)
{
    GpGeometry *geometry = GpGeometryCreate(4, 0, gpGEOMETRYNATIVEDATA);
    if (!geometry)
        abort();
    for (int i = 0; i < 3; i++)
    {
        GpMaterial *material = GpMaterialCreate();
        // Three materials let a mesh's material be printed as its index in this list, 0 to 2,
        // rather than as a pointer, so the two reads can compare equal.
        _gpMaterialListAppendMaterial(&geometry->matList, material);
        GpMaterialDestroy(material);
    }
    // Bit 0 set adds a second morph target. An input of 5 bytes whose first byte is 0x03 gives a
    // two-target owner and 4 bytes of extension data.
    if ((ownerByte & 1) && GpGeometryAddMorphTargets(geometry, 1) < 0)
        abort();
    return geometry;
}

// Everything read but the buffers' places, which the device chooses.
static std::string Describe(GpGeometry *geometry)
{
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(geometry->repEntry);
    char text[160];
    snprintf(text, sizeof(text), "serial %u meshes %u prim %u indices %u vertices %u offsets %d", header->serialNumber,
             header->numMeshes, header->primType, header->totalNumIndex, header->totalNumVertex,
             (int)header->useOffsets);
    std::string description = text;
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
    UINT count = 0;
    // Called first with a null array, GetDeclaration only reports how many elements there are, end
    // marker included.
    header->vertexDeclaration->GetDeclaration(NULL, &count);
    // The array holds MAXD3DDECLLENGTH plus one end marker. A larger count aborts before the
    // second call could write past it.
    if (count > MAXD3DDECLLENGTH + 1)
        abort();
    header->vertexDeclaration->GetDeclaration(elements, &count);
    for (UINT e = 0; e < count; e++)
    {
        snprintf(text, sizeof(text), " e%u:%u:%u:%u:%u", elements[e].Stream, elements[e].Offset, elements[e].Type,
                 elements[e].Usage, elements[e].UsageIndex);
        description += text;
    }
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
    {
        // The material is printed as its index in the owner's list, so equal materials print
        // equally in both owners.
        snprintf(text, sizeof(text), " [%u %u m%d %d %u %u %u]", mesh[m].numIndex, mesh[m].minVert,
                 _gpMaterialListFindMaterialIndex(&geometry->matList, mesh[m].material), (int)mesh[m].vertexAlpha,
                 mesh[m].numVertices, mesh[m].startIndex, mesh[m].numPrimitives);
        description += text;
    }
    for (const GxD3D9VertexStream &stream : header->vertexStream)
    {
        // Only whether a vertex buffer exists is printed, not its address, since the two reads get
        // different buffers.
        snprintf(text, sizeof(text), " s%u:%x:%d", stream.stride, stream.elementFlags, stream.vertexBuffer != NULL);
        description += text;
    }
    return description;
}

static void CheckRoundTrip(GpGeometry *geometry, const std::string &description)
{
    GeStream *stream = FuzzOpenWriter();
    if (!_gpGeometryNativeWrite(stream, geometry))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    // The written bytes must match the size function exactly, so writer and size can't drift
    // apart.
    if ((GeInt32)bytes.size() != _gpGeometryNativeSize(geometry))
        abort();
    // The copy gets a fresh owner built from the same owner byte, so it has the same materials and
    // morph targets as the first.
    GpGeometry *copy = MakeOwner();
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    const bool read = _gpGeometryNativeRead(stream, (GeInt32)bytes.size(), copy) != NULL;
    FuzzCloseStream(stream);
    if (!read || Describe(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(), read ? Describe(copy).c_str() : "refused");
        abort();
    }
    GpGeometryDestroy(copy);
}

static std::string ReadNative(GeStream *stream)
{
    // The owner byte was already consumed through ownerByte and is not part of the extension's
    // data, so it is skipped here.
    GeUInt8 skipped;
    if (GeStreamRead(stream, &skipped, 1) != 1)
        return "no owner";
    GpGeometry *geometry = MakeOwner();
    std::string description = "refused";
    // If the read fails, the description stays "refused", but the owner is still destroyed below.
    if (_gpGeometryNativeRead(stream, dataLength, geometry))
    {
        description = Describe(geometry);
        CheckRoundTrip(geometry, description);
    }
    GpGeometryDestroy(geometry);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    // Empty input gives owner 0 and length 0, and ReadNative then returns "no owner" because it
    // cannot read that byte.
    ownerByte = size > 0 ? data[0] : 0;
    dataLength = size > 0 ? (GeInt32)(size - 1) : 0;
    FuzzReadBothStreams(data, size, ReadNative);
    return 0;
}

// A box's native data with its usage flags: one static stream, or the
// positions in a dynamic stream of their own.
static void AddStartingInput(FuzzSeeds *inputs, GeUInt32 usage)
{
    GpGeometry *box = GpGeometryCreate(8, 4, gpGEOMETRYVERTEXNORMALS | gpGEOMETRYPRELITCOLOURS | 0x10000);
    GpMaterial *material = GpMaterialCreate();
    GpMorphTarget *target = GpGeometryGetMorphTarget(box, 0);
    GeV3d *verts = GpMorphTargetGetVertices(target), *normals = GpMorphTargetGetVertexNormals(target);
    GpTexCoords *uv = GpGeometryGetVertexTexCoords(box, 1);
    GeRGBA *colours = GpGeometryGetPreLightColors(box);
    for (int i = 0; i < 8; i++)
    {
        // The three low bits of i give a unit-cube corner: i = 5, binary 101, gives (1, 0, 1).
        verts[i] = {(GeReal)(i & 1), (GeReal)((i >> 1) & 1), (GeReal)(i >> 2)};
        normals[i] = {0, 0, 1};
        uv[i] = {(GeReal)(i & 1), (GeReal)((i >> 1) & 1)};
        // Green rises by 30 per vertex, up to 210 for vertex 7. Only vertex 0 is half transparent,
        // with alpha 128.
        colours[i] = {255, (GeUInt8)(i * 30), 0, (GeUInt8)(i ? 255 : 128)};
    }
    // Two quads, each split into two triangles: vertices 0–3 lie on the z = 0 face and 4–7 on the
    // z = 1 face.
    const GeUInt16 corners[4][3] = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}};
    for (int t = 0; t < 4; t++)
    {
        GpTriangle *triangle = GpGeometryGetTriangles(box) + t;
        GpGeometryTriangleSetVertexIndices(box, triangle, corners[t][0], corners[t][1], corners[t][2]);
        GpGeometryTriangleSetMaterial(box, triangle, material);
    }
    GpMaterialDestroy(material);
    GeSphere sphere;
    // The sphere is computed from the vertices just filled, before the geometry is unlocked.
    GpMorphTargetCalcBoundingSphere(target, &sphere);
    GpMorphTargetSetBoundingSphere(target, &sphere);
    if (!GpGeometryUnlock(box))
        abort();
    // The usage flags are set before GpAtomicInstance, so the instanced data written below is made
    // with them.
    GpD3D9GeometrySetUsageFlags(box, usage);
    GpAtomic *atomic = GpAtomicCreate();
    GeFrame *frame = GeFrameCreate();
    GpAtomicSetFrame(atomic, frame);
    GpAtomicSetGeometry(atomic, box, 0);
    if (!GpAtomicInstance(atomic))
        abort();
    GeStream *stream = FuzzOpenWriter();
    // Owner byte 0 chooses the one-target owner, matching this box's single morph target.
    const GeUInt8 owner = 0;
    GeStreamWrite(stream, &owner, 1);
    if (!_gpGeometryNativeWrite(stream, box))
        abort();
    inputs->push_back(FuzzTakeWritten(stream));
    // The frame is detached from the atomic before it is destroyed.
    GpAtomicSetFrame(atomic, NULL);
    GeFrameDestroy(frame);
    GpAtomicDestroy(atomic);
    GpGeometryDestroy(box);
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    FuzzEngineStart();
    AddStartingInput(seeds, 0);
    AddStartingInput(seeds, gpD3D9USAGEDYNAMICPOSITIONS);
}
