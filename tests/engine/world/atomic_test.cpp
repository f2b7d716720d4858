// atomic_test.cpp - atomics: defaults, geometry and spheres, the morph
// interpolator, cloning, rendering through callbacks and pre-instancing.
#include <gtest/gtest.h>

#include <cmath>

#include "support/modelbuilder.h"
#include "support/streamtest.h"
#include "worldtest.h"
#include "world/baatomic.h"

namespace {

// Adds to the world fixture one helper that builds a morphing geometry whose bounding spheres are
// known, so the interpolation tests can check exact values.
class AtomicTest : public WorldTest
{
protected:
    // Two targets: radius 1 at the origin, radius 3 at (2, 0, 0).
    GpGeometry *TwoSpheres()
    {
        // The builder's geometry has at least two morph targets, since both indices 0 and 1 are
        // given a sphere below.
        GpGeometry *geometry = BuildMorphPair();
        GeSphere first = {{0.0f, 0.0f, 0.0f}, 1.0f};
        GeSphere second = {{2.0f, 0.0f, 0.0f}, 3.0f};
        GpMorphTargetSetBoundingSphere(GpGeometryGetMorphTarget(geometry, 0), &first);
        GpMorphTargetSetBoundingSphere(GpGeometryGetMorphTarget(geometry, 1), &second);
        return geometry;
    }
};

// Both globals are written by CountingRender. Tests reset renderCalls before counting because the
// value persists across tests.
int renderCalls = 0;
GeUInt32 geometryFlagsSeen = 0;

GpAtomic *CountingRender(GpAtomic *atomic)
{
    renderCalls++;
    // The flags are captured during the callback, so the instancing test can see a flag that is
    // set only while the call runs.
    geometryFlagsSeen = atomic->geometry ? atomic->geometry->flags : 0;
    return atomic;
}

TEST_F(AtomicTest, ANewAtomicIsDrawnWithTheDefaultCallback)
{
    GpAtomic *atomic = GpAtomicCreate();
    EXPECT_EQ(GpAtomicGetFlags(atomic), 0x05u);
    EXPECT_EQ(GpAtomicGetGeometry(atomic), nullptr);
    EXPECT_EQ(GpAtomicGetFrame(atomic), nullptr);
    EXPECT_EQ(GpAtomicGetClump(atomic), nullptr);
    EXPECT_EQ(GpAtomicGetRenderCallBack(atomic), AtomicDefaultRenderCallBack);
    const GpInterpolator *in = GpAtomicGetInterpolator(atomic);
    EXPECT_EQ(in->flags, 0x03);
    EXPECT_EQ(GpInterpolatorGetStartMorphTarget(in), 0);
    EXPECT_EQ(GpInterpolatorGetEndMorphTarget(in), 0);
    EXPECT_EQ(GpInterpolatorGetScale(in), 1.0f);
    EXPECT_EQ(GpInterpolatorGetValue(in), 0.0f);

    GpAtomicSetRenderCallBack(atomic, CountingRender);
    renderCalls = 0;
    EXPECT_EQ(GpAtomicRender(atomic), atomic);
    EXPECT_EQ(renderCalls, 1);
    // Passing NULL restores AtomicDefaultRenderCallBack rather than storing NULL, so the getter
    // never returns a null callback.
    GpAtomicSetRenderCallBack(atomic, nullptr);
    EXPECT_EQ(GpAtomicGetRenderCallBack(atomic), AtomicDefaultRenderCallBack);
    // No pipeline of its own and no default one yet: nothing draws it.
    EXPECT_EQ(GpAtomicRender(atomic), nullptr);
    GpAtomicDestroy(atomic);
}

TEST_F(AtomicTest, SettingAGeometryTakesItsSphereAndAReference)
{
    GpGeometry *geometry = TwoSpheres();
    GpAtomic *atomic = GpAtomicCreate();
    // Taking the geometry adds one reference to the builder's one, giving 2. Setting the same
    // geometry again keeps it at 2.
    GpAtomicSetGeometry(atomic, geometry, 0);
    EXPECT_EQ(geometry->refCount, 2);
    EXPECT_EQ(atomic->boundingSphere.radius, 1.0f);
    GpAtomicSetGeometry(atomic, geometry, 0);
    EXPECT_EQ(geometry->refCount, 2);

    GpGeometry *other = BuildCube();
    // Replacing the geometry releases the old one, so its count drops from 2 to 1 while the new
    // one rises to 2.
    GpAtomicSetGeometry(atomic, other, 0x01); // keeps the old sphere
    EXPECT_EQ(atomic->boundingSphere.radius, 1.0f);
    EXPECT_EQ(geometry->refCount, 1);
    EXPECT_EQ(other->refCount, 2);
    // Destroying the atomic drops its reference, so the test's own destroy calls are the last
    // references.
    GpAtomicDestroy(atomic);
    EXPECT_EQ(other->refCount, 1);
    GpGeometryDestroy(other);
    GpGeometryDestroy(geometry);
}

// The blend factor is value divided by scale. In the first row 1/2 = 0.5 gives radius (1+3)/2 = 2
// and centre x (0+2)/2 = 1. In the second row 1/1 gives target 1 alone. A target index past the
// two that exist falls back to target 0's sphere.
TEST_F(AtomicTest, TheInterpolatedSphereBlendsTwoTargets)
{
    const struct
    {
        GeInt32 start, end;
        GeReal scale, value;
        GeReal radius, centreX;
    } table[] = {
        {0, 1, 2.0f, 1.0f, 2.0f, 1.0f}, // halfway
        {0, 1, 1.0f, 1.0f, 3.0f, 2.0f},
        {1, 1, 1.0f, 0.5f, 3.0f, 2.0f}, // one target
        {0, 5, 1.0f, 0.5f, 1.0f, 0.0f}, // a missing target: target 0
        {7, 7, 1.0f, 0.5f, 1.0f, 0.0f},
    };
    GpGeometry *geometry = TwoSpheres();
    for (const auto &row : table)
    {
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpInterpolator *in = GpAtomicGetInterpolator(atomic);
        GpInterpolatorSetStartMorphTarget(in, row.start, atomic);
        GpInterpolatorSetEndMorphTarget(in, row.end, atomic);
        GpInterpolatorSetScale(in, row.scale, atomic);
        GpInterpolatorSetValue(in, row.value, atomic);
        // Every setter leaves both low interpolator flag bits set. Reading the sphere below
        // recomputes it and clears bit 0x02.
        EXPECT_EQ(in->flags & 0x03, 0x03);
        const GeSphere *sphere = GpAtomicGetBoundingSphere(atomic);
        EXPECT_FLOAT_EQ(sphere->radius, row.radius) << row.start << "-" << row.end;
        EXPECT_FLOAT_EQ(sphere->center.x, row.centreX);
        EXPECT_EQ(in->flags & 0x02, 0);
        GpAtomicDestroy(atomic);
    }
    GpGeometryDestroy(geometry);
}

TEST_F(AtomicTest, InterpolatorSettersRefuseNegativeTargetsAndAZeroScale)
{
    GpAtomic *atomic = GpAtomicCreate();
    GpInterpolator *in = GpAtomicGetInterpolator(atomic);
    // Each refused setter returns NULL and raises one assert report: three refusals, three
    // reports. The interpolator keeps its defaults, including recipScale of 1.
    EXPECT_EQ(GpInterpolatorSetStartMorphTarget(in, -1, atomic), nullptr);
    EXPECT_EQ(GpInterpolatorSetEndMorphTarget(in, -2, atomic), nullptr);
    EXPECT_EQ(GpInterpolatorSetScale(in, 0.0f, atomic), nullptr);
    EXPECT_EQ(GpInterpolatorGetStartMorphTarget(in), 0);
    EXPECT_EQ(GpInterpolatorGetScale(in), 1.0f);
    EXPECT_EQ(in->recipScale, 1.0f);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 3u);
    GpAtomicDestroy(atomic);
}

