// roomfixture.cpp - the screens' pictures and the pointer.
#include "roomfixture.h"

#include "platform/testing.h"

// The first number is the map's side, then that many rows of that many values.
const char kRoomMap1[] = "5\n0 1 2 3 4\n1 0 5 0 1\n2 5 6 5 2\n1 0 5 0 1\n4 3 2 1 0\n";
const char kRoomMap2[] = "7\n0 0 0 0 0 0 0\n1 1 1 1 1 1 1\n2 2 2 2 2 2 2\n3 3 3 6 3 3 3\n"
                         "4 4 4 4 4 4 4\n5 5 5 5 5 5 5\n0 1 2 3 4 5 6\n";

namespace
{
struct Picture
{
    const char *name;
    int width;
    int height;
};

const Picture kPictures[] = {
    {"Room/BackGround.png", 80, 60},  {"Room/UpLayer.png", 30, 9},       {"Room/Button_Left.png", 100, 100},
    {"Room/Button_Right.png", 100, 100}, {"Room/Button_Start.png", 120, 100}, {"Room/Room.png", 150, 180},
    {"Room/Help_Exit.png", 140, 48}, {"Room/NoMap.png", 176, 150}, {"Room/NoMapGuest.png", 176, 150},  {"Fruit/Normal.png", 100, 100},    {"Fruit/Terminate.png", 100, 100},
    {"InterFace/MiniMap.png", 10, 10}, {"Credit/Credit.png", 80, 60},
};

// Every waiting message is taken without being dispatched, a waiting quit message included, so
// QuitPosted must be asked before the next Pointer or TearDown.
void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
    {
    }
}
} // namespace

// The pictures go below "Image/Textures/", where the game's image path reads them.
void RoomTest::SetUp()
{
    PlayTest::SetUp();
    if (HasFatalFailure())
    {
        return;
    }
    for (const Picture &picture : kPictures)
    {
        const std::string path = std::string("Image/Textures/") + picture.name;
        MakeFolders(path);
        WritePicture(path, picture.width, picture.height, GeRGBA{120, 160, 200, 255});
    }
    WriteText("Data/Map01.Dat", kRoomMap1);
    WriteText("Data/Map02.Dat", kRoomMap2);
    input = new CInputManager();
    ASSERT_TRUE(input->Init());
    // Input events reach a receiver that drops them; the scene changes the system posts go to the
    // change log.
    input->SetReceiver(&ignored);
    cursor = new CMouseCursor();
    system->Register(EVENT_SCENE_CHANGE, &changes);
    // The window's own start-up messages go first.
    PumpMessages();
}

void RoomTest::TearDown()
{
    delete cursor;
    if (input)
    {
        input->Destroy();
        delete input;
    }
    PumpMessages();
    PlayTest::TearDown();
}

// Interface point (0, 0) lands on client pixel (400, 300), and (100, -50) on (300, 350).
void RoomTest::Pointer(GeReal x, GeReal y, bool leftDown)
{
    Win32TestInjectMouseMove(system->GetWindow(), (LONG)(400.0f - x), (LONG)(300.0f - y));
    // The button is injected only when its state changes, so repeated calls keep it held or
    // released.
    if (leftDown != leftHeld)
    {
        Win32TestInjectMouseButton(0, leftDown ? TRUE : FALSE);
        leftHeld = leftDown;
    }
    PumpMessages();
    input->Poll();
    cursor->Update(system->GetWindow());
}

std::vector<int> RoomTest::Posted()
{
    return changes.Take(system);
}

// Only a quit message is looked for, and it is removed, so a second call answers false.
bool RoomTest::QuitPosted()
{
    MSG message;
    return PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}
