// debugoutput_test.cpp - the debug-output utility: what its queues hold,
// the order it draws them in (from the device's call log), emptied queues,
// a missing sphere model and a missing charset.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/ge/cgedebugoutput.h"
#include "common/ge/cgeobjectfactory.h"
#include "platform/testing.h"
#include "renderfixture.h"
#include "world/baworobj.h"

namespace
{
// Adds to the render fixture a way to log one Render's device calls and a working directory from
// which the sphere model can be found; TearDown undoes the directory change.
class DebugOutputTest : public GameRenderTest
{
protected:
    // Draws the utility's queues in one camera update, with the device's
    // calls logged.
    void RenderLogged(CGEDebugOutput &output)
    {
        GeCamera *camera = cameras->GetCamera()->getCamera();
        // Drawing needs an open camera update. Logging is cleared and switched on only around
        // Render, so the log holds that call's device calls alone.
        ASSERT_NE(GeCameraBeginUpdate(camera), nullptr);
        D3D9TestLogClear();
        D3D9TestLogEnable(TRUE);
        output.Render();
        D3D9TestLogEnable(FALSE);
        GeCameraEndUpdate(camera);
    }
    // Runs in a folder whose "../common/gfx/" holds the sphere model.
    void EnterFolderWithSphere()
    {
        // The run folder and common sit side by side under folder, so "../common/gfx/" seen from
        // run reaches the model.
        ASSERT_EQ(mkdir((folder + "common").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((folder + "common/gfx").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((folder + "run").c_str(), 0700), 0);
        WriteBoxModel("common/gfx/sphere.dff", 1.0f, GeRGBA{255, 255, 255, 255});
        // The old directory is saved and moved is set only after the chdir succeeds, so TearDown
        // goes back only when the test actually left.
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir((folder + "run").c_str()), 0);
        moved = true;
    }
    void TearDown() override
    {
        if (moved)
        {
            EXPECT_EQ(chdir(previous), 0);
        }
        GameRenderTest::TearDown();
    }

    // getcwd fails the assertion when the path does not fit these 4096 bytes.
    char previous[4096] = {};
    bool moved = false;
    // A zero matrix handed to Init as the camera's matrix; the tests only need a valid pointer.
    GeMatrix cameraMatrix = {};
};

TEST_F(DebugOutputTest, AnOpenTriangleIsThreeLinesAndTextsAreCutAt255)
{
    CGEDebugOutput output;
    // With the last argument false, the triangle is queued as its three edges in the line queue,
    // not as a triangle.
    output.AddTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0, 255, 0, 0, false);
    EXPECT_EQ(output.GetLineCount(), 3u);
    EXPECT_EQ(output.GetTriangleCount(), 0u);
    output.AddTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0, 255, 0, 0, true);
    EXPECT_EQ(output.GetTriangleCount(), 1u);
    std::string longText(300, 'x');
    // A 300-character text is stored as its first 255 characters.
    output.AddText(longText.c_str(), 4, 5);
    output.AddText("short", 6, 7);
    ASSERT_EQ(output.GetTexts().size(), 2u);
    EXPECT_EQ(std::string(output.GetTexts()[0].text), std::string(255, 'x'));
    EXPECT_EQ(output.GetTexts()[1].x, 6);
    EXPECT_EQ(output.GetTexts()[1].y, 7);
}

TEST_F(DebugOutputTest, QueuesAreDrawnLinesTrianglesSpheresThenTextsAndEmptied)
{
    EnterFolderWithSphere();
    // Four model slots, so the sphere model has room.
    CGEObjectFactory factory(4, 1, 1);
    CGEDebugOutput output;
    output.Init(&cameraMatrix, &factory);
    // Handle 0 is the sphere model, found through the folder entered above.
    ASSERT_EQ(output.GetSphereIndex(), 0);
    output.AddLine(-10, 0, 50, 10, 0, 50, 255, 255, 0);
    output.AddLine(-10, 5, 50, 10, 5, 50, 255, 255, 0);
    output.AddTriangle(0, 0, 60, 5, 0, 60, 0, 5, 60, 0, 255, 0, true);
    output.AddSphere(0, 0, 40, 2);
    output.AddSphere(5, 0, 40, 1);
    output.AddText("hello", 10, 10);
    RenderLogged(output);
    // Line list (2), then triangle list (4), then the sphere model twice,
    // then the text's glyphs.
    int lines = D3D9TestLogFind("DrawPrimitive(2, ", 0);
    int triangles = D3D9TestLogFind("DrawPrimitive(4, ", 0);
    int firstSphere = D3D9TestLogFind("DrawIndexedPrimitive", 0);
    ASSERT_GE(lines, 0);
    ASSERT_GT(triangles, lines);
    ASSERT_GT(firstSphere, triangles);
    // Searching from just past the first sphere finds the second sphere's draw.
    int secondSphere = D3D9TestLogFind("DrawIndexedPrimitive", firstSphere + 1);
    EXPECT_GT(secondSphere, firstSphere);
    // Any draw after the second sphere is the text's glyphs.
    EXPECT_GT(D3D9TestLogFind("Draw", secondSphere + 1), secondSphere);
    // Render empties every queue after drawing it.
    EXPECT_EQ(output.GetLineCount() + output.GetTriangleCount() + output.GetSphereCount(), 0u);
    EXPECT_TRUE(output.GetTexts().empty());
    // The sphere model is not left in a world after it is drawn.
    EXPECT_EQ(GpClumpGetWorld(factory.GetClump(0)), nullptr);
}

TEST_F(DebugOutputTest, WithoutTheSphereModelSpheresAreDroppedUndrawn)
{
    CGEObjectFactory factory(4, 1, 1);
    CGEDebugOutput output;
    output.Init(&cameraMatrix, &factory);
    // From the test's own directory no sphere model is found, so the index is -1.
    EXPECT_EQ(output.GetSphereIndex(), -1);
    output.AddSphere(0, 0, 40, 2);
    RenderLogged(output);
    EXPECT_EQ(D3D9TestLogFind("DrawIndexedPrimitive", 0), -1);
    // The queued sphere is discarded although nothing drew it.
    EXPECT_EQ(output.GetSphereCount(), 0u);
}

TEST_F(DebugOutputTest, WithoutACharsetTextsAreDroppedUndrawn)
{
    // CreateTexture fails with out-of-video-memory, so the charset for texts cannot be made.
    D3D9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    CGEDebugOutput output;
    output.AddText("lost", 0, 0);
    RenderLogged(output);
    // Not one draw call is made, yet the text queue is still emptied.
    EXPECT_EQ(D3D9TestLogFind("Draw", 0), -1);
    EXPECT_TRUE(output.GetTexts().empty());
}

TEST_F(DebugOutputTest, InitWithoutACameraMatrixOrFactoryIsReported)
{
    CGEDebugOutput output;
    ::testing::internal::CaptureStderr();
    output.Init(nullptr, nullptr);
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Each missing argument is named in its own report.
    EXPECT_NE(errors.find("pCameraLTM"), std::string::npos) << errors;
    EXPECT_NE(errors.find("pObjFactory"), std::string::npos) << errors;
    EXPECT_EQ(output.GetSphereIndex(), -1);
    output.AddSphere(0, 0, 0, 1);
    output.AddLine(0, 0, 0, 1, 1, 1, 1, 2, 3);
    // Rendering after a failed Init goes ahead; the sphere is discarded undrawn.
    RenderLogged(output);
    EXPECT_EQ(output.GetSphereCount(), 0u);
}
} // namespace
