// ccameramanager.h - owns the game's one camera: creates it at start-up
// with the screen size it is given (the engine system's) and updates it once
// per update step.
#ifndef GAME_SRC_CCAMERAMANAGER_H
#define GAME_SRC_CCAMERAMANAGER_H

#include "common/csingleton.h"
#include "common/ge/cgecamera.h"

class CCameraManager : public CSingleton<CCameraManager>
{
public:
    CCameraManager();
    ~CCameraManager() override;

    // False when the camera could not be made.
    bool Init(int width, int height);
    void Update();
    void Destroy();
    CGECamera *GetCamera() const { return m_pCamera; }

private:
    CGECamera *m_pCamera;
    int m_iUnused[10];
};

#endif
