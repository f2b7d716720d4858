// gtanim.h - keyframe animations independent of what they animate: the table
// of keyframe schemes, animations (a block of keyframes of one scheme) with
// their .anm chunk, and interpolators, which play an animation for a fixed
// number of nodes and copy, blend and add poses node by node through the
// scheme's callbacks.
//
// Sizes at the interface and in files (a scheme's keyframe sizes, an
// interpolator's reserved size) count each pointer of a keyframe header as 4
// bytes; memory holds real pointers, so strides come from
// _gtAnimKeyFrameStride and _gtAnimInterpFrameStride.
//
//   GtAnimAnimation *walk = GtAnimAnimationRead("walk.anm");
//   GtAnimInterpolator *player = GtAnimInterpolatorCreate(numNodes, 36);
//   if (walk && player && GtAnimInterpolatorSetCurrentAnim(player, walk))
//       GtAnimInterpolatorAddAnimTime(player, 1.0f / 60);
#ifndef GTANIM_H
#define GTANIM_H

#include "plcore/gechunk.h"
#include "plcore/gestream.h"

#define gtANIMPLUGINID 0x1B7
// The animation chunk of .anm files.
#define gtID_ANIMANIMATION 27
#define gtANIMSTREAMVERSION 0x100
// Schemes the table holds.
#define gtANIMMAXSCHEMES 16
// Memory hints: animations and interpolators are objects of the animation
// chunk's type.
#define gtANIMOBJECTHINT (geMEMHINTOBJECT | gtID_ANIMANIMATION)
#define gtANIMENGINEHINT (geMEMHINTENGINE | gtID_ANIMANIMATION)

enum GtAnimErrorCode : GeInt32
{
    E_GT_ANIM_INTERP_IDINUSE = 0,
    E_GT_ANIM_INTERP_BLOCKFULL = 1,
    E_GT_ANIM_INTERP_IDUNKNOWN = 2
};

struct GtAnimAnimation;
struct GtAnimInterpolator;

typedef void (*GtAnimKeyFrameApplyCallBack)(void *result, void *interpFrame);
typedef void (*GtAnimKeyFrameBlendCallBack)(void *out, void *in1, void *in2, GeReal alpha);
typedef void (*GtAnimKeyFrameInterpolateCallBack)(void *out, void *keyFrame1, void *keyFrame2,
                                                  GeReal time, void *customData);
typedef void (*GtAnimKeyFrameAddCallBack)(void *out, void *in1, void *in2);
typedef void (*GtAnimKeyFrameMulRecipCallBack)(void *keyFrame, void *start);
typedef GtAnimAnimation *(*GtAnimKeyFrameStreamReadCallBack)(GeStream *stream,
                                                              GtAnimAnimation *animation);
typedef BOOL (*GtAnimKeyFrameStreamWriteCallBack)(const GtAnimAnimation *animation,
                                                  GeStream *stream);
typedef GeInt32 (*GtAnimKeyFrameStreamGetSizeCallBack)(const GtAnimAnimation *animation);
// Returns the interpolator to stay installed, NULL to be removed.
typedef GtAnimInterpolator *(*GtAnimCallBack)(GtAnimInterpolator *interpolator, void *data);

// One keyframe scheme.
struct GtAnimInterpolatorInfo
{
    GeInt32 typeID;
    GeInt32 interpKeyFrameSize;
    GeInt32 animKeyFrameSize;
    GtAnimKeyFrameApplyCallBack keyFrameApplyCB;
    GtAnimKeyFrameBlendCallBack keyFrameBlendCB;
    GtAnimKeyFrameInterpolateCallBack keyFrameInterpolateCB;
    GtAnimKeyFrameAddCallBack keyFrameAddCB;
    GtAnimKeyFrameMulRecipCallBack keyFrameMulRecipCB;
    GtAnimKeyFrameStreamReadCallBack keyFrameStreamReadCB;
    GtAnimKeyFrameStreamWriteCallBack keyFrameStreamWriteCB;
    GtAnimKeyFrameStreamGetSizeCallBack keyFrameStreamGetSizeCB;
    GeInt32 customDataSize;
};

