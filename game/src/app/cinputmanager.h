// cinputmanager.h - reads the keyboard and the mouse through DirectInput 8
// once per update step and turns what it reads into calls on the input
// receiver (the current scene): one OnKey per key whose state changed, then
// one OnMouse with the relative motion and the button bytes.
#ifndef GAME_SRC_CINPUTMANAGER_H
#define GAME_SRC_CINPUTMANAGER_H

#include "common/csingleton.h"
#include "platform/dinput.h"

class CInputReceiver;

class CInputManager : public CSingleton<CInputManager>
{
public:
    CInputManager();
    ~CInputManager() override;

    bool Init();
    void Poll();
    void SetReceiver(CInputReceiver *receiver) { m_pReceiver = receiver; }
    bool IsLeftDown() const { return m_bLeftDown; }
    bool IsRightDown() const { return m_bRightDown; }
    void Destroy();

private:
    bool ReadKeyboard(BYTE *keys);
    bool ReadMouse();

    bool m_bLeftDown;
    bool m_bRightDown;
    IDirectInput8A *m_pDirectInput;
    IDirectInputDevice8A *m_pKeyboard;
    IDirectInputDevice8A *m_pMouse;
    BYTE m_KeyState[256];
    DIMOUSESTATE m_MouseState;
    CInputReceiver *m_pReceiver;
};

#endif
