// refusedfiles_test.cpp - the generated Stone.dff, MiniDragon.dff and
// World.bsp damaged one byte at a time (a fixed sample of the bytes) and cut
// short, read as the game reads them (models through the model cache, the
// level through the object factory): every copy the engine refuses is told
// on one line naming the file, and the line says what happened. A damaged
// copy of the whole length is told as a value out of range (or a version
// the game cannot read, or no model or world at all), never as a file that
// ends early; a copy cut after its first chunk header, or one whose chunks
// claim more than it holds, is told as a file that ends before its data does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assetsets.h"
#include "common/ge/cgeobjectfactory.h"
#include "gamefixture.h"
#include "geimage.h"
#include "render/cclumpcache.h"
#include "support/allocwatch.h"
#include "support/streamtest.h"
#include "world/baworld.h"

namespace
{
const char *const kEndsEarly = "the file ends before its data does";

// The game's engine over the first generated set, its pictures found as the
// game finds them, and a folder for the copies.
class RefusedFilesTest : public GameEngineTest
{
protected:
    void SetUp() override
    {
        GameEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(set.Changed());
        GeImageSetPath("./Image/Textures/");
        copies = MakeTempFolder();
        ASSERT_FALSE(copies.empty());
    }
    void TearDown() override
    {
        RemoveTempFolder(copies);
        GameEngineTest::TearDown();
    }

    // Reads the bytes as the game reads the file: empty when they are taken,
    // else the one game line that names the copy (or every line when not
    // exactly one does).
    std::string LineOfRefusal(const std::string &name, const std::vector<unsigned char> &bytes)
    {
        const std::string path = copies + name;
        WriteBytes(path, bytes);
        ::testing::internal::CaptureStderr();
        bool read;
        if (name.find(".bsp") != std::string::npos)
        {
            GpWorld *world = CGEObjectFactory::LoadWorld(path.c_str());
            read = world != nullptr;
            CGEObjectFactory::DestroyWorld(world);
        }
        else
        {
            CClumpCache models;
            models.Init();
            read = models.FindOrLoad(path.c_str()) >= 0;
            models.DestroyAll();
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (read)
            return std::string();
        std::vector<std::string> naming;
        for (size_t at = 0, end; at < said.size(); at = end + 1)
        {
            end = said.find('\n', at);
            if (end == std::string::npos)
                end = said.size();
            const std::string line = said.substr(at, end - at);
            if (line.rfind("PiloTumbo: ", 0) == 0 && line.find("\"" + path + "\"") != std::string::npos)
                naming.push_back(line);
        }
        return naming.size() == 1 ? naming[0] : "lines naming the file: " + said;
    }

    WorkingFolder set{AssetSet("a")};
    std::string copies;
};

const char *const kFiles[] = {"Image/Clump/Stone.dff", "Image/Clump/MiniDragon.dff", "Image/World/World.bsp"};

// About 150 bytes of each file, every byte of a word's four taken in turn
// (the step is odd), each turned into its complement.
TEST_F(RefusedFilesTest, ADamagedValueIsToldAsOutOfRange)
{
    for (const char *file : kFiles)
    {
        const std::vector<unsigned char> whole = FileBytes(file);
        ASSERT_GT(whole.size(), 1000u) << file;
        const std::string name = std::string("Damaged") + strrchr(file, '.');
        const size_t step = (whole.size() / 150) | 1;
        int refused = 0;
        for (size_t at = 0; at < whole.size(); at += step)
        {
            std::vector<unsigned char> copy = whole;
            copy[at] ^= 0xFF;
            const std::string line = LineOfRefusal(name, copy);
            if (line.empty())
                continue;
            ++refused;
            EXPECT_EQ(line.find(kEndsEarly), std::string::npos) << file << " @" << at << ": " << line;
            EXPECT_TRUE(line.find("out of range") != std::string::npos ||
                        line.find("a version this game cannot read") != std::string::npos ||
                        line.find("is refused: the file holds no ") != std::string::npos)
                << file << " @" << at << ": " << line;
        }
        EXPECT_GT(refused, 10) << file;
    }
}

TEST_F(RefusedFilesTest, AFileCutShortIsToldAsEndingEarly)
{
    for (const char *file : kFiles)
    {
        const std::vector<unsigned char> whole = FileBytes(file);
        ASSERT_GT(whole.size(), 1000u) << file;
        const std::string name = std::string("Cut") + strrchr(file, '.');
        const size_t step = (whole.size() / 40) | 1;
        for (size_t length = 12; length < whole.size(); length += step)
        {
            const std::string line =
                LineOfRefusal(name, std::vector<unsigned char>(whole.begin(), whole.begin() + (long)length));
            EXPECT_NE(line.find(kEndsEarly), std::string::npos) << file << " cut at " << length << ": " << line;
        }
    }
}

// Every chunk of each file claiming 1.9 GB more than the file holds, the
// chunks around it claiming it too: told as a file that ends before its data
// does, and read at no more cost than the file as it is (no allocation
// larger, no more bytes in all).
TEST_F(RefusedFilesTest, AClaimPastTheEndIsToldAsEndingEarly)
{
    for (const char *file : kFiles)
    {
        const std::vector<unsigned char> whole = FileBytes(file);
        const std::string name = std::string("Claiming") + strrchr(file, '.');
        size_t largest, total;
        {
            AllocationWatch watch;
            ASSERT_EQ(LineOfRefusal(name, whole), "") << file;
            largest = watch.Largest();
            total = watch.Total();
        }
        const std::vector<std::vector<size_t>> chunks = NestedChunkLengths(whole);
        EXPECT_GT(chunks.size(), 20u) << file;
        for (const std::vector<size_t> &lengths : chunks)
        {
            std::vector<unsigned char> copy = whole;
            for (size_t at : lengths)
                PokeU32(&copy, at, PeekU32(copy, at) + 0x70000000u);
            AllocationWatch watch;
            const std::string line = LineOfRefusal(name, copy);
            EXPECT_NE(line.find(kEndsEarly), std::string::npos) << file << " @" << lengths.back() << ": " << line;
            EXPECT_LE(watch.Largest(), largest) << file << " @" << lengths.back();
            EXPECT_LE(watch.Total(), total) << file << " @" << lengths.back();
        }
    }
}

} // namespace
