// matchnet_test.cpp - the match in network play: what it sends to a loopback
// server end as the own player acts, and how it follows the server's
// messages injected into the received queue (relayed moves, winds, the match
// clock, the end by time, others' emoticons, a lost connection).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/netnotice.h"
#include "boarddigest.h"
#include "droppable.h"
#include "match/cboard.h"
#include "match/ccreature.h"
#include "match/ccreaturemanager.h"
#include "match/cfruit.h"
#include "match/cfruitlauncher.h"
#include "match/ctile.h"
#include "match/ctreefolk.h"
#include "matchbot.h"
#include "matchfixture.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"
#include "netinject.h"
#include "support/loopbackpeer.h"

namespace
{
int32_t Bits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class MatchNetTest : public MatchSceneTest
{
protected:
    void SetUp() override
    {
        MatchSceneTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        info->SetPlayMode(0);
        ConnectClient(peer, &net);
    }
    void TearDown() override
    {
        ReleaseScene();
        if (net)
        {
            net->Shutdown();
            delete net;
        }
        WinsockTestReset();
        MatchSceneTest::TearDown();
    }

    // Starts the match as player `own` and lets the server's 201 in.
    void Start(GeInt32 own, bool begin = true)
    {
        info->SetOwnIndex(own);
        ASSERT_TRUE(scene->Init());
        started = true;
        ASSERT_EQ(peer.Read(8), Frame(CS_MATCH_READY, Fields({own})));
        if (begin)
        {
            Inject({Frame(SC_MATCH_START, Fields({Bits(90.0f), Bits(1.0f)}))});
            Step();
        }
    }
    // The messages enter the queue as one receive would put them.
    void Inject(const std::vector<std::vector<uint8_t>> &messages) { InjectReceived(net, messages); }
    std::vector<uint8_t> Position(WORD id, CTreeFolk *character)
    {
        GeV3d at;
        character->GetPosition(&at);
        return Frame(id, Fields({Bits(at.x), Bits(at.z)}));
    }
    // Where the first creature and the flying fruit are after each step,
    // until the fruit is gone; `late` arrives before the second step.
    std::vector<GeV3d> FollowTheFlight(const std::vector<uint8_t> &late = {})
    {
        std::vector<GeV3d> track;
        bool flown = false;
        for (int i = 0; i < 600; ++i)
        {
            if (i == 1 && !late.empty())
            {
                Inject({late});
            }
            Step();
            GeV3d at;
            scene->GetCreatureManager()->GetCreature(0)->GetPosition(&at);
            track.push_back(at);
            CFruit *fruit = scene->GetFruitLauncher()->GetFruit();
            if (fruit == nullptr && flown)
            {
                return track;
            }
            flown = flown || fruit != nullptr;
            if (fruit)
            {
                fruit->GetPosition(&at);
                track.push_back(at);
            }
        }
        ADD_FAILURE() << "the fruit never landed";
        return track;
    }

    // The scripted player's own turn as player 0, step by step, until it
    // has thrown or its time has run out.
    void PlayScriptedTurn(MatchBot *bot)
    {
        BotInput held;
        int step = 0;
        for (; step < 700 && scene->GetMatchState() <= MATCH_AIM; ++step)
        {
            const BotInput next = bot->Next(*scene, 0);
            for (int key : {held.walkKey, held.emoticonKey})
            {
                if (key && key != next.walkKey && key != next.emoticonKey)
                    scene->OnKey(KEY_RELEASED, key);
            }
            for (int key : {next.walkKey, next.emoticonKey})
            {
                if (key)
                    scene->OnKey(KEY_PRESSED, key);
            }
            if (next.cursorX != held.cursorX || next.cursorY != held.cursorY || step == 0)
                MoveCursor(next.cursorX, next.cursorY);
            scene->OnMouse(0, 0, 0, next.leftButton ? 0x80 : 0);
            held = next;
            Step();
            players->Update();
        }
        EXPECT_LT(step, 700);
    }

    // A connection to the server end again when the last match's was closed.
    void Reconnect()
    {
        if (!net->GetSocket()->IsConnected())
        {
            ASSERT_TRUE(net->GetSocket()->Connect("127.0.0.1", peer.Port()));
            ASSERT_TRUE(peer.Accept());
            ASSERT_EQ(peer.Read(4), Frame(CS_HELLO));
        }
    }
    // The server closes the connection; back once this game has seen it go.
    void CloseFromTheServer()
    {
        peer.CloseClient();
        for (int i = 0; i < 300 && net->GetSocket()->IsConnected(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(net->GetSocket()->IsConnected());
    }
    // Steps until the server's end by time, written to this game, is taken.
    void StepToTheGameOver()
    {
        for (int steps = 0; steps < 300 && scene->GetMatchState() != MATCH_GAME_OVER; ++steps)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step();
        }
        ASSERT_EQ(scene->GetMatchState(), MATCH_GAME_OVER);
    }
    // Steps the game over on to the score screen, the server closing the
    // connection before its step `closeAfter` (none for 0): the game over's
    // steps, the one that took the end included, and what the match said.
    int StepToTheScoreScreen(int closeAfter, std::string *said)
    {
        testing::internal::CaptureStderr();
        int gameOverSteps = 1;
        for (; gameOverSteps < 600 && Scenes().empty(); ++gameOverSteps)
        {
            if (gameOverSteps == closeAfter)
            {
                CloseFromTheServer();
            }
            Step();
        }
        *said = testing::internal::GetCapturedStderr();
        return gameOverSteps;
    }
    // Each match is a scene of its own, as the game makes it.
    void NextMatch()
    {
        recorder.ids.clear();
        ReleaseScene();
        delete scene;
        scene = new CGameScene();
    }

    LoopbackPeer peer;
    CNetClient *net = nullptr;
};

TEST_F(MatchNetTest, TheMatchWaitsForTheFirstWindAfterAnnouncingItself)
{
    Start(1, false);
    Step(3);
    EXPECT_FALSE(scene->IsStarted());
    EXPECT_EQ(scene->GetWorldTime(), 0.0f);
    EXPECT_TRUE(peer.Quiet(100));
    Inject({Frame(SC_MATCH_START, Fields({Bits(45.0f), Bits(2.5f)}))});
    Step();
    EXPECT_TRUE(scene->IsStarted());
    EXPECT_EQ(scene->GetWindDir(), 45.0f);
    EXPECT_EQ(scene->GetWindPower(), 2.5f);
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
}

TEST_F(MatchNetTest, AStartAndANextWindInOneStepLeaveTheLaterWind)
{
    Start(1, false);
    Inject({Frame(SC_MATCH_START, Fields({Bits(45.0f), Bits(2.5f)})),
            Frame(SC_NEXT_TURN, Fields({Bits(300.0f), Bits(0.5f)}))});
    Step();
    EXPECT_TRUE(scene->IsStarted());
    EXPECT_EQ(scene->GetWindDir(), 300.0f);
    EXPECT_EQ(scene->GetWindPower(), 0.5f);
}

TEST_F(MatchNetTest, TheOwnTurnSendsStandingWalkingAimingAndTheThrow)
{
    Start(0);
    CTreeFolk *own = scene->GetCharacter(0);
    // The step after the start stood still.
    EXPECT_EQ(peer.Read(12), Position(CS_STAND, own));
    scene->OnKey(KEY_PRESSED, MATCH_KEY_A);
    Step();
    EXPECT_EQ(peer.Read(4), Frame(CS_WALK_LEFT));
    scene->OnKey(KEY_RELEASED, MATCH_KEY_A);
    scene->OnKey(KEY_PRESSED, MATCH_KEY_RIGHT);
    Step();
    EXPECT_EQ(peer.Read(4), Frame(CS_WALK_RIGHT));
    scene->OnKey(KEY_RELEASED, MATCH_KEY_RIGHT);
    Step();
    EXPECT_EQ(peer.Read(12), Position(CS_STAND, own));
    // No allowance left: no walking and nothing sent.
    own->SetStep(0.0f);
    Step();
    EXPECT_TRUE(peer.Quiet(100));
    // The press begins aiming where the character stands.
    scene->OnMouse(0, 0, 0, 0x80);
    Step();
    EXPECT_EQ(scene->GetMatchState(), MATCH_AIM);
    EXPECT_EQ(peer.Read(12), Position(CS_AIM, own));
    // The release one step later: no drag, so power 0 and yaw -90 at an
    // elevation of one swing step.
    const GeInt32 kind = own->GetSelectedFruit();
    CCreature *creature = scene->GetCreatureManager()->GetCreature(0);
    ASSERT_NE(creature, nullptr);
    scene->OnMouse(0, 0, 0, 0);
    Step();
    EXPECT_EQ(peer.Read(20), Frame(CS_THROW, Fields({kind, Bits(0.0f), Bits(1.5f), Bits(-90.0f)})));
    EXPECT_EQ(peer.Read(12), Frame(CS_CREATURE, Fields({Bits(creature->GetAngle()), Bits(creature->GetWave())})));
}

TEST_F(MatchNetTest, AimingBegunWhileWalkingStartsWhereTheOthersAreTold)
{
    Start(0);
    CTreeFolk *own = scene->GetCharacter(0);
    EXPECT_EQ(peer.Read(12), Position(CS_STAND, own));
    scene->OnKey(KEY_PRESSED, MATCH_KEY_A);
    scene->OnMouse(0, 0, 0, 0x80);
    Step();
    players->Update();
    EXPECT_EQ(peer.Read(4), Frame(CS_WALK_LEFT));
    EXPECT_EQ(peer.Read(12), Position(CS_AIM, own));
}

TEST_F(MatchNetTest, AnotherPlayersThrowRefillsASlotThatHeldTheThrownKind)
{
    Start(1);
    CTreeFolk *turn = scene->GetCharacter(0);
    turn->SetFruitSlot(1, FRUIT_STONE);
    turn->SetFruitSlot(2, FRUIT_ABSORB);
    Inject({Frame(SC_AIM, Fields({Bits(0.0f), Bits(360.0f)}))});
    Step();
    Inject({Frame(SC_THROW, Fields({FRUIT_ABSORB, Bits(10.0f), Bits(10.0f), Bits(0.0f)}))});
    Step();
    EXPECT_EQ(turn->GetSelectedSlot(), 2);
    for (int i = 0; i < 40 && scene->GetMatchState() != MATCH_FLIGHT; ++i)
    {
        Step();
    }
    ASSERT_EQ(scene->GetMatchState(), MATCH_FLIGHT);
    EXPECT_EQ(turn->GetFruitSlot(0), FRUIT_NORMAL);
    EXPECT_EQ(turn->GetFruitSlot(1), FRUIT_STONE);
}

TEST_F(MatchNetTest, TheOwnTimeOutSendsItAndTheTurnEndWaitsForTheNextWind)
{
    Start(0);
    scene->GetCharacter(0)->SetStep(0.0f);
    EXPECT_EQ(peer.Read(12), Position(CS_STAND, scene->GetCharacter(0)));
    Step(600);
    EXPECT_TRUE(peer.Quiet(50));
    Step();
    EXPECT_EQ(scene->GetMatchState(), MATCH_DECISION);
    EXPECT_EQ(scene->GetShotResult(), SHOT_TIME_OVER);
    EXPECT_EQ(peer.Read(4), Frame(CS_TIME_OVER));
    // The server's 311 reaches the sender too: the countdown starts again.
    Step(5);
    EXPECT_LT(scene->GetStateTime(), 9.5f);
    Inject({Frame(SC_TIME_OVER)});
    Step();
    EXPECT_FLOAT_EQ(scene->GetStateTime(), 9.9f);
    Step(95);
    EXPECT_EQ(scene->GetMatchState(), MATCH_DECISION);
    for (int i = 0; i < 10 && scene->GetMatchState() == MATCH_DECISION; ++i)
    {
        Step();
    }
    EXPECT_EQ(peer.Read(8), Frame(CS_TURN_END, Fields({0})));
    EXPECT_FALSE(scene->IsStarted());
    EXPECT_EQ(scene->GetTurn(), 1);
    Step(5);
    EXPECT_TRUE(peer.Quiet(50));
    Inject({Frame(SC_NEXT_TURN, Fields({Bits(10.0f), Bits(0.25f)}))});
    Step();
    EXPECT_TRUE(scene->IsStarted());
    EXPECT_EQ(scene->GetWindDir(), 10.0f);
    EXPECT_EQ(scene->GetWindPower(), 0.25f);
}

TEST_F(MatchNetTest, AnotherPlayersMovesFollowTheRelays)
{
    Start(1);
    CTreeFolk *turn = scene->GetCharacter(0);
    Inject({Frame(SC_WALK_LEFT)});
    Step();
    EXPECT_EQ(turn->GetMoveState(), CTreeFolk::MOVE_WALK_BACK);
    Inject({Frame(SC_WALK_RIGHT)});
    Step();
    EXPECT_EQ(turn->GetMoveState(), CTreeFolk::MOVE_WALK_ON);
    Inject({Frame(SC_STAND, Fields({Bits(12.0f), Bits(360.0f)}))});
    Step();
    GeV3d at;
    turn->GetPosition(&at);
    EXPECT_EQ(at.x, 12.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 360.0f);
    EXPECT_EQ(turn->GetMoveState(), CTreeFolk::MOVE_IDLE);
    Inject({Frame(SC_AIM, Fields({Bits(-5.0f), Bits(360.0f)}))});
    Step();
    EXPECT_EQ(scene->GetMatchState(), MATCH_AIM);
    EXPECT_EQ(scene->GetElevation(), 1.5f); // aiming began at 0 and swung once
    turn->GetPosition(&at);
    EXPECT_EQ(at.x, -5.0f);
    EXPECT_EQ(at.z, 360.0f);
    StopSounds();
    Inject({Frame(SC_THROW, Fields({2, Bits(80.0f), Bits(70.0f), Bits(-10.0f)}))});
    Step();
    EXPECT_TRUE(Playing(10));
    EXPECT_EQ(scene->GetPower(), 80.0f);
    EXPECT_EQ(scene->GetElevation(), 70.0f);
    EXPECT_EQ(scene->GetAimYaw(), -10.0f);
    EXPECT_EQ(turn->GetMoveState(), CTreeFolk::MOVE_THROW_HIGH);
    // Following another player's turn sends nothing.
    EXPECT_TRUE(peer.Quiet(100));
}

// The server relays the turn player's moves to the others only. A relay on
// the own turn would act for this player (a lone 305 aims, and with no
// input throws at once): each is dropped, and the first one reported.
TEST_F(MatchNetTest, RelayedMovesOnTheOwnTurnAreDroppedAndReportedOnce)
{
    Start(0);
    CTreeFolk *own = scene->GetCharacter(0);
    own->SetStep(0.0f);
    EXPECT_EQ(peer.Read(12), Position(CS_STAND, own));
    GeV3d before;
    own->GetPosition(&before);
    CCreature *creature = scene->GetCreatureManager()->GetCreature(0);
    const GeReal angle = creature->GetAngle();
    testing::internal::CaptureStderr();
    Inject({Frame(SC_STAND, Fields({Bits(12.0f), Bits(360.0f)})), Frame(SC_WALK_LEFT), Frame(SC_WALK_RIGHT),
            Frame(SC_AIM, Fields({Bits(-5.0f), Bits(360.0f)})),
            Frame(SC_THROW, Fields({2, Bits(80.0f), Bits(70.0f), Bits(-10.0f)})),
            Frame(SC_CREATURE, Fields({Bits(123.0f), Bits(45.0f)}))});
    Step();
    EXPECT_FLOAT_EQ(creature->GetAngle(), angle + 0.5f); // circling on from where it was
    Inject({Frame(SC_AIM, Fields({Bits(-5.0f), Bits(360.0f)}))});
    Step(40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "match: a relayed move (299) came on this player's own turn; dropped\n");
    EXPECT_EQ(scene->GetMatchState(), MATCH_MOVE);
    EXPECT_EQ(own->GetMoveState(), CTreeFolk::MOVE_IDLE);
    GeV3d at;
    own->GetPosition(&at);
    EXPECT_EQ(at.x, before.x);
    EXPECT_EQ(at.z, before.z);
    EXPECT_TRUE(scene->GetFruitLauncher()->IsEmpty());
    EXPECT_TRUE(peer.Quiet(100)); // no throw went out
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
}

// A place off the turn player's side would let it plant from above the
// board, and one past the turn's walk would let it throw from anywhere on
// its side: the server relays neither, and the match takes neither.
TEST_F(MatchNetTest, ARelayedPlaceOffTheSideOrPastTheWalkIsDroppedAndReportedOnce)
{
    Start(1);
    CTreeFolk *turn = scene->GetCharacter(0);
    testing::internal::CaptureStderr();
    // Above the middle tile, above the board's edge, on player 1's side,
    // past the corner of player 0's; then its corners and a step short of
    // them, on its side but past the 199 units a turn walks from its middle.
    Inject({Frame(SC_STAND, Fields({Bits(0.0f), Bits(0.0f)})), Frame(SC_AIM, Fields({Bits(0.0f), Bits(290.0f)})),
            Frame(SC_STAND, Fields({Bits(0.0f), Bits(-360.0f)})),
            Frame(SC_AIM, Fields({Bits(361.0f), Bits(360.0f)})), Frame(SC_AIM, Fields({Bits(360.0f), Bits(360.0f)})),
            Frame(SC_STAND, Fields({Bits(-360.0f), Bits(360.0f)})),
            Frame(SC_AIM, Fields({Bits(200.0f), Bits(360.0f)}))});
    Step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "match: a relayed position (299) lies off player 0's side or past its walk; dropped\n");
    EXPECT_EQ(scene->GetMatchState(), MATCH_MOVE);
    GeV3d at;
    turn->GetPosition(&at);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.z, 360.0f);
    // The whole walk either way is on it, counted from where the turn began.
    Inject({Frame(SC_STAND, Fields({Bits(199.0f), Bits(360.0f)}))});
    Step();
    turn->GetPosition(&at);
    EXPECT_EQ(at.x, 199.0f);
    Inject({Frame(SC_AIM, Fields({Bits(-199.0f), Bits(360.0f)}))});
    Step();
    EXPECT_EQ(scene->GetMatchState(), MATCH_AIM);
    turn->GetPosition(&at);
    EXPECT_EQ(at.x, -199.0f);
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
}

