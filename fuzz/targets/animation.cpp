// Animations: an animation chunk read from a stream (the body reader) and
// from a file (with the chunk's length), written back and read again (the
// two must agree), and played forwards and backwards over more than its
// duration (an animation read must play without an assertion); memory and
// file streams must agree.
#include <cstdio>
#include <cstring>

#include "plugin/hanim/gphanim.h"
#include "support/fuzztarget.h"

// What a reader made of an animation: its header and node count.
static std::string DescribeAnimation(const GtAnimAnimation *animation)
{
    GeUInt32 durationBits;
    memcpy(&durationBits, &animation->duration, sizeof(durationBits));
    char text[96];
    snprintf(text, sizeof(text), "%d frames, flags %x, duration %08x, %d nodes",
             animation->numFrames, animation->flags, durationBits,
             GtAnimAnimationGetNumNodes(animation));
    return text;
}

static FuzzBytes WriteAnimation(const GtAnimAnimation *animation)
{
    GeStream *stream = FuzzOpenWriter();
    if (!GtAnimAnimationStreamWrite(animation, stream))
        abort();
    return FuzzTakeWritten(stream);
}

// Writing a read animation and reading it again gives the same animation
// and, written once more, the same bytes.
static void CheckRoundTrip(const GtAnimAnimation *animation)
{
    const FuzzBytes bytes = WriteAnimation(animation);
    if ((GeInt32)bytes.size() != 12 + GtAnimAnimationStreamGetSize(animation))
        abort();
    GeStream *stream = FuzzOpenReader(bytes.data(), bytes.size());
    if (!GeStreamFindChunk(stream, gtID_ANIMANIMATION, nullptr, nullptr))
        abort();
    GtAnimAnimation *copy = GtAnimAnimationStreamRead(stream);
    FuzzCloseStream(stream);
    if (!copy || DescribeAnimation(copy) != DescribeAnimation(animation) ||
        WriteAnimation(copy) != bytes)
        abort();
    GtAnimAnimationDestroy(copy);
}

// Plays the animation through an interpolator of its node count, in steps
// that do not divide its duration, forwards past one loop and back again.
static void PlayThrough(GtAnimAnimation *animation)
{
    const GeInt32 nodes = GtAnimAnimationGetNumNodes(animation);
    if (nodes < 1)
        return;
    GtAnimInterpolator *player =
        GtAnimInterpolatorCreate(nodes, animation->interpInfo->interpKeyFrameSize);
    if (!player)
        abort();
    if (GtAnimInterpolatorSetCurrentAnim(player, animation))
    {
        const GeReal step = animation->duration / 7.0f;
        for (int i = 0; i < 10; i++)
            GtAnimInterpolatorAddAnimTime(player, step);
        for (int i = 0; i < 10; i++)
            GtAnimInterpolatorSubAnimTime(player, step);
    }
    GtAnimInterpolatorDestroy(player);
}

static std::string ReadAnimationBody(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gtID_ANIMANIMATION, nullptr, nullptr))
        return "no chunk";
    GtAnimAnimation *animation = GtAnimAnimationStreamRead(stream);
    if (!animation)
        return "refused";
    const std::string description = DescribeAnimation(animation);
    CheckRoundTrip(animation);
    PlayThrough(animation);
    GtAnimAnimationDestroy(animation);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadAnimationBody);
    if (FuzzWriteScratch(data, size))
    {
        GtAnimAnimation *animation = GtAnimAnimationRead(FuzzScratchPath());
        if (animation)
        {
            CheckRoundTrip(animation);
            GtAnimAnimationDestroy(animation);
        }
    }
    FuzzEndInput();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // Two nodes turning about z at 0, 0.5 and 1 (the second one's rotations
    // stored negated), then one node of three keyframes.
    for (int numNodes : {2, 1})
    {
        GtAnimAnimation *animation =
            GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, 3 * numNodes, 5, 1.0f);
        GpHAnimKeyFrame *frames = (GpHAnimKeyFrame *)animation->pFrames;
        for (int key = 0; key < 3; key++)
        {
            for (int node = 0; node < numNodes; node++)
            {
                GpHAnimKeyFrame *frame = &frames[key * numNodes + node];
                frame->time = 0.5f * (GeReal)key;
                const GeReal sign = (node == 1) ? -1.0f : 1.0f;
                GtQuatInit(&frame->q, 0, 0,
                           sign * (key == 1 ? 0.38268343f : key == 2 ? 0.70710678f : 0.0f),
                           sign * (key == 1 ? 0.92387953f : key == 2 ? 0.70710678f : 1.0f));
                frame->t = {(GeReal)key, (GeReal)node, 0};
                frame->prevFrame = key ? &frames[(key - 1) * numNodes + node] : nullptr;
            }
        }
        seeds->push_back(WriteAnimation(animation));
        GtAnimAnimationDestroy(animation);
    }
}
