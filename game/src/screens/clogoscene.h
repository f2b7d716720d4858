// clogoscene.h - the first screen: the logo picture fades in over 200 update
// steps, then the opening follows; a held left button skips to it.
#ifndef GAME_SRC_CLOGOSCENE_H
#define GAME_SRC_CLOGOSCENE_H

#include "render/baserender.h"
#include "screens/cpicturescene.h"

class CLogoScene : public CSceneStep, public CBaseRender
{
public:
    CLogoScene() : fFade(0.0f) {}

    bool Init() override;
    void Release() override;
    void Render() override;
    void OnMouse(int dx, int dy, int dz, DWORD buttons) override;

    float GetFade() const { return fFade; }

protected:
    void Step() override;

private:
    float fFade;
};

#endif