// Every game counts a turn's walk from where every game last knew the turn
// player to stand (its side's middle, or its last aim), whatever stands and
// walk steps it heard, which a lagging game may miss: a hundred steps right
// and a stand there, or nothing heard, and the walker's next turn after one
// without an aim reaches two turns' walk from the middle alike.
TEST_F(MatchNetTest, TheNextTurnsWalkCountsFromWhereEveryGameLastKnewThePlayer)
{
    for (bool heard : {true, false})
    {
        SCOPED_TRACE(heard);
        Start(1);
        CTreeFolk *walker = scene->GetCharacter(0);
        GeV3d at;
        if (heard)
        {
            for (int i = 0; i < 100; ++i)
            {
                Inject({Frame(SC_WALK_RIGHT)});
                Step();
                players->Update();
            }
            walker->GetPosition(&at);
            Inject({Frame(SC_STAND, Fields({Bits(at.x), Bits(at.z)}))});
        }
        Inject({Frame(SC_TIME_OVER)});
        Step(120);
        EXPECT_EQ(peer.Read(8), Frame(CS_TURN_END, Fields({1})));
        // This player's own turn runs out; then the walker's begins.
        Inject({Frame(SC_NEXT_TURN, Fields({Bits(10.0f), Bits(0.25f)}))});
        scene->GetCharacter(1)->SetStep(0.0f);
        Step(720);
        EXPECT_EQ(peer.Read(4), Frame(CS_TIME_OVER));
        EXPECT_EQ(peer.Read(8), Frame(CS_TURN_END, Fields({1})));
        EXPECT_EQ(scene->GetTurn(), 0);
        testing::internal::CaptureStderr();
        Inject({Frame(SC_NEXT_TURN, Fields({Bits(10.0f), Bits(0.25f)})),
                Frame(SC_STAND, Fields({Bits(-300.0f), Bits(360.0f)})),
                Frame(SC_STAND, Fields({Bits(300.0f), Bits(360.0f)}))});
        Step();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("match:"), std::string::npos) << said;
        walker->GetPosition(&at);
        EXPECT_EQ(at.x, 300.0f);
        scene->Release();
        started = false;
    }
}

