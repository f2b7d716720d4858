// texturereport_test.cpp - a texture that models (or the game) name and that
// cannot be read is told once, on one line naming the file looked for below
// the image path, however many models name it; a name leading out of that
// folder is told as refused once for each model that holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/ge/cgehelpers.h"
#include "gameassets.h"
#include "gamefixture.h"
#include "levelbuilder/levelbuilder.h"
#include "render/ctexturecache.h"
#include "support/modelbuilder.h"
#include "tool/png/gtpng.h"
#include "world/baatomic.h"
#include "world/baclump.h"
#include "world/bamateri.h"

namespace
{
class TextureReportTest : public GameEngineFolderTest
{
protected:
    // A quad model whose material names the texture, as the game's models
    // name theirs (no extension).
    void WriteModel(const std::string &file, const char *textureName)
    {
        GpGeometry *quad = BuildQuad(GeRGBA{255, 255, 255, 255});
        GeRaster *raster = GeRasterCreate(2, 2, 32, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
        GeTexture *texture = GeTextureCreate(raster);
        GeTextureSetName(texture, textureName);
        GpMaterialSetTexture(GpGeometryGetMaterial(quad, 0), texture);
        GeTextureDestroy(texture);
        GpClump *clump = GpClumpCreate();
        GpClumpSetFrame(clump, GeFrameCreate());
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, quad, 0);
        GpGeometryDestroy(quad);
        GpAtomicSetFrame(atomic, GpClumpGetFrame(clump));
        GpClumpAddAtomic(clump, atomic);
        EXPECT_TRUE(WriteClumpFile(clump, folder + file));
        GpClumpDestroy(clump);
    }
};

TEST_F(TextureReportTest, ATextureThatCannotBeReadIsToldOnceNamingTheFile)
{
    ASSERT_TRUE(WriteSquareImage(folder + "Leaf.png", GtPNGImageWrite));
    WriteBytes(folder + "Stone.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    const struct
    {
        const char *texture;
        std::string said; // the game's one line, or its start; empty: none
    } cases[] = {
        {"Bark", "PiloTumbo: texture \"" + folder + "Bark.png\" cannot be read: the file is missing\n"},
        {"Stone", "PiloTumbo: texture \"" + folder + "Stone.png\" cannot be read (engine error"},
        {"Leaf", ""},
    };
    for (const auto &c : cases)
    {
        WriteModel("Tree.dff", c.texture);
        WriteModel("Folk.dff", c.texture);
        CTextureCache cache;
        cache.Init();
        ::testing::internal::CaptureStderr();
        // Two models and the game's own cache ask for it, each reading it anew.
        for (const char *model : {"Tree.dff", "Folk.dff", "Tree.dff"})
        {
            GpClump *clump = ReadClumpFile((folder + model).c_str());
            ASSERT_NE(clump, nullptr) << model;
            GpClumpDestroy(clump);
        }
        cache.FindOrLoad((std::string(c.texture) + ".PNG").c_str(), nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(GameLineCount(said), c.said.empty() ? 0 : 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        cache.DestroyAll();
    }
}

// The texture of the atomic's first material, into data.
GpAtomic *TextureOfAtomic(GpAtomic *atomic, void *data)
{
    *static_cast<GeTexture **>(data) = GpMaterialGetTexture(GpGeometryGetMaterial(GpAtomicGetGeometry(atomic), 0));
    return atomic;
}

// Names with a parent folder, a root or a drive are read from no file: the
// model loads without its texture, and the name is told once for each model
// that holds it, naming the model.
TEST_F(TextureReportTest, ANameLeadingOutOfTheFolderIsToldOnceAsRefused)
{
    for (const char *name : {"../stone", "/textures/stone", "c:/stone"})
    {
        WriteModel("Tree.dff", name);
        WriteModel("Folk.dff", name);
        ::testing::internal::CaptureStderr();
        for (const char *model : {"Tree.dff", "Folk.dff", "Tree.dff"})
        {
            GpClump *clump = ReadClumpFile((folder + model).c_str());
            ASSERT_NE(clump, nullptr) << model;
            GeTexture *texture = nullptr;
            GpClumpForAllAtomics(clump, TextureOfAtomic, &texture);
            EXPECT_EQ(texture, nullptr) << name;
            GpClumpDestroy(clump);
        }
        std::string told;
        for (const char *model : {"Tree.dff", "Folk.dff"})
        {
            told += std::string("PiloTumbo: texture \"") + name + "\" named in model \"" + folder + model +
                    "\" is refused: the name leads out of the texture folder\n";
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), told);
    }
}

// The file's bytes with every texture chunk naming "Leaf" damaged within
// its length: a word of it, at an offset from its struct's header, set to
// the value.
std::vector<unsigned char> DamageLeafChunks(std::vector<unsigned char> bytes, size_t fromStruct, GeUInt32 value)
{
    const char leaf[] = "Leaf";
    auto name = std::search(bytes.begin(), bytes.end(), leaf, leaf + sizeof(leaf));
    EXPECT_NE(name, bytes.end());
    for (; name != bytes.end(); name = std::search(name + 1, bytes.end(), leaf, leaf + sizeof(leaf)))
    {
        // The struct's header and word, then the name's header.
        const size_t at = (size_t)(name - bytes.begin()) - 12 - 16 + fromStruct;
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (unsigned char)(value >> (8 * i));
    }
    return bytes;
}

// A model or level whose texture chunks are damaged inside their lengths is
// read with those materials untextured, and told once (the level has two
// such chunks), on one line naming the file.
TEST_F(TextureReportTest, ADamagedTextureChunkIsToldOnceNamingItsModelOrLevel)
{
    ASSERT_TRUE(WriteSquareImage(folder + "Leaf.png", GtPNGImageWrite));
    WriteModel("Tree.dff", "Leaf");
    GeTexture *leaf = GeTextureCreate(nullptr);
    GeTextureSetName(leaf, "Leaf");
    LevelLayout layout;
    layout.texture = leaf;
    const std::vector<GeUInt8> level = BuildLevel(layout);
    GeTextureDestroy(leaf);
    const struct
    {
        const char *what;
        std::vector<unsigned char> bytes;
        std::function<bool(const char *)> read;
    } files[] = {
        {"model", ReadBytes(folder + "Tree.dff"),
         [](const char *path) {
             GpClump *clump = ReadClumpFile(path);
             GeTexture *texture = nullptr;
             if (clump)
                 GpClumpForAllAtomics(clump, TextureOfAtomic, &texture);
             EXPECT_EQ(texture, nullptr);
             GpClumpDestroy(clump);
             return clump != nullptr;
         }},
        {"level", std::vector<unsigned char>(level.begin(), level.end()),
         [](const char *path) {
             GpWorld *world = ReadWorldFile(path);
             if (world)
                 GpWorldDestroy(world);
             return world != nullptr;
         }},
    };
    const struct
    {
        const char *what;
        size_t fromStruct;
        GeUInt32 value;
    } damages[] = {{"a name longer than its chunk", 16 + 4, 200}, {"a struct of another type", 0, 0x0F},
                   {"a struct longer than its word", 4, 8}};
    for (const auto &f : files)
    {
        for (const auto &d : damages)
        {
            SCOPED_TRACE(std::string(f.what) + ", " + d.what);
            const std::string path = folder + "Damaged." + f.what;
            WriteBytes(path, DamageLeafChunks(f.bytes, d.fromStruct, d.value));
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(f.read(path.c_str()));
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(GameLineCount(said), 1) << said;
            EXPECT_EQ(said.find(std::string("PiloTumbo: a texture of ") + f.what + " \"" + path +
                                "\" cannot be read (engine error 0x"),
                      0u)
                << said;
        }
    }
    // Damaged and cut short: the model is refused for the cut alone, and the
    // damage is not told with the next model read.
    std::vector<unsigned char> cut = DamageLeafChunks(files[0].bytes, 4, 8);
    cut.resize(cut.size() - 4);
    const std::string path = folder + "Cut.dff";
    WriteBytes(path, cut);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadClumpFile(path.c_str()), nullptr);
    GpClump *whole = ReadClumpFile((folder + "Tree.dff").c_str());
    ASSERT_NE(whole, nullptr);
    GpClumpDestroy(whole);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GameLineCount(said), 1) << said;
    EXPECT_EQ(said.find("PiloTumbo: model \"" + path + "\" cannot be read ("), 0u) << said;
}

// A model cut short after its texture chunk is told for the cut, whether
// its texture was read or is missing (told on a line of its own).
TEST_F(TextureReportTest, AModelCutShortIsToldForTheCutWhenItsTextureIsMissingToo)
{
    ASSERT_TRUE(WriteSquareImage(folder + "Leaf.png", GtPNGImageWrite));
    std::string told[2];
    for (const char *texture : {"Leaf", "Bark"})
    {
        WriteModel("Tree.dff", texture);
        std::vector<unsigned char> bytes = ReadBytes(folder + "Tree.dff");
        bytes.resize(bytes.size() - 4);
        const std::string path = folder + texture + ".dff";
        WriteBytes(path, bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReadClumpFile(path.c_str()), nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string model = "PiloTumbo: model \"" + path + "\"";
        const size_t at = said.find(model + " cannot be read (");
        ASSERT_NE(at, std::string::npos) << said;
        told[texture[0] == 'B'] = said.substr(at + model.size());
    }
    EXPECT_EQ(told[1], told[0]);
    EXPECT_EQ(told[0].find("picture"), std::string::npos) << told[0];
}

} // namespace