// Target 0's unit sphere sits at the origin. The world radius grows with the largest axis scale,
// so (2,1,1) gives 2 and (1,1,3) gives 3. The translation is post-concatenated, so it is not
// scaled and the centre stays at x = 5.
TEST_F(AtomicTest, TheWorldSphereFollowsTheFrame)
{
    GpGeometry *geometry = TwoSpheres();
    const struct
    {
        GeV3d scale;
        GeReal radius;
    } table[] = {{{1.0f, 1.0f, 1.0f}, 1.0f}, {{2.0f, 1.0f, 1.0f}, 2.0f}, {{1.0f, 1.0f, 3.0f}, 3.0f}};
    for (const auto &row : table)
    {
        GeFrame *frame = GeFrameCreate();
        const GeV3d position = {5.0f, 0.0f, 0.0f};
        GeFrameScale(frame, &row.scale, geCOMBINEREPLACE);
        GeFrameTranslate(frame, &position, geCOMBINEPOSTCONCAT);
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpAtomicSetFrame(atomic, frame);
        const GeSphere *world = GpAtomicGetWorldBoundingSphere(atomic);
        EXPECT_NEAR(world->radius, row.radius, 1e-3f);
        EXPECT_EQ(world->center.x, 5.0f);
        // Fetching the world sphere clears the atomic's world-bound dirty flag.
        EXPECT_EQ(geObjectGetPrivateFlags(atomic) & gpATOMICPRIVATEWORLDBOUNDDIRTY, 0);
        GpAtomicDestroy(atomic);
        GeFrameDestroy(frame);
    }
    GpGeometryDestroy(geometry);
}

