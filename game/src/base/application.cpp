// application.cpp - the scene change and the frame time of application.h.
// Every object reaches the application through its singleton; this is the
// one file below app/ that does, so that the floors above base/ need not
// name the application to change scene or read the frame time.
#include "base/application.h"

#include "app/csystem.h"
#include "base/cevent.h"

void PostSceneChange(int sceneId)
{
    CSystem *system = CSingleton<CSystem>::GetInstance();
    if (system)
    {
        CSceneChangeEvent *event = new CSceneChangeEvent();
        event->SetSceneId(sceneId);
        system->Post(event, 0.0f);
    }
}

double ApplicationFrameTime()
{
    CSystem *system = CSingleton<CSystem>::GetInstance();
    return system ? system->GetDelta() : 0.0;
}
