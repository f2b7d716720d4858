// batristripcore.cpp - what the default and exhaustive tri-strippers share:
// the run's records and edge pairing, bins, marking, following, the strips
// they push, the join of a run's strips into one, and the method frame that
// cuts the build mesh into material runs and makes the header.
#include "world/batristripimpl.h"

#include <cstring>

#include "world/bameshop.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

#define gpTRISTRIPHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)

// One material run's result.
struct TriStripRunResult
{
    TriStripStrip *strip;
    GpMaterial *material;
};

static TriStripStrip *StripCreate(GeUInt32 capacity);
static void StripDestroy(TriStripStrip *strip);
static void StripListDestroy(TriStripStrip *list);
static void StripAppend(TriStripStrip *strip, GeUInt16 index);
static void StripAppendAll(TriStripStrip *strip, const TriStripStrip *from);
static void BinRemove(TriStripRun *run, TriStripBinEntry *entry);
static void BinInsert(TriStripRun *run, TriStripBinEntry *entry);
static TriStripEdge *AddEdge(TriStripRun *run, GeUInt16 a, GeUInt16 b, TriStripBinEntry *entry);
static TriStripStrip *TriStripJoin(TriStripStrip **list, GeUInt32 winding);
static GpMeshHeader *MeshFromRuns(const TriStripRunResult *results, GeUInt32 numRuns);

// ---------------------------------------------------------------------------
// The method frame

GpMeshHeader *TriStripMeshGenerateWith(GpBuildMesh *buildMesh, TriStripBuilder builder,
                                       GeUInt32 preprocess, GeUInt32 winding)
{
    GECHECK(buildMesh, NULL);
    GeUInt32 count;
    GpBuildMeshTriangle **sorted = _gpBuildMeshSortTriangles(buildMesh, FALSE, &count);
    if (!sorted)
        return NULL;
    GeUInt32 numRuns = 0;
    for (GeUInt32 start = 0; start < count; start += _gpSortedRunLength(sorted, count, start))
        numRuns++;
    size_t resultBytes = sizeof(TriStripRunResult) * (size_t)numRuns;
    size_t copyBytes = sizeof(GpBuildMeshTriangle) * (size_t)count;
    TriStripRunResult *results = (TriStripRunResult *)GeMalloc(resultBytes, gpTRISTRIPHINT);
    GpBuildMeshTriangle *copy = (GpBuildMeshTriangle *)GeMalloc(copyBytes, gpTRISTRIPHINT);
    GeFreeList *stripFreeList = GeFreeListCreate(
        (GeInt32)sizeof(TriStripStrip), (GeInt32)(buildMesh->numTriangles / 10 + 5),
        (GeInt32)alignof(TriStripStrip), gpTRISTRIPHINT);
    GPMESHGLOBAL(stripFreeList) = stripFreeList;

    // A mesh per run, and the mesh count has 16 bits.
    GEASSERT(numRuns <= 0xFFFF);
    BOOL ok = results && copy && stripFreeList && numRuns <= 0xFFFF;
    if (!results || !copy)
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)(results ? copyBytes : resultBytes));
    GeUInt32 done = 0;
    for (GeUInt32 start = 0; ok && start < count; done++)
    {
        GeUInt32 length = _gpSortedRunLength(sorted, count, start);
        for (GeUInt32 i = 0; i < length; i++)
            copy[i] = *sorted[start + i];
        TriStripRun run;
        ok = TriStripRunCreate(&run, copy, length) && builder(&run, preprocess);
        results[done].strip = ok ? TriStripJoin(&run.strips, winding) : NULL;
        results[done].material = sorted[start]->material;
        ok = ok && results[done].strip;
        TriStripRunDestroy(&run);
        start += length;
    }
    GpMeshHeader *header = ok ? MeshFromRuns(results, numRuns) : NULL;

    for (GeUInt32 r = 0; results && r < done; r++)
        StripDestroy(results[r].strip);
    if (stripFreeList)
        GeFreeListDestroy(stripFreeList);
    GPMESHGLOBAL(stripFreeList) = NULL;
    if (copy)
        GeFree(copy);
    if (results)
        GeFree(results);
    GeFree(sorted);
    return header;
}

// ---------------------------------------------------------------------------
// Run records