TEST_F(AtomicTest, FramesBeyondTheFloatRangeGiveAnInfiniteWorldSphere)
{
    // Finite matrices, as any file may hold: one whose axes square past the
    // float range, and a parent and child whose product adds infinities of
    // both signs into no number.
    const GeReal huge = 1.0e30f;
    // Only the three axes are set. The position and the remaining matrix fields stay zero from the
    // value initialisation.
    const auto matrix = [](GeV3d right, GeV3d up, GeV3d at) {
        GeMatrix m = {};
        m.right = right;
        m.up = up;
        m.at = at;
        return m;
    };
    const struct
    {
        const char *what;
        GeMatrix parent, child;
    } cases[] = {
        {"axes past the float range", matrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
         matrix({1.0e20f, 0, 0}, {0, 1, 0}, {0, 0, 1})},
        {"infinities that cancel", matrix({huge, 0, 0}, {huge, 0, 0}, {0, 0, 1}),
         matrix({huge, -huge, 0}, {0, 1, 0}, {0, 0, 1})},
    };
    GpGeometry *geometry = TwoSpheres();
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        GeFrame *parent = GeFrameCreate(), *child = GeFrameCreate();
        GeFrameTransform(parent, &c.parent, geCOMBINEREPLACE);
        GeFrameTransform(child, &c.child, geCOMBINEREPLACE);
        GeFrameAddChild(parent, child);
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpAtomicSetFrame(atomic, child);
        // Both cases must give exactly INFINITY, neither NaN nor a finite radius, and must raise
        // no asserts.
        EXPECT_EQ(GpAtomicGetWorldBoundingSphere(atomic)->radius, INFINITY);
        GpAtomicDestroy(atomic);
        // Destroying the hierarchy from the parent also frees the child, so the child is not
        // destroyed separately.
        GeFrameDestroyHierarchy(parent);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpGeometryDestroy(geometry);
}

TEST_F(AtomicTest, AClonesSharesTheGeometryAndCopiesTheInterpolator)
{
    GpGeometry *geometry = TwoSpheres();
    GeFrame *frame = GeFrameCreate();
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, geometry, 0);
    GpAtomicSetFrame(atomic, frame);
    GpAtomicSetFlags(atomic, gpATOMICRENDER);
    GpAtomicSetRenderCallBack(atomic, CountingRender);
    GpInterpolatorSetEndMorphTarget(GpAtomicGetInterpolator(atomic), 1, atomic);
    GpInterpolatorSetValue(GpAtomicGetInterpolator(atomic), 0.25f, atomic);

    // The clone adds a third reference to the shared geometry (builder, original, clone). It does
    // not take the frame or the clump, and it starts with its world-bound dirty flag set.
    GpAtomic *clone = GpAtomicClone(atomic);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(GpAtomicGetGeometry(clone), geometry);
    EXPECT_EQ(geometry->refCount, 3);
    EXPECT_EQ(GpAtomicGetFlags(clone), (GeUInt32)gpATOMICRENDER);
    EXPECT_EQ(GpAtomicGetRenderCallBack(clone), CountingRender);
    EXPECT_EQ(GpInterpolatorGetEndMorphTarget(GpAtomicGetInterpolator(clone)), 1);
    EXPECT_EQ(GpInterpolatorGetValue(GpAtomicGetInterpolator(clone)), 0.25f);
    EXPECT_EQ(GpAtomicGetFrame(clone), nullptr);
    EXPECT_EQ(GpAtomicGetClump(clone), nullptr);
    EXPECT_NE(geObjectGetPrivateFlags(clone) & gpATOMICPRIVATEWORLDBOUNDDIRTY, 0);
    GpAtomicDestroy(clone);
    GpAtomicDestroy(atomic);
    GeFrameDestroy(frame);
    GpGeometryDestroy(geometry);
}

