// window_test.cpp - windows, their messages and the message loop, headless:
// the order in which a window procedure hears about creation, showing,
// closing and destruction; the quit message ending a loop written as the
// game writes it; geometry, styles and minimising.
#include <gtest/gtest.h>

#include <vector>

#include "../../../platform/win32/window.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// One message as RecordingProc received it, with both parameters.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by RecordingProc and the tests; SetUp clears it, and tests clear it again to ignore
// messages from creation.
std::vector<Heard> heard;
// When true, WM_DESTROY posts a quit with code 0; a test turns it off to see a loop keep running.
bool quitOnDestroy = true;

// The game's own window procedure, recording what it hears.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before handling, so WM_DESTROY appears even when it posts the quit and returns.
    heard.push_back(Heard{message, wParam, lParam});
    if (message == WM_DESTROY && quitOnDestroy) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Reads the style bit directly rather than asking whether the window is visible.
bool IsWindowVisibleStyle(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0; }

// Keeps only the message numbers, for comparing with expected lists.
std::vector<UINT> Messages()
{
    std::vector<UINT> result;
    for (const Heard &h : heard)
        result.push_back(h.message);
    return result;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Win32TestReset();
        heard.clear();
        // Reset here because a test that turns it off would otherwise leave it off for the next.
        quitOnDestroy = true;
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "PiloTumbo";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }

    void TearDown() override
    {
        MSG msg;
        // The queue is drained before destroying windows and again afterwards, because destruction
        // makes RecordingProc post a quit that must not stay queued.
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        }
        for (HWND w : made)
            if (IsWindow(w))
                DestroyWindow(w);
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        }
        // Succeeds only if every window of the class is gone, which the loop above ensures.
        EXPECT_TRUE(UnregisterClassA("PiloTumbo", GetModuleHandleA(NULL)));
        Win32TestReset();
    }

    HWND Make(DWORD style, int width = 800, int height = 600)
    {
        HWND w = CreateWindowExA(0, "PiloTumbo", "PiloTumbo", style, 0, 0, width, height, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
        // Every result is recorded, NULL included; TearDown checks IsWindow before destroying.
        made.push_back(w);
        return w;
    }

    // The game's loop: a first removing peek, then peek without removing
    // and get / translate / dispatch, or a frame when nothing waits. The
    // user closes the window during the first frame.
    int RunLoop(int maxFrames, HWND closeInFirstFrame)
    {
        MSG msg;
        // The first removing peek also fills msg, so the while condition reads a defined message
        // even when the queue is empty.
        PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE);
        int frames = 0;
        while (msg.message != WM_QUIT && frames < maxFrames) {
            if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
                GetMessageA(&msg, NULL, 0, 0);
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            } else {
                // The close is requested once, the first time the queue runs empty; WM_CLOSE then
                // reaches the loop as a message.
                if (frames == 0)
                    Win32TestCloseWindow(closeInFirstFrame);
                ++frames;
            }
        }
        // Equals maxFrames when no WM_QUIT was seen.
        return frames;
    }

    std::vector<HWND> made;
};

TEST_F(WindowTest, CreationMessagesComeInThePlatformOrder)
{
    struct Case {
        DWORD style;
        std::vector<UINT> expected;
    } cases[] = {
        {WS_CAPTION | WS_SYSMENU, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}},
        {WS_OVERLAPPEDWINDOW | WS_VISIBLE,
         {WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE}},
    };
    for (const Case &c : cases) {
        heard.clear();
        HWND w = Make(c.style);
        ASSERT_NE(w, (HWND)NULL);
        EXPECT_EQ(Messages(), c.expected) << "style " << std::hex << c.style;
        // WM_SIZE is second to last because WM_MOVE ends both expected lists; its lParam holds the
        // width in the low word and the height in the high word.
        const Heard &size = heard[heard.size() - 2];
        EXPECT_EQ(size.wParam, (WPARAM)SIZE_RESTORED);
        EXPECT_EQ(LOWORD(size.lParam), 800);
        EXPECT_EQ(HIWORD(size.lParam), 600);
        EXPECT_EQ(IsWindowVisibleStyle(w), (c.style & WS_VISIBLE) != 0);
    }
}

