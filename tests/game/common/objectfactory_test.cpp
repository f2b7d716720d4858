// objectfactory_test.cpp - the object factory's tables: models loaded,
// cloned and moved, 24- and 32-bit textures copied into 32 bits, lights,
// full tables, refused handles, and world operations without a world.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "common/ge/cgehelpers.h"
#include "common/ge/cgeobjectfactory.h"
#include "geraster.h"
#include "renderfixture.h"
#include "levelbuilder/levelbuilder.h"
#include "support/allocwatch.h"
#include "support/reportcapture.h"
#include "world/baworobj.h"

namespace
{
// Helpers to build small textures of known bytes and read a texture's pixels back, for checking
// what the factory copies.
class ObjectFactoryTest : public GameRenderTest
{
protected:
    // A texture of 2 x 2 pixels with or without alpha (24 bits of colour
    // are stored in 32), each pixel's bytes 10 * i + 1, 2, 3, 4 in memory
    // order.
    GeTexture *MakeTexture(GeInt32 depth)
    {
        GeInt32 format = depth == 24 ? geRASTERFORMAT888 : geRASTERFORMAT8888;
        GeRaster *raster = GeRasterCreate(2, 2, depth, geRASTERTYPETEXTURE | format);
        EXPECT_NE(raster, nullptr);
        GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKWRITE);
        // A row holds two pixels, so half the stride is one pixel's bytes: 4 at both depths, since
        // 24 bits of colour are stored in 32.
        GeInt32 bytes = GeRasterGetStride(raster) / 2;
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 2; ++x)
            {
                GeUInt8 *p = pixels + y * GeRasterGetStride(raster) + x * bytes;
                for (int c = 0; c < bytes; ++c)
                {
                    // Pixel i gets bytes 10 * i + 1 to 10 * i + 4: pixel (1, 1), i = 3, holds 31,
                    // 32, 33, 34.
                    p[c] = (GeUInt8)(10 * (y * 2 + x) + c + 1);
                }
            }
        }
        GeRasterUnlock(raster);
        return GeTextureCreate(raster);
    }
    // The pixel bytes of a texture, row by row.
    std::vector<GeUInt8> Pixels(GeTexture *texture)
    {
        GeRaster *raster = GeTextureGetRaster(texture);
        GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKREAD);
        std::vector<GeUInt8> bytes;
        for (int y = 0; y < GeRasterGetHeight(raster); ++y)
        {
            const GeUInt8 *row = pixels + y * GeRasterGetStride(raster);
            // Four bytes are taken for each pixel and any row padding past them is skipped, so the
            // result can be compared as 16 bytes.
            bytes.insert(bytes.end(), row, row + GeRasterGetWidth(raster) * 4);
        }
        GeRasterUnlock(raster);
        return bytes;
    }
};

