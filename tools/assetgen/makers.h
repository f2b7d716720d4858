// makers.h - each kind of file adds its entries to the catalogue.
#ifndef TOOLS_ASSETGEN_MAKERS_H
#define TOOLS_ASSETGEN_MAKERS_H

#include <vector>

#include "assetgen/assetgen.h"

void AddTextAssets(std::vector<AssetEntry> *entries);
void AddPictureAssets(std::vector<AssetEntry> *entries);
void AddTextureAssets(std::vector<AssetEntry> *entries);
void AddModelAssets(std::vector<AssetEntry> *entries);
void AddAnimationAssets(std::vector<AssetEntry> *entries);
void AddLevelAssets(std::vector<AssetEntry> *entries);
void AddSoundAssets(std::vector<AssetEntry> *entries);
void AddMusicAssets(std::vector<AssetEntry> *entries);

#endif
