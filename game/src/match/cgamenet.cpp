// cgamenet.cpp - the match's side of network play: the messages it sends as
// the own player acts, and the reactions to what the server relays and
// decides, drained from the received queue at the start of every update
// step. Single play sends nothing and reads nothing.
#include "match/cgamescene.h"

#include <cstdio>

#include "base/application.h"
#include "base/cgameinfo.h"
#include "base/netnotice.h"
#include "effects/ceffect.h"
#include "match/cboard.h"
#include "match/ccreature.h"
#include "match/ccreaturemanager.h"
#include "match/ctreefolk.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"

namespace
{
const GeReal kEmoticonHeight = 120.0f;
const int kEmoticons = 4;

CClientSocket *ServerSocket()
{
    CNetClient *net = CSingleton<CNetClient>::GetInstance();
    return net ? net->GetSocket() : nullptr;
}

GeInt32 ReadInt(CPacket *packet)
{
    GeInt32 value = 0;
    packet->Read(&value, 4);
    return value;
}

GeReal ReadReal(CPacket *packet)
{
    GeReal value = 0.0f;
    packet->Read(&value, 4);
    return value;
}

void WriteInt(CPacket *packet, GeInt32 value) { packet->Write(&value, 4); }

// The relays of the turn player's walk, aim, throw and creature: they name
// no player, and act on whoever's turn it is. The time-out (311) is not one:
// the server may end a turn for its frozen player, whose own client must
// end it too.
bool IsRelayedMove(WORD id)
{
    switch (id)
    {
    case SC_STAND:
    case SC_WALK_LEFT:
    case SC_WALK_RIGHT:
    case SC_AIM:
    case SC_THROW:
    case SC_CREATURE: return true;
    default: return false;
    }
}

// The thrower's slot does not travel with its throw: a slot holding the
// thrown kind stands for it, so that after the refill every client holds
// the same kinds for the thrower and the hand shows the thrown kind.
void SelectSlotHolding(CTreeFolk *character, GeInt32 kind)
{
    for (GeInt32 n = 0; n < CTreeFolk::FRUIT_SLOTS; ++n)
    {
        if (character->GetFruitSlot(n) == kind)
        {
            character->SelectSlot(n);
            return;
        }
    }
}
void WriteReal(CPacket *packet, GeReal value) { packet->Write(&value, 4); }
} // namespace

void CGameScene::SendToServer(const CPacket &packet) const
{
    if (!IsNetworkPlay())
    {
        return;
    }
    // A failed send shows as a lost connection on the receive side.
    if (CClientSocket *socket = ServerSocket())
    {
        socket->Send(packet);
    }
}

void CGameScene::SendId(WORD id) const
{
    CPacket packet(id);
    SendToServer(packet);
}

void CGameScene::SendOwnIndex(WORD id) const
{
    CPacket packet(id);
    WriteInt(&packet, iMyIndex);
    SendToServer(packet);
}

void CGameScene::SendPosition(WORD id) const
{
    GeV3d at;
    kMyCharacter->GetPosition(&at);
    CPacket packet(id);
    WriteReal(&packet, at.x);
    WriteReal(&packet, at.z);
    SendToServer(packet);
}

void CGameScene::SendThrow() const
{
    CPacket thrown(CS_THROW);
    WriteInt(&thrown, iFruitKind);
    WriteReal(&thrown, fPower);
    WriteReal(&thrown, fElevation);
    WriteReal(&thrown, fAimYaw);
    SendToServer(thrown);
    // The first creature where this client saw it, so that the fruit meets
    // it alike everywhere.
    CCreature *creature = kCreatureManager ? kCreatureManager->GetCreature(0) : nullptr;
    CPacket place(CS_CREATURE);
    WriteReal(&place, creature ? creature->GetAngle() : 0.0f);
    WriteReal(&place, creature ? creature->GetWave() : 0.0f);
    SendToServer(place);
}

void CGameScene::SendEmoticon(GeInt32 emoticon) const
{
    CPacket packet(CS_EMOTICON);
    WriteInt(&packet, iMyIndex);
    WriteInt(&packet, emoticon);
    SendToServer(packet);
}

void CGameScene::HandlePackets()
{
    CNetClient *net = CSingleton<CNetClient>::GetInstance();
    if (net == nullptr)
    {
        return;
    }
    while (CPacket *packet = net->PopReceived())
    {
        if (net->IsConnectionLost(packet))
        {
            LoseConnection(net->IsStreamUnreadable(packet));
        }
        else if (kInterface && kMyCharacter)
        {
            HandlePacket(packet);
        }
        net->ReleasePacket(packet);
    }
}

// The server closes an ended match's connections once the slowest game it
// allows has reached its score screen; a slower game still plays its game
// over then. Once the match is over (the server's end by time, or a whole
// row) nothing more is wanted from the server: the close is the match's
// normal end, and the game over runs on to the score screen.
void CGameScene::LoseConnection(bool unreadable)
{
    if (iMatchState == MATCH_GAME_OVER)
    {
        return;
    }
    if (unreadable)
    {
        std::fprintf(stderr, "match: the server sent what this game cannot read; back to the title\n");
    }
    else
    {
        std::fprintf(stderr, "match: the connection to the server is lost; back to the title\n");
    }
    PostNetNotice(unreadable ? NET_NOTICE_UNREADABLE : NET_NOTICE_LOST);
    bStarted = 0;
    PostSceneChange(SCENE_TITLE);
}

