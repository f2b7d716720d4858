// The world chunk: levels written byte by byte read into one block and write
// back the same; the reader's format cases; every truncation and a table of
// corrupted headers refused with an error.
#include <cstring>
#include <vector>

#include "worldtest.h"
#include "levelbuilder/levelbuilder.h"
#include "support/allocwatch.h"
#include "support/streamtest.h"
#include "world/babinwor.h"
#include "world/baworlderr.h"

class WorldStreamTest : public WorldTest
{
protected:
    // Reads a world chunk, header included.
    GpWorld *Read(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        GeUInt32 length, version;
        if (!GeStreamFindChunk(reader.stream(), gpID_WORLD, &length, &version))
            return NULL;
        return GpWorldStreamRead(reader.stream());
    }

    Bytes Write(const GpWorld *world)
    {
        GeStream *writer = OpenWriter();
        EXPECT_EQ(GpWorldStreamWrite(world, writer), world);
        Bytes bytes = TakeWritten(writer);
        EXPECT_EQ(bytes.size(), 12 + GpWorldStreamGetSize(world));
        return bytes;
    }

    static std::vector<GpWorldSector *> Sectors(GpWorld *world)
    {
        std::vector<GpWorldSector *> sectors;
        GpWorldForAllWorldSectors(
            world,
            [](GpWorldSector *sector, void *data) {
                ((std::vector<GpWorldSector *> *)data)->push_back(sector);
                return sector;
            },
            &sectors);
        return sectors;
    }
};

TEST_F(WorldStreamTest, ALevelReadsIntoOneBlockAndWritesBackTheSame)
{
    LevelLayout layout;
    layout.flags = 0x3C; // textured, prelit, normals, lit
    layout.texCoordSets = 2;
    GpWorld *world = Read(BuildLevel(layout));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(geObjectGetPrivateFlags(world) & gpWORLDPRIVATESINGLEBLOCK,
              gpWORLDPRIVATESINGLEBLOCK);
    EXPECT_EQ(GpWorldGetNumMaterials(world), 3);
    std::vector<GpWorldSector *> sectors = Sectors(world);
    ASSERT_EQ(sectors.size(), 4u);
    for (GpWorldSector *sector : sectors)
    {
        EXPECT_EQ(GpWorldSectorGetWorld(sector), world);
        EXPECT_EQ(GpWorldSectorGetNumTriangles(sector), 4);
        ASSERT_NE(sector->mesh, nullptr);
        EXPECT_EQ(sector->mesh->totalIndices, 12u);
        EXPECT_NE(sector->texCoords[1], nullptr);
    }
    // The first sector's region runs to the first split plus the overlap.
    EXPECT_EQ(GpWorldSectorGetBBox(sectors[0])->sup.x, 5.0f);
    Bytes first = Write(world);
    GpWorldDestroy(world);

    GpWorld *again = Read(first);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Write(again), first);
    EXPECT_EQ(GpWorldGetFlags(again), 0x3Cu | 0x20000u | gpWORLDSECTORSOVERLAP);
    GpWorldDestroy(again);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(WorldStreamTest, TheReaderTakesEachFormatAsWritten)
{
    struct Case
    {
        const char *what;
        GeUInt32 flags;
        int setsInWord;
        GeUInt32 sectorVersion;
        bool overlapBit;
        GeInt32 sets;
    } cases[] = {
        {"two sets from bit 0x80", 0x88, 0, 0x37002, true, 2},
        {"one set from bit 0x04", 0x0C, 0, 0x37002, true, 1},
        {"no overlap values", 0x0C, 1, 0x37002, false, 1},
        {"material first below 0x36002", 0x0C, 1, 0x36001, true, 1},
        {"native", 0x0100000C, 1, 0x37002, true, 1},
    };
    for (const Case &c : cases)
    {
        LevelLayout layout;
        layout.flags = c.flags;
        layout.texCoordSets = c.setsInWord;
        layout.sectorVersion = c.sectorVersion;
        layout.overlapBit = c.overlapBit;
        GpWorld *world = Read(BuildLevel(layout));
            ASSERT_NE(world, nullptr) << c.what;
        EXPECT_EQ(world->numTexCoordSets, c.sets) << c.what;
        GpPlaneSector *root = (GpPlaneSector *)world->rootSector;
        EXPECT_EQ(root->leftValue, c.overlapBit ? 5.0f : 0.0f) << c.what;
        GpWorldSector *first = Sectors(world)[0];
        if (c.flags & gpWORLDNATIVE)
            EXPECT_EQ(first->triangles, nullptr) << c.what;
        else
        {
            const GpTriangle &t = first->triangles[1];
            EXPECT_EQ(t.vertIndex[0], 1) << c.what;
            EXPECT_EQ(t.vertIndex[1], 3) << c.what;
            EXPECT_EQ(t.vertIndex[2], 2) << c.what;
            EXPECT_EQ(t.matIndex, 0) << c.what;
        }
        GpWorldDestroy(world);
    }
}

