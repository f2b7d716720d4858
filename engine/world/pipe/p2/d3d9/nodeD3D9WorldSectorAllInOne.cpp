// nodeD3D9WorldSectorAllInOne.cpp - the world-sector node and its default
// instance and lighting callbacks. A sector's entry is rebuilt only when its
// mesh header changes serial number (the world was unlocked); a native world
// draws the entries its sectors were read with, and an instance-only pass
// builds entries outside the arena without drawing.
#include "world/pipe/p2/d3d9/nodeD3D9WorldSectorAllInOne.h"

#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "geengine.h"
#include "plcore/gedebug.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "world/pipe/p2/d3d9/d3d9render.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
// Instances a world sector into one interleaved vertex stream whose layout follows the current
// world's flags, lights it with the world's lights and the local lights tied to it, and draws it
// through the render callback with no world transform. The node body reuses the sector's entry
// while its serial number matches the mesh header; otherwise it frees the entry and has
// _gxD3D9Instance rebuild it through the instance callback. BuildElements and FillVertices must
// test the flags in the same order, because FillVertices walks the elements array with a counter
// that mirrors BuildElements. MAXELEMENTS holds at most six elements plus the end marker.
constexpr GeUInt32 MAXELEMENTS = 8;
// Bit of the device's DeclTypes caps that BuildElements tests to pick the packed normal type over
// three floats.
constexpr DWORD D3DDTCAPS_DEC3N_ = 0x80;

// Private data is sized for GxD3D9AllInOneCallbacks, which D3D9WorldSectorAllInOnePipelineInit
// fills before any body runs.
GxNodeDefinition worldSectorAllInOneNode = {
    "nodeD3D9WorldSectorAllInOne.gvl",
    {D3D9WorldSectorAllInOneNode, NULL, NULL, D3D9WorldSectorAllInOnePipelineInit, NULL, NULL, NULL},
    {},
    sizeof(GxD3D9AllInOneCallbacks),
    FALSE,
    0};

BOOL WantsTangents(const GpWorldSector *sector, GeUInt32 worldFlags);
void BuildElements(BOOL tangents, GeUInt32 worldFlags, GxD3D9VertexStream *stream, D3DVERTEXELEMENT9 *elements);
GpLight *EnableSectorLight(GpLight *light, void *lighting);
BOOL FillVertices(GpWorldSector *sector, BOOL tangents, GeUInt32 worldFlags, GxD3D9ResEntryHeader *header,
                  const D3DVERTEXELEMENT9 *elements);
} // namespace

GxNodeDefinition *GxNodeDefinitionGetD3D9WorldSectorAllInOne(void)
{
    return &worldSectorAllInOneNode;
}

// Installs the default callbacks. No reinstance callback is set, so a changed sector is always
// freed and built again.
BOOL D3D9WorldSectorAllInOnePipelineInit(GxPipelineNode *node)
{
    GxD3D9AllInOneCallbacks *callbacks = (GxD3D9AllInOneCallbacks *)node->privateData;
    callbacks->instance = D3D9WorldSectorDefaultInstanceCallback;
    callbacks->reinstance = NULL;
    callbacks->lighting = D3D9WorldSectorDefaultLightingCallback;
    callbacks->render = _gxD3D9DefaultRenderCallback;
    return TRUE;
}

BOOL D3D9WorldSectorAllInOneNode(GxPipelineNode *node, const GxNodeBodyParams *params)
{
    GECHECK(NULL != node, FALSE);
    GECHECK(NULL != params, FALSE);
    GpWorldSector *sector = (GpWorldSector *)params->data;
    GECHECK(NULL != sector, FALSE);
    const GxD3D9AllInOneCallbacks *callbacks = (const GxD3D9AllInOneCallbacks *)node->privateData;

    GpMeshHeader *meshHeader = sector->mesh;
    if (sector->numVertices == 0 || !meshHeader || meshHeader->meshCount == 0)
        return TRUE;
    const GpWorld *world = GESRCGLOBAL(currentWorld);
    GECHECK(NULL != world, FALSE);
    const GeUInt32 flags = GpWorldGetFlags(world);

    // Three cases follow: a native world must already hold an entry, a matching serial number
    // reuses the entry, and anything else is rebuilt.
    GeResEntry *entry = sector->repEntry;
    if (flags & gpWORLDNATIVE)
    {
        if (!entry)
        {
            // A native sector whose data was never read cannot be rebuilt.
            GEMESSAGE("Native world sector without instance data: not drawn");
            return TRUE;
        }
    }
    else if (entry && GxD3D9ResEntryGetHeader(entry)->serialNumber == meshHeader->serialNumber)
        GeResourcesUseResEntry(entry);
    else
    {
        if (entry)
            GeResourcesFreeResEntry(entry);
        // The sector is both the object and the owner, and its repEntry receives the new entry.
        // The last argument tells whether this is an instance-only pass.
        entry = _gxD3D9Instance(sector, sector, gxD3D9OBJECTSECTOR, &sector->repEntry, meshHeader,
                                callbacks->instance, (flags & gpWORLDNATIVEINSTANCE) != 0);
        if (!entry)
            return FALSE;
    }

    // An instance-only pass stops once the entry exists, so nothing is lit or drawn.
    if (flags & gpWORLDNATIVEINSTANCE)
        return TRUE;
    if (callbacks->lighting)
        callbacks->lighting(sector);
    // Sector vertices are in world space.
    GeD3D9SetTransformWorld(NULL);
    // The world matrix is the identity, so it does not scale normals.
    GeD3D9SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    if (callbacks->render)
        callbacks->render(entry, sector, gxD3D9OBJECTSECTOR, flags);
    return TRUE;
}