TEST_F(MatchNetTest, AWalkEndsAtTheCornerOfTheSideForTheWalkerAndTheOthers)
{
    // The walker's own match last: what it sends piles up unread.
    for (GeInt32 own : {1, 0})
    {
        SCOPED_TRACE(own);
        Start(own);
        CTreeFolk *walker = scene->GetCharacter(0);
        walker->SetPosition(355.0f, 0.0f, 360.0f);
        if (own == 0)
        {
            scene->OnKey(KEY_PRESSED, MATCH_KEY_D);
        }
        else
        {
            Inject({Frame(SC_WALK_RIGHT)});
        }
        for (int i = 0; i < 20; ++i)
        {
            Step();
            players->Update();
        }
        GeV3d at;
        walker->GetPosition(&at);
        EXPECT_EQ(at.x, 360.0f);
        EXPECT_EQ(at.z, 360.0f);
        scene->OnKey(KEY_RELEASED, MATCH_KEY_D);
        scene->Release();
        started = false;
    }
}

TEST_F(MatchNetTest, AThrowBelowSixtyDegreesSwingsLow)
{
    Start(1);
    StopSounds();
    Inject({Frame(SC_THROW, Fields({1, Bits(50.0f), Bits(59.5f), Bits(0.0f)}))});
    Step();
    EXPECT_TRUE(Playing(9));
    EXPECT_FALSE(Playing(10));
}

