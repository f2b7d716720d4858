// cgamelogic.cpp - the match's turn state machine, one step per update
// step: emoticons, the turn time-out, the interface's values, the camera
// orbit's origin and the match clock, then the step of the current state
// (walking, flight, decision with the next turn, game over). Aiming and
// throwing are in cgameaim.cpp.
#include "match/cgamescene.h"

#include <cstdlib>

#include "audio/csoundmanager.h"
#include "base/application.h"
#include "base/cgameinfo.h"
#include "effects/ceffect.h"
#include "hud/cinterface.h"
#include "hud/cmousecursor.h"
#include "match/cboard.h"
#include "match/cfruitlauncher.h"
#include "match/cmatchcamera.h"
#include "match/ctreefolk.h"
#include "net/netmessages.h"
#include "rules/boardsides.h"

namespace
{
// At 0.1 per step, a turn lasts 600 steps and a match 36000.
const GeReal kTurnTime = 60.0f;
const GeReal kMatchTime = 3600.0f;
// The emoticon timer gains 0.25 per step, so at least 160 steps pass between emoticons.
const GeReal kEmoticonCoolDown = 40.0f;
const GeReal kEmoticonHeight = 120.0f;
const int kSlotChangeSound = 12;
const int kFirstEmoticon = EFFECT_HI;
// Decision pictures by ShotResult; 0 for none in the decision state.
const int kDecisionEffect[] = {EFFECT_NICE, EFFECT_SHIT, EFFECT_TIME_OVER, 0, 0, EFFECT_FOUL, EFFECT_OUCH};

void AddEffect(int type, GeReal x, GeReal y, GeReal z)
{
    if (CEffectManager *effects = CSingleton<CEffectManager>::GetInstance())
    {
        effects->AddEffect(type, x, y, z);
    }
}

void PlaySound(int id)
{
    if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
    {
        sounds->Play(id);
    }
}

POINT CursorPosition()
{
    CMouseCursor *cursor = CSingleton<CMouseCursor>::GetInstance();
    return cursor ? cursor->GetPosition() : POINT{0, 0};
}
} // namespace

void CGameScene::Logic()
{
    ShowEmoticons();
    CheckTurnTime();
    // The clamp comes before the increment below, so a match past its end reads 3600.1 in
    // Decision, which still exceeds kMatchTime.
    if (fWorldTime > kMatchTime)
    {
        fWorldTime = kMatchTime;
    }
    SetInterfaceValues();
    // The drag point is recorded once per right press while walking or aiming; bDragSet keeps
    // later steps from moving it.
    if ((iMatchState == MATCH_MOVE || iMatchState == MATCH_AIM) && bRightButton && !bDragSet)
    {
        bDragSet = 1;
        ptDrag = CursorPosition();
    }
    fWorldTime += 0.1f;
    switch (iMatchState)
    {
    case MATCH_MOVE:
        Move();
        break;
    case MATCH_AIM:
        Aim();
        break;
    case MATCH_FLIGHT:
        Flight();
        break;
    case MATCH_DECISION:
        Decision();
        break;
    case MATCH_GAME_OVER:
        GameOver();
        break;
    default:
        break;
    }
}

void CGameScene::ShowEmoticons()
{
    fEmoticonTime += 0.25f;
    // The timer keeps climbing while no key is pressed, so the first press after the cool-down
    // shows at once.
    if (!(fEmoticonTime > kEmoticonCoolDown))
    {
        return;
    }
    for (int k = 0; k < 4; ++k)
    {
        if (!bEmoticonKey[k])
        {
            continue;
        }
        // Showing restarts the cool-down; the emoticon goes above the own character and is sent to
        // the others.
        fEmoticonTime = 0.0f;
        GeV3d at;
        kMyCharacter->GetPosition(&at);
        AddEffect(kFirstEmoticon + k, at.x, at.y + kEmoticonHeight, at.z);
        SendEmoticon(k);
    }
}

void CGameScene::CheckTurnTime()
{
    if (!(fTurnTime < 0.0f))
    {
        return;
    }
    fTurnTime = 0.0f;
    // On another player's network turn, that player's client ends it.
    if (!IsOwnTurn() || iMatchState == MATCH_FLIGHT)
    {
        return;
    }
    // The server is told first, then the local match runs the same TimeOver that a received
    // SC_TIME_OVER runs.
    SendId(CS_TIME_OVER);
    TimeOver();
}