// A geometry counts its references in 16 bits: the one that would pass the
// range is refused (E_GE_RANGE); the atomic keeps its geometry and a clone
// that cannot share it is not made.
TEST_F(AtomicTest, AGeometryWhoseCountIsFullIsRefused)
{
    GpGeometry *kept = BuildCube();
    GpGeometry *full = BuildCube();
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, kept, 0);
    // The count is written directly to the maximum. AddRef then refuses and leaves it unchanged.
    full->refCount = gpGEOMETRYMAXREFCOUNT;
    EXPECT_EQ(GpGeometryAddRef(full), nullptr);
    // A refused set leaves the atomic on its old geometry, and neither count moves.
    EXPECT_EQ(GpAtomicSetGeometry(atomic, full, 0), nullptr);
    EXPECT_EQ(GpAtomicGetGeometry(atomic), kept);
    EXPECT_EQ(kept->refCount, 2);
    EXPECT_EQ(full->refCount, gpGEOMETRYMAXREFCOUNT);

    // The count is lowered so the atomic can take this geometry, then raised to the maximum so the
    // clone has no room to add its reference.
    full->refCount = 1;
    GpAtomicSetGeometry(atomic, full, 0);
    full->refCount = gpGEOMETRYMAXREFCOUNT;
    EXPECT_EQ(GpAtomicClone(atomic), nullptr);
    EXPECT_EQ(full->refCount, gpGEOMETRYMAXREFCOUNT);
    // The count is put back to the builder's plus the atomic's reference, so the destroys below
    // balance.
    full->refCount = 2;
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpAtomicDestroy(atomic);
    GpGeometryDestroy(full);
    GpGeometryDestroy(kept);
}

TEST_F(AtomicTest, InstancingMakesASingleTargetGeometryNative)
{
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetRenderCallBack(atomic, CountingRender);

    GpGeometry *morphing = BuildMorphPair();
    GpAtomicSetGeometry(atomic, morphing, 0);
    renderCalls = 0;
    // The two-target morph geometry is refused: no render call is made and the geometry does not
    // become native.
    EXPECT_FALSE(GpAtomicInstance(atomic));
    EXPECT_EQ(renderCalls, 0);
    EXPECT_EQ(morphing->flags & gpGEOMETRYNATIVEDATA, 0u);

    GpGeometry *cube = BuildCube();
    GpAtomicSetGeometry(atomic, cube, 0);
    // A single-target geometry is instanced through one call of the render callback, with the
    // instance-only flag set during that call. Afterwards only the native-data flag remains.
    EXPECT_TRUE(GpAtomicInstance(atomic));
    EXPECT_EQ(renderCalls, 1);
    EXPECT_NE(geometryFlagsSeen & gpGEOMETRYINSTANCEONLY, 0u); // instanced, not drawn
    EXPECT_EQ(cube->flags & (gpGEOMETRYINSTANCEONLY | gpGEOMETRYNATIVEDATA),
              (GeUInt32)gpGEOMETRYNATIVEDATA);
    EXPECT_TRUE(GpAtomicInstance(atomic)); // already native: no call
    EXPECT_EQ(renderCalls, 1);
    GpAtomicDestroy(atomic);
    GpGeometryDestroy(cube);
    GpGeometryDestroy(morphing);
}

} // namespace
