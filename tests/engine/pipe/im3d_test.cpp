// Immediate-mode 3D on the null driver: transforms and their limits, draws
// by primitive type with their rounded counts, refused draws, the pipeline
// getters and setters, and the module's open through the driver.
#include <gtest/gtest.h>

#include <vector>

#include "pipe/p2/geim3d.h"
#include "pipe/p2/gepipeline.h"
#include "support/enginefixture.h"
#include "support/null_driver_im3d.h"

namespace {

// Draws gives the null driver's record of each draw, which the tests clear and inspect.
class Im3DTest : public EngineTest
{
protected:
    std::vector<GeIm3DVertex> vertices = std::vector<GeIm3DVertex>(8);
    std::vector<NullIm3DDraw> &Draws() { return NullDriverIm3DDraws(); }
};

// 65536 vertices are accepted and 65537 are refused with E_GX_TOOMANYVERTS. The pool keeps the
// null vertices left by the last GeIm3DEnd.
TEST_F(Im3DTest, TransformsTakeAtMost65536Vertices)
{
    std::vector<GeIm3DVertex> many(65537);
    EXPECT_EQ(GeIm3DTransform(many.data(), 65536, nullptr, 0), many.data());
    EXPECT_EQ(_geIm3DGetPool()->numElements, 65536u);
    EXPECT_TRUE(GeIm3DEnd());

    EXPECT_EQ(GeIm3DTransform(many.data(), 65537, nullptr, 0), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_TOOMANYVERTS);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeIm3DTransform", "Pipeline execution failed"));
    EXPECT_EQ(_geIm3DGetPool()->vertices, nullptr) << "the pool is not changed";
}

TEST_F(Im3DTest, DrawsNeedAnActiveTransform)
{
    // GeIm3DEnd fails when no transform is open.
    EXPECT_FALSE(GeIm3DEnd());
    ASSERT_NE(GeIm3DTransform(vertices.data(), 3, nullptr, geIM3DOPAQUE), nullptr);
    // The stash holds the caller's flags together with further bits the transform adds.
    EXPECT_EQ(_geIm3DGetPool()->stash.flags, (GeUInt32)(geIM3DOPAQUE | 0x18));
    EXPECT_TRUE(GeIm3DEnd());
    TakeError();
    // After GeIm3DEnd, render calls fail with E_GX_IM3DNOTACTIVE and record no draw.
    EXPECT_FALSE(GeIm3DRenderPrimitive(gePRIMTYPETRILIST));
    EXPECT_EQ(TakeError().errorCode, E_GX_IM3DNOTACTIVE);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeIm3DRenderPrimitive",
                            "E_GX_IM3DNOTACTIVE : Cannot render Im3D primitives outside of a "
                            "GeIm3dTransform()/GeIm3dEnd() pair"));
    EXPECT_FALSE(GeIm3DRenderLine(0, 1));
    EXPECT_TRUE(Draws().empty());
}

TEST_F(Im3DTest, IndexedDrawsAreRoundedToWholePrimitives)
{
    GeUInt16 indices[7] = {0, 1, 2, 3, 4, 5, 6};
    ASSERT_NE(GeIm3DTransform(vertices.data(), 8, nullptr, 0), nullptr);
    struct Case
    {
        GePrimitiveType type;
        GeInt32 given;
        GeUInt32 drawn;
    };
    // List types round down to whole primitives, so 7 list indices give 6 and 5 line indices give
    // 4. Fan and polyline counts pass unchanged.
    for (const Case &c : {Case{gePRIMTYPETRILIST, 7, 6}, Case{gePRIMTYPELINELIST, 5, 4},
                          Case{gePRIMTYPETRIFAN, 7, 7}, Case{gePRIMTYPEPOLYLINE, 5, 5}})
    {
        Draws().clear();
        EXPECT_TRUE(GeIm3DRenderIndexedPrimitive(c.type, indices, c.given));
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Draws()[0].primType, (GeUInt32)c.type);
        EXPECT_EQ(Draws()[0].numIndices, c.drawn);
        EXPECT_EQ(Draws()[0].numVertices, 8u);
    }
    EXPECT_TRUE(GeIm3DEnd());
}

TEST_F(Im3DTest, UnknownTypesAreRefusedBeforeAnyDraw)
{
    GeUInt16 indices[3] = {0, 1, 2};
    ASSERT_NE(GeIm3DTransform(vertices.data(), 3, nullptr, 0), nullptr);
    // Each of these type values is refused, by the plain draw with E_GX_INVALIDPRIMTYPE and by the
    // indexed draw as well.
    for (GeUInt32 type : {0u, 6u, 7u})
    {
        TakeError();
        EXPECT_FALSE(GeIm3DRenderPrimitive((GePrimitiveType)type));
        EXPECT_EQ(TakeError().errorCode, E_GX_INVALIDPRIMTYPE);
        EXPECT_FALSE(GeIm3DRenderIndexedPrimitive((GePrimitiveType)type, indices, 3));
    }
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeIm3DRenderPrimitive",
                            "E_GX_INVALIDPRIMTYPE : Unknown primitive type 6"));
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(GeIm3DEnd());
}

