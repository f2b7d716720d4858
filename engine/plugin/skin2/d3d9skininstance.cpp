// d3d9skininstance.cpp - instancing a skinned geometry: the world's index
// buffer and mesh ranges, then a vertex layout chosen by the skinning path.
// Processor skinning keeps positions and normals at offsets 0 and 12 of
// stream 0, which is rewritten every frame (taken from the shared dynamic
// ring when the device can), and everything else in a managed stream; the
// shader path keeps all of it static, with compact types where the device
// reads them, and adds each vertex's weights and palette registers.
#include <algorithm>
#include <cstring>

#include "driver/d3d9/d3d9vertexbuffer.h"
#include "plugin/skin2/d3d9skinpipe.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"
#include "world/pipe/p2/d3d9/nodeD3D9AtomicAllInOne.h"

// A declaration read back holds fewer entries, the end marker included.
#define SKINMAXELEMENTS 18
// Tangents follow positions, normals and texture coordinates.
#define SKINTANGENTSOURCES 0xFF2u

namespace {

// The declaration being built: elements and the streams they fill.
struct Layout
{
    // Filled in call order by AddElement. The slot after the last filled one receives the end
    // marker, so at most SKINMAXELEMENTS minus one elements may be added.
    D3DVERTEXELEMENT9 elements[SKINMAXELEMENTS];
    // Count of elements added so far. It is also the index where the end marker is written once
    // the list is sorted.
    GeUInt32 numElements;
    // Entry whose vertex streams grow: each added element raises its stream's stride and adds its
    // lock bits to that stream's elementFlags.
    GxD3D9ResEntryHeader *header;
};

BOOL SkinInstanceCallback(void *object, GxD3D9ResEntryHeader *header, BOOL reinstance);
void AddElement(Layout *layout, GeUInt32 stream, BYTE type, BYTE usage, BYTE usageIndex,
                GeUInt16 elementFlags);
void ProcessorElements(Layout *layout, const GpGeometry *geometry, GeUInt32 usage,
                       GeUInt32 last);
void ShaderElements(Layout *layout, const GpGeometry *geometry, const GpSkin *skin,
                    GeUInt32 usage, GeUInt32 last);
BYTE WeightType(GeUInt32 maxWeights, DWORD declTypes);
BOOL MakeBuffers(GxD3D9ResEntryHeader *header, GeUInt32 numStreams, BOOL useVertexShader);
void BoneRegisters(const GpSkin *skin, const GpHAnimHierarchy *hierarchy, GeUInt8 table[256]);
const D3DVERTEXELEMENT9 *FindElement(const D3DVERTEXELEMENT9 *elements, BYTE usage,
                                     BYTE usageIndex);
BOOL UsesVertexShader(const GpSkin *skin);

} // namespace

// Hands SkinInstanceCallback to the world's instancing as the routine that fills the new entry.
// The node calls this when the atomic or geometry has no entry, or when its entry was freed for a
// changed mesh header.
GeResEntry *_gxD3D9SkinInstance(GpAtomic *atomic, void *owner, GeResEntry **ownerRef,
                                GpMeshHeader *meshHeader)
{
    // The world's instancing frees the entry when the callback fails, so a
    // refused buffer leaves nothing behind and the next draw tries again.
    return _gxD3D9Instance(atomic, owner, gxD3D9OBJECTATOMIC, ownerRef, meshHeader,
                           SkinInstanceCallback, FALSE);
}

