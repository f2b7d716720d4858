// nodeD3D9AtomicAllInOne.cpp - the atomic node and its default instance and
// reinstance callbacks. Static arrays live in slices of shared managed
// buffers; arrays marked dynamic, and morph targets, live in a dynamic stream
// locked with DISCARD; a reinstance locks only the streams holding changed
// arrays.
#include "world/pipe/p2/d3d9/nodeD3D9AtomicAllInOne.h"

#include <algorithm>
#include <cstring>

#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "geframe.h"
#include "plcore/gedebug.h"
#include "world/baatomic.h"
#include "world/bageomet.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "world/pipe/p2/d3d9/d3d9render.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
// Capacity of the element array; it also bounds the GetDeclaration read on reinstance, and the
// D3DDECL_END terminator is written at index numElements, so the added elements plus one must fit.
constexpr GeUInt32 MAXELEMENTS = 20;
// A pipeline whose pluginId equals this value always gets a static entry, whatever the geometry's
// usage flags.
constexpr GeUInt32 NOTEXTUREPIPEPLUGIN = 0x12E;
// Bits tested against D3DCAPS9: without the DevCaps bit every entry is static, the DevCaps2 bit
// lets stream 1 be a managed slice bound at an offset, and the DeclTypes bit selects DEC3N instead
// of FLOAT3 for normals and tangents.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT_ = 0x10000;
constexpr DWORD D3DDEVCAPS2_STREAMOFFSET_ = 0x1;
constexpr DWORD D3DDTCAPS_DEC3N_ = 0x80;
// Tangents follow positions, normals and texture coordinates.
constexpr GeUInt32 TANGENTSOURCES = 0xFF2;

// The private-data size reserves a GxD3D9AllInOneCallbacks. D3D9AtomicAllInOnePipelineInit fills
// it, and D3D9AtomicAllInOneNode reads it on each call.
GxNodeDefinition atomicAllInOneNode = {
    "nodeD3D9AtomicAllInOne.gvl",
    {D3D9AtomicAllInOneNode, NULL, NULL, D3D9AtomicAllInOnePipelineInit, NULL, NULL, NULL},
    {},
    sizeof(GxD3D9AllInOneCallbacks),
    FALSE,
    0};

BOOL FillStreams(GpAtomic *atomic, GxD3D9ResEntryHeader *header, const D3DVERTEXELEMENT9 *elements,
                 GeUInt32 changeMask);
const D3DVERTEXELEMENT9 *FindElement(const D3DVERTEXELEMENT9 *elements, BYTE usage, BYTE usageIndex);
void SetNormalization(const GeMatrix *matrix);
} // namespace

GxNodeDefinition *GxNodeDefinitionGetD3D9AtomicAllInOne(void)
{
    return &atomicAllInOneNode;
}

// Installs the default callbacks. The node body checks reinstance, lighting and render for NULL
// before calling them, so any of those may be cleared.
BOOL D3D9AtomicAllInOnePipelineInit(GxPipelineNode *node)
{
    GxD3D9AllInOneCallbacks *callbacks = (GxD3D9AllInOneCallbacks *)node->privateData;
    callbacks->instance = D3D9AtomicDefaultInstanceCallback;
    callbacks->reinstance = D3D9AtomicDefaultReinstanceCallback;
    callbacks->lighting = _geD3D9AtomicDefaultLightingCallback;
    callbacks->render = _gxD3D9DefaultRenderCallback;
    return TRUE;
}

