// dialogs.cpp - the program's one dialog, the full-screen question, and the
// message box. The question is answered by PILOTUMBO_FULLSCREEN when it is
// set (always when headless, where unset means Cancel), otherwise by a
// message box with the dialog's texts and buttons; the dialog procedure then
// sees WM_INITDIALOG and the button's WM_COMMAND as from the real dialog.
// When the program is asked to end, the dialog closes unanswered, as the
// dialog's loop ends on the quit message on the platform; the quit stays for
// the caller's loop.
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "internal.h"

namespace {

// Dialog template 129 of the program's resources.
const WORD kFullScreenDialog = 129;
const char kFullScreenTitle[] = "FullScreen";
const char kFullScreenText[] = "풀스크린 할래?";
const char kOkText[] = "Ok";
const char kCancelText[] = "Cancel";

const WORD kButtonClicked = 0; // the notification code of a pressed button

// The answer of the question, IDOK or IDCANCEL; false, without one, when
// the program is asked to end before it comes.
bool AskFullScreen(WORD *answer)
{
    if (win32::TerminationRequested())
        return false;
    const char *setting = getenv("PILOTUMBO_FULLSCREEN");
    if (setting && *setting) {
        bool yes = strcasecmp(setting, "1") == 0 || strcasecmp(setting, "yes") == 0 ||
                   strcasecmp(setting, "true") == 0 || strcasecmp(setting, "on") == 0;
        *answer = yes ? IDOK : IDCANCEL;
        return true;
    }
    bool yes = false;
    if (!Win32IsHeadless() && win32::DisplayAsk(kFullScreenTitle, kFullScreenText, kOkText, kCancelText, &yes)) {
        *answer = yes ? IDOK : IDCANCEL;
        return true;
    }
    *answer = IDCANCEL;
    return !win32::TerminationRequested();
}

} // namespace

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    (void)hInstance;
    if (!IS_INTRESOURCE(lpTemplateName) || (WORD)(ULONG_PTR)lpTemplateName != kFullScreenDialog) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    if (!lpDialogFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (win32::ShouldFail(WIN32_TEST_DIALOG_BOX))
        return -1;
    win32::Window *dialog = win32::CreateDialogWindow(lpDialogFunc, hWndParent);
    HWND handle = dialog->handle;
    dialog->title = kFullScreenTitle;
    win32::SendToWindow(dialog, WM_INITDIALOG, 0, dwInitParam);
    WORD answer;
    if ((dialog = win32::FindWindow(handle)) != nullptr && !dialog->dialogEnded && AskFullScreen(&answer))
        win32::SendToWindow(dialog, WM_COMMAND, MAKEWPARAM(answer, kButtonClicked), 0);
    if ((dialog = win32::FindWindow(handle)) == nullptr)
        return 0;
    // A dialog still open closes with 0: unanswered because the program was
    // asked to end, or kept open by its procedure after the answer (it would
    // wait for a second answer that never comes).
    INT_PTR result = dialog->dialogEnded ? dialog->dialogResult : 0;
    DestroyWindow(handle);
    return result;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
    win32::Window *dialog = win32::FindWindow(hDlg);
    if (!dialog || !dialog->dialogProc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    dialog->dialogEnded = true;
    dialog->dialogResult = nResult;
    return TRUE;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    (void)hWnd;
    (void)uType; // MB_OK: one button
    const char *caption = lpCaption ? lpCaption : "Error";
    const char *text = lpText ? lpText : "";
    fprintf(stderr, "%s: %s\n", caption, text);
    if (!Win32IsHeadless())
        win32::DisplayMessage(caption, text);
    return IDOK;
}
