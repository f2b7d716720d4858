// cgamescene.cpp - the match's life: building and tearing down its parts,
// the input flags, the per-step order (logic only while started, the
// camera always) and the render order.
#include "match/cgamescene.h"

#include <cstdio>

#include "audio/cmusicmanager.h"
#include "base/application.h"
#include "base/cgameinfo.h"
#include "base/playerslots.h"
#include "common/diskname.h"
#include "effects/ceffect.h"
#include "hud/cinterface.h"
#include "hud/cmousecursor.h"
#include "match/cboard.h"
#include "match/ccreaturemanager.h"
#include "match/cfruit.h"
#include "match/cfruitlauncher.h"
#include "match/cmatchcamera.h"
#include "match/cplayermanager.h"
#include "match/ctreefolk.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"

// Builds and runs the match scene. Init reads the play mode, own index, map and player count from
// the game info, then builds the fruit launcher, creature manager and board, loads the map, places
// the characters and creates the interface last. OnKey and OnMouse only set flags for the logic to
// read. Update reads network messages first, runs the parts and Logic only while the match is
// started and has an interface and a shown character, and places the camera on every step. Render
// draws whatever parts exist, and Release deletes them and resets the camera.
CGameScene::CGameScene()
    : bCameraKey{}, bEmoticonKey{}, bKeyA(0), bKeyD(0), bKeyLeft(0), bKeyRight(0), bSlotKey{},
      bLeftButton(0), bRightButton(0), ptAim{0, 0}, bDragSet(0), ptDrag{0, 0}, iMatchState(0), iPlayMode(0),
      bStarted(0), iCameraMode(0), iShotResult(SHOT_NICE), iPlayerCount(0), iTurn(0), kBoard(nullptr),
      kFruitLauncher(nullptr), kCreatureManager(nullptr), kMyCharacter(nullptr), kCharacter{}, iMyIndex(-1),
      kInterface(nullptr), fElevation(0.0f), fElevationStep(1.5f), bDecision(0), fStateTime(0.0f),
      fCameraTime(0.0f), fTurnTime(60.0f), fWindDir(0.0f), fWindPower(0.0f), bThrow(0), fPower(0.0f),
      fAimYaw(0.0f), fThrowTime(0.0f), fAimTime(0.0f), iFruitKind(-1), iWinner(0), fWorldTime(0.0f),
      fFireTime(0.0f), fEmoticonTime(40.0f), bOwnTurnRelayReported(0), bOffSideReported(0)
{
}

void CGameScene::OnKey(int state, int key)
{
    // Every key without a case returns before the write below, so flag is never used while null.
    GeUInt8 *flag = nullptr;
    switch (key)
    {
    case MATCH_KEY_Q: flag = &bEmoticonKey[0]; break;
    case MATCH_KEY_W: flag = &bEmoticonKey[1]; break;
    case MATCH_KEY_E: flag = &bEmoticonKey[2]; break;
    case MATCH_KEY_R: flag = &bEmoticonKey[3]; break;
    case MATCH_KEY_A: flag = &bKeyA; break;
    case MATCH_KEY_D: flag = &bKeyD; break;
    case MATCH_KEY_LEFT: flag = &bKeyLeft; break;
    case MATCH_KEY_RIGHT: flag = &bKeyRight; break;
    case MATCH_KEY_1: flag = &bSlotKey[0]; break;
    case MATCH_KEY_2: flag = &bSlotKey[1]; break;
    case MATCH_KEY_3: flag = &bSlotKey[2]; break;
    case MATCH_KEY_F1: flag = &bCameraKey[0]; break;
    case MATCH_KEY_F2: flag = &bCameraKey[1]; break;
    // Escape acts only when pressed, and it changes no flag.
    case MATCH_KEY_ESCAPE:
        if (state == KEY_PRESSED)
        {
            // Leaving network play closes the connection, so that the others
            // do not wait for this client's messages.
            CNetClient *net = CSingleton<CNetClient>::GetInstance();
            // The connection is cut only in network play with a client and a socket, and both
            // modes then go back to the title.
            if (IsNetworkPlay() && net && net->GetSocket())
            {
                net->GetSocket()->Disconnect();
            }
            PostSceneChange(SCENE_TITLE);
        }
        return;
    default:
        return;
    }
    // Any other key state leaves the flag as it was.
    if (state == KEY_PRESSED)
    {
        *flag = 1;
    }
    else if (state == KEY_RELEASED)
    {
        *flag = 0;
    }
}

