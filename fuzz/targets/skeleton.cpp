// Skeletons: a frame's hierarchical-animation extension read into a new
// frame, written back and read again (the two must agree); an accepted
// hierarchy must give every sub-hierarchy and update its matrices without an
// assertion. Memory and file streams must agree.
#include <cstdio>

#include "plugin/hanim/gphanim.h"
#include "support/fuzztarget.h"

// The extension's length, which the frame's extension chunk would give.
static GeInt32 inputLength = 0;

static GeInt32 Offset(void)
{
    return GeFrameGetPluginOffset(gpHANIMPLUGINID);
}

static std::string DescribeFrame(GeFrame *frame)
{
    std::string text = "id " + std::to_string(GpHAnimFrameGetID(frame));
    const GpHAnimHierarchy *h = GpHAnimFrameGetHierarchy(frame);
    if (!h)
        return text;
    char entry[64];
    snprintf(entry, sizeof(entry), ", %d nodes, flags %x, keys %d:", h->numNodes, h->flags,
             h->currentAnim->maxInterpKeyFrameSize);
    text += entry;
    for (GeInt32 i = 0; i < h->numNodes; i++)
    {
        snprintf(entry, sizeof(entry), " %d/%d/%d", h->pNodeInfo[i].nodeID,
                 h->pNodeInfo[i].nodeIndex, h->pNodeInfo[i].flags);
        text += entry;
    }
    return text;
}

// As the extension chunk writes it: nothing when the size is 0.
static FuzzBytes WriteFrame(GeFrame *frame)
{
    const GeInt32 size = HAnimSize(frame, Offset(), 0);
    if (size == 0)
        return FuzzBytes();
    GeStream *stream = FuzzOpenWriter();
    if (!HAnimWrite(stream, size, frame, Offset(), 0))
        abort();
    return FuzzTakeWritten(stream);
}

static void CheckRoundTrip(GeFrame *frame, const std::string &description)
{
    const FuzzBytes bytes = WriteFrame(frame);
    if ((GeInt32)bytes.size() != HAnimSize(frame, Offset(), 0))
        abort();
    GeFrame *copy = GeFrameCreate();
    GeStream *stream = FuzzOpenReader(bytes.data(), bytes.size());
    // A frame with no id and no hierarchy writes nothing and reads nothing.
    if (!bytes.empty() && !HAnimRead(stream, (GeInt32)bytes.size(), copy, Offset(), 0))
        abort();
    FuzzCloseStream(stream);
    if (DescribeFrame(copy) != description)
        abort();
    GeFrameDestroy(copy);
}

// Every node but the first starts a sub-hierarchy; the update runs on a
// pose of identity rotations.
static void Exercise(GpHAnimHierarchy *h)
{
    for (GeInt32 start = 1; start < h->numNodes; start++)
    {
        GpHAnimHierarchy *sub = GpHAnimHierarchyCreateSubHierarchy(h, start, 0, -1);
        if (!sub)
            abort();
        GpHAnimHierarchyDestroy(sub);
    }
    if (!GpHAnimHierarchySetKeyFrameCallBacks(h, gpHANIMSTDKEYFRAMETYPEID))
        abort();
    for (GeInt32 i = 0; i < h->numNodes; i++)
    {
        GpHAnimInterpFrame *node = (GpHAnimInterpFrame *)_gtAnimInterpFrame(h->currentAnim, i);
        GtQuatInit(&node->q, 0, 0, 0, 1);
        node->t = {(GeReal)i, 0, 0};
    }
    // Frames-only updates need a frame above the skeleton's; local space
    // there is not allowed.
    if (!(h->flags & gpHANIMHIERARCHYNOMATRIXARRAY) ||
        !(h->flags & gpHANIMHIERARCHYLOCALSPACEMATRICES))
        if (!GpHAnimHierarchyUpdateMatrices(h))
            abort();
}

static std::string ReadSkeleton(GeStream *stream)
{
    GeFrame *frame = GeFrameCreate();
    if (!HAnimRead(stream, inputLength, frame, Offset(), 0))
    {
        GeFrameDestroy(frame);
        return "refused";
    }
    const std::string description = DescribeFrame(frame);
    CheckRoundTrip(frame, description);
    if (GpHAnimHierarchy *h = GpHAnimFrameGetHierarchy(frame))
    {
        GpHAnimHierarchyAttach(h);
        Exercise(h);
    }
    GeFrameDestroy(frame);
    _geFrameSyncDirty();
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    inputLength = (GeInt32)size;
    FuzzReadBothStreams(data, size, ReadSkeleton);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    struct Seed
    {
        GeInt32 id;
        std::vector<GeInt32> flags;
        GeInt32 hierarchyFlags;
    };
    const Seed list[] = {
        {5, {}, 0},
        {-1, {0, 0, 1}, 0x1000 | 0x2000},
        {7, {0, 2, 1, 3, 1}, 0x4000},
        {8, {0, 3, 1}, gpHANIMHIERARCHYNOMATRIXARRAY | 0x1000},
    };
    for (const Seed &seed : list)
    {
        GeFrame *frame = GeFrameCreate();
        GpHAnimFrameSetID(frame, seed.id);
        if (!seed.flags.empty())
        {
            std::vector<GeInt32> ids;
            for (size_t i = 0; i < seed.flags.size(); i++)
                ids.push_back(100 + (GeInt32)i);
            GpHAnimFrameSetHierarchy(
                frame, GpHAnimHierarchyCreate((GeInt32)seed.flags.size(), seed.flags.data(),
                                              ids.data(), seed.hierarchyFlags, 36));
        }
        seeds->push_back(WriteFrame(frame));
        GeFrameDestroy(frame);
    }
}