// Makes sure the atomic has a current resource entry, building or refreshing it as needed, then
// lights the atomic, sets the world transform and normal renormalisation, and renders.
BOOL D3D9AtomicAllInOneNode(GxPipelineNode *node, const GxNodeBodyParams *params)
{
    GECHECK(NULL != node, FALSE);
    GECHECK(NULL != params, FALSE);
    GpAtomic *atomic = (GpAtomic *)params->data;
    GECHECK(NULL != atomic, FALSE);
    GpGeometry *geometry = atomic->geometry;
    GECHECK(NULL != geometry, FALSE);
    const GxD3D9AllInOneCallbacks *callbacks = (const GxD3D9AllInOneCallbacks *)node->privateData;

    GpMeshHeader *meshHeader = geometry->meshHeader;
    // Empty geometry is not an error: returning TRUE lets the pipeline continue with nothing
    // drawn.
    if (geometry->numVertices < 1 || !meshHeader || meshHeader->meshCount == 0)
        return TRUE;

    const GeUInt32 flags = geometry->flags;
    GeResEntry *entry;
    // Native geometry carries the entry that was read from the stream; it is never reinstanced or
    // rebuilt here.
    if (flags & gpGEOMETRYNATIVEDATA)
    {
        entry = geometry->repEntry;
        if (!entry)
        {
            // A native geometry whose data was never read cannot be rebuilt.
            GEMESSAGE("Native geometry without instance data: not drawn");
            return TRUE;
        }
    }
    else
    {
        // A morphing geometry's vertex data depends on each atomic's interpolator, so its entry
        // hangs off the atomic; otherwise it hangs off the geometry and any atomic using that
        // geometry finds it there.
        const BOOL morphing = geometry->numMorphTargets > 1;
        void *owner = morphing ? (void *)atomic : (void *)geometry;
        GeResEntry **ownerRef = morphing ? &atomic->repEntry : &geometry->repEntry;
        entry = *ownerRef;
        // The entry is reused only while its serial number matches the mesh header's; a mismatch
        // means the meshes changed since instancing, so the old entry is freed and a new one is
        // built.
        if (entry && GxD3D9ResEntryGetHeader(entry)->serialNumber == meshHeader->serialNumber)
        {
            // A morphing atomic goes through reinstance on every frame; the reinstance callback
            // itself decides from the interpolator and the lock marks whether anything is written.
            if (geometry->lockedSinceLastInst || morphing)
            {
                if (callbacks->reinstance &&
                    !callbacks->reinstance(atomic, entry, callbacks->instance))
                {
                    // If the reinstance fails, the entry is freed and the node fails.
                    GeResourcesFreeResEntry(entry);
                    return FALSE;
                }
                // The marks are cleared only after a successful reinstance, so unchanged arrays
                // are not refilled on the next frame.
                atomic->interpolator.flags &= ~gpINTERPOLATORDIRTYINSTANCE;
                geometry->lockedSinceLastInst = 0;
            }
            GeResourcesUseResEntry(entry);
        }
        else
        {
            if (entry)
                GeResourcesFreeResEntry(entry);
            entry = _gxD3D9Instance(atomic, owner, gxD3D9OBJECTATOMIC, ownerRef, meshHeader,
                                    callbacks->instance, (flags & gpGEOMETRYINSTANCEONLY) != 0);
            if (!entry)
                return FALSE;
            // A fresh entry holds every array, so any pending lock marks are already satisfied.
            geometry->lockedSinceLastInst = 0;
        }
    }

    // Instance-only geometry stops after instancing: nothing is lit, transformed or drawn.
    if (flags & gpGEOMETRYINSTANCEONLY)
        return TRUE;
    if (callbacks->lighting)
        callbacks->lighting(atomic);
    // The LTM becomes the world transform, and the same matrix's axes then decide normal
    // renormalisation before rendering.
    GeMatrix *matrix = GeFrameGetLTM(GpAtomicGetFrame(atomic));
    GeD3D9SetTransformWorld(matrix);
    SetNormalization(matrix);
    if (callbacks->render)
        callbacks->render(entry, atomic, gxD3D9OBJECTATOMIC, flags);
    return TRUE;
}

