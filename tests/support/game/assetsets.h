// assetsets.h - what the asset generator's tests share: the two full sets that
// the CTest fixture generates once per run (set "a" and set "b", the same
// generator run twice), a working folder changed for a test's lifetime (the
// game reads relative to it), and small file helpers.
#ifndef TESTS_SUPPORT_GAME_ASSETSETS_H
#define TESTS_SUPPORT_GAME_ASSETSETS_H

#include <string>
#include <vector>

// The folder of a generated set.
std::string AssetSet(const char *which);

// Changes the working folder until destroyed.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::string &folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;
    bool Changed() const { return changed; }

private:
    std::string previous;
    bool changed = false;
};

std::vector<unsigned char> FileBytes(const std::string &path);
// The catalogue's paths that start with the prefix, the prefix removed.
std::vector<std::string> CataloguePaths(const std::string &prefix);

#endif