BOOL TriStripRunCreate(TriStripRun *run, const GpBuildMeshTriangle *triangles, GeUInt32 count)
{
    memset(run, 0, sizeof(*run));
    run->triangles = triangles;
    run->count = count;
    GeUInt32 maxVertex = 0;
    for (GeUInt32 i = 0; i < count; i++)
        for (int k = 0; k < 3; k++)
            maxVertex = triangles[i].vertIndex[k] > maxVertex ? triangles[i].vertIndex[k]
                                                              : maxVertex;
    run->entries = (TriStripBinEntry *)GeMalloc(sizeof(TriStripBinEntry) * (size_t)count,
                                                gpTRISTRIPHINT);
    run->edges = (TriStripEdge *)GeMalloc(sizeof(TriStripEdge) * 3 * (size_t)count,
                                          gpTRISTRIPHINT);
    run->edgesFromVert = (TriStripEdge **)GeCalloc((size_t)maxVertex + 1, sizeof(TriStripEdge *),
                                                   gpTRISTRIPHINT);
    size_t bufferBytes = sizeof(GeUInt16) * (2 * (size_t)count + 2);
    run->forward.indices = (GeUInt16 *)GeMalloc(bufferBytes, gpTRISTRIPHINT);
    run->backward.indices = (GeUInt16 *)GeMalloc(bufferBytes, gpTRISTRIPHINT);
    if (!run->entries || !run->edges || !run->edgesFromVert || !run->forward.indices ||
        !run->backward.indices)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bufferBytes);
        return FALSE;
    }
    run->forward.capacity = run->backward.capacity = 2 * count + 2;

    // Pairing: an edge meets the newest unpaired edge that runs the other
    // way, so only triangles of consistent winding become neighbours.
    for (GeUInt32 i = 0; i < count; i++)
    {
        TriStripBinEntry *entry = &run->entries[i];
        memset(entry, 0, sizeof(*entry));
        entry->triIndex = i;
        const GeUInt16 *v = triangles[i].vertIndex;
        for (int k = 0; k < 3; k++)
            entry->edges[k] = AddEdge(run, v[k], v[(k + 1) % 3], entry);
    }
    for (GeUInt32 i = 0; i < count; i++)
        BinInsert(run, &run->entries[i]);
    return TRUE;
}

void TriStripRunDestroy(TriStripRun *run)
{
    StripListDestroy(run->strips);
    run->strips = NULL;
    if (run->backward.indices)
        GeFree(run->backward.indices);
    if (run->forward.indices)
        GeFree(run->forward.indices);
    if (run->edgesFromVert)
        GeFree(run->edgesFromVert);
    if (run->edges)
        GeFree(run->edges);
    if (run->entries)
        GeFree(run->entries);
}

// ---------------------------------------------------------------------------
// Marking and following

BOOL TriStripEntryFree(const TriStripBinEntry *entry, GeUInt32 mode)
{
    if (!entry)
        return FALSE;
    return mode < triSTRIPCOMMITMODE ? !entry->trialUsed : !entry->used;
}

TriStripBinEntry *TriStripEdgeFreeTriangle(const TriStripEdge *edge, GeUInt32 mode)
{
    if (!edge)
        return NULL;
    if (TriStripEntryFree(edge->tri1, mode))
        return edge->tri1;
    if (TriStripEntryFree(edge->tri2, mode))
        return edge->tri2;
    return NULL;
}

void TriStripMarkTriUsed(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 mode)
{
    GECHECK(entry, );
    if (mode < triSTRIPCOMMITMODE)
    {
        entry->trialUsed = 1;
        return;
    }
    entry->used = 1;
    BinRemove(run, entry);
    for (TriStripEdge *edge : entry->edges)
    {
        TriStripBinEntry *neighbour = NULL;
        if (edge->tri1 && edge->tri1 != entry && !edge->tri1->used)
            neighbour = edge->tri1;
        else if (edge->tri2 && !edge->tri2->used)
            neighbour = edge->tri2;
        if (neighbour && neighbour->adjCount > 0)
        {
            BinRemove(run, neighbour);
            neighbour->adjCount--;
            BinInsert(run, neighbour);
        }
    }
}

