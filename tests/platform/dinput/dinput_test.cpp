// dinput_test.cpp - the DirectInput 8 stand-in: devices read by immediate
// state from the window's input events, the focus sequence (input lost
// once, then not acquired until Acquire, which fails in the background),
// and the creation failures tests can arm.
#include <gtest/gtest.h>

#include "platform/dinput.h"
#include "platform/testing.h"

namespace
{
// Every TEST_F starts with a visible window and a hidden second one, and with an acquired keyboard
// (exclusive, foreground) and mouse (non-exclusive, foreground), both tied to the visible window.
class DInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both resets run before any window, class or object is created here.
        Win32TestReset();
        DInputTestReset();
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.lpszClassName = "DInputTest";
        RegisterClassExA(&windowClass);
        window = CreateWindowExA(0, "DInputTest", "input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, NULL,
                                 NULL, GetModuleHandleA(NULL), NULL);
        other = CreateWindowExA(0, "DInputTest", "other", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
        void *object = nullptr;
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(NULL), DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, NULL),
                  DI_OK);
        input = static_cast<IDirectInput8A *>(object);
        ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, NULL), DI_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, NULL), DI_OK);
        // Data format and cooperative level are set before Acquire; the foreground level is what
        // makes the focus tests below lose the devices.
        keyboard->SetDataFormat(&c_dfDIKeyboard);
        keyboard->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
        mouse->SetDataFormat(&c_dfDIMouse);
        mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        ASSERT_EQ(keyboard->Acquire(), DI_OK);
        ASSERT_EQ(mouse->Acquire(), DI_OK);
    }
    void TearDown() override
    {
        // Devices are released before the input object, so its Release is expected to reach 0, and
        // then no object of any kind may remain live.
        if (keyboard)
            keyboard->Release();
        if (mouse)
            mouse->Release();
        if (input)
        {
            EXPECT_EQ(input->Release(), 0u);
        }
        EXPECT_EQ(DInputTestLiveObjects(), 0);
        DestroyWindow(window);
        DestroyWindow(other);
        Win32TestReset();
    }

    IDirectInput8A *input = nullptr;
    IDirectInputDevice8A *keyboard = nullptr;
    IDirectInputDevice8A *mouse = nullptr;
    HWND window = NULL;
    HWND other = NULL;
};

TEST_F(DInputTest, KeysAreHeldAs0x80ByScanCode)
{
    BYTE keys[256];
    Win32TestInjectKey(0xCB, TRUE);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[0xCB], 0x80);
    EXPECT_EQ(keys[0xCD], 0);
    Win32TestInjectKey(0xCB, FALSE);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[0xCB], 0);
    // A 16-byte buffer is smaller than the 256-byte keyboard state and is refused.
    EXPECT_EQ(keyboard->GetDeviceState(16, keys), DIERR_INVALIDPARAM);
}

TEST_F(DInputTest, MouseMotionAndWheelAreSummedBetweenReads)
{
    DIMOUSESTATE state;
    Win32TestInjectMouseMove(window, 5, 6);
    Win32TestInjectMouseMove(window, 2, 10);
    Win32TestInjectMouseWheel(120);
    Win32TestInjectMouseWheel(120);
    Win32TestInjectMouseButton(2, TRUE);
    // After moves to (5, 6) and (2, 10) the read reports lX 2 and lY 10, while the two wheel steps
    // of 120 add up to 240.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 2);
    EXPECT_EQ(state.lY, 10);
    EXPECT_EQ(state.lZ, 2 * WHEEL_DELTA);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    // With no new input, a second read gives zero motion and wheel, but the button still reads as
    // held: motion is cleared by each read, buttons are not.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
}

// A press and release both between two reads (a click during a stalled
// frame) still reads as down once; the read after shows it up again.
TEST_F(DInputTest, APressReleasedBeforeTheReadIsReportedDownForThatRead)
{
    DIMOUSESTATE state;
    Win32TestInjectMouseButton(0, TRUE);
    Win32TestInjectMouseButton(0, FALSE);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[0], 0);

    BYTE keys[256];
    Win32TestInjectKey(0x39, TRUE);
    Win32TestInjectKey(0x39, FALSE);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[0x39], 0x80);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[0x39], 0);

    // A release and a new press between reads: down, and still held after.
    Win32TestInjectMouseButton(1, TRUE);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    Win32TestInjectMouseButton(1, FALSE);
    Win32TestInjectMouseButton(1, TRUE);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
}

TEST_F(DInputTest, LosingTheFocusReportsInputLostOnceThenNotAcquired)
{
    BYTE keys[256];
    DIMOUSESTATE state;
    Win32TestInjectKey(0x1E, TRUE);
    // Each device reports DIERR_INPUTLOST on its own first read after the loss; the keyboard's
    // second read is already DIERR_NOTACQUIRED.
    Win32TestSetFocus(window, FALSE);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DIERR_INPUTLOST);
    // Acquire without the focus fails and leaves the device unacquired.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);

    // Once the focus returns, Acquire succeeds, and key 0x1E, pressed before the loss, no longer
    // reads as down.
    Win32TestSetFocus(window, TRUE);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[0x1E], 0) << "nothing stays held across a focus change";
    // The mouse is still unacquired from the loss above, and with the focus on the other window
    // its foreground Acquire fails.
    Win32TestSetFocus(other, TRUE);
    EXPECT_EQ(mouse->Acquire(), DIERR_OTHERAPPHASPRIO);
}

TEST_F(DInputTest, ABackgroundDeviceIsAcquiredWithoutTheFocus)
{
    Win32TestSetFocus(other, TRUE);
    // A background level lets Acquire succeed while the other window has the focus; asking for
    // exclusive and non-exclusive together is refused.
    EXPECT_EQ(mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    EXPECT_EQ(mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
}

// No fixture here: the test resets the state itself, arms each creation failure in turn and
// disarms it with DInputTestReset.
TEST(DInput, CreationFailsWhenArmedOrAskedForAnotherInterface)
{
    DInputTestReset();
    void *object = nullptr;
    DInputTestFailCreate(TRUE);
    EXPECT_LT(DirectInput8Create(NULL, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, NULL), 0);
    EXPECT_EQ(object, nullptr);
    DInputTestReset();
    // A version below DIRECTINPUT_VERSION is refused even when nothing is armed.
    EXPECT_LT(DirectInput8Create(NULL, 0x0700, IID_IDirectInput8A, &object, NULL), 0);
    ASSERT_EQ(DirectInput8Create(NULL, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, NULL), DI_OK);
    IDirectInput8A *input = static_cast<IDirectInput8A *>(object);
    IDirectInputDevice8A *device = nullptr;
    DInputTestFailCreateDevice(TRUE);
    EXPECT_LT(input->CreateDevice(GUID_SysKeyboard, &device, NULL), 0);
    EXPECT_EQ(device, nullptr);
    DInputTestReset();
    // An interface GUID passed where a device GUID belongs gives DIERR_DEVICENOTREG.
    EXPECT_EQ(input->CreateDevice(IID_IDirectInput8A, &device, NULL), DIERR_DEVICENOTREG);
    EXPECT_EQ(input->Release(), 0u);
    EXPECT_EQ(DInputTestLiveObjects(), 0);
}
} // namespace
