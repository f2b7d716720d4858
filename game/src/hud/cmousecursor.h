// cmousecursor.h - the cursor position in client coordinates of the game
// window and the two main button flags, for screens that hit-test buttons.
#ifndef GAME_SRC_CMOUSECURSOR_H
#define GAME_SRC_CMOUSECURSOR_H

#include "common/csingleton.h"
#include "platform/win32.h"

class CMouseCursor : public CSingleton<CMouseCursor>
{
public:
    CMouseCursor();
    ~CMouseCursor() override = default;

    bool Init() { return true; }
    void Destroy() {}
    // Once per update step, right after the input poll: the cursor's
    // position in the window's client area.
    bool Update(HWND window);
    POINT GetPosition() const { return m_Position; }
    bool IsLeftDown() const { return m_bLeftDown; }
    bool IsRightDown() const { return m_bRightDown; }

private:
    POINT m_Position;
    bool m_bLeftDown;
    bool m_bRightDown;
};

#endif
