// cmousecursor.cpp - the cursor's client position and the input manager's
// button flags, taken once per update step.
#include "src/cmousecursor.h"

#include "src/cinputmanager.h"
#include "src/csystem.h"

CMouseCursor::CMouseCursor() : m_Position{0, 0}, m_bLeftDown(false), m_bRightDown(false)
{
}

bool CMouseCursor::Update()
{
    CSystem *system = CSingleton<CSystem>::GetInstance();
    GetCursorPos(&m_Position);
    ScreenToClient(system ? system->GetWindow() : NULL, &m_Position);
    CInputManager *input = CSingleton<CInputManager>::GetInstance();
    m_bLeftDown = input && input->IsLeftDown();
    m_bRightDown = input && input->IsRightDown();
    return true;
}