TEST_F(ObjectFactoryTest, ModelsAreLoadedClonedAndMovedByHandle)
{
    WriteBoxModel("Box.dff", 5.0f, GeRGBA{255, 0, 0, 255});
    WritePicture("Skin.png", 8, 8, GeRGBA{0, 0, 255, 255});
    // Three model slots, one light slot and one texture slot.
    CGEObjectFactory factory(3, 1, 1);
    std::string box = folder + "Box.dff";
    EXPECT_EQ(factory.LoadClump(box.c_str()), 0);
    // A failed load takes no slot, so the clone below still gets handle 1.
    EXPECT_EQ(factory.LoadClump((folder + "Missing.dff").c_str()), -1);
    EXPECT_EQ(factory.CloneClump(0), 1);
    ASSERT_NE(factory.GetClump(1), nullptr);
    EXPECT_NE(factory.GetClump(1), factory.GetClump(0));
    // The third load fills the last slot, so both the next load and the clone are refused with -1.
    EXPECT_EQ(factory.LoadClump(box.c_str()), 2);
    EXPECT_EQ(factory.LoadClump(box.c_str()), -1); // the table is full
    EXPECT_EQ(factory.CloneClump(0), -1);

    const GeV3d to = {1.0f, 2.0f, 3.0f};
    factory.TranslateClump(1, &to, geCOMBINEREPLACE);
    const GeV3d twice = {2.0f, 2.0f, 2.0f};
    // The scale is put before the translation, so the position keeps z = 3 while right.x doubles
    // to 2.
    factory.ScaleClump(1, &twice, geCOMBINEPRECONCAT);
    EXPECT_EQ(GeFrameGetMatrix(factory.GetClumpFrame(1))->pos.z, 3.0f);
    EXPECT_EQ(GeFrameGetMatrix(factory.GetClumpFrame(1))->right.x, 2.0f);
    // The corners' distance, give or take the engine's sphere fitting.
    EXPECT_NEAR(factory.GetClumpRadius(0), 5.0f * std::sqrt(3.0f), 0.05);

    EXPECT_EQ(factory.GetClumpTexture(factory.GetClump(0)), nullptr);
    EXPECT_EQ(factory.LoadTexture("Skin.png"), 0);
    EXPECT_TRUE(factory.SetClumpTexture(factory.GetClump(0), factory.GetTexture(0)));
    EXPECT_EQ(factory.GetClumpTexture(factory.GetClump(0)), factory.GetTexture(0));
    // The clone shares the original's geometry and so its material.
    EXPECT_EQ(factory.GetClumpTexture(factory.GetClump(1)), factory.GetTexture(0));

    // Destroying a clump frees its slot, and the next clone, here of slot 2, reuses handle 1.
    factory.DestroyClump(1);
    EXPECT_EQ(factory.GetClump(1), nullptr);
    EXPECT_EQ(factory.CloneClump(2), 1);
}

TEST_F(ObjectFactoryTest, TexturesAreCopiedInto32Bits)
{
    // Four texture slots for the two copies and the copy of a copy.
    CGEObjectFactory factory(1, 1, 4);
    GeTexture *deep = MakeTexture(32);
    GeTexture *shallow = MakeTexture(24);
    // The depth can be asked of a texture directly or, as below, of a handle.
    EXPECT_EQ(factory.GetTextureDepth(deep), 32);
    ASSERT_EQ(factory.CreateTexture32(deep), 0);
    ASSERT_EQ(factory.CreateTexture32(shallow), 1);
    EXPECT_EQ(factory.GetTextureDepth(0), 32);
    EXPECT_EQ(factory.GetTextureDepth(1), 32);
    const std::vector<GeUInt8> same = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34};
    // The 32-bit texture is copied byte for byte.
    EXPECT_EQ(Pixels(factory.GetTexture(0)), same);
    std::vector<GeUInt8> opaque = same;
    // The 24-bit copy keeps every colour byte and gets 255 in each fourth byte, its alpha.
    for (size_t i = 3; i < opaque.size(); i += 4)
    {
        opaque[i] = 255;
    }
    EXPECT_EQ(Pixels(factory.GetTexture(1)), opaque);
    EXPECT_EQ(factory.CopyTexture32(1), 2);
    EXPECT_EQ(Pixels(factory.GetTexture(2)), opaque);
    // Handle 3 is within the table but holds no texture, so there is nothing to copy.
    EXPECT_EQ(factory.CopyTexture32(3), -1);
    // The factory made copies, so the textures the test made are still the test's to destroy.
    GeTextureDestroy(deep);
    GeTextureDestroy(shallow);
}

TEST_F(ObjectFactoryTest, ACopyWithoutAFreeSlotIsDestroyed)
{
    WritePicture("Pic.png", 4, 4, GeRGBA{1, 2, 3, 255});
    CGEObjectFactory factory(1, 1, 1);
    ASSERT_EQ(factory.LoadTexture("Pic.png"), 0);
    // The single slot is taken, so a second load is refused, and a copy has no slot either.
    EXPECT_EQ(factory.LoadTexture("Pic.png"), -1);
    EXPECT_EQ(factory.CopyTexture32(0), -1);
    factory.DestroyTexture(0);
    EXPECT_EQ(factory.GetTexture(0), nullptr);
    // A missing file is refused even with its slot free.
    EXPECT_EQ(factory.LoadTexture("Missing.png"), -1);
}

