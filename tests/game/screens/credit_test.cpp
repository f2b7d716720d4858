// credit_test.cpp - the credit screen stepped by hand: its picture and
// caption, the hot spot of radius 60 around (-340, -230) with the caption
// drawn only while hovered, a held left button on it (from the very first
// step) returning to the title, and Esc quitting.
#include <gtest/gtest.h>

#include <vector>

#include "app/screens.h"
#include "roomfixture.h"
#include "screens/ccreditscene.h"
#include "screens/croomhelp.h"

namespace
{
// One update step of the screen (its picture has an Update of its own).
void Step(CScene &scene)
{
    scene.Update();
}

const GeReal kSpotX = -340.0f;
const GeReal kSpotY = -230.0f;

class CreditTest : public RoomTest
{
protected:
    void TearDown() override
    {
        if (entered)
        {
            credit.Release();
        }
        RoomTest::TearDown();
    }
    void Enter()
    {
        ASSERT_TRUE(credit.Init());
        entered = true;
    }

    CCreditScene credit;
    bool entered = false;
};
} // namespace

TEST_F(CreditTest, InitShowsThePictureAndMakesTheCaption)
{
    Enter();
    EXPECT_EQ(credit.GetRenderKind(), RENDER_INTERFACE);
    EXPECT_EQ(credit.GetLayer(), 5);
    GeV3d at;
    credit.GetPosition(&at);
    EXPECT_EQ(at.z, 400.0f);
    ASSERT_NE(credit.GetHelp(), nullptr);
    EXPECT_EQ(credit.GetHelp()->GetRenderKind(), RENDER_INTERFACE);
    EXPECT_EQ(credit.GetHelp()->GetLayer(), 8);
    EXPECT_FALSE(credit.IsHovered());
}

// Strictly within 60 of the spot; the caption at (-350, -190) is queued
// after the picture only while the pointer is there.
TEST_F(CreditTest, TheHotSpotIsACircleOfRadiusSixty)
{
    Enter();
    const struct
    {
        GeReal dx;
        GeReal dy;
        bool hover;
    } cases[] = {{0, 0, true}, {59, 0, true}, {60, 0, false}, {0, -60, false}, {36, 48, false}, {36, 47, true},
                 {-10, 59, true}, {340, 230, false}};
    for (const auto &c : cases)
    {
        Pointer(kSpotX + c.dx, kSpotY + c.dy, false);
        Step(credit);
        EXPECT_EQ(credit.IsHovered(), c.hover) << c.dx << "," << c.dy;
        GeV3d help;
        credit.GetHelp()->GetPosition(&help);
        EXPECT_EQ(help.x, -350.0f);
        EXPECT_EQ(help.y, -190.0f);
        EXPECT_EQ(help.z, 400.0f);
        credit.Render();
        ASSERT_EQ(queue->GetCount(), c.hover ? 2 : 1);
        EXPECT_EQ(queue->GetAt(0), static_cast<CBaseRender *>(&credit));
        if (c.hover)
        {
            EXPECT_EQ(queue->GetAt(1), credit.GetHelp());
        }
        queue->Clear();
    }
    EXPECT_TRUE(Posted().empty());
}

TEST_F(CreditTest, AHeldLeftButtonOnTheSpotReturnsToTheTitleAtTheFirstStep)
{
    StopSounds();
    Pointer(kSpotX, kSpotY, true);
    Enter();
    Step(credit);
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    EXPECT_TRUE(Playing(16));
}

TEST_F(CreditTest, AClickOffTheSpotDoesNothing)
{
    Enter();
    StopSounds();
    for (GeReal dx : {60.0f, 200.0f})
    {
        Pointer(kSpotX + dx, kSpotY, true);
        Step(credit);
    }
    credit.OnMouse(0, 0, 0, 0x80);
    EXPECT_TRUE(Posted().empty());
    EXPECT_FALSE(Playing(16));
}

TEST_F(CreditTest, EscapeQuitsAndOtherKeysDoNothing)
{
    Enter();
    credit.OnKey(KEY_PRESSED, 0x1C);
    credit.OnKey(KEY_RELEASED, 1);
    EXPECT_FALSE(QuitPosted());
    credit.OnKey(KEY_PRESSED, 1);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(Posted().empty());
}
