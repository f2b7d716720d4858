// players_test.cpp - the tree-folk characters and the player manager:
// fruit slots and their random refill, walking within the allowance, the
// butterflies, the turn mark, and the fruit held in the hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "common/gamerand.h"
#include "match/cbutterfly.h"
#include "match/cfruitclone.h"
#include "match/ctreefolk.h"
#include "match/cturnmark.h"
#include "playfixture.h"

namespace
{
// A starting value whose first rand() % 100 is the value.
unsigned SeedGiving(int value)
{
    // Tries seeds from 1 upward until the first rand() % 100 after srand equals value. It never
    // returns if value is outside 0 to 99. It leaves rand() already advanced, so callers reseed
    // with the returned seed before the draw they test.
    for (unsigned seed = 1;; ++seed)
    {
        srand(seed);
        if (rand() % 100 == value)
        {
            return seed;
        }
    }
}

// Fixture whose Add places tree-folk characters through the shared player manager at the four
// spawn points of a 5 x 5 board.
class PlayersTest : public PlayTest
{
protected:
    CTreeFolk *Add(int slot)
    {
        const GeReal d = 3.0f; // a 5 x 5 board
        // With d = 3, 120 * d is 360: slot 0 starts at z = 360, slot 1 at z = -360, slot 2 at x =
        // 360 and slot 3 at x = -360.
        const GeReal places[4][3] = {{0, 0, 120 * d}, {0, 0, -120 * d}, {120 * d, 0, 0}, {-120 * d, 0, 0}};
        players->AddPlayer(places[slot][0], places[slot][1], places[slot][2], slot, PlayerYaw(slot));
        // Returns whatever character the manager holds for the slot; if the slot was already
        // filled, this is the earlier character, as the first test checks.
        return players->GetCharacter(slot);
    }
};

TEST_F(PlayersTest, ANewCharacterOffersTwoNormalFruitsAndAnEmptyThirdSlot)
{
    CTreeFolk *folk = Add(0);
    ASSERT_NE(folk, nullptr);
    EXPECT_EQ(folk->GetFruitSlot(0), FRUIT_NORMAL);
    EXPECT_EQ(folk->GetFruitSlot(1), FRUIT_NORMAL);
    EXPECT_EQ(folk->GetFruitSlot(2), FRUIT_NONE);
    EXPECT_EQ(folk->GetAnimationIndex(), CTreeFolk::ANIM_STAY_BREATH);
    EXPECT_EQ(folk->GetStep(), 100.0f);
    // Slot 2 is still empty, and 3 and -1 lie outside the three slots, so each selection is
    // refused and slot 0 stays selected.
    for (int refused : {2, 3, -1})
    {
        folk->SelectSlot(refused);
        EXPECT_EQ(folk->GetSelectedSlot(), 0) << refused;
    }
    folk->SelectSlot(1);
    EXPECT_EQ(folk->GetSelectedSlot(), 1);
    folk->SetFruitSlot(2, FRUIT_NORMAL);
    folk->SelectSlot(2);
    EXPECT_EQ(folk->GetSelectedSlot(), 2);
    EXPECT_EQ(folk->GetSelectedFruit(), FRUIT_NORMAL);
    ASSERT_NE(folk->GetHandFrame(), nullptr);
    EXPECT_EQ(GpHAnimFrameGetID(folk->GetHandFrame()), 1058);
    // An occupied slot is left as it is.
    players->AddPlayer(50.0f, 0.0f, 0.0f, 0, 0.0f);
    // The second AddPlayer for slot 0 is ignored: the character stays the same and remains at z =
    // 360 instead of moving to x = 50.
    EXPECT_EQ(players->GetCharacter(0), folk);
    GeV3d at;
    folk->GetPosition(&at);
    EXPECT_EQ(at.z, 360.0f);
}

TEST_F(PlayersTest, RollFruitRefillsTheSelectedSlotByTheDraw)
{
    CTreeFolk *folk = Add(1);
    folk->SelectSlot(1);
    // The draw bands are 0-49 normal, 50-69 terminate, 70-89 stone and 90-99 absorb; the cases
    // check both edges of each band.
    const struct
    {
        int draw;
        int kind;
    } cases[] = {{49, FRUIT_NORMAL}, {50, FRUIT_TERMINATE}, {69, FRUIT_TERMINATE},
                 {70, FRUIT_STONE},  {89, FRUIT_STONE},     {90, FRUIT_ABSORB}};
    for (const auto &c : cases)
    {
        // Reseeding makes RollFruit's first rand() % 100 the wanted draw. Slot 0 must stay normal
        // because only the selected slot refills.
        srand(SeedGiving(c.draw));
        folk->RollFruit();
        EXPECT_EQ(folk->GetFruitSlot(1), c.kind) << c.draw;
        EXPECT_EQ(folk->GetFruitSlot(0), FRUIT_NORMAL);
    }
}

TEST_F(PlayersTest, ThreeHundredWalkingStepsMove199UnitsAndUseTheAllowance)
{
    // Each case pairs a start slot and walk state with the expected unit direction of travel and
    // the yaw held while walking; for example, slot 0 walking back moves along -x at yaw 270.
    struct Case
    {
        int slot;
        int state;
        GeReal dx, dz; // direction of travel
        GeReal yaw;    // while walking
    } cases[] = {{0, CTreeFolk::MOVE_WALK_BACK, -1, 0, 270}, {0, CTreeFolk::MOVE_WALK_ON, 1, 0, 90},
                 {1, CTreeFolk::MOVE_WALK_BACK, 1, 0, 90},   {2, CTreeFolk::MOVE_WALK_ON, 0, -1, 180}};
    for (const Case &c : cases)
    {
        // The trace label slot * 10 + state names both the slot and the state when a case fails.
        SCOPED_TRACE(c.slot * 10 + c.state);
        CTreeFolk *folk = Add(c.slot);
        GeV3d start, at;
        folk->GetPosition(&start);
        folk->SetMoveState(c.state);
        for (int step = 0; step < 199; ++step)
        {
            players->Update();
        }
        EXPECT_EQ(folk->GetYaw(), c.yaw);
        EXPECT_EQ(folk->GetAnimationIndex(), CTreeFolk::ANIM_WALK);
        // Sounds are cleared after the mid-walk checks, so the check below sees only step sounds
        // from the last 101 updates.
        StopSounds();
        for (int step = 199; step < 300; ++step)
        {
            players->Update();
        }
        // The step sound plays on once the allowance is used up.
        EXPECT_TRUE(Playing(SOUND_TREEFOLK_STEP));
        folk->GetPosition(&at);
        // After 300 updates the net move is exactly 199 units along the case's direction with y
        // unchanged; the step allowance has dropped from 100 to 0 and the yaw is back at its base.
        EXPECT_NEAR(at.x - start.x, 199.0f * c.dx, 1e-3);
        EXPECT_NEAR(at.z - start.z, 199.0f * c.dz, 1e-3);
        EXPECT_EQ(at.y, start.y);
        EXPECT_EQ(folk->GetStep(), 0.0f);
        EXPECT_EQ(folk->GetYaw(), folk->GetBaseYaw());
        // Deleting the players between cases frees the slot, so the next Add places a fresh
        // character.
        players->DeletePlayers();
    }
}

TEST_F(PlayersTest, ButterfliesFollowTheCharacterInItsColour)
{
    CTreeFolk *folk = Add(2);
    CButterFly *first = folk->GetButterFly(0);
    ASSERT_NE(first, nullptr);
    // One update at speed 6 from 358 wraps the angle to 4, since 358 + 6 - 360 = 4.
    first->SetAngle(358.0f);
    first->SetSpeed(6.0f);
    players->Update();
    EXPECT_NEAR(first->GetAngle(), 4.0f, 1e-4);
    GeV3d at;
    first->GetPosition(&at);
    // Offset (20, 110, 10) turned by 270 - 90 degrees about y, from (360, 0, 0),
    // then the bob.
    EXPECT_NEAR(at.x, 360.0f - 20.0f, 0.05);
    EXPECT_NEAR(at.z, -10.0f, 0.05);
    // The bob is 3 * cos(angle), with degrees converted using 3.14 rather than pi.
    EXPECT_NEAR(at.y, 110.0f + 3.0 * cos(4.0 * 3.14 / 180.0), 1e-3);
    GeRGBA colour;
    first->GetColor(&colour);
    // A character in slot 2 gives its butterflies yellow at alpha 180.
    EXPECT_EQ(colour.red, 255);
    EXPECT_EQ(colour.green, 255);
    EXPECT_EQ(colour.blue, 0);
    EXPECT_EQ(colour.alpha, 180);
    // A flap every 9 steps.
    int frame = first->GetFrame();
    int flaps = 0;
    // Counting frame changes over 90 updates at one flap per 9 updates should give exactly 10.
    for (int step = 0; step < 90; ++step)
    {
        players->Update();
        flaps += first->GetFrame() != frame;
        frame = first->GetFrame();
    }
    EXPECT_EQ(flaps, 10);
}

TEST_F(PlayersTest, AButterflyDrawsItsPhaseFlapAndSpeedInThatOrder)
{
    // The expected values are drawn from seed 4242 in the order angle, flap, speed, then the
    // generator is reseeded so Init consumes the same three draws. Because the values are compared
    // by position, any other order in Init fails the test.
    srand(4242);
    int angle = rand() % 360 - 180;
    int flap = rand() % 50;
    int speed = rand() % 10;
    srand(4242);
    CButterFly butterFly;
    butterFly.Init();
    // The ranges are angle -180 to 179, flap timer 0.0 to 4.9 and speed 6.0 to 9.6 (9 * 0.4 + 6).
    EXPECT_EQ(butterFly.GetAngle(), (GeReal)angle);
    EXPECT_EQ(butterFly.GetFlapTimer(), (GeReal)flap * 0.1f);
    EXPECT_EQ(butterFly.GetSpeed(), (GeReal)speed * 0.4f + 6.0f);
    EXPECT_EQ(butterFly.GetScale(), 0.4f);
    EXPECT_EQ(butterFly.GetRenderKind(), RENDER_SPRITE);
    butterFly.Destroy();
}

TEST_F(PlayersTest, TheTurnMarkBobsBetween123And137AboveTheCurrentCharacter)
{
    Add(0);
    CTreeFolk *current = Add(3);
    players->SetCurrentPlayer(3);
    // Both bounds start beyond any possible height, so the first sample replaces each of them.
    GeReal low = 1000.0f, high = -1000.0f;
    std::vector<GeReal> heights;
    for (int step = 0; step < 120; ++step)
    {
        players->Update();
        GeV3d mark, folk;
        players->GetTurnMark()->GetPosition(&mark);
        current->GetPosition(&folk);
        EXPECT_EQ(mark.x, folk.x);
        EXPECT_EQ(mark.z, folk.z);
        heights.push_back(mark.y);
        low = std::min(low, mark.y);
        high = std::max(high, mark.y);
    }
    EXPECT_NEAR(low, 123.0f, 0.01);
    EXPECT_NEAR(high, 137.0f, 0.01);
    // Each height should match the one 60 updates later, which confirms a 60-update period; the
    // 0.05 tolerance absorbs the drift from using 3.14.
    for (int step = 0; step < 60; ++step)
    {
        EXPECT_NEAR(heights[step], heights[step + 60], 0.05) << step; // 3.14 is not quite pi
    }
}

TEST_F(PlayersTest, ASelectedStoneHangsTheHeldStoneAtTheHand)
{
    CTreeFolk *folk = Add(0);
    folk->SetFruitSlot(1, FRUIT_STONE);
    folk->SelectSlot(1);
    players->Render();
    // Eight items are queued before a fruit is held; holding the stone adds its clone as the
    // ninth.
    EXPECT_EQ(queue->GetCount(), 1 + 1 + 5 + 1) << "character, shadow, butterflies, turn mark";
    queue->Clear();
    folk->SetHoldFruit(1);
    players->Render();
    CFruitClone *held = players->GetFruitClone();
    EXPECT_EQ(held->GetModelIndex(), models->FindOrLoad("./Image/Clump/Clone/Fruit_Stone.dff"));
    ASSERT_NE(held->GetFrame(), nullptr);
    // The clone hangs from the hand frame until DeletePlayers detaches it, which is checked at the
    // end.
    EXPECT_EQ(GeFrameGetParent(held->GetFrame()), folk->GetHandFrame());
    EXPECT_EQ(queue->GetCount(), 1 + 1 + 5 + 1 + 1);
    GeV3d offset;
    held->GetPosition(&offset);
    EXPECT_EQ(offset.x, 5.0f);
    EXPECT_EQ(offset.z, -10.0f);
    DrawQueued();
    players->DeletePlayers();
    EXPECT_EQ(GeFrameGetParent(held->GetFrame()), nullptr);
}

TEST_F(PlayersTest, AModelWithoutAHandShowsNoHeldFruit)
{
    // The written model has only frames 1000 and 1057, so the character finds no hand frame.
    WriteModel("Image/Clump/TreeFolk1.dff", 20.0f, {1000, 1057}, true);
    CTreeFolk *folk = Add(1);
    EXPECT_EQ(folk->GetHandFrame(), nullptr);
    folk->SetHoldFruit(1);
    players->Render();
    // Without a hand, holding a fruit adds nothing, and the count stays at 8.
    EXPECT_EQ(queue->GetCount(), 1 + 1 + 5 + 1);
    queue->Clear();
}

TEST_F(PlayersTest, OutsideAMatchOnlyTheTurnMarkIsQueued)
{
    // With no players added, the turn mark is the only object queued.
    players->Update();
    players->Render();
    ASSERT_EQ(queue->GetCount(), 1);
    EXPECT_EQ(queue->GetAt(0), players->GetTurnMark());
    queue->Clear();
}

TEST_F(PlayersTest, AThrowStateEndsWithItsAnimation)
{
    CTreeFolk *folk = Add(0);
    folk->SetMoveState(CTreeFolk::MOVE_THROW_LOW);
    players->Update();
    EXPECT_EQ(folk->GetAnimationIndex(), CTreeFolk::ANIM_SHOOT_UNDER45);
    SetFrameTime(0.1);
    // The idle look is the game's own draw: the shared rand() sequence
    // goes on untouched.
    srand(4242);
    const int shared = rand();
    srand(4242);
    GameSrand(77);
    const int look = GameRand();
    GameSrand(77);
    // The blend ends at the first draw; the one-second animation then loops
    // after 0.07 s a draw.
    for (int draw = 0; draw < 40 && folk->GetMoveState() != CTreeFolk::MOVE_IDLE; ++draw)
    {
        players->Render();
        DrawQueued();
        players->Update();
    }
    EXPECT_EQ(folk->GetMoveState(), CTreeFolk::MOVE_IDLE);
    players->Update();
    // An even GameRand value picks the look-around idle; an odd one picks the breathing idle.
    EXPECT_EQ(folk->GetAnimationIndex(), look % 2 == 0 ? CTreeFolk::ANIM_STAY_AROUND : CTreeFolk::ANIM_STAY_BREATH);
    EXPECT_EQ(rand(), shared);
}

} // namespace