TEST_F(ObjectFactoryTest, LightsAreMadeMovedAndRefusedWhenTheTableIsFull)
{
    // Two light slots: the third light is refused and the first freed slot is reused.
    CGEObjectFactory factory(1, 2, 1);
    GeFrame *frame = GeFrameCreate();
    EXPECT_EQ(factory.CreateLight(1, 0.5f, 0.25f, 1.0f, 1.0f, 50.0f, 0.0f, 1, frame), 0);
    EXPECT_EQ(factory.CreateLight(2, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 3, nullptr), 1);
    EXPECT_EQ(factory.CreateLight(2, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 3, nullptr), -1);
    const GeV3d to = {0.0f, 9.0f, 0.0f};
    // A light made with a frame is moved through that frame, the one the test holds.
    factory.TranslateLight(0, &to, geCOMBINEREPLACE);
    EXPECT_EQ(GeFrameGetMatrix(frame)->pos.y, 9.0f);
    factory.DestroyLight(0);
    EXPECT_EQ(factory.CreateLight(3, 1.0f, 1.0f, 1.0f, 1.0f, 10.0f, 0.5f, 1, nullptr), 0);
    // The frame the test created is destroyed by the test.
    GeFrameDestroy(frame);
}

TEST_F(ObjectFactoryTest, HandlesOutsideTheTablesAreRefusedWithAReport)
{
    // With tables of two, every handle below 0 or above 1 is refused with a report, and nothing
    // else happens.
    CGEObjectFactory factory(2, 2, 2);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(factory.GetClump(-1), nullptr);
    EXPECT_EQ(factory.GetClump(2), nullptr);
    EXPECT_EQ(factory.GetTexture(7), nullptr);
    factory.DestroyClump(100);
    factory.DestroyLight(-3);
    factory.DestroyTexture(2);
    const GeV3d v = {1.0f, 1.0f, 1.0f};
    factory.TranslateClump(5, &v, geCOMBINEREPLACE);
    factory.RotateLight(5, &v, 10.0f, geCOMBINEREPLACE);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("clump handle -1 refused"), std::string::npos) << errors;
    EXPECT_NE(errors.find("texture handle 7 refused"), std::string::npos) << errors;
    EXPECT_NE(errors.find("light handle -3 refused"), std::string::npos) << errors;
}

TEST_F(ObjectFactoryTest, WorldOperationsWithoutAWorldReportAndDoNothing)
{
    WriteBoxModel("Box.dff", 5.0f, GeRGBA{255, 0, 0, 255});
    CGEObjectFactory factory(1, 1, 1);
    ASSERT_EQ(factory.LoadClump((folder + "Box.dff").c_str()), 0);
    ASSERT_EQ(factory.CreateLight(2, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 3, nullptr), 0);
    // The missing world is reported both to the report capture and on stderr.
    ReportCapture reports;
    ::testing::internal::CaptureStderr();
    factory.AddClumpToWorld(0);
    factory.AddLightToWorld(0);
    factory.RemoveLightFromWorld(0);
    factory.RemoveClumpFromWorld(0);
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Adding the clump to the world did nothing, so it still has no world.
    EXPECT_EQ(GpClumpGetWorld(factory.GetClump(0)), nullptr);
    EXPECT_FALSE(reports.All().empty());
    EXPECT_NE(errors.find("AddLightToWorld: there is no world"), std::string::npos) << errors;
}

TEST_F(ObjectFactoryTest, WorldsAreLoadedOrCreatedButNotKept)
{
    std::vector<GeUInt8> level = BuildLevel(LevelLayout());
    WriteBytes(folder + "World.bsp", std::vector<unsigned char>(level.begin(), level.end()));
    WriteBytes(folder + "Empty.bsp", {0, 0, 0, 0});
    // The level cut in the middle of its world chunk.
    WriteBytes(folder + "Cut.bsp", std::vector<unsigned char>(level.begin(), level.begin() + level.size() / 2));
    GpWorld *read = CGEObjectFactory::LoadWorld((folder + "World.bsp").c_str());
    EXPECT_NE(read, nullptr);
    // Each file that cannot be read is told on a line of its own with why.
    const struct
    {
        const char *file;
        const char *said;
    } bad[] = {{"Empty.bsp", "is refused: the file holds no world"},
               {"Missing.bsp", "is refused: the file cannot be opened"},
               {"Cut.bsp", "cannot be read (engine error"}};
    for (const auto &b : bad)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CGEObjectFactory::LoadWorld((folder + b.file).c_str()), nullptr) << b.file;
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Each failure is told on exactly one line, which must hold the path and the reason.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(std::string("PiloTumbo: level \"") + folder + b.file + "\" " + b.said), std::string::npos)
            << said;
    }
    // With no file name, a world is created, not read; its box starts at x = -640.
    GpWorld *made = CGEObjectFactory::LoadWorld(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GpWorldGetBBox(made)->inf.x, -640.0f);
    CGEObjectFactory::DestroyWorld(read);
    CGEObjectFactory::DestroyWorld(made);
    // DestroyWorld also accepts a null world.
    CGEObjectFactory::DestroyWorld(nullptr);
}