TEST_F(Im3DTest, AnIndexPastTheVerticesRefusesTheDraw)
{
    // Index 3 needs a fourth vertex, but only 3 were transformed.
    GeUInt16 indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_NE(GeIm3DTransform(vertices.data(), 3, nullptr, 0), nullptr);
    EXPECT_FALSE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 6));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT), std::vector<std::string>({"validIndex"}));
    EXPECT_FALSE(GeIm3DRenderTriangle(0, 1, 3));
    // A line with an index of 70000 is refused as well.
    EXPECT_FALSE(GeIm3DRenderLine(0, 70000));
    EXPECT_TRUE(Draws().empty());
    // Indices that are in range are kept in the order given.
    EXPECT_TRUE(GeIm3DRenderTriangle(2, 1, 0));
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].indices, std::vector<GeUInt16>({2, 1, 0}));
    EXPECT_TRUE(GeIm3DEnd());
}

// Lines and triangles give back their index block, so the heap's entry count and last free size
// match what they were before.
TEST_F(Im3DTest, LinesAndTrianglesGiveTheirIndexBlockBack)
{
    GxHeap *heap = GxHeapGetGlobalHeap();
    ASSERT_NE(GeIm3DTransform(vertices.data(), 4, nullptr, 0), nullptr);
    const GeUInt32 entries = heap->entriesUsed;
    const GeUInt32 freeSize = heap->freeTable[entries - 1].size;
    EXPECT_TRUE(GeIm3DRenderLine(0, 3));
    EXPECT_TRUE(GeIm3DRenderTriangle(0, 1, 2));
    EXPECT_EQ(heap->entriesUsed, entries);
    EXPECT_EQ(heap->freeTable[entries - 1].size, freeSize);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].primType, (GeUInt32)gePRIMTYPELINELIST);
    EXPECT_EQ(Draws()[0].indices, std::vector<GeUInt16>({0, 3}));
    EXPECT_TRUE(GeIm3DEnd());
}

// All drawable types return one shared pipeline. The point list gets null and an assert.
TEST_F(Im3DTest, AllDrawableTypesShareOnePlatformPipeline)
{
    GxPipeline *shared = GeIm3DGetRenderPipeline(gePRIMTYPETRILIST);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->pluginId, 1u);
    for (GePrimitiveType type : {gePRIMTYPELINELIST, gePRIMTYPEPOLYLINE, gePRIMTYPETRISTRIP, gePRIMTYPETRIFAN})
        EXPECT_EQ(GeIm3DGetRenderPipeline(type), shared);
    EXPECT_EQ(GeIm3DGetRenderPipeline(gePRIMTYPEPOINTLIST), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeIm3DGetRenderPipeline", "NULL != result"));
    EXPECT_NE(GeIm3DGetTransformPipeline(), nullptr);
    // The transform pipeline is a different object from the shared render pipeline.
    EXPECT_NE(GeIm3DGetTransformPipeline(), shared);
}

TEST_F(Im3DTest, ANullPipelineRestoresThePlatformOne)
{
    GxPipeline *platform = GeIm3DGetRenderPipeline(gePRIMTYPETRISTRIP);
    GxPipeline *custom = GxPipelineCreate();
    // Each setter returns the pipeline now in force, and null puts the platform one back.
    EXPECT_EQ(GeIm3DSetRenderPipeline(custom, gePRIMTYPETRISTRIP), custom);
    EXPECT_EQ(GeIm3DGetRenderPipeline(gePRIMTYPETRISTRIP), custom);
    EXPECT_EQ(GeIm3DSetRenderPipeline(nullptr, gePRIMTYPETRISTRIP), platform);
    EXPECT_EQ(GeIm3DSetRenderPipeline(custom, (GePrimitiveType)9), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_INVALIDPRIMTYPE);
    GxPipeline *transform = GeIm3DGetTransformPipeline();
    EXPECT_EQ(GeIm3DSetTransformPipeline(custom), custom);
    EXPECT_EQ(GeIm3DSetTransformPipeline(nullptr), transform);
    // The custom pipeline is destroyed only after both setters have been restored to the platform
    // pipelines.
    _gxPipelineDestroy(custom);
}

TEST_F(Im3DTest, TheEngineStartsAndStopsAgain)
{
    // Each round stops and restarts the engine and then draws once, so two draws are recorded.
    for (int round = 0; round < 2; round++)
    {
        ASSERT_TRUE(GeEngineStop());
        ASSERT_TRUE(GeEngineStart());
        ASSERT_NE(GeIm3DTransform(vertices.data(), 3, nullptr, 0), nullptr);
        EXPECT_TRUE(GeIm3DRenderPrimitive(gePRIMTYPETRILIST));
        EXPECT_TRUE(GeIm3DEnd());
    }
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(Im3DTest, APlatformPipelineThatCannotBeMadeFailsTheStart)
{
    ASSERT_TRUE(GeEngineStop());
    // Making the null driver's Im3D pipeline fail makes the start fail, and the engine stays at
    // the opened status.
    NullDriverConfig().failIm3D = true;
    EXPECT_FALSE(GeEngineStart());
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geIm3DOpen",
                            "Failed to create generic and/or platform-specific default Im3D transform/render "
                            "pipelines"));
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
    // With the failure cleared, the same start succeeds.
    NullDriverConfig().failIm3D = false;
    EXPECT_TRUE(GeEngineStart());
}

} // namespace