BOOL D3D9WorldSectorDefaultInstanceCallback(void *object, GxD3D9ResEntryHeader *header, BOOL reinstance)
{
    (void)reinstance;
    GpWorldSector *sector = (GpWorldSector *)object;
    const GpWorld *world = GESRCGLOBAL(currentWorld);
    GECHECK(NULL != world, FALSE);
    const GeUInt32 flags = GpWorldGetFlags(world);

    // Each mesh's baseIndex adds the stream's starting vertex to its minVert. For example, offset
    // 960 with stride 24 starts at vertex 40, so a mesh with minVert 10 gets baseIndex 50.
    header->totalNumVertex = sector->numVertices;
    GxD3D9VertexStream &stream = header->vertexStream[0];
    D3DVERTEXELEMENT9 elements[MAXELEMENTS];
    const BOOL tangents = WantsTangents(sector, flags);
    BuildElements(tangents, flags, &stream, elements);
    if (!_gpD3D9FindVertexDeclaration(elements, &header->vertexDeclaration))
        return FALSE;

    // Set before the buffer is created, so the creation call sees it.
    stream.managed = TRUE;
    if (!GeD3D9CreateVertexBuffer(stream.stride, header->totalNumVertex * stream.stride, &stream.vertexBuffer,
                                  &stream.offset))
        return FALSE;
    // The buffer offset is already folded into every baseIndex.
    header->useOffsets = FALSE;
    GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
        mesh[m].baseIndex = stream.offset / stream.stride + mesh[m].minVert;
    return FillVertices(sector, tangents, flags, header, elements);
}

void D3D9WorldSectorDefaultLightingCallback(void *object)
{
    GpWorldSector *sector = (GpWorldSector *)object;
    const GpWorld *world = GESRCGLOBAL(currentWorld);
    if (!world || !(GpWorldGetFlags(world) & gpWORLDLIGHT))
    {
        _geD3D9LightsEnable(FALSE, gxD3D9OBJECTSECTOR);
        return;
    }
    // Starts as the result of enabling the global world lights. EnableSectorLight turns it TRUE
    // when any local light is enabled, and never turns it back to FALSE.
    BOOL lighting = _geD3D9LightsGlobalEnable(gpLIGHTLIGHTWORLD);
    GESRCGLOBAL(lightCounter)++;
    // Being tied to the sector is enough: there is no distance test.
    _gpWorldSectorForAllLocalLights(sector, EnableSectorLight, &lighting);
    _geD3D9LightsEnable(lighting, gxD3D9OBJECTSECTOR);
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Tangents are computed from texture coordinates: a world without any has
// none to give.
BOOL WantsTangents(const GpWorldSector *sector, GeUInt32 worldFlags)
{
    return (GpD3D9WorldSectorGetUsageFlags(sector) & gpD3D9USAGETANGENTS) &&
           (worldFlags & (gpWORLDTEXTURED | gpWORLDTEXTURED2));
}

// One stream: position, then normal, prelit colour and up to two sets of
// texture coordinates as the world has them, then the tangent when asked
// for; ended by the end marker.
void BuildElements(BOOL tangents, GeUInt32 worldFlags, GxD3D9VertexStream *stream, D3DVERTEXELEMENT9 *elements)
{
    const BYTE normalType =
        (GeD3D9GetCaps()->DeclTypes & D3DDTCAPS_DEC3N_) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
    GeUInt32 count = 0;
    // Each element sits at the stride accumulated so far, then grows it. For example, FLOAT3
    // position at 0, FLOAT3 normal at 12, colour at 24 and FLOAT2 UVs at 28 give a stride of 36.
    // The stride and elementFlags build on whatever the stream already holds.
    auto add = [&](BYTE type, BYTE usage, BYTE usageIndex, GeUInt16 elementFlag) {
        elements[count++] = {0, (WORD)stream->stride, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex};
        stream->stride += _gpD3D9VertexDeclarationGetSize(type);
        stream->elementFlags |= elementFlag;
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, gpGEOMETRYLOCKPOSITIONS);
    if (worldFlags & gpWORLDNORMALS)
        add(normalType, D3DDECLUSAGE_NORMAL, 0, gpGEOMETRYLOCKVERTEXNORMALS);
    if (worldFlags & gpWORLDPRELIT)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, gpGEOMETRYLOCKPRELITCOLOURS);
    // A world flagged only with the second texture flag still gets set 0, so set 1 always follows
    // set 0.
    if (worldFlags & (gpWORLDTEXTURED | gpWORLDTEXTURED2))
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, gpGEOMETRYLOCKUVSET1);
    if (worldFlags & gpWORLDTEXTURED2)
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, gpGEOMETRYLOCKUVSET1 << 1);
    if (tangents)
        add(normalType, D3DDECLUSAGE_TANGENT, 0, 0);
    // With every flag and tangents set there are six elements, so the marker lands at index 6.
    elements[count] = D3DDECL_END();
}

