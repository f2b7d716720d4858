// generator_test.cpp - the generator itself: two runs give byte-identical
// trees; the manifest lists every file; a second run of the program makes
// nothing; a missing file, a changed file, a damaged manifest or another
// generator makes again what is needed; and the manifest reader refuses
// every prefix and every damaged byte of a manifest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>

#include "assetgen/assetgen.h"
#include "assetgen/manifest.h"
#include "assetsets.h"

namespace
{
// Every file below the folder, as paths relative to it.
void ListFiles(const std::string &folder, const std::string &relative, std::set<std::string> *files)
{
    // Returns without adding anything when the folder cannot be opened, so a set that is not there
    // lists as an empty set rather than failing here.
    DIR *dir = opendir((folder + "/" + relative).c_str());
    if (!dir)
        return;
    while (dirent *entry = readdir(dir))
    {
        std::string name = entry->d_name;
        // readdir also yields the entries for the folder itself and its parent; listing them would
        // recurse forever.
        if (name == "." || name == "..")
            continue;
        // Paths at the top level carry no leading slash, so a file under Data comes out as
        // "Data/Map01.Dat", the same spelling the catalogue and manifest use.
        std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // An entry whose stat fails is not descended into and is counted as a file.
        if (stat((folder + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            ListFiles(folder, path, files);
        else
            files->insert(path);
    }
    closedir(dir);
}

TEST(AssetGenerator, TwoRunsGiveByteIdenticalTrees)
{
    std::set<std::string> a, b;
    ListFiles(AssetSet("a"), "", &a);
    ListFiles(AssetSet("b"), "", &b);
    // Each catalogue entry is one file, plus the manifest written beside them: a catalogue of N
    // entries gives N + 1 paths.
    EXPECT_EQ(a.size(), AssetCatalogue().size() + 1); // and the manifest
    // The path sets are compared first so that a file present in only one tree stops the test
    // before the byte-by-byte loop.
    ASSERT_EQ(a, b);
    for (const std::string &path : a)
        EXPECT_TRUE(FileBytes(AssetSet("a") + "/" + path) == FileBytes(AssetSet("b") + "/" + path)) << path;
}

TEST(AssetGenerator, TheManifestListsEveryFileWithItsSizeAndChecksum)
{
    Manifest manifest;
    // The manifest sits inside the set it describes, yet its own entries cover the catalogue only,
    // so its count equals the catalogue size.
    ASSERT_TRUE(ReadManifest(AssetSet("a") + "/" + kAssetManifestName, &manifest));
    EXPECT_FALSE(manifest.fingerprint.empty());
    EXPECT_EQ(manifest.files.size(), AssetCatalogue().size());
    for (const AssetEntry &entry : AssetCatalogue())
    {
        ManifestFile found;
        // The size and checksum are taken again from the bytes on disk and compared with what the
        // manifest recorded.
        ASSERT_TRUE(ChecksumFile(AssetSet("a") + "/" + entry.path, &found)) << entry.path;
        ASSERT_EQ(manifest.files.count(entry.path), 1u) << entry.path;
        EXPECT_EQ(manifest.files[entry.path].size, found.size) << entry.path;
        EXPECT_EQ(manifest.files[entry.path].checksum, found.checksum) << entry.path;
    }
}

// The program's second start on a complete set writes nothing.
TEST(AssetGenerator, TheProgramRunAgainMakesNothing)
{
    std::string manifest = AssetSet("b") + "/" + kAssetManifestName;
    std::vector<unsigned char> before = FileBytes(manifest);
    // Both paths are single-quoted for the shell, and standard error is joined to the output, so
    // any message at all makes the printed text non-empty.
    std::string command = std::string("'") + ASSETGEN_PROGRAM + "' '" + AssetSet("b") + "' 2>&1";
    FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    for (int c; (c = fgetc(out)) != EOF;)
        printed += (char)c;
    // pclose gives the program's wait status; 0 means it exited normally with code 0.
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(FileBytes(manifest), before);
}

// A few small files of the catalogue, made in a folder of the test's own.
class SmallSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X characters in place, so pattern then holds the name of the
        // folder it made.
        char pattern[] = "/tmp/assetgenXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // All Data entries plus one sound; the counts below expect this to be four files.
        for (const AssetEntry &entry : AssetCatalogue())
            if (entry.path.compare(0, 5, "Data/") == 0 || entry.path == "Sound/Effect/Logo.WAV")
                entries.push_back(entry);
        options.entries = &entries;
        // The fingerprint is recorded in the manifest; a run under a different one finds nothing
        // it can keep.
        options.fingerprint = "generator 1";
        options.jobs = 2;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0); }

    // Every run must succeed with no failed entries, so the tests only need to look at the made
    // and kept counts.
    AssetGenResult Run()
    {
        AssetGenResult result = GenerateAssets(folder, options);
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(result.failed.empty());
        return result;
    }
    std::string Manifest() const { return folder + "/" + kAssetManifestName; }

    std::string folder;
    std::vector<AssetEntry> entries;
    AssetGenOptions options;
};

TEST_F(SmallSet, ASecondRunKeepsEverything)
{
    AssetGenResult first = Run();
    EXPECT_EQ(first.made, 4);
    EXPECT_EQ(first.kept, 0);
    AssetGenResult second = Run();
    EXPECT_EQ(second.made, 0);
    EXPECT_EQ(second.kept, 4);
}

TEST_F(SmallSet, AMissingOrChangedFileIsMadeAgain)
{
    Run();
    // One file removed and one rewritten: the next run makes those two again, keeps the other two,
    // and restores the address to the generated bytes.
    ASSERT_EQ(remove((folder + "/Data/Map02.Dat").c_str()), 0);
    FILE *changed = fopen((folder + "/Data/IPAddress.txt").c_str(), "wb");
    ASSERT_NE(changed, nullptr);
    fputs("10.0.0.1\n", changed);
    fclose(changed);
    AssetGenResult again = Run();
    EXPECT_EQ(again.made, 2);
    EXPECT_EQ(again.kept, 2);
    std::vector<unsigned char> address = FileBytes(folder + "/Data/IPAddress.txt");
    EXPECT_EQ(std::string(address.begin(), address.end()), "127.0.0.1\n");
}

TEST_F(SmallSet, ADamagedOrMissingManifestOrAnotherGeneratorMakesEverythingAgain)
{
    Run();
    std::vector<unsigned char> manifest = FileBytes(Manifest());
    ASSERT_FALSE(manifest.empty());
    // Flipping the lowest bit of the middle byte is enough for the reader to refuse the manifest,
    // and all four files are made again.
    manifest[manifest.size() / 2] ^= 0x01;
    FILE *out = fopen(Manifest().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(manifest.data(), 1, manifest.size(), out);
    fclose(out);
    EXPECT_EQ(Run().made, 4);
    ASSERT_EQ(remove(Manifest().c_str()), 0);
    EXPECT_EQ(Run().made, 4);
    options.fingerprint = "generator 2";
    EXPECT_EQ(Run().made, 4);
    // The run under the new fingerprint wrote a manifest carrying it, so the next run keeps
    // everything.
    EXPECT_EQ(Run().made, 0);
}

TEST_F(SmallSet, EveryPrefixAndDamagedByteOfAManifestIsRefused)
{
    Run();
    std::vector<unsigned char> whole = FileBytes(Manifest());
    // The struct keyword is needed because the fixture's Manifest method hides the type's name
    // here.
    struct Manifest read;
    ASSERT_TRUE(ReadManifest(Manifest(), &read));
    std::string scratch = folder + "/scratch";
    auto readBytes = [&](const std::vector<unsigned char> &bytes)
    {
        FILE *out = fopen(scratch.c_str(), "wb");
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
        struct Manifest manifest;
        return ReadManifest(scratch, &manifest);
    };
    // Every strict prefix, from the empty file to one byte short, must be refused.
    for (size_t size = 0; size < whole.size(); size++)
        EXPECT_FALSE(readBytes(std::vector<unsigned char>(whole.begin(), whole.begin() + (long)size))) << size;
    for (size_t at = 0; at < whole.size(); at++)
    {
        std::vector<unsigned char> damaged = whole;
        // Flipping bit 5 turns each byte into a different one, for example the digit '1' (0x31)
        // into 0x11.
        damaged[at] ^= 0x20;
        EXPECT_FALSE(readBytes(damaged)) << at;
    }
    EXPECT_TRUE(readBytes(whole));
    std::vector<unsigned char> longer = whole;
    longer.push_back('x');
    // One byte past the end is refused too, so the reader accepts only a file that ends exactly
    // where the manifest does.
    EXPECT_FALSE(readBytes(longer));
}
} // namespace