TEST_F(ObjectFactoryTest, AModelWhoseFrameIsNotANumberIsRefusedInOneLine)
{
    WriteBoxModel("Box.dff", 5.0f, GeRGBA{255, 0, 0, 255});
    std::vector<unsigned char> bytes = ReadBytes(folder + "Box.dff");
    // The high half of the first frame's right.y: after the clump's header
    // and struct, the frame list's header, struct header and count.
    ASSERT_GT(bytes.size(), 72u);
    // The two bytes are checked to be zero before being set, so the offset really does hold the
    // high half of a 0.0 float. Setting them to 0x7FC0 turns it into a NaN.
    ASSERT_EQ(bytes[70] | bytes[71], 0);
    bytes[70] = 0xC0;
    bytes[71] = 0x7F;
    const std::string path = folder + "NotANumber.dff";
    WriteBytes(path, bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadClumpFile(path.c_str()), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "PiloTumbo: model \"" + path +
                  "\" cannot be read (engine error 0x80000019 of plugin 0x0: a count, size or value in the "
                  "file is out of range)\n");
}

// The first chunk of a kind, a version and a count: each told as what it is.
TEST_F(ObjectFactoryTest, AFileWithoutItsChunkOfAnotherVersionOrTooManyVerticesIsToldSo)
{
    LevelLayout layout;
    layout.quadsPerSector = 1;
    const std::vector<GeUInt8> level = BuildLevel(layout);
    // A level where a model is looked for.
    WriteBytes(folder + "Level.dff", std::vector<unsigned char>(level.begin(), level.end()));
    // The world chunk's stamp one version past the engine's.
    std::vector<unsigned char> newer(level.begin(), level.end());
    newer[8 + 2] = 0x03;
    WriteBytes(folder + "Newer.bsp", newer);
    // The box's geometry claiming 65536 vertices: the geometry's header
    // (type 15) and its struct's (type 1), then format, triangles, vertices.
    WriteBoxModel("Box.dff", 5.0f, GeRGBA{255, 0, 0, 255});
    std::vector<unsigned char> box = ReadBytes(folder + "Box.dff");
    const unsigned char geometryHeader[] = {15, 0, 0, 0};
    const unsigned char structHeader[] = {1, 0, 0, 0};
    size_t geometry = 0;
    // Scans for a chunk of type 15 whose next header, 12 bytes on, is of type 1. It needs 36
    // bytes: two 12-byte headers, then format, triangle count and vertex count, so the vertex
    // count is at 32 to 35.
    while (geometry + 36 <= box.size() &&
           !(std::equal(geometryHeader, geometryHeader + 4, &box[geometry]) &&
             std::equal(structHeader, structHeader + 4, &box[geometry + 12])))
        ++geometry;
    ASSERT_LE(geometry + 36, box.size());
    // In little-endian order these bytes make 0x00010000, which is 65536.
    box[geometry + 32] = 0x00;
    box[geometry + 33] = 0x00;
    box[geometry + 34] = 0x01;
    box[geometry + 35] = 0x00;
    WriteBytes(folder + "Many.dff", box);
    const struct
    {
        std::function<bool()> load;
        std::string said;
    } cases[] = {
        {[&] { return ReadClumpFile((folder + "Level.dff").c_str()) != nullptr; },
         "model \"" + folder + "Level.dff\" is refused: the file holds no model"},
        {[&] { return CGEObjectFactory::LoadWorld((folder + "Newer.bsp").c_str()) != nullptr; },
         "level \"" + folder + "Newer.bsp\" cannot be read (engine error 0x80000004 of plugin 0x0: the file was "
         "written by a version this game cannot read)"},
        {[&] { return ReadClumpFile((folder + "Many.dff").c_str()) != nullptr; },
         "model \"" + folder + "Many.dff\" cannot be read (engine error 0x00000006 of plugin 0x2: a vertex count "
         "in the file is out of range)"},
    };
    for (const auto &c : cases)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(c.load());
        // Each refusal is exactly one line, matched in full.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "PiloTumbo: " + c.said + "\n");
    }
}

