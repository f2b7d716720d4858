// fruit_test.cpp - thrown fruits: the flight against the test's own
// single-precision integration, every landing and collision with its
// result, effects and tile, creatures in the way, refused throws, and two
// matches from one starting value giving the same board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "match/cboard.h"
#include "match/ccreature.h"
#include "match/ccreaturemanager.h"
#include "match/cfruit.h"
#include "match/cfruitlauncher.h"
#include "match/ctile.h"
#include "match/ctreefolk.h"
#include "playfixture.h"

namespace
{
// The same 5 x 5 map as the board tests: 120-unit cells from -300 to 300 on x and z.
const char kMap5[] = "5\n0 1 2 3 4\n1 0 5 0 1\n2 5 6 5 2\n1 0 5 0 1\n4 3 2 1 0\n";

struct Outcome
{
    // Updates counted up to and including the one that brought the height to 15 or below.
    int steps;
    GeV3d at; // where the last step left the fruit
};

// The flight as written: move with last step's velocity, then drag,
// gravity and wind, until the height is 15 or less.
Outcome Integrate(GeV3d p, GeV3d v, GeV3d wind)
{
    // A fixed step of 0.08 s. The bit-for-bit comparison later holds only if the fruit advances by
    // this same step in this same order of float operations.
    const float dt = 0.08f;
    for (int step = 1;; ++step)
    {
        // Position moves first, with the old velocity. Changing this order changes the bits of
        // every later step.
        p.x = p.x + v.x * dt;
        p.y = p.y + v.y * dt;
        p.z = p.z + v.z * dt;
        // Drag of 10% per second acts on x and z only; y loses 6 per second each step and has no
        // drag. Worked example with power 0 from height 110: after n steps the height is 110 -
        // 0.0192 n(n - 1). At n = 70 it is still above 15, and at n = 71 it is about 14.58, which
        // gives the 71 steps of that case.
        v.x = v.x - v.x * 0.1f * dt;
        v.z = v.z - v.z * 0.1f * dt;
        v.y = v.y - 6.0f * dt;
        // Wind pushes with a tenth of its vector per second, after the drag.
        v.x = v.x + wind.x * 0.1f * dt;
        v.z = v.z + wind.z * 0.1f * dt;
        // Checked after the move, so the returned point is the first one at or below 15.
        if (p.y <= 15.0f)
        {
            return Outcome{step, p};
        }
    }
}

class FruitTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // Four players each facing PlayerYaw of their slot, a loaded kMap5 board and an empty
        // launcher. Every test starts from this.
        info->SetPlayerCount(4);
        for (int slot = 0; slot < 4; ++slot)
        {
            players->AddPlayer(0.0f, 0.0f, 0.0f, slot, PlayerYaw(slot));
        }
        WriteText("Data/Map01.Dat", kMap5);
        board = new CBoard();
        board->Init();
        ASSERT_TRUE(board->Load(".\\Data\\Map01.Dat"));
        launcher = new CFruitLauncher();
        launcher->Init();
    }
    void TearDown() override
    {
        // Only ACreatureInTheWayGivesOuch makes a creature manager, so it is destroyed only when
        // present, before the launcher and the board.
        if (creatures)
        {
            creatures->Destroy();
            delete creatures;
        }
        launcher->Destroy();
        delete launcher;
        board->Destroy();
        delete board;
        PlayTest::TearDown();
    }

    // Steps the launcher until it is empty; the number of steps.
    int Fly()
    {
        // Returns the step on which the launcher became empty, so a landing on the first update
        // gives 1, or -1 if nothing lands within 2000 steps.
        for (int step = 1; step < 2000; ++step)
        {
            launcher->Update(frameTime);
            if (launcher->IsEmpty())
            {
                return step;
            }
        }
        return -1;
    }

    // The same, stepping the fruit itself to see where its last step left
    // it; the launcher then lets it go.
    int Fly(GeV3d *last)
    {
        CFruit *fruit = launcher->GetFruit();
        // With no fruit thrown, the loop never runs and the result is -1.
        for (int step = 1; fruit && step < 2000; ++step)
        {
            fruit->SetFrameTime(frameTime);
            bool flying = fruit->Update();
            // Read after every update, so last ends as the landing point.
            fruit->GetPosition(last);
            if (!flying)
            {
                // Throws made while a fruit is held are refused, so without this the next throw in
                // OneSeedAndOneListOfThrowsGiveTheSameBoard would do nothing.
                launcher->Destroy();
                return step;
            }
        }
        return -1;
    }

    // Counts the live effects by type, skipping empty slots. A type with no effect has no entry,
    // so whole maps can be compared with the expected ones.
    std::map<int, int> Effects() const
    {
        std::map<int, int> counts;
        for (int slot = 0; slot < CEffectManager::MAX_EFFECTS; ++slot)
        {
            if (CEffect *effect = effects->GetEffect(slot))
            {
                ++counts[effect->GetType()];
            }
        }
        return counts;
    }

    CBoard *board = nullptr;
    CFruitLauncher *launcher = nullptr;
    CCreatureManager *creatures = nullptr;
};

