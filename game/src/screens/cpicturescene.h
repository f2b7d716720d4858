// cpicturescene.h - the base of the screens that are their own full-screen
// picture (a scene and, as the second base, a CBaseRender). The scene's
// Update returns nothing and the picture's returns a value, so one function
// cannot replace both: the scene's update step arrives here as Step.
#ifndef GAME_SRC_CPICTURESCENE_H
#define GAME_SRC_CPICTURESCENE_H

#include "base/cscene.h"

class CSceneStep : public CScene
{
public:
    void Update() final { Step(); }

protected:
    // The scene's update step.
    virtual void Step() = 0;
};

#endif
