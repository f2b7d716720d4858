// cclumpcache.h - every model file read once and kept for the whole run
// behind a small index (its position, 0 to 199): the clump and the cache's
// own animation hierarchy bound to it. All objects of a model draw the same
// clump.
#ifndef GAME_SRC_CCLUMPCACHE_H
#define GAME_SRC_CCLUMPCACHE_H

#include "common/csingleton.h"
#include "plugin/hanim/gphanim.h"
#include "world/baclump.h"

class CClumpCache : public CSingleton<CClumpCache>
{
public:
    enum
    {
        MAX_MODELS = 200,
        MAX_NAME = 260
    };

    CClumpCache();
    ~CClumpCache() override;

    bool Init();
    // The model's index; -1 when the file cannot be read (remembered: it is
    // read once), or when the name is too long or the cache full. A model
    // without an animation hierarchy is kept static (no hierarchy).
    int FindOrLoad(const char *name);
    GpClump *GetClump(int index) const;
    GpHAnimHierarchy *GetHierarchy(int index) const;
    void DestroyAll();
    int GetCount() const { return m_iCount; }

private:
    struct Entry
    {
        char name[MAX_NAME];
        GpClump *clump;
        GpHAnimHierarchy *hierarchy;
    };

    static GpHAnimHierarchy *FindHierarchy(GpClump *clump);
    static GpHAnimHierarchy *BindHierarchy(GpClump *clump, GpHAnimHierarchy *found);
    const Entry *EntryAt(int index) const;

    int m_iCount;
    Entry *m_pEntries[MAX_MODELS];
};

#endif
