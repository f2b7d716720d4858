// The asset generator's manifest reader over a file: any bytes are either
// refused or read into a manifest that, written again and read back, gives
// the same fingerprint and files.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assetgen/manifest.h"
#include "support/fuzztarget.h"

// This second file sits beside the scratch file, so rewriting a manifest never replaces the input
// bytes, and each user removes it afterwards.
static std::string SecondPath()
{
    return std::string(FuzzScratchPath()) + ".manifest";
}

static bool Same(const Manifest &a, const Manifest &b)
{
    // Keys are unique, so equal counts plus every key of a found in b make the key sets equal, and
    // checking one direction is enough.
    if (a.fingerprint != b.fingerprint || a.files.size() != b.files.size())
        return false;
    for (const auto &entry : a.files)
    {
        auto other = b.files.find(entry.first);
        if (other == b.files.end() || other->second.size != entry.second.size ||
            other->second.checksum != entry.second.checksum)
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart(); // makes the scratch file
    if (!FuzzWriteScratch(data, size))
        abort();
    Manifest manifest;
    // A refused file ends the input with nothing checked.
    if (!ReadManifest(FuzzScratchPath(), &manifest))
        return 0;
    Manifest again;
    // Write, re-read and compare run in order and stop at the first failure, and an accepted
    // manifest must get through all three.
    if (!WriteManifest(SecondPath(), manifest) || !ReadManifest(SecondPath(), &again) || !Same(manifest, again))
        abort();
    remove(SecondPath().c_str());
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    Manifest manifest;
    manifest.fingerprint = "program 1234abcd:100 font 0:0";
    manifest.files["Data/Map01.Dat"] = ManifestFile{56, 0x89abcdefu};
    manifest.files["Image/Textures/Opening/1.png"] = ManifestFile{123456, 0x01234567u};
    // The seeds are an empty manifest and a filled one. A seed whose write fails is skipped rather
    // than added empty.
    for (const Manifest &seed : {Manifest(), manifest})
    {
        if (!WriteManifest(SecondPath(), seed))
            continue;
        FILE *in = fopen(SecondPath().c_str(), "rb");
        FuzzBytes bytes;
        for (int c; in && (c = fgetc(in)) != EOF;)
            bytes.push_back((uint8_t)c);
        if (in)
            fclose(in);
        remove(SecondPath().c_str());
        seeds->push_back(bytes);
    }
}
