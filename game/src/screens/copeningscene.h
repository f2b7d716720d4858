// copeningscene.h - the opening: twelve pictures in turn with music, then the
// title; a held left button skips to it.
#ifndef GAME_SRC_COPENINGSCENE_H
#define GAME_SRC_COPENINGSCENE_H

#include "render/baserender.h"
#include "screens/cpicturescene.h"

class COpeningScene : public CSceneStep, public CBaseRender
{
public:
    COpeningScene() : iPicture(1), fTimer(0.0f), fDuration(1.0f) {}

    bool Init() override;
    void Release() override;
    void Render() override;
    void OnMouse(int dx, int dy, int dz, DWORD buttons) override;

    int GetPicture() const { return iPicture; }

protected:
    void Step() override;

private:
    void ShowPicture();

    int iPicture;
    float fTimer;
    float fDuration;
};

#endif
