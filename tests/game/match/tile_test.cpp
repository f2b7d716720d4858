// tile_test.cpp - a tile under every fruit action in every state: the
// answer, the owner, the tint, the planted model and its facing, the sounds
// and the special tile's third fruit slot; and the planted models' growth.
#include <gtest/gtest.h>

#include <set>

#include "match/ctile.h"
#include "match/ctileobject.h"
#include "match/ctreefolk.h"
#include "playfixture.h"

namespace
{
// The state a tile is brought into before the action under test; the two special states make a
// tile of type 6, the others a tile of type 0.
enum Start
{
    FREE,
    OWNED_BY_1,
    STONE,
    FREE_SPECIAL,
    SPECIAL_OWNED_BY_1
};

// The three arguments of CTile::Take, in the order Take receives them.
struct Action
{
    // The taking player; -1 clears the tile.
    GeInt32 owner;
    GeUInt8 absorb;
    GeUInt8 stone;
};
// Each constant is one action; kClear, with owner -1 and no flags, clears whatever the tile held.
const Action kClear = {-1, 0, 0};
const Action kStoneBy0 = {0, 0, 1};
const Action kNormalBy2 = {2, 0, 0};
const Action kNormalBy0 = {0, 0, 0};
const Action kAbsorbBy0 = {0, 1, 0};
const Action kAbsorbBy1 = {1, 1, 0};
const Action kAbsorbBy3 = {3, 1, 0};
const Action kNormalBy1 = {1, 0, 0};

class TileTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        for (int slot = 0; slot < 4; ++slot)
        {
            players->AddPlayer(0.0f, 0.0f, 0.0f, slot, PlayerYaw(slot));
        }
    }

    // A free tile of the type at (120, 0, -240), brought into the state.
    CTile *Make(Start start)
    {
        CTile *tile = new CTile();
        tile->Init();
        tile->SetPosition(120.0f, 0.0f, -240.0f);
        // The special states give type 6, and only those tiles plant the special model and fill
        // the third fruit slot.
        tile->SetType(start == FREE_SPECIAL || start == SPECIAL_OWNED_BY_1 ? 6 : 0);
        // The owned and stone states come from a first Take, so the tested Take always meets a
        // tile that a real action already changed.
        if (start == OWNED_BY_1 || start == SPECIAL_OWNED_BY_1)
        {
            tile->Take(1, 0, 0);
        }
        else if (start == STONE)
        {
            tile->Take(0, 0, 1);
        }
        // Slot 2 is reset on every player, so the expected slot2 values show only what the tested
        // Take did; player 1 of a special tile it owns keeps what its first Take gave it.
        for (int slot = 0; slot < 4; ++slot)
        {
            // The special tile's own slot 2 stays as Take left it.
            if (!(start == SPECIAL_OWNED_BY_1 && slot == 1))
            {
                players->GetCharacter(slot)->SetFruitSlot(2, FRUIT_NONE);
            }
        }
        if (start == SPECIAL_OWNED_BY_1)
        {
            // Selecting the special slot lets the losing test see the selection fall back when the
            // tile is lost.
            players->GetCharacter(1)->SelectSlot(2);
        }
        // Sounds from the first Take are stopped, so the sound check sees only the tested action.
        StopSounds();
        return tile;
    }

    // The cache index of a model, compared with a planted object's model index.
    int Model(const char *name) { return models->FindOrLoad(name); }
};

