// stdkey.h - the standard keyframe scheme of skeleton animations: a rotation
// quaternion and a translation per node per keyframe, rotations interpolated
// spherically along the shorter arc and translations linearly. Registered
// with the animation toolkit by the hierarchical-animation plugin.
#ifndef STDKEY_H
#define STDKEY_H

#include "tool/anim/gtanim.h"
#include "tool/quat/gtquat.h"

#define gpHANIMSTDKEYFRAMETYPEID 1
// The keyframe and interpolated keyframe sizes at the interface and in files.
#define gpHANIMSTDKEYFRAMESIZE 36

struct GpHAnimKeyFrame
{
    GpHAnimKeyFrame *prevFrame;
    GeReal time;
    GtQuat q;
    GeV3d t;
};

struct GpHAnimInterpFrame
{
    GpHAnimKeyFrame *keyFrame1;
    GpHAnimKeyFrame *keyFrame2;
    GtQuat q; // not renormalised
    GeV3d t;
};

static_assert(sizeof(GpHAnimKeyFrame) == _gtAnimKeyFrameStride(gpHANIMSTDKEYFRAMESIZE),
              "keyframes are laid out at the toolkit's stride");
static_assert(sizeof(GpHAnimInterpFrame) == _gtAnimInterpFrameStride(gpHANIMSTDKEYFRAMESIZE),
              "interpolated keyframes are laid out at the toolkit's stride");

// The scheme's callbacks (pointers to the records above).
void GpHAnimKeyFrameApply(void *matrix, void *interpFrame);
void GpHAnimKeyFrameInterpolate(void *out, void *keyFrame1, void *keyFrame2, GeReal time,
                                void *customData);
void GpHAnimKeyFrameBlend(void *out, void *in1, void *in2, GeReal alpha);
void GpHAnimKeyFrameAdd(void *out, void *in1, void *in2);
void GpHAnimKeyFrameMulRecip(void *keyFrame, void *start);
GtAnimAnimation *GpHAnimKeyFrameStreamRead(GeStream *stream, GtAnimAnimation *animation);
BOOL GpHAnimKeyFrameStreamWrite(const GtAnimAnimation *animation, GeStream *stream);
GeInt32 GpHAnimKeyFrameStreamGetSize(const GtAnimAnimation *animation);

// The scheme record registered under gpHANIMSTDKEYFRAMETYPEID.
extern const GtAnimInterpolatorInfo gpHAnimStdKeyFrameScheme;

#endif
