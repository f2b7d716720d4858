// User-data arrays on objects: the slot list, the element accessors, deep
// copies, and the payload in model files, byte for byte and when damaged.
#include <gtest/gtest.h>

#include "gecamerastream.h"
#include "plcore/gechunk.h"
#include "levelbuilder/levelbuilder.h"
#include "support/allocwatch.h"
#include "support/modelbuilder.h"
#include "support/worldsectors.h"
#include "userdatatest.h"
#include "world/babinwor.h"
#include "world/baclumpstream.h"
#include "world/bageostream.h"
#include "world/bamatstream.h"

namespace {

// The chunk type that is searched for ahead of a written geometry before it is read.
const GeUInt32 geometryChunk = 0x0F;

// A failed write is recorded as a test failure, but the bytes written so far are still returned.
Bytes WriteGeometry(const GpGeometry *geometry)
{
    GeStream *stream = OpenWriter();
    EXPECT_TRUE(GpGeometryStreamWrite(geometry, stream));
    return TakeWritten(stream);
}

// Gives null when no geometry chunk header is found, or when the read itself fails.
GpGeometry *ReadGeometry(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    if (!GeStreamFindChunk(reader.stream(), geometryChunk, nullptr, nullptr))
        return nullptr;
    return GpGeometryStreamRead(reader.stream());
}

// The user-data payload that AddEveryFormat gives.
Bytes EveryFormatPayload()
{
    Bytes bytes;
    // Each array is written as a name length, the name with its zero, the format, the element
    // count and then the elements. There are 3 arrays. "ints" has a name length of 5, format 1 and
    // three elements: 1, -2 and 3.
    PutU32(&bytes, 3);
    PutU32(&bytes, 5);
    bytes.insert(bytes.end(), {'i', 'n', 't', 's', 0});
    PutU32(&bytes, 1);
    PutU32(&bytes, 3);
    PutU32(&bytes, 1);
    PutU32(&bytes, (GeUInt32)-2);
    PutU32(&bytes, 3);
    PutU32(&bytes, 6);
    bytes.insert(bytes.end(), {'r', 'e', 'a', 'l', 's', 0});
    // "reals" has format 2 and two elements, stored as their 32-bit float bit patterns.
    PutU32(&bytes, 2);
    PutU32(&bytes, 2);
    PutU32(&bytes, 0x3F000000); // 0.5
    PutU32(&bytes, 0xBFA00000); // -1.25
    PutU32(&bytes, 0);          // no name
    // The unnamed third array has format 3 and 3 elements. Each string element is its length,
    // terminator included, followed by its bytes: "alpha" takes 6.
    PutU32(&bytes, 3);
    PutU32(&bytes, 3);
    PutU32(&bytes, 6);
    bytes.insert(bytes.end(), {'a', 'l', 'p', 'h', 'a', 0});
    // A null string is a length of 0 with no bytes, and an empty string is a length of 1 with a
    // single zero byte. The whole payload comes to 94 bytes.
    PutU32(&bytes, 0); // NULL
    PutU32(&bytes, 1);
    bytes.push_back(0);
    return bytes;
}

// Where the user-data sub-chunk's payload starts in a written geometry, or
// npos; the sub-chunk is the last thing the geometry writes.
size_t PayloadOffset(const Bytes &bytes, size_t payloadLength)
{
    Bytes header;
    PutHeader(&header, gpUSERDATAPLUGINID, (GeUInt32)payloadLength);
    // Bytes too short to hold the header and the payload give npos.
    if (bytes.size() < header.size() + payloadLength)
        return std::string::npos;
    // The header is expected right before the payload at the very end. With the 94-byte payload,
    // the result is the written size minus 94 when the header bytes match.
    size_t at = bytes.size() - payloadLength - header.size();
    return Bytes(bytes.begin() + at, bytes.begin() + at + header.size()) == header
               ? at + header.size()
               : std::string::npos;
}

using UserDataListTest = UserDataTest;

TEST_F(UserDataListTest, RemovingClosesTheGapAndAddingReusesFreeSlots)
{
    GpGeometry *geometry = BuildCube();
    EXPECT_EQ(GpGeometryAddUserDataArray(geometry, "a", gpINTUSERDATA, 1), 0);
    EXPECT_EQ(GpGeometryAddUserDataArray(geometry, "b", gpREALUSERDATA, 2), 1);
    EXPECT_EQ(GpGeometryAddUserDataArray(geometry, "c", gpSTRINGUSERDATA, 3), 2);
    // Removing slot 0 shifts b and c down. The freed last slot stays behind as an empty "(none)
    // 0x0" entry: it is left out of the count of 2 but can still be reached at index 2.
    GpGeometryRemoveUserDataArray(geometry, 0);
    EXPECT_EQ(GpGeometryGetUserDataArrayCount(geometry), 2);
    EXPECT_EQ(DescribeUserData(geometry), "[b 2x2: 0 0][c 3x3: NULL NULL NULL][(none) 0x0:]");
    EXPECT_EQ(GpGeometryGetUserDataArray(geometry, 3), nullptr);
    EXPECT_EQ(GpGeometryGetUserDataArray(geometry, -1), nullptr);
    // The new array reuses the free slot 2 instead of growing the list, so index 3 is still out of
    // range.
    EXPECT_EQ(GpGeometryAddUserDataArray(geometry, "d", gpINTUSERDATA, 1), 2);
    EXPECT_EQ(GpGeometryGetUserDataArray(geometry, 3), nullptr);
    EXPECT_TRUE(reports.All().empty());
    GpGeometryDestroy(geometry);
}

TEST_F(UserDataListTest, AnEmptiedListCountsNothingAndWritesNothing)
{
    GpGeometry *geometry = BuildCube();
    Bytes plain = WriteGeometry(geometry);
    GpGeometryAddUserDataArray(geometry, "only", gpINTUSERDATA, 1);
    GpGeometryRemoveUserDataArray(geometry, 0);
    EXPECT_EQ(GpGeometryGetUserDataArrayCount(geometry), 0);
    const GpUserDataArray *slot = GpGeometryGetUserDataArray(geometry, 0);
    ASSERT_NE(slot, nullptr);
    // The emptied slot keeps gpNAUSERDATAFORMAT and no data. Writing the geometry gives the same
    // bytes as before any array was added, so empty slots write nothing.
    EXPECT_EQ(slot->format, gpNAUSERDATAFORMAT);
    EXPECT_EQ(slot->data, nullptr);
    EXPECT_EQ(WriteGeometry(geometry), plain);
    GpGeometryDestroy(geometry);
}

TEST_F(UserDataListTest, WrongAccessesReportAndTouchNothing)
{
    GpGeometry *geometry = BuildCube();
    GpUserDataArray *ints =
        GpGeometryGetUserDataArray(geometry, GpGeometryAddUserDataArray(geometry, "i", gpINTUSERDATA, 2));
    // Every bad access raises one assert report, in the order listed below, and changes nothing:
    // index 2 of a 2-element array, index -1, the real and string accessors on an int array, a
    // null array, a zero element count and a null geometry.
    GpUserDataArraySetInt(ints, 2, 7);
    GpUserDataArraySetInt(ints, -1, 7);
    GpUserDataArraySetReal(ints, 0, 1.0f);
    GpUserDataArraySetString(ints, 0, "x");
    // The failed SetInt calls left element 0 at 0. The getters give 0 or null on a bad access.
    EXPECT_EQ(GpUserDataArrayGetInt(ints, 0), 0);
    EXPECT_EQ(GpUserDataArrayGetString(ints, 1), nullptr);
    EXPECT_EQ(GpUserDataArrayGetInt(nullptr, 0), 0);
    EXPECT_EQ(GpGeometryAddUserDataArray(geometry, "none", gpINTUSERDATA, 0), -1);
    EXPECT_EQ(GpGeometryAddUserDataArray(nullptr, "none", gpINTUSERDATA, 1), -1);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              (std::vector<std::string>{"index < userData->numElements", "0 <= index",
                                        "userData->format == gpREALUSERDATA",
                                        "userData->format == gpSTRINGUSERDATA",
                                        "userData->format == gpSTRINGUSERDATA", "userData",
                                        "0 < numElements", "geometry"}));
    EXPECT_EQ(DescribeUserData(geometry), "[i 1x2: 0 0]");
    // A string element is stored as a pointer. The NA format has a size of 0.
    EXPECT_EQ(GpUserDataGetFormatSize(gpSTRINGUSERDATA), (GeInt32)sizeof(char *));
    EXPECT_EQ(GpUserDataGetFormatSize(gpNAUSERDATAFORMAT), 0);
    GpGeometryDestroy(geometry);
}