TEST_F(FruitTest, ThrowsLandWhereTheirIntegrationSays)
{
    struct Case
    {
        const char *what;
        GeV3d start;
        GeReal power, angle, yaw, windDir, windPower;
        // The 71 for power 0 is the worked example in Integrate; the 203 pins the first flight's
        // length.
        int steps; // 0: whatever the integration says
        int result;
        int i, j; // the tile that changed owner, or -1
    } cases[] = {
        {"player 0, power 60, elevation 45", {15.0f, 110.0f, 360.01f}, 60, -45, 180, 0, 0, 203, SHOT_NICE, 2, 2},
        {"power 0 drops off the board", {15.0f, 110.0f, 360.01f}, 0, -45, 180, 0, 0, 71, SHOT_FOUL, -1, -1},
        {"player 2 into the wind", {360.01f, 110.0f, 0.0f}, 55, -40, 270, 30, 2.5f, 0, SHOT_NICE, -1, -1},
        {"player 1 with the wind", {0.0f, 110.0f, -360.01f}, 48, -60, 10, 200, 1.7f, 0, SHOT_NICE, -1, -1},
        {"player 3, flat and long", {-360.01f, 110.0f, 0.0f}, 90, -5, 90, 90, 0.5f, 0, SHOT_NICE, -1, -1},
        {"player 3 over the far side", {-360.01f, 110.0f, 0.0f}, 100, -30, 90, 90, 2.9f, 0, SHOT_FOUL, -1, -1},
    };
    const GeReal radians = 3.14159265f / 180.0f;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reloading frees the tile the previous case took.
        board->Destroy();
        ASSERT_TRUE(board->Load(".\\Data\\Map01.Dat"));
        effects->DestroyAll();
        // -1 matches no shot result, so a result left by the previous case cannot pass.
        scene->SetShotResult(-1);
        launcher->Throw(FRUIT_NORMAL, c.start.x, c.start.y, c.start.z, c.power, c.angle, c.yaw, 0, c.windDir,
                        c.windPower);
        ASSERT_FALSE(launcher->IsEmpty());
        CFruit *fruit = launcher->GetFruit();
        GeV3d v = fruit->GetVelocity(), wind = fruit->GetWind();
        const GeReal a = c.angle * radians, y = c.yaw * radians, w = c.windDir * radians;
        // A negative angle throws upward, as v.y = -power · sin(angle). Yaw 180 from z = 360.01
        // sends the fruit towards -z: with power 60 and angle -45, v is about (0, 42.43, -42.43).
        EXPECT_NEAR(v.x, c.power * cosf(a) * sinf(y), 0.05);
        EXPECT_NEAR(v.y, -c.power * sinf(a), 0.05);
        EXPECT_NEAR(v.z, c.power * cosf(a) * cosf(y), 0.05);
        // The wind is windPower · 10 along windDir, always horizontal.
        EXPECT_NEAR(wind.x, c.windPower * 10.0f * sinf(w), 0.05);
        EXPECT_EQ(wind.y, 0.0f);
        EXPECT_NEAR(wind.z, c.windPower * 10.0f * cosf(w), 0.05);
        // The integration starts from the fruit's own velocity and wind, so only the flight has to
        // match bit for bit, not the launch trigonometry.
        Outcome expected = Integrate(c.start, v, wind);
        if (c.steps)
        {
            EXPECT_EQ(expected.steps, c.steps);
        }
        GeV3d last = {0, 0, 0};
        EXPECT_EQ(Fly(&last), expected.steps);
        // Bit for bit: the same single-precision steps.
        EXPECT_EQ(memcmp(&last, &expected.at, sizeof last), 0)
            << last.x << " " << last.y << " " << last.z << " vs " << expected.at.x << " " << expected.at.y << " "
            << expected.at.z;
        GeInt32 i = -1, j = -1;
        CFruit::CellUnder(expected.at.x, expected.at.z, 5, &i, &j);
        CTile *tile = board->GetTile(i, j);
        // Landing on any tile is SHOT_NICE and landing off the board is SHOT_FOUL. Each case also
        // names which one it expects.
        EXPECT_EQ(scene->GetShotResult(), tile ? SHOT_NICE : SHOT_FOUL);
        EXPECT_EQ(scene->GetShotResult(), c.result);
        if (c.i >= 0)
        {
            EXPECT_EQ(i, c.i);
            EXPECT_EQ(j, c.j);
        }
        if (tile)
        {
            // The eighth argument of Throw is the thrower, 0 here, who takes the free tile landed
            // on.
            EXPECT_EQ(tile->GetOwner(), 0);
        }
        // One collision effect whether the fruit lands on or off the board.
        EXPECT_EQ(Effects()[EFFECT_FRUIT_COLLISION], 1);
    }
}

