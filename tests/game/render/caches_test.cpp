// caches_test.cpp - the texture and model caches on the started engine:
// look-up without regard to case, one read per name (failures included),
// refused names and full tables, models with and without an animation
// hierarchy, and every prefix and corrupted header of a small model and a
// small picture refused with one message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameassets.h"
#include "gamefixture.h"
#include "plugin/hanim/gphanim.h"
#include "render/cclumpcache.h"
#include "render/ctexturecache.h"
#include "support/modelbuilder.h"
#include "support/modelreshape.h"
#include "tool/png/gtpng.h"
#include "world/baatomic.h"

namespace
{
// The one node id, shared by the hierarchy's only node and the frame it animates, so the two are
// matched up when the model is read back.
const GeInt32 kNodeId = 7;

class CacheTest : public GameEngineFolderTest
{
protected:
    // A model of a root frame and a child carrying a quad, with a one-node
    // animation hierarchy on the child when asked.
    void WriteModel(const std::string &name, bool withHierarchy)
    {
        // The root frame carries no atomic; the quad hangs on the child frame, so tests can tell
        // the clump's frame from the frame that holds the geometry and the hierarchy.
        GpClump *clump = GpClumpCreate();
        GeFrame *root = GeFrameCreate();
        GeFrame *child = GeFrameCreate();
        GpClumpSetFrame(clump, root);
        GeFrameAddChild(root, child);
        GpGeometry *quad = BuildQuad(GeRGBA{255, 255, 255, 255});
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, quad, 0);
        // The quad was set on the atomic just above; the test's own handle on it is given up here.
        GpGeometryDestroy(quad);
        GpAtomicSetFrame(atomic, child);
        GpClumpAddAtomic(clump, atomic);
        GpHAnimHierarchy *hierarchy = nullptr;
        if (withHierarchy)
        {
            // One node with gpHANIMNODEPOP and kNodeId, using the standard keyframe size.
            GeInt32 flags = gpHANIMNODEPOP;
            hierarchy = GpHAnimHierarchyCreate(1, &flags, &kNodeId, 0, gpHANIMSTDKEYFRAMESIZE);
            // Giving the child kNodeId and the hierarchy ties the written hierarchy to the frame
            // that carries the quad.
            GpHAnimFrameSetID(child, kNodeId);
            GpHAnimFrameSetHierarchy(child, hierarchy);
        }
        EXPECT_TRUE(WriteClumpFile(clump, folder + name));
        // The hierarchy is destroyed only after the clump has been written, and only when one was
        // made; with withHierarchy false it stays null.
        if (hierarchy)
        {
            GpHAnimHierarchyDestroy(hierarchy);
        }
        GpClumpDestroy(clump);
    }
};

TEST_F(CacheTest, TexturesAreFoundWithoutRegardToCaseAndReadOnce)
{
    ASSERT_TRUE(WriteSquareImage(folder + "Red.png", GtPNGImageWrite));
    CTextureCache cache;
    cache.Init();
    // With a null mask only the picture name is looked up; the returned pointer is the entry the
    // later look-ups must hand back.
    GeTexture *red = cache.FindOrLoad("Red.png", nullptr);
    ASSERT_NE(red, nullptr);
    // The mask name is not part of the key.
    EXPECT_EQ(cache.FindOrLoad("RED.PNG", "NoSuchMask.png"), red);
    // With the file gone, the next look-up can only succeed from the table, which shows the
    // picture was read once.
    remove((folder + "Red.png").c_str());
    EXPECT_EQ(cache.FindOrLoad("red.png", nullptr), red);
    // Three look-ups in different case and with a different mask name share one entry.
    EXPECT_EQ(cache.GetCount(), 1);
    cache.DestroyAll();
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(CacheTest, ATextureThatCannotBeReadIsKeptAsNullWithOneMessage)
{
    CTextureCache cache;
    cache.Init();
    ::testing::internal::CaptureStderr();
    // The first failure is reported once, naming the folder-qualified path and the reason.
    EXPECT_EQ(cache.FindOrLoad("Late.png", "LateMask.png"), nullptr);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GameLineCount(errors), 1);
    EXPECT_NE(errors.find("texture \"" + folder + "Late.png\" cannot be read: the file is missing"), std::string::npos)
        << errors;
    // The file now exists, but the null kept for "Late.png" answers the look-up, so it is not read
    // again and the count stays 1.
    ASSERT_TRUE(WriteSquareImage(folder + "Late.png", GtPNGImageWrite));
    EXPECT_EQ(cache.FindOrLoad("late.png", nullptr), nullptr);
    EXPECT_EQ(cache.GetCount(), 1);
    cache.DestroyAll();
}

