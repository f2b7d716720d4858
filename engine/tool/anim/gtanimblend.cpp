// gtanimblend.cpp - combining poses: copying, blending and adding
// interpolators node by node, sub-interpolators that stand for a run of
// another interpolator's nodes, the scheme callbacks on single keyframes,
// and rewriting an animation relative to one of its poses.
#include "tool/anim/gtanim.h"

#include <cstring>

static GeInt32 InterpolatorOffset(const GtAnimInterpolator *interpolator);
static BOOL InterpolatorCopyNodes(GtAnimInterpolator *out, const GtAnimInterpolator *in,
                                  GeInt32 first, GeInt32 count);

BOOL GtAnimInterpolatorCopy(GtAnimInterpolator *outInterpolator,
                            const GtAnimInterpolator *inInterpolator)
{
    GECHECK(outInterpolator, FALSE);
    GECHECK(inInterpolator, FALSE);
    // Only the node counts are compared; the copy lays out the frames at the output's stride.
    GECHECK(outInterpolator->numNodes == inInterpolator->numNodes, FALSE);
    return InterpolatorCopyNodes(outInterpolator, inInterpolator, 0, outInterpolator->numNodes);
}

BOOL GtAnimInterpolatorBlend(GtAnimInterpolator *outInterpolator,
                             GtAnimInterpolator *inInterpolator1,
                             GtAnimInterpolator *inInterpolator2, GeReal alpha)
{
    GECHECK(outInterpolator && inInterpolator1 && inInterpolator2, FALSE);
    // Only the output's callbacks are called; those of the inputs are never consulted.
    GECHECK(outInterpolator->keyFrameBlendCB, FALSE);
    GECHECK(outInterpolator->numNodes == inInterpolator1->numNodes &&
                outInterpolator->numNodes == inInterpolator2->numNodes,
            FALSE);
    // An alpha outside 0..1 is only asserted; the loop still runs with it.
    GEASSERT(alpha >= (GeReal)0 && alpha <= (GeReal)1);
    // Node i of the output is computed from node i of each input, and each interpolator is
    // addressed with its own frame stride.
    for (GeInt32 i = 0; i < outInterpolator->numNodes; i++)
        outInterpolator->keyFrameBlendCB(_gtAnimInterpFrame(outInterpolator, i),
                                         _gtAnimInterpFrame(inInterpolator1, i),
                                         _gtAnimInterpFrame(inInterpolator2, i), alpha);
    return TRUE;
}

BOOL GtAnimInterpolatorAddTogether(GtAnimInterpolator *outInterpolator,
                                   GtAnimInterpolator *inInterpolator1,
                                   GtAnimInterpolator *inInterpolator2)
{
    GECHECK(outInterpolator && inInterpolator1 && inInterpolator2, FALSE);
    GECHECK(outInterpolator->keyFrameAddCB, FALSE);
    GECHECK(outInterpolator->numNodes == inInterpolator1->numNodes &&
                outInterpolator->numNodes == inInterpolator2->numNodes,
            FALSE);
    // The same node-by-node walk as the blend, with the add callback and no weight.
    for (GeInt32 i = 0; i < outInterpolator->numNodes; i++)
        outInterpolator->keyFrameAddCB(_gtAnimInterpFrame(outInterpolator, i),
                                       _gtAnimInterpFrame(inInterpolator1, i),
                                       _gtAnimInterpFrame(inInterpolator2, i));
    return TRUE;
}

GtAnimInterpolator *GtAnimInterpolatorCreateSubInterpolator(GtAnimInterpolator *parent,
                                                            GeInt32 startNode,
                                                            GeInt32 numNodes,
                                                            GeInt32 maxInterpKeyFrameSize)
{
    GECHECK(parent, NULL);
    GECHECK(startNode >= 0 && startNode < parent->numNodes, NULL);
    // The assertion asks for fewer nodes than the parent has, while the check below accepts any
    // run that fits in the parent.
    GEASSERT(numNodes < parent->numNodes);
    // The sum is taken in 64 bits so a large numNodes cannot wrap. With a 20-node parent and
    // startNode 15, up to 5 nodes are accepted.
    GECHECK(numNodes >= 1 && startNode + (GeInt64)numNodes <= parent->numNodes, NULL);
    // A size of -1 takes the parent's maximum interpolated keyframe size.
    GtAnimInterpolator *sub = GtAnimInterpolatorCreate(
        numNodes, maxInterpKeyFrameSize == -1 ? parent->maxInterpKeyFrameSize
                                              : maxInterpKeyFrameSize);
    if (!sub)
        return NULL;
    // Only the link and the offset are recorded; no frames are copied from the parent here.
    sub->parentAnimation = parent;
    sub->offsetInParent = startNode;
    sub->isSubInterpolator = TRUE;
    return sub;
}

