// stdkey.cpp - the standard keyframe scheme: interpolation (spherical for
// rotations, along the shorter arc), blending, adding, making relative,
// applying as a matrix, and the 36-byte keyframe records of .anm files with
// each predecessor checked to be an earlier keyframe and the whole checked to
// be playable.
#include "plugin/hanim/stdkey.h"

#include <cmath>
#include <vector>

// Rotations closer than this (as a cosine) are interpolated linearly.
static const GeReal stdKeyLinearCosine = (GeReal)0.999;
// The record of one keyframe in a file: 8 reals and the predecessor offset.
#define gpHANIMSTDKEYFRAMEREALS 8
// The predecessor offset written for a node's first keyframe.
#define gpHANIMNOPREVFRAME ((GeInt32)-1)
// How far from 1 a rotation's squared length read from a file may be.
static const GeReal stdKeyUnitTolerance = (GeReal)0.01;

const GtAnimInterpolatorInfo gpHAnimStdKeyFrameScheme = {
    gpHANIMSTDKEYFRAMETYPEID,     gpHANIMSTDKEYFRAMESIZE,    gpHANIMSTDKEYFRAMESIZE,
    GpHAnimKeyFrameApply,         GpHAnimKeyFrameBlend,      GpHAnimKeyFrameInterpolate,
    GpHAnimKeyFrameAdd,           GpHAnimKeyFrameMulRecip,   GpHAnimKeyFrameStreamRead,
    GpHAnimKeyFrameStreamWrite,   GpHAnimKeyFrameStreamGetSize, 0};

static void StdKeyInterpolate(GtQuat *q, GeV3d *t, const GtQuat *q1, const GeV3d *t1,
                              GtQuat *q2, const GeV3d *t2, GeReal u);
static GeReal StdKeyArcCos(GeReal x);
static BOOL StdKeyFramesPlayable(const GtAnimAnimation *animation);
static GeReal StdKeySine(GeReal x);

void GpHAnimKeyFrameApply(void *matrix, void *interpFrame)
{
    GeMatrix *m = (GeMatrix *)matrix;
    const GpHAnimInterpFrame *frame = (const GpHAnimInterpFrame *)interpFrame;
    GtQuatUnitConvertToMatrix(&frame->q, m);
    m->pos = frame->t;
}

void GpHAnimKeyFrameInterpolate(void *out, void *keyFrame1, void *keyFrame2, GeReal time,
                                void * /*customData*/)
{
    GpHAnimInterpFrame *result = (GpHAnimInterpFrame *)out;
    GpHAnimKeyFrame *in1 = (GpHAnimKeyFrame *)keyFrame1;
    GpHAnimKeyFrame *in2 = (GpHAnimKeyFrame *)keyFrame2;
    GEASSERT(in1->time <= time && time <= in2->time);
    const GeReal u = (time - in1->time) / (in2->time - in1->time);
    StdKeyInterpolate(&result->q, &result->t, &in1->q, &in1->t, &in2->q, &in2->t, u);
}

void GpHAnimKeyFrameBlend(void *out, void *in1, void *in2, GeReal alpha)
{
    GpHAnimInterpFrame *result = (GpHAnimInterpFrame *)out;
    const GpHAnimInterpFrame *from = (const GpHAnimInterpFrame *)in1;
    GpHAnimInterpFrame *to = (GpHAnimInterpFrame *)in2;
    StdKeyInterpolate(&result->q, &result->t, &from->q, &from->t, &to->q, &to->t, alpha);
}

void GpHAnimKeyFrameAdd(void *out, void *in1, void *in2)
{
    GpHAnimInterpFrame *result = (GpHAnimInterpFrame *)out;
    const GpHAnimInterpFrame *first = (const GpHAnimInterpFrame *)in1;
    const GpHAnimInterpFrame *second = (const GpHAnimInterpFrame *)in2;
    GEASSERT(result != first && result != second);
    GtQuatMultiply(&result->q, &first->q, &second->q);
    GeV3dAdd(&result->t, &first->t, &second->t);
}

void GpHAnimKeyFrameMulRecip(void *keyFrame, void *start)
{
    GpHAnimKeyFrame *frame = (GpHAnimKeyFrame *)keyFrame;
    const GpHAnimInterpFrame *base = (const GpHAnimInterpFrame *)start;
    GtQuat reciprocal = base->q;
    GtQuatReciprocal(&reciprocal, &base->q);
    const GtQuat rotation = frame->q;
    GtQuatMultiply(&frame->q, &reciprocal, &rotation);
    GeV3dSub(&frame->t, &frame->t, &base->t);
}

