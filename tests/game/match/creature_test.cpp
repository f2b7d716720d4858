// creature_test.cpp - the creatures: their slots, their circle and bob,
// the pig bat's wrapping angle, and following another client's phase.
#include <gtest/gtest.h>

#include <cmath>

#include "match/ccreature.h"
#include "match/ccreaturemanager.h"
#include "playfixture.h"

namespace
{
// Each test gets an initialised creature manager, destroyed and deleted before PlayTest's own
// tear-down.
class CreatureTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        creatures = new CCreatureManager();
        creatures->Init();
    }
    void TearDown() override
    {
        creatures->Destroy();
        delete creatures;
        PlayTest::TearDown();
    }

    CCreatureManager *creatures = nullptr;
};

TEST_F(CreatureTest, EachKindCirclesTheCentreAndOnlyThePigBatWraps)
{
    struct Case
    {
        int type;
        GeReal scale;
        // Type 1 brings the angle back into 0 to 360, to 0.3; type 2 keeps counting up, to 360.3.
        GeReal next; // after 359.8
    } cases[] = {{1, 3.0f, 359.8f + 0.5f - 360.0f}, {2, 0.5f, 360.3f}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        // Clears the slots left by the previous case, so the new creature is slot 0.
        creatures->Destroy();
        creatures->Create(c.type, 0.0f, 130.0f, 0.0f);
        CCreature *creature = creatures->GetCreature(0);
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->GetType(), c.type);
        EXPECT_EQ(creature->GetScale(), c.scale);
        EXPECT_NE(creature->GetInterpolator(), nullptr);
        GeV3d at;
        creature->GetPosition(&at);
        // Before the first Update the creature is where it was created. After it, the height is
        // worked out from the wave around 140.
        EXPECT_EQ(at.y, 130.0f);
        creatures->Update();
        // Each Update adds 0.5 to the angle and 4 to the wave, and the yaw stays 90 ahead of the
        // angle.
        EXPECT_EQ(creature->GetAngle(), 0.5f);
        EXPECT_EQ(creature->GetWave(), 4.0f);
        EXPECT_EQ(creature->GetYaw(), 90.5f);
        creature->GetPosition(&at);
        // The expected values convert degrees with 3.14; the radius of 160 is independent of the x
        // and z given to Create.
        EXPECT_FLOAT_EQ(at.x, sinf(0.5f * 3.14f / 180.0f) * 160.0f);
        EXPECT_FLOAT_EQ(at.z, cosf(0.5f * 3.14f / 180.0f) * 160.0f);
        EXPECT_FLOAT_EQ(at.y, cosf(4.0f * 3.14f / 180.0f) * 30.0f + 140.0f);
        creature->SetAngle(359.8f);
        creatures->Update();
        EXPECT_EQ(creature->GetAngle(), c.next);
        GeReal low = 1000.0f, high = 0.0f;
        // 90 steps of 4 degrees take the wave through a full turn, so the bob reaches both 140 -
        // 30 and 140 + 30.
        for (int step = 0; step < 90; ++step)
        {
            creatures->Update();
            creature->GetPosition(&at);
            low = std::min(low, at.y);
            high = std::max(high, at.y);
            EXPECT_NEAR(std::sqrt(at.x * at.x + at.z * at.z), 160.0f, 1e-3);
        }
        EXPECT_NEAR(low, 110.0f, 0.05);
        EXPECT_NEAR(high, 170.0f, 0.05);
    }
}

TEST_F(CreatureTest, AnotherClientsAngleAndWaveGiveTheSamePosition)
{
    creatures->Create(2, 0.0f, 130.0f, 0.0f);
    creatures->Create(2, 0.0f, 130.0f, 0.0f);
    CCreature *mine = creatures->GetCreature(0);
    CCreature *theirs = creatures->GetCreature(1);
    // Only theirs advances, 37 steps ahead of mine. Copying its angle and wave, then one shared
    // Update, must give identical positions, so the position depends on those two values alone.
    for (int step = 0; step < 37; ++step)
    {
        theirs->Update();
    }
    mine->SetAngle(theirs->GetAngle());
    mine->SetWave(theirs->GetWave());
    creatures->Update();
    GeV3d a, b;
    mine->GetPosition(&a);
    theirs->GetPosition(&b);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST_F(CreatureTest, ATwentyFirstCreatureAndUnknownTypesAreRefused)
{
    creatures->Create(3, 0.0f, 0.0f, 0.0f);
    // Types 3 and 0 create nothing, so slot 0 is still empty.
    creatures->Create(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(creatures->GetCreature(0), nullptr);
    for (int n = 0; n < 20; ++n)
    {
        // Twenty creations, alternating types 1 and 2, fill slots 0 to 19.
        creatures->Create(1 + n % 2, 0.0f, 130.0f, 0.0f);
    }
    CCreature *before[20];
    for (int slot = 0; slot < 20; ++slot)
    {
        before[slot] = creatures->GetCreature(slot);
        ASSERT_NE(before[slot], nullptr);
    }
    // The twenty-first creation changes no slot's pointer, and indexes 20 and -1 give null.
    creatures->Create(1, 0.0f, 130.0f, 0.0f);
    for (int slot = 0; slot < 20; ++slot)
    {
        EXPECT_EQ(creatures->GetCreature(slot), before[slot]);
    }
    EXPECT_EQ(creatures->GetCreature(20), nullptr);
    EXPECT_EQ(creatures->GetCreature(-1), nullptr);
}

} // namespace