TEST_F(WindowTest, PostQuitMessageEndsThePeekLoopAfterWaitingMessages)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    heard.clear();
    PostMessageA(w, WM_USER + 1, 7, 0);
    // Posted between the two user messages, yet taken only after both.
    PostQuitMessage(3);
    PostMessageA(w, WM_USER + 2, 8, 0);

    MSG msg;
    std::vector<UINT> got;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        got.push_back(msg.message);
        if (msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, (WPARAM)3);
            EXPECT_EQ(msg.hwnd, (HWND)NULL);
            break;
        }
        DispatchMessageA(&msg);
    }
    // The quit message comes once the queue holds nothing else.
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // Nothing stays queued once the quit has been taken.
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PeekWithoutRemovingLeavesTheMessageForGet)
{
    HWND w = Make(WS_CAPTION | WS_SYSMENU);
    PostMessageA(w, WM_USER, 1, 2);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER);
    // A second non-removing peek finds the same message, and GetMessageA then takes it.
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.wParam, (WPARAM)1);
    EXPECT_EQ(msg.lParam, (LPARAM)2);
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));

    // Filters: a range that excludes the message, a window that is not its.
    PostMessageA(w, WM_USER + 5, 0, 0);
    // The range WM_USER to WM_USER + 4 excludes WM_USER + 5, and (HWND)-1 matches no window; the
    // exact filter then removes it.
    EXPECT_FALSE(PeekMessageA(&msg, NULL, WM_USER, WM_USER + 4, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, (HWND)-1, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, w, WM_USER + 5, WM_USER + 5, PM_REMOVE));
}

DWORD WINAPI PostLater(LPVOID window)
{
    // The 10 ms delay lets GetMessageA be waiting when the post arrives.
    Sleep(10);
    PostMessageA((HWND)window, WM_USER + 9, 99, 0);
    return 0;
}

TEST_F(WindowTest, GetMessageWaitsForAPostFromAnotherThread)
{
    HWND w = Make(WS_CAPTION | WS_SYSMENU);
    HANDLE thread = CreateThread(NULL, 0, PostLater, w, 0, NULL);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), TRUE);
    EXPECT_EQ(msg.message, (UINT)(WM_USER + 9));
    EXPECT_EQ(msg.wParam, (WPARAM)99);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), (DWORD)WAIT_OBJECT_0);
    CloseHandle(thread);
    PostQuitMessage(0);
    // GetMessageA returns FALSE when it takes WM_QUIT, and still fills in the message.
    EXPECT_EQ(GetMessageA(&msg, NULL, 0, 0), FALSE);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
}

TEST_F(WindowTest, ClosingTheWindowGivesCloseThenDestroyThenQuit)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    heard.clear();
    int frames = RunLoop(1000, w);
    EXPECT_LT(frames, 1000) << "the loop never saw WM_QUIT";
    EXPECT_FALSE(IsWindow(w));
    std::vector<UINT> messages = Messages();
    // The default procedure answers WM_CLOSE by destroying the window: it loses activation and
    // focus, then hears WM_DESTROY, where RecordingProc posts the quit that ends the loop.
    std::vector<UINT> expected = {WM_CLOSE, WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(messages, expected);
}

TEST_F(WindowTest, DestroyingTheWindowWithoutQuitLeavesTheLoopRunning)
{
    quitOnDestroy = false;
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Without a quit the loop runs all 50 frames although the window is gone.
    EXPECT_EQ(RunLoop(50, w), 50);
    EXPECT_FALSE(IsWindow(w));
    // A second destroy of the same handle fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, TheGameWindowKeepsAn800By600ClientArea)
{
    // The game's sequence: create, grow the rectangle, set the position
    // and size, show; later the engine sets the outer size to 800 x 600.
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    RECT rect = {0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW | WS_VISIBLE, FALSE));
    // With no frame set by the test, growing the rectangle leaves the width at 800.
    EXPECT_EQ(rect.right - rect.left, 800);
    SetWindowPos(w, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_SHOWWINDOW);
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    SetWindowPos(w, NULL, 0, 0, 800, 600, SWP_FRAMECHANGED);
    ShowWindow(w, 64);

    RECT client, outer;
    ASSERT_TRUE(GetClientRect(w, &client));
    ASSERT_TRUE(GetWindowRect(w, &outer));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(outer.right - outer.left, 800);
    EXPECT_EQ(outer.bottom - outer.top, 600);
    EXPECT_TRUE(Win32WindowHasFocus(w));
}