TEST_F(MatchNetTest, LateMessagesApplyAsTheyStand)
{
    Start(1);
    // Aiming, then a low throw that leaves the hand after some 26 steps.
    Inject({Frame(SC_AIM, Fields({Bits(0.0f), Bits(360.0f)}))});
    Step();
    Inject({Frame(SC_THROW, Fields({1, Bits(10.0f), Bits(10.0f), Bits(0.0f)}))});
    for (int i = 0; i < 40 && scene->GetMatchState() != MATCH_FLIGHT; ++i)
    {
        Step();
    }
    ASSERT_EQ(scene->GetMatchState(), MATCH_FLIGHT);
    ASSERT_FALSE(scene->GetFruitLauncher()->IsEmpty());
    // The time-out during the flight starts the decision with the fruit
    // still flying.
    Inject({Frame(SC_TIME_OVER)});
    Step();
    EXPECT_EQ(scene->GetMatchState(), MATCH_DECISION);
    EXPECT_EQ(CountEffects(EFFECT_TIME_OVER), 1);
    // The end by time after the decision's picture: no game-over pictures.
    Inject({Frame(SC_MATCH_OVER)});
    Step();
    EXPECT_EQ(scene->GetMatchState(), MATCH_GAME_OVER);
    EXPECT_EQ(CountEffects(EFFECT_WORLD_TIME_OVER), 0);
}

