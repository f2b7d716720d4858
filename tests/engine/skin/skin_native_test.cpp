// The skin of a geometry in device form: size 0, so nothing is written for
// it; the struct chunk the native writer gives; the native reader taking a
// hand-built chunk, refusing every truncation and damaged field with an
// error, and leaving such an atomic on its own pipeline.
#include <gtest/gtest.h>

#include "skintest.h"
#include "world/baatomic.h"

namespace {

using SkinNativeTest = SkinTest;

// The skin chunk of a native geometry: struct header, platform id, bones.
Bytes NativeChunk(GeUInt32 platformId, GeUInt32 numBones, GeUInt32 stamp = currentStamp)
{
    Bytes bytes;
    PutHeader(&bytes, geID_STRUCT, 8, stamp);
    PutU32(&bytes, platformId);
    PutU32(&bytes, numBones);
    return bytes;
}

GpGeometry *NativeGeometry()
{
    return GpGeometryCreate(4, 0, gpGEOMETRYNATIVEDATA);
}

TEST_F(SkinNativeTest, ANativeSkinSizesZeroAndWouldWriteItsStructChunk)
{
    GpGeometry *geometry = NativeGeometry();
    ASSERT_NE(geometry, nullptr);
    ASSERT_TRUE(ReadSkinChunk(geometry, NativeChunk(9, 17)));
    const GeInt32 offset = _gpSkinGlobals.geometryOffset;
    EXPECT_EQ(_gpSkinGeometrySize(geometry, offset, sizeof(GpSkin *)), 0);
    EXPECT_EQ(_gpSkinGeometryNativeSize(geometry, offset, sizeof(GpSkin *)), 0);

    GeStream *stream = OpenWriter();
    EXPECT_EQ(_gpSkinGeometryNativeWrite(stream, 0, geometry, offset, sizeof(GpSkin *)), stream);
    EXPECT_EQ(TakeWritten(stream), NativeChunk(9, 17));
    GpGeometryDestroy(geometry);
}

TEST_F(SkinNativeTest, TheReaderGivesTheGeometryASkinOfItsBoneCountOnly)
{
    GpGeometry *geometry = NativeGeometry();
    ASSERT_TRUE(ReadSkinChunk(geometry, NativeChunk(9, 200)));
    const GpSkin *skin = GpSkinGeometryGetSkin(geometry);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(GpSkinGetNumBones(skin), 200u);
    EXPECT_EQ(skin->numUsedBones, 0u);
    EXPECT_EQ(GpSkinGetVertexBoneWeights(skin), nullptr);
    EXPECT_EQ(GpSkinGetVertexBoneIndices(skin), nullptr);
    EXPECT_FALSE(GpSkinIsSplit(skin));
    // A second skin chunk has nothing to attach to.
    EXPECT_FALSE(ReadSkinChunk(geometry, NativeChunk(9, 3)));
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    EXPECT_EQ(GpSkinGeometryGetSkin(geometry), skin);
    GpGeometryDestroy(geometry);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// A chunk cut short, its length with it: a length out of range.
TEST_F(SkinNativeTest, EveryTruncationIsRefused)
{
    const Bytes full = NativeChunk(9, 5);
    for (size_t length = 0; length < full.size(); length++)
    {
        GpGeometry *geometry = NativeGeometry();
        EXPECT_FALSE(ReadSkinChunk(geometry, Bytes(full.begin(), full.begin() + length)))
            << "length " << length;
        EXPECT_EQ(GpSkinGeometryGetSkin(geometry), nullptr);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE) << "length " << length;
        GpGeometryDestroy(geometry);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(SkinNativeTest, DamagedFieldsAreRefusedWithAnError)
{
    struct Case
    {
        const char *what;
        size_t offset;
        GeUInt32 value;
        GeInt32 code;
    } cases[] = {
        {"not a struct chunk", 0, geID_EXTENSION, E_GE_RANGE},
        {"struct shorter than its fields", 4, 4, E_GE_RANGE},
        {"struct longer than the skin's chunk", 4, 12, E_GE_RANGE},
        {"a newer version", 8, 0x1C03002Du, E_GE_BADVERSION},
        {"an older version", 8, 0x0002002Du, E_GE_BADVERSION},
        {"another platform's data", 12, 8, E_GE_RANGE},
        {"no bones", 16, 0, E_GE_RANGE},
        {"more bones than a hierarchy may drive", 16, 257, E_GE_RANGE},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = NativeChunk(9, 5);
        PokeU32(&bytes, c.offset, c.value);
        GpGeometry *geometry = NativeGeometry();
        EXPECT_FALSE(ReadSkinChunk(geometry, bytes));
        EXPECT_EQ(GpSkinGeometryGetSkin(geometry), nullptr);
        // Common codes are kept without their plugin id.
        EXPECT_EQ(TakeErrorPair(), CommonError(c.code));
        GpGeometryDestroy(geometry);
    }
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_gpSkinGeometryNativeRead",
                            "E_GE_BADVERSION : The binary file format version is incompatible "
                            "with this library"));
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// A native skin holds no vertex maps to blend: its atomic keeps the
// pipeline it has, and its device data draws as stored.
TEST_F(SkinNativeTest, ANativeSkinnedAtomicKeepsItsPipeline)
{
    GpGeometry *geometry = NativeGeometry();
    ASSERT_TRUE(ReadSkinChunk(geometry, NativeChunk(9, 4)));
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, geometry, 0);
    EXPECT_EQ(GpSkinAtomicSetType(atomic, gpSKINTYPEGENERIC), atomic);
    GxPipeline *pipeline = reinterpret_cast<GxPipeline *>(1);
    GpAtomicGetPipeline(atomic, &pipeline);
    EXPECT_EQ(pipeline, nullptr);
    EXPECT_EQ(GpSkinAtomicGetType(atomic), gpSKINTYPENATYPE);
    GpAtomicDestroy(atomic);
    GpGeometryDestroy(geometry);
}

} // namespace
