// batristripimpl.h - the working records shared by the default and the
// exhaustive tri-strippers: one bin entry per triangle of a material run,
// the directed edges that pair triangles of consistent winding, bins of
// entries by number of free neighbours, strips under construction, and the
// marking, following, pushing and joining that both strippers use.
#ifndef BATRISTRIPIMPL_H
#define BATRISTRIPIMPL_H

#include "world/bamesh.h"

struct TriStripEdge;

struct TriStripBinEntry
{
    GeUInt32 triIndex;
    TriStripEdge *edges[3]; // edge k runs from vertIndex[k] to vertIndex[k + 1]
    TriStripBinEntry *next; // in the bin that holds the entry
    TriStripBinEntry *prev;
    GeUInt32 used;          // in an emitted strip
    GeUInt32 trialUsed;     // taken by the current trial pass
    GeUInt8 adjCount;       // paired neighbours not used, 0 to 3
};

// A directed edge; the triangle that runs along it the other way shares it.
struct TriStripEdge
{
    GeUInt16 vert1;
    GeUInt16 vert2;
    TriStripBinEntry *tri1; // the creating triangle
    TriStripBinEntry *tri2; // the paired one, NULL while unpaired
    // The next older edge of the edge's chain, as 1 + its place in the
    // run's edges, 0 for none: of the edges from vert1 when edges pair by
    // vertex, of the unpaired edges vert1, vert2 when they pair by key.
    GeUInt32 next;
};

struct TriStripStrip
{
    GeUInt16 *indices;
    GeUInt32 numIndices;
    GeUInt32 capacity;
    TriStripStrip *next; // in a run's strip list, newest first
};

// Passes 1 to 3 are trials (trialUsed), pass 4 commits (used) and keeps the
// bins up to date.
#define triSTRIPCOMMITMODE 4

// Everything one material run is stripped with.
struct TriStripRun
{
    const GpBuildMeshTriangle *triangles;
    GeUInt32 count;
    TriStripBinEntry *entries;
    TriStripEdge *edges;
    GeUInt32 numEdges;
    TriStripBinEntry *bins[4];
    TriStripStrip forward;  // trial and commit buffers, 2 x count + 2 each
    TriStripStrip backward;
    TriStripStrip *strips;  // the run's finished strips, newest first
    // The entries the trial passes marked since the last reset: a reset
    // clears only these, so stripping stays linear in the run's triangles.
    TriStripBinEntry **trialMarked;
    GeUInt32 numTrialMarked;
};

// Builds the run's strips; FALSE when memory runs out.
typedef BOOL (*TriStripBuilder)(TriStripRun *run, GeUInt32 preprocess);

// The whole method: material runs, one builder call and one join per run,
// the header. NULL when memory runs out (nothing left allocated).
GpMeshHeader *TriStripMeshGenerateWith(GpBuildMesh *buildMesh, TriStripBuilder builder,
                                       GeUInt32 preprocess, GeUInt32 winding);

// The run's entries, paired edges, bins and buffers; FALSE when memory runs
// out (what was made is freed by TriStripRunDestroy).
BOOL TriStripRunCreate(TriStripRun *run, const GpBuildMeshTriangle *triangles, GeUInt32 count);
// Gives each entry its three edges, each paired with the newest unpaired
// edge of an earlier triangle that runs the other way, so that only
// triangles of consistent winding become neighbours. FALSE when memory runs
// out.
BOOL TriStripPairEdges(TriStripRun *run);
void TriStripRunDestroy(TriStripRun *run);

BOOL TriStripEntryFree(const TriStripBinEntry *entry, GeUInt32 mode);
// The free triangle across the edge for the mode, or NULL.
TriStripBinEntry *TriStripEdgeFreeTriangle(const TriStripEdge *edge, GeUInt32 mode);
void TriStripMarkTriUsed(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 mode);
GeUInt32 TriStripFollow(TriStripRun *run, TriStripStrip *strip, TriStripEdge *edge,
                        GeUInt32 mode);

// Emits a bin-0 triangle as a strip of its own; FALSE when memory runs out.
BOOL TriStripEmitIsolated(TriStripRun *run, TriStripBinEntry *entry);
// Starts the forward buffer at the entry's vertex d, marks the entry and
// follows forward: the number of triangles added after the entry.
GeUInt32 TriStripStartForward(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 d,
                              GeUInt32 mode);
// Follows backward from the forward start's edge d into the backward buffer,
// made even in length: the number of triangles added.
GeUInt32 TriStripFollowBackward(TriStripRun *run, TriStripBinEntry *entry, GeUInt32 d,
                                GeUInt32 mode);
// Pushes the committed strip: the backward part reversed (when there is
// one) in front of the forward buffer. FALSE when memory runs out.
BOOL TriStripPushCommitted(TriStripRun *run, BOOL withBackward);
// Sets trialUsed back to used for every entry a trial marked.
void TriStripResetTrials(TriStripRun *run);

// Bins: an entry is in the bin of its adjCount, at the head once inserted.
void TriStripBinRemove(TriStripRun *run, TriStripBinEntry *entry);
void TriStripBinInsert(TriStripRun *run, TriStripBinEntry *entry);

// Strip records with room for capacity indices (an upper bound of what they
// receive); NULL with E_GE_NOMEM.
TriStripStrip *TriStripStripCreate(GeUInt32 capacity);
void TriStripStripDestroy(TriStripStrip *strip);
void TriStripStripListDestroy(TriStripStrip *list);
void TriStripStripAppend(TriStripStrip *strip, GeUInt16 index);
void TriStripStripAppendAll(TriStripStrip *strip, const TriStripStrip *from);
// Joins the list's strips into one (the list is left empty); with winding
// on, every strip starts at an even position and keeps its orientation.
// NULL when memory runs out.
TriStripStrip *TriStripJoin(TriStripStrip **list, GeUInt32 winding);

#endif