// The server ends a departed player's turn (311) as soon as that player
// leaves, which can put it in the same receive as the last wind and the end
// by time when this client runs late; nothing after the end, in that step
// or later, plays another turn on this client alone.
TEST_F(MatchNetTest, TheEndByTimeStaysTheEndWhateverFollowsIt)
{
    Start(1);
    Inject({Frame(SC_NEXT_TURN, Fields({Bits(63.0f), Bits(1.5f)})), Frame(SC_MATCH_OVER), Frame(SC_TIME_OVER)});
    Step();
    ASSERT_EQ(scene->GetMatchState(), MATCH_GAME_OVER);
    EXPECT_EQ(scene->GetShotResult(), SHOT_WORLD_TIME_OVER);
    EXPECT_FLOAT_EQ(scene->GetStateTime(), 49.9f);
    const GeInt32 winner = scene->GetWinner();
    const std::vector<std::vector<uint8_t>> late[] = {
        {Frame(SC_TIME_OVER)},
        {Frame(SC_AIM, Fields({Bits(0.0f), Bits(360.0f)}))},
        {Frame(SC_THROW, Fields({1, Bits(10.0f), Bits(10.0f), Bits(0.0f)})),
         Frame(SC_CREATURE, Fields({Bits(1.0f), Bits(0.5f)}))},
        {Frame(SC_NEXT_TURN, Fields({Bits(10.0f), Bits(0.25f)})), Frame(SC_MATCH_OVER)},
        {Frame(SC_STAND, Fields({Bits(40.0f), Bits(360.0f)})), Frame(SC_WALK_LEFT)},
    };
    GeReal stateTime = 49.9f;
    for (const std::vector<std::vector<uint8_t>> &messages : late)
    {
        SCOPED_TRACE(messages.size());
        Inject(messages);
        Step();
        stateTime -= 0.1f;
        EXPECT_EQ(scene->GetMatchState(), MATCH_GAME_OVER);
        EXPECT_EQ(scene->GetShotResult(), SHOT_WORLD_TIME_OVER);
        EXPECT_FLOAT_EQ(scene->GetStateTime(), stateTime);
        EXPECT_EQ(scene->GetWinner(), winner);
        EXPECT_EQ(scene->GetWindDir(), 63.0f);
        EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
    }
    // The clock and the others' emoticons still show.
    Inject({Frame(SC_WORLD_TIME, Fields({Bits(3000.0f)})), Frame(SC_EMOTICON, Fields({0, 1}))});
    Step();
    EXPECT_FLOAT_EQ(scene->GetWorldTime(), 3000.1f);
    EXPECT_EQ(CountEffects(EFFECT_HI + 1), 1);
    // The game-over countdown runs out into the score screen in its 501st
    // step, as it would have without the late messages; no turn end went to
    // the server.
    Step(493);
    EXPECT_TRUE(Scenes().empty());
    Step();
    EXPECT_EQ(Scenes(), std::vector<int>{SCENE_SCORE});
    EXPECT_TRUE(peer.Quiet(50));
}

// The longest throw, power 100 straight up: its high throw leaves the hand
// after 165 steps, it flies 430 and its decision lasts 150, so that every
// game sends its 308 745 steps after the throw's relay. The test server's
// wait for the 308s after a throw (flightMs and owedMs, a minute) covers
// them in a game that runs 12.5 steps a second.
TEST_F(MatchNetTest, TheLongestThrowsTurnEndsSevenHundredFortyFiveStepsAfterIt)
{
    Start(1);
    Inject({Frame(SC_AIM, Fields({Bits(0.0f), Bits(360.0f)}))});
    Step();
    CCreature *creature = scene->GetCreatureManager()->GetCreature(0);
    Inject({Frame(SC_THROW, Fields({FRUIT_NORMAL, Bits(100.0f), Bits(90.0f), Bits(0.0f)})),
            Frame(SC_CREATURE, Fields({Bits(creature->GetAngle()), Bits(creature->GetWave())}))});
    int steps = 1;
    for (Step(); scene->IsStarted() && steps < 2000; Step())
    {
        ++steps;
    }
    EXPECT_EQ(steps, 745);
    EXPECT_EQ(peer.Read(8), Frame(CS_TURN_END, Fields({1})));
}

TEST_F(MatchNetTest, TheCreatureTakesTheThrowersPlace)
{
    Start(1, false);
    Inject({Frame(SC_CREATURE, Fields({Bits(123.0f), Bits(45.0f)}))});
    Step();
    CCreature *creature = scene->GetCreatureManager()->GetCreature(0);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->GetAngle(), 123.0f);
    EXPECT_EQ(creature->GetWave(), 45.0f);
}

// A relayed message: the server's id is the sender's plus one.
std::vector<uint8_t> Relayed(std::vector<uint8_t> frame)
{
    frame[2] = (uint8_t)(frame[2] + 1);
    return frame;
}

