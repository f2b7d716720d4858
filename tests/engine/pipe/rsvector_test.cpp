// Render-state vectors: the module's defaults, copies of them, refusals before
// the engine starts, and snapshots of the driver's render states.
#include <gtest/gtest.h>

#include "driver/common/gerenderstate.h"
#include "pipe/p2/gepipeline.h"
#include "support/d3d9fixture.h"
#include "support/enginefixture.h"

namespace {

// Compares the eleven fields one by one. Every one must match, and textureRaster is compared by
// pointer identity.
bool SameVector(const GxRenderStateVector &a, const GxRenderStateVector &b)
{
    return a.flags == b.flags && a.shadeMode == b.shadeMode && a.srcBlend == b.srcBlend &&
           a.destBlend == b.destBlend && a.textureRaster == b.textureRaster && a.addressU == b.addressU &&
           a.addressV == b.addressV && a.filterMode == b.filterMode && a.borderColor == b.borderColor &&
           a.fogType == b.fogType && a.fogColor == b.fogColor;
}

// This is aggregate initialisation, so the values go to the members in their declaration order.
const GxRenderStateVector defaults = {0x07, 2, 5, 6, nullptr, 1, 1, 2, 0xFFFFFFFFu, 0, 0xFFFFFFFFu};

class RenderStateVectorTest : public EngineTest
{
};

TEST_F(RenderStateVectorTest, TheModuleDefaultsAreSetAtOpen)
{
    const GxRenderStateVector *vector = GxRenderStateVectorGetDefaultRenderStateVector();
    ASSERT_NE(vector, nullptr);
    EXPECT_TRUE(SameVector(*vector, defaults));
}

TEST_F(RenderStateVectorTest, ACreatedVectorIsASeparateCopy)
{
    // FALSE takes a copy of the module defaults. TRUE, used below, reads the driver's current
    // states instead.
    GxRenderStateVector *copy = GxRenderStateVectorCreate(FALSE);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(SameVector(*copy, defaults));
    // Changing the copy must not reach the module's own defaults.
    copy->srcBlend = 1;
    EXPECT_TRUE(SameVector(*GxRenderStateVectorGetDefaultRenderStateVector(), defaults));
    GxRenderStateVector other = {};
    // The call fills the vector it is given with the module's defaults and returns that vector, as
    // the next check shows.
    EXPECT_EQ(GxRenderStateVectorSetDefaultRenderStateVector(&other), &other);
    EXPECT_TRUE(SameVector(other, defaults));
    GxRenderStateVectorDestroy(copy);
}

TEST_F(RenderStateVectorTest, NullAndAStoppedEngineAreRefused)
{
    // Each refusal leaves an error that TakeError reads and clears, so the next check sees only
    // its own code.
    EXPECT_EQ(GxRenderStateVectorSetDefaultRenderStateVector(nullptr), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_NULLP);
    EXPECT_EQ(GxRenderStateVectorLoadDriverState(nullptr), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_NULLP);
    // Once the engine is stopped, setting, getting and creating are all refused, and
    // E_GE_PLUGINNOTINIT is recorded.
    ASSERT_TRUE(GeEngineStop());
    GxRenderStateVector other = {};
    EXPECT_EQ(GxRenderStateVectorSetDefaultRenderStateVector(&other), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_PLUGINNOTINIT);
    EXPECT_EQ(GxRenderStateVectorGetDefaultRenderStateVector(), nullptr);
    EXPECT_EQ(GxRenderStateVectorCreate(FALSE), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GxRenderStateVectorCreate",
                            "E_GE_PLUGINNOTINIT : Plugin not initialized"));
}

class RenderStateVectorDriverTest : public D3D9EngineTest
{
protected:
    void Set(GeRenderState state, GeUIntPtr value)
    {
        // A fatal ASSERT inside a helper aborts only the helper. If the driver refuses a state,
        // the test goes on and fails later on the read-back.
        ASSERT_TRUE(GESRCGLOBAL(dOpenDevice).fpRenderStateSet(state, (void *)value));
    }
};

TEST_F(RenderStateVectorDriverTest, LoadingTakesTheDriversStates)
{
    // A single address value sets both directions, as the read-back of addressU and addressV
    // shows.
    Set(geRENDERSTATETEXTUREADDRESS, 3);
    Set(geRENDERSTATEVERTEXALPHAENABLE, 1);
    // Zero clears gxRSVFLAGZWRITE in the loaded flags, while vertex alpha 1 sets its own flag.
    Set(geRENDERSTATEZWRITEENABLE, 0);
    Set(geRENDERSTATESRCBLEND, 2);
    Set(geRENDERSTATEFOGCOLOR, 0xFF102030u);
    GxRenderStateVector *vector = GxRenderStateVectorCreate(TRUE);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(vector->addressU, 3);
    EXPECT_EQ(vector->addressV, 3);
    EXPECT_TRUE(vector->flags & gxRSVFLAGVERTEXALPHA);
    EXPECT_FALSE(vector->flags & gxRSVFLAGZWRITE);
    EXPECT_EQ(vector->srcBlend, 2);
    EXPECT_EQ(vector->fogColor, 0xFF102030u);

    // Directions that differ are read one by one.
    Set(geRENDERSTATETEXTUREADDRESSV, 1);
    // Reloading into an existing vector returns the same pointer and overwrites its fields in
    // place.
    EXPECT_EQ(GxRenderStateVectorLoadDriverState(vector), vector);
    EXPECT_EQ(vector->addressU, 3);
    EXPECT_EQ(vector->addressV, 1);
    GxRenderStateVectorDestroy(vector);
}

} // namespace