TEST_F(CacheTest, TexturesBeyondTheTableOrWithLongNamesAreRefused)
{
    ASSERT_TRUE(WriteSquareImage(folder + "Red.png", GtPNGImageWrite));
    CTextureCache cache;
    cache.Init();
    ::testing::internal::CaptureStderr();
    // A 260-character name is refused with one message and takes no entry: after the loop the
    // count equals MAX_TEXTURES.
    EXPECT_EQ(cache.FindOrLoad(std::string(260, 'a').c_str(), nullptr), nullptr);
    // Each missing name fails with one message but still takes an entry, so MAX_TEXTURES of them
    // fill the table.
    for (int i = 0; i < CTextureCache::MAX_TEXTURES; ++i)
    {
        cache.FindOrLoad(("missing" + std::to_string(i) + ".png").c_str(), nullptr);
    }
    // Red.png exists, yet the full table refuses it, adding one more message.
    EXPECT_EQ(cache.FindOrLoad("Red.png", nullptr), nullptr);
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Messages: 1 for the long name, MAX_TEXTURES for the missing files and 1 for the full table,
    // giving MAX_TEXTURES + 2.
    EXPECT_EQ(GameLineCount(errors), CTextureCache::MAX_TEXTURES + 2);
    EXPECT_EQ(cache.GetCount(), CTextureCache::MAX_TEXTURES);
    cache.DestroyAll();
}

TEST_F(CacheTest, AModelIsReadOnceAndGetsTheCachesOwnHierarchy)
{
    WriteModel("Tree.dff", true);
    CClumpCache cache;
    cache.Init();
    std::string path = folder + "Tree.dff";
    int index = cache.FindOrLoad(path.c_str());
    // The first model read takes entry 0.
    ASSERT_EQ(index, 0);
    GpClump *clump = cache.GetClump(index);
    GpHAnimHierarchy *hierarchy = cache.GetHierarchy(index);
    ASSERT_NE(clump, nullptr);
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(hierarchy->flags & 0x3000, 0x3000);
    EXPECT_EQ(hierarchy->numNodes, 1);
    // The cache's hierarchy is tied to the child frame, the one carrying the atomic, both as
    // parent frame and as node 0's frame.
    EXPECT_EQ(hierarchy->parentFrame, GpClumpGetFrame(clump)->child);
    EXPECT_EQ(hierarchy->pNodeInfo[0].pFrame, GpClumpGetFrame(clump)->child);
    // The hierarchy read with the file is gone from its frame.
    EXPECT_EQ(GpHAnimFrameGetHierarchy(GpClumpGetFrame(clump)->child), nullptr);

    // The file is removed, then looked up in upper case: "Tree.dff" is 8 characters, so the substr
    // keeps the folder and swaps in "TREE.DFF". Getting 0 back shows the path is compared without
    // regard to case and served from the table.
    remove(path.c_str());
    std::string upper = path.substr(0, path.size() - 8) + "TREE.DFF";
    EXPECT_EQ(cache.FindOrLoad(upper.c_str()), 0);
    // Indices past the table, below zero, or of an unused entry (1, since only entry 0 is filled)
    // give null.
    EXPECT_EQ(cache.GetClump(200), nullptr);
    EXPECT_EQ(cache.GetClump(-1), nullptr);
    EXPECT_EQ(cache.GetHierarchy(1), nullptr);
    cache.DestroyAll();
}

