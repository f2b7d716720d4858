// assetsets.cpp - the generated sets and the working folder.
#include "assetsets.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "assetgen/assetgen.h"

std::string AssetSet(const char *which)
{
    // ASSETGEN_SETS_DIR is a build-time definition.
    return std::string(ASSETGEN_SETS_DIR) + "/" + which;
}

WorkingFolder::WorkingFolder(const std::string &folder)
{
    char here[PATH_MAX];
    // If getcwd fails, nothing is changed and changed stays false, so the destructor does nothing.
    if (getcwd(here, sizeof(here)))
    {
        previous = here;
        changed = chdir(folder.c_str()) == 0;
    }
}

WorkingFolder::~WorkingFolder()
{
    // If going back fails, changed is cleared, so Changed reports false afterwards.
    if (changed && chdir(previous.c_str()) != 0)
        changed = false;
}

std::vector<unsigned char> FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration; a file that cannot
    // be opened gives an empty vector.
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> CataloguePaths(const std::string &prefix)
{
    std::vector<std::string> paths;
    for (const AssetEntry &entry : AssetCatalogue())
        if (entry.path.compare(0, prefix.size(), prefix) == 0)
            paths.push_back(entry.path.substr(prefix.size()));
    return paths;
}
