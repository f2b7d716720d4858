// cgamescene.h - the match (scene 2): builds the board, creatures, fruit
// launcher, characters and interface, runs one step of its turn state
// machine per update step (walk, aim, throw, flight, decision, next turn
// with a new wind, game over), places the camera for the step and hands
// the results to the score screen. Single play runs every player's turn at
// this computer; network play sends the own player's moves and follows the
// others' from the server's messages (cgamenet.cpp).
#ifndef GAME_SRC_CGAMESCENE_H
#define GAME_SRC_CGAMESCENE_H

#include "base/cgameinfo.h"
#include "base/cscene.h"
#include "common/csingleton.h"
#include "platform/win32.h"
#include "plcore/getypes.h"

class CBoard;
class CFruitLauncher;
class CCreatureManager;
class CTreeFolk;
class CInterface;
class CPacket;

enum ShotResult
{
    SHOT_NICE = 0,
    SHOT_SHIT = 1,
    SHOT_TIME_OVER = 2,
    SHOT_WORLD_TIME_OVER = 3,
    SHOT_BINGGO = 4,
    SHOT_FOUL = 5,
    SHOT_OUCH = 6
};

enum MatchState
{
    MATCH_MOVE = 1,
    MATCH_AIM = 2,
    MATCH_FLIGHT = 3,
    MATCH_DECISION = 4,
    MATCH_GAME_OVER = 5
};

// DirectInput key codes the match reads.
enum MatchKey
{
    MATCH_KEY_ESCAPE = 0x01,
    MATCH_KEY_1 = 0x02,
    MATCH_KEY_2 = 0x03,
    MATCH_KEY_3 = 0x04,
    MATCH_KEY_Q = 0x10,
    MATCH_KEY_W = 0x11,
    MATCH_KEY_E = 0x12,
    MATCH_KEY_R = 0x13,
    MATCH_KEY_A = 0x1E,
    MATCH_KEY_D = 0x20,
    MATCH_KEY_F1 = 0x3B,
    MATCH_KEY_F2 = 0x3C,
    MATCH_KEY_LEFT = 0xCB,
    MATCH_KEY_RIGHT = 0xCD
};

class CGameScene : public CScene, public CSingleton<CGameScene>
{
public:
    enum
    {
        MAX_PLAYERS = 4
    };

    CGameScene();
    ~CGameScene() override = default;

    void OnKey(int state, int key) override;
    void OnMouse(int dx, int dy, int dz, DWORD buttons) override;
    // A map the board refuses or a player count outside 1..4 is reported
    // and sends the game back to the room; the match is then left half
    // built, which Update, Render and Release cope with.
    bool Init() override;
    void Release() override;
    void Update() override;
    void Render() override;

    // Called by the fruit when its flight ends.
    void SetShotResult(GeInt32 result) { iShotResult = result; }
    GeInt32 GetShotResult() const { return iShotResult; }

    GeInt32 GetMatchState() const { return iMatchState; }
    GeInt32 GetCameraMode() const { return iCameraMode; }
    GeInt32 GetTurn() const { return iTurn; }
    GeInt32 GetWinner() const { return iWinner; }
    GeReal GetTurnTime() const { return fTurnTime; }
    GeReal GetWorldTime() const { return fWorldTime; }
    GeReal GetWindDir() const { return fWindDir; }
    GeReal GetWindPower() const { return fWindPower; }
    GeReal GetElevation() const { return fElevation; }
    GeReal GetPower() const { return fPower; }
    GeReal GetAimYaw() const { return fAimYaw; }
    GeReal GetStateTime() const { return fStateTime; }
    bool IsStarted() const { return bStarted != 0; }
    CTreeFolk *GetCharacter(GeInt32 player) const;
    CTreeFolk *GetShownCharacter() const { return kMyCharacter; }
    CInterface *GetInterface() const { return kInterface; }
    CBoard *GetBoard() const { return kBoard; }
    CCreatureManager *GetCreatureManager() const { return kCreatureManager; }
    CFruitLauncher *GetFruitLauncher() const { return kFruitLauncher; }

private:
    void Logic();
    void PlacePlayers(GeInt32 count);
    void UpdateCamera();