TEST_F(UserDataTest, PayloadIsWrittenByteForByteAndReadsBack)
{
    GpGeometry *geometry = BuildCube();
    AddEveryFormat(geometry);
    const std::string before = DescribeUserData(geometry);
    // Each array is described as its name, then format x element count, then its elements.
    EXPECT_EQ(before, "[ints 1x3: 1 -2 3][reals 2x2: 0.5 -1.25][(none) 3x3: 'alpha' NULL '']");
    Bytes written = WriteGeometry(geometry);
    const Bytes payload = EveryFormatPayload();
    size_t at = PayloadOffset(written, payload.size());
    ASSERT_NE(at, std::string::npos);
    // The user-data sub-chunk must match the expected payload byte for byte. Reading it back and
    // writing again must give the same bytes.
    EXPECT_EQ(Bytes(written.begin() + at, written.end()), payload);

    GpGeometry *copy = ReadGeometry(written);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DescribeUserData(copy), before);
    EXPECT_EQ(WriteGeometry(copy), written);
    GpGeometryDestroy(copy);
    GpGeometryDestroy(geometry);
}

TEST_F(UserDataTest, EveryTruncationFailsCleanly)
{
    GpGeometry *geometry = BuildCube();
    AddEveryFormat(geometry);
    Bytes written = WriteGeometry(geometry);
    GpGeometryDestroy(geometry);
    // Every strict prefix, from 0 bytes up, must fail. Taking the error each time starts the next
    // read clean.
    for (size_t size = 0; size < written.size(); size++)
    {
        GpGeometry *read = ReadGeometry(Bytes(written.begin(), written.begin() + size));
        EXPECT_EQ(read, nullptr) << size;
        if (read)
            GpGeometryDestroy(read);
        TakeError();
    }
}

