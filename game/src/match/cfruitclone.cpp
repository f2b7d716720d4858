// cfruitclone.cpp - the held models and their frames.
#include "match/cfruitclone.h"

#include "match/ctreefolk.h"
#include "render/cclumpcache.h"

namespace
{
// Indexed by fruit kind, so entry 0 stays null and the loops below run from FRUIT_NORMAL to
// FRUIT_STONE.
const char *const kHeldModels[5] = {nullptr, "./Image/Clump/Clone/Fruit_Normal.dff",
                                    "./Image/Clump/Clone/Fruit_Terminate.dff",
                                    "./Image/Clump/Clone/Fruit_Absorb.dff", "./Image/Clump/Clone/Fruit_Stone.dff"};

// The frame of the cache's clump at that index, or null when there is no cache or no clump there.
GeFrame *CachedFrame(GeInt32 index)
{
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    GpClump *clump = cache ? cache->GetClump(index) : nullptr;
    return clump ? GpClumpGetFrame(clump) : nullptr;
}
} // namespace

CFruitClone::CFruitClone() : iModel{-1, -1, -1, -1, -1}, kFrame(nullptr)
{
}

bool CFruitClone::Init()
{
    CBaseRender::Init();
    // The object's own clump is the Normal model; SetKind later swaps in the cached model of the
    // chosen kind.
    LoadClump(kHeldModels[FRUIT_NORMAL]);
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    for (GeInt32 kind = FRUIT_NORMAL; kind <= FRUIT_STONE; ++kind)
    {
        // Each kind's cache index, or -1 for every kind when no cache exists.
        iModel[kind] = cache ? cache->FindOrLoad(kHeldModels[kind]) : -1;
    }
    SetPosition(5.0f, 0.0f, -10.0f);
    return true;
}

bool CFruitClone::SetKind(GeInt32 kind)
{
    if (kind < FRUIT_NORMAL || kind > FRUIT_STONE)
    {
        return false;
    }
    UseCachedModel(iModel[kind]);
    kFrame = CachedFrame(iModel[kind]);
    return true;
}

void CFruitClone::DetachAll()
{
    for (GeInt32 kind = FRUIT_NORMAL; kind <= FRUIT_STONE; ++kind)
    {
        GeFrame *frame = CachedFrame(iModel[kind]);
        // Only a frame hung under a hand has a parent to leave; unattached frames are skipped.
        if (frame && GeFrameGetParent(frame))
        {
            GeFrameRemoveChild(frame);
        }
    }
}