// On a first instance this lays out the declaration, creates the streams and sets each mesh's base
// index, then fills every array. On reinstance it reads the declaration back and refills only the
// arrays locked since the last instance.
BOOL D3D9AtomicDefaultInstanceCallback(void *object, GxD3D9ResEntryHeader *header, BOOL reinstance)
{
    GpAtomic *atomic = (GpAtomic *)object;
    GpGeometry *geometry = atomic->geometry;
    const D3DCAPS9 *caps = GeD3D9GetCaps();
    D3DVERTEXELEMENT9 elements[MAXELEMENTS];
    // In FillStreams, gpGEOMETRYLOCKALL marks a first instance: every created stream is locked,
    // and the arrays are written without checking element flags.
    GeUInt32 changeMask = gpGEOMETRYLOCKALL;

    if (!reinstance)
    {
        header->totalNumVertex = (GeUInt32)geometry->numVertices;
        // Streams from an earlier instancing are released before new ones are created below.
        _geD3D9InstanceStreamsRelease(header);

        GeUInt32 usage = GpD3D9GeometryGetUsageFlags(geometry);
        GxPipeline *ownPipeline = atomic->pipeline;
        // A static entry puts all arrays in one managed stream. It is chosen when nothing changes
        // per frame (under two morph targets and no dynamic usage bits), when the device lacks the
        // DevCaps bit, or for the NOTEXTUREPIPEPLUGIN pipeline.
        const BOOL staticEntry =
            (geometry->numMorphTargets < 2 && !(usage & gpD3D9USAGEDYNAMICMASK)) ||
            !(caps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT_) ||
            (ownPipeline && ownPipeline->pluginId == NOTEXTUREPIPEPLUGIN);
        GeUInt32 lastStream = 0;
        if (!staticEntry)
        {
            if (geometry->numMorphTargets >= 2)
                usage |= gpGEOMETRYLOCKPOSITIONS | gpGEOMETRYLOCKVERTEXNORMALS;
            lastStream = 1;
            _gpD3D9AddDynamicGeometry(geometry);
        }

        const BYTE normalType =
            (caps->DeclTypes & D3DDTCAPS_DEC3N_) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT3;
        GeUInt32 numElements = 0;
        // Puts the element in stream 0 when usage has any bit of dynamicFlags, otherwise in
        // lastStream. Its offset is that stream's stride so far; for example, FLOAT3 positions and
        // FLOAT3 normals in one stream get offsets 0 and 12 and a stride of 24. streamFlag records
        // which lock bit touches the stream.
        auto add = [&](BYTE type, BYTE usageKind, BYTE usageIndex, GeUInt16 streamFlag, GeUInt32 dynamicFlags) {
            const GeUInt32 stream = (usage & dynamicFlags) ? 0 : lastStream;
            GxD3D9VertexStream &target = header->vertexStream[stream];
            elements[numElements++] = {(WORD)stream, (WORD)target.stride, type, D3DDECLMETHOD_DEFAULT,
                                       usageKind, usageIndex};
            target.stride += _gpD3D9VertexDeclarationGetSize(type);
            target.elementFlags |= streamFlag;
        };
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, gpGEOMETRYLOCKPOSITIONS, gpD3D9USAGEDYNAMICPOSITIONS);
        if (geometry->flags & gpGEOMETRYVERTEXNORMALS)
            add(normalType, D3DDECLUSAGE_NORMAL, 0, gpGEOMETRYLOCKVERTEXNORMALS, gpD3D9USAGEDYNAMICNORMALS);
        if (geometry->flags & gpGEOMETRYPRELITCOLOURS)
            add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, gpGEOMETRYLOCKPRELITCOLOURS,
                gpD3D9USAGEDYNAMICPRELIGHT);
        for (GeInt32 i = 0; i < geometry->numTexCoordSets; i++)
            add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, (BYTE)i, (GeUInt16)(gpGEOMETRYLOCKUVSET1 << i),
                gpD3D9USAGEDYNAMICTEXCOORDS1 << i);
        // A tangent needs a UV set to derive from. Its streamFlag of 0 means it never triggers a
        // lock by itself; a dynamic bit among TANGENTSOURCES places it in stream 0.
        if ((usage & gpD3D9USAGETANGENTS) && geometry->numTexCoordSets > 0)
            add(normalType, D3DDECLUSAGE_TANGENT, 0, 0, TANGENTSOURCES);

        // For a dynamic layout whose every array landed in stream 0, stream 1 stays empty and one
        // stream is used. Otherwise a static entry uses one stream and a dynamic entry two.
        const GeUInt32 numStreams = (lastStream == 1 && header->vertexStream[1].stride == 0) ? 1 : lastStream + 1;
        // Orders the elements by stream, then by offset; offsets are distinct within a stream, so
        // the stable sort gives a total order.
        std::stable_sort(elements, elements + numElements, [](const D3DVERTEXELEMENT9 &a, const D3DVERTEXELEMENT9 &b) {
            return D3D9VertexElementSortCB(&a, &b) < 0;
        });
        elements[numElements] = D3DDECL_END();
        // Instancing fails when no declaration object is obtained for the element list.
        if (!_gpD3D9FindVertexDeclaration(elements, &header->vertexDeclaration))
            return FALSE;

        const BOOL streamOffsets = (caps->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET_) != 0;
        for (GeUInt32 s = 0; s < numStreams; s++)
        {
            GxD3D9VertexStream &stream = header->vertexStream[s];
            if (stream.stride == 0)
                continue;
            const GeUInt32 size = header->totalNumVertex * stream.stride;
            // Static entries are managed. In a dynamic entry, stream 0 always gets a dynamic
            // buffer, and stream 1 is a managed slice only when the device can bind streams at an
            // offset.
            stream.managed = (GeUInt8)(staticEntry || (s == 1 && streamOffsets));
            stream.sharedBuffer = FALSE;
            const BOOL created =
                stream.managed ? GeD3D9CreateVertexBuffer(stream.stride, size, &stream.vertexBuffer, &stream.offset)
                               : GeD3D9DynamicVertexBufferCreate(size, &stream.vertexBuffer);
            if (!created)
                return FALSE;
        }

        GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
        // With one stream, the slice offset is folded into baseIndex: an offset of 4800 with
        // stride 24 and minVert 10 gives 200 + 10 = 210. With two streams, the streams are bound
        // at their offsets when the cap allows, so baseIndex is just minVert.
        if (numStreams == 1)
        {
            header->useOffsets = FALSE;
            for (GeUInt32 m = 0; m < header->numMeshes; m++)
                mesh[m].baseIndex = header->vertexStream[0].offset / header->vertexStream[0].stride + mesh[m].minVert;
        }
        else
        {
            header->useOffsets = streamOffsets;
            for (GeUInt32 m = 0; m < header->numMeshes; m++)
                mesh[m].baseIndex = mesh[m].minVert;
        }
        // Without prelit colours no mesh can use vertex alpha; with them, FillStreams sets the
        // flag for each mesh from its colours.
        if (!(geometry->flags & gpGEOMETRYPRELITCOLOURS))
            for (GeUInt32 m = 0; m < header->numMeshes; m++)
                mesh[m].vertexAlpha = FALSE;
    }
    else
    {
        // count starts at the array's capacity and is updated to the number of elements read back.
        UINT count = MAXELEMENTS;
        if (FAILED(header->vertexDeclaration->GetDeclaration(elements, &count)))
            return FALSE;
        // Only the arrays marked as locked since the last instance are refilled.
        changeMask = geometry->lockedSinceLastInst;
    }
    return FillStreams(atomic, header, elements, changeMask);
}

