// winmain.cpp - the program's entry: builds the application, starts it,
// runs the message loop until the quit message and shuts it down. A start
// in a folder without the game's data ends at once with 1, as does one that
// cannot make the window, the engine or the camera (after shutting down what
// it made); one that the quit message cut short ends as the loop's quit
// does, with 0.
#include "app/csystem.h"
#include "app/screens.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (!FindGameData())
    {
        return 1;
    }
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
