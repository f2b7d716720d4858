// batristripcore.cpp - the frame of the default and exhaustive tri-strip
// methods: the build mesh cut into material runs, each run's records with
// its edge pairing and bins, one builder call and one join per run, and the
// header of one strip mesh per run.
#include "world/batristripimpl.h"

#include <cstring>

#include "world/bameshop.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// Every allocation made with this hint is freed before TriStripMeshGenerateWith returns; only the
// header outlives it.
#define gpTRISTRIPHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)

// One material run's result.
struct TriStripRunResult
{
    // The run's joined strip. It is destroyed once MeshFromRuns has copied its indices, and it is
    // NULL when the run failed.
    TriStripStrip *strip;
    // The material of the run's first sorted triangle. It is recorded even for a failing run.
    GpMaterial *material;
};

static GpMeshHeader *MeshFromRuns(const TriStripRunResult *results, GeUInt32 numRuns);

// Runs are counted first so that results can be sized. Each run then gets its triangles copied
// into one shared buffer, its records built, one builder call and one join. The first failure
// stops the loop, and cleanup covers only the runs entered.
GpMeshHeader *TriStripMeshGenerateWith(GpBuildMesh *buildMesh, TriStripBuilder builder,
                                       GeUInt32 preprocess, GeUInt32 winding)
{
    GECHECK(buildMesh, NULL);
    // Degenerate triangles draw nothing, and the edges they pair would lead
    // strips through them and turn the next real triangle round.
    GeUInt32 count;
    GpBuildMeshTriangle **sorted = _gpBuildMeshSortTriangles(buildMesh, TRUE, &count);
    if (!sorted)
        return NULL;
    // With no triangles left, the shared empty header is returned rather than NULL, and nothing is
    // allocated.
    if (count == 0)
    {
        GeFree(sorted);
        return &gpMeshEmptyHeader;
    }
    GeUInt32 numRuns = 0;
    // Each step advances by the run's length, so this count, like the loop below, needs every run
    // length to be at least 1.
    for (GeUInt32 start = 0; start < count; start += _gpSortedRunLength(sorted, count, start))
        numRuns++;
    size_t resultBytes = sizeof(TriStripRunResult) * (size_t)numRuns;
    size_t copyBytes = sizeof(GpBuildMeshTriangle) * (size_t)count;
    TriStripRunResult *results = (TriStripRunResult *)GeMalloc(resultBytes, gpTRISTRIPHINT);
    GpBuildMeshTriangle *copy = (GpBuildMeshTriangle *)GeMalloc(copyBytes, gpTRISTRIPHINT);
    // The initial block count is numTriangles / 10 + 5, e.g. 100 triangles give 15. GPMESHGLOBAL
    // publishes the free list for the build and is reset to NULL once it is destroyed.
    GeFreeList *stripFreeList = GeFreeListCreate(
        (GeInt32)sizeof(TriStripStrip), (GeInt32)(buildMesh->numTriangles / 10 + 5),
        (GeInt32)alignof(TriStripStrip), gpTRISTRIPHINT);
    GPMESHGLOBAL(stripFreeList) = stripFreeList;

    // A mesh per run, and the mesh count has 16 bits.
    GEASSERT(numRuns <= 0xFFFF);
    BOOL ok = results && copy && stripFreeList && numRuns <= 0xFFFF;
    // The size reported is that of the allocation that failed, checked results first.
    if (!results || !copy)
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)(results ? copyBytes : resultBytes));
    GeUInt32 done = 0;
    // done counts every run entered, a failing one included, and bounds the cleanup loop.
    for (GeUInt32 start = 0; ok && start < count; done++)
    {
        GeUInt32 length = _gpSortedRunLength(sorted, count, start);
        // The copy is sized for all triangles, so any run fits. Entries index it from 0 through
        // triIndex.
        for (GeUInt32 i = 0; i < length; i++)
            copy[i] = *sorted[start + i];
        TriStripRun run;
        // Short-circuit: the builder is not called when creation fails, yet TriStripRunDestroy
        // still runs, because creation zeroes the record first.
        ok = TriStripRunCreate(&run, copy, length) && builder(&run, preprocess);
        // Joining leaves run.strips empty, so TriStripRunDestroy does not free the joined strip.
        results[done].strip = ok ? TriStripJoin(&run.strips, winding) : NULL;
        results[done].material = sorted[start]->material;
        ok = ok && results[done].strip;
        TriStripRunDestroy(&run);
        start += length;
    }
    // MeshFromRuns reads every run's strip, so it is called only when all numRuns succeeded.
    GpMeshHeader *header = ok ? MeshFromRuns(results, numRuns) : NULL;

    // Strips are destroyed only after the header has copied their indices.
    for (GeUInt32 r = 0; results && r < done; r++)
        TriStripStripDestroy(results[r].strip);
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
    // Zeroing first lets TriStripRunDestroy free a half-made run: unallocated pointers are NULL.
    // It also starts the bins, strips and numTrialMarked empty.
    memset(run, 0, sizeof(*run));
    run->triangles = triangles;
    run->count = count;
    run->entries = (TriStripBinEntry *)GeMalloc(sizeof(TriStripBinEntry) * (size_t)count,
                                                gpTRISTRIPHINT);
    run->edges = (TriStripEdge *)GeMalloc(sizeof(TriStripEdge) * 3 * (size_t)count,
                                          gpTRISTRIPHINT);
    // A strip start takes 3 indices and each followed triangle at most 2 (a swap). The backward
    // part adds one for padding, so 2 x count + 2 covers both buffers, e.g. 10 for 4 triangles.
    size_t bufferBytes = sizeof(GeUInt16) * (2 * (size_t)count + 2);
    run->forward.indices = (GeUInt16 *)GeMalloc(bufferBytes, gpTRISTRIPHINT);
    run->backward.indices = (GeUInt16 *)GeMalloc(bufferBytes, gpTRISTRIPHINT);
    run->trialMarked = (TriStripBinEntry **)GeMalloc(sizeof(TriStripBinEntry *) * (size_t)count,
                                                     gpTRISTRIPHINT);
    if (!run->entries || !run->edges || !run->forward.indices || !run->backward.indices ||
        !run->trialMarked)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bufferBytes);
        return FALSE;
    }
    run->forward.capacity = run->backward.capacity = 2 * count + 2;
    for (GeUInt32 i = 0; i < count; i++)
    {
        TriStripBinEntry *entry = &run->entries[i];
        memset(entry, 0, sizeof(*entry));
        entry->triIndex = i;
    }
    // Bins are filled only after pairing, because an entry goes into the bin of its adjCount.
    if (!TriStripPairEdges(run))
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)(sizeof(GeUInt32) * 3 * (size_t)count));
        return FALSE;
    }
    for (GeUInt32 i = 0; i < count; i++)
        TriStripBinInsert(run, &run->entries[i]);
    return TRUE;
}

