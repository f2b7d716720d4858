// batristripfollow.cpp - growing one strip of a run: marking triangles
// used (trial passes and the committing pass, which keeps the bins up to
// date), following free neighbours forward and backward with swaps, and
// pushing the committed strip.
#include "world/batristripimpl.h"

BOOL TriStripEntryFree(const TriStripBinEntry *entry, GeUInt32 mode)
{
    if (!entry)
        return FALSE;
    // Trial modes read trialUsed and the commit mode reads used. A NULL entry is never free, so a
    // missing neighbour ends a follow.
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

// A trial records an entry in trialMarked only the first time it is marked, so the list holds at
// most count entries between resets.
void TriStripMarkTriUsed(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 mode)
{
    GECHECK(entry, );
    if (mode < triSTRIPCOMMITMODE)
    {
        if (!entry->trialUsed)
            run->trialMarked[run->numTrialMarked++] = entry;
        entry->trialUsed = 1;
        return;
    }
    // used is set before the loop, so an edge whose tri2 is this entry never picks the entry
    // itself as a neighbour.
    entry->used = 1;
    entry->trialUsed = 1;
    TriStripBinRemove(run, entry);
    for (TriStripEdge *edge : entry->edges)
    {
        TriStripBinEntry *neighbour = NULL;
        if (edge->tri1 && edge->tri1 != entry && !edge->tri1->used)
            neighbour = edge->tri1;
        else if (edge->tri2 && !edge->tri2->used)
            neighbour = edge->tri2;
        // The entry leaves its bin before adjCount drops, since removal finds the bin head by
        // adjCount. The > 0 guard keeps the 8-bit count from wrapping.
        if (neighbour && neighbour->adjCount > 0)
        {
            TriStripBinRemove(run, neighbour);
            neighbour->adjCount--;
            TriStripBinInsert(run, neighbour);
        }
    }
}

// The strip's last two indices must be the entry edge's vertices. The result is the number of
// triangles added.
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
        // Edge k runs from v[k] to v[k + 1], so the vertex opposite it is v[k + 2], e.g. v[0] for
        // entry edge 1.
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
        // Crossing b, c carries on the strip with one index and no swap, so it is tried first.
        if (exitEdge >= 0 && TriStripEdgeFreeTriangle(next->edges[exitEdge], mode))
        {
            TriStripStripAppend(strip, c);
            edge = next->edges[exitEdge];
            continue;
        }
        int otherEdge = -1;
        for (int k = 0; k < 3 && otherEdge < 0; k++)
            if (k != entryEdge && k != exitEdge)
                otherEdge = k;
        // A swap is taken only when the strip's length before this triangle is even. Otherwise the
        // strip ends with c.
        if (otherEdge >= 0 && TriStripEdgeFreeTriangle(next->edges[otherEdge], mode) &&
            n % 2 == 0)
        {
            // Swap: the strip ends a, b, a, c and goes on across a, c.
            TriStripStripAppend(strip, a);
            TriStripStripAppend(strip, c);
            edge = next->edges[otherEdge];
            continue;
        }
        TriStripStripAppend(strip, c);
        return count;
    }
    return count;
}

BOOL TriStripEmitIsolated(TriStripRun *run, TriStripBinEntry *entry)
{
    TriStripStrip *strip = TriStripStripCreate(3);
    if (!strip)
        return FALSE;
    for (GeUInt16 index : run->triangles[entry->triIndex].vertIndex)
        TriStripStripAppend(strip, index);
    strip->next = run->strips;
    run->strips = strip;
    entry->used = 1;
    entry->trialUsed = 1;
    TriStripBinRemove(run, entry);
    return TRUE;
}

GeUInt32 TriStripStartForward(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 d,
                              GeUInt32 mode)
{
    // The rotation by d: for d = 1 the start is v1, v2, v0, and the follow crosses edge 2 (v2 to
    // v0), the last two indices.
    const GeUInt16 *v = run->triangles[entry->triIndex].vertIndex;
    run->forward.numIndices = 0;
    for (GeUInt32 k = 0; k < 3; k++)
        TriStripStripAppend(&run->forward, v[(d + k) % 3]);
    TriStripMarkTriUsed(run, entry, mode);
    return TriStripFollow(run, &run->forward, entry->edges[(d + 1) % 3], mode);
}

GeUInt32 TriStripFollowBackward(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 d,
                                GeUInt32 mode)
{
    TriStripStrip *backward = &run->backward;
    backward->numIndices = 0;
    // The reversed start v[d + 1], v[d] lies on edge d. The start is already marked, so the free
    // triangle across that edge is its neighbour.
    TriStripStripAppend(backward, run->forward.indices[1]);
    TriStripStripAppend(backward, run->forward.indices[0]);
    GeUInt32 count = TriStripFollow(run, backward, entry->edges[d], mode);
    // An even length keeps the forward part's first triangle at an even
    // position once the backward part is laid in front of it.
    if (backward->numIndices % 2)
        TriStripStripAppend(backward, backward->indices[backward->numIndices - 2]);
    return count;
}

BOOL TriStripPushCommitted(TriStripRun *run, BOOL withBackward)
{
    const TriStripStrip *forward = &run->forward;
    const TriStripStrip *backward = &run->backward;
    // The backward part's first two indices repeat the forward start, so only numIndices - 2 of
    // them are added. For backward f1, f0, x, y and forward f0, f1, f2, the strip is y, x, f0, f1,
    // f2.
    GeUInt32 capacity = forward->numIndices + (withBackward ? backward->numIndices - 2 : 0);
    TriStripStrip *strip = TriStripStripCreate(capacity);
    if (!strip)
        return FALSE;
    if (withBackward)
    {
        for (GeUInt32 i = backward->numIndices - 1; i >= 2; i--)
            TriStripStripAppend(strip, backward->indices[i]);
    }
    TriStripStripAppendAll(strip, forward);
    strip->next = run->strips;
    run->strips = strip;
    return TRUE;
}

void TriStripResetTrials(TriStripRun *run)
{
    for (GeUInt32 i = 0; i < run->numTrialMarked; i++)
        run->trialMarked[i]->trialUsed = run->trialMarked[i]->used;
    run->numTrialMarked = 0;
}
