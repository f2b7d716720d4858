// gtanim.cpp - the animation toolkit: its engine module, the table of
// keyframe schemes, the error texts, and animations in memory (creation,
// destruction, node count). The .anm chunk is in gtanimstream.cpp, playing
// in gtaniminterp.cpp and gtanimblend.cpp.
#include "tool/anim/gtanim.h"

#include <cstdarg>

// Module state. The scheme table is static so that a scheme can be
// registered before the module opens; closing the module empties it.
static GtAnimInterpolatorInfo schemeTable[gtANIMMAXSCHEMES];
// Number of filled entries in schemeTable. Registration appends at this index and lookups scan
// only below it, so setting it to zero in AnimClose forgets every scheme without clearing the
// entries.
static GeInt32 schemeCount = 0;
// Created by AnimOpen and destroyed by AnimClose; NULL while the module is closed.
static GeFreeList *animFreeList = NULL;
// These two parameters are read only when AnimOpen creates the free list, so
// GtAnimSetFreeListCreateParams has to run before the module opens to have any effect.
static GeInt32 animFreeListBlockSize = 128;
static GeInt32 animFreeListPreallocBlocks = 1;
// Every error message shares this buffer, so each call to _gtAnimErrorFormatMessage overwrites the
// text that the previous call returned.
static GeChar animMessageBuffer[geDEBUGTEXTBUFFERSIZE];

// Kept in the order of the GtAnimErrorCode values 0, 1 and 2, and passed with its entry count to
// _geErrorFormatFromTable.
static const GeErrorText animErrors[] = {
    {"E_GT_ANIM_INTERP_IDINUSE", "Interpolation scheme ID already in use."},
    {"E_GT_ANIM_INTERP_BLOCKFULL", "Maximum number of interpolation schemes in use."},
    {"E_GT_ANIM_INTERP_IDUNKNOWN", "Unregistered interpolation scheme ID."},
};

static void *AnimOpen(void *instance, GeInt32 offset, GeInt32 size);
static void *AnimClose(void *instance, GeInt32 offset, GeInt32 size);

GeInt32 GtAnimSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    animFreeListBlockSize = blockSize;
    animFreeListPreallocBlocks = numBlocksToPreallocate;
    // Returns the block size it was given, not the previous setting.
    return blockSize;
}

BOOL GtAnimInitialize(void)
{
    // TRUE only when the engine's registration returns a positive value; AnimOpen and AnimClose
    // are handed over as the module's open and close hooks.
    return GeEngineRegisterPlugin(0, gtANIMPLUGINID, AnimOpen, AnimClose) > 0 ? TRUE : FALSE;
}

BOOL GtAnimRegisterInterpolationScheme(const GtAnimInterpolatorInfo *interpolatorInfo)
{
    GEASSERT(interpolatorInfo);
    if (!interpolatorInfo)
        return FALSE;
    GEASSERT(interpolatorInfo->animKeyFrameSize >= 0);
    GEASSERT(interpolatorInfo->interpKeyFrameSize >= 0);
    // The full-table check comes before the duplicate check, so a full table reports BLOCKFULL
    // even for an ID that is already registered.
    if (schemeCount >= gtANIMMAXSCHEMES)
    {
        GEMODULEERROR(gtANIMPLUGINID, _gtAnimErrorFormatMessage, E_GT_ANIM_INTERP_BLOCKFULL);
        return FALSE;
    }
    for (GeInt32 i = 0; i < schemeCount; i++)
    {
        if (schemeTable[i].typeID == interpolatorInfo->typeID)
        {
            GEMODULEERROR(gtANIMPLUGINID, _gtAnimErrorFormatMessage, E_GT_ANIM_INTERP_IDINUSE);
            return FALSE;
        }
    }
    // The description is copied by value into the table, and pointers from
    // GtAnimGetInterpolatorInfo point at this copy, not at the caller's structure.
    schemeTable[schemeCount++] = *interpolatorInfo;
    return TRUE;
}

GtAnimInterpolatorInfo *GtAnimGetInterpolatorInfo(GeInt32 typeID)
{
    for (GeInt32 i = 0; i < schemeCount; i++)
        if (schemeTable[i].typeID == typeID)
            return &schemeTable[i];
    // An unknown ID raises the error here, so GtAnimAnimationCreate only has to return NULL.
    GEMODULEERROR(gtANIMPLUGINID, _gtAnimErrorFormatMessage, E_GT_ANIM_INTERP_IDUNKNOWN);
    return NULL;
}