// A non-morphing geometry refills its locked arrays through the given callback. A morphing
// geometry calls the default instance callback directly when the interpolator is dirty or arrays
// were locked, and positions and normals are forced in for that call only.
BOOL D3D9AtomicDefaultReinstanceCallback(void *object, GeResEntry *entry,
                                         GxD3D9AllInOneInstanceCallBack instanceCallback)
{
    GpAtomic *atomic = (GpAtomic *)object;
    GpGeometry *geometry = atomic->geometry;
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(entry);
    if (geometry->numMorphTargets <= 1)
        return instanceCallback ? instanceCallback(atomic, header, TRUE) : TRUE;
    if ((atomic->interpolator.flags & gpINTERPOLATORDIRTYINSTANCE) || geometry->lockedSinceLastInst)
    {
        const GeUInt16 saved = geometry->lockedSinceLastInst;
        geometry->lockedSinceLastInst |= gpGEOMETRYLOCKPOSITIONS | gpGEOMETRYLOCKVERTEXNORMALS;
        const BOOL ok = D3D9AtomicDefaultInstanceCallback(atomic, header, TRUE);
        // The saved marks are restored so the forced bits do not outlive this call; the node body
        // clears the marks afterwards.
        geometry->lockedSinceLastInst = saved;
        return ok;
    }
    return TRUE;
}

