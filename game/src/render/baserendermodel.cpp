// baserendermodel.cpp - models from the model cache and the pose of an
// animated one: its own interpolator (and a second one that a blended switch
// plays towards), its animation slots, and the step that advances it by 0.7
// times the frame time it is given and writes the pose into the cached
// model's shared hierarchy right before each draw.
#include "render/baserender.h"

#include <cstring>

#include "common/ge/cacheerror.h"
#include "plcore/gememory.h"
#include "plugin/collis/collquery.h"
#include "render/cclumpcache.h"

namespace
{
// Animate scales each frame's seconds by this, so a 1/60 s frame (about 0.0167 s) advances the
// pose by about 0.0117 s of animation time.
const double kAnimationSpeed = 0.7;
// For a play-once animation, Animate hands this time to the interpolator with AnimEndCallBack,
// which then marks the animation ended.
const GeReal kPlayOnceEnd = 0.99f;
// A blend runs while m_fBlendLeft is above zero; at the 0.7 speed one 1/60 s draw (step about
// 0.0117) uses up the whole 0.01 s.
const GeReal kBlendDuration = 0.01f;

// What a sphere test carries through the engine's walks.
struct SphereQuery
{
    GeSphere sphere;
    // Starts false and NoteHit only ever sets it, so one touching triangle in any atomic makes the
    // whole test true.
    bool hit;
};

GpCollisionTriangle *NoteHit(GpIntersection *, GpCollisionTriangle *triangle, GeReal, void *data)
{
    static_cast<SphereQuery *>(data)->hit = true;
    return triangle;
}

// Tests the query's sphere against this atomic's triangles; NoteHit is called for each triangle
// the engine reports.
GpAtomic *TestAtomic(GpAtomic *atomic, void *data)
{
    SphereQuery *query = static_cast<SphereQuery *>(data);
    GpIntersection intersection;
    intersection.type = gpINTSECSPHERE;
    intersection.t.sphere = query->sphere;
    GpAtomicForAllIntersections(atomic, &intersection, NoteHit, query);
    return atomic;
}
} // namespace

// The kind becomes model even when the cache is missing or the file unreadable (index -1, no
// frame); m_pFrame is the shared clump's frame, so placing this object moves the clump every
// object of the model draws.
void CBaseRender::LoadClump(const char *fileName)
{
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    m_iModelIndex = cache ? cache->FindOrLoad(fileName) : -1;
    m_iRenderKind = RENDER_MODEL;
    GpClump *clump = cache ? cache->GetClump(m_iModelIndex) : nullptr;
    m_pFrame = clump ? GpClumpGetFrame(clump) : nullptr;
}

// Both interpolators are sized from the cached hierarchy's current animation; a slotCount of zero
// or less makes no slot array, so HasSlot is false for every slot and the animation calls do
// nothing.
void CBaseRender::LoadAnimatedClump(const char *fileName, GeInt32 slotCount)
{
    LoadClump(fileName);
    m_iRenderKind = RENDER_ANIMATED_MODEL;
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    m_pHierarchy = cache ? cache->GetHierarchy(m_iModelIndex) : nullptr;
    // A model without a hierarchy is drawn as it stands.
    if (m_pHierarchy && m_pHierarchy->currentAnim)
    {
        GeInt32 numNodes = m_pHierarchy->currentAnim->numNodes;
        GeInt32 keyFrameSize = m_pHierarchy->currentAnim->maxInterpKeyFrameSize;
        m_pBlendTarget = GtAnimInterpolatorCreate(numNodes, keyFrameSize);
        m_pInterpolator = GtAnimInterpolatorCreate(numNodes, keyFrameSize);
    }
    if (slotCount > 0)
    {
        m_iAnimationCount = slotCount;
        // The () sets every slot to nullptr, which SetAnimation and BlendToAnimation treat as
        // empty.
        m_ppAnimations = new GtAnimAnimation *[slotCount]();
    }
}

void CBaseRender::LoadAnimation(const char *fileName, GeInt32 slot)
{
    if (fileName == nullptr || !HasSlot(slot))
    {
        return;
    }
    size_t length = strlen(fileName) + 1;
    GeChar *name = static_cast<GeChar *>(GeMalloc(length, geMEMHINTTEMPORARY));
    if (name == nullptr)
    {
        return;
    }
    memcpy(name, fileName, length);
    // Every '/' becomes '\', so "a/b" is read as "a\b"; the report below still names the caller's
    // spelling.
    for (GeChar *c = name; *c; ++c)
    {
        if (*c == '/')
        {
            *c = '\\';
        }
    }
    CacheClearEngineError();
    // A failed read leaves the slot null, so a later SetAnimation on it does nothing.
    m_ppAnimations[slot] = GtAnimAnimationRead(name);
    if (m_ppAnimations[slot] == nullptr)
    {
        CacheReportUnreadable("animation", fileName);
    }
    GeFree(name);
}