// One 32-bit value written over the payload at an offset, with a name for the failure message.
struct Damage
{
    const char *name;
    size_t offset; // in the payload
    GeUInt32 value;
};

TEST_F(UserDataTest, DamagedPayloadsFailTheOwnersRead)
{
    // Offsets in the 94-byte payload: 0 is the array count, 4 the first name length, 13 the first
    // format, 17 the first element count, and 71 the length of "alpha", the first string in the
    // unnamed array. Each damage must make the geometry read fail with E_GE_RANGE.
    const Damage damages[] = {
        {"a format of 4", 13, 4},
        {"a format of 0", 13, 0},
        {"a negative array count", 0, 0xFFFFFFFF},
        {"more arrays than bytes", 0, 1000},
        {"a negative name length", 4, 0xFFFFFFFE},
        {"a name longer than the payload", 4, 0x7FFFFFF0},
        {"a name without its 0", 4, 4},
        {"a negative element count", 17, 0xFFFFFFFF},
        {"no elements", 17, 0},
        {"an element count past the end", 17, 0x40000000},
        {"a negative string length", 71, 0x80000000},
        {"a string without its 0", 71, 5},
    };
    GpGeometry *geometry = BuildCube();
    AddEveryFormat(geometry);
    const Bytes written = WriteGeometry(geometry);
    GpGeometryDestroy(geometry);
    const size_t at = PayloadOffset(written, EveryFormatPayload().size());
    ASSERT_NE(at, std::string::npos);
    for (const Damage &damage : damages)
    {
        Bytes bytes = written;
        PokeU32(&bytes, at + damage.offset, damage.value);
        GpGeometry *read = ReadGeometry(bytes);
        EXPECT_EQ(read, nullptr) << damage.name;
        if (read)
            GpGeometryDestroy(read);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE) << damage.name;
    }
}