// Comparator in qsort style: for example, Stream 0 Offset 12 against Stream 1 Offset 0 gives -1,
// so the element in stream 0 comes first.
int D3D9VertexElementSortCB(const void *a, const void *b)
{
    const D3DVERTEXELEMENT9 *ea = (const D3DVERTEXELEMENT9 *)a, *eb = (const D3DVERTEXELEMENT9 *)b;
    if (ea->Stream != eb->Stream)
        return (int)ea->Stream - (int)eb->Stream;
    return (int)ea->Offset - (int)eb->Offset;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Locks the streams that need writing, writes positions and normals (interpolated when morphing),
// colours, UV sets and tangents into the locked memory, then unlocks. Arrays in streams that were
// not locked are skipped because target returns NULL.
BOOL FillStreams(GpAtomic *atomic, GxD3D9ResEntryHeader *header, const D3DVERTEXELEMENT9 *elements,
                 GeUInt32 changeMask)
{
    GpGeometry *geometry = atomic->geometry;
    const BOOL firstInstance = changeMask == gpGEOMETRYLOCKALL;
    GeUInt8 *locked[2] = {NULL, NULL};
    for (GeUInt32 s = 0; s < 2; s++)
    {
        GxD3D9VertexStream &stream = header->vertexStream[s];
        // After the first instance, a stream is locked only if its elementFlags intersect
        // changeMask.
        if (!stream.vertexBuffer || !(firstInstance || (changeMask & stream.elementFlags)))
            continue;
        DWORD lockFlags = D3DLOCK_NOSYSLOCK;
        if (!stream.managed && !firstInstance)
        {
            // Discarding loses every array of the stream: all are written.
            lockFlags |= D3DLOCK_DISCARD;
            changeMask |= stream.elementFlags;
        }
        if (FAILED(stream.vertexBuffer->Lock(stream.offset, header->totalNumVertex * stream.stride,
                                             (void **)&locked[s], lockFlags)))
        {
            // Unlocks the streams already locked before failing, so no buffer is left locked.
            for (GeUInt32 u = 0; u < s; u++)
                if (locked[u])
                    header->vertexStream[u].vertexBuffer->Unlock();
            return FALSE;
        }
    }

    const GeInt32 count = (GeInt32)header->totalNumVertex;
    // Gives the write address of an element's first vertex, or NULL when the element is absent or
    // its stream was not locked.
    auto target = [&](const D3DVERTEXELEMENT9 *element) -> GeUInt8 * {
        return element && locked[element->Stream] ? locked[element->Stream] + element->Offset : NULL;
    };
    auto strideOf = [&](const D3DVERTEXELEMENT9 *element) {
        return (GeInt32)header->vertexStream[element->Stream].stride;
    };
    const BOOL normals = (geometry->flags & gpGEOMETRYVERTEXNORMALS) != 0;
    const D3DVERTEXELEMENT9 *position = FindElement(elements, D3DDECLUSAGE_POSITION, 0);
    const D3DVERTEXELEMENT9 *normal = normals ? FindElement(elements, D3DDECLUSAGE_NORMAL, 0) : NULL;

    GeInt32 start = 0, end = 0;
    GeReal factor = 0.0f;
    // Only morphing geometry reads the interpolator; other geometry copies target 0 unblended.
    if (geometry->numMorphTargets > 1)
    {
        start = atomic->interpolator.startMorphTarget;
        end = atomic->interpolator.endMorphTarget;
        // Targets outside the geometry read as the first.
        if (start < 0 || end < 0 || start >= geometry->numMorphTargets || end >= geometry->numMorphTargets)
            start = end = 0;
        // For example, a value of 0.5 with a recipScale of 2 gives a factor of 1.0, which lands
        // fully on the end target.
        factor = atomic->interpolator.value * atomic->interpolator.recipScale;
    }
    const GpMorphTarget &from = geometry->morphTargets[start];
    // When blending, positions and normals are written whenever their stream is locked, regardless
    // of changeMask. A copy from a single target honours changeMask.
    if (start != end && factor != 0.0f)
    {
        const GpMorphTarget &to = geometry->morphTargets[end];
        if (GeUInt8 *mem = target(position))
            _gpD3D9VertexDeclarationInstV3dMorph(position->Type, mem, from.verts, to.verts, factor, count,
                                                 strideOf(position));
        if (GeUInt8 *mem = target(normal))
            _gpD3D9VertexDeclarationInstV3dMorph(normal->Type, mem, from.normals, to.normals, factor, count,
                                                 strideOf(normal));
    }
    else
    {
        GeUInt8 *mem = target(position);
        if (mem && (changeMask & gpGEOMETRYLOCKPOSITIONS))
            _gpD3D9VertexDeclarationInstV3d(position->Type, mem, from.verts, count, strideOf(position));
        mem = target(normal);
        if (mem && (changeMask & gpGEOMETRYLOCKVERTEXNORMALS))
            _gpD3D9VertexDeclarationInstV3d(normal->Type, mem, from.normals, count, strideOf(normal));
    }

    if ((geometry->flags & gpGEOMETRYPRELITCOLOURS) && (changeMask & gpGEOMETRYLOCKPRELITCOLOURS))
    {
        const D3DVERTEXELEMENT9 *colour = FindElement(elements, D3DDECLUSAGE_COLOR, 0);
        if (GeUInt8 *mem = target(colour))
        {
            const GeInt32 stride = strideOf(colour);
            GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
            // Colours are written per mesh, starting at the mesh's minVert, and each mesh's
            // vertexAlpha takes the value returned by the colour writer.
            for (GeUInt32 m = 0; m < header->numMeshes; m++)
                mesh[m].vertexAlpha = _gpD3D9VertexDeclarationInstColor(
                    mem + (size_t)mesh[m].minVert * stride, geometry->preLitColours + mesh[m].minVert,
                    (GeInt32)mesh[m].numVertices, stride);
        }
    }

    for (GeInt32 i = 0; i < geometry->numTexCoordSets; i++)
    {
        if (!(changeMask & (gpGEOMETRYLOCKUVSET1 << i)))
            continue;
        const D3DVERTEXELEMENT9 *uv = FindElement(elements, D3DDECLUSAGE_TEXCOORD, (BYTE)i);
        if (GeUInt8 *mem = target(uv))
            _gpD3D9VertexDeclarationInstV2d(uv->Type, mem, (const GeV2d *)geometry->texCoords[i], count,
                                            strideOf(uv));
    }

    const GeUInt32 usage = GpD3D9GeometryGetUsageFlags(geometry);
    // Tangents are recomputed when any source array changed. They use the start target's positions
    // and normals and the last UV set.
    if ((usage & gpD3D9USAGETANGENTS) && geometry->numTexCoordSets > 0 && (changeMask & TANGENTSOURCES))
    {
        const D3DVERTEXELEMENT9 *tangent = FindElement(elements, D3DDECLUSAGE_TANGENT, 0);
        if (GeUInt8 *mem = target(tangent))
            _gpD3D9VertexDeclarationInstTangent(tangent->Type, mem, from.verts, from.normals, NULL,
                                                (const GeV2d *)geometry->texCoords[geometry->numTexCoordSets - 1],
                                                header, strideOf(tangent));
    }

    for (GeUInt32 s = 0; s < 2; s++)
        if (locked[s])
            header->vertexStream[s].vertexBuffer->Unlock();
    return TRUE;
}

const D3DVERTEXELEMENT9 *FindElement(const D3DVERTEXELEMENT9 *elements, BYTE usage, BYTE usageIndex)
{
    // The scan stops at the first UNUSED type, which is the D3DDECL_END terminator, or after 16
    // entries, and asserts when no element matches.
    for (GeUInt32 i = 0; i < 16 && elements[i].Type < D3DDECLTYPE_UNUSED; i++)
        if (elements[i].Usage == usage && elements[i].UsageIndex == usageIndex)
            return &elements[i];
    GEASSERT(FALSE && "declarationIndex < 16");
    return NULL;
}

// Normals need renormalising only when lighting is on and the matrix scales.
void SetNormalization(const GeMatrix *matrix)
{
    DWORD lighting = FALSE;
    GeD3D9GetRenderState(D3DRS_LIGHTING, &lighting);
    BOOL normalize = FALSE;
    // Matrix flags holding geMATRIXIDENTITY or the low bit skip the check, as does disabled
    // lighting.
    if (lighting && !(matrix->flags & (1u | geMATRIXIDENTITY)))
    {
        const GeV3d *axes[3] = {&matrix->right, &matrix->up, &matrix->at};
        for (const GeV3d *axis : axes)
        {
            const GeReal length2 = axis->x * axis->x + axis->y * axis->y + axis->z * axis->z;
            // An axis whose squared length falls outside 0.9 to 1.1 turns renormalisation on; a
            // scale of 1.2 gives 1.44.
            if (length2 < 0.9f || length2 > 1.1f)
                normalize = TRUE;
        }
    }
    // The state is set on every draw, so one atomic's setting never carries over to the next.
    GeD3D9SetRenderState(D3DRS_NORMALIZENORMALS, normalize);
}
} // namespace
