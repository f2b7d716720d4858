// playteardown_test.cpp - a whole match's objects together: four players holding
// and throwing on a 7 x 7 board with a creature, then torn down in the
// application's shut-down order, with the model cache filled in either
// order, so that the sanitizers see every model, frame and object freed
// once even while a held fruit hangs under a character's hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "match/cboard.h"
#include "match/ccreaturemanager.h"
#include "match/cfruitclone.h"
#include "match/cfruitlauncher.h"
#include "match/ctile.h"
#include "match/ctreefolk.h"
#include "playfixture.h"
#include "support/reportcapture.h"

namespace
{
std::string Map7()
{
    std::string text = "7\n";
    for (int i = 0; i < 7; ++i)
    {
        for (int j = 0; j < 7; ++j)
        {
            text += std::to_string(i == 3 && j == 3 ? 6 : (i * 7 + j) % 6) + (j < 6 ? " " : "\n");
        }
    }
    return text;
}

class PlayTeardownTest : public PlayTest, public ::testing::WithParamInterface<bool>
{
protected:
    // With the parameter, the characters' models enter the cache before the
    // held fruits, so that the cache frees them first.
    void BeforePlayers() override
    {
        if (GetParam())
        {
            for (int slot = 0; slot < 4; ++slot)
            {
                EXPECT_EQ(models->FindOrLoad(("./Image/Clump/TreeFolk" + std::to_string(slot) + ".dff").c_str()),
                          slot);
            }
        }
    }
};

TEST_P(PlayTeardownTest, FourPlayersThrowOnASevenBoardAndEverythingIsFreedOnce)
{
    WriteText("Data/Map02.Dat", Map7());
    info->SetPlayerCount(4);
    CBoard *board = new CBoard();
    board->Init();
    ASSERT_TRUE(board->Load(".\\Data\\Map02.Dat"));
    CFruitLauncher *launcher = new CFruitLauncher();
    launcher->Init();
    CCreatureManager *creatures = new CCreatureManager();
    creatures->Init();
    creatures->Create(2, 0.0f, 130.0f, 0.0f);
    const GeReal d = (7 + 1) / 2.0f;
    const GeReal places[4][3] = {{0, 0, 120 * d}, {0, 0, -120 * d}, {120 * d, 0, 0}, {-120 * d, 0, 0}};
    for (int slot = 0; slot < 4; ++slot)
    {
        players->AddPlayer(places[slot][0], places[slot][1], places[slot][2], slot, PlayerYaw(slot));
        ASSERT_NE(players->GetCharacter(slot), nullptr);
    }
    GeV3d at;
    players->GetCharacter(0)->GetPosition(&at);
    EXPECT_EQ(at.z, 480.0f);

    srand(7);
    int finished = 0;
    for (int turn = 0; turn < 8; ++turn)
    {
        const int slot = turn % 4;
        CTreeFolk *folk = players->GetCharacter(slot);
        players->SetCurrentPlayer(slot);
        folk->SelectSlot(turn % 2);
        folk->SetHoldFruit(1);
        folk->SetMoveState(CTreeFolk::MOVE_AIM);
        for (int step = 0; step < 3; ++step)
        {
            players->Update();
            players->Render();
            board->Render();
            creatures->Render();
            DrawQueued();
        }
        folk->SetHoldFruit(0);
        folk->SetMoveState(CTreeFolk::MOVE_THROW_HIGH);
        folk->GetPosition(&at);
        launcher->Throw(folk->GetSelectedFruit(), at.x, at.y + 110.0f, at.z, (GeReal)(40 + rand() % 40),
                        -(GeReal)(20 + rand() % 50), folk->GetBaseYaw() - (GeReal)(rand() % 40 - 20), slot,
                        (GeReal)(rand() % 360), (GeReal)(rand() % 300) * 0.01f);
        for (int step = 0; step < 600 && !launcher->IsEmpty(); ++step)
        {
            creatures->Update();
            board->Update();
            launcher->Update(frameTime);
            players->Update();
            if (step % 50 == 0)
            {
                board->Render();
                launcher->Render();
                creatures->Render();
                players->Render();
                DrawQueued();
            }
        }
        finished += launcher->IsEmpty();
        folk->RollFruit();
    }
    EXPECT_EQ(finished, 8);

    // The last player holds a fruit again: its model's frame hangs under
    // that character's hand when the match ends.
    players->GetCharacter(3)->SetHoldFruit(1);
    players->Render();
    queue->Clear();
    GeFrame *held = players->GetFruitClone()->GetFrame();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(GeFrameGetParent(held), players->GetCharacter(3)->GetHandFrame());

    // The match's own objects go with the match; the characters, the held
    // fruit and the caches go with the application's managers.
    creatures->Destroy();
    delete creatures;
    launcher->Destroy();
    delete launcher;
    board->Destroy();
    delete board;

    // The application's shut-down order: the player manager before the
    // model cache. No frame may be destroyed twice on the way.
    ReportCapture reports;
    players->Destroy();
    delete players;
    players = nullptr;
    models->DestroyAll();
    EXPECT_EQ(models->GetCount(), 0);
    EXPECT_TRUE(reports.All().empty()) << reports.All().front().text;
}

INSTANTIATE_TEST_SUITE_P(CacheOrder, PlayTeardownTest, ::testing::Values(false, true));

} // namespace