// Rebuilds an entry's streams and declaration from scratch. The old ones go, then a layout is
// chosen, sorted and matched to a declaration, buffers are made and each mesh's baseIndex is set.
// Besides first instancing, the node calls it whenever stream 0 must switch between managed and
// ring-fed, so it must leave the entry complete each time. It writes no vertex data.
BOOL _gpD3D9SkinAtomicCreateVertexBuffer(GpAtomic *atomic, GxD3D9ResEntryHeader *header,
                                         BOOL hasHierarchy)
{
    GpGeometry *geometry = atomic->geometry;
    const GpSkin *skin = GpSkinGeometryGetSkin(geometry);
    const BOOL useVertexShader = UsesVertexShader(skin);
    _geD3D9InstanceStreamsRelease(header);
    if (header->vertexDeclaration)
    {
        GeD3D9DeleteVertexDeclaration(header->vertexDeclaration);
        header->vertexDeclaration = NULL;
    }

    const GeUInt32 usage = GpD3D9GeometryGetUsageFlags(geometry);
    // One managed stream 0 holds everything when no array is dynamic and nothing is blended per
    // frame: no skin, the shader path, no hierarchy, or a skin that needs a managed buffer.
    // Otherwise stream 0 is rewritten each frame and stream 1 keeps the static arrays.
    const BOOL oneStream = !(usage & gpD3D9USAGEDYNAMICMASK) &&
                           (!skin || useVertexShader || !hasHierarchy ||
                            _geD3D9SkinNeedsAManagedVertexBuffer(atomic));
    // Index of the stream that holds static arrays; the element builders send every non-dynamic
    // element there.
    GeUInt32 last = 0;
    if (oneStream)
        header->vertexStream[0].managed = TRUE;
    else
    {
        header->vertexStream[1].managed = TRUE;
        last = 1;
        _gpD3D9AddDynamicGeometry(geometry);
    }

    // Zeroed so numElements starts at 0.
    Layout layout = {};
    layout.header = header;
    if (useVertexShader)
        ShaderElements(&layout, geometry, skin, usage, last);
    else
        ProcessorElements(&layout, geometry, usage, last);
    // Offsets were fixed as elements were added, so sorting only reorders the entries. stable_sort
    // keeps elements the comparator ranks equal in the order they were added.
    std::stable_sort(layout.elements, layout.elements + layout.numElements,
                     [](const D3DVERTEXELEMENT9 &a, const D3DVERTEXELEMENT9 &b) {
                         return D3D9VertexElementSortCB(&a, &b) < 0;
                     });
    // D3D needs the end marker after the last element; FindElement and the declaration lookup stop
    // there.
    layout.elements[layout.numElements] = D3DDECL_END();
    // A failed declaration fails the whole instancing before any buffer is made.
    if (!_gpD3D9FindVertexDeclaration(layout.elements, &header->vertexDeclaration))
        return FALSE;

    GeUInt32 numStreams = last + 1;
    // Stream 1 is empty when every element went to stream 0. For example, a processor skin with
    // neither prelit colours nor texture coordinates has only positions and normals, stride 24, in
    // stream 0. Its managed flag is cleared with the rest, so MakeBuffers sees one stream.
    if (numStreams == 2 && header->vertexStream[1].stride == 0)
    {
        memset(&header->vertexStream[1], 0, sizeof(GxD3D9VertexStream));
        numStreams = 1;
    }
    if (!MakeBuffers(header, numStreams, useVertexShader))
        return FALSE;

    GxD3D9InstanceData *meshes = GxD3D9ResEntryHeaderGetMeshes(header);
    const GxD3D9VertexStream &first = header->vertexStream[0];
    // Ring-fed stream 0 can then be bound at its byte offset; without this the ring position is
    // folded into baseIndex at each draw instead.
    header->useOffsets = numStreams == 2 && (GeD3D9GetCaps()->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET);
    // With two streams the buffers are addressed from vertex 0 of the entry. With one, the
    // stream's byte offset in the shared managed buffer is turned into vertices: offset 4800,
    // stride 24 and minVert 10 give baseIndex 210.
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
        meshes[m].baseIndex =
            numStreams == 2 ? meshes[m].minVert : first.offset / first.stride + meshes[m].minVert;
    return TRUE;
}