GtAnimAnimation *GpHAnimKeyFrameStreamRead(GeStream *stream, GtAnimAnimation *animation)
{
    GpHAnimKeyFrame *frames = (GpHAnimKeyFrame *)animation->pFrames;
    // Until some keyframe names keyframe 0, keyframes are the nodes' first
    // and have no predecessor; from then on each must name an earlier one.
    BOOL followerSeen = FALSE;
    for (GeInt32 i = 0; i < animation->numFrames; i++)
    {
        GeReal reals[gpHANIMSTDKEYFRAMEREALS];
        GeInt32 offset;
        if (!GeStreamReadReal(stream, reals, sizeof(reals)) ||
            !GeStreamReadInt32(stream, &offset, sizeof(offset)))
            return NULL;
        GpHAnimKeyFrame *frame = &frames[i];
        frame->time = reals[0];
        GtQuatInit(&frame->q, reals[1], reals[2], reals[3], reals[4]);
        frame->t.x = reals[5];
        frame->t.y = reals[6];
        frame->t.z = reals[7];

        const GeUInt32 index = (GeUInt32)offset / gpHANIMSTDKEYFRAMESIZE;
        frame->prevFrame = NULL;
        if (followerSeen)
        {
            if (index >= (GeUInt32)i)
            {
                GEERROR(E_GE_RANGE);
                return NULL;
            }
            frame->prevFrame = &frames[index];
        }
        else if (i > 0 && index == 0)
        {
            followerSeen = TRUE;
            frame->prevFrame = &frames[0];
        }
    }
    if (!StdKeyFramesPlayable(animation))
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    return animation;
}

BOOL GpHAnimKeyFrameStreamWrite(const GtAnimAnimation *animation, GeStream *stream)
{
    const GpHAnimKeyFrame *frames = (const GpHAnimKeyFrame *)animation->pFrames;
    for (GeInt32 i = 0; i < animation->numFrames; i++)
    {
        const GpHAnimKeyFrame *frame = &frames[i];
        const GeReal reals[gpHANIMSTDKEYFRAMEREALS] = {
            frame->time, frame->q.imag.x, frame->q.imag.y, frame->q.imag.z,
            frame->q.real, frame->t.x,    frame->t.y,      frame->t.z};
        const GeInt32 offset = frame->prevFrame
                                   ? (GeInt32)(frame->prevFrame - frames) * gpHANIMSTDKEYFRAMESIZE
                                   : gpHANIMNOPREVFRAME;
        if (!GeStreamWriteReal(stream, reals, sizeof(reals)) ||
            !GeStreamWriteInt32(stream, &offset, sizeof(offset)))
            return FALSE;
    }
    return TRUE;
}

GeInt32 GpHAnimKeyFrameStreamGetSize(const GtAnimAnimation *animation)
{
    return gpHANIMSTDKEYFRAMESIZE * animation->numFrames;
}

// ---------------------------------------------------------------------------
// Internal helpers

// q, t := the pose a fraction u of the way from (q1, t1) to (q2, t2). A
// rotation q2 on the far side of q1 is negated where it is stored, so that
// the shorter arc is taken from then on.
static void StdKeyInterpolate(GtQuat *q, GeV3d *t, const GtQuat *q1, const GeV3d *t1,
                              GtQuat *q2, const GeV3d *t2, GeReal u)
{
    GeReal c = q1->imag.x * q2->imag.x + q1->imag.y * q2->imag.y + q1->imag.z * q2->imag.z +
               q1->real * q2->real;
    t->x = t1->x + u * (t2->x - t1->x);
    t->y = t1->y + u * (t2->y - t1->y);
    t->z = t1->z + u * (t2->z - t1->z);
    if (c < (GeReal)0)
    {
        c = -c;
        GtQuatNegate(q2, q2);
    }
    GeReal w1 = (GeReal)1 - u;
    GeReal w2 = u;
    if (c < stdKeyLinearCosine)
    {
        const GeReal theta = StdKeyArcCos(c);
        const GeReal recipSine = (GeReal)1 / StdKeySine(theta);
        w1 = StdKeySine(((GeReal)1 - u) * theta) * recipSine;
        w2 = StdKeySine(u * theta) * recipSine;
    }
    q->imag.x = w1 * q1->imag.x + w2 * q2->imag.x;
    q->imag.y = w1 * q1->imag.y + w2 * q2->imag.y;
    q->imag.z = w1 * q1->imag.z + w2 * q2->imag.z;
    q->real = w1 * q1->real + w2 * q2->real;
}