TEST_F(WorldStreamTest, SectorsWhoseMaterialsShareVerticesLoadWithAWarning)
{
    LevelLayout layout;
    layout.quadsPerSector = 1;
    layout.alternateMaterials = true;
    GpWorld *world = Read(BuildLevel(layout));
    ASSERT_NE(world, nullptr);
    std::vector<std::string> messages = reports.Messages(geDEBUGMESSAGETYPEMESSAGE);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Warning: World sector is in an invalid format for GxPipeline "
                           "rendering. There may be visible artifacts and/or decreased "
                           "performance.");
    GpWorldDestroy(world);
}

TEST_F(WorldStreamTest, EveryTruncationIsRefusedWithAnError)
{
    LevelLayout layout;
    layout.quadsPerSector = 1;
    Bytes level = BuildLevel(layout);
    for (size_t size = 12; size < level.size(); size++)
    {
        Bytes cut(level.begin(), level.begin() + (long)size);
        PokeU32(&cut, 4, (GeUInt32)(size - 12));
        EXPECT_EQ(Read(cut), nullptr) << size;
        GeError error = TakeError();
        EXPECT_NE(error.errorCode, (GeInt32)E_GE_NOERROR) << size;
    }
}

TEST_F(WorldStreamTest, CorruptedHeadersAreRefused)
{
    LevelLayout layout;
    layout.quadsPerSector = 1;
    const Bytes level = BuildLevel(layout);
    // Offsets: world header 0, struct header 12, struct 24; the material
    // list follows; the first plane's struct and the first sector's are
    // found by their place after the list.
    size_t worldStruct = 24;
    GeUInt32 listLength;
    memcpy(&listLength, &level[worldStruct + 64 + 4], 4);
    size_t plane = worldStruct + 64 + 12 + listLength;   // the root plane's header
    size_t planeStruct = plane + 24;                     // after its two headers
    size_t innerPlane = planeStruct + 24;                // its left child, a plane
    size_t sectorStruct = innerPlane + 72;               // that plane's left sector's struct
    struct Case
    {
        const char *what;
        size_t offset;
        GeUInt32 value;
    } cases[] = {
        {"collision data", worldStruct + 32, 1},
        {"nine texture sets", worldStruct + 36, 0x4009002C},
        {"negative triangle total", worldStruct + 16, 0xFFFFFFFF},
        {"vertex total short", worldStruct + 20, 15},
        {"vertex total long", worldStruct + 20, 17},
        {"too many sectors", worldStruct + 28, 5},
        {"oversize world struct", 16, 68},
        {"plane type 12", planeStruct, 12},
        {"oversize plane struct", planeStruct - 8, 28},
        {"sector of 65536 vertices", sectorStruct + 8, 0x10000},
        {"sector material window past the list", sectorStruct, 3},
        {"vertex index out of range", sectorStruct + 44 + 4 * 12 + 4 * 4 + 8 * 4, 0x00040000},
    };
    for (const Case &c : cases)
    {
        Bytes bad = level;
        PokeU32(&bad, c.offset, c.value);
        EXPECT_EQ(Read(bad), nullptr) << c.what;
        GeError error = TakeError();
        EXPECT_NE(error.errorCode, (GeInt32)E_GE_NOERROR) << c.what;
    }
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GpWorldStreamRead",
                            "The BSP has not been exported since GE3.03, and contains "
                            "collision data that is incompatible with the current version."));
}

// An 88-byte level whose header claims a large tree: refused before the
// block is made, since the stream cannot hold the arrays and sectors.
TEST_F(WorldStreamTest, TotalsBeyondTheStreamAllocateNothingLarge)
{
    LevelLayout layout;
    layout.quadsPerSector = 1;
    const size_t worldStruct = 24;
    Bytes cut = BuildLevel(layout);
    cut.resize(worldStruct + 64);
    PokeU32(&cut, 4, (GeUInt32)(cut.size() - 12));
    PokeU32(&cut, worldStruct + 16, 1000000);  // triangles
    PokeU32(&cut, worldStruct + 20, 2000000);  // vertices
    PokeU32(&cut, worldStruct + 24, 99999);    // planes
    PokeU32(&cut, worldStruct + 28, 100000);   // sectors
    AllocationWatch watch;
    EXPECT_EQ(Read(cut), nullptr);
    EXPECT_LT(watch.Largest(), (size_t)1 << 20);
    EXPECT_EQ(TakeError().errorCode, (GeInt32)E_GE_ENDOFSTREAM);
}

TEST_F(WorldStreamTest, TreesDeeperThanTheWalksReachAreRefused)
{
    LevelLayout layout;
    layout.quadsPerSector = 1;
    layout.rows = 1;
    layout.chain = true;
    layout.sectorSize = 2.0f;
    layout.overlap = 0.5f;
    layout.columns = 64; // 63 planes on the deepest path
    GpWorld *world = Read(BuildLevel(layout));
    ASSERT_NE(world, nullptr);
    std::vector<GpWorldSector *> sectors = Sectors(world);
    EXPECT_EQ(sectors.size(), 64u);
    EXPECT_EQ(sectors.back()->boundingBox.sup.x, 64.0f);
    GpWorldDestroy(world);

    layout.columns = 65;
    EXPECT_EQ(Read(BuildLevel(layout)), nullptr);
    EXPECT_EQ(TakeError().errorCode, (GeInt32)E_GE_READ);
}
