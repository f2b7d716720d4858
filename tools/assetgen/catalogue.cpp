// catalogue.cpp - every file the game reads, kind by kind.
#include "assetgen/makers.h"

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
