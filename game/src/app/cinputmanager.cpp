// cinputmanager.cpp - DirectInput set-up and the poll. A device that cannot
// be read is acquired again; a poll whose keyboard cannot be re-acquired
// produces nothing, and one whose mouse cannot be read still sends its key
// events but no mouse event, and forgets the held buttons.
#include "app/cinputmanager.h"

#include <cstring>

#include "app/csystem.h"
#include "base/cscene.h"

namespace
{
const BYTE kHeld = 0x80;
const DWORD kKeyboardCooperation = DISCL_EXCLUSIVE | DISCL_FOREGROUND;
const DWORD kMouseCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
} // namespace

CInputManager::CInputManager()
    : m_bLeftDown(false), m_bRightDown(false), m_pDirectInput(nullptr), m_pKeyboard(nullptr),
      m_pMouse(nullptr), m_KeyState{}, m_MouseState{}, m_pReceiver(nullptr)
{
}

CInputManager::~CInputManager()
{
    Destroy();
}

bool CInputManager::Init()
{
    CSystem *system = CSingleton<CSystem>::GetInstance();
    HWND window = system ? system->GetWindow() : NULL;
    void *directInput = nullptr;
    if (FAILED(DirectInput8Create(GetModuleHandleA(NULL), DIRECTINPUT_VERSION, IID_IDirectInput8A, &directInput,
                                  NULL)))
    {
        return false;
    }
    m_pDirectInput = static_cast<IDirectInput8A *>(directInput);

    if (FAILED(m_pDirectInput->CreateDevice(GUID_SysKeyboard, &m_pKeyboard, NULL)))
    {
        return false;
    }
    m_pKeyboard->SetDataFormat(&c_dfDIKeyboard);
    m_pKeyboard->SetCooperativeLevel(window, kKeyboardCooperation);
    m_pKeyboard->Acquire();
    // Keys held at start give no press events.
    m_pKeyboard->GetDeviceState(sizeof(m_KeyState), m_KeyState);

    if (FAILED(m_pDirectInput->CreateDevice(GUID_SysMouse, &m_pMouse, NULL)))
    {
        return false;
    }
    m_pMouse->SetDataFormat(&c_dfDIMouse);
    m_pMouse->SetCooperativeLevel(window, kMouseCooperation);
    m_pMouse->Acquire();
    return true;
}

void CInputManager::Poll()
{
    if (m_pKeyboard == nullptr || m_pMouse == nullptr)
    {
        return;
    }
    BYTE keys[256];
    if (!ReadKeyboard(keys))
    {
        return;
    }
    bool mouseRead = ReadMouse();
    if (!mouseRead)
    {
        m_bLeftDown = false;
        m_bRightDown = false;
    }
    if (m_pReceiver == nullptr)
    {
        return;
    }
    for (int code = 0; code < 256; ++code)
    {
        if ((m_KeyState[code] & kHeld) && keys[code] == 0)
        {
            m_pReceiver->OnKey(KEY_RELEASED, code);
        }
        else if (!(m_KeyState[code] & kHeld) && (keys[code] & kHeld))
        {
            m_pReceiver->OnKey(KEY_PRESSED, code);
        }
    }
    memcpy(m_KeyState, keys, sizeof(m_KeyState));
    if (!mouseRead)
    {
        return;
    }
    DWORD buttons = (DWORD)m_MouseState.rgbButtons[0] | ((DWORD)m_MouseState.rgbButtons[1] << 8) |
                    ((DWORD)m_MouseState.rgbButtons[2] << 16) | ((DWORD)m_MouseState.rgbButtons[3] << 24);
    m_pReceiver->OnMouse(m_MouseState.lX, m_MouseState.lY, m_MouseState.lZ, buttons);
    m_bLeftDown = m_MouseState.rgbButtons[0] == kHeld;
    m_bRightDown = m_MouseState.rgbButtons[1] == kHeld;
}

void CInputManager::Destroy()
{
    if (m_pKeyboard)
    {
        m_pKeyboard->Release();
        m_pKeyboard = nullptr;
    }
    if (m_pMouse)
    {
        m_pMouse->Release();
        m_pMouse = nullptr;
    }
    if (m_pDirectInput)
    {
        m_pDirectInput->Release();
        m_pDirectInput = nullptr;
    }
}

// The new key state; after a failed read, all keys up once the keyboard is
// acquired again. False when it cannot be.
bool CInputManager::ReadKeyboard(BYTE *keys)
{
    memset(keys, 0, 256);
    if (SUCCEEDED(m_pKeyboard->GetDeviceState(256, keys)))
    {
        return true;
    }
    memset(keys, 0, 256);
    HRESULT result = m_pKeyboard->Acquire();
    while (result == DIERR_INPUTLOST)
    {
        result = m_pKeyboard->Acquire();
    }
    return result == DI_OK;
}

// A failed read (input lost, or not acquired after a focus change) tries to
// acquire the mouse again for the next poll.
bool CInputManager::ReadMouse()
{
    if (SUCCEEDED(m_pMouse->GetDeviceState(sizeof(m_MouseState), &m_MouseState)))
    {
        return true;
    }
    HRESULT result = m_pMouse->Acquire();
    while (result == DIERR_INPUTLOST)
    {
        result = m_pMouse->Acquire();
    }
    return false;
}