TEST_F(WindowTest, AFrameShrinksTheClientAreaOfFramedStylesOnly)
{
    // With a frame of 4, 24, 4 and 4, framed styles keep 800 - 8 = 792 by 600 - 28 = 572; a popup
    // has no frame and keeps 800 by 600.
    Win32TestSetFrame(4, 24, 4, 4);
    struct Case {
        DWORD style;
        LONG clientWidth, clientHeight;
    } cases[] = {
        {WS_OVERLAPPEDWINDOW, 792, 572},
        {WS_CAPTION | WS_SYSMENU, 792, 572},
        {WS_POPUP, 800, 600},
    };
    for (const Case &c : cases) {
        HWND w = Make(c.style);
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, c.clientWidth) << std::hex << c.style;
        EXPECT_EQ(client.bottom, c.clientHeight) << std::hex << c.style;

        // Growing the wanted client rectangle and applying it restores it.
        RECT rect = {0, 0, 800, 600};
        // Grows 800 x 600 to 808 x 628 for framed styles and leaves the popup's as it is, so
        // applying the result gives back an 800 x 600 client area.
        AdjustWindowRectEx(&rect, c.style, FALSE, 0);
        SetWindowPos(w, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 800);
        EXPECT_EQ(client.bottom, 600);
    }
}

TEST_F(WindowTest, MinimisingEmptiesTheClientAreaUntilRestored)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    heard.clear();
    // Minimising empties the client area, sets WS_MINIMIZE and takes the focus away.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_MINIMIZE);
    EXPECT_FALSE(Win32WindowHasFocus(w));

    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_TRUE(Win32WindowHasFocus(w));
    bool restoredSize = false;
    // Restoring must be reported by a WM_SIZE with SIZE_RESTORED and width 800 among the messages
    // heard since minimising.
    for (const Heard &h : heard)
        restoredSize |= h.message == WM_SIZE && h.wParam == SIZE_RESTORED && LOWORD(h.lParam) == 800;
    EXPECT_TRUE(restoredSize);
}

TEST_F(WindowTest, StyleWordsAreStoredAndTheVisibleBitFollowsShowing)
{
    HWND w = Make(WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ((DWORD)GetWindowLongA(w, GWL_STYLE), (DWORD)(WS_CAPTION | WS_SYSMENU));
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ((DWORD)GetWindowLongA(w, GWL_STYLE), (DWORD)(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));

    // SetWindowLongA returns the previous style; the raw word then reads back as
    // WS_OVERLAPPEDWINDOW with WS_VISIBLE.
    LONG previous = SetWindowLongA(w, GWL_STYLE, (LONG)0x10CF0000);
    EXPECT_EQ((DWORD)previous, (DWORD)(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
    EXPECT_EQ((DWORD)GetWindowLongA(w, GWL_STYLE), (DWORD)(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    SetWindowLongA(w, GWL_EXSTYLE, 8);
    EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE), 8);
    EXPECT_EQ(GetMenu(w), (HMENU)NULL);
    // An unknown index gives 0 and sets ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongA(w, 12345), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
}

TEST_F(WindowTest, ClassRegistrationFailsAsThePlatformReports)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    // Differs from the registered name only in case, and is refused as a class that already
    // exists.
    wc.lpszClassName = "piloTUMBO";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);

    wc.lpszClassName = "Other";
    wc.cbSize = 48; // the 32-bit size: refused on this platform
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 8, 8, NULL, NULL, NULL, NULL), (HWND)NULL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);

    HWND w = Make(WS_POPUP);
    // Refused while a window of the class still exists.
    EXPECT_FALSE(UnregisterClassA("PiloTumbo", NULL));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(w);

    // Only the next window creation fails, so the following Make succeeds.
    Win32TestFailCall(WIN32_TEST_CREATE_WINDOW, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(Make(WS_POPUP), (HWND)NULL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_NE(Make(WS_POPUP), (HWND)NULL);
}

TEST_F(WindowTest, ScreenToClientUsesTheClientOrigin)
{
    Win32TestSetFrame(3, 20, 3, 3);
    // With a frame of 3, 20, 3 and 3, a window placed at 100, 50 has its client origin at 103, 70,
    // and 806 x 623 is 800 + 6 by 600 + 23.
    HWND w = CreateWindowExA(0, "PiloTumbo", "PiloTumbo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 806, 623,
                             NULL, NULL, NULL, NULL);
    made.push_back(w);
    // The screen point 503, 370 lies 400 and 300 past the client origin, so it converts to 400,
    // 300.
    POINT pt = {103 + 400, 70 + 300};
    ASSERT_TRUE(ScreenToClient(w, &pt));
    EXPECT_EQ(pt.x, 400);
    EXPECT_EQ(pt.y, 300);
}

} // namespace