// Whether the keyframes read can be played from time 0 to the duration, as
// the interpolator plays them: with N nodes, keyframes 0 to N-1 start the
// nodes at time 0 and N to 2N-1 are their second keyframes; each node's
// times rise strictly along its chain and its last keyframe reaches the
// duration; each keyframe is followed at most once; the keyframes after the
// first 2N come in the order of their predecessors' times; every value is
// finite and every rotation of unit length.
static BOOL StdKeyFramesPlayable(const GtAnimAnimation *animation)
{
    const GpHAnimKeyFrame *frames = (const GpHAnimKeyFrame *)animation->pFrames;
    const GeInt32 count = animation->numFrames;
    GeInt32 nodes = 0;
    for (GeInt32 i = 1; i < count && !nodes; i++)
        if (frames[i].prevFrame == &frames[0])
            nodes = i;
    if (nodes == 0 || count < 2 * nodes)
        return FALSE;
    std::vector<bool> followed((size_t)count, false);
    for (GeInt32 i = 0; i < count; i++)
    {
        const GpHAnimKeyFrame *frame = &frames[i];
        const GtQuat *q = &frame->q;
        const GeReal lengthSquared = q->imag.x * q->imag.x + q->imag.y * q->imag.y +
                                     q->imag.z * q->imag.z + q->real * q->real;
        if (!std::isfinite(frame->time) || !std::isfinite(frame->t.x) ||
            !std::isfinite(frame->t.y) || !std::isfinite(frame->t.z) ||
            !(std::fabs(lengthSquared - (GeReal)1) <= stdKeyUnitTolerance))
            return FALSE;
        if (i < nodes)
        {
            if (frame->prevFrame || frame->time != (GeReal)0)
                return FALSE;
            continue;
        }
        const GpHAnimKeyFrame *previous = frame->prevFrame;
        const size_t index = (size_t)(previous - frames);
        if (followed[index] || !(frame->time > previous->time) ||
            (i < 2 * nodes && index != (size_t)(i - nodes)) ||
            (i > 2 * nodes && previous->time < frames[i - 1].prevFrame->time))
            return FALSE;
        followed[index] = true;
    }
    for (GeInt32 i = 0; i < count; i++)
        if (!followed[(size_t)i] && frames[i].time < animation->duration)
            return FALSE;
    return TRUE;
}

// Single-precision arc cosine by a rational approximation on [0, 1]: the
// direct form below 0.5, the half-angle form through the engine's square
// root above.
static GeReal StdKeyArcCos(GeReal x)
{
    static const GeReal pio2Hi = 1.5707962513e+00f, pio2Lo = 7.5497894159e-08f;
    static const GeReal pS0 = 1.6666667163e-01f, pS1 = -3.2556581497e-01f,
                        pS2 = 2.0121252537e-01f, pS3 = -4.0055535734e-02f,
                        pS4 = 7.9153501429e-04f, pS5 = 3.4793309169e-05f;
    static const GeReal qS1 = -2.4033949375e+00f, qS2 = 2.0209457874e+00f,
                        qS3 = -6.8828397989e-01f, qS4 = 7.7038154006e-02f;
    if (x < (GeReal)0.5)
    {
        const GeReal z = x * x;
        const GeReal p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
        const GeReal q = (GeReal)1 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
        return pio2Hi - (x - (pio2Lo - x * (p / q)));
    }
    const GeReal z = ((GeReal)1 - x) * (GeReal)0.5;
    const GeReal s = _geSqrt(z);
    const GeReal p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
    const GeReal q = (GeReal)1 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
    return (GeReal)2 * (s + s * (p / q));
}

// Sine of an angle in [0, pi/2] by its odd polynomial, without range
// reduction.
static GeReal StdKeySine(GeReal x)
{
    static const GeReal S1 = -1.6666667163e-01f, S2 = 8.3333337680e-03f,
                        S3 = -1.9841270114e-04f, S4 = 2.7557314297e-06f,
                        S5 = -2.5050759689e-08f, S6 = 1.5896910177e-10f;
    const GeReal z = x * x;
    const GeReal r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    return x + z * x * (S1 + z * r);
}