void CGameScene::TimeOver()
{
    // Ends the turn in any state: the aim is undone, the hand emptied, and the decision shows the
    // time-over picture for 100 steps.
    iCameraMode = CAMERA_HOLD;
    iMatchState = MATCH_DECISION;
    bLeftButton = 0;
    fElevation = 0.0f;
    fElevationStep = 1.5f;
    fStateTime = 10.0f;
    if (CTreeFolk *character = kCharacter[iTurn])
    {
        character->SetMoveState(CTreeFolk::MOVE_IDLE);
        character->SetHoldFruit(0);
    }
    iShotResult = SHOT_TIME_OVER;
}

void CGameScene::SetInterfaceValues()
{
    // These are kMyCharacter's values, which in single play Decision points at the turn's
    // character.
    kInterface->SetOwnTurn(IsOwnTurn() ? 1 : 0);
    kInterface->SetTurnTime(fTurnTime);
    kInterface->SetMovePoint(kMyCharacter->GetStep());
    kInterface->SetWind(fWindDir, fWindPower, kMyCharacter->GetBaseYaw());
    kInterface->SetMiniMapYaw(kMyCharacter->GetBaseYaw());
    kInterface->SetSelectedSlot(kMyCharacter->GetSelectedSlot());
    kInterface->SetWorldTime(fWorldTime);
    for (GeInt32 n = 0; n < CTreeFolk::FRUIT_SLOTS; ++n)
    {
        kInterface->GetSlotIcon(n)->SetKind(kMyCharacter->GetFruitSlot(n));
    }
    kInterface->GetSelectedIcon()->SetKind(kMyCharacter->GetSelectedFruit());
}

void CGameScene::Move()
{
    fTurnTime -= 0.1f;
    // Each pressed slot key plays the sound and selects its slot; with several pressed, the
    // highest stays selected.
    for (GeInt32 n = 0; n < 3; ++n)
    {
        if (bSlotKey[n])
        {
            PlaySound(kSlotChangeSound);
            kMyCharacter->SelectSlot(n);
        }
    }
    iCameraMode = CAMERA_FOLLOW;
    // The camera follows unless a key holds it; with both keys held, the overview wins.
    if (bCameraKey[0])
    {
        iCameraMode = CAMERA_TOP;
    }
    if (bCameraKey[1])
    {
        iCameraMode = CAMERA_OVERVIEW;
    }
    // On others' turns slots and camera still change, but walking and aiming come from relays.
    if (!IsOwnTurn())
    {
        return;
    }
    CTreeFolk *character = kCharacter[iTurn];
    character->SetMoveState(CTreeFolk::MOVE_IDLE);
    // Walking needs allowance left; holding both directions sends both, and the forward walk's
    // state is the one kept.
    if (character->GetStep() > 0.0f)
    {
        const bool back = bKeyA || bKeyLeft;
        const bool on = bKeyD || bKeyRight;
        if (!back && !on)
        {
            SendPosition(CS_STAND);
        }
        if (back)
        {
            SendId(CS_WALK_LEFT);
            character->SetMoveState(CTreeFolk::MOVE_WALK_BACK);
        }
        if (on)
        {
            SendId(CS_WALK_RIGHT);
            character->SetMoveState(CTreeFolk::MOVE_WALK_ON);
        }
    }
    if (bLeftButton)
    {
        // The character aims from where it stands now: a walk in this step
        // would move the thrower away from the place 304 gives the others.
        character->SetMoveState(CTreeFolk::MOVE_IDLE);
        SendPosition(CS_AIM);
        BeginAiming();
        // The cursor at the press is the origin from which Aim measures the drag.
        ptAim = CursorPosition();
    }
}

// Shared by the local press and the relayed aim, so both start the same swing upwards from 0.
void CGameScene::BeginAiming()
{
    bThrow = 0;
    fAimTime = 0.0f;
    iMatchState = MATCH_AIM;
    fElevation = 0.0f;
    fElevationStep = 1.5f;
}

void CGameScene::Flight()
{
    iCameraMode = CAMERA_FRUIT;
    // An empty launcher means the flight ended; the decision lasts 150 steps with the camera
    // zoomed to 0.5.
    if (kFruitLauncher->IsEmpty())
    {
        iCameraMode = CAMERA_HOLD;
        iMatchState = MATCH_DECISION;
        fStateTime = 15.0f;
        if (CGECamera *camera = MatchCamera())
        {
            camera->zoomTo(0.5f);
        }
    }
}