void CGameScene::OnMouse(int, int, int, DWORD buttons)
{
    // The low byte holds the left button, and only a byte equal to 0x80 counts as held.
    bLeftButton = (buttons & 0xFF) == 0x80 ? 1 : 0;
    // The second byte holds the right button, read the same way.
    const GeUInt8 right = ((buttons >> 8) & 0xFF) == 0x80 ? 1 : 0;
    // The flag is cleared only on the press edge, when the right button was up at the previous
    // call.
    if (right && !bRightButton)
    {
        bDragSet = 0;
    }
    bRightButton = right;
}

bool CGameScene::Init()
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    // Without game info, play mode 1 and own index 0 are used.
    iPlayMode = info ? info->GetPlayMode() : 1;
    iMyIndex = info ? info->GetOwnIndex() : 0;
    // Network play announces itself and waits for the first turn's wind.
    SendOwnIndex(CS_MATCH_READY);
    // In network play bStarted stays 0, so Update skips the logic but still places the camera.
    if (!IsNetworkPlay())
    {
        bStarted = 1;
    }
    if (CGECamera *camera = MatchCamera())
    {
        camera->setPosition(0.0f, 80.0f, 0.0f);
    }
    // The launcher and creature manager exist before the map loads, so they are already built if
    // Init leaves early below, and Release deletes them.
    kFruitLauncher = new CFruitLauncher();
    kFruitLauncher->Init();
    kCreatureManager = new CCreatureManager();
    kCreatureManager->Init();
    const GeInt32 map = info ? info->GetMap() : 0;
    CMusicManager *music = CSingleton<CMusicManager>::GetInstance();
    // Only maps 1 and 2 get a creature and in-game music: map 1 plays the 5x5 track and map 2 the
    // 7x7 track.
    if (map == 1 || map == 2)
    {
        kCreatureManager->Create(map, 0.0f, 130.0f, 0.0f);
        if (music)
        {
            music->Play(map == 1 ? MUSIC_INGAME_5X5 : MUSIC_INGAME_7X7);
        }
    }
    char path[32];
    // For map 1 the path is ".\Data\Map01.Dat", and map 12 would give "Map012.Dat".
    std::snprintf(path, sizeof path, ".\\Data\\Map0%d.Dat", (int)map);
    kBoard = new CBoard();
    kBoard->Init();
    const GeInt32 count = info ? info->GetPlayerCount() : 0;
    // The board load is tried first and the count is checked afterwards, and either failure ends
    // Init here.
    if (!kBoard->Load(path) || count < 1 || count > MAX_PLAYERS)
    {
        // When both checks fail, only the player count is reported.
        if (count < 1 || count > MAX_PLAYERS)
        {
            std::fprintf(stderr, "match: %d players cannot play; back to the room\n", (int)count);
        }
        else
        {
            std::fprintf(stderr, "match: map \"%s\" cannot be played; back to the room\n", DiskName(path).c_str());
        }
        bStarted = 0;
        PostSceneChange(SCENE_ROOM);
        // Init still returns true: with bStarted 0 and no interface or shown character, Update
        // runs no logic and UpdateCamera returns at once.
        return true;
    }
    PlacePlayers(count);
    iTurn = 0;
    bOwnTurnRelayReported = 0;
    bOffSideReported = 0;
    fWorldTime = 0.0f;
    fTurnTime = 60.0f;
    iMatchState = MATCH_MOVE;
    // The wind is rolled only after the turn state is set to walking.
    RollWind();
    // The interface comes last, and Update's logic waits for it.
    kInterface = new CInterface();
    kInterface->Create();
    return true;
}

void CGameScene::PlacePlayers(GeInt32 count)
{
    // The board size is passed to SideMiddle and to each character's SetSide.
    const GeInt32 size = kBoard->GetSize();
    iPlayerCount = count;
    CPlayerManager *players = CSingleton<CPlayerManager>::GetInstance();
    // Without a player manager every character stays null, so kMyCharacter is null and Update
    // never runs the logic.
    for (GeInt32 i = 0; i < count; ++i)
    {
        if (players)
        {
            GeReal x, z;
            SideMiddle(i, size, &x, &z);
            players->AddPlayer(x, 0.0f, z, i, PlayerYaw(i));
            kCharacter[i] = players->GetCharacter(i);
            kCharacter[i]->SetSide(i, size);
            // Its first turn's walk counts from where every game placed it.
            kCharacter[i]->KnownAt(x, z);
        }
    }
    // The first turn begins, as the server begins it: later ones begin at
    // each decision.
    if (kCharacter[0])
    {
        // Only player 0 gets the step allowance here.
        kCharacter[0]->SetStep(kTurnStepAllowance);
    }
    // Single play shows player 0. Network play shows the own index when it is in 0..3, so own
    // index 2 shows kCharacter[2], and an index outside that range shows 0.
    const GeInt32 shown = IsNetworkPlay() && iMyIndex >= 0 && iMyIndex < MAX_PLAYERS ? iMyIndex : 0;
    kMyCharacter = kCharacter[shown];
}

