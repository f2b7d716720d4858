// texturereport_test.cpp - a texture that models (or the game) name and that
// cannot be read is told once, on one line naming the file looked for below
// the image path, however many models name it; a name leading out of that
// folder is told as refused once for each model that holds it.
#include <gtest/gtest.h>

#include <string>

#include "common/ge/cgehelpers.h"
#include "gameassets.h"
#include "gamefixture.h"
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

} // namespace