void TriStripRunDestroy(TriStripRun *run)
{
    // This frees strips never joined, as after a builder failure.
    TriStripStripListDestroy(run->strips);
    run->strips = NULL;
    if (run->trialMarked)
        GeFree(run->trialMarked);
    if (run->backward.indices)
        GeFree(run->backward.indices);
    if (run->forward.indices)
        GeFree(run->forward.indices);
    if (run->edges)
        GeFree(run->edges);
    if (run->entries)
        GeFree(run->entries);
}

void TriStripBinRemove(TriStripRun *run, TriStripBinEntry *entry)
{
    // Only a head has prev NULL, so the bin head changes only when it is this entry. An entry in
    // no bin is left as it is, which makes a second removal harmless. adjCount must be unchanged
    // since the insert, or the wrong bin head is touched.
    if (entry->prev)
        entry->prev->next = entry->next;
    else if (run->bins[entry->adjCount] == entry)
        run->bins[entry->adjCount] = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    entry->next = entry->prev = NULL;
}

// Pushes at the head without unlinking, so the caller removes the entry first if it is in a bin.
void TriStripBinInsert(TriStripRun *run, TriStripBinEntry *entry)
{
    entry->prev = NULL;
    entry->next = run->bins[entry->adjCount];
    if (entry->next)
        entry->next->prev = entry;
    run->bins[entry->adjCount] = entry;
}

// ---------------------------------------------------------------------------
// Internal helpers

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
    // The index arrays follow the numRuns mesh records in the same block. For runs of 5 and 7
    // indices, run 1's indices start 5 after run 0's.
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
