// makers.h - each kind of file adds its entries to the catalogue.
#ifndef TOOLS_ASSETGEN_MAKERS_H
#define TOOLS_ASSETGEN_MAKERS_H

#include <cstddef>
#include <string>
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

// Writes the bytes as the whole file; false when it could not be written whole.
bool WriteBytes(const std::string &file, const void *data, size_t size);

#endif
