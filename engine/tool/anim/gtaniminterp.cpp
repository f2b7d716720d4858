// gtaniminterp.cpp - playing an animation: interpolators, the current
// animation, the time and loop callbacks, and moving the time forward (an
// incremental walk through the keyframe array that wraps at the end) and
// backward (each node steps back along its keyframes).
#include "tool/anim/gtanim.h"

#include <cmath>

static void InterpolatorStart(GtAnimInterpolator *interpolator, GtAnimAnimation *animation);
static BOOL InterpolatorWalk(GtAnimInterpolator *interpolator);
static void InterpolatorInterpolateNodes(GtAnimInterpolator *interpolator);
static void InterpolatorCallBacks(GtAnimInterpolator *interpolator, BOOL due, BOOL looped);

GtAnimInterpolator *GtAnimInterpolatorCreate(GeInt32 numNodes, GeInt32 maxInterpKeyFrameSize)
{
    GECHECK(numNodes >= 1, NULL);
    GECHECK(maxInterpKeyFrameSize >= 0, NULL);
    // One block holds the interpolator header followed by numNodes node frames, each sized from
    // maxInterpKeyFrameSize, so every later animation must fit that size.
    const size_t bytes = sizeof(GtAnimInterpolator) +
                         (size_t)numNodes * _gtAnimInterpFrameStride(maxInterpKeyFrameSize);
    GtAnimInterpolator *interpolator = (GtAnimInterpolator *)GeMalloc(bytes, gtANIMOBJECTHINT);
    if (!interpolator)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    interpolator->pCurrentAnim = NULL;
    interpolator->currentTime = (GeReal)0;
    interpolator->pNextFrame = NULL;
    interpolator->pAnimCallBack = NULL;
    interpolator->pAnimCallBackData = NULL;
    // A callback time of -1 lies below the time of 0 that a new interpolator starts at, so the
    // forward crossing test in AddAnimTime cannot fire for it.
    interpolator->animCallBackTime = (GeReal)-1;
    interpolator->pAnimLoopCallBack = NULL;
    interpolator->pAnimLoopCallBackData = NULL;
    interpolator->maxInterpKeyFrameSize = maxInterpKeyFrameSize;
    // The current sizes give the node and keyframe strides; InterpolatorStart replaces both from
    // the animation's interpolator info.
    interpolator->currentInterpKeyFrameSize = maxInterpKeyFrameSize;
    interpolator->currentAnimKeyFrameSize = -1;
    interpolator->numNodes = numNodes;
    interpolator->isSubInterpolator = FALSE;
    interpolator->offsetInParent = 0;
    // A top-level interpolator is its own parent, at offset 0 and not marked as a
    // sub-interpolator.
    interpolator->parentAnimation = interpolator;
    interpolator->keyFrameApplyCB = NULL;
    interpolator->keyFrameBlendCB = NULL;
    interpolator->keyFrameInterpolateCB = NULL;
    interpolator->keyFrameAddCB = NULL;
    return interpolator;
}

void GtAnimInterpolatorDestroy(GtAnimInterpolator *interpolator)
{
    // Header and node frames are one allocation, so one free releases everything.
    GEASSERT(interpolator);
    if (interpolator)
        GeFree(interpolator);
}

BOOL GtAnimInterpolatorSetCurrentAnim(GtAnimInterpolator *interpolator,
                                      GtAnimAnimation *animation)
{
    GECHECK(interpolator, FALSE);
    GECHECK(animation, FALSE);
    // The animation and the node count come from different files, so a
    // mismatch is bad data, not a caller's mistake: it is reported and leaves
    // the interpolator as it was.
    if (animation->interpInfo->interpKeyFrameSize > interpolator->maxInterpKeyFrameSize)
    {
        GEMESSAGE("Animation keyframes of %d bytes do not fit an interpolator of %d bytes a node.",
                  animation->interpInfo->interpKeyFrameSize,
                  interpolator->maxInterpKeyFrameSize);
        return FALSE;
    }
    // InterpolatorStart reads keyframes i and numNodes+i for each node, so at least two keyframes
    // a node are required; e.g. 3 nodes need 6 or more frames. With fewer, -1 stands in and can
    // never equal numNodes, which is at least 1.
    const GeInt32 animationNodes = (animation->numFrames >= 2 * (GeInt64)interpolator->numNodes)
                                       ? GtAnimAnimationGetNumNodes(animation)
                                       : -1;
    if (animationNodes != interpolator->numNodes)
    {
        GEMESSAGE("Animation of %d keyframes does not fit an interpolator of %d nodes.",
                  animation->numFrames, interpolator->numNodes);
        return FALSE;
    }
    // Starting resets the time to 0 and overwrites the four keyframe callbacks with the
    // animation's own.
    InterpolatorStart(interpolator, animation);
    return TRUE;
}