TEST_F(TileTest, TakeActsByTheTilesStateAndTheFruit)
{
    const char *tree = "./Image/Clump/Nam_tree01.dff";
    const char *stone = "./Image/Clump/Stone.dff";
    const char *special = "./Image/Clump/SpecialTreeFolk.dff";
    // One row per start and action; yaw depends on the taker, for example 270 for player 2 and 180
    // for player 0 on a type 0 tile.
    struct Case
    {
        const char *what;
        Start start;
        Action action;
        bool answer;
        int owner;
        GeRGBA tint;
        const char *model; // NULL: no object
        GeReal yaw;
        std::set<int> sounds;
        // Expected third-slot value of players 0 to 3 after the action.
        std::vector<int> slot2; // of players 0..3
    } cases[] = {
        {"clear a free tile", FREE, kClear, true, -1, {255, 255, 255, 100}, nullptr, 0, {}, {0, 0, 0, 0}},
        {"stone on a free tile", FREE, kStoneBy0, true, 5, {100, 100, 100, 100}, stone, 180,
         {SOUND_STONE_LAND, SOUND_TREE_GROW}, {0, 0, 0, 0}},
        {"normal on a free tile", FREE, kNormalBy2, true, 2, {255, 255, 0, 100}, tree, 270, {SOUND_TREE_GROW},
         {0, 0, 0, 0}},
        {"absorb on a free tile takes it", FREE, kAbsorbBy0, true, 0, {255, 0, 0, 100}, tree, 180,
         {SOUND_TREE_GROW}, {0, 0, 0, 0}},
        {"clear an owned tile", OWNED_BY_1, kClear, true, -1, {255, 255, 255, 100}, nullptr, 0, {}, {0, 0, 0, 0}},
        {"stone on an owned tile", OWNED_BY_1, kStoneBy0, false, 1, {0, 255, 0, 100}, tree, 0, {}, {0, 0, 0, 0}},
        {"normal on an owned tile", OWNED_BY_1, kNormalBy0, false, 1, {0, 255, 0, 100}, tree, 0, {}, {0, 0, 0, 0}},
        {"absorb an owned tile", OWNED_BY_1, kAbsorbBy0, false, 0, {255, 0, 0, 100}, tree, 0, {SOUND_TREE_ABSORB},
         {0, 0, 0, 0}},
        {"absorb one's own tile", OWNED_BY_1, kAbsorbBy1, false, 1, {0, 255, 0, 100}, tree, 0,
         {SOUND_TREE_ABSORB}, {0, 0, 0, 0}},
        {"clear a stone", STONE, kClear, true, -1, {255, 255, 255, 100}, nullptr, 0, {}, {0, 0, 0, 0}},
        {"absorb a stone", STONE, kAbsorbBy0, false, 5, {100, 100, 100, 100}, stone, 180, {}, {0, 0, 0, 0}},
        {"normal on a stone", STONE, kNormalBy2, false, 5, {100, 100, 100, 100}, stone, 180, {}, {0, 0, 0, 0}},
        {"take the special tile", FREE_SPECIAL, kNormalBy1, true, 1, {0, 255, 0, 100}, special, 0,
         {SOUND_TREE_GROW, SOUND_CENTERTREE_GET}, {0, 1, 0, 0}},
        {"absorb the special tile", SPECIAL_OWNED_BY_1, kAbsorbBy3, false, 3, {255, 0, 255, 100}, special, 0,
         {SOUND_TREE_ABSORB}, {0, 0, 0, 1}},
        {"clear the special tile", SPECIAL_OWNED_BY_1, kClear, true, -1, {255, 255, 255, 100}, nullptr, 0, {},
         {0, 0, 0, 0}},
    };
    // A failed expectation is reported with the row's text through SCOPED_TRACE.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        CTile *tile = Make(c.start);
        // Take answers true only when the tile was free or is cleared; an absorb can change owner
        // and tint yet answer false.
        EXPECT_EQ(tile->Take(c.action.owner, c.action.absorb, c.action.stone), c.answer);
        EXPECT_EQ(tile->GetOwner(), c.owner);
        GeRGBA tint;
        tile->GetColor(&tint);
        // The tint channels are compared as ints so that a failure prints numbers.
        EXPECT_EQ((int)tint.red, (int)c.tint.red);
        EXPECT_EQ((int)tint.green, (int)c.tint.green);
        EXPECT_EQ((int)tint.blue, (int)c.tint.blue);
        EXPECT_EQ((int)tint.alpha, (int)c.tint.alpha);
        CTileObject *object = tile->GetTileObject();
        if (c.model == nullptr)
        {
            EXPECT_EQ(object, nullptr);
        }
        else if (object != nullptr)
        {
            EXPECT_EQ(object->GetModelIndex(), Model(c.model));
            EXPECT_EQ(object->GetYaw(), c.yaw);
            // Only x and z are checked for position, and every planted object is on layer 1.
            EXPECT_EQ(object->GetLayer(), 1);
            GeV3d at;
            object->GetPosition(&at);
            EXPECT_EQ(at.x, 120.0f);
            EXPECT_EQ(at.z, -240.0f);
        }
        else
        {
            ADD_FAILURE() << "no planted object";
        }
        // Every sound id is checked both ways: a sound outside the row's set must not be playing.
        for (int id = 0; id < SOUND_COUNT; ++id)
        {
            EXPECT_EQ(Playing(id), c.sounds.count(id) == 1) << "sound " << id;
        }
        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ(players->GetCharacter(slot)->GetFruitSlot(2), c.slot2[slot]) << "player " << slot;
        }
        tile->Destroy();
        delete tile;
    }
}

TEST_F(TileTest, LosingTheSpecialTileSelectsSlotZero)
{
    // Clearing and absorbing by another player both take the special tile away from player 1.
    for (Action action : {kClear, kAbsorbBy0})
    {
        CTile *tile = Make(SPECIAL_OWNED_BY_1);
        // Make selected slot 2 for this state; the check shows the reset to 0 comes from Take.
        ASSERT_EQ(players->GetCharacter(1)->GetSelectedSlot(), 2);
        tile->Take(action.owner, action.absorb, action.stone);
        EXPECT_EQ(players->GetCharacter(1)->GetSelectedSlot(), 0);
        EXPECT_EQ(players->GetCharacter(1)->GetFruitSlot(2), FRUIT_NONE);
        tile->Destroy();
        delete tile;
    }
}

TEST_F(TileTest, PlantedModelsGrowFromAThirdToTheirLimit)
{
    struct Case
    {
        Start start;
        GeReal limit;
        // Special tiles stop at 0.7 and ordinary ones at 1.0, and each has its own step count.
        int passStep; // the step whose growth first passes the limit
    } cases[] = {{FREE, 1.0f, 121}, {FREE_SPECIAL, 0.7f, 86}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.limit);
        CTile *tile = Make(c.start);
        // A normal fruit by player 0 plants the model at scale 0.3.
        tile->Take(0, 0, 0);
        CTileObject *object = tile->GetTileObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetScale(), 0.3f);
        // Updates 1 to passStep - 1 stay below the limit; for the free tile that is 120 updates
        // still under 1.0.
        for (int step = 1; step < c.passStep; ++step)
        {
            tile->Update();
            ASSERT_LT(object->GetScale(), c.limit) << "step " << step;
        }
        // Update passStep overshoots the limit, and the next one snaps the scale back to the limit
        // exactly.
        tile->Update();
        EXPECT_GT(object->GetScale(), c.limit);
        tile->Update();
        EXPECT_EQ(object->GetScale(), c.limit);
        // Once at the limit, 50 more updates leave the scale unchanged.
        for (int step = 0; step < 50; ++step)
        {
            tile->Update();
        }
        EXPECT_EQ(object->GetScale(), c.limit);
        tile->Destroy();
        delete tile;
    }
}

} // namespace
