// catalogue.cpp - every file the game reads, kind by kind, and the writing
// of a file's bytes that every kind shares.
#include "assetgen/makers.h"

#include <cstdio>

const std::vector<AssetEntry> &AssetCatalogue()
{
    static const std::vector<AssetEntry> entries = []
    {
        std::vector<AssetEntry> all;
        AddTextAssets(&all);
        AddPictureAssets(&all);
        AddTextureAssets(&all);
        AddModelAssets(&all);
        AddAnimationAssets(&all);
        AddLevelAssets(&all);
        AddSoundAssets(&all);
        AddMusicAssets(&all);
        return all;
    }();
    return entries;
}

bool WriteBytes(const std::string &file, const void *data, size_t size)
{
    FILE *out = fopen(file.c_str(), "wb");
    if (!out)
        return false;
    // An empty file may come with a null pointer, which fwrite must not see.
    bool ok = size == 0 || fwrite(data, 1, size, out) == size;
    return (fclose(out) == 0) && ok;
}
