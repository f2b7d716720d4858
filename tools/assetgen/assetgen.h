// assetgen.h - the asset generator: every data file the game reads, written
// below a folder under the name the game first reads it by. Each file is made
// on its own from a starting value of its name, so files are made in parallel (worker
// processes, each with its own engine) and come out the same on every run. A
// manifest beside them (files, sizes, checksums and a fingerprint of the
// generator, its font and libraries) lets a later run skip what is already
// there.
//
//   AssetGenResult result = GenerateAssets("build-release/play", AssetGenOptions());
//   if (!result.ok) ... result.failed names the files that could not be made
#ifndef TOOLS_ASSETGEN_ASSETGEN_H
#define TOOLS_ASSETGEN_ASSETGEN_H

#include <functional>
#include <string>
#include <vector>

// One file: its path below the folder ('/' separated) and how to make it at
// a full path. Makers that use the engine run on a started engine.
struct AssetEntry
{
    std::string path;
    std::function<bool(const std::string &file)> make;
    bool needsEngine;
};

// Every file the game reads, in a fixed order.
const std::vector<AssetEntry> &AssetCatalogue();

struct AssetGenOptions
{
    int jobs = 0;                                     // worker processes; 0: one per processor, at most 4
    std::string fingerprint;                          // empty: AssetFingerprint()
    const std::vector<AssetEntry> *entries = nullptr; // NULL: the whole catalogue
};

struct AssetGenResult
{
    bool ok = false;
    int made = 0; // files written by this run
    int kept = 0; // files the manifest vouched for
    std::vector<std::string> failed;
};

// Makes what is missing or stale below the folder and rewrites the manifest.
AssetGenResult GenerateAssets(const std::string &folder, const AssetGenOptions &options);

// The generator's fingerprint: its own program file, the caption font and the
// versions of the libraries that shape the bytes.
std::string AssetFingerprint();

// The name of the manifest below the folder.
extern const char *const kAssetManifestName;

#endif