bool CGameScene::FollowsRelayedMove(WORD id)
{
    if (!IsOwnTurn() && kCharacter[iTurn] != nullptr)
    {
        return true;
    }
    // On the own turn a relay would act for this player: a lone 305 aims,
    // and with no input throws at once. The server sends the turn player's
    // moves to the others only, so such a relay is dropped, and the first of
    // the match reported.
    if (!bOwnTurnRelayReported)
    {
        std::fprintf(stderr, "match: a relayed move (%u) came on this player's own turn; dropped\n", (unsigned)id);
        bOwnTurnRelayReported = 1;
    }
    return false;
}

bool CGameScene::TakesPacket(WORD id)
{
    // An ended match stays ended: the server may still end a departed
    // player's turn (311) in the very receive of its end by time, and acting
    // on that or any other turn message would play a turn no other client
    // plays. Only the clock and the others' emoticons still show.
    if (iMatchState == MATCH_GAME_OVER && id != SC_WORLD_TIME && id != SC_EMOTICON)
    {
        return false;
    }
    return !IsRelayedMove(id) || FollowsRelayedMove(id);
}

void CGameScene::HandlePacket(CPacket *packet)
{
    const WORD id = packet->GetId();
    if (!TakesPacket(id))
    {
        return;
    }
    switch (id)
    {
    case SC_MATCH_START:
    case SC_NEXT_TURN:
        bStarted = 1;
        fWindDir = ReadReal(packet);
        fWindPower = ReadReal(packet);
        break;
    case SC_STAND:
    case SC_AIM: FollowPlace(id, packet); break;
    case SC_WALK_LEFT: kCharacter[iTurn]->SetMoveState(CTreeFolk::MOVE_WALK_BACK); break;
    case SC_WALK_RIGHT: kCharacter[iTurn]->SetMoveState(CTreeFolk::MOVE_WALK_ON); break;
    case SC_THROW: FollowThrow(packet); break;
    case SC_TIME_OVER: TimeOver(); break;
    case SC_CREATURE: PlaceCreature(packet); break;
    case SC_WORLD_TIME: fWorldTime = ReadReal(packet); break;
    case SC_MATCH_OVER:
        // The game over runs whatever the turn's state: an end before the
        // first wind, or while a turn end waits for the next, would
        // otherwise stand still for good.
        bStarted = 1;
        iWinner = kBoard->CountWinner();
        fStateTime = 50.0f;
        iMatchState = MATCH_GAME_OVER;
        iShotResult = SHOT_WORLD_TIME_OVER;
        break;
    case SC_EMOTICON: ShowReceivedEmoticon(packet); break;
    default: break;
    }
}

void CGameScene::FollowPlace(WORD id, CPacket *packet)
{
    const GeReal x = ReadReal(packet);
    const GeReal z = ReadReal(packet);
    CTreeFolk *turnCharacter = kCharacter[iTurn];
    // A position off the turn player's side would plant from above the
    // board, and one past the turn's walk from anywhere on it: the server
    // relays neither, and neither is taken.
    if (!turnCharacter->CanReach(x, z))
    {
        if (!bOffSideReported)
        {
            std::fprintf(stderr, "match: a relayed position (%u) lies off player %d's side or past its walk; dropped\n",
                         (unsigned)id, (int)iTurn);
            bOffSideReported = 1;
        }
        return;
    }
    if (id == SC_STAND)
    {
        turnCharacter->StandAt(x, z);
        turnCharacter->SetMoveState(CTreeFolk::MOVE_IDLE);
    }
    else
    {
        turnCharacter->KnownAt(x, z);
        BeginAiming();
    }
}

void CGameScene::FollowThrow(CPacket *packet)
{
    const GeInt32 fruitKind = ReadInt(packet);
    SelectSlotHolding(kCharacter[iTurn], fruitKind);
    const GeReal power = ReadReal(packet);
    fElevation = ReadReal(packet);
    const GeReal yaw = ReadReal(packet);
    ReleaseThrow(fruitKind, power, yaw);
}

void CGameScene::PlaceCreature(CPacket *packet)
{
    const GeReal angle = ReadReal(packet);
    const GeReal wave = ReadReal(packet);
    if (CCreature *creature = kCreatureManager->GetCreature(0))
    {
        creature->SetAngle(angle);
        creature->SetWave(wave);
    }
}

void CGameScene::ShowReceivedEmoticon(CPacket *packet)
{
    const GeInt32 player = ReadInt(packet);
    const GeInt32 emoticon = ReadInt(packet);
    // Only a player of this match with a character shows anything.
    if (player < 0 || player >= iPlayerCount || kCharacter[player] == nullptr || emoticon < 0 ||
        emoticon >= kEmoticons)
    {
        return;
    }
    GeV3d at;
    kCharacter[player]->GetPosition(&at);
    if (CEffectManager *effects = CSingleton<CEffectManager>::GetInstance())
    {
        effects->AddEffect(EFFECT_HI + emoticon, at.x, at.y + kEmoticonHeight, at.z);
    }
}
