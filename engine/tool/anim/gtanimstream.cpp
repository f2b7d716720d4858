// gtanimstream.cpp - animations in .anm files: the animation chunk (type 27)
// read from and written to streams and named files. The body header is
// checked before anything is allocated; the keyframes themselves are the
// scheme's to read and write.
#include "tool/anim/gtanim.h"

#include <cmath>

// Bytes of the chunk body before the keyframes: version, scheme, frame
// count, flags, duration.
#define gtANIMBODYHEADERSIZE 20
// The most keyframes a chunk may hold. The body reader has no length to
// check the count against, so the count itself is bounded.
#define gtANIMMAXSTREAMFRAMES 65536

static GtAnimAnimation *AnimationStreamReadBody(GeStream *stream, const GeUInt32 *chunkLength);
static GtAnimAnimation *AnimationRefuse(GtAnimAnimation *animation);

GtAnimAnimation *GtAnimAnimationRead(const GeChar *filename)
{
    GEASSERT(filename);
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, filename);
    if (!stream)
        return NULL;
    GtAnimAnimation *animation = NULL;
    GeUInt32 length;
    if (GeStreamFindChunk(stream, gtID_ANIMANIMATION, &length, NULL))
        animation = AnimationStreamReadBody(stream, &length);
    GeStreamClose(stream, NULL);
    return animation;
}

BOOL GtAnimAnimationWrite(const GtAnimAnimation *animation, const GeChar *filename)
{
    GEASSERT(animation);
    GEASSERT(filename);
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, filename);
    if (!stream)
        return FALSE;
    BOOL result = GtAnimAnimationStreamWrite(animation, stream);
    GeStreamClose(stream, NULL);
    return result;
}

GtAnimAnimation *GtAnimAnimationStreamRead(GeStream *stream)
{
    GEASSERT(stream);
    return AnimationStreamReadBody(stream, NULL);
}

BOOL GtAnimAnimationStreamWrite(const GtAnimAnimation *animation, GeStream *stream)
{
    GEASSERT(animation);
    GEASSERT(stream);
    const GtAnimInterpolatorInfo *info = animation->interpInfo;
    const GeInt32 header[4] = {gtANIMSTREAMVERSION, info->typeID, animation->numFrames,
                               animation->flags};
    if (!GeStreamWriteChunkHeader(stream, gtID_ANIMANIMATION,
                                  GtAnimAnimationStreamGetSize(animation)) ||
        !GeStreamWriteInt32(stream, header, sizeof(header)) ||
        !GeStreamWriteReal(stream, &animation->duration, sizeof(GeReal)))
        return FALSE;
    return info->keyFrameStreamWriteCB(animation, stream) ? TRUE : FALSE;
}

GeInt32 GtAnimAnimationStreamGetSize(const GtAnimAnimation *animation)
{
    GEASSERT(animation);
    return animation->interpInfo->keyFrameStreamGetSizeCB(animation) + gtANIMBODYHEADERSIZE;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Reads a chunk body whose header has been consumed; with chunkLength the
// body must fill exactly that many bytes.
static GtAnimAnimation *AnimationStreamReadBody(GeStream *stream, const GeUInt32 *chunkLength)
{
    GeInt32 version;
    if (!GeStreamReadInt32(stream, &version, sizeof(version)))
        return NULL;
    if (version != gtANIMSTREAMVERSION)
        return NULL;
    GeInt32 typeID;
    if (!GeStreamReadInt32(stream, &typeID, sizeof(typeID)) || !GtAnimGetInterpolatorInfo(typeID))
        return NULL;
    GeInt32 counts[2]; // numFrames, flags
    GeReal duration;
    if (!GeStreamReadInt32(stream, counts, sizeof(counts)) ||
        !GeStreamReadReal(stream, &duration, sizeof(duration)))
        return NULL;

    // Every node has at least two keyframes, and playing wraps by whole
    // durations, which needs a finite duration above 0.
    if (counts[0] < 2 || counts[0] > gtANIMMAXSTREAMFRAMES || !std::isfinite(duration) ||
        !(duration > (GeReal)0))
        return AnimationRefuse(NULL);

    GtAnimAnimation *animation = GtAnimAnimationCreate(typeID, counts[0], counts[1], duration);
    if (!animation)
        return NULL;
    if (chunkLength && (GeUInt64)GtAnimAnimationStreamGetSize(animation) != *chunkLength)
        return AnimationRefuse(animation);

    void *frames = animation->pFrames;
    GtAnimAnimation *read = animation->interpInfo->keyFrameStreamReadCB(stream, animation);
    if (animation->pFrames != frames)
        GEMESSAGE("This function has allocated memory for keyframes, but this appears to have "
                  "been done a second time in the keyFrameStreamReadCB.");
    if (!read)
    {
        GtAnimAnimationDestroy(animation);
        return NULL;
    }
    return animation;
}

// A body header that does not describe a playable animation of the length
// it claims.
static GtAnimAnimation *AnimationRefuse(GtAnimAnimation *animation)
{
    GEMODULEERROR(gtANIMPLUGINID, _gtAnimErrorFormatMessage, E_GE_RANGE);
    if (animation)
        GtAnimAnimationDestroy(animation);
    return NULL;
}
