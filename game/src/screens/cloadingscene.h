// cloadingscene.h - the loading screen between the room and the match: it
// shows its picture, reads the match's models, textures and level into the
// caches at its 10th update step and starts the match in that step.
#ifndef GAME_SRC_CLOADINGSCENE_H
#define GAME_SRC_CLOADINGSCENE_H

#include "platform/wintypes.h"
#include "render/baserender.h"
#include "screens/cpicturescene.h"

class CLoadingScene : public CSceneStep, public CBaseRender
{
public:
    CLoadingScene() : iStep(0), bLoaded(0) {}

    bool Init() override;
    void Release() override;
    void Render() override;

    int GetStep() const { return iStep; }
    bool IsLoaded() const { return bLoaded != 0; }

protected:
    void Step() override;

private:
    // Reads everything in the match's order; the caches report what is
    // missing and the screen goes on regardless.
    void LoadMatchData();

    int iStep;
    BYTE bLoaded;
};

#endif