// The start of every animation keyframe.
struct GtAnimKeyFrameHeader
{
    void *prevFrame; // the same node's previous keyframe, NULL for its first
    GeReal time;
};

// The start of every interpolated keyframe.
struct GtAnimInterpFrameHeader
{
    void *keyFrame1; // at or before the current time
    void *keyFrame2; // the node's next keyframe
};

// The header of an animation's block: numFrames keyframes and the scheme's
// custom data follow it.
struct GtAnimAnimation
{
    GtAnimInterpolatorInfo *interpInfo;
    GeInt32 numFrames;
    GeInt32 flags;
    GeReal duration;
    void *pFrames;
    void *customData;
};

// The header of an interpolator's block: numNodes interpolated keyframes
// follow it.
struct GtAnimInterpolator
{
    GtAnimAnimation *pCurrentAnim;
    GeReal currentTime;
    void *pNextFrame;
    GtAnimCallBack pAnimCallBack;
    void *pAnimCallBackData;
    GeReal animCallBackTime;
    GtAnimCallBack pAnimLoopCallBack;
    void *pAnimLoopCallBackData;
    GeInt32 maxInterpKeyFrameSize;
    GeInt32 currentInterpKeyFrameSize;
    GeInt32 currentAnimKeyFrameSize;
    GeInt32 numNodes;
    GeInt32 isSubInterpolator;
    GeInt32 offsetInParent;
    GtAnimInterpolator *parentAnimation;
    GtAnimKeyFrameApplyCallBack keyFrameApplyCB;
    GtAnimKeyFrameBlendCallBack keyFrameBlendCB;
    GtAnimKeyFrameInterpolateCallBack keyFrameInterpolateCB;
    GtAnimKeyFrameAddCallBack keyFrameAddCB;
};

// Bytes in memory of a keyframe of the given interface size (one pointer in
// its header) and of an interpolated keyframe (two), pointer aligned.
constexpr size_t _gtAnimKeyFrameStride(GeInt32 size)
{
    const size_t fileHeader = 8;
    size_t bytes = ((size_t)size < fileHeader ? fileHeader : (size_t)size) - 4 + sizeof(void *);
    return (bytes + alignof(void *) - 1) & ~(alignof(void *) - 1);
}

constexpr size_t _gtAnimInterpFrameStride(GeInt32 size)
{
    const size_t fileHeader = 8;
    size_t bytes = ((size_t)size < fileHeader ? fileHeader : (size_t)size) - 8 +
                   2 * sizeof(void *);
    return (bytes + alignof(void *) - 1) & ~(alignof(void *) - 1);
}

// Keyframe i of an animation, interpolated keyframe i of an interpolator.
inline void *_gtAnimKeyFrame(const GtAnimAnimation *animation, GeInt32 index)
{
    return (GeUInt8 *)animation->pFrames +
           (size_t)index * _gtAnimKeyFrameStride(animation->interpInfo->animKeyFrameSize);
}

inline void *_gtAnimInterpFrame(const GtAnimInterpolator *interpolator, GeInt32 index)
{
    return (GeUInt8 *)(interpolator + 1) +
           (size_t)index * _gtAnimInterpFrameStride(interpolator->currentInterpKeyFrameSize);
}

// Toolkit and schemes.
GeInt32 GtAnimSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);
BOOL GtAnimInitialize(void);
BOOL GtAnimRegisterInterpolationScheme(const GtAnimInterpolatorInfo *interpolatorInfo);
GtAnimInterpolatorInfo *GtAnimGetInterpolatorInfo(GeInt32 typeID);
const GeChar *_gtAnimErrorFormatMessage(GeInt32 code, ...);

// Animations.
GtAnimAnimation *GtAnimAnimationCreate(GeInt32 typeID, GeInt32 numFrames, GeInt32 flags,
                                       GeReal duration);