void CBaseRender::SetAnimation(GeInt32 slot)
{
    // An empty or unknown slot, or an animation for another skeleton,
    // leaves the pose as it is.
    if (!HasSlot(slot) || m_ppAnimations[slot] == nullptr || m_pInterpolator == nullptr ||
        !GtAnimInterpolatorSetCurrentAnim(m_pInterpolator, m_ppAnimations[slot]))
    {
        return;
    }
    // An immediate switch: any blend is dropped and play-once is cleared, so SetPlayOnce must come
    // after this call.
    m_pCurrentAnimation = m_ppAnimations[slot];
    m_fBlendDuration = kBlendDuration;
    m_fBlendLeft = 0.0f;
    m_bAnimationEnded = false;
    m_bPlayOnce = false;
}

void CBaseRender::BlendToAnimation(GeInt32 slot)
{
    if (!HasSlot(slot) || m_ppAnimations[slot] == nullptr || m_pBlendTarget == nullptr ||
        !GtAnimInterpolatorSetCurrentAnim(m_pBlendTarget, m_ppAnimations[slot]))
    {
        return;
    }
    // The main interpolator keeps playing the old animation until Animate ends the blend, but
    // IsCurrentAnimation already reports the new slot; the play-once and ended flags are left as
    // they were.
    m_pCurrentAnimation = m_ppAnimations[slot];
    m_fBlendDuration = kBlendDuration;
    m_fBlendLeft = kBlendDuration;
}

bool CBaseRender::IsCurrentAnimation(GeInt32 slot) const
{
    return HasSlot(slot) && m_ppAnimations[slot] == m_pCurrentAnimation;
}

void CBaseRender::UseCachedModel(GeInt32 index)
{
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    GpClump *clump = cache ? cache->GetClump(index) : nullptr;
    // The index is not checked: one without a clump leaves m_pFrame null, and the kind and
    // hierarchy stay those of the earlier model.
    m_iModelIndex = index;
    m_pFrame = clump ? GpClumpGetFrame(clump) : nullptr;
}

bool CBaseRender::IntersectSphere(GeReal x, GeReal y, GeReal z, GeReal radius, double frameTime)
{
    SphereQuery query = {{{x, y, z}, radius}, false};
    // Places the shared clump as this object and advances its animation once more, so calling this
    // as well as drawing it in one frame moves the pose twice.
    UpdateAnimation(frameTime);
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    GpClump *clump = cache ? cache->GetClump(m_iModelIndex) : nullptr;
    // Only models have triangles to test.
    if (clump == nullptr || (m_iRenderKind != RENDER_MODEL && m_iRenderKind != RENDER_ANIMATED_MODEL))
    {
        return false;
    }
    GpClumpForAllAtomics(clump, TestAtomic, &query);
    return query.hit;
}

GtAnimInterpolator *CBaseRender::AnimEndCallBack(GtAnimInterpolator *interpolator, void *data)
{
    static_cast<CBaseRender *>(data)->SetAnimationEnded(true);
    return interpolator;
}

// The pose for this draw, written into the shared hierarchy.
void CBaseRender::Animate(double frameTime)
{
    // Stored even when nothing is animated.
    m_fAnimationStep = (GeReal)(frameTime * kAnimationSpeed);
    if (m_pHierarchy == nullptr || m_pInterpolator == nullptr || m_pCurrentAnimation == nullptr)
    {
        return;
    }
    if (m_bPlayOnce)
    {
        GtAnimInterpolatorSetAnimCallBack(m_pInterpolator, AnimEndCallBack, kPlayOnceEnd, this);
        // Once ended, the pose is neither advanced nor written, so the shared hierarchy keeps what
        // the last draw of this model wrote.
        if (m_bAnimationEnded)
        {
            return;
        }
    }
    else
    {
        GtAnimInterpolatorSetAnimLoopCallBack(m_pInterpolator, AnimEndCallBack, this);
    }
    if (m_fBlendLeft <= 0.0f)
    {
        GtAnimInterpolatorAddAnimTime(m_pInterpolator, m_fAnimationStep);
        GtAnimInterpolatorCopy(m_pHierarchy->currentAnim, m_pInterpolator);
    }
    else
    {
        // The weight is 1 - left/duration: with the 0.01 s duration, the first draw gives 1 -
        // 0.01/0.01 = 0, the old pose; the 0.0117 step then drives m_fBlendLeft below zero and the
        // switch completes.
        GtAnimInterpolatorBlend(m_pHierarchy->currentAnim, m_pInterpolator, m_pBlendTarget,
                                1.0f - m_fBlendLeft / m_fBlendDuration);
        m_fBlendLeft -= m_fAnimationStep;
        if (m_fBlendLeft <= 0.0f)
        {
            GtAnimInterpolatorSetCurrentAnim(m_pInterpolator, m_pCurrentAnimation);
            m_fBlendLeft = 0.0f;
        }
    }
    GpHAnimHierarchyUpdateMatrices(m_pHierarchy);
}

bool CBaseRender::HasSlot(GeInt32 slot) const
{
    return m_ppAnimations != nullptr && slot >= 0 && slot < m_iAnimationCount;
}
