// textfiles.cpp - the two board maps (the shipped maps the test server
// knows too) and the server-address file.
#include <string>

#include "assetgen/makers.h"
#include "rules/shippedmaps.h"

namespace
{
// The local test server.
const char *const kAddress = "127.0.0.1\n";

void Add(std::vector<AssetEntry> *entries, const char *path, const std::string &text)
{
    entries->push_back(
        {path, [text](const std::string &file) { return WriteBytes(file, text.data(), text.size()); }, false});
}
} // namespace

void AddTextAssets(std::vector<AssetEntry> *entries)
{
    Add(entries, "Data/Map01.Dat", ShippedMapText(1));
    Add(entries, "Data/Map02.Dat", ShippedMapText(2));
    Add(entries, "Data/IPAddress.txt", kAddress);
}