// A sub-chunk that claims far more than the stream holds, with one array of
// a huge count: the reader must refuse it before allocating for the count,
// as a stream that ends before the sub-chunk does.
TEST_F(UserDataTest, ClaimedLengthsBeyondTheStreamAllocateNothingLarge)
{
    const struct
    {
        const char *name;
        GpUserDataFormat format;
    } cases[] = {{"ints", gpINTUSERDATA}, {"reals", gpREALUSERDATA}, {"strings", gpSTRINGUSERDATA}};
    for (const auto &c : cases)
    {
        Bytes payload;
        // One array named "a" (length 2) claims 0x10000000 elements, but only one value, 7,
        // follows. The sub-chunk also claims 0x40000000 bytes. For 4-byte ints that count would be
        // 1 GiB, yet no single allocation may reach 1 MiB, no array may be added, and the error
        // must be end of stream.
        PutU32(&payload, 1);
        PutU32(&payload, 2);
        payload.insert(payload.end(), {'a', 0});
        PutU32(&payload, (GeUInt32)c.format);
        PutU32(&payload, 0x10000000);
        PutU32(&payload, 7);
        GpGeometry *geometry = BuildCube();
        MemoryReader reader(payload);
        AllocationWatch watch;
        EXPECT_EQ(_gpUserDataStreamRead(reader.stream(), 0x40000000, geometry,
                                        _gpUserDataGeometryOffset, 0),
                  nullptr)
            << c.name;
        EXPECT_LT(watch.Largest(), (size_t)1 << 20) << c.name;
        EXPECT_EQ(GpGeometryGetUserDataArrayCount(geometry), 0) << c.name;
        GpGeometryDestroy(geometry);
        EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM)) << c.name;
    }
}

// Arrays without a name come back from files and are counted without a report.
TEST_F(UserDataTest, ArraysWithoutANameAreCountedQuietly)
{
    GpGeometry *geometry = BuildCube();
    AddEveryFormat(geometry);
    GpGeometry *copy = ReadGeometry(WriteGeometry(geometry));
    GpGeometryDestroy(geometry);
    ASSERT_NE(copy, nullptr);
    // The reports left by the read are cleared, so only the count call is checked. The unnamed
    // third array is still counted.
    reports.Clear();
    EXPECT_EQ(GpGeometryGetUserDataArrayCount(copy), 3);
    EXPECT_TRUE(reports.All().empty());
    GpGeometryDestroy(copy);
}

TEST_F(UserDataTest, ClonesCopyDeeply)
{
    GpMaterial *material = GpMaterialCreate();
    GpUserDataArray *strings = GpMaterialGetUserDataArray(
        material, GpMaterialAddUserDataArray(material, "names", gpSTRINGUSERDATA, 2));
    GpUserDataArraySetString(strings, 0, "pear");
    GpMaterial *clone = GpMaterialClone(material);
    ASSERT_NE(clone, nullptr);
    GpUserDataArray *copied = GpMaterialGetUserDataArray(clone, 0);
    // The clone owns its own array and its own copy of the name. Changing the clone's string
    // leaves the original alone, the unset element 1 stays null, and the clone's string outlives
    // the destroyed original.
    ASSERT_NE(copied, strings);
    EXPECT_STREQ(GpUserDataArrayGetName(copied), "names");
    EXPECT_NE(GpUserDataArrayGetName(copied), GpUserDataArrayGetName(strings));
    GpUserDataArraySetString(copied, 0, "plum");
    EXPECT_STREQ(GpUserDataArrayGetString(strings, 0), "pear");
    EXPECT_EQ(GpUserDataArrayGetString(copied, 1), nullptr);
    GpMaterialDestroy(material);
    EXPECT_STREQ(GpUserDataArrayGetString(copied, 0), "plum");
    GpMaterialDestroy(clone);

    GeCamera *camera = GeCameraCreate();
    GeCameraAddUserDataArray(camera, "zoom", gpREALUSERDATA, 1);
    GpUserDataArraySetReal(GeCameraGetUserDataArray(camera, 0), 0, 2.5f);
    GeCamera *cameraClone = GeCameraClone(camera);
    ASSERT_NE(cameraClone, nullptr);
    // 2.5 is exactly representable as a float, so an exact comparison is correct.
    EXPECT_EQ(GpUserDataArrayGetReal(GeCameraGetUserDataArray(cameraClone, 0), 0), 2.5f);
    GeCameraDestroy(camera);
    GeCameraDestroy(cameraClone);
}