TEST_F(MatchNetTest, AThrowAndTheCreatureArrivingInOneStepFlyAsTheThrowerSawThem)
{
    // The thrower's own match: the creature circles for a while, then a
    // dragged throw after five swing steps hits it.
    Start(0);
    CTreeFolk *thrower = scene->GetCharacter(0);
    thrower->SetStep(0.0f);
    EXPECT_EQ(peer.Read(12), Position(CS_STAND, thrower));
    Step(40);
    MoveCursor(400, 200);
    scene->OnMouse(0, 0, 0, 0x80);
    Step();
    const std::vector<uint8_t> aim = peer.Read(12);
    ASSERT_EQ(aim, Position(CS_AIM, thrower));
    Step(4);
    MoveCursor(320, 340);
    scene->OnMouse(0, 0, 0, 0);
    Step();
    const std::vector<uint8_t> thrown = peer.Read(20);
    const std::vector<uint8_t> creature = peer.Read(12);
    ASSERT_EQ(thrown.size(), 20u);
    ASSERT_EQ(creature.size(), 12u);
    const std::vector<GeV3d> seen = FollowTheFlight();
    ASSERT_EQ(scene->GetShotResult(), SHOT_OUCH);
    scene->Release();
    started = false;

    // Another client follows from the relays, its own creature elsewhere on
    // its circle. 313 one step after 307 leaves the creature one step behind.
    for (bool together : {true, false})
    {
        SCOPED_TRACE(together);
        Start(1);
        Step(together ? 11 : 140);
        Inject({Relayed(aim)});
        Step(3);
        if (together)
        {
            Inject({Relayed(thrown), Relayed(creature)});
        }
        else
        {
            Inject({Relayed(thrown)});
        }
        const std::vector<GeV3d> followed = FollowTheFlight(together ? std::vector<uint8_t>() : Relayed(creature));
        bool same = followed.size() == seen.size();
        for (size_t i = 0; same && i < followed.size(); ++i)
        {
            same = followed[i].x == seen[i].x && followed[i].y == seen[i].y && followed[i].z == seen[i].z;
        }
        EXPECT_EQ(same, together);
        if (together)
        {
            EXPECT_EQ(scene->GetShotResult(), SHOT_OUCH);
        }
        scene->Release();
        started = false;
    }
}

TEST_F(MatchNetTest, TheTurnEndLineHoldsTheBoardAndEachPlayersFruitKinds)
{
    Start(1);
    CBoard *board = scene->GetBoard();
    board->GetTile(0, 0)->Take(0, 0, 0);
    board->GetTile(1, 0)->Take(1, 0, 1);
    board->GetTile(2, 2)->Take(1, 0, 0);
    board->GetTile(4, 4)->Take(0, 0, 0);
    board->GetTile(4, 4)->Take(1, 1, 0);
    scene->GetCharacter(0)->SetFruitSlot(0, FRUIT_STONE);
    EXPECT_EQ(BoardDigest(*scene), "turn 0 state 1 shot 0 winner 0 wind 90.00 1.00 tiles "
                                   "0tst.-.-.-/.-.-.-.-.-/.-.-1S.-.-/.-.-.-.-.-/.-.-.-.-1t"
                                   " p0 1 tiles fruit 014 p1 2 tiles fruit 111");
    // The other player's time-out: its decision's end is the turn's end,
    // seen once.
    TurnEndWatch watch;
    Inject({Frame(SC_TIME_OVER)});
    int ends = 0, step = 0;
    for (; step < 150; ++step)
    {
        Step();
        ends += watch.Ended(*scene) ? 1 : 0;
        if (ends == 1 && scene->GetMatchState() == MATCH_MOVE && !scene->IsStarted())
        {
            break;
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(step, 99);
    EXPECT_EQ(scene->GetTurn(), 1);
    EXPECT_EQ(BoardDigest(*scene).substr(0, 21), "turn 1 state 1 shot 2");
}

TEST_F(MatchNetTest, TheScriptedPlayerThrowsOrLetsItsTurnRunOut)
{
    int throws = 0, timeOuts = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        // What the player sends piles up unread at the server end.
        info->SetOwnIndex(0);
        ASSERT_TRUE(scene->Init());
        started = true;
        Inject({Frame(SC_MATCH_START, Fields({Bits(90.0f), Bits(1.0f)}))});
        MatchBot bot(seed);
        PlayScriptedTurn(&bot);
        throws += scene->GetMatchState() == MATCH_FLIGHT ? 1 : 0;
        timeOuts += scene->GetMatchState() == MATCH_DECISION && scene->GetShotResult() == SHOT_TIME_OVER ? 1 : 0;
        scene->Release();
        started = false;
    }
    EXPECT_GT(throws, 6);
    EXPECT_GE(timeOuts, 1);
    EXPECT_EQ(throws + timeOuts, 12);
}

// The scripted player aims at the board, so that network matches between
// such players fill it: in calm air and in the strongest winds the server
// sends, hardly a throw comes down off the board.
TEST_F(MatchNetTest, TheScriptedPlayersThrowsLandOnTheBoard)
{
    const float winds[][2] = {{0.0f, 0.0f}, {0.0f, 2.99f}, {90.0f, 2.99f}, {180.0f, 2.99f}, {270.0f, 2.99f}};
    int throws = 0, off = 0;
    for (const auto &wind : winds)
    {
        for (uint32_t seed = 1; seed <= 8; ++seed)
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", wind " << wind[0] << " " << wind[1]);
            info->SetOwnIndex(0);
            ASSERT_TRUE(scene->Init());
            started = true;
            Inject({Frame(SC_MATCH_START, Fields({Bits(wind[0]), Bits(wind[1])}))});
            MatchBot bot(seed, false);
            PlayScriptedTurn(&bot);
            ASSERT_EQ(scene->GetMatchState(), MATCH_FLIGHT);
            FollowTheFlight();
            ++throws;
            off += scene->GetShotResult() == SHOT_FOUL ? 1 : 0;
            scene->Release();
            started = false;
        }
    }
    EXPECT_LE(off, throws / 8) << off << " of " << throws << " throws came down off the board";
}