GtAnimAnimation *GtAnimInterpolatorGetCurrentAnim(const GtAnimInterpolator *interpolator)
{
    GEASSERT(interpolator);
    return interpolator->pCurrentAnim;
}

BOOL GtAnimInterpolatorSetKeyFrameCallBacks(GtAnimInterpolator *interpolator, GeInt32 typeID)
{
    GECHECK(interpolator, FALSE);
    const GtAnimInterpolatorInfo *info = GtAnimGetInterpolatorInfo(typeID);
    // An unknown typeID leaves the callbacks as they were; the next InterpolatorStart replaces
    // them anyway.
    if (!info)
        return FALSE;
    interpolator->keyFrameApplyCB = info->keyFrameApplyCB;
    interpolator->keyFrameBlendCB = info->keyFrameBlendCB;
    interpolator->keyFrameInterpolateCB = info->keyFrameInterpolateCB;
    interpolator->keyFrameAddCB = info->keyFrameAddCB;
    return TRUE;
}

void GtAnimInterpolatorSetAnimCallBack(GtAnimInterpolator *interpolator, GtAnimCallBack callBack,
                                       GeReal time, void *data)
{
    GEASSERT(interpolator);
    interpolator->pAnimCallBack = callBack;
    interpolator->animCallBackTime = time;
    interpolator->pAnimCallBackData = data;
}

void GtAnimInterpolatorSetAnimLoopCallBack(GtAnimInterpolator *interpolator,
                                           GtAnimCallBack callBack, void *data)
{
    GEASSERT(interpolator);
    interpolator->pAnimLoopCallBack = callBack;
    interpolator->pAnimLoopCallBackData = data;
}

BOOL GtAnimInterpolatorAddAnimTime(GtAnimInterpolator *interpolator, GeReal time)
{
    GECHECK(interpolator, FALSE);
    GtAnimAnimation *animation = interpolator->pCurrentAnim;
    GECHECK(animation, FALSE);
    GEASSERT(time >= (GeReal)0);
    const GeReal duration = animation->duration;
    // Nothing to do, and no step that could leave the time undefined or make
    // the wrap below endless.
    if (!(time > (GeReal)0) || !std::isfinite(time) || !(duration > (GeReal)0))
        return TRUE;

    const GeReal callBackTime = interpolator->animCallBackTime;
    // The time callback is due when this step crosses its time from below: current 0.4, callback
    // 0.5, step 0.2 gives 0.6, so it is due.
    BOOL due = interpolator->currentTime < callBackTime &&
               interpolator->currentTime + time >= callBackTime;
    BOOL looped = FALSE;
    GeReal t = interpolator->currentTime + time;
    interpolator->currentTime = t;
    // The walk only moves forward, so passing the end wraps t into range and restarts from the
    // first keyframes. With duration 2, time 1.5 and step 3: t is 4.5, then 2.5, then 0.5.
    if (t > duration)
    {
        looped = TRUE;
        do
        {
            GeReal next = t - duration;
            // A time so far beyond the duration that subtracting it changes
            // nothing wraps by the remainder instead.
            if (next == t)
                next = std::fmod(t, duration);
            t = next;
            // Each wrap pass that lands at or after the callback time marks it due; with a
            // callback at 0.5, the pass at 2.5 already does.
            if (t >= callBackTime)
                due = TRUE;
        } while (t > duration);
        InterpolatorStart(interpolator, animation);
        // InterpolatorStart zeroes the time, so the wrapped time is set again after it.
        interpolator->currentTime = t;
    }
    // SubAnimTime clears pNextFrame when it steps nodes back, so the forward walk restarts from
    // the beginning and reaches t again.
    if (!interpolator->pNextFrame)
    {
        InterpolatorStart(interpolator, animation);
        interpolator->currentTime = t;
    }

    // The walk gives each node the keyframe pair around the current time; only then can the nodes
    // be interpolated.
    InterpolatorWalk(interpolator);
    InterpolatorInterpolateNodes(interpolator);
    // Callbacks come last so that they see the new time and the interpolated nodes.
    InterpolatorCallBacks(interpolator, due, looped);
    return TRUE;
}

