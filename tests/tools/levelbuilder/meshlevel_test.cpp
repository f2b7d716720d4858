// meshlevel_test.cpp - a level of one sector from a mesh: the engine's world
// reader takes its bytes whole (counts, positions, prelit colours,
// coordinates, triangles with their materials' textures, no lighting flag)
// and its writer writes it, to bytes that read and write back the same;
// meshes that do not fit are refused.
#include <gtest/gtest.h>

#include "getexture.h"
#include "levelbuilder/levelbuilder.h"
#include "support/enginefixture.h"
#include "support/streamtest.h"
#include "world/babinwor.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"

namespace
{
class MeshLevelTest : public EngineTest
{
protected:
    void RegisterPlugins() override { ASSERT_TRUE(GpWorldPluginAttach()); }
    void SetUp() override
    {
        EngineTest::SetUp();
        // The textures the level names, found by name when it is read.
        dictionary = GeTexDictionaryCreate();
        GeTexDictionarySetCurrent(dictionary);
        for (const char *name : {"ground", "sky"})
        {
            GeTexture *texture = GeTextureCreate(NULL);
            GeTextureSetName(texture, name);
            GeTexDictionaryAddTexture(dictionary, texture);
        }
    }
    void TearDown() override
    {
        GeTexDictionarySetCurrent(NULL);
        GeTexDictionaryDestroy(dictionary);
        EngineTest::TearDown();
    }

    // A square of ground and one triangle of sky above it.
    static LevelMesh Mesh()
    {
        LevelMesh mesh;
        mesh.textures = {"ground", "sky"};
        mesh.vertices = {{{-10, -2, -10}, {10, 20, 30, 255}, 0, 0},
                         {{10, -2, -10}, {40, 50, 60, 255}, 1, 0},
                         {{-10, -2, 10}, {70, 80, 90, 255}, 0, 1},
                         {{10, -2, 10}, {100, 110, 120, 255}, 1, 1},
                         {{0, 50, 0}, {130, 140, 150, 255}, 0.5f, 0.5f}};
        mesh.triangles = {{{0, 2, 1}, 0}, {{1, 2, 3}, 0}, {{0, 4, 1}, 1}};
        return mesh;
    }

    static Bytes Write(const GpWorld *world)
    {
        GeStream *writer = OpenWriter();
        EXPECT_EQ(GpWorldStreamWrite(world, writer), world);
        return TakeWritten(writer);
    }

    GeTexDictionary *dictionary = nullptr;
};

TEST_F(MeshLevelTest, TheWorldReaderTakesTheMeshWholeAndItsWriterWritesIt)
{
    Bytes bytes = BuildMeshLevel(Mesh());
    ASSERT_FALSE(bytes.empty());
    MemoryReader reader(bytes);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_WORLD, NULL, NULL));
    GpWorld *world = GpWorldStreamRead(reader.stream());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->flags & 0x2C, 0x0Cu); // textured, prelit, not lit
    ASSERT_EQ(world->rootSector->type, gpWORLDSECTORTYPE);
    const GpWorldSector *sector = (const GpWorldSector *)world->rootSector;
    ASSERT_EQ(sector->numVertices, 5);
    ASSERT_EQ(sector->numTriangles, 3);
    EXPECT_EQ(sector->vertices[4].y, 50.0f);
    EXPECT_EQ(sector->preLitLum[1].green, 50);
    EXPECT_EQ(sector->texCoords[0][3].v, 1.0f);
    ASSERT_EQ(world->matList.numMaterials, 2);
    for (int m = 0; m < 2; m++)
    {
        GeTexture *texture = GpMaterialGetTexture(world->matList.materials[m]);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(GeTextureGetName(texture), m ? "sky" : "ground");
    }
    // Written again (with the meshes the reader built), read back and
    // written once more, the bytes hold still.
    Bytes written = Write(world);
    GpWorldDestroy(world);
    MemoryReader again(written);
    ASSERT_TRUE(GeStreamFindChunk(again.stream(), gpID_WORLD, NULL, NULL));
    GpWorld *copy = GpWorldStreamRead(again.stream());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(((const GpWorldSector *)copy->rootSector)->numTriangles, 3);
    EXPECT_EQ(Write(copy), written);
    GpWorldDestroy(copy);
}

TEST_F(MeshLevelTest, MeshesThatDoNotFitOneSectorAreRefused)
{
    LevelMesh empty;
    EXPECT_TRUE(BuildMeshLevel(empty).empty());
    LevelMesh noTriangles = Mesh();
    noTriangles.triangles.clear();
    EXPECT_TRUE(BuildMeshLevel(noTriangles).empty());
    LevelMesh tooMany = Mesh();
    tooMany.vertices.resize(65536, tooMany.vertices[0]);
    EXPECT_TRUE(BuildMeshLevel(tooMany).empty());
}
} // namespace
