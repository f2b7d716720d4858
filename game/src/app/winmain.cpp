// winmain.cpp - the program's entry: builds the application, starts it,
// runs the message loop until the quit message and shuts it down. A start
// that cannot make the window, the engine or the camera shuts down what it
// made and ends with 1; one that the quit message cut short ends as the
// loop's quit does, with 0.
#include "app/csystem.h"
#include "app/screens.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    RegisterScreens();
    CSystem system;
    if (!system.Init())
    {
        system.Shutdown();
        return system.QuitWaiting() ? 0 : 1;
    }
    system.Run();
    system.Shutdown();
    return 0;
}
