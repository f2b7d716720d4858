// input_test.cpp - the input manager on the DirectInput stand-in and the
// game window: key events by code, the mouse's packed buttons and summed
// motion, and devices lost with the focus and acquired again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cinputmanager.h"
#include "base/cscene.h"
#include "gamefixture.h"
#include "hud/cmousecursor.h"
#include "platform/testing.h"

namespace
{
class RecordingReceiver : public CInputReceiver
{
public:
    void OnKey(int state, int key) override { events.push_back("key " + std::to_string(state) + ":" + std::to_string(key)); }
    void OnMouse(int dx, int dy, int dz, DWORD buttons) override
    {
        char text[64];
        snprintf(text, sizeof(text), "mouse %d,%d,%d,%08X", dx, dy, dz, (unsigned)buttons);
        events.push_back(text);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<std::string> events;
};

class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatformHooks();
        system.RegisterWindow();
        firstWindow = system.GetWindow();
        system.CreateMainWindow();
        ASSERT_TRUE(input.Init());
        input.SetReceiver(&receiver);
    }
    void TearDown() override
    {
        input.Destroy();
        CloseWindowAndDrain(system.GetWindow());
        CloseWindowAndDrain(firstWindow);
        ResetPlatformHooks();
    }

    std::vector<std::string> Poll()
    {
        input.Poll();
        return receiver.Take();
    }

    CSystem system;
    HWND firstWindow = NULL;
    CInputManager input;
    RecordingReceiver receiver;
};

const std::string kStill = "mouse 0,0,0,00000000";

TEST_F(InputManagerTest, AHeldKeyGivesOnePressAndOneRelease)
{
    Win32TestInjectKey(0x39, TRUE);
    EXPECT_EQ(Poll(), (std::vector<std::string>{"key 1:57", kStill}));
    EXPECT_EQ(Poll(), (std::vector<std::string>{kStill}));
    Win32TestInjectKey(0x39, FALSE);
    EXPECT_EQ(Poll(), (std::vector<std::string>{"key 2:57", kStill}));
}

TEST_F(InputManagerTest, KeyEventsComeInCodeOrderBeforeTheMouse)
{
    Win32TestInjectKey(0xCD, TRUE);
    Win32TestInjectKey(0x10, TRUE);
    Win32TestInjectKey(0x01, TRUE);
    EXPECT_EQ(Poll(), (std::vector<std::string>{"key 1:1", "key 1:16", "key 1:205", kStill}));
}

TEST_F(InputManagerTest, ButtonsArePackedLeftFirstAndMotionIsSummedBetweenPolls)
{
    Win32TestInjectMouseButton(1, TRUE);
    Win32TestInjectMouseButton(3, TRUE);
    Win32TestInjectMouseMove(system.GetWindow(), 10, 4);
    Win32TestInjectMouseMove(system.GetWindow(), 15, 1);
    Win32TestInjectMouseWheel(-240);
    EXPECT_EQ(Poll(), (std::vector<std::string>{"mouse 15,1,-240,80008000"}));
    EXPECT_FALSE(input.IsLeftDown());
    EXPECT_TRUE(input.IsRightDown());
    Win32TestInjectMouseButton(0, TRUE);
    EXPECT_EQ(Poll(), (std::vector<std::string>{"mouse 0,0,0,80008080"}));
    EXPECT_TRUE(input.IsLeftDown());

    CMouseCursor cursor;
    cursor.Update(system.GetWindow());
    EXPECT_EQ(cursor.GetPosition().x, 15);
    EXPECT_EQ(cursor.GetPosition().y, 1);
    EXPECT_TRUE(cursor.IsLeftDown());
    EXPECT_TRUE(cursor.IsRightDown());
}

TEST_F(InputManagerTest, WithoutReceiverThePollConsumesTheDevicesSilently)
{
    input.SetReceiver(nullptr);
    Win32TestInjectKey(0x1E, TRUE);
    Win32TestInjectMouseButton(0, TRUE);
    Poll();
    EXPECT_FALSE(input.IsLeftDown());
    input.SetReceiver(&receiver);
    // The stored key state was not replaced, so the key still comes as new.
    EXPECT_EQ(Poll(), (std::vector<std::string>{"key 1:30", "mouse 0,0,0,00000080"}));
}

TEST_F(InputManagerTest, DevicesLostWithTheFocusAreAcquiredAgainAfterIt)
{
    Win32TestInjectKey(0x1E, TRUE);
    Win32TestInjectMouseButton(0, TRUE);
    Poll();
    ASSERT_TRUE(input.IsLeftDown());

    Win32TestSetFocus(system.GetWindow(), FALSE);
    // The keyboard reports the loss and cannot be acquired in the background.
    EXPECT_TRUE(Poll().empty());
    EXPECT_TRUE(Poll().empty());

    Win32TestSetFocus(system.GetWindow(), TRUE);
    Win32TestInjectKey(0x1E, TRUE); // still held
    // The keyboard is acquired again with nothing held, which releases the
    // key; the mouse read fails (not acquired), tries to acquire and leaves
    // the buttons up.
    EXPECT_EQ(Poll(), (std::vector<std::string>{"key 2:30"}));
    EXPECT_FALSE(input.IsLeftDown());
    EXPECT_EQ(Poll(), (std::vector<std::string>{"key 1:30", kStill}));
}

TEST_F(InputManagerTest, AMouseThatCannotBeReadStillLetsTheKeysThrough)
{
    Win32TestInjectMouseButton(0, TRUE);
    Poll();
    ASSERT_TRUE(input.IsLeftDown());
    // Another window takes the focus: both devices are lost.
    Win32TestSetFocus(firstWindow, TRUE);
    Poll();
    Win32TestSetFocus(system.GetWindow(), TRUE);
    Poll(); // the keyboard comes back
    Poll(); // the mouse comes back, acquired by the failed read before
    Win32TestInjectKey(0x20, TRUE);
    EXPECT_EQ(Poll(), (std::vector<std::string>{"key 1:32", kStill}));
}

TEST(InputManagerInit, FailsWithoutDirectInputOrItsDevicesAndThenPollsNothing)
{
    ResetPlatformHooks();
    {
        DInputTestFailCreate(TRUE);
        CInputManager input;
        EXPECT_FALSE(input.Init());
        input.Poll();
    }
    DInputTestReset();
    {
        DInputTestFailCreateDevice(TRUE);
        CInputManager input;
        EXPECT_FALSE(input.Init());
        input.Poll();
        input.Destroy();
    }
    EXPECT_EQ(DInputTestLiveObjects(), 0);
    ResetPlatformHooks();
}
} // namespace
