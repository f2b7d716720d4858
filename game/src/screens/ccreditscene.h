// ccreditscene.h - the credit screen (scene 4), entered from the title: the
// credits picture with music, and a hot spot in the lower right whose
// caption shows while the pointer rests on it and whose click returns to
// the title. Esc quits the program.
#ifndef GAME_SRC_CCREDITSCENE_H
#define GAME_SRC_CCREDITSCENE_H

#include "platform/wintypes.h"
#include "render/baserender.h"
#include "screens/cpicturescene.h"

class CRoomHelp;

class CCreditScene : public CSceneStep, public CBaseRender
{
public:
    CCreditScene() : kHelp(nullptr), bHover(0) {}

    bool Init() override;
    void Release() override;
    void Render() override;
    void OnKey(int state, int key) override;

    CRoomHelp *GetHelp() const { return kHelp; }
    bool IsHovered() const { return bHover != 0; }

protected:
    void Step() override;

private:
    CRoomHelp *kHelp;
    BYTE bHover;
};

#endif
