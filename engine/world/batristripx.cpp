// batristripx.cpp - the exhaustive tri-stripper: before each strip it tries
// every triangle with free neighbours from each of its vertices, forward
// only, and commits the start whose strip scores best (longer strips, then
// fewer swaps).
#include "world/batristrip.h"

#include "world/batristripimpl.h"

static GpMeshHeader *BuildMeshGenerateExhaustiveTriStrip(GpBuildMesh *buildMesh, void *data,
                                                         GeUInt32 winding);
static BOOL ExhaustiveStripTris(TriStripRun *run, GeUInt32 preprocess);

GpMeshHeader *GpBuildMeshGenerateExhaustiveTriStrip(GpBuildMesh *buildMesh, void *data)
{
    GECHECK(buildMesh, NULL);
    return BuildMeshGenerateExhaustiveTriStrip(buildMesh, data, 1);
}

GpMeshHeader *GpBuildMeshGenerateExhaustiveIgnoreWindingTriStrip(GpBuildMesh *buildMesh,
                                                                 void *data)
{
    GECHECK(buildMesh, NULL);
    return BuildMeshGenerateExhaustiveTriStrip(buildMesh, data, 0);
}

// ---------------------------------------------------------------------------
// Internal helpers

static GpMeshHeader *BuildMeshGenerateExhaustiveTriStrip(GpBuildMesh *buildMesh, void *data,
                                                         GeUInt32 winding)
{
    (void)data;
    GECHECK(buildMesh, NULL);
    return TriStripMeshGenerateWith(buildMesh, ExhaustiveStripTris, 0, winding);
}

static BOOL ExhaustiveStripTris(TriStripRun *run, GeUInt32 preprocess)
{
    (void)preprocess;
    const GeUInt32 trialMode = 1;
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
        // The score of t triangles with s swaps is t - 2 - s; ties keep the
        // first candidate (bin 1 to 3, each from its head, vertex 0 to 2).
        GeInt32 bestScore = INT32_MIN;
        TriStripBinEntry *bestTri = NULL;
        GeUInt32 bestVertex = 0;
        for (int b = 1; b <= 3; b++)
        {
            for (TriStripBinEntry *entry = run->bins[b]; entry; entry = entry->next)
            {
                for (GeUInt32 d = 0; d < 3; d++)
                {
                    TriStripResetTrials(run);
                    GeUInt32 forwardCount = TriStripStartForward(run, entry, d, trialMode);
                    GeInt32 score =
                        2 * (GeInt32)(forwardCount + 1) - (GeInt32)run->forward.numIndices;
                    if (score > bestScore)
                    {
                        bestScore = score;
                        bestTri = entry;
                        bestVertex = d;
                    }
                }
            }
        }
        GECHECK(bestTri, FALSE);
        done += 1 + TriStripStartForward(run, bestTri, bestVertex, triSTRIPCOMMITMODE);
        BOOL withBackward =
            TriStripEdgeFreeTriangle(bestTri->edges[bestVertex], triSTRIPCOMMITMODE) != NULL;
        if (withBackward)
            done += TriStripFollowBackward(run, bestTri, bestVertex, triSTRIPCOMMITMODE);
        if (!TriStripPushCommitted(run, withBackward))
            return FALSE;
    }
    return TRUE;
}
