// cgamescene.h - the match scene (scene 2). So far it holds what the play
// objects report to it: the throw result of the turn, which picks the
// decision picture.
#ifndef GAME_SRC_CGAMESCENE_H
#define GAME_SRC_CGAMESCENE_H

#include "common/csingleton.h"
#include "plcore/getypes.h"
#include "src/cscene.h"

enum ShotResult
{
    SHOT_NICE = 0,
    SHOT_SHIT = 1,
    SHOT_TIME_OVER = 2,
    SHOT_WORLD_TIME_OVER = 3,
    SHOT_BINGGO = 4,
    SHOT_FOUL = 5,
    SHOT_OUCH = 6
};

class CGameScene : public CScene, public CSingleton<CGameScene>
{
public:
    CGameScene() : iShotResult(SHOT_NICE) {}
    ~CGameScene() override = default;

    bool Init() override { return true; }
    void Release() override {}
    void Update() override {}
    void Render() override {}

    // Called by the fruit when its flight ends.
    void SetShotResult(GeInt32 result) { iShotResult = result; }
    GeInt32 GetShotResult() const { return iShotResult; }

private:
    GeInt32 iShotResult;
};

#endif