void CGameScene::Decision()
{
    iCameraMode = CAMERA_HOLD;
    // The latch shows the result picture once per decision; a result with a 0 entry shows none.
    if (!bDecision)
    {
        if (iShotResult >= 0 && iShotResult <= SHOT_OUCH && kDecisionEffect[iShotResult] != 0)
        {
            AddEffect(kDecisionEffect[iShotResult], 0.0f, 0.0f, 400.0f);
        }
        bDecision = 1;
    }
    fStateTime -= 0.1f;
    if (!(fStateTime < 0.0f))
    {
        return;
    }
    bDecision = 0;
    if (CGECamera *camera = MatchCamera())
    {
        camera->setZoom(1.0f);
    }
    iMatchState = MATCH_MOVE;
    iCameraMode = CAMERA_FOLLOW;
    // A return of -1 means no centre line is complete; any other value ends the match at once with
    // that winner.
    iWinner = kBoard->CheckCentreLines();
    if (iWinner != -1)
    {
        // Only the tile counts are wanted: the line owner stays the winner.
        kBoard->CountWinner();
        fStateTime = 50.0f;
        iMatchState = MATCH_GAME_OVER;
        iShotResult = SHOT_BINGGO;
        return;
    }
    // Single play ends on its own clock; network play waits for the server's SC_MATCH_OVER.
    if (!IsNetworkPlay() && fWorldTime > kMatchTime)
    {
        iWinner = kBoard->CountWinner();
        fStateTime = 50.0f;
        iMatchState = MATCH_GAME_OVER;
        iShotResult = SHOT_WORLD_TIME_OVER;
        return;
    }
    // Turns cycle through the players: with 2 players, turn 1 passes to 0.
    iTurn = (iTurn + 1) % iPlayerCount;
    if (IsNetworkPlay())
    {
        // The match stands still until the server's next wind.
        SendOwnIndex(CS_TURN_END);
        // SC_NEXT_TURN sets bStarted again and overwrites the wind rolled below with the server's.
        bStarted = 0;
    }
    else
    {
        kMyCharacter = kCharacter[iTurn];
    }
    kCharacter[iTurn]->SetStep(kTurnStepAllowance);
    fTurnTime = kTurnTime;
    RollWind();
}

void CGameScene::GameOver()
{
    iCameraMode = CAMERA_GAME_OVER;
    fStateTime -= 0.1f;
    for (GeInt32 i = 0; i < iPlayerCount; ++i)
    {
        // The winner dances and every other character shows the lose animation; a draw (-2)
        // matches no index, so all lose.
        if (kCharacter[i])
        {
            kCharacter[i]->SetAnimationIndex(i == iWinner ? CTreeFolk::ANIM_DANCE : CTreeFolk::ANIM_LOSE);
        }
    }
    fFireTime += 0.1f;
    const bool won = LocalSideWon();
    // After each shot the timer restarts at 0..1.9, so the next comes about 31 to 51 steps later,
    // at x -400..399 and y -300..299.
    if (won && fFireTime > 5.0f)
    {
        fFireTime = (GeReal)(std::rand() % 20) * 0.1f;
        const int x = std::rand() % 800 - 400;
        const int y = std::rand() % 600 - 300;
        AddEffect(EFFECT_FIRECRACKER, (GeReal)x, (GeReal)y, 400.0f);
    }
    // The headlines show once: the reason first, then the win, draw or lose picture below it.
    if (!bDecision)
    {
        if (iShotResult == SHOT_WORLD_TIME_OVER)
        {
            AddEffect(EFFECT_WORLD_TIME_OVER, 0.0f, 0.0f, 400.0f);
        }
        else if (iShotResult == SHOT_BINGGO)
        {
            AddEffect(EFFECT_BINGGO, 0.0f, 0.0f, 400.0f);
        }
        AddEffect(won ? EFFECT_WIN : iWinner == -2 ? EFFECT_DRAW : EFFECT_LOSE, 0.0f, -150.0f, 400.0f);
        bDecision = 1;
    }
    // After 500 steps the winner and the board's results are stored, and the score scene follows.
    if (fStateTime < 0.0f)
    {
        if (CGameInfo *info = CSingleton<CGameInfo>::GetInstance())
        {
            info->SetWinner(iWinner);
        }
        bDecision = 0;
        kBoard->StoreResults();
        PostSceneChange(SCENE_SCORE);
    }
}

void CGameScene::RollWind()
{
    // The direction is in whole degrees 0..359, and the power runs 0 to 2.99 in steps of 0.01.
    fWindDir = (GeReal)(std::rand() % 360);
    fWindPower = (GeReal)(std::rand() % 300) * 0.01f;
}

bool CGameScene::IsOwnTurn() const
{
    return !IsNetworkPlay() || iTurn == iMyIndex;
}

bool CGameScene::LocalSideWon() const
{
    // Single play counts a win for the player whose turn it is, as kMyCharacter follows the turn.
    return IsNetworkPlay() ? iWinner == iMyIndex : iWinner == iTurn;
}
