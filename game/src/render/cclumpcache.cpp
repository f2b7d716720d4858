// cclumpcache.cpp - model look-up by case-insensitive name; on first use the
// clump is read and its first animation hierarchy replaced by the cache's
// own copy, which writes the frames' matrices and is attached to the clump's
// frames with the standard keyframes.
#include "render/cclumpcache.h"

#include <strings.h>

#include <cstring>

#include "common/ge/cacheerror.h"
#include "common/ge/cgehelpers.h"
#include "plugin/skin2/gpskin.h"
#include "world/baworldplugin.h"

namespace
{
GeFrame *FindHierarchyInChildren(GeFrame *frame, void *data)
{
    GpHAnimHierarchy **found = static_cast<GpHAnimHierarchy **>(data);
    *found = GpHAnimFrameGetHierarchy(frame);
    if (*found == nullptr)
    {
        GeFrameForAllChildren(frame, FindHierarchyInChildren, data);
    }
    return *found ? nullptr : frame;
}

// Each atomic skins by the cache's hierarchy, which is bound to the frames.
GpAtomic *AttachHierarchyForAtomic(GpAtomic *atomic, void *data)
{
    GpHAnimHierarchy *hierarchy = static_cast<GpHAnimHierarchy *>(data);
    GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    GpHAnimHierarchyAttach(hierarchy);
    return atomic;
}
} // namespace

CClumpCache::CClumpCache() : m_iCount(0), m_pEntries{}
{
}

CClumpCache::~CClumpCache()
{
    for (Entry *&entry : m_pEntries)
    {
        delete entry;
        entry = nullptr;
    }
}

bool CClumpCache::Init()
{
    m_iCount = 0;
    return true;
}

int CClumpCache::FindOrLoad(const char *name)
{
    if (name == nullptr)
    {
        return -1;
    }
    for (int i = 0; i < m_iCount; ++i)
    {
        if (strcasecmp(m_pEntries[i]->name, name) == 0)
        {
            return m_pEntries[i]->clump ? i : -1;
        }
    }
    if (strlen(name) >= MAX_NAME)
    {
        CacheReportRefused("model", name, "the name is too long");
        return -1;
    }
    if (m_iCount >= MAX_MODELS)
    {
        CacheReportRefused("model", name, "the model cache is full");
        return -1;
    }
    Entry *entry = new Entry();
    strcpy(entry->name, name);
    entry->clump = ReadClumpFile(name);
    if (entry->clump != nullptr)
    {
        GpHAnimHierarchy *found = FindHierarchy(entry->clump);
        entry->hierarchy = found ? BindHierarchy(entry->clump, found) : nullptr;
    }
    int index = m_iCount++;
    m_pEntries[index] = entry;
    return entry->clump ? index : -1;
}

GpClump *CClumpCache::GetClump(int index) const
{
    const Entry *entry = EntryAt(index);
    return entry ? entry->clump : nullptr;
}

GpHAnimHierarchy *CClumpCache::GetHierarchy(int index) const
{
    const Entry *entry = EntryAt(index);
    return entry ? entry->hierarchy : nullptr;
}

void CClumpCache::DestroyAll()
{
    for (Entry *&entry : m_pEntries)
    {
        if (entry == nullptr)
        {
            continue;
        }
        if (entry->hierarchy)
        {
            GpHAnimHierarchyDestroy(entry->hierarchy);
        }
        if (entry->clump)
        {
            GpClumpDestroy(entry->clump);
        }
        delete entry;
        entry = nullptr;
    }
    m_iCount = 0;
}

// The first hierarchy below the clump's root frame, depth first; the root
// itself is not looked at.
GpHAnimHierarchy *CClumpCache::FindHierarchy(GpClump *clump)
{
    GpHAnimHierarchy *found = nullptr;
    GeFrame *root = GpClumpGetFrame(clump);
    if (root)
    {
        GeFrameForAllChildren(root, FindHierarchyInChildren, &found);
    }
    return found;
}

// The cache's own copy of the found hierarchy, writing frame matrices and
// world matrices, on the found one's parent frame; the found one goes.
GpHAnimHierarchy *CClumpCache::BindHierarchy(GpClump *clump, GpHAnimHierarchy *found)
{
    GeInt32 keyFrameSize = found->currentAnim ? found->currentAnim->maxInterpKeyFrameSize : 0;
    GpHAnimHierarchy *hierarchy = GpHAnimHierarchyCreateFromHierarchy(
        found, found->flags | gpHANIMHIERARCHYWRITEFRAMEMATRICES | gpHANIMHIERARCHYWRITEFRAMELTMS, keyFrameSize);
    if (hierarchy == nullptr)
    {
        return nullptr;
    }
    hierarchy->parentFrame = found->parentFrame;
    GpHAnimHierarchyDestroy(found);
    GpClumpForAllAtomics(clump, AttachHierarchyForAtomic, hierarchy);
    GpHAnimHierarchySetKeyFrameCallBacks(hierarchy, gpHANIMSTDKEYFRAMETYPEID);
    return hierarchy;
}

const CClumpCache::Entry *CClumpCache::EntryAt(int index) const
{
    if (index < 0 || index >= MAX_MODELS)
    {
        return nullptr;
    }
    return m_pEntries[index];
}