BOOL GtAnimInterpolatorBlendSubInterpolator(GtAnimInterpolator *outInterpolator,
                                            GtAnimInterpolator *inInterpolator1,
                                            GtAnimInterpolator *inInterpolator2, GeReal alpha)
{
    GtAnimInterpolator *out = outInterpolator;
    GECHECK(out && inInterpolator1 && inInterpolator2, FALSE);
    GECHECK(out->keyFrameBlendCB, FALSE);
    GEASSERT(alpha >= (GeReal)0 && alpha <= (GeReal)1);
    // These are 0 for a main interpolator, so main and sub inputs can be mixed in parent node
    // numbers.
    const GeInt32 offset1 = InterpolatorOffset(inInterpolator1);
    const GeInt32 offset2 = InterpolatorOffset(inInterpolator2);

    if (!out->isSubInterpolator)
    {
        // The sub one's nodes are blended with the main one's, the rest of
        // the output is the main one's pose.
        const BOOL firstIsSub = inInterpolator1->isSubInterpolator;
        // When neither input is flagged as a sub-interpolator, inInterpolator2 is taken as the sub
        // one with offset 0.
        const GtAnimInterpolator *sub = firstIsSub ? inInterpolator1 : inInterpolator2;
        const GtAnimInterpolator *main = firstIsSub ? inInterpolator2 : inInterpolator1;
        const GeInt32 o = InterpolatorOffset(sub);
        const GeInt32 m = sub->numNodes;
        GECHECK(main->numNodes == out->numNodes, FALSE);
        // For example, with a 20-node output and a sub at o = 5 with m = 4 nodes, nodes 0 to 4 and
        // 9 to 19 are copied from the main interpolator and nodes 5 to 8 are blended.
        GECHECK(o + (GeInt64)m <= out->numNodes, FALSE);
        if (!InterpolatorCopyNodes(out, main, 0, o) ||
            !InterpolatorCopyNodes(out, main, o + m, out->numNodes - (o + m)))
            return FALSE;
        // The sub input is indexed from 0 (i - o) and the main input at i, so inInterpolator1
        // stays the first blend argument whichever input is the sub one.
        for (GeInt32 i = o; i < o + m; i++)
            out->keyFrameBlendCB(_gtAnimInterpFrame(out, i),
                                 _gtAnimInterpFrame(inInterpolator1, firstIsSub ? i - o : i),
                                 _gtAnimInterpFrame(inInterpolator2, firstIsSub ? i : i - o),
                                 alpha);
        return TRUE;
    }

    // Node numbers here are parent numbers: the output covers first..last-1, and each input holds
    // parent node j at its index j - offset.
    const GeInt32 first = out->offsetInParent;
    const GeInt32 last = first + out->numNodes; // exclusive
    // For example, an output at offset 6 with 3 nodes and a 20-node main input passes: 6 >= 0 and
    // 9 <= 20. A sub input at offset 4 with 4 nodes fails, because 9 - 4 = 5 > 4.
    GECHECK(first >= offset1 && last - offset1 <= inInterpolator1->numNodes, FALSE);
    GECHECK(first >= offset2 && last - offset2 <= inInterpolator2->numNodes, FALSE);
    for (GeInt32 i = first; i < last; i++)
        out->keyFrameBlendCB(_gtAnimInterpFrame(out, i - first),
                             _gtAnimInterpFrame(inInterpolator1, i - offset1),
                             _gtAnimInterpFrame(inInterpolator2, i - offset2), alpha);
    return TRUE;
}

BOOL GtAnimInterpolatorAddSubInterpolator(GtAnimInterpolator *outInterpolator,
                                          GtAnimInterpolator *mainInterpolator,
                                          GtAnimInterpolator *subInterpolator)
{
    GtAnimInterpolator *out = outInterpolator;
    GECHECK(out && mainInterpolator && subInterpolator, FALSE);
    GECHECK(out->keyFrameAddCB, FALSE);
    // The sub's offsetInParent is used whether or not it is flagged as a sub-interpolator, and the
    // main's nodes are read from that offset.
    const GeInt32 subOffset = subInterpolator->offsetInParent;
    // A sub-interpolator output holds only the sub's nodes, starting at 0. A main output receives
    // them at their parent positions, and its other nodes are not written.
    const GeInt32 outOffset = out->isSubInterpolator ? 0 : subOffset;
    const GeInt32 count = subInterpolator->numNodes;
    GECHECK(outOffset + (GeInt64)count <= out->numNodes, FALSE);
    GECHECK(subOffset + (GeInt64)count <= mainInterpolator->numNodes, FALSE);
    for (GeInt32 i = 0; i < count; i++)
        out->keyFrameAddCB(_gtAnimInterpFrame(out, i + outOffset),
                           _gtAnimInterpFrame(mainInterpolator, i + subOffset),
                           _gtAnimInterpFrame(subInterpolator, i));
    return TRUE;
}

