// Whole files refused for one value or for their end: a value out of range
// deep in a nested reader (a triangle's vertex index in a model's geometry,
// a bone index in its skin, the sector count of a level) reaches the caller
// as E_GE_RANGE through the outer readers' own failures, and the same file
// cut inside that value as the end of the stream.
#include <gtest/gtest.h>

#include <algorithm>

#include "levelbuilder/levelbuilder.h"
#include "skintest.h"
#include "support/modelbuilder.h"
#include "world/babinwor.h"
#include "world/baclumpstream.h"
#include "world/bageostream.h"
#include "world/baworldplugin.h"

namespace {

using SkinRefusalTest = SkinTest;

// A clump of one frame and one atomic holding the cube skinned over three
// bones, and where in its bytes the cube's first triangle and its first
// vertex's bone indices lie.
struct SkinnedModel
{
    Bytes bytes;
    size_t firstTriangleAt;
    size_t firstBonesAt;
};

SkinnedModel WriteSkinnedModel()
{
    GpGeometry *cube = BuildCube();
    GpSkinGeometrySetSkin(cube, BuildSkin(3, CubeVertices()));
    GeStream *geometryStream = OpenWriter();
    EXPECT_TRUE(GpGeometryStreamWrite(cube, geometryStream));
    const Bytes geometry = TakeWritten(geometryStream);

    GpClump *clump = GpClumpCreate();
    GeFrame *frame = GeFrameCreate();
    GpClumpSetFrame(clump, frame);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, cube, 0);
    GpAtomicSetFrame(atomic, frame);
    GpClumpAddAtomic(clump, atomic);
    GeStream *clumpStream = OpenWriter();
    EXPECT_TRUE(GpClumpStreamWrite(clump, clumpStream));
    SkinnedModel model = {TakeWritten(clumpStream), 0, 0};

    // The geometry as written alone lies whole in the clump's bytes.
    const size_t geometryAt =
        std::search(model.bytes.begin(), model.bytes.end(), geometry.begin(), geometry.end()) -
        model.bytes.begin();
    EXPECT_LT(geometryAt, model.bytes.size());
    // Headers of the geometry and its struct, the counts, the coordinates.
    const size_t numVertices = (size_t)cube->numVertices;
    model.firstTriangleAt = geometryAt + 24 + 16 + 8 * (size_t)cube->numTexCoordSets * numVertices;
    // The skin's chunk ends the geometry: packed counts and 3 used bones
    // come before the index words.
    const size_t skinBytes = 4 + 3 + 20 * numVertices + 64 * 3 + 12;
    model.firstBonesAt = geometryAt + geometry.size() - skinBytes + 4 + 3;
    GpClumpDestroy(clump);
    GpGeometryDestroy(cube);
    return model;
}

bool ReadModel(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    GpClump *clump = nullptr;
    if (GeStreamFindChunk(reader.stream(), gpID_CLUMP, nullptr, nullptr))
        clump = GpClumpStreamRead(reader.stream());
    if (clump)
        GpClumpDestroy(clump);
    return clump != nullptr;
}

bool ReadLevel(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    GpWorld *world = nullptr;
    if (GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr))
        world = GpWorldStreamRead(reader.stream());
    if (world)
        GpWorldDestroy(world);
    return world != nullptr;
}

TEST_F(SkinRefusalTest, AValueOutOfRangeAndAFileCutShortAreToldApart)
{
    const SkinnedModel model = WriteSkinnedModel();
    ASSERT_TRUE(ReadModel(model.bytes));
    LevelLayout layout;
    layout.quadsPerSector = 1;
    const Bytes level = BuildLevel(layout);
    ASSERT_TRUE(ReadLevel(level));
    // The world struct's sector count, after the world's and the struct's
    // headers and seven words.
    const size_t sectorCountAt = 24 + 28;
    const struct
    {
        const char *what;
        const Bytes &file;
        bool (*read)(const Bytes &);
        size_t at;
        GeUInt32 value;
        const char *refusedBy;
    } table[] = {
        {"an index past the vertices", model.bytes, ReadModel, model.firstTriangleAt, 200u << 16 | 1,
         "ReadRefused"},
        {"a skin's bone index", model.bytes, ReadModel, model.firstBonesAt, 9, "ReadVertexMaps"},
        {"a sector count", level, ReadLevel, sectorCountAt, 5, "WorldPlanMake"},
    };
    for (const auto &row : table)
    {
        SCOPED_TRACE(row.what);
        TakeError();
        Bytes damaged = row.file;
        PokeU32(&damaged, row.at, row.value);
        reports.Clear();
        EXPECT_FALSE(row.read(damaged));
        EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
        // The first report is the refusing reader's; the outer readers'
        // failures follow it.
        ASSERT_FALSE(reports.All().empty());
        EXPECT_EQ(reports.All()[0].function, row.refusedBy);
        const Bytes cut(row.file.begin(), row.file.begin() + (long)row.at + 2);
        EXPECT_FALSE(row.read(cut));
        EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

} // namespace