TEST_F(CacheTest, AModelWithoutHierarchyIsKeptStatic)
{
    WriteModel("Stone.dff", false);
    CClumpCache cache;
    cache.Init();
    int index = cache.FindOrLoad((folder + "Stone.dff").c_str());
    ASSERT_EQ(index, 0);
    EXPECT_NE(cache.GetClump(index), nullptr);
    // A model written without a hierarchy gets no hierarchy in the cache.
    EXPECT_EQ(cache.GetHierarchy(index), nullptr);
    cache.DestroyAll();
}

TEST_F(CacheTest, AModelThatCannotBeReadGivesMinusOneOnceRead)
{
    CClumpCache cache;
    cache.Init();
    std::string path = folder + "Missing.dff";
    ::testing::internal::CaptureStderr();
    // A missing model gives -1 with one message that names the path.
    EXPECT_EQ(cache.FindOrLoad(path.c_str()), -1);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GameLineCount(errors), 1);
    EXPECT_NE(errors.find(path), std::string::npos) << errors;
    // Writing the file afterwards does not help: the failed entry is kept, the look-up still gives
    // -1, and it takes the one entry counted.
    WriteModel("Missing.dff", true);
    EXPECT_EQ(cache.FindOrLoad(path.c_str()), -1);
    EXPECT_EQ(cache.GetCount(), 1);
    cache.DestroyAll();
}

TEST_F(CacheTest, ModelsBeyondTheTableOrWithLongNamesAreRefused)
{
    WriteModel("Stone.dff", false);
    CClumpCache cache;
    cache.Init();
    ::testing::internal::CaptureStderr();
    // A 300-character path is refused with one message before any entry is used.
    EXPECT_EQ(cache.FindOrLoad(std::string(300, 'b').c_str()), -1);
    for (int i = 0; i < CClumpCache::MAX_MODELS; ++i)
    {
        cache.FindOrLoad((folder + "none" + std::to_string(i) + ".dff").c_str());
    }
    // Stone.dff exists, but every entry was taken by the failed look-ups above, so the full table
    // refuses it.
    EXPECT_EQ(cache.FindOrLoad((folder + "Stone.dff").c_str()), -1);
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Messages: 1 for the long path, MAX_MODELS for the missing files and 1 for the full table.
    EXPECT_EQ(GameLineCount(errors), CClumpCache::MAX_MODELS + 2);
    cache.DestroyAll();
}

TEST_F(CacheTest, EveryPrefixOfAModelIsRefusedWithOneMessage)
{
    WriteModel("Whole.dff", true);
    std::vector<unsigned char> whole = ReadBytes(folder + "Whole.dff");
    // The file must be longer than 12 bytes, so the prefixes cut through more than the first
    // header.
    ASSERT_GT(whole.size(), 12u);
    std::string path = folder + "Part.dff";
    // Lengths run from 0 (the empty file) to one byte short of the whole file; the complete file
    // is left out.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        WriteBytes(path, std::vector<unsigned char>(whole.begin(), whole.begin() + length));
        // A fresh cache for each length, because a failed name stays cached and would otherwise
        // give -1 with no message.
        CClumpCache cache;
        cache.Init();
        ::testing::internal::CaptureStderr();
        int index = cache.FindOrLoad(path.c_str());
        std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(index, -1) << length;
        EXPECT_EQ(GameLineCount(errors), 1) << length;
        cache.DestroyAll();
    }
}