void CGameScene::Update()
{
    if (IsNetworkPlay())
    {
        // Messages are handled before the logic, so what arrives acts in this same step.
        HandlePackets();
    }
    if (bStarted && kInterface && kMyCharacter)
    {
        kBoard->Update();
        // A hit test of the fruit advances an animated model's pose by the
        // seconds of the frame this step runs in.
        kFruitLauncher->Update(ApplicationFrameTime());
        kCreatureManager->Update();
        kInterface->Update();
        // The interface receives the state from before Logic runs, and Logic may change it within
        // the step.
        kInterface->SetMatchState(iMatchState);
        Logic();
        if (CPlayerManager *players = CSingleton<CPlayerManager>::GetInstance())
        {
            // The turn mark follows iTurn as Logic left it.
            players->SetCurrentPlayer(iTurn);
        }
    }
    // The camera is placed even before the match starts.
    UpdateCamera();
}

void CGameScene::Render()
{
    // Each part is checked for null, so a match that was only half built draws whatever exists.
    if (kBoard)
    {
        kBoard->Render();
    }
    if (kFruitLauncher)
    {
        kFruitLauncher->Render();
    }
    if (kCreatureManager)
    {
        kCreatureManager->Render();
    }
    // The interface is hidden once the match is over.
    if (kInterface && iMatchState != MATCH_GAME_OVER)
    {
        kInterface->Render();
    }
}

void CGameScene::Release()
{
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        // Both in-game tracks are stopped, whichever one was playing.
        music->Stop(MUSIC_INGAME_5X5);
        music->Stop(MUSIC_INGAME_7X7);
    }
    if (CEffectManager *effects = CSingleton<CEffectManager>::GetInstance())
    {
        // All effects go before the parts that made them.
        effects->DestroyAll();
    }
    if (kCreatureManager)
    {
        kCreatureManager->Destroy();
        delete kCreatureManager;
        kCreatureManager = nullptr;
    }
    if (kInterface)
    {
        kInterface->Destroy();
        delete kInterface;
        kInterface = nullptr;
    }
    if (kFruitLauncher)
    {
        kFruitLauncher->Destroy();
        delete kFruitLauncher;
        kFruitLauncher = nullptr;
    }
    if (kBoard)
    {
        kBoard->Destroy();
        delete kBoard;
        kBoard = nullptr;
    }
    if (CPlayerManager *players = CSingleton<CPlayerManager>::GetInstance())
    {
        // The characters belong to the player manager. The scene only drops its pointers to them
        // below, so GetCharacter returns null afterwards.
        players->DeletePlayers();
    }
    kMyCharacter = nullptr;
    for (CTreeFolk *&character : kCharacter)
    {
        character = nullptr;
    }
    if (CGECamera *camera = MatchCamera())
    {
        // The camera goes back to zoom 1 at the origin, looking along +z.
        camera->setZoom(1.0f);
        camera->setPosition(0.0f, 0.0f, 0.0f);
        camera->lookAt(0.0f, 0.0f, 1.0f);
    }
}

void CGameScene::UpdateCamera()
{
    CGECamera *camera = MatchCamera();
    // With no shown character there is nothing to follow, so the camera stays where it is.
    if (camera == nullptr || kMyCharacter == nullptr)
    {
        return;
    }
    // The view is zero-filled, so the cursor is (0,0) without a mouse cursor and fruit stays null
    // without a fruit in flight.
    MatchCameraView view = {};
    view.mode = iCameraMode;
    kMyCharacter->GetPosition(&view.character);
    view.sideYaw = kMyCharacter->GetBaseYaw();
    view.characterYaw = kMyCharacter->GetYaw();
    view.orbiting = bRightButton != 0;
    if (CMouseCursor *cursor = CSingleton<CMouseCursor>::GetInstance())
    {
        view.cursor = cursor->GetPosition();
    }
    view.dragOrigin = ptDrag;
    GeV3d fruit;
    if (kFruitLauncher && kFruitLauncher->GetFruit())
    {
        kFruitLauncher->GetFruit()->GetPosition(&fruit);
        // view.fruit points at this local copy, which is valid only for this call.
        view.fruit = &fruit;
    }
    // fCameraTime is passed by reference, so the fruit mode's wait keeps adding up across steps.
    PlaceMatchCamera(*camera, view, fCameraTime);
}

CTreeFolk *CGameScene::GetCharacter(GeInt32 player) const
{
    // A player index outside 0..3 gives null.
    return player >= 0 && player < MAX_PLAYERS ? kCharacter[player] : nullptr;
}