// Writes the geometry's arrays into the entry's streams for the gpGEOMETRYLOCK bits in flags. The
// layout is read back from the stored declaration, so this must follow
// _gpD3D9SkinAtomicCreateVertexBuffer. Each array lands at its element's offset, in its element's
// type, stepping by its stream's stride.
BOOL _gpD3D9SkinGeometryReinstance(GpAtomic *atomic, GxD3D9ResEntryHeader *header,
                                   const GpHAnimHierarchy *hierarchy, GeUInt32 flags)
{
    GpGeometry *geometry = atomic->geometry;
    GpSkin *skin = GpSkinGeometryGetSkin(geometry);
    D3DVERTEXELEMENT9 elements[SKINMAXELEMENTS];
    // In: the capacity of elements. Out: the number of entries written, end marker included.
    UINT count = SKINMAXELEMENTS;
    GECHECK(NULL != header->vertexDeclaration, FALSE);
    if (FAILED(header->vertexDeclaration->GetDeclaration(elements, &count)))
        return FALSE;
    GEASSERT(count < SKINMAXELEMENTS);

    // Only an exact gpGEOMETRYLOCKALL writes the weights and palette indices and locks every
    // stream that has a buffer.
    const BOOL everything = flags == gpGEOMETRYLOCKALL;
    GeUInt8 *locked[2] = {NULL, NULL};
    for (GeUInt32 s = 0; s < 2; s++)
    {
        GxD3D9VertexStream &stream = header->vertexStream[s];
        // A stream taken from the dynamic ring has no buffer until drawn.
        if (!stream.vertexBuffer || !(everything || (flags & stream.elementFlags)))
            continue;
        const GeUInt32 bytes = header->totalNumVertex * stream.stride;
        HRESULT result;
        // A dynamic buffer the entry owns, starting at byte 0, may be discarded. A region of a
        // shared managed or ring buffer is locked at the entry's own offset and length, so other
        // entries' vertices are kept.
        if (!stream.managed && stream.offset == 0 && !stream.sharedBuffer)
        {
            // Discarding loses every array of the stream: all are written.
            result = stream.vertexBuffer->Lock(0, 0, (void **)&locked[s],
                                               D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
            flags |= stream.elementFlags;
        }
        else
            result = stream.vertexBuffer->Lock(stream.offset, bytes, (void **)&locked[s],
                                               D3DLOCK_NOSYSLOCK);
        if (FAILED(result))
        {
            // Stream 0 may already be locked when stream 1 fails; it is unlocked so no lock is
            // held on return.
            if (s == 1 && locked[0])
                header->vertexStream[0].vertexBuffer->Unlock();
            return FALSE;
        }
    }

    const GeInt32 numVertices = (GeInt32)header->totalNumVertex;
    // NULL when the layout has no such element or its stream was not locked, which turns each
    // write below into a skip.
    auto target = [&](const D3DVERTEXELEMENT9 *element) -> GeUInt8 * {
        return element && locked[element->Stream] ? locked[element->Stream] + element->Offset
                                                  : NULL;
    };
    auto strideOf = [&](const D3DVERTEXELEMENT9 *element) {
        return (GeInt32)header->vertexStream[element->Stream].stride;
    };
    // Only the first morph target is written.
    const GpMorphTarget &shape = geometry->morphTargets[0];
    const BOOL normals = (geometry->flags & gpGEOMETRYVERTEXNORMALS) != 0;

    const D3DVERTEXELEMENT9 *element = FindElement(elements, D3DDECLUSAGE_POSITION, 0);
    if ((flags & gpGEOMETRYLOCKPOSITIONS) && target(element))
        _gpD3D9VertexDeclarationInstV3d(element->Type, target(element), shape.verts, numVertices,
                                        strideOf(element));

    // Palette data exists only in the shader layout and is written only on a full write.
    if (UsesVertexShader(skin) && everything)
    {
        // ShaderElements adds a weight element only for more than one weight.
        if (skin->vertexMaps.maxWeights > 1)
        {
            // Weights above one would scale the vertex in the shader.
            for (GeUInt32 v = 0; v < skin->numVertices; v++)
                if (skin->vertexMaps.matrixWeights[v].w0 > 1.0f)
                    skin->vertexMaps.matrixWeights[v] = {1.0f, 0.0f, 0.0f, 0.0f};
            element = FindElement(elements, D3DDECLUSAGE_BLENDWEIGHT, 0);
            if (target(element))
                _gpD3D9VertexDeclarationInstWeights(element->Type, target(element),
                                                    &skin->vertexMaps.matrixWeights[0].w0,
                                                    numVertices, strideOf(element));
        }
        // Indexed by bone: the first palette register of that bone.
        GeUInt8 registers[256];
        BoneRegisters(skin, hierarchy, registers);
        element = FindElement(elements, D3DDECLUSAGE_BLENDINDICES, 0);
        if (target(element))
            _gpD3D9VertexDeclarationInstIndices(
                element->Type, target(element), (const GeUInt8 *)skin->vertexMaps.matrixIndices,
                registers, numVertices, strideOf(element));
    }

    element = FindElement(elements, D3DDECLUSAGE_NORMAL, 0);
    // Normals are written only when the geometry has them, and only then does the layout have the
    // element.
    if ((flags & gpGEOMETRYLOCKVERTEXNORMALS) && normals && target(element))
        _gpD3D9VertexDeclarationInstV3d(element->Type, target(element), shape.normals,
                                        numVertices, strideOf(element));

    element = FindElement(elements, D3DDECLUSAGE_TANGENT, 0);
    // Tangents are built from positions, normals and the last texture coordinate set. They need
    // the tangent usage, at least one set, and a lock bit of one of their sources, since the
    // tangent element carries no lock bits of its own.
    if ((GpD3D9GeometryGetUsageFlags(geometry) & gpD3D9USAGETANGENTS) &&
        (flags & SKINTANGENTSOURCES) && geometry->numTexCoordSets > 0 && target(element))
        _gpD3D9VertexDeclarationInstTangent(
            element->Type, target(element), shape.verts, shape.normals, NULL,
            (const GeV2d *)geometry->texCoords[geometry->numTexCoordSets - 1], header,
            strideOf(element));

    // Set i has usage index i and lock bit gpGEOMETRYLOCKUVSET1 shifted by i; set 2 needs
    // gpGEOMETRYLOCKUVSET1 << 2.
    for (GeInt32 i = 0; i < geometry->numTexCoordSets; i++)
    {
        element = FindElement(elements, D3DDECLUSAGE_TEXCOORD, (BYTE)i);
        if ((flags & (gpGEOMETRYLOCKUVSET1 << i)) && target(element))
            _gpD3D9VertexDeclarationInstV2d(element->Type, target(element),
                                            (const GeV2d *)geometry->texCoords[i], numVertices,
                                            strideOf(element));
    }

    // Colours are written mesh by mesh, so each mesh's vertexAlpha gets the result for its own
    // vertex range. For example, minVert 100 and stride 32 start that mesh's colours 3200 bytes
    // past the stream's first colour.
    element = FindElement(elements, D3DDECLUSAGE_COLOR, 0);
    if ((flags & gpGEOMETRYLOCKPRELITCOLOURS) && (geometry->flags & gpGEOMETRYPRELITCOLOURS) &&
        target(element))
    {
        const GeInt32 stride = strideOf(element);
        GxD3D9InstanceData *meshes = GxD3D9ResEntryHeaderGetMeshes(header);
        for (GeUInt32 m = 0; m < header->numMeshes; m++)
            meshes[m].vertexAlpha = _gpD3D9VertexDeclarationInstColor(
                target(element) + (size_t)meshes[m].minVert * stride,
                geometry->preLitColours + meshes[m].minVert, (GeInt32)meshes[m].numVertices,
                stride);
    }

    // Every stream locked above is unlocked before returning TRUE.
    for (GeUInt32 s = 0; s < 2; s++)
        if (locked[s])
            header->vertexStream[s].vertexBuffer->Unlock();
    return TRUE;
}

namespace {

// Sets the skin's path, makes the layout and writes what the path keeps
// static. An atomic without a skin gets the processor layout and is drawn
// like a plain atomic.
BOOL SkinInstanceCallback(void *object, GxD3D9ResEntryHeader *header, BOOL /*reinstance*/)
{
    GpAtomic *atomic = (GpAtomic *)object;
    GpGeometry *geometry = atomic->geometry;
    GECHECK(NULL != geometry, FALSE);
    GpSkin *skin = GpSkinGeometryGetSkin(geometry);
    const GpHAnimHierarchy *hierarchy = GpSkinAtomicGetHAnimHierarchy(atomic);
    if (skin)
    {
        // A split skin draws at most its bone limit per pass; otherwise the limit is every used
        // bone.
        skin->platformData.maxNumBones = GpSkinIsSplit(skin) ? skin->skinSplitData.boneLimit
                                                             : skin->numUsedBones;
        // The shader path needs a hierarchy; without one the processor layout is used.
        skin->platformData.useVertexShader = hierarchy ? _geD3D9SkinUseVertexShader(atomic) : FALSE;
    }
    // Set before the buffers are built, because MakeBuffers and the reinstance size their buffers
    // and locks by it.
    header->totalNumVertex = (GeUInt32)geometry->numVertices;
    if (!_gpD3D9SkinAtomicCreateVertexBuffer(atomic, header, hierarchy != NULL))
        return FALSE;

    // The shader path writes everything on first instancing, palette data included.
    GeUInt32 flags = gpGEOMETRYLOCKALL;
    if (!UsesVertexShader(skin))
    {
        // The processor path writes only the arrays the geometry has. Normals and two texture
        // sets, for example, give positions, normals, gpGEOMETRYLOCKUVSET1 and
        // gpGEOMETRYLOCKUVSET1 << 1.
        flags = gpGEOMETRYLOCKPOSITIONS;
        if (geometry->flags & gpGEOMETRYVERTEXNORMALS)
            flags |= gpGEOMETRYLOCKVERTEXNORMALS;
        if (geometry->flags & gpGEOMETRYPRELITCOLOURS)
            flags |= gpGEOMETRYLOCKPRELITCOLOURS;
        for (GeInt32 i = 0; i < geometry->numTexCoordSets; i++)
            flags |= gpGEOMETRYLOCKUVSET1 << i;
        // The node fills a stream 0 of its own when it draws.
        if (!header->vertexStream[0].managed)
            flags &= ~(GeUInt32)header->vertexStream[0].elementFlags;
    }
    return _gpD3D9SkinGeometryReinstance(atomic, header, hierarchy, flags);
}

void AddElement(Layout *layout, GeUInt32 stream, BYTE type, BYTE usage, BYTE usageIndex,
                GeUInt16 elementFlags)
{
    // Each element starts where its stream's vertex ends so far. A FLOAT3 position gets offset 0
    // and raises the stride to 12; a FLOAT3 normal then gets offset 12 and stride 24. Blend
    // depends on this order.
    GxD3D9VertexStream &target = layout->header->vertexStream[stream];
    layout->elements[layout->numElements++] = {(WORD)stream, (WORD)target.stride, type,
                                               D3DDECLMETHOD_DEFAULT, usage, usageIndex};
    target.stride += _gpD3D9VertexDeclarationGetSize(type);
    // Lets the reinstance lock only the streams that carry a requested array.
    target.elementFlags |= elementFlags;
}

// Positions and normals first in stream 0, where the processor writes them.
void ProcessorElements(Layout *layout, const GpGeometry *geometry, GeUInt32 usage, GeUInt32 last)
{
    // Must be the first element added to stream 0 so it lands at offset 0, with the normal next at
    // 12.
    AddElement(layout, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, gpGEOMETRYLOCKPOSITIONS);
    if (geometry->flags & gpGEOMETRYVERTEXNORMALS)
        AddElement(layout, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0,
                   gpGEOMETRYLOCKVERTEXNORMALS);
    if (geometry->flags & gpGEOMETRYPRELITCOLOURS)
        AddElement(layout, (usage & gpD3D9USAGEDYNAMICPRELIGHT) ? 0 : last,
                   D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, gpGEOMETRYLOCKPRELITCOLOURS);
    for (GeInt32 i = 0; i < geometry->numTexCoordSets; i++)
        AddElement(layout, (usage & (gpD3D9USAGEDYNAMICTEXCOORDS1 << i)) ? 0 : last,
                   D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, (BYTE)i,
                   (GeUInt16)(gpGEOMETRYLOCKUVSET1 << i));
}

void ShaderElements(Layout *layout, const GpGeometry *geometry, const GpSkin *skin,
                    GeUInt32 usage, GeUInt32 last)
{
    // The device's declaration type caps decide the compact types below.
    const DWORD declTypes = GeD3D9GetCaps()->DeclTypes;
    // Normals and tangents share this type: DEC3N when the device reads it, else three floats.
    const BYTE normalType =
        (declTypes & D3DDTCAPS_DEC3N) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
    // Dynamic arrays go to stream 0 and the rest to the static stream; in the one-stream layout
    // both are stream 0.
    auto streamFor = [&](GeUInt32 dynamicBits) { return (usage & dynamicBits) ? 0 : last; };
    AddElement(layout, streamFor(gpD3D9USAGEDYNAMICPOSITIONS), D3DDECLTYPE_FLOAT3,
               D3DDECLUSAGE_POSITION, 0, gpGEOMETRYLOCKPOSITIONS);
    if (geometry->flags & gpGEOMETRYVERTEXNORMALS)
        AddElement(layout, streamFor(gpD3D9USAGEDYNAMICNORMALS), normalType, D3DDECLUSAGE_NORMAL,
                   0, gpGEOMETRYLOCKVERTEXNORMALS);
    if (usage & gpD3D9USAGETANGENTS)
        AddElement(layout, streamFor(SKINTANGENTSOURCES), normalType, D3DDECLUSAGE_TANGENT, 0, 0);
    if (geometry->flags & gpGEOMETRYPRELITCOLOURS)
        AddElement(layout, streamFor(gpD3D9USAGEDYNAMICPRELIGHT), D3DDECLTYPE_D3DCOLOR,
                   D3DDECLUSAGE_COLOR, 0, gpGEOMETRYLOCKPRELITCOLOURS);
    for (GeInt32 i = 0; i < geometry->numTexCoordSets; i++)
        AddElement(layout, streamFor(gpD3D9USAGEDYNAMICTEXCOORDS1 << i),
                   (BYTE)_gpD3D9FindFormatV2d((const GeV2d *)geometry->texCoords[i],
                                              geometry->numVertices),
                   D3DDECLUSAGE_TEXCOORD, (BYTE)i, (GeUInt16)(gpGEOMETRYLOCKUVSET1 << i));
    // Palette data does not change per frame, so it always goes to the static stream.
    if (skin->vertexMaps.maxWeights > 1)
        AddElement(layout, last, WeightType(skin->vertexMaps.maxWeights, declTypes),
                   D3DDECLUSAGE_BLENDWEIGHT, 0, 0);
    // Up to two weights fit SHORT2. More need four indices: UBYTE4 when the device reads it, else
    // SHORT4. Four weights without the UBYTE4 cap give SHORT4.
    const BYTE indexType = skin->vertexMaps.maxWeights < 3      ? D3DDECLTYPE_SHORT2
                           : (declTypes & D3DDTCAPS_UBYTE4) ? D3DDECLTYPE_UBYTE4
                                                              : D3DDECLTYPE_SHORT4;
    AddElement(layout, last, indexType, D3DDECLUSAGE_BLENDINDICES, 0, 0);
}

// The first type the device reads for this many weights.
BYTE WeightType(GeUInt32 maxWeights, DWORD declTypes)
{
    // Two weights try the two-component normalised types first, then DEC3N.
    if (maxWeights == 2)
    {
        if (declTypes & D3DDTCAPS_USHORT2N)
            return D3DDECLTYPE_USHORT2N;
        if (declTypes & D3DDTCAPS_SHORT2N)
            return D3DDECLTYPE_SHORT2N;
        if (declTypes & D3DDTCAPS_DEC3N)
            return D3DDECLTYPE_DEC3N;
    }
    else
    {
        // Three weights fit DEC3N; four fall to the four-component types. For example, three
        // weights on a device without DEC3N but with USHORT4N give USHORT4N.
        if (maxWeights == 3 && (declTypes & D3DDTCAPS_DEC3N))
            return D3DDECLTYPE_DEC3N;
        if (declTypes & D3DDTCAPS_USHORT4N)
            return D3DDECLTYPE_USHORT4N;
        if (declTypes & D3DDTCAPS_SHORT4N)
            return D3DDECLTYPE_SHORT4N;
    }
    // Last resort for any count: UBYTE4N, or D3DCOLOR when even that is missing.
    return (declTypes & D3DDTCAPS_UBYTE4N) ? D3DDECLTYPE_UBYTE4N : D3DDECLTYPE_D3DCOLOR;
}

// Managed streams share a managed buffer; stream 0 of the processor path is
// taken from the dynamic ring at each draw when the device can bind it
// there, else it gets a dynamic buffer of its own.
BOOL MakeBuffers(GxD3D9ResEntryHeader *header, GeUInt32 numStreams, BOOL useVertexShader)
{
    // Whether a buffer can be bound at a byte offset decides whether a two-stream entry may use
    // shared buffers.
    const BOOL streamOffsets = (GeD3D9GetCaps()->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) != 0;
    for (GeUInt32 s = 0; s < numStreams; s++)
    {
        GxD3D9VertexStream &stream = header->vertexStream[s];
        const GeUInt32 bytes = header->totalNumVertex * stream.stride;
        // A managed stream gets a region of a shared managed buffer, with its byte offset in
        // stream.offset. With two streams this needs stream offsets.
        if (stream.managed && (numStreams == 1 || streamOffsets))
        {
            if (!GeD3D9CreateVertexBuffer(stream.stride, bytes, &stream.vertexBuffer,
                                          &stream.offset))
                return FALSE;
            continue;
        }
        // Any other stream becomes dynamic and starts at 0. This includes a managed one pushed out
        // because two streams have no offsets.
        stream.managed = FALSE;
        stream.offset = 0;
        // A processor-path stream only records that it will be taken from the ring at draw time
        // and gets no buffer now. The shader path, or two streams without offsets, gets a dynamic
        // buffer of its own.
        if (!useVertexShader && (streamOffsets || numStreams == 1))
            stream.sharedBuffer = TRUE;
        else if (!GeD3D9DynamicVertexBufferCreate(bytes, &stream.vertexBuffer))
            return FALSE;
    }
    return TRUE;
}

// The first register of each bone's matrix in the shader's palette, three
// registers per bone; a slot whose register a byte cannot hold stays at 0.
// Split skins are read, never changed, and only over the bones both the
// skin and the hierarchy have.
void BoneRegisters(const GpSkin *skin, const GpHAnimHierarchy *hierarchy, GeUInt8 table[256])
{
    // Slots that are never placed read register 0.
    memset(table, 0, 256);
    auto place = [&](GeUInt32 bone, GeUInt32 slot) {
        // Register 3 × slot must fit a byte: slot 85 gives 255, while slot 86 would give 258 and
        // is left at 0.
        if (3 * slot <= 0xFF)
            table[bone] = (GeUInt8)(3 * slot);
    };
    const GeUInt32 numNodes = hierarchy ? (GeUInt32)hierarchy->numNodes : 0;
    if (GpSkinIsSplit(skin))
    {
        // Only indices that both the skin and the hierarchy have are placed, and remap entries of
        // 0xFF are skipped.
        const GeUInt32 bones = std::min(numNodes, skin->numBones);
        for (GeUInt32 i = 0; i < bones; i++)
            if (skin->skinSplitData.matrixRemapIndices[i] != 0xFF)
                place(i, skin->skinSplitData.matrixRemapIndices[i]);
    }
    else if (numNodes > _gpSkinGlobals.platform.maxNumBones)
    {
        // When the hierarchy has more nodes than the palette holds, only used bones get registers.
        // They are packed in usedBoneList order: the i-th used bone gets register 3i.
        GEASSERT(skin->numUsedBones <= _gpSkinGlobals.platform.maxNumBones);
        for (GeUInt32 i = 0; i < skin->numUsedBones; i++)
            place(skin->boneData.usedBoneList[i], i);
    }
    else
        for (GeUInt32 i = 0; i < numNodes && i < 256; i++)
            place(i, i);
}

const D3DVERTEXELEMENT9 *FindElement(const D3DVERTEXELEMENT9 *elements, BYTE usage,
                                     BYTE usageIndex)
{
    // Stops at the end marker, whose Stream is 0xFF, or at capacity. The first match wins, and
    // NULL means the layout lacks the element.
    for (GeUInt32 i = 0; i < SKINMAXELEMENTS && elements[i].Stream != 0xFF; i++)
        if (elements[i].Usage == usage && elements[i].UsageIndex == usageIndex)
            return &elements[i];
    return NULL;
}

BOOL UsesVertexShader(const GpSkin *skin)
{
    // A NULL skin counts as the processor path.
    return skin && skin->platformData.useVertexShader ? TRUE : FALSE;
}

} // namespace