// Frames, lights, cameras, materials and geometries of a model all keep their
// arrays through a model file.
TEST_F(UserDataTest, ModelFilesKeepEveryObjectsArrays)
{
    GpClump *clump = BuildSceneClump();
    GeFrame *root = GpClumpGetFrame(clump);
    GeFrameAddUserDataArray(root, "frame", gpINTUSERDATA, 1);
    GpUserDataArraySetInt(GeFrameGetUserDataArray(root, 0), 0, 11);
    GpClumpForAllLights(
        clump,
        [](GpLight *light, void *) -> GpLight * {
            GpLightAddUserDataArray(light, "light", gpINTUSERDATA, 1);
            return light;
        },
        nullptr);
    GpClumpForAllCameras(
        clump,
        [](GeCamera *camera, void *) -> GeCamera * {
            GeCameraAddUserDataArray(camera, nullptr, gpSTRINGUSERDATA, 1);
            GpUserDataArraySetString(GeCameraGetUserDataArray(camera, 0), 0, "eye");
            return camera;
        },
        nullptr);
    // The lambda stores the geometry of each atomic it visits, so cube ends as the geometry of the
    // last atomic visited.
    GpGeometry *cube = nullptr;
    GpClumpForAllAtomics(
        clump,
        [](GpAtomic *atomic, void *data) -> GpAtomic * {
            *(GpGeometry **)data = GpAtomicGetGeometry(atomic);
            return atomic;
        },
        &cube);
    ASSERT_NE(cube, nullptr);
    AddEveryFormat(cube);
    GpMaterialAddUserDataArray(GpGeometryGetMaterial(cube, 0), "material", gpREALUSERDATA, 1);

    GeStream *stream = OpenWriter();
    ASSERT_TRUE(GpClumpStreamWrite(clump, stream));
    Bytes written = TakeWritten(stream);
    GpClumpDestroy(clump);
    MemoryReader reader(written);
    // The clump's chunk header is found before reading, as ReadGeometry does for geometry.
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), 0x10, nullptr, nullptr));
    GpClump *copy = GpClumpStreamRead(reader.stream());
    ASSERT_NE(copy, nullptr);

    EXPECT_EQ(GpUserDataArrayGetInt(GeFrameGetUserDataArray(GpClumpGetFrame(copy), 0), 0), 11);
    GeInt32 lights = 0;
    GpClumpForAllLights(
        copy,
        [](GpLight *light, void *data) -> GpLight * {
            *(GeInt32 *)data += GpLightGetUserDataArrayCount(light);
            return light;
        },
        &lights);
    // The array counts summed over every light of the copy are expected to be 2.
    EXPECT_EQ(lights, 2);
    std::string eye;
    GpClumpForAllCameras(
        copy,
        [](GeCamera *camera, void *data) -> GeCamera * {
            *(std::string *)data = GpUserDataArrayGetString(GeCameraGetUserDataArray(camera, 0), 0);
            return camera;
        },
        &eye);
    EXPECT_EQ(eye, "eye");
    // cube now points to the matching geometry in the read copy.
    GpClumpForAllAtomics(
        copy,
        [](GpAtomic *atomic, void *data) -> GpAtomic * {
            *(GpGeometry **)data = GpAtomicGetGeometry(atomic);
            return atomic;
        },
        &cube);
    EXPECT_EQ(DescribeUserData(cube),
              "[ints 1x3: 1 -2 3][reals 2x2: 0.5 -1.25][(none) 3x3: 'alpha' NULL '']");
    EXPECT_STREQ(GpUserDataArrayGetName(
                     GpMaterialGetUserDataArray(GpGeometryGetMaterial(cube, 0), 0)),
                 "material");
    GpClumpDestroy(copy);
}

} // namespace

