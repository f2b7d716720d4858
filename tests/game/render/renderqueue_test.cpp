// renderqueue_test.cpp - the render queue: its start-up settings, the
// exchange sort by layer, the states around the interface layers, and a
// full queue that drops and reports once.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/common/gerenderstate.h"
#include "platform/testing.h"
#include "render/baserender.h"
#include "renderfixture.h"

namespace
{
class RenderQueueTest : public GameRenderTest
{
protected:
    // The engine returns a render state in a pointer-sized slot; going through uintptr_t turns it
    // back into the 32-bit value the tests compare with.
    GeUInt32 State(GeRenderState state)
    {
        void *value = nullptr;
        GeRenderStateGet(state, &value);
        return (GeUInt32)(uintptr_t)value;
    }
};

TEST_F(RenderQueueTest, InitSetsTheClipPlanesFogDistanceAndFogStates)
{
    GeCamera *camera = cameras->GetCamera()->getCamera();
    // The fixture has already called Init once. Calling it again checks which camera and fog
    // settings it sets, and that the queue comes out empty.
    queue->Init();
    EXPECT_EQ(GeCameraGetNearClipPlane(camera), 0.1f);
    EXPECT_EQ(GeCameraGetFarClipPlane(camera), 4500.0f);
    EXPECT_EQ(GeCameraGetFogDistance(camera), 100.0f);
    EXPECT_EQ(State(geRENDERSTATEFOGTYPE), 1u);
    // The fog density and colour are compared as raw 32-bit values, as State returns them.
    EXPECT_EQ(State(geRENDERSTATEFOGDENSITY), 0x42200000u);
    EXPECT_EQ(State(geRENDERSTATEFOGCOLOR), 0x64FFFFFFu);
    EXPECT_EQ(queue->GetCount(), 0);
}

TEST_F(RenderQueueTest, TheExchangeSortOrdersByLayerNotByQueuing)
{
    // Each case gives layers in queuing order and the expected drawing order as indices. For {12,
    // 5, 2, 0, 1}, objects 3 (layer 0), 4 (layer 1), 2, 1 and 0 are drawn in that order. Ties are
    // not always kept in queuing order: {2, 2, 1} puts object 1 before object 0, while {3, 3, 3}
    // keeps 0, 1, 2.
    struct Case
    {
        std::vector<GeInt32> layers;
        std::vector<int> drawn; // indices into layers, in drawing order
    } cases[] = {
        {{2, 2, 1}, {2, 1, 0}},
        {{5, 0}, {1, 0}},
        {{0, -1}, {1, 0}},
        {{1, 2, 3}, {0, 1, 2}},
        {{3, 3, 3}, {0, 1, 2}},
        {{12, 5, 2, 0, 1}, {3, 4, 2, 1, 0}},
    };
    for (const Case &c : cases)
    {
        // The queue holds only pointers to these objects, so the Clear at the end of each pass has
        // to run before the vector goes out of scope.
        std::vector<CBaseRender> objects(c.layers.size());
        for (size_t i = 0; i < objects.size(); ++i)
        {
            objects[i].SetLayer(c.layers[i]);
            queue->Add(&objects[i]);
        }
        GeCamera *camera = cameras->GetCamera()->getCamera();
        // Draw runs between the camera's BeginUpdate and EndUpdate. GetAt afterwards reads the
        // order Draw left in the queue.
        ASSERT_NE(GeCameraBeginUpdate(camera), nullptr);
        queue->Draw(frameTime);
        GeCameraEndUpdate(camera);
        for (size_t i = 0; i < c.drawn.size(); ++i)
        {
            EXPECT_EQ(queue->GetAt((GeInt32)i), &objects[c.drawn[i]]) << i;
        }
        queue->Clear();
        EXPECT_EQ(queue->GetCount(), 0);
    }
}

TEST_F(RenderQueueTest, DepthTestAndFogGoOffAtTheFirstInterfaceObjectAndDepthTestComesBack)
{
    WritePicture("Pic.png", 32, 32, GeRGBA{0, 200, 0, 255});
    CBaseRender picture, flat;
    picture.CreateInterfaceSprite("Pic.png");
    picture.SetPosition(0.0f, 0.0f, 400.0f);
    flat.CreateSizedSprite(4.0f, "Pic.png");
    flat.SetPosition(0.0f, -10.0f, 100.0f);
    queue->Add(&picture);
    queue->Add(&flat);
    // The log is on only around this one frame, so every entry found comes from it.
    D3D9TestLogClear();
    D3D9TestLogEnable(TRUE);
    DrawQueued();
    D3D9TestLogEnable(FALSE);
    // The flat quad is drawn with depth test on, the picture without (the
    // driver turns the test off as a depth function that always passes).
    int firstDraw = D3D9TestLogFind("DrawIndexedPrimitive", 0);
    // The depth-off call must come after a first draw and before another draw. So the flat quad is
    // drawn with the test on and the picture after it with the test off.
    int depthOff = D3D9TestLogFind("SetRenderState(23, 8)", 0);
    ASSERT_GE(firstDraw, 0);
    ASSERT_GT(depthOff, firstDraw);
    EXPECT_GT(D3D9TestLogFind("DrawIndexedPrimitive", depthOff), depthOff);
    // After the frame the depth test is on again, while fog stays off.
    EXPECT_EQ(State(geRENDERSTATEZTESTENABLE), 1u);
    EXPECT_EQ(State(geRENDERSTATEFOGENABLE), 0u);
    picture.Destroy();
    flat.Destroy();
}

TEST_F(RenderQueueTest, WithoutInterfaceObjectsDepthTestIsStillSetOnAtTheEnd)
{
    CBaseRender model;
    queue->Add(&model);
    GeCamera *camera = cameras->GetCamera()->getCamera();
    ASSERT_NE(GeCameraBeginUpdate(camera), nullptr);
    // The depth test is switched off by hand first. Seeing it on after Draw shows that Draw
    // restores it even when no interface object was queued.
    GeRenderStateSet(geRENDERSTATEZTESTENABLE, (void *)0);
    queue->Draw(frameTime);
    EXPECT_EQ(State(geRENDERSTATEZTESTENABLE), 1u);
    GeCameraEndUpdate(camera);
    queue->Clear();
}

TEST_F(RenderQueueTest, AFullQueueDropsFurtherObjectsAndReportsOnce)
{
    // There are five objects more than the queue holds. Stderr is captured over every Add, so each
    // report they cause is seen.
    std::vector<CBaseRender> objects(CRenderQueue::MAX_OBJECTS + 5);
    ::testing::internal::CaptureStderr();
    for (CBaseRender &object : objects)
    {
        queue->Add(&object);
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(queue->GetCount(), (GeInt32)CRenderQueue::MAX_OBJECTS);
    // The object at MAX_OBJECTS - 1 is still the last one held, so the first MAX_OBJECTS adds are
    // kept and only the five after them are dropped.
    EXPECT_EQ(queue->GetAt(CRenderQueue::MAX_OBJECTS - 1), &objects[CRenderQueue::MAX_OBJECTS - 1]);
    size_t first = errors.find("render queue is full");
    ASSERT_NE(first, std::string::npos) << errors;
    // A search from just past the first report finds no second one, so five dropped objects give
    // one message.
    EXPECT_EQ(errors.find("render queue is full", first + 1), std::string::npos) << errors;
    queue->Clear();
    EXPECT_EQ(queue->GetCount(), 0);
}
} // namespace