// The bytes this process has read through system calls so far.
unsigned long long BytesReadSoFar()
{
    // Linux's /proc/self/io lists fields as a name and a value, and rchar counts the bytes this
    // process has read through read-like system calls.
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value;
    while (io >> key >> value)
    {
        if (key == "rchar:")
        {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

TEST_F(ObjectFactoryTest, AHugeLevelOrModelIsRefusedUnreadInOneLine)
{
    // 2 GB of zeros, an endless run of empty chunk headers; the file stays sparse.
    const std::string huge = folder + "Huge.bin";
    // The empty file is grown by truncate to 2 GiB of zeros without writing them.
    WriteBytes(huge, {});
    ASSERT_EQ(truncate(huge.c_str(), 2LL << 30), 0);
    const struct
    {
        const char *what;
        std::function<bool()> load;
    } loads[] = {{"level", [&] { return CGEObjectFactory::LoadWorld(huge.c_str()) != nullptr; }},
                 {"model", [&] { return ReadClumpFile(huge.c_str()) != nullptr; }}};
    for (const auto &l : loads)
    {
        ::testing::internal::CaptureStderr();
        const unsigned long long before = BytesReadSoFar();
        EXPECT_FALSE(l.load()) << l.what;
        const unsigned long long read = BytesReadSoFar() - before;
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Less than 1 MiB read means the file was refused by its size before its contents were
        // read.
        EXPECT_LT(read, 1ull << 20) << l.what;
        EXPECT_EQ(said, std::string("PiloTumbo: ") + l.what + " \"" + huge + "\" is refused: the file is larger than any " +
                            l.what + " (over 64 MB)\n");
    }
}

TEST_F(ObjectFactoryTest, ALevelOfMoreSectorsThanAnyLevelIsRefusedAfterItsHeader)
{
    // Empty sectors under a tree of planes: each costs the reader its
    // objects and chunks, so many of them within 64 MB once held the
    // loading screen for seconds; the most a level may have still reads.
    const struct
    {
        int columns, rows;
        bool read;
    } levels[] = {{128, 128, true}, {129, 128, false}};
    for (const auto &l : levels)
    {
        SCOPED_TRACE(std::to_string(l.columns) + " x " + std::to_string(l.rows));
        LevelLayout layout;
        layout.columns = l.columns;
        layout.rows = l.rows;
        // No quads, so every sector is empty.
        layout.quadsPerSector = 0;
        const std::string path = folder + "Sectors.bsp";
        WriteBytes(path, BuildLevel(layout));
        ::testing::internal::CaptureStderr();
        const unsigned long long before = BytesReadSoFar();
        // Tracks the largest single allocation made while the level loads.
        AllocationWatch watch;
        GpWorld *world = CGEObjectFactory::LoadWorld(path.c_str());
        const size_t largest = watch.Largest();
        const unsigned long long read = BytesReadSoFar() - before;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(world != nullptr, l.read);
        if (world)
        {
            CGEObjectFactory::DestroyWorld(world);
            // A level that reads prints nothing.
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_LT(read, 1ull << 20);
        // The refusal comes before any block of 1 MiB is allocated and before 1 MiB of the file is
        // read.
        EXPECT_LT(largest, (size_t)1 << 20);
        EXPECT_EQ(said, "PiloTumbo: level \"" + path +
                            "\" cannot be read (engine error 0x80000019 of plugin 0x0: a count, size or "
                            "value in the file is out of range)\n");
    }
}
} // namespace