TEST_F(FruitTest, TheCellUnderAPointRoundsTowardsOffTheBoard)
{
    struct Case
    {
        GeReal x, z;
        int i, j;
    } cases[] = {{-250, 0, 0, 2}, {-310, 0, -1, 2}, {299.9f, 0, 4, 2}, {300, 0, 5, 2}, {0, -301, 2, -1}, {-1e30f, 1e30f, -1, -1}};
    for (const Case &c : cases)
    {
        GeInt32 i = 0, j = 0;
        CFruit::CellUnder(c.x, c.z, 5, &i, &j);
        EXPECT_EQ(i, c.i) << c.x;
        EXPECT_EQ(j, c.j) << c.z;
    }
}

// The state of the target tile before the landing.
enum TileState
{
    FREE,
    OWNED_BY_1,
    STONE
};

TEST_F(FruitTest, EachLandingActsOnTheTileByKind)
{
    struct Case
    {
        int kind;
        TileState state;
        int result;
        int owner;
        std::map<int, int> effects;
    } cases[] = {
        {FRUIT_NORMAL, FREE, SHOT_NICE, 0, {{7, 1}, {8, 1}}},
        {FRUIT_NORMAL, OWNED_BY_1, SHOT_SHIT, 1, {{7, 1}}},
        {FRUIT_NORMAL, STONE, SHOT_SHIT, 5, {{7, 1}}},
        {FRUIT_TERMINATE, FREE, SHOT_SHIT, -1, {{7, 1}}},
        {FRUIT_TERMINATE, OWNED_BY_1, SHOT_NICE, -1, {{7, 1}, {25, 1}}},
        {FRUIT_TERMINATE, STONE, SHOT_NICE, -1, {{7, 1}, {25, 1}}},
        {FRUIT_ABSORB, FREE, SHOT_SHIT, -1, {{7, 1}}},
        {FRUIT_ABSORB, OWNED_BY_1, SHOT_NICE, 0, {{7, 1}, {12, 1}}},
        {FRUIT_ABSORB, STONE, SHOT_NICE, 5, {{7, 1}, {12, 1}}},
        {FRUIT_STONE, FREE, SHOT_NICE, 5, {{7, 1}, {8, 1}}},
        {FRUIT_STONE, OWNED_BY_1, SHOT_SHIT, 1, {{7, 1}}},
    };
    // Normal and stone fruits take only a free tile: the normal one for the thrower, and the stone
    // one turning it into a stone, owner 5. Terminate frees an owned or stone tile. Absorb takes
    // an owned tile for the thrower but leaves a stone a stone. Every other pair is SHOT_SHIT with
    // only effect 7.
    for (const Case &c : cases)
    {
        // Kind times 10 plus the state, so each pair gets a distinct label.
        SCOPED_TRACE(c.kind * 10 + c.state);
        // Tile (1, 3) is centred at x = -120, z = 120, where the fruit is dropped.
        CTile *tile = board->GetTile(1, 3);
        // Owner -1 frees the tile first; a stone reports owner 5 whatever player is given.
        tile->Take(-1, 0, 0);
        if (c.state == OWNED_BY_1)
        {
            tile->Take(1, 0, 0);
        }
        else if (c.state == STONE)
        {
            tile->Take(1, 0, 1);
        }
        effects->DestroyAll();
        // Clears earlier sounds, so Playing sees only this throw's flying sound.
        StopSounds();
        // From just above the landing height over the tile's centre.
        launcher->Throw(c.kind, -120.0f, 10.0f, 120.0f, 0.0f, 0.0f, 180.0f, 0, 0.0f, 0.0f);
        EXPECT_TRUE(Playing(c.kind == FRUIT_STONE ? SOUND_STONE_FLY : SOUND_FRUIT_FLY));
        // With power 0 from height 10, already below 15, the first update lands.
        EXPECT_EQ(Fly(), 1);
        EXPECT_EQ(scene->GetShotResult(), c.result);
        EXPECT_EQ(tile->GetOwner(), c.owner);
        EXPECT_EQ(Effects(), c.effects);
    }
}