// Writes the elements in declaration order, each writer's size advancing the
// running offset, which must end at the stride.
BOOL FillVertices(GpWorldSector *sector, BOOL tangents, GeUInt32 worldFlags, GxD3D9ResEntryHeader *header,
                  const D3DVERTEXELEMENT9 *elements)
{
    GxD3D9VertexStream *vertexStream = &header->vertexStream[0];
    GeUInt8 *locked = NULL;
    const GeUInt32 size = header->totalNumVertex * vertexStream->stride;
    // Only the sector's own slice of the shared buffer is locked, starting at its offset.
    if (FAILED(vertexStream->vertexBuffer->Lock(vertexStream->offset, size, (void **)&locked, 0)) || !locked)
        return FALSE;

    const GeInt32 count = (GeInt32)header->totalNumVertex;
    const GeInt32 stride = (GeInt32)vertexStream->stride;
    GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    GeUInt32 offset = 0;
    // Position is always elements[0]. The counter e then advances exactly when BuildElements added
    // an element.
    offset += _gpD3D9VertexDeclarationInstV3d(elements[0].Type, locked, sector->vertices, count, stride);
    GeUInt32 e = 1;
    if (worldFlags & gpWORLDNORMALS)
        offset += _gpD3D9VertexDeclarationInstV3dComp(elements[e++].Type, locked + offset, sector->normals,
                                                      count, stride);
    if (worldFlags & gpWORLDPRELIT)
    {
        // Colours are written mesh by mesh at each mesh's first vertex, and each mesh keeps the
        // writer's vertexAlpha result. The running offset then advances by the element's size,
        // because these writes return no total.
        for (GeUInt32 m = 0; m < header->numMeshes; m++)
            mesh[m].vertexAlpha = _gpD3D9VertexDeclarationInstColor(
                locked + offset + (size_t)mesh[m].minVert * stride, sector->preLitLum + mesh[m].minVert,
                (GeInt32)mesh[m].numVertices, stride);
        offset += _gpD3D9VertexDeclarationGetSize(elements[e++].Type);
    }
    else
        for (GeUInt32 m = 0; m < header->numMeshes; m++)
            mesh[m].vertexAlpha = FALSE;
    if (worldFlags & (gpWORLDTEXTURED | gpWORLDTEXTURED2))
        offset += _gpD3D9VertexDeclarationInstV2d(elements[e++].Type, locked + offset,
                                                  (const GeV2d *)sector->texCoords[0], count, stride);
    if (worldFlags & gpWORLDTEXTURED2)
        offset += _gpD3D9VertexDeclarationInstV2d(elements[e++].Type, locked + offset,
                                                  (const GeV2d *)sector->texCoords[1], count, stride);
    // Tangents are built from the second UV set when the world has it, otherwise from the first.
    if (tangents)
        offset += _gpD3D9VertexDeclarationInstTangent(
            elements[e++].Type, locked + offset, sector->vertices, NULL, sector->normals,
            (const GeV2d *)sector->texCoords[(worldFlags & gpWORLDTEXTURED2) ? 1 : 0], header, stride);
    // The writers' sizes must sum to the stride that BuildElements computed; a mismatch means the
    // two functions disagree on the layout.
    GEASSERT(offset == vertexStream->stride);
    vertexStream->vertexBuffer->Unlock();
    return TRUE;
}

GpLight *EnableSectorLight(GpLight *light, void *lighting)
{
    // Returning the light keeps the iteration going. Only lights flagged to light the world and
    // accepted by the local enable count.
    if ((GpLightGetFlags(light) & gpLIGHTLIGHTWORLD) && _geD3D9LightLocalEnable(light))
        *(BOOL *)lighting = TRUE;
    return light;
}
} // namespace