TEST_F(MatchNetTest, MessagesNoServerSendsChangeNothing)
{
    Start(1);
    Inject({Frame(SC_AIM, Fields({Bits(12.0f), Bits(360.0f)}))});
    Step(3);
    CCreature *creature = scene->GetCreatureManager()->GetCreature(0);
    const GeReal angle = creature->GetAngle();
    const GeReal worldTime = scene->GetWorldTime();
    const std::string board = BoardDigest(*scene);
    effects->DestroyAll();
    for (int i = 0; i < 40; ++i)
    {
        Inject({DroppableMessages()});
        Step();
    }
    EXPECT_EQ(scene->GetMatchState(), MATCH_AIM);
    EXPECT_TRUE(scene->GetFruitLauncher()->IsEmpty());
    EXPECT_EQ(BoardDigest(*scene), board);
    GeV3d at;
    scene->GetCharacter(0)->GetPosition(&at);
    EXPECT_EQ(at.x, 12.0f);
    EXPECT_EQ(at.z, 360.0f);
    EXPECT_FLOAT_EQ(creature->GetAngle(), angle + 20.0f);
    EXPECT_FLOAT_EQ(scene->GetWorldTime(), worldTime + 4.0f);
    EXPECT_EQ(effects->GetCount(), 0);
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
}

TEST_F(MatchNetTest, TheServersClockIsCappedButOnlyItsEndFinishesTheMatch)
{
    Start(1, false);
    Inject({Frame(SC_WORLD_TIME, Fields({Bits(3600.5f)}))});
    Step();
    EXPECT_EQ(scene->GetWorldTime(), 3600.5f);
    Inject({Frame(SC_MATCH_START, Fields({Bits(0.0f), Bits(0.0f)}))});
    Step();
    EXPECT_FLOAT_EQ(scene->GetWorldTime(), 3600.1f);
    Step(700);
    EXPECT_NE(scene->GetMatchState(), MATCH_GAME_OVER);
    Inject({Frame(SC_MATCH_OVER)});
    Step();
    EXPECT_EQ(scene->GetMatchState(), MATCH_GAME_OVER);
    EXPECT_EQ(scene->GetShotResult(), SHOT_WORLD_TIME_OVER);
    EXPECT_FLOAT_EQ(scene->GetStateTime(), 49.9f);
    EXPECT_EQ(scene->GetWinner(), scene->GetBoard()->CountWinner());
}

TEST_F(MatchNetTest, OthersEmoticonsShowOnlyForAPresentPlayerAndAKnownEmoticon)
{
    Start(0);
    struct Case
    {
        int32_t player, emoticon, shown;
    };
    for (const Case &c : {Case{1, 2, 1}, Case{1, 4, 0}, Case{1, -1, 0}, Case{3, 0, 0}, Case{2, 1, 0}})
    {
        SCOPED_TRACE(c.player * 10 + c.emoticon);
        effects->DestroyAll();
        Inject({Frame(SC_EMOTICON, Fields({c.player, c.emoticon}))});
        Step();
        int total = 0;
        for (int k = 0; k < 4; ++k)
            total += CountEffects(EFFECT_HI + k);
        EXPECT_EQ(total, c.shown);
        if (c.shown)
        {
            EXPECT_EQ(CountEffects(EFFECT_HI + c.emoticon), 1);
        }
    }
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
}

TEST_F(MatchNetTest, TheOwnEmoticonIsSentOnAnyTurn)
{
    Start(1);
    scene->OnKey(KEY_PRESSED, MATCH_KEY_E);
    Step();
    EXPECT_EQ(peer.Read(12), Frame(CS_EMOTICON, Fields({1, 2})));
    EXPECT_EQ(CountEffects(EFFECT_HI + 2), 1);
}

TEST_F(MatchNetTest, UnknownIdsAreGivenBackUnread)
{
    Start(1);
    Inject({Frame(SC_WELCOME, Fields({0, 1, 5})), Frame(777), Frame(CS_STAND, Fields({0, 0}))});
    Step();
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
    EXPECT_EQ(scene->GetMatchState(), MATCH_MOVE);
}

