// The world chunk: levels written byte by byte read into one block and write
// back the same; the reader's format cases; every truncation and a table of
// corrupted headers refused with an error; the header readers of the world,
// plane-sector and world-sector structs.
#include <cstring>
#include <vector>

#include "worldtest.h"
#include "levelbuilder/levelbuilder.h"
#include "support/allocwatch.h"
#include "support/modelreshape.h"
#include "support/streamtest.h"
#include "support/worldsectors.h"
#include "world/babinwor.h"
#include "world/baworldplugin.h"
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

};

TEST_F(WorldStreamTest, ALevelReadsIntoOneBlockAndWritesBackTheSame)
{
    LevelLayout layout;
    layout.flags = 0xB8; // two texture sets, prelit, normals, lit
    layout.texCoordSets = 2;
    GpWorld *world = Read(BuildLevel(layout));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(geObjectGetPrivateFlags(world) & gpWORLDPRIVATESINGLEBLOCK,
              gpWORLDPRIVATESINGLEBLOCK);
    EXPECT_EQ(GpWorldGetNumMaterials(world), 3);
    std::vector<GpWorldSector *> sectors = WorldSectors(world);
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
    EXPECT_EQ(GpWorldGetFlags(again), 0xB8u | 0x20000u | gpWORLDSECTORSOVERLAP);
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
        GpWorldSector *first = WorldSectors(world)[0];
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

// The sort check and the build mesh of each sector take memory for what the
// sector holds: a long material list costs the same with one sector of two
// triangles as with 64 of them.
TEST_F(WorldStreamTest, ASectorsScratchMemoryFollowsItsTrianglesNotTheMaterialList)
{
    auto bytesRead = [this](int side, int numMaterials) {
        LevelLayout layout;
        layout.columns = layout.rows = side;
        layout.quadsPerSector = 1;
        layout.numMaterials = numMaterials;
        const Bytes level = BuildLevel(layout);
        // A first read fills the engine's free lists, which keep their blocks.
        GpWorld *world = Read(level);
        if (world)
            GpWorldDestroy(world);
        AllocationWatch watch;
        world = Read(level);
        EXPECT_NE(world, nullptr);
        const size_t total = watch.Total();
        if (world)
            GpWorldDestroy(world);
        return total;
    };
    const size_t listWithOneSector = bytesRead(1, 4096) - bytesRead(1, 2);
    const size_t listWith64Sectors = bytesRead(8, 4096) - bytesRead(8, 2);
    EXPECT_GT(listWithOneSector, 4096u * sizeof(GpMaterial *)) << "the list itself";
    EXPECT_EQ(listWith64Sectors, listWithOneSector);
}

// The builder's hub: every triangle on the sector's vertex 0, from an odd
// vertex to an even one; it reads as lists and as strips.
TEST_F(WorldStreamTest, HubSectorsReadAsListsAndStrips)
{
    for (GeUInt32 strips : {0u, (GeUInt32)gpWORLDTRISTRIP})
    {
        LevelLayout layout;
        layout.quadsPerSector = 4;
        layout.hubTriangles = 300;
        layout.flags |= strips;
        GpWorld *world = Read(BuildLevel(layout));
        ASSERT_NE(world, nullptr);
        for (GpWorldSector *sector : WorldSectors(world))
        {
            ASSERT_EQ(sector->numTriangles, 300);
            for (int t = 0; t < 300; t++)
            {
                const GeUInt16 *v = sector->triangles[t].vertIndex;
                EXPECT_TRUE(v[0] == 0 && v[1] % 2 == 1 && v[2] % 2 == 0 && v[2] > 0) << t;
            }
            ASSERT_NE(sector->mesh, nullptr);
            EXPECT_EQ(GpMeshHeaderGetPrimType(sector->mesh),
                      strips ? gePRIMTYPETRISTRIP : gePRIMTYPETRILIST);
        }
        GpWorldDestroy(world);
    }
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

// A level's material list holds a reference a slot too: one material in
// one slot more than its 16-bit count holds is refused with nothing left.
TEST_F(WorldStreamTest, OneMaterialInMoreSlotsThanItsCountHoldsIsRefused)
{
    const Bytes level = BuildLevel(LevelLayout());
    GpWorld *world = Read(ReshapeModel(level, MODELMATERIALSLOTS, gpMATERIALMAXREFCOUNT));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(RefCount(world->matList.materials[0]), gpMATERIALMAXREFCOUNT);
    GpWorldDestroy(world);
    EXPECT_EQ(Read(ReshapeModel(level, MODELMATERIALSLOTS, gpMATERIALMAXREFCOUNT + 1)), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    int live = 0;
    GeFreeListForAllUsed(GEMODULEGLOBALS(GpMaterialGlobals, materialModule)->materialFreeList,
                         [](void *, void *data) { (*(int *)data)++; }, &live);
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// A count in bits 16 to 23 is what the sectors hold: texture flags that say
// otherwise are replaced, as a geometry's are, so drawing never asks for a
// set not read; the level then writes back agreeing.
TEST_F(WorldStreamTest, TheFormatsSetCountOverridesTextureFlagsThatDisagree)
{
    const struct
    {
        GeUInt32 flags;
        int setsInWord;
        GeUInt32 readFlags;
    } table[] = {{0xAC, 1, 0x2C}, {0x2C, 2, 0xA8}, {0x2C, 3, 0xA8}, {0xAC, 0, 0xA8}};
    for (const auto &row : table)
    {
        SCOPED_TRACE(row.flags);
        LevelLayout layout;
        layout.flags = row.flags;
        layout.texCoordSets = row.setsInWord;
        GpWorld *world = Read(BuildLevel(layout));
        ASSERT_NE(world, nullptr);
        const GeInt32 sets = row.setsInWord ? row.setsInWord : 2;
        EXPECT_EQ(world->numTexCoordSets, sets);
        EXPECT_EQ(GpWorldGetFlags(world) & 0xFFFFu, row.readFlags);
        for (GpWorldSector *sector : WorldSectors(world))
            EXPECT_NE(sector->texCoords[sets - 1], nullptr);
        const Bytes written = Write(world);
        GeUInt32 format;
        memcpy(&format, &written[24 + 36], 4);
        EXPECT_EQ(format & 0xFFu, row.readFlags);
        GpWorldDestroy(world);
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

// An 88-byte level whose header claims more than the stream holds: refused
// before the block is made, as totals out of range when the world chunk ends
// with the stream, as the end of the stream when the chunk's length would
// hold them. A large tree, and a tree within the sectors' limit whose arrays
// alone would take a block of 192 MB.
TEST_F(WorldStreamTest, TotalsBeyondTheStreamAllocateNothingLarge)
{
    const struct
    {
        const char *what;
        GeUInt32 triangles, vertices, planes, sectors;
    } cases[] = {
        {"a large tree", 1000000, 2000000, 99999, 100000},
        {"large arrays", 0, 8000000, 127, 128},
    };
    LevelLayout layout;
    layout.quadsPerSector = 1;
    const size_t worldStruct = 24;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes cut = BuildLevel(layout);
        cut.resize(worldStruct + 64);
        PokeU32(&cut, 4, (GeUInt32)(cut.size() - 12));
        PokeU32(&cut, worldStruct + 16, c.triangles);
        PokeU32(&cut, worldStruct + 20, c.vertices);
        PokeU32(&cut, worldStruct + 24, c.planes);
        PokeU32(&cut, worldStruct + 28, c.sectors);
        AllocationWatch watch;
        EXPECT_EQ(Read(cut), nullptr);
        EXPECT_LT(watch.Largest(), (size_t)1 << 20);
        EXPECT_EQ(TakeError().errorCode, (GeInt32)E_GE_RANGE);
        PokeU32(&cut, 4, 0xFFFFFFF0u);
        EXPECT_EQ(Read(cut), nullptr);
        EXPECT_LT(watch.Largest(), (size_t)1 << 20);
        EXPECT_EQ(TakeError().errorCode, (GeInt32)E_GE_ENDOFSTREAM);
    }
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
    std::vector<GpWorldSector *> sectors = WorldSectors(world);
    EXPECT_EQ(sectors.size(), 64u);
    EXPECT_EQ(sectors.back()->boundingBox.sup.x, 64.0f);
    GpWorldDestroy(world);

    layout.columns = 65;
    EXPECT_EQ(Read(BuildLevel(layout)), nullptr);
    EXPECT_EQ(TakeError().errorCode, (GeInt32)E_GE_RANGE);
}

// The three header readers over one struct chunk followed by a marker word:
// each reads what its record holds (a shorter world or plane struct leaves
// the later fields 0), skips a world sector's arrays, and refuses what does
// not fit its record, a truncated body and a bad version.
TEST_F(WorldStreamTest, HeaderReadersReadTheirStructsAndRefuseWhatDoesNotFit)
{
    enum Reader
    {
        world,
        plane,
        sector
    };
    struct Case
    {
        const char *what;
        Reader reader;
        GeUInt32 bodyBytes;  // bytes present after the struct's header
        GeUInt32 declared;   // the struct's length field
        GeUInt32 stamp;
        bool read;
    } cases[] = {
        {"whole world struct", world, 64, 64, currentStamp, true},
        {"short world struct", world, 40, 40, currentStamp, true},
        {"odd-length world struct", world, 42, 42, currentStamp, true},
        {"world struct longer than its record", world, 68, 68, currentStamp, false},
        {"truncated world struct", world, 30, 64, currentStamp, false},
        {"world struct of a newer version", world, 64, 64, 0x1C03002Du, false},
        {"whole plane struct", plane, 24, 24, currentStamp, true},
        {"short plane struct", plane, 16, 16, currentStamp, true},
        {"plane struct longer than its record", plane, 28, 28, currentStamp, false},
        {"sector header alone", sector, 44, 44, currentStamp, true},
        {"sector header and arrays", sector, 44 + 100, 44 + 100, currentStamp, true},
        {"sector struct shorter than its header", sector, 40, 40, currentStamp, false},
        {"sector arrays cut short", sector, 44 + 20, 44 + 100, currentStamp, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        PutHeader(&bytes, geID_STRUCT, c.declared, c.stamp);
        for (GeUInt32 i = 0; i < c.bodyBytes / 4; i++)
            PutU32(&bytes, i + 1);
        PutZeros(&bytes, c.bodyBytes % 4);
        const bool whole = c.bodyBytes == c.declared;
        if (whole)
            PutU32(&bytes, 0xCAFEF00Du);
        MemoryReader reader(bytes);

        GeInt32 words[16];
        memset(words, 0xEE, sizeof(words));
        GeInt32 bytesRead = -1;
        GeUInt32 recordWords = 0;
        bool read = false;
        switch (c.reader)
        {
        case world:
            read = _gpWorldChunkInfoRead(reader.stream(), (GpWorldChunkInfo *)words, &bytesRead);
            recordWords = 16;
            break;
        case plane:
            read = _gpPlaneSectorChunkInfoRead(reader.stream(), (GpPlaneSectorChunkInfo *)words,
                                               &bytesRead);
            recordWords = 6;
            break;
        case sector:
            read = _gpWorldSectorChunkInfoRead(reader.stream(), (GpWorldSectorChunkInfo *)words,
                                               &bytesRead);
            recordWords = 11;
            break;
        }
        GeError error = TakeError();
        ASSERT_EQ(read, c.read);
        if (!read)
        {
            EXPECT_NE(error.errorCode, (GeInt32)E_GE_NOERROR);
            continue;
        }
        EXPECT_EQ(bytesRead, (GeInt32)(12 + c.declared));
        const GeUInt32 wordsPresent = c.bodyBytes / 4;
        for (GeUInt32 i = 0; i < recordWords; i++)
            EXPECT_EQ(words[i], i < wordsPresent ? (GeInt32)(i + 1) : 0) << "word " << i;
        for (GeUInt32 i = recordWords; i < 16; i++)
            EXPECT_EQ(words[i], (GeInt32)0xEEEEEEEE) << "nothing past the record";
        GeUInt32 marker = 0;
        EXPECT_EQ(GeStreamRead(reader.stream(), &marker, 4), 4u);
        EXPECT_EQ(marker, 0xCAFEF00Du) << "the stream stands after the struct";
    }
}

// The world reader takes its headers through the header readers: a level's
// structs read by them give the counts the level was written with.
TEST_F(WorldStreamTest, HeaderReadersFollowALevelFromItsWorldStructToItsFirstSector)
{
    LevelLayout layout;
    layout.quadsPerSector = 1;
    const Bytes level = BuildLevel(layout);
    GpWorld *read = Read(level);
    ASSERT_NE(read, nullptr);
    const std::vector<GpWorldSector *> sectors = WorldSectors(read);

    MemoryReader reader(level);
    GeUInt32 length, version;
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_WORLD, &length, &version));
    GpWorldChunkInfo info;
    GeInt32 bytesRead;
    ASSERT_EQ(_gpWorldChunkInfoRead(reader.stream(), &info, &bytesRead), &info);
    EXPECT_EQ(bytesRead, 76);
    EXPECT_EQ(info.numWorldSectors, (GeInt32)sectors.size());
    EXPECT_EQ(info.numPlaneSectors, (GeInt32)sectors.size() - 1);
    EXPECT_EQ(info.rootIsWorldSector, 0);
    EXPECT_EQ(info.format, GpWorldGetFlags(read)) << "the world keeps the format word as read";

    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_MATLIST, &length, &version));
    ASSERT_TRUE(GeStreamSkip(reader.stream(), length));
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_PLANESECT, &length, &version));
    GpPlaneSectorChunkInfo plane;
    ASSERT_EQ(_gpPlaneSectorChunkInfoRead(reader.stream(), &plane, &bytesRead), &plane);
    EXPECT_EQ(bytesRead, 36);
    const GpPlaneSector *root = (const GpPlaneSector *)read->rootSector;
    EXPECT_EQ(plane.type, root->type);
    EXPECT_EQ(plane.value, root->value);

    // Down the left side to the first world sector.
    const GpPlaneSector *node = root;
    GpPlaneSectorChunkInfo current = plane;
    while (!current.leftIsWorldSector)
    {
        ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_PLANESECT, &length, &version));
        ASSERT_TRUE(_gpPlaneSectorChunkInfoRead(reader.stream(), &current, &bytesRead));
        node = (const GpPlaneSector *)node->leftSubTree;
        EXPECT_EQ(current.value, node->value);
    }
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_ATOMICSECT, &length, &version));
    GpWorldSectorChunkInfo first;
    ASSERT_EQ(_gpWorldSectorChunkInfoRead(reader.stream(), &first, &bytesRead), &first);
    EXPECT_EQ(first.numVertices, sectors[0]->numVertices);
    EXPECT_EQ(first.numTriangles, sectors[0]->numTriangles);
    EXPECT_EQ(first.inf.x, sectors[0]->tightBoundingBox.inf.x);
    EXPECT_EQ(first.sup.z, sectors[0]->tightBoundingBox.sup.z);
    // The arrays were passed over: the sector's extension comes next.
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), geID_EXTENSION, &length, &version));
    GpWorldDestroy(read);
}