BOOL GtAnimInterpolatorSubAnimTime(GtAnimInterpolator *interpolator, GeReal time)
{
    GECHECK(interpolator, FALSE);
    GtAnimAnimation *animation = interpolator->pCurrentAnim;
    GECHECK(animation, FALSE);
    GEASSERT(time >= (GeReal)0);
    const GeReal duration = animation->duration;
    if (!std::isfinite(time) || !(duration > (GeReal)0))
        return TRUE;

    const GeReal callBackTime = interpolator->animCallBackTime;
    // Going backward, the callback is due when its time is crossed from above or landed on:
    // current 0.6, callback 0.5, step 0.1 gives 0.5, so it is due.
    BOOL due = interpolator->currentTime > callBackTime &&
               interpolator->currentTime - time <= callBackTime;
    BOOL looped = FALSE;
    GeReal t = interpolator->currentTime - time;
    interpolator->currentTime = t;
    // Below 0 the time wraps upward by whole durations: duration 2, time 0.5, step 1 gives -0.5,
    // then 1.5. The animation is restarted and walked forward to 1.5, because the walk cannot move
    // backward.
    if (t < (GeReal)0)
    {
        do
        {
            GeReal next = t + duration;
            // For a huge negative t, fmod gives a remainder in (-duration, 0], and adding the
            // duration brings it to 0 or above.
            if (next == t)
                next = std::fmod(t, duration) + duration;
            t = next;
        } while (t < (GeReal)0);
        InterpolatorStart(interpolator, animation);
        // This forward step runs its own callbacks for the stretch from 0 to t.
        GtAnimInterpolatorAddAnimTime(interpolator, t);
        if (interpolator->currentTime < callBackTime)
            due = TRUE;
        looped = TRUE;
    }
    else
    {
        const GeInt32 numNodes = interpolator->numNodes;
        const size_t stride = _gtAnimInterpFrameStride(interpolator->currentInterpKeyFrameSize);
        GeUInt8 *node = (GeUInt8 *)_gtAnimInterpFrame(interpolator, 0);
        // Each node moves its keyframe pair back one keyframe at a time until the first keyframe
        // of the pair is not later than t.
        for (GeInt32 i = 0; i < numNodes; i++, node += stride)
        {
            GtAnimInterpFrameHeader *header = (GtAnimInterpFrameHeader *)node;
            while (t < ((GtAnimKeyFrameHeader *)header->keyFrame1)->time)
            {
                // Each step must land on an earlier keyframe of the array.
                void *previous = ((GtAnimKeyFrameHeader *)header->keyFrame1)->prevFrame;
                // Every step must move to a strictly earlier address inside the array, so the loop
                // ends.
                GECHECK(previous >= animation->pFrames && previous < header->keyFrame1, FALSE);
                header->keyFrame2 = header->keyFrame1;
                header->keyFrame1 = previous;
            }
        }
        InterpolatorInterpolateNodes(interpolator);
        // The forward walk's position no longer matches the nodes, so the next AddAnimTime
        // restarts from the beginning.
        interpolator->pNextFrame = NULL;
    }
    InterpolatorCallBacks(interpolator, due, looped);
    return TRUE;
}

BOOL GtAnimInterpolatorSetCurrentTime(GtAnimInterpolator *interpolator, GeReal time)
{
    GECHECK(interpolator, FALSE);
    // A target earlier than the current time steps backward: current 1.0 and target 0.25 give
    // SubAnimTime(0.75).
    const GeReal delta = time - interpolator->currentTime;
    if (delta < (GeReal)0)
        return GtAnimInterpolatorSubAnimTime(interpolator, -delta);
    return GtAnimInterpolatorAddAnimTime(interpolator, delta);
}

// ---------------------------------------------------------------------------
// Internal helpers

// Makes animation current at time 0: each node between its first two
// keyframes, the walk to go on from the third keyframe of the first node.
static void InterpolatorStart(GtAnimInterpolator *interpolator, GtAnimAnimation *animation)
{
    const GtAnimInterpolatorInfo *info = animation->interpInfo;
    interpolator->pCurrentAnim = animation;
    interpolator->currentTime = (GeReal)0;
    interpolator->currentInterpKeyFrameSize = info->interpKeyFrameSize;
    interpolator->currentAnimKeyFrameSize = info->animKeyFrameSize;
    interpolator->keyFrameApplyCB = info->keyFrameApplyCB;
    interpolator->keyFrameBlendCB = info->keyFrameBlendCB;
    interpolator->keyFrameInterpolateCB = info->keyFrameInterpolateCB;
    interpolator->keyFrameAddCB = info->keyFrameAddCB;

    const GeInt32 numNodes = interpolator->numNodes;
    for (GeInt32 i = 0; i < numNodes; i++)
    {
        GtAnimInterpFrameHeader *node = (GtAnimInterpFrameHeader *)_gtAnimInterpFrame(interpolator, i);
        void *first = _gtAnimKeyFrame(animation, i);
        void *second = _gtAnimKeyFrame(animation, numNodes + i);
        // Each node is interpolated at time 0 between its first two keyframes.
        info->keyFrameInterpolateCB(node, first, second, (GeReal)0, animation->customData);
        node->keyFrame1 = first;
        node->keyFrame2 = second;
    }
    // The first numNodes keyframes are each node's first, and the next numNodes are each node's
    // second, so the walk goes on from index 2 × numNodes.
    interpolator->pNextFrame = _gtAnimKeyFrame(animation, 2 * numNodes);
}