// Before the match is over a lost connection ends it: back to the title,
// which tells the loss, or that the server sent what this game cannot read
// when the game closed the connection itself on it.
TEST_F(MatchNetTest, ALostConnectionReturnsToTheTitleWhichTellsIt)
{
    const struct
    {
        bool unreadable;
        NetNotice notice;
        const char *said;
    } cases[] = {
        {false, NET_NOTICE_LOST, "match: the connection to the server is lost; back to the title\n"},
        {true, NET_NOTICE_UNREADABLE, "match: the server sent what this game cannot read; back to the title\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.said);
        Start(1);
        net->PushLost(c.unreadable);
        testing::internal::CaptureStderr();
        Step();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_FALSE(scene->IsStarted());
        EXPECT_EQ(Scenes(), std::vector<int>{SCENE_TITLE});
        EXPECT_EQ(TakeNetNotice(), c.notice);
        NextMatch();
    }
}

// The server closes an ended match's connections once the slowest game it
// allows has had time for its game over. A slower game (one stopped right
// after the end, whose queue holds the end and the close together, or one
// that runs late, whose close comes during its game over) has the end by
// time while the last throw still flies: the close is then the match's
// usual end. The game over runs its 501 steps to the score screen, and
// nothing is told of a lost connection.
TEST_F(MatchNetTest, TheServersCloseAfterTheEndLeavesTheMatchToItsScoreScreen)
{
    for (int closeAfter : {0, 300})
    {
        SCOPED_TRACE(closeAfter);
        Reconnect();
        Start(1);
        Inject({Frame(SC_AIM, Fields({Bits(0.0f), Bits(360.0f)}))});
        Step();
        Inject({Frame(SC_THROW, Fields({FRUIT_NORMAL, Bits(100.0f), Bits(90.0f), Bits(0.0f)}))});
        for (int i = 0; i < 200 && scene->GetMatchState() != MATCH_FLIGHT; ++i)
        {
            Step();
        }
        ASSERT_EQ(scene->GetMatchState(), MATCH_FLIGHT);
        peer.Write(Frame(SC_MATCH_OVER));
        if (closeAfter == 0)
        {
            CloseFromTheServer();
        }
        StepToTheGameOver();
        EXPECT_FALSE(scene->GetFruitLauncher()->IsEmpty()) << "the last throw has landed";
        std::string said;
        EXPECT_EQ(StepToTheScoreScreen(closeAfter, &said), 501);
        EXPECT_EQ(said.find("match:"), std::string::npos) << said;
        EXPECT_EQ(Scenes(), std::vector<int>{SCENE_SCORE});
        EXPECT_EQ(TakeNetNotice(), NET_NOTICE_NONE);
        EXPECT_EQ(net->PopReceived(), nullptr) << "the close was not taken";
        NextMatch();
    }
}

// Only a server out of step ends the match while no turn runs: before its
// first wind, or while this game's turn end waits for the next. The game
// over runs all the same, as for an end within a turn: the board's results
// and pictures, its 501 steps to the score screen, whether or not the
// server's close follows the end at once, and nothing told of a lost
// connection.
TEST_F(MatchNetTest, AnEndWhileNoTurnRunsStillLeadsToTheScoreScreen)
{
    const struct
    {
        bool afterTurnEnd; // else before the first wind
        bool close;        // the server closes right behind its end
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.afterTurnEnd ? "after the turn end" : "before the first wind")
                                        << (c.close ? ", then closed" : ""));
        Reconnect();
        Start(1, c.afterTurnEnd);
        CBoard *board = scene->GetBoard();
        board->GetTile(0, 0)->Take(0, 0, 0);
        board->GetTile(4, 0)->Take(0, 0, 0);
        board->GetTile(2, 2)->Take(1, 0, 0);
        if (c.afterTurnEnd)
        {
            // The other player's time-out: its decision's end sends the turn
            // end, and the match waits for the next wind.
            Inject({Frame(SC_TIME_OVER)});
            for (int i = 0; i < 150 && scene->IsStarted(); ++i)
            {
                Step();
            }
            ASSERT_EQ(peer.Read(8), Frame(CS_TURN_END, Fields({1})));
        }
        ASSERT_FALSE(scene->IsStarted());
        peer.Write(Frame(SC_MATCH_OVER));
        if (c.close)
        {
            CloseFromTheServer();
        }
        StepToTheGameOver();
        EXPECT_EQ(scene->GetShotResult(), SHOT_WORLD_TIME_OVER);
        EXPECT_EQ(scene->GetWinner(), 0);
        EXPECT_EQ(CountEffects(EFFECT_WORLD_TIME_OVER), 1);
        EXPECT_EQ(CountEffects(EFFECT_LOSE), 1);
        std::string said;
        EXPECT_EQ(StepToTheScoreScreen(0, &said), 501);
        EXPECT_EQ(said.find("match:"), std::string::npos) << said;
        EXPECT_EQ(Scenes(), std::vector<int>{SCENE_SCORE});
        EXPECT_EQ(info->GetWinner(), 0);
        EXPECT_EQ(info->GetResult(0).iTileCount, 2);
        EXPECT_EQ(info->GetResult(1).iTileCount, 1);
        EXPECT_EQ(TakeNetNotice(), NET_NOTICE_NONE);
        EXPECT_EQ(net->PopReceived(), nullptr);
        NextMatch();
    }
}

TEST_F(MatchNetTest, EscapeClosesTheConnection)
{
    Start(1);
    scene->OnKey(KEY_PRESSED, MATCH_KEY_ESCAPE);
    EXPECT_TRUE(peer.ClientClosed());
    EXPECT_EQ(Scenes(), std::vector<int>{SCENE_TITLE});
}

TEST_F(MatchNetTest, AMatchThatCouldNotBeBuiltGivesMessagesBackUnread)
{
    info->SetMap(2); // no such file
    Start(1, false);
    Inject({Frame(SC_MATCH_START, Fields({Bits(1.0f), Bits(1.0f)})), Frame(SC_EMOTICON, Fields({0, 1})),
            Frame(SC_MATCH_OVER)});
    Step();
    EXPECT_FALSE(scene->IsStarted());
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
    EXPECT_EQ(Scenes(), std::vector<int>{SCENE_ROOM});
}

TEST_F(MatchNetTest, SinglePlaySendsNothingAndReadsNothing)
{
    info->SetPlayMode(1);
    info->SetOwnIndex(0);
    ASSERT_TRUE(scene->Init());
    started = true;
    Inject({Frame(SC_WORLD_TIME, Fields({Bits(100.0f)}))});
    scene->OnKey(KEY_PRESSED, MATCH_KEY_Q);
    Step();
    scene->OnKey(KEY_PRESSED, MATCH_KEY_A);
    Step();
    scene->OnMouse(0, 0, 0, 0x80);
    Step(2);
    scene->OnMouse(0, 0, 0, 0);
    Step(2);
    EXPECT_TRUE(peer.Quiet(150));
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE - 1);
    EXPECT_LT(scene->GetWorldTime(), 100.0f);
}
} // namespace
