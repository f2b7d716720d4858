// csystemwindow.cpp - the game window: its class, the first (hidden)
// window, the full-screen question and its dialog procedure, the real
// 800 x 600 window (full screen or windowed), the later resize, and the
// window procedure that ends the message loop when the window goes.
#include "app/csystem.h"

namespace
{
// The same name serves as the window class that RegisterWindow registers and CreateMainWindow
// creates windows from, and as the caption.
const char kClassName[] = "PiloTumbo";
const char kCaption[] = "PiloTumbo";
const int kIconResource = 107;
const int kSmallIconResource = 108;
const int kFullScreenDialog = 129;
// The display mode asked for in full screen, and the client area of the windowed window.
const int kWidth = 800;
const int kHeight = 600;
const DWORD kBitsPerPixel = 32;
// ResizeWindow's show command: the value of SWP_SHOWWINDOW, which shows.
const int kResizeShowCommand = 64;
const char kFullScreenFailedText[] = "풀스크린으로 변경하지 못했습니다.";
const char kFullScreenFailedCaption[] = "오류~";
} // namespace

// Closing the window destroys it, and WM_DESTROY posts the quit message that ends Run's loop;
// every other message gets the default handling.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK FullScreenDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // The choice is written into the application through the singleton; each branch checks for
    // null before writing it.
    CSystem *system = CSingleton<CSystem>::GetInstance();
    switch (message)
    {
    // TRUE lets the dialog put the focus on its default control.
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
        {
            if (system)
            {
                system->SetFullScreen(true);
            }
            EndDialog(dialog, 0);
            return TRUE;
        }
        // Cancel, and Esc which a dialog turns into IDCANCEL, choose windowed; both buttons end
        // the modal dialog so AskFullScreen returns.
        if (LOWORD(wParam) == IDCANCEL)
        {
            if (system)
            {
                system->SetFullScreen(false);
            }
            EndDialog(dialog, 0);
            return FALSE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

bool CSystem::RegisterWindow()
{
    // The first window has no WS_VISIBLE, so it stays hidden; it owns the full-screen question,
    // and CreateMainWindow later replaces its handle in m_hWnd.
    m_hInstance = GetModuleHandleA(NULL);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = m_hInstance;
    windowClass.hIcon = LoadIconA(m_hInstance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    // System colour brushes are given as the colour index plus one.
    windowClass.hbrBackground = (HBRUSH)(ULONG_PTR)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    windowClass.hIconSm = LoadIconA(m_hInstance, MAKEINTRESOURCEA(kSmallIconResource));
    RegisterClassExA(&windowClass);
    m_hWnd = CreateWindowExA(0, kClassName, kCaption, WS_CAPTION | WS_SYSMENU, 0, 0, kWidth, kHeight, NULL, NULL,
                             m_hInstance, NULL);
    return m_hWnd != NULL;
}

bool CSystem::CreateMainWindow()
{
    DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    // Full screen first switches the display to 800 x 600 at 32 bits per pixel; dmFields says
    // which members of the mode are set, and CDS_FULLSCREEN makes the change temporary.
    if (m_bFullScreen)
    {
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPelsWidth = kWidth;
        mode.dmPelsHeight = kHeight;
        mode.dmBitsPerPel = kBitsPerPixel;
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
        {
            // The game goes on in the first, hidden window.
            MessageBoxA(NULL, kFullScreenFailedText, kFullScreenFailedCaption, MB_OK);
            return false;
        }
        // A borderless pop-up fills the switched screen.
        style = WS_POPUP;
    }
    m_hWnd = CreateWindowExA(0, kClassName, kCaption, style, 0, 0, kWidth, kHeight, NULL, NULL, m_hInstance, NULL);
    if (m_hWnd == NULL)
    {
        return false;
    }
    // AdjustWindowRect grows the rectangle by the frame and caption of the chosen style, so the
    // outer size set next leaves an 800 x 600 client area; for WS_POPUP it stays 800 x 600.
    RECT rect = {0, 0, kWidth, kHeight};
    AdjustWindowRect(&rect, style, FALSE);
    SetWindowPos(m_hWnd, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_SHOWWINDOW);
    ShowWindow(m_hWnd, SW_SHOW);
    // UpdateWindow paints at once instead of waiting for the message loop.
    UpdateWindow(m_hWnd);
    return true;
}

void CSystem::ResizeWindow(int height, int width)
{
    // SWP_FRAMECHANGED makes Windows recalculate the frame; the window is also moved to the
    // top-left corner.
    SetWindowPos(m_hWnd, NULL, 0, 0, width, height, SWP_FRAMECHANGED);
    ShowWindow(m_hWnd, kResizeShowCommand);
}

void CSystem::AskFullScreen()
{
    // Modal: returns only after the dialog procedure calls EndDialog; if the dialog cannot be
    // shown, m_bFullScreen keeps the false set in the constructor.
    DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(kFullScreenDialog), m_hWnd, FullScreenDlgProc, 0);
}
