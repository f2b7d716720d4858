// ctexturecache.h - every texture read once and kept for the whole run,
// found by name without regard to letter case. A texture that cannot be
// read is kept as NULL and never read again.
#ifndef GAME_SRC_CTEXTURECACHE_H
#define GAME_SRC_CTEXTURECACHE_H

#include "common/csingleton.h"
#include "getexture.h"

class CTextureCache : public CSingleton<CTextureCache>
{
public:
    enum
    {
        MAX_TEXTURES = 300,
        MAX_NAME = 260
    };

    CTextureCache();
    ~CTextureCache() override;

    bool Init();
    // The texture of the name (the mask name is not part of the key); NULL
    // when it cannot be read, or when the name is too long or the cache full.
    GeTexture *FindOrLoad(const char *name, const char *maskName);
    void DestroyAll();
    int GetCount() const { return m_iCount; }

private:
    struct Entry
    {
        char name[MAX_NAME];
        GeTexture *texture;
    };

    int m_iCount;
    Entry *m_pEntries[MAX_TEXTURES];
};

#endif