// Takes every keyframe whose predecessor's time the current time has reached
// into the node that holds that predecessor as its next keyframe. Keyframes
// stored in the order nodes need them are found at the first node looked at.
static BOOL InterpolatorWalk(GtAnimInterpolator *interpolator)
{
    const GtAnimAnimation *animation = interpolator->pCurrentAnim;
    const size_t keyStride = _gtAnimKeyFrameStride(interpolator->currentAnimKeyFrameSize);
    const size_t nodeStride = _gtAnimInterpFrameStride(interpolator->currentInterpKeyFrameSize);
    GeUInt8 *const nodes = (GeUInt8 *)_gtAnimInterpFrame(interpolator, 0);
    // One past the last keyframe; the walk never reads from here.
    GeUInt8 *const end = (GeUInt8 *)_gtAnimKeyFrame(animation, animation->numFrames);
    const GeInt32 numNodes = interpolator->numNodes;
    const GeReal currentTime = interpolator->currentTime;
    GeUInt8 *next = (GeUInt8 *)interpolator->pNextFrame;
    // The search begins at node 0 on each call and then resumes after the node last found, so
    // keyframes stored in node order match at the first node looked at.
    GeInt32 k = 0;
    while (next < end)
    {
        void *previous = ((GtAnimKeyFrameHeader *)next)->prevFrame;
        GtAnimInterpFrameHeader *found = NULL;
        // A predecessor outside the array or not before this keyframe leaves found NULL and stops
        // the walk.
        if (previous >= animation->pFrames && previous < (void *)next)
        {
            // The node still interpolating toward this predecessor does not need its successor
            // yet. Keyframes are taken in array order, so the walk stops here.
            if (((GtAnimKeyFrameHeader *)previous)->time > currentTime)
                break;
            for (GeInt32 looked = 0; looked < numNodes && !found; looked++)
            {
                GtAnimInterpFrameHeader *node = (GtAnimInterpFrameHeader *)(nodes + (size_t)k * nodeStride);
                k = (k + 1 == numNodes) ? 0 : k + 1;
                // Only the node whose next keyframe is this predecessor can take the keyframe.
                if (node->keyFrame2 == previous)
                    found = node;
            }
        }
        if (!found)
        {
            // The animation does not fit the nodes: stop walking it until it
            // restarts, so the report comes once.
            GEMESSAGE("Infinite loop. Either an GtAnimInterpFrameHeader or GtAnimAnimation "
                      "previous frame pointer is probably invalid.");
            // Parking pNextFrame at the end makes later walks do nothing until InterpolatorStart
            // resets it.
            interpolator->pNextFrame = end;
            return FALSE;
        }
        // The node now spans from the predecessor to the newly reached keyframe.
        found->keyFrame1 = previous;
        found->keyFrame2 = next;
        next += keyStride;
    }
    interpolator->pNextFrame = next;
    return TRUE;
}

static void InterpolatorInterpolateNodes(GtAnimInterpolator *interpolator)
{
    const GtAnimKeyFrameInterpolateCallBack interpolate = interpolator->keyFrameInterpolateCB;
    void *customData = interpolator->pCurrentAnim->customData;
    const GeReal currentTime = interpolator->currentTime;
    const size_t stride = _gtAnimInterpFrameStride(interpolator->currentInterpKeyFrameSize);
    GeUInt8 *node = (GeUInt8 *)_gtAnimInterpFrame(interpolator, 0);
    for (GeInt32 i = 0; i < interpolator->numNodes; i++, node += stride)
    {
        GtAnimInterpFrameHeader *header = (GtAnimInterpFrameHeader *)node;
        // The interpolate callback writes the node's value at the current time between its two
        // keyframes.
        interpolate(node, header->keyFrame1, header->keyFrame2, currentTime, customData);
    }
}

// A callback that returns NULL removes itself.
static void InterpolatorCallBacks(GtAnimInterpolator *interpolator, BOOL due, BOOL looped)
{
    // A callback that returns non-NULL stays installed. Each callback runs only when due or
    // looped.
    if (due && interpolator->pAnimCallBack &&
        !interpolator->pAnimCallBack(interpolator, interpolator->pAnimCallBackData))
        interpolator->pAnimCallBack = NULL;
    if (looped && interpolator->pAnimLoopCallBack &&
        !interpolator->pAnimLoopCallBack(interpolator, interpolator->pAnimLoopCallBackData))
        interpolator->pAnimLoopCallBack = NULL;
}