GeUInt32 TriStripFollow(TriStripRun *run, TriStripStrip *strip, TriStripEdge *edge,
                        GeUInt32 mode)
{
    GeUInt32 count = 0;
    while (edge)
    {
        TriStripBinEntry *next = TriStripEdgeFreeTriangle(edge, mode);
        if (!next)
            return count;
        count++;
        TriStripMarkTriUsed(run, next, mode);
        int entryEdge = -1;
        for (int k = 0; k < 3 && entryEdge < 0; k++)
            if (next->edges[k] == edge)
                entryEdge = k;
        GECHECK(entryEdge != -1, count);
        const GeUInt16 *v = run->triangles[next->triIndex].vertIndex;
        GeUInt16 c = v[(entryEdge + 2) % 3];
        GeUInt32 n = strip->numIndices;
        GeUInt16 a = strip->indices[n - 2];
        GeUInt16 b = strip->indices[n - 1];

        // The exit edge joins b and c; the other edge is the first one that
        // is neither the entry nor the exit.
        int exitEdge = -1;
        for (int k = 0; k < 3 && exitEdge < 0; k++)
        {
            GeUInt16 p = v[k], q = v[(k + 1) % 3];
            if (k != entryEdge && ((p == b && q == c) || (p == c && q == b)))
                exitEdge = k;
        }
        if (exitEdge >= 0 && TriStripEdgeFreeTriangle(next->edges[exitEdge], mode))
        {
            StripAppend(strip, c);
            edge = next->edges[exitEdge];
            continue;
        }
        int otherEdge = -1;
        for (int k = 0; k < 3 && otherEdge < 0; k++)
            if (k != entryEdge && k != exitEdge)
                otherEdge = k;
        if (otherEdge >= 0 && TriStripEdgeFreeTriangle(next->edges[otherEdge], mode) &&
            n % 2 == 0)
        {
            // Swap: the strip ends a, b, a, c and goes on across a, c.
            StripAppend(strip, a);
            StripAppend(strip, c);
            edge = next->edges[otherEdge];
            continue;
        }
        StripAppend(strip, c);
        return count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Strips of a run

BOOL TriStripEmitIsolated(TriStripRun *run, TriStripBinEntry *entry)
{
    TriStripStrip *strip = StripCreate(3);
    if (!strip)
        return FALSE;
    for (GeUInt16 index : run->triangles[entry->triIndex].vertIndex)
        StripAppend(strip, index);
    strip->next = run->strips;
    run->strips = strip;
    entry->used = 1;
    entry->trialUsed = 1;
    BinRemove(run, entry);
    return TRUE;
}

GeUInt32 TriStripStartForward(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 d,
                              GeUInt32 mode)
{
    const GeUInt16 *v = run->triangles[entry->triIndex].vertIndex;
    run->forward.numIndices = 0;
    for (GeUInt32 k = 0; k < 3; k++)
        StripAppend(&run->forward, v[(d + k) % 3]);
    TriStripMarkTriUsed(run, entry, mode);
    return TriStripFollow(run, &run->forward, entry->edges[(d + 1) % 3], mode);
}

GeUInt32 TriStripFollowBackward(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 d,
                                GeUInt32 mode)
{
    TriStripStrip *backward = &run->backward;
    backward->numIndices = 0;
    StripAppend(backward, run->forward.indices[1]);
    StripAppend(backward, run->forward.indices[0]);
    GeUInt32 count = TriStripFollow(run, backward, entry->edges[d], mode);
    // An even length keeps the forward part's first triangle at an even
    // position once the backward part is laid in front of it.
    if (backward->numIndices % 2)
        StripAppend(backward, backward->indices[backward->numIndices - 2]);
    return count;
}

BOOL TriStripPushCommitted(TriStripRun *run, BOOL withBackward)
{
    const TriStripStrip *forward = &run->forward;
    const TriStripStrip *backward = &run->backward;
    GeUInt32 capacity = forward->numIndices + (withBackward ? backward->numIndices - 2 : 0);
    TriStripStrip *strip = StripCreate(capacity);
    if (!strip)
        return FALSE;
    if (withBackward)
    {
        for (GeUInt32 i = backward->numIndices - 1; i >= 2; i--)
            StripAppend(strip, backward->indices[i]);
    }
    StripAppendAll(strip, forward);
    strip->next = run->strips;
    run->strips = strip;
    return TRUE;
}

void TriStripResetTrials(TriStripRun *run)
{
    for (GeUInt32 i = 0; i < run->count; i++)
        run->entries[i].trialUsed = run->entries[i].used;
}

// ---------------------------------------------------------------------------
// Internal helpers

static TriStripStrip *StripCreate(GeUInt32 capacity)
{
    TriStripStrip *strip =
        (TriStripStrip *)GeFreeListAlloc(GPMESHGLOBAL(stripFreeList), gpTRISTRIPHINT);
    if (!strip)
        return NULL;
    strip->indices = (GeUInt16 *)GeMalloc(sizeof(GeUInt16) * (size_t)(capacity ? capacity : 1),
                                          gpTRISTRIPHINT);
    if (!strip->indices)
    {
        GeFreeListFree(GPMESHGLOBAL(stripFreeList), strip);
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)(sizeof(GeUInt16) * capacity));
        return NULL;
    }
    strip->numIndices = 0;
    strip->capacity = capacity;
    strip->next = NULL;
    return strip;
}

static void StripDestroy(TriStripStrip *strip)
{
    if (!strip)
        return;
    GeFree(strip->indices);
    GeFreeListFree(GPMESHGLOBAL(stripFreeList), strip);
}

static void StripListDestroy(TriStripStrip *list)
{
    while (list)
    {
        TriStripStrip *next = list->next;
        StripDestroy(list);
        list = next;
    }
}

