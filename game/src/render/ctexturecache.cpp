// ctexturecache.cpp - texture look-up by case-insensitive name, reading
// through the engine (its image path and registered readers) on first use.
#include "render/ctexturecache.h"

#include <strings.h>

#include <cstring>

#include "common/ge/cacheerror.h"

CTextureCache::CTextureCache() : m_iCount(0), m_pEntries{}
{
}

CTextureCache::~CTextureCache()
{
    for (Entry *&entry : m_pEntries)
    {
        delete entry;
        entry = nullptr;
    }
}

bool CTextureCache::Init()
{
    m_iCount = 0;
    return true;
}

GeTexture *CTextureCache::FindOrLoad(const char *name, const char *maskName)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < m_iCount; ++i)
    {
        if (strcasecmp(m_pEntries[i]->name, name) == 0)
        {
            return m_pEntries[i]->texture;
        }
    }
    if (strlen(name) >= MAX_NAME)
    {
        CacheReportRefused("texture", name, "the name is too long");
        return nullptr;
    }
    if (m_iCount >= MAX_TEXTURES)
    {
        CacheReportRefused("texture", name, "the texture cache is full");
        return nullptr;
    }
    Entry *entry = new Entry();
    strcpy(entry->name, name);
    // One that cannot be read is told once, by the report around the
    // engine's read (common/ge/texturereport.h).
    entry->texture = GeTextureRead(name, maskName);
    m_pEntries[m_iCount++] = entry;
    return entry->texture;
}

void CTextureCache::DestroyAll()
{
    for (Entry *&entry : m_pEntries)
    {
        if (entry == nullptr)
        {
            continue;
        }
        if (entry->texture)
        {
            GeTextureDestroy(entry->texture);
        }
        delete entry;
        entry = nullptr;
    }
    m_iCount = 0;
}