TEST_F(FruitTest, HittingThePlantedModelOfTheTileBelowActsByKind)
{
    struct Case
    {
        int kind;
        int result;
        int owner;
        std::map<int, int> effects;
    } cases[] = {
        {FRUIT_NORMAL, SHOT_SHIT, 1, {{6, 1}}},
        {FRUIT_STONE, SHOT_SHIT, 1, {{6, 1}}},
        {FRUIT_TERMINATE, SHOT_NICE, -1, {{6, 1}, {25, 1}}},
        {FRUIT_ABSORB, SHOT_NICE, 0, {{12, 1}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Tile (3, 1) is centred at x = 120, z = -120, under the throw, and is owned by player 1.
        CTile *tile = board->GetTile(3, 1);
        tile->Take(-1, 0, 0);
        tile->Take(1, 0, 0);
        effects->DestroyAll();
        // A tree of half size 10 planted at a third of its size; the fruit's
        // sphere of 15 reaches 1 unit above the tile.
        launcher->Throw(c.kind, 120.0f, 16.0f, -120.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f);
        // Normal and stone fruits leave the owner at 1 with effect 6 instead of the landing's 7.
        // Terminate frees the tile. Absorb takes it for the thrower with effect 12 alone.
        EXPECT_EQ(Fly(), 1);
        EXPECT_EQ(scene->GetShotResult(), c.result);
        EXPECT_EQ(tile->GetOwner(), c.owner);
        EXPECT_EQ(Effects(), c.effects);
    }
}

TEST_F(FruitTest, ACreatureInTheWayGivesOuch)
{
    creatures = new CCreatureManager();
    creatures->Init();
    creatures->Create(1, 0.0f, 130.0f, 0.0f);
    // One update gives the creature its first position on the circle.
    creatures->Update();
    GeV3d at;
    creatures->GetCreature(0)->GetPosition(&at);
    effects->DestroyAll();
    StopSounds();
    // The step is given other seconds than the application's frame: the
    // sphere test advances the creature's pose by those it is given.
    frameTime = 0.2;
    // Above a free tile it would have taken.
    launcher->Throw(FRUIT_NORMAL, at.x, at.y + 20.0f, at.z, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f);
    EXPECT_EQ(Fly(), 1);
    // The creature's interpolator moved by 0.7 of the 0.2 s the step was given.
    EXPECT_NEAR(creatures->GetCreature(0)->GetInterpolator()->currentTime, 0.7f * 0.2f, 1e-6);
    EXPECT_EQ(scene->GetShotResult(), SHOT_OUCH);
    EXPECT_TRUE(Playing(SOUND_PIG_SHIT));
    EXPECT_EQ(Effects(), (std::map<int, int>{{6, 1}}));
    // The fruit stopped at the creature, so no tile below it changed owner.
    for (int i = 0; i < 5; ++i)
    {
        for (int j = 0; j < 5; ++j)
        {
            EXPECT_EQ(board->GetTile(i, j)->GetOwner(), TILE_FREE);
        }
    }
}

TEST_F(FruitTest, AThrowWhileAFruitFliesAndUnknownKindsChangeNothing)
{
    // Kinds 0, 5 and -1 leave the launcher empty.
    for (int kind : {0, 5, -1})
    {
        launcher->Throw(kind, 0.0f, 100.0f, 0.0f, 10.0f, -45.0f, 0.0f, 0, 0.0f, 0.0f);
        EXPECT_TRUE(launcher->IsEmpty()) << kind;
    }
    launcher->Throw(FRUIT_TERMINATE, 0.0f, 100.0f, 0.0f, 10.0f, -45.0f, 0.0f, 0, 0.0f, 0.0f);
    CFruit *first = launcher->GetFruit();
    ASSERT_NE(first, nullptr);
    launcher->Update(frameTime);
    GeV3d before, after;
    first->GetPosition(&before);
    GeV3d velocity = first->GetVelocity();
    // Every argument differs from the flying fruit's. The pointer, kind, position and velocity
    // staying bit for bit the same show that the second throw was ignored.
    launcher->Throw(FRUIT_STONE, 50.0f, 50.0f, 50.0f, 90.0f, -10.0f, 90.0f, 1, 90.0f, 2.0f);
    EXPECT_EQ(launcher->GetFruit(), first);
    EXPECT_EQ(first->GetKind(), FRUIT_TERMINATE);
    first->GetPosition(&after);
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    GeV3d still = first->GetVelocity();
    EXPECT_EQ(memcmp(&velocity, &still, sizeof still), 0);
}

TEST_F(FruitTest, OneSeedAndOneListOfThrowsGiveTheSameBoard)
{
    auto play = [&]() {
        board->Destroy();
        EXPECT_TRUE(board->Load(".\\Data\\Map01.Dat"));
        // Seeding inside the lambda makes both runs draw the same numbers, including any draws
        // made by RollFruit between throws.
        srand(20261214);
        std::vector<GeUInt32> record;
        for (int turn = 0; turn < 12; ++turn)
        {
            int player = turn % 4;
            int kind = 1 + rand() % 4;
            GeReal windDir = (GeReal)(rand() % 360);
            GeReal windPower = (GeReal)(rand() % 300) * 0.01f;
            GeReal power = (GeReal)(30 + rand() % 50);
            GeReal angle = -(GeReal)(rand() % 80);
            // rand() % 60 - 30 ranges from -30 to 29, so each throw is within that many degrees of
            // the player's facing.
            GeReal yaw = PlayerYaw(player) - (GeReal)(rand() % 60 - 30);
            // Each player throws from the middle of its own side, 360 from the centre.
            const GeReal side[4][2] = {{0, 360}, {0, -360}, {360, 0}, {-360, 0}};
            launcher->Throw(kind, side[player][0], 110.0f, side[player][1], power, angle, yaw, player, windDir,
                            windPower);
            GeV3d last;
            record.push_back((GeUInt32)Fly(&last));
            GeUInt32 bits[3];
            // Stores the raw bits of the landing point, so the two runs must agree exactly, not
            // merely within a tolerance.
            memcpy(bits, &last, sizeof bits);
            record.insert(record.end(), bits, bits + 3);
            record.push_back((GeUInt32)scene->GetShotResult());
            players->GetCharacter(player)->RollFruit();
        }
        for (int i = 0; i < 5; ++i)
        {
            for (int j = 0; j < 5; ++j)
            {
                record.push_back((GeUInt32)board->GetTile(i, j)->GetOwner());
            }
        }
        return record;
    };
    std::vector<GeUInt32> first = play();
    std::vector<GeUInt32> second = play();
    EXPECT_EQ(first, second);
    int owned = 0;
    // The last 25 entries are the owners. At least one owned tile shows the runs did not just
    // compare two empty boards.
    for (size_t k = first.size() - 25; k < first.size(); ++k)
    {
        owned += first[k] != (GeUInt32)TILE_FREE;
    }
    EXPECT_GT(owned, 0);
}

} // namespace
