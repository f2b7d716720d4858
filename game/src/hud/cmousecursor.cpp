// cmousecursor.cpp - the cursor's client position and the input manager's
// button flags, taken once per update step.
#include "hud/cmousecursor.h"

#include "app/cinputmanager.h"

CMouseCursor::CMouseCursor() : m_Position{0, 0}, m_bLeftDown(false), m_bRightDown(false)
{
}

bool CMouseCursor::Update(HWND window)
{
    GetCursorPos(&m_Position);
    ScreenToClient(window, &m_Position);
    CInputManager *input = CSingleton<CInputManager>::GetInstance();
    m_bLeftDown = input && input->IsLeftDown();
    m_bRightDown = input && input->IsRightDown();
    return true;
}