void GtAnimKeyFrameInterpolate(GtAnimInterpolator *interpolator, void *out, void *keyFrame1,
                               void *keyFrame2, GeReal time)
{
    GEASSERT(interpolator);
    // Returns without calling the scheme when there is no current animation, because the custom
    // data comes from that animation.
    GECHECK(interpolator->pCurrentAnim, );
    interpolator->keyFrameInterpolateCB(out, keyFrame1, keyFrame2, time,
                                        interpolator->pCurrentAnim->customData);
}

void GtAnimKeyFrameBlend(GtAnimInterpolator *interpolator, void *out, void *in1, void *in2,
                         GeReal alpha)
{
    GEASSERT(interpolator);
    // None of these keyframe wrappers checks that the callback is set.
    interpolator->keyFrameBlendCB(out, in1, in2, alpha);
}

void GtAnimKeyFrameApply(GtAnimInterpolator *interpolator, void *result, void *interpFrame)
{
    GEASSERT(interpolator);
    interpolator->keyFrameApplyCB(result, interpFrame);
}

void GtAnimKeyFrameAddTogether(GtAnimInterpolator *interpolator, void *out, void *in1,
                               void *in2)
{
    GEASSERT(interpolator);
    interpolator->keyFrameAddCB(out, in1, in2);
}

BOOL GtAnimAnimationMakeDelta(GtAnimAnimation *animation, GeInt32 numNodes, GeReal time)
{
    GECHECK(animation, FALSE);
    const GtAnimInterpolatorInfo *info = animation->interpInfo;
    // The interpolator only supplies reference poses, so it is sized with the scheme's own
    // interpolated keyframe size.
    GtAnimInterpolator *interpolator = GtAnimInterpolatorCreate(numNodes, info->interpKeyFrameSize);
    if (!interpolator)
        return FALSE;
    if (!GtAnimInterpolatorSetCurrentAnim(interpolator, animation))
    {
        GtAnimInterpolatorDestroy(interpolator);
        return FALSE;
    }
    // The interpolated frames at this time are the reference poses that the mul-recip callback
    // uses as start for each node.
    GtAnimInterpolatorSetCurrentTime(interpolator, time);

    for (GeInt32 i = 0; i < numNodes; i++)
    {
        void *start = _gtAnimInterpFrame(interpolator, i);
        // Node i's chain is started at keyframe i.
        GeInt32 index = i;
        // Along the node's chain of keyframes to the one at the duration, or
        // to the end of the array when the chain never reaches it.
        for (;;)
        {
            GtAnimKeyFrameHeader *frame = (GtAnimKeyFrameHeader *)_gtAnimKeyFrame(animation, index);
            // The keyframe is rewritten in place before its time is tested, so the keyframe at the
            // duration is rewritten as well.
            info->keyFrameMulRecipCB(frame, start);
            // An exact floating-point comparison; a chain whose last time differs slightly from
            // duration ends only at the end of the array.
            if (frame->time == animation->duration)
                break;
            GeInt32 following = index + 1;
            // The node's next keyframe is the first later one whose prevFrame is this frame. The
            // search is linear, so a long chain costs time roughly quadratic in numFrames.
            while (following < animation->numFrames &&
                   ((GtAnimKeyFrameHeader *)_gtAnimKeyFrame(animation, following))->prevFrame !=
                       frame)
                following++;
            if (following == animation->numFrames)
                break;
            index = following;
        }
    }
    // Destroyed on success too; nothing in the animation refers to it afterward.
    GtAnimInterpolatorDestroy(interpolator);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Where an interpolator's nodes start in its parent; 0 for a main one.
static GeInt32 InterpolatorOffset(const GtAnimInterpolator *interpolator)
{
    return interpolator->isSubInterpolator ? interpolator->offsetInParent : 0;
}

// Copies nodes first .. first + count - 1 bytewise, headers included, at
// the output's stride; the input must have room for that stride.
static BOOL InterpolatorCopyNodes(GtAnimInterpolator *out, const GtAnimInterpolator *in,
                                  GeInt32 first, GeInt32 count)
{
    const size_t stride = _gtAnimInterpFrameStride(out->currentInterpKeyFrameSize);
    // The input's maximum size bounds the width of its frames, so the output's stride has to fit
    // within it.
    GECHECK(stride <= _gtAnimInterpFrameStride(in->maxInterpKeyFrameSize), FALSE);
    // A count of zero, for example a sub at node 0, copies nothing and still succeeds.
    if (count > 0)
        memcpy(_gtAnimInterpFrame(out, first),
               (const GeUInt8 *)(in + 1) + (size_t)first * stride, (size_t)count * stride);
    return TRUE;
}