namespace {

GpWorld *ReadWorld(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    if (!GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr))
        return nullptr;
    return GpWorldStreamRead(reader.stream());
}

Bytes WriteWorld(const GpWorld *world)
{
    GeStream *stream = OpenWriter();
    EXPECT_TRUE(GpWorldStreamWrite(world, stream));
    return TakeWritten(stream);
}


// A level's sectors keep their arrays through a level file; a sector without
// arrays writes none.
TEST_F(UserDataTest, LevelFilesKeepEverySectorsArrays)
{
    // The layout is expected to give four sectors. Sectors 1 to 3 each get three arrays: "id"
    // holding the index, two unnamed strings with only the second set, and "heights" with its
    // second element set to -0.5 times the index. Sector 0 gets none.
    GpWorld *world = ReadWorld(BuildLevel(LevelLayout()));
    ASSERT_NE(world, nullptr);
    std::vector<GpWorldSector *> sectors = WorldSectors(world);
    ASSERT_EQ(sectors.size(), 4u);
    for (size_t i = 1; i < sectors.size(); i++)
    {
        GpUserDataArray *id = GpWorldSectorGetUserDataArray(
            sectors[i], GpWorldSectorAddUserDataArray(sectors[i], "id", gpINTUSERDATA, 1));
        GpUserDataArraySetInt(id, 0, (GeInt32)i);
        GpUserDataArray *names = GpWorldSectorGetUserDataArray(
            sectors[i], GpWorldSectorAddUserDataArray(sectors[i], nullptr, gpSTRINGUSERDATA, 2));
        GpUserDataArraySetString(names, 1, "meadow");
        GpUserDataArray *heights = GpWorldSectorGetUserDataArray(
            sectors[i], GpWorldSectorAddUserDataArray(sectors[i], "heights", gpREALUSERDATA, 2));
        GpUserDataArraySetReal(heights, 1, -0.5f * (GeReal)i);
    }
    const Bytes written = WriteWorld(world);
    GpWorldDestroy(world);

    GpWorld *copy = ReadWorld(written);
    ASSERT_NE(copy, nullptr);
    sectors = WorldSectors(copy);
    ASSERT_EQ(sectors.size(), 4u);
    EXPECT_EQ(GpWorldSectorGetUserDataArrayCount(sectors[0]), 0);
    // A sector that never had arrays gives null for slot 0, unlike a geometry whose last array was
    // removed.
    EXPECT_EQ(GpWorldSectorGetUserDataArray(sectors[0], 0), nullptr);
    for (size_t i = 1; i < sectors.size(); i++)
    {
        EXPECT_EQ(GpUserDataArrayGetInt(GpWorldSectorGetUserDataArray(sectors[i], 0), 0),
                  (GeInt32)i);
        const GpUserDataArray *names = GpWorldSectorGetUserDataArray(sectors[i], 1);
        // Both the missing name and the unset first string come back null.
        EXPECT_EQ(GpUserDataArrayGetName(names), nullptr);
        EXPECT_EQ(GpUserDataArrayGetString(names, 0), nullptr);
        EXPECT_STREQ(GpUserDataArrayGetString(names, 1), "meadow");
        EXPECT_EQ(GpUserDataArrayGetReal(GpWorldSectorGetUserDataArray(sectors[i], 2), 1),
                  -0.5f * (GeReal)i);
    }
    // Writing the read world again gives the same bytes.
    EXPECT_EQ(WriteWorld(copy), written);
    GpWorldDestroy(copy);

    // Every truncation of the level fails without a world.
    for (size_t size = 0; size < written.size(); size += 7)
    {
        // Stepping by 7 tests a spread of prefix lengths rather than every one.
        GpWorld *read = ReadWorld(Bytes(written.begin(), written.begin() + size));
        EXPECT_EQ(read, nullptr) << size;
        if (read)
            GpWorldDestroy(read);
        TakeError();
    }
}

} // namespace
