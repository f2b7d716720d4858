// batristrip.cpp - the default and preprocessing tri-strippers: each strip
// starts at the head of the lowest non-empty bin, from the vertex that best
// faces its free neighbours (with preprocessing, from the best of the three
// tried), and grows forward and then backward.
#include "world/batristrip.h"

#include "world/batristripimpl.h"

static BOOL TriStripStripTris(TriStripRun *run, GeUInt32 preprocess);
static GeUInt32 StartVertex(const TriStripBinEntry *entry);
static GeUInt32 FreeTrianglesOnEdge(const TriStripEdge *edge);

GpMeshHeader *GpBuildMeshGenerateDefaultTriStrip(GpBuildMesh *buildMesh, void *data)
{
    (void)data;
    GECHECK(buildMesh, NULL);
    return TriStripMeshGenerateWith(buildMesh, TriStripStripTris, 0, 1);
}

GpMeshHeader *GpBuildMeshGenerateDefaultIgnoreWindingTriStrip(GpBuildMesh *buildMesh, void *data)
{
    (void)data;
    GECHECK(buildMesh, NULL);
    return TriStripMeshGenerateWith(buildMesh, TriStripStripTris, 0, 0);
}

GpMeshHeader *GpBuildMeshGeneratePreprocessTriStrip(GpBuildMesh *buildMesh, void *data)
{
    (void)data;
    GECHECK(buildMesh, NULL);
    return TriStripMeshGenerateWith(buildMesh, TriStripStripTris, 1, 1);
}

GpMeshHeader *GpBuildMeshGeneratePreprocessIgnoreWindingTriStrip(GpBuildMesh *buildMesh,
                                                                 void *data)
{
    (void)data;
    GECHECK(buildMesh, NULL);
    return TriStripMeshGenerateWith(buildMesh, TriStripStripTris, 1, 0);
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL TriStripStripTris(TriStripRun *run, GeUInt32 preprocess)
{
    GeUInt32 done = 0;
    while (done < run->count)
    {
        if (run->bins[0])
        {
            if (!TriStripEmitIsolated(run, run->bins[0]))
                return FALSE;
            done++;
            continue;
        }
        TriStripBinEntry *start = run->bins[1] ? run->bins[1]
                                  : run->bins[2] ? run->bins[2]
                                                 : run->bins[3];
        GECHECK(start, FALSE);
        GeUInt32 d0 = StartVertex(start);
        GeUInt32 saved = done;
        GeUInt32 best = 0;
        GeUInt32 bestDir = d0;
        BOOL withBackward = FALSE;
        // Trial passes 0 to 2 try the three start vertices; pass 3 commits.
        for (GeUInt32 pass = preprocess ? 0 : 3; pass <= 3; pass++)
        {
            TriStripResetTrials(run);
            GeUInt32 mode = pass + 1;
            GeUInt32 d = pass == 3 ? bestDir : (d0 + pass) % 3;
            GeUInt32 total = saved + 1 + TriStripStartForward(run, start, d, mode);
            withBackward = TriStripEdgeFreeTriangle(start->edges[d], mode) != NULL;
            if (withBackward)
                total += TriStripFollowBackward(run, start, d, mode);
            if (total > best)
            {
                best = total;
                bestDir = d;
            }
            done = total;
        }
        if (!TriStripPushCommitted(run, withBackward))
            return FALSE;
    }
    return TRUE;
}

// The vertex to start from: between two edges with free neighbours when
// there are such, else facing the edges with the most free triangles.
static GeUInt32 StartVertex(const TriStripBinEntry *entry)
{
    GeUInt32 c0 = FreeTrianglesOnEdge(entry->edges[0]);
    GeUInt32 c1 = FreeTrianglesOnEdge(entry->edges[1]);
    GeUInt32 c2 = FreeTrianglesOnEdge(entry->edges[2]);
    if (c2 == 2 && c1 == 2)
        return 1;
    if (c0 == 2 && c2 == 2)
        return 2;
    if (c1 == 2 && c0 == 2)
        return 0;
    if (c0 > c1)
        return c0 > c2 ? 2 : 1;
    return c1 <= c2 ? 1 : 0;
}

// Unused triangles on the edge, the entry's own included.
static GeUInt32 FreeTrianglesOnEdge(const TriStripEdge *edge)
{
    return (edge->tri1 && !edge->tri1->used ? 1u : 0u) + (edge->tri2 && !edge->tri2->used ? 1u : 0u);
}
