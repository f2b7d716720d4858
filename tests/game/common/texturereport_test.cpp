// texturereport_test.cpp - a texture that models (or the game) name and that
// cannot be read is told once, on one line naming the file looked for below
// the image path, however many models name it.
#include <gtest/gtest.h>

#include <string>

#include "common/ge/cgehelpers.h"
#include "gamefixture.h"
#include "plcore/gestream.h"
#include "render/ctexturecache.h"
#include "support/modelbuilder.h"
#include "tool/png/gtpng.h"
#include "world/baatomic.h"
#include "world/baclump.h"
#include "world/baclumpstream.h"
#include "world/bamateri.h"

namespace
{
// The game's own lines (the PNG library may add one of its own).
size_t GameLines(const std::string &text)
{
    size_t lines = 0;
    for (size_t at = text.find("PiloTumbo: "); at != std::string::npos; at = text.find("PiloTumbo: ", at + 1))
    {
        ++lines;
    }
    return lines;
}

class TextureReportTest : public GameEngineTest
{
protected:
    void SetUp() override
    {
        GameEngineTest::SetUp();
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
        engine->SetImagePath(folder.c_str());
    }
    void TearDown() override
    {
        RemoveTempFolder(folder);
        GameEngineTest::TearDown();
    }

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
        GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, (folder + file).c_str());
        ASSERT_NE(stream, nullptr);
        EXPECT_NE(GpClumpStreamWrite(clump, stream), nullptr);
        GeStreamClose(stream, NULL);
        GpClumpDestroy(clump);
    }

    std::string folder;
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
        EXPECT_EQ(GameLines(said), c.said.empty() ? 0u : 1u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        cache.DestroyAll();
    }
}

} // namespace
