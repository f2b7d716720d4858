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

// What a pairing reports.
enum PairResult
{
    PAIRED,
    PAIRBYKEY,        // by vertex would cost too much: the indices spread too wide,
                      // or a walk passed gpPAIRBYVERTEXMOST edges
    PAIRFAILED        // memory ran out, or the key table refused an edge
};

static void PairingReset(TriStripRun *run);
static PairResult PairByVertex(TriStripRun *run);
static PairResult PairByKey(TriStripRun *run);

BOOL TriStripPairEdges(TriStripRun *run)
{
    PairResult result = PairByVertex(run);
    if (result == PAIRBYKEY)
    {
        PairingReset(run);
        result = PairByKey(run);
    }
    return result == PAIRED;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Undoes a pairing given up: no edges, no neighbours.
static void PairingReset(TriStripRun *run)
{
    run->numEdges = 0;
    for (GeUInt32 i = 0; i < run->count; i++)
        run->entries[i].adjCount = 0;
}

// The edge now shared by the entry, whose triangle runs along it the other
// way.
static TriStripEdge *Pair(TriStripEdge *edge, TriStripBinEntry *entry)
{
    edge->tri2 = entry;
    edge->tri1->adjCount++;
    entry->adjCount++;
    return edge;
}

// A new unpaired edge a, b of the entry, heading the chain whose head was
// next.
static TriStripEdge *NewEdge(TriStripRun *run, GeUInt16 a, GeUInt16 b, TriStripBinEntry *entry,
                             GeUInt32 next)
{
    TriStripEdge *edge = &run->edges[run->numEdges++];
    edge->vert1 = a;
    edge->vert2 = b;
    edge->tri1 = entry;
    edge->tri2 = NULL;
    edge->next = next;
    return edge;
}

// The run's smallest and largest vertex index.
static size_t IndexSpan(const TriStripRun *run, GeUInt16 *minIndex)
{
    GeUInt16 least = 0xFFFF, most = 0;
    for (GeUInt32 i = 0; i < run->count; i++)
        for (GeUInt16 index : run->triangles[i].vertIndex)
        {
            least = index < least ? index : least;
            most = index > most ? index : most;
        }
    *minIndex = least;
    return (size_t)most - least + 1;
}

// Gives the entry its edge a, b (its k-th) by walking the chain of b for
// the newest unpaired edge b, a. FALSE when the walk passes
// gpPAIRBYVERTEXMOST edges.
static inline BOOL AddEdgeByVertex(TriStripRun *run, GeUInt32 *newestFrom, GeUInt16 firstIndex,
                            TriStripBinEntry *entry, int k, GeUInt16 a, GeUInt16 b,
                            GeUInt64 *steps)
{
    TriStripEdge *edges = run->edges;
    GeUInt32 e = newestFrom[b - firstIndex];
    GeUInt32 walked = 0;
    while (e && (edges[e - 1].vert2 != a || edges[e - 1].tri2) && walked < gpPAIRBYVERTEXMOST)
    {
        e = edges[e - 1].next;
        walked++;
    }
    *steps += walked;
    if (!e)
    {
        GeUInt32 *newest = &newestFrom[a - firstIndex];
        entry->edges[k] = NewEdge(run, a, b, entry, *newest);
        *newest = run->numEdges;
        return TRUE;
    }
    if (edges[e - 1].vert2 != a || edges[e - 1].tri2)
        return FALSE;
    entry->edges[k] = Pair(&edges[e - 1], entry);
    return TRUE;
}

// By vertex, when the indices spread over no more values than four for each
// corner (else, and when a walk grows too long, the caller undoes what was
// paired and pairs by key). The entries come with no edges.
static PairResult PairByVertex(TriStripRun *run)
{
    GeUInt16 firstIndex;
    size_t span = IndexSpan(run, &firstIndex);
    if (span > 4 * 3 * (size_t)run->count)
        return PAIRBYKEY;
    // Per vertex (at its index less the smallest): 1 + the place of the
    // newest edge from it.
    GeUInt32 *newestFrom = (GeUInt32 *)GeCalloc(span, sizeof(GeUInt32), gpTRISTRIPPAIRHINT);
    if (!newestFrom)
        return PAIRFAILED;
    GeUInt64 steps = 0;
    BOOL ok = TRUE;
    for (GeUInt32 i = 0; i < run->count && ok; i++)
    {
        TriStripBinEntry *entry = &run->entries[i];
        const GeUInt16 *v = run->triangles[i].vertIndex;
        ok = AddEdgeByVertex(run, newestFrom, firstIndex, entry, 0, v[0], v[1], &steps) &&
             AddEdgeByVertex(run, newestFrom, firstIndex, entry, 1, v[1], v[2], &steps) &&
             AddEdgeByVertex(run, newestFrom, firstIndex, entry, 2, v[2], v[0], &steps);
    }
    _gpMeshOpSteps += steps;
    GeFree(newestFrom);
    return ok ? PAIRED : PAIRBYKEY;
}

// By key: the newest unpaired edge of each direction in a key table of both
// vertices, each with a chain of the older ones.
static PairResult PairByKey(TriStripRun *run)
{
    GpKeyTable unpaired;  // a << 16 | b -> 1 + the place of the newest unpaired edge a, b
    if (!_gpKeyTableCreate(&unpaired, 3 * (size_t)run->count, gpTRISTRIPPAIRHINT))
        return PAIRFAILED;
    PairResult result = PAIRED;
    for (GeUInt32 i = 0; i < run->count && result == PAIRED; i++)
    {
        TriStripBinEntry *entry = &run->entries[i];
        const GeUInt16 *v = run->triangles[i].vertIndex;
        for (int k = 0; k < 3 && result == PAIRED; k++)
        {
            GeUInt16 a = v[k], b = v[k == 2 ? 0 : k + 1];
            _gpMeshOpSteps++;
            GeUInt64 *reverse = _gpKeyTableFind(&unpaired, (GeUInt64)b << 16 | a);
            if (reverse && *reverse)
            {
                TriStripEdge *edge = &run->edges[*reverse - 1];
                *reverse = edge->next;
                entry->edges[k] = Pair(edge, entry);
                continue;
            }
            // The table is made for every edge of the run, so it never
            // refuses one.
            GeUInt64 *newest = _gpKeyTableFindOrAdd(&unpaired, (GeUInt64)a << 16 | b);
            if (!newest)
            {
                result = PAIRFAILED;
                break;
            }
            entry->edges[k] = NewEdge(run, a, b, entry, (GeUInt32)*newest);
            *newest = run->numEdges;
        }
    }
    _gpKeyTableDestroy(&unpaired);
    return result;
}
