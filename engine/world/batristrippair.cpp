// batristrippair.cpp - the edge pairing of the default and exhaustive
// tri-strippers. An edge a, b pairs with the newest unpaired edge b, a of
// the triangles before it, found one of two ways that find the same edge.
// By vertex: the edges from each vertex are chained, newest first, and the
// chain of b is walked for an unpaired edge to a. That is the quickest way
// while no vertex lies on many of the run's triangles, as in the meshes of
// levels and models; each walk passes at most the triangles on b. A run
// with a vertex on more triangles (the hub of a fan) pairs by key instead:
// the newest unpaired edge of each direction is kept in a key table of both
// vertices, each with a chain of the older ones, so that pairing an edge
// costs the same however many edges its vertices have. Both ways take
// memory for the run's triangles, not for the values of their indices.
#include "world/batristripimpl.h"

#include <cstring>

#include "world/bakeytable.h"
#include "world/bameshop.h"
#include "world/baworldplugin.h"

#define gpTRISTRIPPAIRHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)
// The most triangles on one vertex of a run that pairs by vertex.
#define gpPAIRBYVERTEXMOST 16

// How the run's edges find their partners: a chain head per vertex (at its
// index less the smallest), or a table keyed by both vertices.
struct EdgePairing
{
    GeUInt16 firstIndex;
    GeUInt32 *newestFrom;  // 1 + the place of the newest edge from the vertex
    GpKeyTable unpaired;   // a << 16 | b -> 1 + the newest unpaired edge a, b
};

static BOOL PairingCreate(EdgePairing *pairing, const TriStripRun *run);
static TriStripEdge *AddEdge(TriStripRun *run, EdgePairing *pairing, GeUInt16 a, GeUInt16 b,
                             TriStripBinEntry *entry);

BOOL TriStripPairEdges(TriStripRun *run)
{
    EdgePairing pairing;
    BOOL ok = PairingCreate(&pairing, run);
    for (GeUInt32 i = 0; ok && i < run->count; i++)
    {
        TriStripBinEntry *entry = &run->entries[i];
        const GeUInt16 *v = run->triangles[i].vertIndex;
        for (int k = 0; ok && k < 3; k++)
            ok = (entry->edges[k] = AddEdge(run, &pairing, v[k], v[(k + 1) % 3], entry)) != NULL;
    }
    if (pairing.newestFrom)
        GeFree(pairing.newestFrom);
    _gpKeyTableDestroy(&pairing.unpaired);
    return ok;
}

// ---------------------------------------------------------------------------
// Internal helpers

// By vertex when the indices spread over no more values than four for each
// corner and no vertex lies on more than gpPAIRBYVERTEXMOST triangles; else
// by key. FALSE when memory runs out.
static BOOL PairingCreate(EdgePairing *pairing, const TriStripRun *run)
{
    memset(pairing, 0, sizeof(*pairing));
    GeUInt16 minIndex = 0xFFFF, maxIndex = 0;
    for (GeUInt32 i = 0; i < run->count; i++)
        for (GeUInt16 index : run->triangles[i].vertIndex)
        {
            minIndex = index < minIndex ? index : minIndex;
            maxIndex = index > maxIndex ? index : maxIndex;
        }
    size_t span = (size_t)maxIndex - minIndex + 1;
    if (span <= 4 * 3 * (size_t)run->count)
    {
        pairing->firstIndex = minIndex;
        pairing->newestFrom = (GeUInt32 *)GeCalloc(span, sizeof(GeUInt32), gpTRISTRIPPAIRHINT);
        if (!pairing->newestFrom)
            return FALSE;
        // The triangles on each vertex, counted in the heads for now.
        GeUInt32 most = 0;
        for (GeUInt32 i = 0; i < run->count; i++)
            for (GeUInt16 index : run->triangles[i].vertIndex)
            {
                GeUInt32 on = ++pairing->newestFrom[index - minIndex];
                most = on > most ? on : most;
            }
        if (most <= gpPAIRBYVERTEXMOST)
        {
            memset(pairing->newestFrom, 0, sizeof(GeUInt32) * span);
            return TRUE;
        }
        GeFree(pairing->newestFrom);
        pairing->newestFrom = NULL;
    }
    return _gpKeyTableCreate(&pairing->unpaired, 3 * (size_t)run->count, gpTRISTRIPPAIRHINT);
}

// The newest unpaired edge a, b, now taken off its chain; NULL for none.
static TriStripEdge *TakeUnpaired(TriStripRun *run, EdgePairing *pairing, GeUInt16 a, GeUInt16 b)
{
    if (pairing->newestFrom)
    {
        for (GeUInt32 e = pairing->newestFrom[a - pairing->firstIndex]; e; e = run->edges[e - 1].next)
        {
            _gpMeshOpSteps++;
            TriStripEdge *edge = &run->edges[e - 1];
            if (edge->vert2 == b && !edge->tri2)
                return edge;
        }
        return NULL;
    }
    _gpMeshOpSteps++;
    GeUInt64 *newest = _gpKeyTableFind(&pairing->unpaired, (GeUInt64)a << 16 | b);
    if (!newest || !*newest)
        return NULL;
    TriStripEdge *edge = &run->edges[*newest - 1];
    *newest = edge->next;
    return edge;
}

// The edge a, b of the entry: the newest unpaired edge b, a if there is one
// (now paired with the entry), else a new edge. NULL when the key table
// refuses the new edge (it is made for every edge of the run, so it never
// does).
static TriStripEdge *AddEdge(TriStripRun *run, EdgePairing *pairing, GeUInt16 a, GeUInt16 b,
                             TriStripBinEntry *entry)
{
    TriStripEdge *edge = TakeUnpaired(run, pairing, b, a);
    if (edge)
    {
        edge->tri2 = entry;
        edge->tri1->adjCount++;
        entry->adjCount++;
        return edge;
    }
    // The new edge heads the chain it joins.
    GeUInt32 *newestFrom = NULL;
    GeUInt64 *newestUnpaired = NULL;
    if (pairing->newestFrom)
        newestFrom = &pairing->newestFrom[a - pairing->firstIndex];
    else if (!(newestUnpaired = _gpKeyTableFindOrAdd(&pairing->unpaired, (GeUInt64)a << 16 | b)))
        return NULL;
    edge = &run->edges[run->numEdges++];
    edge->vert1 = a;
    edge->vert2 = b;
    edge->tri1 = entry;
    edge->tri2 = NULL;
    if (newestFrom)
    {
        edge->next = *newestFrom;
        *newestFrom = run->numEdges;
    }
    else
    {
        edge->next = (GeUInt32)*newestUnpaired;
        *newestUnpaired = run->numEdges;
    }
    return edge;
}