BOOL GtAnimAnimationDestroy(GtAnimAnimation *animation);
GtAnimAnimation *GtAnimAnimationRead(const GeChar *filename);
BOOL GtAnimAnimationWrite(const GtAnimAnimation *animation, const GeChar *filename);
GtAnimAnimation *GtAnimAnimationStreamRead(GeStream *stream);
BOOL GtAnimAnimationStreamWrite(const GtAnimAnimation *animation, GeStream *stream);
GeInt32 GtAnimAnimationStreamGetSize(const GtAnimAnimation *animation);
GeInt32 GtAnimAnimationGetNumNodes(const GtAnimAnimation *animation);
GeInt32 GtAnimAnimationGetTypeID(const GtAnimAnimation *animation);
BOOL GtAnimAnimationMakeDelta(GtAnimAnimation *animation, GeInt32 numNodes, GeReal time);

// Interpolators.
GtAnimInterpolator *GtAnimInterpolatorCreate(GeInt32 numNodes, GeInt32 maxInterpKeyFrameSize);
void GtAnimInterpolatorDestroy(GtAnimInterpolator *interpolator);
BOOL GtAnimInterpolatorSetCurrentAnim(GtAnimInterpolator *interpolator,
                                      GtAnimAnimation *animation);
GtAnimAnimation *GtAnimInterpolatorGetCurrentAnim(const GtAnimInterpolator *interpolator);
BOOL GtAnimInterpolatorSetKeyFrameCallBacks(GtAnimInterpolator *interpolator, GeInt32 typeID);
void GtAnimInterpolatorSetAnimCallBack(GtAnimInterpolator *interpolator, GtAnimCallBack callBack,
                                       GeReal time, void *data);
void GtAnimInterpolatorSetAnimLoopCallBack(GtAnimInterpolator *interpolator,
                                           GtAnimCallBack callBack, void *data);
BOOL GtAnimInterpolatorAddAnimTime(GtAnimInterpolator *interpolator, GeReal time);
BOOL GtAnimInterpolatorSubAnimTime(GtAnimInterpolator *interpolator, GeReal time);
BOOL GtAnimInterpolatorSetCurrentTime(GtAnimInterpolator *interpolator, GeReal time);
BOOL GtAnimInterpolatorCopy(GtAnimInterpolator *outInterpolator,
                            const GtAnimInterpolator *inInterpolator);
BOOL GtAnimInterpolatorBlend(GtAnimInterpolator *outInterpolator,
                             GtAnimInterpolator *inInterpolator1,
                             GtAnimInterpolator *inInterpolator2, GeReal alpha);
BOOL GtAnimInterpolatorAddTogether(GtAnimInterpolator *outInterpolator,
                                   GtAnimInterpolator *inInterpolator1,
                                   GtAnimInterpolator *inInterpolator2);
GtAnimInterpolator *GtAnimInterpolatorCreateSubInterpolator(GtAnimInterpolator *parent,
                                                            GeInt32 startNode,
                                                            GeInt32 numNodes,
                                                            GeInt32 maxInterpKeyFrameSize);
BOOL GtAnimInterpolatorBlendSubInterpolator(GtAnimInterpolator *outInterpolator,
                                            GtAnimInterpolator *inInterpolator1,
                                            GtAnimInterpolator *inInterpolator2, GeReal alpha);
BOOL GtAnimInterpolatorAddSubInterpolator(GtAnimInterpolator *outInterpolator,
                                          GtAnimInterpolator *mainInterpolator,
                                          GtAnimInterpolator *subInterpolator);

// The interpolator's scheme callbacks on keyframes the caller holds.
void GtAnimKeyFrameInterpolate(GtAnimInterpolator *interpolator, void *out, void *keyFrame1,
                               void *keyFrame2, GeReal time);
void GtAnimKeyFrameBlend(GtAnimInterpolator *interpolator, void *out, void *in1, void *in2,
                         GeReal alpha);
void GtAnimKeyFrameApply(GtAnimInterpolator *interpolator, void *result, void *interpFrame);
void GtAnimKeyFrameAddTogether(GtAnimInterpolator *interpolator, void *out, void *in1,
                               void *in2);

#endif
