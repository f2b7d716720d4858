// skinnedrender_test.cpp - two objects of one skinned model drawn in one
// frame, each in its own place and pose: a bar of two bones, straight for
// one object and bent for the other, with the same picture whether the
// processor or a vertex shader blends it; an animation made for another
// skeleton is refused without an assertion.
#include <gtest/gtest.h>

#include "gameassets.h"
#include "platform/testing.h"
#include "render/baserender.h"
#include "renderfixture.h"
#include "support/reportcapture.h"

namespace
{
class SkinnedRenderTest : public GameRenderTest, public ::testing::WithParamInterface<bool>
{
protected:
    void ConfigureEngine(CEngineSystem &) override
    {
        // Pixel shaders beside the vertex shaders choose the shader path.
        if (GetParam())
        {
            D3D9TestCaps()->PixelShaderVersion = D3DPS_VERSION(1, 1);
        }
    }
};

TEST_P(SkinnedRenderTest, TwoObjectsOfOneSkinnedModelEachDrawTheirOwnPose)
{
    ASSERT_TRUE(WriteBarModel(folder + "Bar.dff"));
    ASSERT_TRUE(WriteBendAnimation(folder + "Bend.anm"));
    std::string bar = folder + "Bar.dff";
    CBaseRender straight, bent;
    for (CBaseRender *object : {&straight, &bent})
    {
        object->LoadAnimatedClump(bar.c_str(), 1);
        object->LoadAnimation((folder + "Bend.anm").c_str(), 0);
        object->SetAnimation(0);
        object->SetPlayOnce(true);
    }
    straight.SetPosition(20.0f, -15.0f, 60.0f);
    bent.SetPosition(-10.0f, -15.0f, 60.0f);
    straight.SetScale(1.2f);
    bent.SetScale(1.2f);
    ASSERT_EQ(straight.GetModelIndex(), bent.GetModelIndex());
    // 0.07 s of animation a draw: the bent one is drawn ahead to 0.98.
    frameTime = 0.1;
    for (int i = 0; i < 13; ++i)
    {
        bent.Render();
        DrawQueued();
    }
    straight.Render();
    bent.Render();
    DrawQueued();
    expectMatchesReference(Presented(), "game_skinned_poses");
    straight.Destroy();
    bent.Destroy();
}

// The bar with its protected animation state in reach.
class BarObject : public CBaseRender
{
public:
    using CBaseRender::BlendToAnimation;
    using CBaseRender::IsCurrentAnimation;
};

// A one-node animation on the two-bone bar: the game plays neither it nor a
// blend into it, keeps the pose and draws, and the engine tells the
// mismatch as a message rather than an assertion.
TEST_F(GameRenderTest, AnAnimationForAnotherSkeletonIsRefusedAndTheModelStillDraws)
{
    ASSERT_TRUE(WriteBarModel(folder + "Bar.dff"));
    ASSERT_TRUE(WriteBendAnimation(folder + "Lower.anm", 1));
    ReportCapture reports;
    BarObject bar;
    bar.LoadAnimatedClump((folder + "Bar.dff").c_str(), 1);
    bar.LoadAnimation((folder + "Lower.anm").c_str(), 0);
    bar.SetAnimation(0);
    EXPECT_FALSE(bar.IsCurrentAnimation(0));
    bar.BlendToAnimation(0);
    EXPECT_FALSE(bar.IsCurrentAnimation(0));
    bar.Render();
    DrawQueued();
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    EXPECT_FALSE(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).empty());
    bar.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Paths, SkinnedRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Shader" : "Processor");
                         });
} // namespace
