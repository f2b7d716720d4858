// batristrippair.cpp - the edge pairing of the default and exhaustive
// tri-strippers. An edge a, b pairs with the newest unpaired edge b, a of
// the triangles before it, found one of two ways that find the same edge.
// By vertex: the edges from each vertex are chained, newest first, and the
// chain of b is walked for an unpaired edge to a. That is the quickest way
// while no vertex lies on many of the run's triangles, as in the meshes of
// levels and models. A walk longer than gpPAIRBYVERTEXMOST edges means a
// vertex on many triangles (the hub of a fan), where walking would cost the
// square of those triangles: the pairing then starts again by key, the
// newest unpaired edge of each direction kept in a key table of both
// vertices, each with a chain of the older ones, so that pairing an edge
// costs the same however many edges its vertices have. The walks given up
// cost at most gpPAIRBYVERTEXMOST steps for each edge before them. Both
// ways take memory for the run's triangles, not for the values of their
// indices.
#include "world/batristripimpl.h"

#include <cstring>

#include "world/bakeytable.h"
#include "world/bameshop.h"
#include "world/baworldplugin.h"

#define gpTRISTRIPPAIRHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)
// The longest walk of a pairing by vertex.
#define gpPAIRBYVERTEXMOST 16

// How the run's edges find their partners: a chain head per vertex (at its
// index less the smallest), or a table keyed by both vertices.
struct EdgePairing
{
    GeUInt16 firstIndex;
    GeUInt32 *newestFrom;  // 1 + the place of the newest edge from the vertex
    GpKeyTable unpaired;   // a << 16 | b -> 1 + the newest unpaired edge a, b
    GeUInt64 steps;        // edges walked, keys looked up
    BOOL walkTooLong;      // a walk by vertex passed gpPAIRBYVERTEXMOST edges
};

static BOOL PairAll(TriStripRun *run, EdgePairing *pairing);
static BOOL PairingCreate(EdgePairing *pairing, const TriStripRun *run, BOOL byVertex);
static TriStripEdge *AddEdge(TriStripRun *run, EdgePairing *pairing, GeUInt16 a, GeUInt16 b,
                             TriStripBinEntry *entry);

BOOL TriStripPairEdges(TriStripRun *run)
{
    EdgePairing pairing;
    BOOL ok = PairingCreate(&pairing, run, TRUE) && PairAll(run, &pairing);
    if (!ok && pairing.walkTooLong)
    {
        if (pairing.newestFrom)
            GeFree(pairing.newestFrom);
        _gpMeshOpSteps += pairing.steps;
        ok = PairingCreate(&pairing, run, FALSE) && PairAll(run, &pairing);
    }
    _gpMeshOpSteps += pairing.steps;
    if (pairing.newestFrom)
        GeFree(pairing.newestFrom);
    _gpKeyTableDestroy(&pairing.unpaired);
    return ok;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Pairs every edge of the run from scratch. FALSE when the key table
// refuses an edge (it is made for every edge of the run, so it never does)
// or a walk by vertex is too long.
static BOOL PairAll(TriStripRun *run, EdgePairing *pairing)
{
    run->numEdges = 0;
    for (GeUInt32 i = 0; i < run->count; i++)
        run->entries[i].adjCount = 0;
    for (GeUInt32 i = 0; i < run->count; i++)
    {
        TriStripBinEntry *entry = &run->entries[i];
        const GeUInt16 *v = run->triangles[i].vertIndex;
        for (int k = 0; k < 3; k++)
            if (!(entry->edges[k] = AddEdge(run, pairing, v[k], v[(k + 1) % 3], entry)))
                return FALSE;
    }
    return TRUE;
}

// By vertex when asked and the indices spread over no more values than
// four for each corner; else by key. FALSE when memory runs out.
static BOOL PairingCreate(EdgePairing *pairing, const TriStripRun *run, BOOL byVertex)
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
    if (byVertex && span <= 4 * 3 * (size_t)run->count)
    {
        pairing->firstIndex = minIndex;
        pairing->newestFrom = (GeUInt32 *)GeCalloc(span, sizeof(GeUInt32), gpTRISTRIPPAIRHINT);
        return pairing->newestFrom != NULL;
    }
    return _gpKeyTableCreate(&pairing->unpaired, 3 * (size_t)run->count, gpTRISTRIPPAIRHINT);
}

// The newest unpaired edge a, b, now taken off its chain; NULL for none.
static TriStripEdge *TakeUnpaired(TriStripRun *run, EdgePairing *pairing, GeUInt16 a, GeUInt16 b)
{
    if (pairing->newestFrom)
    {
        GeUInt32 walked = 0;
        for (GeUInt32 e = pairing->newestFrom[a - pairing->firstIndex]; e; e = run->edges[e - 1].next)
        {
            TriStripEdge *edge = &run->edges[e - 1];
            if (edge->vert2 == b && !edge->tri2)
            {
                pairing->steps += walked + 1;
                return edge;
            }
            if (++walked > gpPAIRBYVERTEXMOST)
            {
                pairing->walkTooLong = TRUE;
                break;
            }
        }
        pairing->steps += walked;
        return NULL;
    }
    pairing->steps++;
    GeUInt64 *newest = _gpKeyTableFind(&pairing->unpaired, (GeUInt64)a << 16 | b);
    if (!newest || !*newest)
        return NULL;
    TriStripEdge *edge = &run->edges[*newest - 1];
    *newest = edge->next;
    return edge;
}

// The edge a, b of the entry: the newest unpaired edge b, a if there is one
// (now paired with the entry), else a new edge. NULL when the key table
// refuses the new edge or the walk is too long.
static TriStripEdge *AddEdge(TriStripRun *run, EdgePairing *pairing, GeUInt16 a, GeUInt16 b,
                             TriStripBinEntry *entry)
{
    TriStripEdge *edge = TakeUnpaired(run, pairing, b, a);
    if (pairing->walkTooLong)
        return NULL;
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