TEST_F(CacheTest, CorruptedModelHeadersAreRefusedOrReadWithoutHarm)
{
    WriteModel("Whole.dff", true);
    std::vector<unsigned char> whole = ReadBytes(folder + "Whole.dff");
    std::string path = folder + "Bad.dff";
    // Each header word of the first three chunks (clump, struct, frame list).
    for (size_t offset : {0u, 4u, 8u, 12u, 16u, 20u, 36u, 40u, 44u})
    {
        for (unsigned char value : {0x00, 0x7F, 0xFF})
        {
            std::vector<unsigned char> bytes = whole;
            // Each of the four bytes of a word is set to one value; the bound on bytes.size()
            // keeps writes inside the file.
            for (size_t i = offset; i < offset + 4 && i < bytes.size(); ++i)
            {
                bytes[i] = value;
            }
            WriteBytes(path, bytes);
            CClumpCache cache;
            cache.Init();
            ::testing::internal::CaptureStderr();
            int index = cache.FindOrLoad(path.c_str());
            std::string errors = ::testing::internal::GetCapturedStderr();
            // A corrupted word may either be refused with exactly one line or be read with none at
            // all; either way the read ends without a second message.
            EXPECT_EQ(GameLineCount(errors), index < 0 ? 1 : 0) << offset;
            cache.DestroyAll();
        }
    }
}

// Models that hold more than the engine takes are refused with the game's
// one line, naming the file and the value out of range: one material in one
// slot more than its 16-bit count holds, one geometry on as many atomics as
// its count holds (the geometry list being read holds one more reference),
// and a chain of one frame more than a model may hold.
TEST_F(CacheTest, ModelsHoldingMoreThanTheEngineTakesAreRefusedWithOneLine)
{
    WriteModel("Whole.dff", false);
    const std::vector<unsigned char> whole = ReadBytes(folder + "Whole.dff");
    const struct
    {
        ModelShape shape;
        GeUInt32 count;
    } cases[] = {{MODELMATERIALSLOTS, 0x8000}, {MODELSHAREDATOMICS, 0x7FFF}, {MODELFRAMECHAIN, 16385}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.shape);
        const std::string path = folder + "Hostile.dff";
        // ReshapeModel builds each oversized file from the plain model; an empty result would
        // leave nothing to test, so it stops the case.
        const std::vector<unsigned char> bytes = ReshapeModel(whole, c.shape, c.count);
        ASSERT_FALSE(bytes.empty());
        WriteBytes(path, bytes);
        CClumpCache cache;
        cache.Init();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(cache.FindOrLoad(path.c_str()), -1);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(GameLineCount(errors), 1) << errors;
        // The quoted path in the message shows which file was refused.
        EXPECT_NE(errors.find("\"" + path + "\""), std::string::npos) << errors;
        EXPECT_NE(errors.find("out of range"), std::string::npos) << errors;
        cache.DestroyAll();
    }
}

TEST_F(CacheTest, EveryPrefixOrCorruptedHeaderOfAPictureGivesNullWithOneMessage)
{
    ASSERT_TRUE(WriteSquareImage(folder + "Whole.png", GtPNGImageWrite));
    std::vector<unsigned char> whole = ReadBytes(folder + "Whole.png");
    // A picture longer than 33 bytes holds the 8-byte signature and the whole header chunk, so
    // every flipped offset below lies in the file.
    ASSERT_GT(whole.size(), 33u);
    std::vector<std::vector<unsigned char>> files;
    // Every prefix from the empty file to one byte short of the whole is tried, followed by the
    // four files with one flipped byte.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        files.emplace_back(whole.begin(), whole.begin() + length);
    }
    // The signature, the header chunk's length, type and its width.
    for (size_t offset : {0u, 8u, 12u, 16u})
    {
        std::vector<unsigned char> bytes = whole;
        bytes[offset] ^= 0xFF;
        files.push_back(bytes);
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        // Each file gets its own name and each run its own cache, so no earlier failure is served
        // from a table.
        std::string name = "p" + std::to_string(i) + ".png";
        WriteBytes(folder + name, files[i]);
        CTextureCache cache;
        cache.Init();
        ::testing::internal::CaptureStderr();
        GeTexture *texture = cache.FindOrLoad(name.c_str(), nullptr);
        std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture, nullptr) << i;
        EXPECT_EQ(GameLineCount(errors), 1) << i;
        cache.DestroyAll();
    }
}
} // namespace
