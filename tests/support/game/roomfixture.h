// roomfixture.h - the room's and the credit screen's world: the play tests'
// working folder and managers, the screens' pictures written by code (each a
// plain picture of about its size on the screen), the two map files, and
// the pointer put at an interface point with the left button held or not,
// as the next update step reads it.
#ifndef TESTS_SUPPORT_GAME_ROOMFIXTURE_H
#define TESTS_SUPPORT_GAME_ROOMFIXTURE_H

#include <vector>

#include "app/cinputmanager.h"
#include "hud/cmousecursor.h"
#include "playfixture.h"
#include "scenechangelog.h"

// Receives the input manager's events and does nothing with them.
class IgnoredInput : public CInputReceiver
{
public:
    void OnKey(int, int) override {}
    void OnMouse(int, int, int, DWORD) override {}
};

class RoomTest : public PlayTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The pointer over the interface point (x, y), i.e. at client pixel
    // (400 - x, 300 - y), and the left button held or not.
    void Pointer(GeReal x, GeReal y, bool leftDown);
    // The scene changes posted since the last call.
    std::vector<int> Posted();
    // Whether a quit message is waiting (it is taken).
    bool QuitPosted();

    CInputManager *input = nullptr;
    CMouseCursor *cursor = nullptr;
    IgnoredInput ignored;
    SceneChangeLog changes;
    bool leftHeld = false;
};

// Map 1 is 5 x 5 and map 2 is 7 x 7.
extern const char kRoomMap1[];
extern const char kRoomMap2[];

#endif