const GeChar *_gtAnimErrorFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(animMessageBuffer, sizeof(animMessageBuffer), animErrors,
                            sizeof(animErrors) / sizeof(animErrors[0]), (GeUInt32)code, args);
    va_end(args);
    return animMessageBuffer;
}

GtAnimAnimation *GtAnimAnimationCreate(GeInt32 typeID, GeInt32 numFrames, GeInt32 flags,
                                       GeReal duration)
{
    GECHECK(numFrames > 0, NULL);
    GtAnimInterpolatorInfo *info = GtAnimGetInterpolatorInfo(typeID);
    if (!info)
        return NULL;

    // For example, with animKeyFrameSize 36 and 8-byte pointers the stride is 36 - 4 + 8 = 40,
    // already aligned, so 10 frames take 400 bytes.
    const size_t framesBytes = (size_t)numFrames * _gtAnimKeyFrameStride(info->animKeyFrameSize);
    // A negative custom size counts as none.
    const size_t customBytes = info->customDataSize > 0 ? (size_t)info->customDataSize : 0;
    const size_t bytes = sizeof(GtAnimAnimation) + framesBytes + customBytes;
    // The header, the frames and the custom data share one GeMalloc block, not the free list, so
    // GtAnimAnimationDestroy frees everything with one GeFree.
    GtAnimAnimation *animation = (GtAnimAnimation *)GeMalloc(bytes, gtANIMOBJECTHINT);
    if (!animation)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    animation->interpInfo = info;
    animation->numFrames = numFrames;
    animation->flags = flags;
    animation->duration = duration;
    // The keyframes start directly after the header inside the same block.
    animation->pFrames = animation + 1;
    // The custom data follows the last keyframe; it is NULL when the scheme declares none.
    animation->customData = customBytes ? (GeUInt8 *)animation->pFrames + framesBytes : NULL;
    return animation;
}

BOOL GtAnimAnimationDestroy(GtAnimAnimation *animation)
{
    GEASSERT(animation);
    if (animation)
        GeFree(animation);
    // Returns TRUE for NULL as well.
    return TRUE;
}

GeInt32 GtAnimAnimationGetNumNodes(const GtAnimAnimation *animation)
{
    GEASSERT(animation);
    GECHECK(animation->pFrames, 0);
    GECHECK(animation->numFrames > 0, 0);
    const void *first = animation->pFrames;
    // A first keyframe whose prevFrame points at itself makes the count 0.
    if (((const GtAnimKeyFrameHeader *)first)->prevFrame == first)
        return 0;
    // The first keyframe that follows keyframe 0 is the first node's second
    // keyframe: its index is the node count.
    for (GeInt32 i = 1; i < animation->numFrames; i++)
    {
        const GtAnimKeyFrameHeader *frame =
            (const GtAnimKeyFrameHeader *)_gtAnimKeyFrame(animation, i);
        if (frame->prevFrame == first)
            return i;
    }
    // Reached when no later keyframe links back to keyframe 0, for example in an animation with a
    // single keyframe.
    GEMESSAGE("Invalid prevFrame pointers in animation.");
    return 0;
}

GeInt32 GtAnimAnimationGetTypeID(const GtAnimAnimation *animation)
{
    GEASSERT(animation);
    // interpInfo is used without a check; every animation from GtAnimAnimationCreate has it set.
    return animation->interpInfo->typeID;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void *AnimOpen(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // Elements are the size and alignment of an animation header. When creation fails, the open
    // hook returns NULL.
    animFreeList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GtAnimAnimation), animFreeListBlockSize, (GeInt32)alignof(GtAnimAnimation),
        animFreeListPreallocBlocks, NULL, gtANIMENGINEHINT);
    return animFreeList ? instance : NULL;
}

static void *AnimClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (animFreeList)
    {
        GeFreeListDestroy(animFreeList);
        animFreeList = NULL;
    }
    // The scheme entries are forgotten here, so schemes have to be registered again for the next
    // session.
    schemeCount = 0;
    return instance;
}
