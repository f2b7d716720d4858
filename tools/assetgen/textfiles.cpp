// textfiles.cpp - the two board maps and the server-address file. A map is
// its size N and N x N tile types 0 to 6 (trees 0 to 5, the special tile 6),
// row by row; the special tile takes the centre, where the middle row, the
// middle column and both diagonals meet.
#include <cstring>
#include <string>

#include "assetgen/makers.h"

namespace
{
const char *const kMap01 = "5\n"
                           "0 1 2 3 4\n"
                           "1 0 5 0 1\n"
                           "2 5 6 5 2\n"
                           "1 0 5 0 1\n"
                           "4 3 2 1 0\n";

const char *const kMap02 = "7\n"
                           "0 1 2 3 4 5 0\n"
                           "1 2 0 4 0 3 1\n"
                           "2 0 5 1 5 0 2\n"
                           "3 4 1 6 1 4 3\n"
                           "2 0 5 1 5 0 2\n"
                           "1 3 0 4 0 2 1\n"
                           "0 5 4 3 2 1 0\n";

// The local test server.
const char *const kAddress = "127.0.0.1\n";

bool WriteText(const std::string &file, const char *text)
{
    return WriteBytes(file, text, strlen(text));
}

void Add(std::vector<AssetEntry> *entries, const char *path, const char *text)
{
    entries->push_back({path, [text](const std::string &file) { return WriteText(file, text); }, false});
}
} // namespace

void AddTextAssets(std::vector<AssetEntry> *entries)
{
    Add(entries, "Data/Map01.Dat", kMap01);
    Add(entries, "Data/Map02.Dat", kMap02);
    Add(entries, "Data/IPAddress.txt", kAddress);
}