    // Logic's steps before the state's own.
    void ShowEmoticons();
    void CheckTurnTime();
    void SetInterfaceValues();
    // The states' steps.
    void Move();
    void Aim();
    void Flight();
    void Decision();
    void GameOver();
    // The throw animation after the release, up to the fruit leaving the
    // hand.
    void ThrowAnimation(CTreeFolk *character);
    // The release, local or received: fixes the fruit, power and yaw of the
    // throw, starts its animation and plays the swing for the elevation.
    void ReleaseThrow(GeInt32 fruitKind, GeReal power, GeReal yaw);
    void BeginAiming();
    // The time-out decision of the turn player.
    void TimeOver();
    // Network play: the received messages of this step, then one by one.
    void HandlePackets();
    void HandlePacket(CPacket *packet);
    // The connection is gone (`unreadable`: closed by this game on a stream
    // it cannot cut): back to the title, which tells it, unless the match is
    // already over.
    void LoseConnection(bool unreadable);
    // Whether a message is acted on: none but the clock and emoticons once
    // the match is over, a relayed move only on another player's turn.
    bool TakesPacket(WORD id);
    bool FollowsRelayedMove(WORD id);
    // The reactions too long for the handler's switch: a relayed stand or
    // aim, throw, creature and emoticon.
    void FollowPlace(WORD id, CPacket *packet);
    void FollowThrow(CPacket *packet);
    void PlaceCreature(CPacket *packet);
    void ShowReceivedEmoticon(CPacket *packet);
    // Network play's sends; single play sends nothing.
    void SendToServer(const CPacket &packet) const;
    void SendId(WORD id) const;
    void SendOwnIndex(WORD id) const;
    void SendPosition(WORD id) const;
    void SendThrow() const;
    void SendEmoticon(GeInt32 emoticon) const;
    void RollWind();
    bool IsOwnTurn() const;
    bool IsNetworkPlay() const { return iPlayMode == CGameInfo::PLAY_NETWORK; }
    bool LocalSideWon() const;

    GeUInt8 bCameraKey[2];
    GeUInt8 bEmoticonKey[4];
    GeUInt8 bKeyA, bKeyD, bKeyLeft, bKeyRight;
    GeUInt8 bSlotKey[3];
    GeUInt8 bLeftButton, bRightButton;
    POINT ptAim;
    GeUInt8 bDragSet;
    POINT ptDrag;
    GeInt32 iMatchState;
    GeInt32 iPlayMode;
    GeUInt8 bStarted;
    GeInt32 iCameraMode;
    GeInt32 iShotResult;
    GeInt32 iPlayerCount;
    GeInt32 iTurn;
    CBoard *kBoard;
    CFruitLauncher *kFruitLauncher;
    CCreatureManager *kCreatureManager;
    CTreeFolk *kMyCharacter;
    CTreeFolk *kCharacter[MAX_PLAYERS];
    GeInt32 iMyIndex;
    CInterface *kInterface;
    GeReal fElevation;
    GeReal fElevationStep;
    GeUInt8 bDecision;
    GeReal fStateTime;
    GeReal fCameraTime;
    GeReal fTurnTime;
    GeReal fWindDir;
    GeReal fWindPower;
    GeUInt8 bThrow;
    GeReal fPower;
    GeReal fAimYaw;
    GeReal fThrowTime;
    GeReal fAimTime;
    GeInt32 iFruitKind;
    GeInt32 iWinner;
    GeReal fWorldTime;
    GeReal fFireTime;
    GeReal fEmoticonTime;
    GeUInt8 bOwnTurnRelayReported;
    GeUInt8 bOffSideReported;
};

#endif
