// input_test.cpp - injected keyboard, mouse and focus events reach the input
// listeners, the cursor position and the window procedure at the next pump,
// in the order they happened.
#include <gtest/gtest.h>

#include <vector>

#include "../../../platform/win32/window.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// A copy of every event handed to Record, in delivery order.
std::vector<Win32InputEvent> received;
// WM_ACTIVATE is stored with its wParam in the high 16 bits, so activation and deactivation
// compare as different values. For example, WA_INACTIVE (0) leaves plain WM_ACTIVATE.
std::vector<UINT> focusMessages;

void Record(const Win32InputEvent *event, void *context)
{
    (void)context;
    received.push_back(*event);
}

LRESULT CALLBACK FocusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE || message == WM_SETFOCUS || message == WM_KILLFOCUS)
        focusMessages.push_back(message == WM_ACTIVATE ? (UINT)(WM_ACTIVATE | (wParam << 16)) : message);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Win32TestReset();
        received.clear();
        focusMessages.clear();
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FocusProc;
        wc.lpszClassName = "InputTest";
        // Registered in each SetUp and unregistered in TearDown, so registering again in the next
        // test succeeds.
        ASSERT_NE(RegisterClassExA(&wc), 0);
        window = CreateWindowExA(0, "InputTest", "InputTest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                 NULL, NULL, NULL, NULL);
        ASSERT_NE(window, (HWND)NULL);
        ASSERT_TRUE(Win32AddInputListener(Record, this));
        // Cleared again after the window is created and the listener is added, so nothing produced
        // by creating and showing the window counts toward the checks.
        focusMessages.clear();
        received.clear();
    }

    void TearDown() override
    {
        Win32RemoveInputListener(Record, this);
        DestroyWindow(window);
        UnregisterClassA("InputTest", NULL);
        Win32TestReset();
    }

    // Injected input waits in the queue. Listeners and the window procedure see it only while this
    // loop drains the queue with PeekMessageA and DispatchMessageA.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    HWND window = NULL;
};

TEST_F(InputTest, KeysAndButtonsArriveInOrderAtThePump)
{
    Win32TestInjectKey(0x01, TRUE);  // Esc
    Win32TestInjectKey(0xCB, TRUE);  // Left, an extended key
    Win32TestInjectMouseButton(0, TRUE);
    Win32TestInjectKey(0x01, FALSE);
    Win32TestInjectMouseWheel(-120);
    EXPECT_TRUE(received.empty()) << "events wait for the pump";
    Pump();

    struct Expected {
        Win32InputKind kind;
        BYTE scanCode;
        BOOL down;
        int button;
        LONG wheel;
    } expected[] = {
        {WIN32_INPUT_KEY, 0x01, TRUE, 0, 0},        {WIN32_INPUT_KEY, 0xCB, TRUE, 0, 0},
        {WIN32_INPUT_MOUSE_BUTTON, 0, TRUE, 0, 0},  {WIN32_INPUT_KEY, 0x01, FALSE, 0, 0},
        {WIN32_INPUT_MOUSE_WHEEL, 0, FALSE, 0, -120},
    };
    // One event per injection, delivered in the order the injections were made, including the
    // extended key.
    ASSERT_EQ(received.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].kind, expected[i].kind);
        // Each event names the window it was delivered to, here the only window.
        EXPECT_EQ(received[i].window, window);
        EXPECT_EQ(received[i].scanCode, expected[i].scanCode);
        EXPECT_EQ(received[i].down, expected[i].down);
        EXPECT_EQ(received[i].button, expected[i].button);
        EXPECT_EQ(received[i].wheel, expected[i].wheel);
    }
}

TEST_F(InputTest, MouseMotionIsRelativeAndMovesTheCursor)
{
    // Positions are in client coordinates, and each event reports the change from the previous
    // position: 410-400 = 10, 290-300 = -10, then -20-410 = -430 and 700-290 = 410. The first
    // event's change is not checked.
    Win32TestInjectMouseMove(window, 400, 300);
    Win32TestInjectMouseMove(window, 410, 290);
    Win32TestInjectMouseMove(window, -20, 700); // outside the client area
    Pump();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].dx, 10);
    EXPECT_EQ(received[1].dy, -10);
    EXPECT_EQ(received[2].dx, -430);
    EXPECT_EQ(received[2].dy, 410);

    POINT pt;
    ASSERT_TRUE(GetCursorPos(&pt));
    // Converted back from screen coordinates, the cursor is at the last injected point, even one
    // outside the client area.
    ASSERT_TRUE(ScreenToClient(window, &pt));
    EXPECT_EQ(pt.x, -20);
    EXPECT_EQ(pt.y, 700);
}

TEST_F(InputTest, CursorFollowsAMovedWindow)
{
    // With the window at 200,100, client point 5,6 is screen point 205,106, and ScreenToClient
    // turns it back into 5,6.
    SetWindowPos(window, NULL, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Win32TestInjectMouseMove(window, 5, 6);
    Pump();
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 205);
    EXPECT_EQ(pt.y, 106);
    ScreenToClient(window, &pt);
    EXPECT_EQ(pt.x, 5);
    EXPECT_EQ(pt.y, 6);
}

TEST_F(InputTest, FocusLossAndGainReachTheWindowAndTheListeners)
{
    // A window created with WS_VISIBLE starts with focus.
    ASSERT_TRUE(Win32WindowHasFocus(window));
    Win32TestSetFocus(window, FALSE);
    Pump();
    EXPECT_FALSE(Win32WindowHasFocus(window));
    Win32TestSetFocus(window, TRUE);
    Pump();
    EXPECT_TRUE(Win32WindowHasFocus(window));

    // Losing focus gives deactivation and then WM_KILLFOCUS; gaining it gives activation and then
    // WM_SETFOCUS. Listeners get one WIN32_INPUT_FOCUS event for each change, with down set to
    // TRUE on gain and FALSE on loss.
    std::vector<UINT> expected = {WM_ACTIVATE | (WA_INACTIVE << 16), WM_KILLFOCUS, WM_ACTIVATE | (WA_ACTIVE << 16),
                                  WM_SETFOCUS};
    EXPECT_EQ(focusMessages, expected);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].kind, WIN32_INPUT_FOCUS);
    EXPECT_FALSE(received[0].down);
    EXPECT_EQ(received[1].kind, WIN32_INPUT_FOCUS);
    EXPECT_TRUE(received[1].down);
}

TEST_F(InputTest, ARemovedListenerHearsNothing)
{
    // Removal matches the same function and context pair that was added in SetUp.
    Win32RemoveInputListener(Record, this);
    Win32TestInjectKey(0x39, TRUE);
    Pump();
    EXPECT_TRUE(received.empty());
    Win32AddInputListener(Record, this); // for TearDown
}

} // namespace
