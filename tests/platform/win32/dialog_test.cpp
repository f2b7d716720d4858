// dialog_test.cpp - the full-screen question answered headless by
// PILOTUMBO_FULLSCREEN, or closed by a termination request; the display
// change and the message box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// Set by the procedure on OK or Cancel. Each case first sets it to the opposite of the expected
// answer, so a dialog that never touches it fails the check.
bool fullScreen = false;
// Every message the procedure receives, in order. It is cleared before each dialog run, so each
// sequence check covers one run only.
std::vector<UINT> dialogMessages;

// The game's dialog procedure.
INT_PTR CALLBACK FullScreenDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    dialogMessages.push_back(message);
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        // LOWORD of wParam is the control id. Both buttons close the dialog with EndDialog(dialog,
        // 0), so DialogBoxParamA returns 0 whatever the answer; only the flag tells them apart.
        if (LOWORD(wParam) == IDOK) {
            fullScreen = true;
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            fullScreen = false;
            EndDialog(dialog, 0);
            return FALSE;
        }
        return FALSE;
    default: return FALSE;
    }
}

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Win32TestReset();
        // The variable's value is saved here and restored in TearDown, because the tests overwrite
        // or unset it with setenv and unsetenv.
        const char *old = getenv("PILOTUMBO_FULLSCREEN");
        hadSetting = old != NULL;
        if (old)
            oldSetting = old;
        dialogMessages.clear();
    }
    void TearDown() override
    {
        if (hadSetting)
            setenv("PILOTUMBO_FULLSCREEN", oldSetting.c_str(), 1);
        else
            unsetenv("PILOTUMBO_FULLSCREEN");
        // A NULL mode returns the display to its default, undoing the full-screen change from the
        // display test before the reset.
        ChangeDisplaySettingsA(NULL, 0);
        Win32TestReset();
    }
    bool hadSetting = false;
    std::string oldSetting;
};

TEST_F(DialogTest, TheSettingAnswersTheQuestion)
{
    struct Case {
        const char *setting; // NULL: unset
        bool expected;
    } cases[] = {{NULL, false}, {"1", true}, {"yes", true}, {"TRUE", true}, {"0", false}, {"no", false}};
    for (const Case &c : cases) {
        if (c.setting)
            setenv("PILOTUMBO_FULLSCREEN", c.setting, 1);
        else
            unsetenv("PILOTUMBO_FULLSCREEN");
        fullScreen = !c.expected;
        dialogMessages.clear();
        // The whole dialog runs inside this call: initialisation, one button command, then
        // destruction. The call returns the value given to EndDialog.
        INT_PTR result =
            DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(129), NULL, FullScreenDlgProc, 0);
        EXPECT_EQ(result, 0) << (c.setting ? c.setting : "(unset)");
        EXPECT_EQ(fullScreen, c.expected) << (c.setting ? c.setting : "(unset)");
        // Exactly one WM_COMMAND arrives whatever the answer, followed by the two destroy
        // messages.
        std::vector<UINT> expected = {WM_INITDIALOG, WM_COMMAND, WM_DESTROY, WM_NCDESTROY};
        EXPECT_EQ(dialogMessages, expected);
    }
}

// Asked to end before the answer, the dialog closes unanswered: its
// procedure hears no button, whatever the setting says.
TEST_F(DialogTest, ATerminationRequestClosesTheQuestionUnanswered)
{
    setenv("PILOTUMBO_FULLSCREEN", "1", 1);
    Win32TestRequestTermination();
    fullScreen = false;
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(129), NULL, FullScreenDlgProc, 0), 0);
    EXPECT_FALSE(fullScreen);
    std::vector<UINT> expected = {WM_INITDIALOG, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(dialogMessages, expected);
}

TEST_F(DialogTest, AnUnknownDialogFails)
{
    // Resource 130 is not known, so the call returns -1 with ERROR_RESOURCE_NAME_NOT_FOUND. The
    // procedure is never called, so no message is recorded.
    EXPECT_EQ(DialogBoxParamA(NULL, MAKEINTRESOURCEA(130), NULL, FullScreenDlgProc, 0), -1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_TRUE(dialogMessages.empty());
}

TEST_F(DialogTest, DisplayChangeSucceedsOnlyForA32BitModeWithASize)
{
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    // Pins the emulated DEVMODEA at 156 bytes, the value callers put in dmSize.
    ASSERT_EQ(sizeof mode, 156u);
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 32;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);

    // Only 32 bits per pixel with a width and a height is accepted. Both 8 bits, and 32 bits
    // without DM_PELSWIDTH and DM_PELSHEIGHT in dmFields, give DISP_CHANGE_BADMODE.
    mode.dmBitsPerPel = 8;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_BITSPERPEL;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);

    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    // One injected failure makes the next, otherwise valid, change report DISP_CHANGE_FAILED. The
    // message box that follows returns IDOK with nobody to press it.
    Win32TestFailCall(WIN32_TEST_CHANGE_DISPLAY_SETTINGS, 0, 1);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(MessageBoxA(NULL, "풀스크린으로 변경하지 못했습니다.", "오류~", MB_OK), IDOK);
}

} // namespace