// Capacities are upper bounds of what a strip can receive.
static void StripAppend(TriStripStrip *strip, GeUInt16 index)
{
    GECHECK(strip->numIndices < strip->capacity, );
    strip->indices[strip->numIndices++] = index;
}

static void StripAppendAll(TriStripStrip *strip, const TriStripStrip *from)
{
    for (GeUInt32 i = 0; i < from->numIndices; i++)
        StripAppend(strip, from->indices[i]);
}

static void BinRemove(TriStripRun *run, TriStripBinEntry *entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else if (run->bins[entry->adjCount] == entry)
        run->bins[entry->adjCount] = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    entry->next = entry->prev = NULL;
}

static void BinInsert(TriStripRun *run, TriStripBinEntry *entry)
{
    entry->prev = NULL;
    entry->next = run->bins[entry->adjCount];
    if (entry->next)
        entry->next->prev = entry;
    run->bins[entry->adjCount] = entry;
}

// The edge a, b of the entry: the newest unpaired edge b, a if there is one
// (now paired with the entry), else a new edge.
static TriStripEdge *AddEdge(TriStripRun *run, GeUInt16 a, GeUInt16 b, TriStripBinEntry *entry)
{
    for (TriStripEdge *edge = run->edgesFromVert[b]; edge; edge = edge->nextFromVert1)
    {
        if (edge->vert2 == a && !edge->tri2)
        {
            edge->tri2 = entry;
            edge->tri1->adjCount++;
            entry->adjCount++;
            return edge;
        }
    }
    TriStripEdge *edge = &run->edges[run->numEdges++];
    edge->vert1 = a;
    edge->vert2 = b;
    edge->tri1 = entry;
    edge->tri2 = NULL;
    edge->nextFromVert1 = run->edgesFromVert[a];
    run->edgesFromVert[a] = edge;
    return edge;
}

// Joins the run's strips, taken in list order, into one with repeated
// indices; with winding on, every strip starts at an even position and so
// keeps its orientation. NULL when memory runs out.
static TriStripStrip *TriStripJoin(TriStripStrip **list, GeUInt32 winding)
{
    GECHECK(list && *list, NULL);
    GeUInt32 capacity = 0;
    for (TriStripStrip *s = *list; s; s = s->next)
        capacity += s->numIndices + 6;
    TriStripStrip *joined = StripCreate(capacity);
    if (!joined)
        return NULL;
    TriStripStrip *first = *list;
    *list = first->next;
    StripAppendAll(joined, first);
    StripDestroy(first);

    while (*list)
    {
        GeUInt32 n = joined->numIndices;
        GeUInt16 last = joined->indices[n - 1];
        GeUInt16 beforeLast = joined->indices[n - 2];
        BOOL even = (n % 2 == 0) || !winding;
        TriStripStrip **at = list;
        while (*at && (*at)->indices[0] != last)
            at = &(*at)->next;
        if (*at)
        {
            if (!even)
                StripAppend(joined, (*at)->indices[0]);
        }
        else
        {
            at = list;
            while (*at && (*at)->indices[0] != beforeLast)
                at = &(*at)->next;
            if (*at)
            {
                BOOL odd = (n % 2 == 1) || !winding;
                StripAppend(joined, (*at)->indices[0]);
                if (!odd)
                    StripAppend(joined, (*at)->indices[0]);
            }
            else
            {
                at = list;
                StripAppend(joined, last);
                StripAppend(joined, (*at)->indices[0]);
                if (!even)
                    StripAppend(joined, (*at)->indices[0]);
            }
        }
        TriStripStrip *s = *at;
        StripAppendAll(joined, s);
        *at = s->next;
        StripDestroy(s);
    }
    return joined;
}

// The header: one strip mesh per run, in run order.
static GpMeshHeader *MeshFromRuns(const TriStripRunResult *results, GeUInt32 numRuns)
{
    GeUInt32 total = 0;
    for (GeUInt32 r = 0; r < numRuns; r++)
        total += results[r].strip->numIndices;
    GpMeshHeader *header = _gpMeshHeaderCreateLaidOut(gpMESHHEADERTRISTRIP, numRuns, total,
                                                      _gpMeshGetNextSerialNumber());
    if (!header)
        return NULL;
    GpMesh *mesh = GpMeshHeaderGetMeshes(header);
    GeUInt16 *next = (GeUInt16 *)(mesh + numRuns);
    for (GeUInt32 r = 0; r < numRuns; r++)
    {
        mesh[r].indices = next;
        mesh[r].numIndices = results[r].strip->numIndices;
        mesh[r].material = results[r].material;
        memcpy(next, results[r].strip->indices, sizeof(GeUInt16) * mesh[r].numIndices);
        next += mesh[r].numIndices;
    }
    return header;
}
