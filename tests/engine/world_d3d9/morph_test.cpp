// A morphing atomic: its positions and normals live in a dynamic stream of
// its own, rewritten (with DISCARD) only when its interpolator moves, and its
// picture follows the interpolator from the start shape to the end shape.
#include <gtest/gtest.h>

#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "worldd3d9fixture.h"

namespace
{
class MorphTest : public WorldD3D9Test
{
protected:
    void TearDown() override
    {
        for (GpAtomic *atomic : atomics)
        {
            GeFrame *frame = GpAtomicGetFrame(atomic);
            GpAtomicSetFrame(atomic, NULL);
            GeFrameDestroy(frame);
            GpAtomicDestroy(atomic);
        }
        WorldD3D9Test::TearDown();
    }

    // The box stretched: narrower across, taller, as the end shape.
    static void Stretch(const GeV3d *from, GeV3d *to, GeInt32 count)
    {
        for (GeInt32 i = 0; i < count; i++)
            to[i] = {from[i].x * 0.6f, from[i].y * 1.5f, from[i].z};
    }

    static void FitSphere(GpMorphTarget *target)
    {
        GeSphere sphere;
        GpMorphTargetCalcBoundingSphere(target, &sphere);
        GpMorphTargetSetBoundingSphere(target, &sphere);
    }

    // A box whose second morph target is the stretched box.
    GpGeometry *BuildMorphingBox(void)
    {
        GpGeometry *box = BuildBox();
        EXPECT_EQ(GpGeometryAddMorphTargets(box, 1), 1);
        GpMorphTarget *start = GpGeometryGetMorphTarget(box, 0), *end = GpGeometryGetMorphTarget(box, 1);
        Stretch(GpMorphTargetGetVertices(start), GpMorphTargetGetVertices(end), box->numVertices);
        memcpy(GpMorphTargetGetVertexNormals(end), GpMorphTargetGetVertexNormals(start),
               sizeof(GeV3d) * (size_t)box->numVertices);
        FitSphere(end);
        return box;
    }

    // An atomic of the geometry turned to show three faces, 5 ahead.
    GpAtomic *Place(GpGeometry *geometry)
    {
        GeFrame *frame = GeFrameCreate();
        const GeV3d xAxis = {1, 0, 0}, yAxis = {0, 1, 0}, ahead = {0, 0, 5};
        GeFrameRotate(frame, &yAxis, 30.0f, geCOMBINEREPLACE);
        GeFrameRotate(frame, &xAxis, -25.0f, geCOMBINEPOSTCONCAT);
        GeFrameTranslate(frame, &ahead, geCOMBINEPOSTCONCAT);
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpAtomicSetFrame(atomic, frame);
        GpGeometryDestroy(geometry);
        atomics.push_back(atomic);
        return atomic;
    }

    Frame Draw(GpAtomic *atomic)
    {
        Begin({40, 40, 60, 255});
        EXPECT_EQ(GpAtomicRender(atomic), atomic);
        Show();
        return Presented();
    }

    std::vector<GpAtomic *> atomics;
};

void ExpectSamePicture(const Frame &a, const Frame &b, const char *what)
{
    const Difference difference = compareFrames(a, b);
    EXPECT_LT(difference.mean, 0.05) << what;
    EXPECT_LE(difference.largest, 24) << what;
}

TEST_F(MorphTest, AMorphingAtomicFollowsItsInterpolator)
{
    D3D9TestSetScrambleDiscard(TRUE);
    GpAtomic *morphing = Place(BuildMorphingBox());
    GpInterpolator *interpolator = GpAtomicGetInterpolator(morphing);
    GpInterpolatorSetStartMorphTarget(interpolator, 0, morphing);
    GpInterpolatorSetEndMorphTarget(interpolator, 1, morphing);
    GpInterpolatorSetValue(interpolator, 0.5f, morphing);
    expectMatchesReference(Draw(morphing), "world_morph_half");

    // The entry is the atomic's: positions and normals in a dynamic stream.
    ASSERT_NE(morphing->repEntry, nullptr);
    const GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(morphing->repEntry);
    EXPECT_FALSE(header->vertexStream[0].managed);
    EXPECT_EQ(header->vertexStream[0].elementFlags, gpGEOMETRYLOCKPOSITIONS | gpGEOMETRYLOCKVERTEXNORMALS);
    EXPECT_TRUE(header->vertexStream[1].managed);

    // The first instancing leaves the interpolator's change mark for the
    // next frame to clear; after that an interpolator that stays put
    // rewrites nothing.
    Draw(morphing);
    LogClear();
    expectMatchesReference(Draw(morphing), "world_morph_half");
    EXPECT_EQ(LogCount("VertexBuffer::Lock"), 0);

    GpInterpolatorSetValue(interpolator, 1.0f, morphing);
    LogClear();
    const Frame end = Draw(morphing);
    const std::vector<std::string> locks = Calls("VertexBuffer::Lock");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_NE(locks[0].find("0x2800"), std::string::npos) << locks[0];
    GpInterpolatorSetValue(interpolator, 0.0f, morphing);
    const Frame start = Draw(morphing);

    // The same shapes drawn from geometries of one morph target each.
    GpGeometry *stretched = BuildBox();
    GpMorphTarget *only = GpGeometryGetMorphTarget(stretched, 0);
    Stretch(GpMorphTargetGetVertices(only), GpMorphTargetGetVertices(only), stretched->numVertices);
    FitSphere(only);
    ExpectSamePicture(end, Draw(Place(stretched)), "the end shape");
    ExpectSamePicture(start, Draw(Place(BuildBox())), "the start shape");
    D3D9TestSetScrambleDiscard(FALSE);
}
} // namespace
